// What the rich-edit window asks of its container: storage for new objects and the context menu, with the verbs of
// the object under the selection, the insert-object dialog and the paste-special dialog.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <oledlg.h>
#include <richedit.h>
#include <richole.h>

#include <memory>
#include <string>
#include <vector>

class RtfHost;
class PopupMenu;

class RtfOleCallback final : public IRichEditOleCallback {
public:
    static constexpr int FirstCommand = 0x8001;
    static constexpr int LastVerb = 0xBFFE;
    static constexpr int ConvertCommand = 0xBFFF;
    static constexpr int ItemCount = 8;

    RtfOleCallback(RtfHost& host, HWND window);
    RtfOleCallback(const RtfOleCallback&) = delete;
    RtfOleCallback& operator=(const RtfOleCallback&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetNewStorage(LPSTORAGE* storage) override;
    HRESULT STDMETHODCALLTYPE GetInPlaceContext(LPOLEINPLACEFRAME* frame, LPOLEINPLACEUIWINDOW* document,
                                                LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE ShowContainerUI(BOOL show) override;
    HRESULT STDMETHODCALLTYPE QueryInsertObject(LPCLSID clsid, LPSTORAGE storage, LONG position) override;
    HRESULT STDMETHODCALLTYPE DeleteObject(LPOLEOBJECT object) override;
    HRESULT STDMETHODCALLTYPE QueryAcceptData(LPDATAOBJECT data, CLIPFORMAT* format, DWORD operation, BOOL really,
                                              HGLOBAL metafile) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
    HRESULT STDMETHODCALLTYPE GetClipboardData(CHARRANGE* range, DWORD operation, LPDATAOBJECT* data) override;
    HRESULT STDMETHODCALLTYPE GetDragDropEffect(BOOL drag, DWORD keyState, LPDWORD effect) override;
    HRESULT STDMETHODCALLTYPE GetContextMenu(WORD selectionType, LPOLEOBJECT object, CHARRANGE* range,
                                             HMENU* menu) override;

    // A command of the last context menu; false when it is none of the callback's own.
    bool OnMenuCommand(int id);
    HRESULT DoVerb(int verb);
    bool InsertObjectDialog();
    // False when nothing could be offered, so that a plain paste follows.
    bool PasteSpecialDialog();

    // The text of the last menu, as built; for its owner's checks.
    const std::string& MenuText() const { return menuText_; }
    int FirstMenuId() const { return firstMenuId_; }
    int FirstVerbId() const { return firstVerbId_; }

private:
    ~RtfOleCallback();
    std::string BuildMenuText(WORD selectionType, const CHARRANGE* range);

    LONG references_ = 0;
    RtfHost& host_;
    HWND window_;
    std::unique_ptr<PopupMenu> popup_;
    HMENU menu_ = nullptr;
    std::string menuText_;
    int firstMenuId_ = FirstCommand;
    int firstVerbId_ = 0;
};

// One run of the paste-special dialog: the formats on offer and what was chosen.
class RtfPasteSpecial {
public:
    static constexpr int MaxLinkTypes = 8;

    RtfPasteSpecial();
    RtfPasteSpecial(const RtfPasteSpecial&) = delete;
    ~RtfPasteSpecial() { Free(); }

    bool AddEntry(CLIPFORMAT format, DWORD tymed, bool link, bool icon);
    // 1 chosen, -1 cancelled, 0 failure.
    int Run(HWND owner);
    CLIPFORMAT GetChoice(REPASTESPECIAL& special) const;
    void Free();
    std::size_t EntryCount() const { return entries_.size(); }
    const OLEUIPASTEENTRYA& Entry(std::size_t index) const { return entries_[index]; }

private:
    OLEUIPASTESPECIALA dialog_{};
    std::vector<UINT> linkTypes_;
    std::vector<OLEUIPASTEENTRYA> entries_;
    std::vector<std::unique_ptr<char[]>> names_;
};

void FreeMetafilePict(HGLOBAL picture);
HRESULT SwitchDisplayAspect(IOleObject* object, DWORD* currentAspect, DWORD newAspect, HGLOBAL picture,
                            bool deleteOldAspect, bool setUpViewAdvise, IAdviseSink* sink, bool* mustUpdate);
