#include "window/input/input_state.h"
#include "window/services/drag_drop/drop_data.h"

#include <morvane/drop_target.h>
#include <morvane/events.h>
#include <morvane/input_target.h>

#include <gtest/gtest.h>

#include <ole2.h>
#include <shlobj.h>

#include <functional>
#include <thread>

using namespace std::string_literals;

namespace {

// A control's side of a drop, with its own window.
class DropOwner final : public InputTarget {
public:
    DropOwner()
        : window{CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr, nullptr,
                               nullptr)}
    {
    }
    ~DropOwner() { DestroyWindow(window); }

    bool Alive() const override { return true; }
    HWND Handle() const override { return window; }
    int ID() const override { return 7; }
    void PostEvent(unsigned event, bool) override { events.push_back(event); }
    int ModalEvent(unsigned, bool) override { return 0; }
    bool Enter() override { return entered = true; }
    bool Leave() override { return !(entered = false); }

    HWND window;
    std::vector<unsigned> events;
    bool entered = false;
};

HGLOBAL Block(const std::string& bytes)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    bytes.copy(static_cast<char*>(GlobalLock(block)), bytes.size());
    GlobalUnlock(block);
    return block;
}

HGLOBAL DroppedFiles(const std::string& nulSeparated)
{
    DROPFILES header{};
    header.pFiles = sizeof header;
    return Block(std::string{reinterpret_cast<const char*>(&header), sizeof header} + nulSeparated + '\0');
}

// Data that another application drags: text, files, or both.
class DraggedData final : public IDataObject {
public:
    DraggedData(std::optional<std::string> text, std::optional<std::string> files) : text{text}, files{files} {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        *object = IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDataObject) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = format->cfFormat == CF_TEXT ? Block(*text) : DroppedFiles(*files);
        medium->pUnkForRelease = nullptr;
        ++taken;
        if (whileGiving)
            whileGiving();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        const bool offered = (format->cfFormat == CF_TEXT && text) || (format->cfFormat == CF_HDROP && files);
        return offered && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    std::optional<std::string> text, files;
    int taken = 0;
    // Runs while the source hands its data over.
    std::function<void()> whileGiving;
};

class OleDrops : public testing::Test {
protected:
    // Gives the owner the drop ids, and answers the system's drop target that they made.
    IDropTarget& Accepting(std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            target.SetId(-1, id);
        link = dropService->Connect(target);
        for (const char* id : ids)
            link->SysDrop(id, true);
        auto* system = dynamic_cast<IDropTarget*>(link.get());
        EXPECT_TRUE(system);
        return *system;
    }

    // Drags the data in and drops it at the point; answers the effect of the drop.
    DWORD DropAt(IDropTarget& system, DraggedData& data, POINTL point, DWORD* entering = nullptr)
    {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        system.DragEnter(&data, MK_LBUTTON, point, &effect);
        if (entering)
            *entering = effect;
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        system.DragOver(MK_LBUTTON, point, &effect);
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        system.Drop(&data, 0, point, &effect);
        return effect;
    }

    const POINTL inside{150, 150};
    DropOwner owner;
    droptarget target{&owner};
    std::unique_ptr<SystemDropLink> link;
};

TEST_F(OleDrops, TextArrivesUnchangedAndBoundedByItsBlock)
{
    IDropTarget& system = Accepting({"~TEXT"});
    DraggedData data{"line one\r\nline two"s, std::nullopt};
    EXPECT_EQ(DropAt(system, data, inside), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(owner.entered);
    EXPECT_EQ(owner.events, std::vector<unsigned>{Event::Drop});
    EXPECT_EQ(CurrentDrop().dropText, "line one\r\nline two");
    EXPECT_EQ(CurrentDrop().dragId, "~TEXT");
    EXPECT_EQ(CurrentDrop().targetOwner, &owner);
    EXPECT_EQ(CurrentDrop().cookie, 1u);
}

// A source in another program may take long over its data, and other threads must not wait for it meanwhile.
TEST_F(OleDrops, TheDragStateIsFreeWhileTheSourceGivesItsData)
{
    IDropTarget& system = Accepting({"~TEXT"});
    DraggedData data{"slow"s, std::nullopt};
    bool free = false;
    data.whileGiving = [&] {
        std::thread other{[&] {
            InputLock& lock = InputState::Instance().lock;
            free = lock.TryLock(2000);
            if (free)
                lock.Unlock();
        }};
        other.join();
    };
    EXPECT_EQ(DropAt(system, data, inside), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(free);
    EXPECT_EQ(data.taken, 1);
    EXPECT_EQ(owner.events, std::vector<unsigned>{Event::Drop});
}

TEST_F(OleDrops, FilesArriveJoinedByCommasAndTextWinsWhereBothAreOffered)
{
    IDropTarget& system = Accepting({"~FILE", "~TEXT"});
    DraggedData files{std::nullopt, "C:\\a.txt\0C:\\b c\\d.txt\0E:\\f"s};
    DropAt(system, files, inside);
    EXPECT_EQ(CurrentDrop().dropText, "C:\\a.txt,C:\\b c\\d.txt,E:\\f");
    EXPECT_EQ(CurrentDrop().dragId, "~FILE");
    DraggedData both{"words"s, "C:\\a.txt\0"s};
    DropAt(system, both, inside);
    EXPECT_EQ(CurrentDrop().dropText, "words");
    EXPECT_EQ(owner.events.size(), 2u);
}

TEST_F(OleDrops, DataOfAnotherKindIsRefusedAndAPointOutsideHasNoEffect)
{
    IDropTarget& system = Accepting({"~FILE"});
    DraggedData text{"words"s, std::nullopt};
    DWORD entering = 99;
    EXPECT_EQ(DropAt(system, text, inside, &entering), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(entering, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(text.taken, 0);
    EXPECT_TRUE(owner.events.empty());

    DraggedData files{std::nullopt, "C:\\a.txt\0"s};
    EXPECT_EQ(DropAt(system, files, {10, 10}), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(files.taken, 1) << "such a drop still takes the data";
    // Without "~FILE" the owner takes nothing more.
    link->SysDrop(FileDropId, false);
    DraggedData more{std::nullopt, "C:\\b.txt\0"s};
    EXPECT_EQ(DropAt(system, more, inside), static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(more.taken, 0);
}

} // namespace
