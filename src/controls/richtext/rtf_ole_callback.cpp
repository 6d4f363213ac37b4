/*
 * Serves a rich-edit window as its OLE container and runs the dialogs that insert or paste
 * objects. GetContextMenu numbers its commands in consecutive bands, first the program's items,
 * then the built-in ones, then the verbs of the selected object, and stores where the bands begin;
 * OnMenuCommand uses those bounds to sort a later command. GetNewStorage supplies memory-backed
 * storage both to the window and to the insert dialog. For paste special, RtfPasteSpecial collects
 * the formats, runs the system dialog and owns what it returns until the window has pasted. The
 * free functions at the end deal with icon pictures and the change between content and icon
 * display.
 */
#include "controls/richtext/rtf_ole_callback.h"

#include "controls/richtext/rich_edit_library.h"
#include "controls/richtext/rtf_control.h"

#include "foundation/support/owned.h"
#include "foundation/system/system_settings.h"
#include "window/fields/std_listeners.h"
#include "window/menus/popup_menu.h"

#include <morvane/dynstr.h>
#include <morvane/reportscreen.h>

#include <cstring>

namespace {

constexpr int MaxPath = 260;

// The items of the context menu, in the order of their command numbers.
struct MenuItem {
    const char* label;
    // True puts a separator after the item; separators must not use up a command number, since
    // OnMenuCommand counts items only.
    bool groupEnds;
};
// The order is shared with the enabled list in BuildMenuText and the cases in OnMenuCommand; a
// moved item must move in all three.
constexpr MenuItem MenuItems[RtfOleCallback::ItemCount]{
    {"&Undo", true},
    {"Copy", false},
    {"Cut", false},
    {"&Paste", false},
    {"Delete", false},
    {"Select &all", true},
    {"Insert object...", false},
    {"Paste special...", false},
};

} // namespace

// The count of references starts at 0, so whoever creates the object must take one before a
// passing AddRef and Release pair can delete it. The host is held by reference and has to outlive
// the callback.
RtfOleCallback::RtfOleCallback(RtfHost& host, HWND window) : host_(host), window_(window) {}

RtfOleCallback::~RtfOleCallback() = default;

