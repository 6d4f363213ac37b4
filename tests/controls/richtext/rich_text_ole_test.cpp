#include "controls/richtext/rich_text_windows.h"
#include "support/dialog_driver.h"
#include "support/window/clipboard.h"

#include <morvane/control.h>
#include <morvane/reportscreen.h>

#include <gtest/gtest.h>

#include <ole2.h>
#include <richole.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace decl;
using namespace rich_text_tests;

// The least an embedded object must be: it notes the verbs it is asked to run.
class NotedObject final : public IOleObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IOleObject))
            return E_NOINTERFACE;
        *object = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override
    {
        *site = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT) override
    {
        verbs.push_back(verb);
        verbWindow = parent;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return OLEOBJ_E_NOVERBS; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* id) override
    {
        *id = CLSID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL* size) override
    {
        *size = {1000, 500};
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* status) override
    {
        *status = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    ULONG references = 1;
    std::vector<LONG> verbs;
    HWND verbWindow = nullptr;
};

IRichEditOleCallback& CallbackOf(RtfHost& host)
{
    return *reinterpret_cast<IRichEditOleCallback*>(host.oleCallback);
}

TEST(RichTextOle, TheCallbackServesOnlyItsOwnInterfacesAndGivesStorage)
{
    char text[100] = "";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    ASSERT_NE(host.oleCallback, nullptr);
    ASSERT_NE(host.richEditOle, nullptr);
    IRichEditOleCallback& callback = CallbackOf(host);
    void* found = &found;
    EXPECT_EQ(callback.QueryInterface(IID_IDataObject, &found), E_NOINTERFACE);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(callback.QueryInterface(IID_IRichEditOleCallback, &found), S_OK);
    EXPECT_EQ(found, &callback);
    callback.Release();
    EXPECT_EQ(callback.QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
    IStorage* storage = nullptr;
    ASSERT_EQ(callback.GetNewStorage(&storage), S_OK);
    ASSERT_NE(storage, nullptr);
    IStream* stream = nullptr;
    EXPECT_EQ(storage->CreateStream(L"part", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
    stream->Release();
    storage->Release();
    EXPECT_EQ(callback.GetNewStorage(nullptr), E_INVALIDARG);
    EXPECT_EQ(callback.GetClipboardData(nullptr, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(callback.QueryInsertObject(nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(callback.ShowContainerUI(TRUE), E_NOTIMPL);
}

TEST(RichTextOle, TheContextMenuDimsWhatCannotBeDoneAndLetsTheProgramRename)
{
    char text[100] = "words here";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    NotingCallback program;
    host.SetCallback(&program);
    CHARRANGE none{3, 3};
    HMENU menu = nullptr;
    ASSERT_EQ(CallbackOf(host).GetContextMenu(SEL_EMPTY, nullptr, &none, &menu), S_OK);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(program.filtered, (std::vector<std::string>{"&Undo", "Copy", "Cut", "&Paste", "Delete", "Select &all",
                                                          "Insert object...", "Paste special..."}));
    // Items by command: 0x8001 undo, then copy, cut, paste, delete, select all, insert object, paste special.
    auto grayed = [&](int command) { return (GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    EXPECT_TRUE(grayed(0x8001));
    EXPECT_TRUE(grayed(0x8002));
    EXPECT_TRUE(grayed(0x8003));
    EXPECT_TRUE(grayed(0x8005));
    EXPECT_FALSE(grayed(0x8006));
    EXPECT_FALSE(grayed(0x8007));

    CHARRANGE some{0, 5};
    ASSERT_EQ(CallbackOf(host).GetContextMenu(SEL_TEXT, nullptr, &some, &menu), S_OK);
    EXPECT_FALSE(grayed(0x8002));
    EXPECT_FALSE(grayed(0x8005));
    host.Editor()->SetReadOnly(true);
    ASSERT_EQ(CallbackOf(host).GetContextMenu(SEL_TEXT, nullptr, &some, &menu), S_OK);
    EXPECT_TRUE(grayed(0x8007));
    EXPECT_TRUE(grayed(0x8004));
    host.Editor()->SetReadOnly(false);

    // Select all runs from the menu; numbers the callback does not own go to the program, less 0x8001.
    const HWND edit = host.Editor()->Window();
    SendMessageA(edit, WM_COMMAND, MAKEWPARAM(0x8006, 0), 0);
    std::int32_t start = -1, end = -1;
    host.Editor()->Selection()->Get(&start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_GE(end, 10); // with the closing paragraph mark
    EXPECT_EQ(program.commands, std::vector<int>{});

    program.menuText = "Mine|Also mine";
    ASSERT_EQ(CallbackOf(host).GetContextMenu(SEL_TEXT, nullptr, &some, &menu), S_OK);
    SendMessageA(edit, WM_COMMAND, MAKEWPARAM(0x8002, 0), 0);
    SendMessageA(edit, WM_COMMAND, MAKEWPARAM(0x8000, 0), 0);
    SendMessageA(edit, WM_COMMAND, MAKEWPARAM(0xC000, 0), 0);
    EXPECT_EQ(program.commands, std::vector<int>{1});
    host.SetCallback(nullptr);
}

TEST(RichTextOle, AnEmbeddedObjectIsHeldAndItsVerbRunsFromTheMenu)
{
    char text[100] = "ab";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    IRichEditOle& ole = *host.richEditOle;
    NotedObject object;
    IOleClientSite* site = nullptr;
    ASSERT_EQ(ole.GetClientSite(&site), S_OK);
    IStorage* storage = nullptr;
    ASSERT_EQ(CallbackOf(host).GetNewStorage(&storage), S_OK);
    host.SetCaret(1);
    REOBJECT inserted{};
    inserted.cbStruct = sizeof inserted;
    inserted.cp = REO_CP_SELECTION;
    inserted.poleobj = &object;
    inserted.pstg = storage;
    inserted.polesite = site;
    inserted.dvaspect = DVASPECT_CONTENT;
    inserted.sizel = {1000, 500};
    ASSERT_EQ(ole.InsertObject(&inserted), S_OK);
    EXPECT_EQ(ole.GetObjectCount(), 1);
    EXPECT_EQ(host.Editor()->GetTextLength(), 3);

    host.Select(1, 2);
    CHARRANGE range{1, 2};
    HMENU menu = nullptr;
    ASSERT_EQ(CallbackOf(host).GetContextMenu(SEL_OBJECT, &object, &range, &menu), S_OK);
    const int firstVerb = 0x8001 + 8;
    SendMessageA(host.Editor()->Window(), WM_COMMAND, MAKEWPARAM(firstVerb, 0), 0);
    EXPECT_EQ(object.verbs, std::vector<LONG>{0});
    EXPECT_EQ(object.verbWindow, host.Editor()->Window());
    storage->Release();
    site->Release();
}

TEST(RichTextOle, PasteSpecialPastesWhatTheDialogChoosesAndNothingWhenCancelled)
{
    char text[100] = "";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    PutOnClipboard("clipped");
    {
        DialogDriver driver{1, [](const ShownDialog&) { return std::string("Cancel"); }};
        host.Editor()->PasteSpecial();
        EXPECT_NE(driver.Seen().find("Cancel"), std::string::npos);
    }
    EXPECT_EQ(DocumentText(host), "");
    {
        DialogDriver driver{1, [](const ShownDialog&) { return std::string("OK"); }};
        host.Editor()->PasteSpecial();
        EXPECT_NE(driver.Seen().find("OK"), std::string::npos);
    }
    EXPECT_EQ(DocumentText(host), "clipped");
}

TEST(RichTextOle, TheInsertObjectDialogCancelledInsertsNothing)
{
    char text[100] = "here";
    const Opened window{Dialog(RichText(Feq(1), At(4, 4, 300, 100), Use(text)))};
    RtfHost& host = HostOf(1);
    bool inserted = true;
    {
        DialogDriver driver{1, [](const ShownDialog&) { return std::string("Cancel"); }};
        inserted = host.Editor()->InsertObject();
        EXPECT_NE(driver.Seen().find("Cancel"), std::string::npos);
    }
    EXPECT_FALSE(inserted);
    EXPECT_EQ(host.richEditOle->GetObjectCount(), 0);
    host.Editor()->SetReadOnly(true);
    EXPECT_FALSE(host.Editor()->InsertObject());
}

} // namespace