HRESULT STDMETHODCALLTYPE RtfOleCallback::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRichEditOleCallback)) {
        *object = static_cast<IRichEditOleCallback*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE RtfOleCallback::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE RtfOleCallback::Release()
{
    // Kept in a local variable, because the member is gone once the object has deleted itself. The
    // destructor is private, so this is how the object ends.
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::GetNewStorage(LPSTORAGE* storage)
{
    if (!storage)
        return E_INVALIDARG;
    *storage = nullptr;
    ILockBytes* bytes = nullptr;
    // TRUE ties the global memory to the lock bytes, which free it on their last release.
    const HRESULT made = CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes);
    if (FAILED(made))
        return made;
    const HRESULT result =
        StgCreateDocfileOnILockBytes(bytes, STGM_SHARE_EXCLUSIVE | STGM_READWRITE | STGM_CREATE, 0, storage);
    // The storage holds its own reference to the bytes, so they live on with it; if no storage was
    // made, this release frees the memory.
    bytes->Release();
    return result;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::GetInPlaceContext(LPOLEINPLACEFRAME* frame, LPOLEINPLACEUIWINDOW* document,
                                                            LPOLEINPLACEFRAMEINFO info)
{
    if (!frame || !document || !info)
        return E_INVALIDARG;
    // The frame details are filled in, but the E_NOTIMPL at the end still declines in-place
    // activation.
    reportscreen* owner = host_.OwnerWindow();
    if (owner && !owner->IsReport()) {
        const HWND applicationFrame = systemSettings.frameWindow;
        // Counts as MDI only if the application frame is still a window; otherwise the owner's own
        // window serves as the frame.
        info->fMDIApp = applicationFrame && IsWindow(applicationFrame);
        info->hwndFrame = info->fMDIApp ? applicationFrame : owner->hwnd;
    } else {
        info->fMDIApp = FALSE;
        info->hwndFrame = nullptr;
    }
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::ShowContainerUI(BOOL)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::QueryInsertObject(LPCLSID, LPSTORAGE, LONG)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::DeleteObject(LPOLEOBJECT)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::QueryAcceptData(LPDATAOBJECT, CLIPFORMAT*, DWORD, BOOL, HGLOBAL)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::GetClipboardData(CHARRANGE*, DWORD, LPDATAOBJECT* data)
{
    if (!data)
        return E_INVALIDARG;
    *data = nullptr;
    // With E_NOTIMPL the rich-edit window puts its own data object on the clipboard.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::GetDragDropEffect(BOOL, DWORD, LPDWORD)
{
    return E_NOTIMPL;
}

// ---- The context menu ----

// The program may put items of its own first; each label of ours may be replaced by the program, and "~" dims it.
std::string RtfOleCallback::BuildMenuText(WORD selectionType, const CHARRANGE* range)
{
    // Used without a test: GetContextMenu has made sure of the editor before it calls this.
    RtfEditor* editor = host_.Editor();
    // A given range decides alone, so 5 to 5 means nothing is selected; the selection type counts
    // only when there is no range.
    const bool selected = range ? range->cpMin != range->cpMax : selectionType != SEL_EMPTY;
    const bool canPaste = editor->CanPaste(0);
    // In the order of MenuItems. The last two differ: inserting an object needs a writable
    // document, paste special something to paste.
    const bool enabled[ItemCount]{
        editor->CanUndo(),     selected, selected, canPaste, selected, editor->GetTextLength() != 0,
        !editor->IsReadOnly(), canPaste};
    std::string text;
    for (int index = 0; index < ItemCount; ++index) {
        DynStr label;
        host_.FilterText(MenuItems[index].label, label);
        // With unchanged labels, nothing to undo and nothing selected, the text begins
        // "~&Undo|-|~Copy|~Cut".
        if (!text.empty())
            text += "|";
        if (!enabled[index])
            text += "~";
        text += label.c_str();
        if (MenuItems[index].groupEnds)
            text += "|-";
    }
    return text;
}

HRESULT STDMETHODCALLTYPE RtfOleCallback::GetContextMenu(WORD selectionType, LPOLEOBJECT object, CHARRANGE* range,
                                                         HMENU* menu)
{
    // The previous menu is dropped before the checks, so a request that fails does not leave an
    // old one behind.
    popup_.reset();
    menu_ = nullptr;
    if (!menu)
        return E_INVALIDARG;
    *menu = nullptr;
    RtfEditor* editor = host_.Editor();
    if (!host_.HasWindow() || !editor)
        return E_POINTER;
    // A selection change still pending is announced first, so the program already knows of it when
    // it is asked for its items.
    if (editor->Selection()->Changed()) {
        NotifyListeners(nullptr);
        host_.NotifyChanged(RtfChange::Selection);
    }
    popup_ = std::make_unique<PopupMenu>(nullptr, FirstCommand, 0);
    DynStr own;
    host_.GetCallbackText(own);
    std::string programItems = own.c_str();
    HMENU handle = programItems.empty() ? nullptr : popup_->ParseFirst(programItems);
    // Marks the end of the program's band. If its items took 0x8001 to 0x8003, this is 0x8004, and
    // OnMenuCommand reads 0x8005 as item 1, Copy.
    firstMenuId_ = popup_->nextNumber;
    menuText_ = BuildMenuText(selectionType, range);
    // The leading "-" separates the built-in items from the program's; without program items the
    // built-in text starts the menu itself.
    handle = handle ? popup_->AddText("-|" + menuText_) : popup_->ParseFirst(menuText_);
    // 0 means that this menu has no verbs, and OnMenuCommand tests for it before comparing
    // numbers.
    firstVerbId_ = 0;
    if (object && handle) {
        firstVerbId_ = popup_->nextNumber;
        HMENU verbs = nullptr;
        // The verbs are appended at the end, with numbers up to LastVerb; FALSE leaves out the
        // Convert item, though its number stays reserved above them.
        if (OleUIAddVerbMenuA(object, nullptr, handle, static_cast<UINT>(-1), firstVerbId_, LastVerb, FALSE,
                              ConvertCommand, &verbs)) {
            // The verb entry is now the last one, so inserting at the count less 1 puts the
            // separator just before it: with 11 entries, at position 10.
            InsertMenuA(handle, GetMenuItemCount(handle) - 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        } else {
            // For an object without verbs the call leaves a dimmed entry under the first verb
            // number, which is removed again.
            DeleteMenu(handle, firstVerbId_, MF_BYCOMMAND);
        }
    }
    menu_ = handle;
    *menu = handle;
    return S_OK;
}

bool RtfOleCallback::OnMenuCommand(int id)
{
    // False sends the command back to the control, which treats it as one of the program's items.
    if (id < firstMenuId_)
        return false;
    if (!host_.HasWindow())
        return true;
    // Tested before the built-in items because verbs have the higher numbers. With the first verb
    // at 0x8009, command 0x800A runs verb 1.
    if (firstVerbId_ != 0 && id >= firstVerbId_) {
        DoVerb(id - firstVerbId_);
        return true;
    }
    RtfEditor* editor = host_.Editor();
    if (!editor)
        return true;
    switch (id - firstMenuId_) {
    case 0: editor->Undo(); break;
    case 1: editor->Copy(); break;
    case 2: editor->Cut(); break;
    case 3: editor->Paste(); break;
    case 4: editor->Clear(); break;
    case 5: editor->Selection()->SelectAll(); break;
    case 6: editor->InsertObject(); break;
    case 7: editor->PasteSpecial(); break;
    default: break;
    }
    return true;
}

// ---- Verbs and dialogs ----

HRESULT RtfOleCallback::DoVerb(int verb)
{
    RtfEditor* editor = host_.Editor();
    if (!host_.HasWindow() || !editor || !host_.richEditOle)
        return E_POINTER;
    // The object is looked up at the start of the selection, not through the pointer that the menu
    // was built for.
    std::int32_t start = 0;
    editor->Selection()->Get(&start, nullptr);
    REOBJECT object{};
    object.cbStruct = sizeof object;
    object.cp = start;
    // The flags ask for the object and its site, each with a reference that must be released
    // below.
    const HRESULT found =
        host_.richEditOle->GetObject(REO_IOB_USE_CP, &object, REO_GETOBJ_POLEOBJ | REO_GETOBJ_POLESITE);
    if (FAILED(found))
        return found;
    POINTL point{};
    SendMessageA(window_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&point), start);
    const HDC display = host_.TargetDC(1);
    // Object sizes are in hundredths of a millimetre, 2540 to the inch: a width of 5080 at 96 dots
    // per inch gives 192 pixels.
    RECT area{0, 0, MulDiv(object.sizel.cx, GetDeviceCaps(display, LOGPIXELSX), 2540),
              MulDiv(object.sizel.cy, GetDeviceCaps(display, LOGPIXELSY), 2540)};
    OffsetRect(&area, point.x, point.y);
    // Stays the result if the entry has no object to run the verb on.
    HRESULT result = E_POINTER;
    if (object.poleobj)
        result = object.poleobj->DoVerb(verb, nullptr, object.polesite, 0, window_, &area);
    if (object.polesite)
        object.polesite->Release();
    if (object.poleobj)
        object.poleobj->Release();
    return result;
}

bool RtfOleCallback::InsertObjectDialog()
{
    IRichEditOle* ole = host_.richEditOle;
    if (!host_.HasWindow() || !ole)
        return false;
    IOleClientSite* site = nullptr;
    IStorage* storage = nullptr;
    // The storage is requested only once the site has been obtained, so on failure the site is all
    // there can be to release.
    if (FAILED(ole->GetClientSite(&site)) || FAILED(GetNewStorage(&storage))) {
        if (site)
            site->Release();
        return false;
    }
    char directory[MAX_PATH]{};
    // Browsing for a file in the dialog can change the current directory of the whole process; it
    // is put back once the dialog is done.
    GetCurrentDirectoryA(sizeof directory, directory);
    char file[MaxPath]{};
    IOleObject* created = nullptr;
    OLEUIINSERTOBJECTA dialog{};
    dialog.cbStruct = sizeof dialog;
    dialog.dwFlags = IOF_SELECTCREATENEW | IOF_CREATENEWOBJECT | IOF_CREATEFILEOBJECT | IOF_CREATELINKOBJECT;
    reportscreen* owner = host_.OwnerWindow();
    dialog.hWndOwner = owner ? owner->hwnd : nullptr;
    dialog.lpszFile = file;
    dialog.cchFile = sizeof file;
    dialog.clsid = CLSID_NULL;
    dialog.iid = IID_IOleObject;
    dialog.oleRender = OLERENDER_DRAW;
    dialog.lpIOleClientSite = site;
    dialog.lpIStorage = storage;
    // The IOF_CREATE flags make the dialog create the object itself and return it here with a
    // reference that this method releases.
    dialog.ppvObj = reinterpret_cast<void**>(&created);
    bool inserted = false;
    if (OleUIInsertObjectA(&dialog) == OLEUI_OK && created) {
        REOBJECT object{};
        object.cbStruct = sizeof object;
        object.cp = REO_CP_SELECTION;
        object.clsid = dialog.clsid;
        object.poleobj = created;
        object.pstg = storage;
        object.polesite = site;
        object.dvaspect = DVASPECT_CONTENT;
        // A newly created object is marked blank; one made from a file already has content.
        object.dwFlags = REO_RESIZABLE | ((dialog.dwFlags & IOF_SELECTCREATENEW) ? REO_BLANK : 0);
        // An object from a file may come back without a class, which is then looked up from the
        // file; that call needs the name as wide characters.
        if (IsEqualCLSID(object.clsid, CLSID_NULL)) {
            wchar_t wide[MaxPath]{};
            MultiByteToWideChar(CP_ACP, 0, file, -1, wide, MaxPath);
            GetClassFile(wide, &object.clsid);
        }
        // Must precede InsertObject, because it also changes object.dvaspect, which tells the
        // window to show the icon.
        if (dialog.dwFlags & IOF_CHECKDISPLAYASICON)
            SwitchDisplayAspect(created, &object.dvaspect, DVASPECT_ICON, dialog.hMetaPict, true, false, nullptr,
                                nullptr);
        inserted = SUCCEEDED(ole->InsertObject(&object));
    }
    SetCurrentDirectoryA(directory);
    // The icon picture is still ours here: SwitchDisplayAspect only lends it to the cache.
    if (dialog.hMetaPict)
        FreeMetafilePict(dialog.hMetaPict);
    if (created)
        created->Release();
    // The inserted object keeps references of its own, so the local ones are dropped whether or
    // not the insertion worked.
    storage->Release();
    site->Release();
    return inserted;
}

bool RtfOleCallback::PasteSpecialDialog()
{
    if (!host_.HasWindow() || !host_.richEditOle)
        return false;
    RtfPasteSpecial paste;
    // Entries go to the dialog in this order, and GetChoice uses the selected index to find the
    // format again.
    paste.AddEntry(CF_TEXT, TYMED_HGLOBAL, false, false);
    paste.AddEntry(CF_BITMAP, TYMED_GDI, false, false);
    paste.AddEntry(CF_DIB, TYMED_HGLOBAL, false, false);
    paste.AddEntry(CF_METAFILEPICT, TYMED_MFPICT, false, false);
    // The formats that follow are registered at run time, and one without a number is left off the
    // list.
    if (const UINT rtf = RtfClipboardFormat(RtfClipFormat::Rtf))
        paste.AddEntry(static_cast<CLIPFORMAT>(rtf), TYMED_HGLOBAL, false, false);
    if (const UINT embedded = RtfClipboardFormat(RtfClipFormat::EmbeddedObject))
        paste.AddEntry(static_cast<CLIPFORMAT>(embedded), TYMED_ISTORAGE, false, true);
    if (const UINT link = RtfClipboardFormat(RtfClipFormat::LinkSource))
        paste.AddEntry(static_cast<CLIPFORMAT>(link), TYMED_ISTREAM, true, true);
    reportscreen* owner = host_.OwnerWindow();
    const int chosen = paste.Run(owner ? owner->hwnd : nullptr);
    // Only a failure returns false and lets a plain paste follow; a cancelled dialog returns true,
    // so nothing is pasted against the user's choice.
    if (chosen == 0)
        return false;
    if (chosen == 1) {
        REPASTESPECIAL special{};
        const CLIPFORMAT format = paste.GetChoice(special);
        // Sent while paste is still in scope: special may point to the icon picture that its
        // destructor frees.
        SendMessageA(window_, EM_PASTESPECIAL, format, reinterpret_cast<LPARAM>(&special));
    }
    return true;
}

// ---- Paste special ----

RtfPasteSpecial::RtfPasteSpecial()
{
    dialog_.cbStruct = sizeof dialog_;
    linkTypes_.reserve(MaxLinkTypes);
}

bool RtfPasteSpecial::AddEntry(CLIPFORMAT format, DWORD tymed, bool link, bool icon)
{
    char name[256]{};
    // Predefined formats such as CF_TEXT have no registered name, so the call fails for them; the
    // dialog replaces "%s" with the type name of the source.
    if (!GetClipboardFormatNameA(format, name, sizeof name))
        std::strcpy(name, "%s");
    try {
        OLEUIPASTEENTRYA entry{};
        entry.fmtetc = {format, nullptr, DVASPECT_CONTENT, -1, tymed};
        // Each text has its own heap block, owned by names_, so the pointers in the entry stay
        // valid when the vectors grow.
        for (int copy = 0; copy < 2; ++copy) {
            auto text = std::make_unique<char[]>(std::strlen(name) + 1);
            std::strcpy(text.get(), name);
            (copy == 0 ? entry.lpstrFormatName : entry.lpstrResultText) = text.get();
            names_.push_back(std::move(text));
        }
        DWORD flags = OLEUIPASTE_PASTE;
        if (icon)
            flags |= OLEUIPASTE_ENABLEICON;
        // The flag bit must match the position in linkTypes_: the first link type gets
        // OLEUIPASTE_LINKTYPE1, the third that bit shifted by 2. Beyond MaxLinkTypes an entry is
        // offered without linking.
        if (link && linkTypes_.size() < MaxLinkTypes) {
            flags |= OLEUIPASTE_LINKTYPE1 << linkTypes_.size();
            linkTypes_.push_back(format);
        }
        // An entry that can neither link nor show an icon gets 0, the dialog's value for paste
        // only.
        entry.dwFlags = flags == OLEUIPASTE_PASTE ? 0 : flags;
        entries_.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int RtfPasteSpecial::Run(HWND owner)
{
    IDataObject* data = nullptr;
    if (FAILED(OleGetClipboard(&data)) || !data)
        return 0;
    // The reference to the clipboard data passes to dialog_ and is released by Free, not at the
    // end of this run.
    dialog_.lpSrcDataObj = data;
    dialog_.hWndOwner = owner;
    // Taken only now, because every AddEntry may move the vectors' storage; no entry may be added
    // while the dialog is open.
    dialog_.arrPasteEntries = entries_.data();
    dialog_.cPasteEntries = static_cast<int>(entries_.size());
    dialog_.arrLinkTypes = linkTypes_.data();
    dialog_.cLinkTypes = static_cast<int>(linkTypes_.size());
    switch (OleUIPasteSpecialA(&dialog_)) {
    case OLEUI_OK: return 1;
    case OLEUI_CANCEL: return -1;
    default: return 0;
    }
}

CLIPFORMAT RtfPasteSpecial::GetChoice(REPASTESPECIAL& special) const
{
    // Meaningful only after Run has returned 1; an index outside the list gives format 0.
    const int index = dialog_.nSelectedIndex;
    CLIPFORMAT format = 0;
    if (index >= 0 && index < static_cast<int>(entries_.size()))
        format = entries_[index].fmtetc.cfFormat;
    if (dialog_.dwFlags & PSF_CHECKDISPLAYASICON) {
        special.dwAspect = DVASPECT_ICON;
        // The picture is lent, not handed over: dialog_ still owns it, and it ends with Free.
        special.dwParam = reinterpret_cast<DWORD_PTR>(dialog_.hMetaPict);
    } else {
        special.dwAspect = DVASPECT_CONTENT;
        special.dwParam = 0;
    }
    return format;
}

void RtfPasteSpecial::Free()
{
    names_.clear();
    entries_.clear();
    // The pointers are cleared after their release, so the destructor can call this again after an
    // explicit call.
    if (dialog_.lpSrcDataObj) {
        dialog_.lpSrcDataObj->Release();
        dialog_.lpSrcDataObj = nullptr;
    }
    if (dialog_.hMetaPict) {
        FreeMetafilePict(dialog_.hMetaPict);
        dialog_.hMetaPict = nullptr;
    }
}

// The metafile is the block's own: the dialog hands both over together, so it goes with the block.
void FreeMetafilePict(HGLOBAL picture)
{
    if (!picture)
        return;
    // The metafile handle sits inside the block and must be dealt with before the block goes. If
    // the lock fails, the block alone is freed.
    if (auto* locked = static_cast<METAFILEPICT*>(GlobalLock(picture))) {
        Discard(locked->hMF);
        GlobalUnlock(picture);
    }
    GlobalFree(picture);
}

// Changes how an object is displayed by caching the new aspect first and dropping the old one
// last. If the new aspect cannot be cached, the old cache and *currentAspect stay untouched.
HRESULT SwitchDisplayAspect(IOleObject* object, DWORD* currentAspect, DWORD newAspect, HGLOBAL picture,
                            bool deleteOldAspect, bool setUpViewAdvise, IAdviseSink* sink, bool* mustUpdate)
{
    if (mustUpdate)
        *mustUpdate = false;
    IOleCache* cache = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache))) || !cache)
        return E_INVALIDARG;
    // Read before *currentAspect is overwritten, since the clean-up at the end needs the old
    // value; a null pointer counts as content display.
    const DWORD oldAspect = currentAspect ? *currentAspect : static_cast<DWORD>(DVASPECT_CONTENT);
    FORMATETC format{0, nullptr, newAspect, -1, TYMED_NULL};
    DWORD connection = 0;
    const bool withPicture = newAspect == DVASPECT_ICON && picture;
    // With a picture at hand, ADVF_NODATA keeps the cache from asking the object for one;
    // otherwise ADVF_PRIMEFIRST has it fetch data at once.
    const HRESULT cached =
        cache->Cache(&format, static_cast<DWORD>(withPicture ? ADVF_NODATA : ADVF_PRIMEFIRST), &connection);
    if (FAILED(cached)) {
        cache->Release();
        return cached;
    }
    if (currentAspect)
        *currentAspect = newAspect;
    if (withPicture) {
        FORMATETC iconFormat{CF_METAFILEPICT, nullptr, DVASPECT_ICON, -1, TYMED_MFPICT};
        STGMEDIUM medium{};
        medium.tymed = TYMED_MFPICT;
        medium.hMetaFilePict = picture;
        // FALSE leaves the picture with the caller, which must still free it.
        cache->SetData(&iconFormat, &medium, FALSE);
    } else if (mustUpdate) {
        *mustUpdate = true;
    }
    // Advice is moved to the new aspect only for a caller that supplies a sink.
    if (setUpViewAdvise && sink) {
        IViewObject* view = nullptr;
        if (SUCCEEDED(object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))) && view) {
            view->SetAdvise(newAspect, 0, sink);
            view->Release();
        }
    }
    if (deleteOldAspect) {
        IEnumSTATDATA* entries = nullptr;
        if (SUCCEEDED(cache->EnumCache(&entries)) && entries) {
            STATDATA entry{};
            while (entries->Next(1, &entry, nullptr) == S_OK) {
                // Going from content to icon, this removes the content entries and leaves the icon
                // entry cached above.
                if (entry.formatetc.dwAspect == oldAspect)
                    cache->Uncache(entry.dwConnection);
                // Each entry handed out by the enumeration carries a reference to its sink, even
                // if the entry itself is kept.
                if (entry.pAdvSink)
                    entry.pAdvSink->Release();
            }
            entries->Release();
        }
    }
    cache->Release();
    return S_OK;
}
