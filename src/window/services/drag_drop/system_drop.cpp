// Files and text from any application, for targets whose drop ids include "~FILE" or "~TEXT".
#include "window/services/drag_drop/system_drop.h"

#include "foundation/os/os_version.h"
#include "foundation/process/library_init.h"
#include "foundation/support/scopes.h"
#include "foundation/threads/thread_local.h"
#include "window/input/input_state.h"
#include "window/services/drag_drop/drop_data.h"

#include <morvane/control.h>
#include <morvane/drop_target.h>
#include <morvane/events.h>
#include <morvane/input_target.h>
#include <morvane/screen.h>
#include <morvane/window_utilities.h>
#include <morvane/winmsg.h>

#include <ole2.h>
#include <shellapi.h>

namespace {

// Under the input lock: whether the target may still become the drop's. A window that closes, and a control that goes,
// is marked so before the tracker forgets it (InputState::ForgetWindow), which resets a drop that names it under this
// lock: a drop that it took after that would name it once it is freed.
bool StillTakesDrops(const InputTarget* owner, const screen* window)
{
    return (!owner || owner->Alive()) && (!window || !window->closing);
}

constexpr int kOleDropVersion = 8;
constexpr unsigned kDataOver = 0x1;
constexpr unsigned kFiles = 0x2;
constexpr unsigned kText = 0x4;

// Each thread balances the OLE initialisation that its registrations made; its end undoes what remains.
struct OleUseCount {
    OleUseCount() = default;
    OleUseCount(const OleUseCount&) = delete;
    ~OleUseCount()
    {
        if (count > 0)
            OleUninitialize();
    }
    unsigned count = 0;
};

const ThreadLocal<OleUseCount> oleUse;

void OleAcquire()
{
    OleUseCount& use = *oleUse;
    if (use.count > 0)
        ++use.count;
    else if (OleInitialize(nullptr) == S_OK)
        use.count = 1;
}

void OleRelease()
{
    OleUseCount& use = *oleUse;
    if (use.count > 0 && --use.count == 0)
        OleUninitialize();
}

unsigned KindBit(std::string_view id)
{
    return id == FileDropId ? kFiles : id == TextDropId ? kText : 0;
}

screen* WindowOfOwner(InputTarget& owner)
{
    if (control* asControl = owner.Control())
        return asControl->Screen();
    return reinterpret_cast<screen*>(SendMessageA(owner.Handle(), QueryScreenMessage(), 0, 0));
}

// The system's drop target for one control or window. OLE holds no counted references to it: its drop target owns it.
class OleDropTarget final : public IDropTarget, public SystemDropLink {
public:
    explicit OleDropTarget(InputTarget& target) : owner{&target} {}
    ~OleDropTarget() override { Destroy(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        if (QueryFormat(data) && owner) {
            flags |= kDataOver;
            owner->Enter();
            *effect = Effect(*effect, nullptr);
        } else {
            // A drop leaves the mark set, and no DragLeave follows it; data of a kind not taken starts afresh.
            flags &= ~kDataOver;
            *effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        if ((flags & kDataOver) && owner) {
            owner->Dragging({point.x, point.y});
            *effect = Effect(*effect, &point);
        } else {
            *effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        flags &= ~kDataOver;
        if (owner)
            owner->Leave();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override
    {
        if (!effect)
            return E_INVALIDARG;
        if ((flags & kDataOver) && owner) {
            TakeData(data);
            *effect = Effect(*effect, &point);
        } else {
            *effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }

    void SysDrop(std::string_view id, bool add) override
    {
        if (const unsigned kind = KindBit(id))
            add ? Register(kind) : Revoke(kind);
    }

    void Revoke() override { Detach(); }

    void Reregister() override
    {
        if (flags & (kFiles | kText))
            Attach();
    }

private:
    void Register(unsigned kind)
    {
        if (flags & kind)
            return;
        const bool first = !(flags & (kFiles | kText));
        flags |= kind;
        if (first && owner) {
            OleAcquire();
            Attach();
        }
    }

    void Revoke(unsigned kind)
    {
        if (!(flags & kind))
            return;
        flags &= ~kind;
        if (!(flags & (kFiles | kText)) && owner) {
            Detach();
            OleRelease();
        }
    }

    void Destroy()
    {
        if (owner && (flags & (kFiles | kText))) {
            Detach();
            OleRelease();
        }
        owner = nullptr;
    }

    // The system can let go of a registration only while its window exists, so the window it was made for is kept.
    void Attach()
    {
        const HWND window = owner ? owner->Handle() : nullptr;
        if (!registered && window && RegisterDragDrop(window, this) == S_OK)
            registered = window;
    }

    void Detach()
    {
        if (registered)
            RevokeDragDrop(registered);
        registered = nullptr;
    }

    static FORMATETC FormatOf(CLIPFORMAT format) { return {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

    // Text wins where the data offers both.
    CLIPFORMAT QueryFormat(IDataObject* data) const
    {
        if (!data)
            return 0;
        for (const auto& [bit, format] : {std::pair{kText, CLIPFORMAT{CF_TEXT}}, {kFiles, CLIPFORMAT{CF_HDROP}}}) {
            FORMATETC wanted = FormatOf(format);
            if ((flags & bit) && data->QueryGetData(&wanted) == S_OK)
                return format;
        }
        return 0;
    }

    DWORD Effect(DWORD allowed, const POINTL* point) const
    {
        if (point) {
            RECT client{};
            GetClientRect(owner->Handle(), &client);
            MapWindowPoints(owner->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
            if (point->x < client.left || point->x > client.right || point->y < client.top || point->y > client.bottom)
                return DROPEFFECT_NONE;
        }
        if (allowed & DROPEFFECT_COPY)
            return DROPEFFECT_COPY;
        return allowed & DROPEFFECT_MOVE ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    }

    void TakeData(IDataObject* data)
    {
        const CLIPFORMAT format = QueryFormat(data);
        if (!format)
            return;
        // The data may come from another program, which takes its time: the drag state waits only for its update.
        FORMATETC wanted = FormatOf(format);
        STGMEDIUM medium{};
        if (data->GetData(&wanted, &medium) != S_OK)
            return;
        const bool isText = format == CF_TEXT;
        std::string text =
            isText ? BoundedGlobalText(medium.hGlobal) : JoinDroppedFiles(static_cast<HDROP>(medium.hGlobal));
        screen* const window = WindowOfOwner(*owner);
        {
            const auto held = InputState::Instance().lock.Hold();
            if (!StillTakesDrops(owner, window)) {
                ReleaseStgMedium(&medium);
                return;
            }
            DropData& drop = CurrentDrop();
            drop.dropText = std::move(text);
            drop.dragId = isText ? TextDropId : FileDropId;
            drop.targetWindow = window;
            drop.targetOwner = owner;
            drop.cookie = kOutsideDrop;
        }
        owner->PostEvent(Event::Drop, false);
        ReleaseStgMedium(&medium);
    }

    InputTarget* owner;
    HWND registered = nullptr; // the window the system holds this target for
    unsigned flags = 0;
};

// Before Windows 8 files come through the shell's message, and text not at all.
class ShellFileDrop final : public SystemDropLink {
public:
    explicit ShellFileDrop(InputTarget& target) : owner{target} {}

    void SysDrop(std::string_view id, bool add) override
    {
        if (id == FileDropId) {
            accepted = add;
            DragAcceptFiles(owner.Handle(), add);
        }
    }
    void Revoke() override {}
    void Reregister() override
    {
        if (accepted)
            DragAcceptFiles(owner.Handle(), TRUE);
    }

private:
    InputTarget& owner;
    bool accepted = false;
};

class SystemDropService final : public DropService {
public:
    std::unique_ptr<SystemDropLink> Connect(droptarget& target) override
    {
        if (!target.owner)
            return nullptr;
        if (WindowsVersionCode() >= kOleDropVersion)
            return std::make_unique<OleDropTarget>(*target.owner);
        return std::make_unique<ShellFileDrop>(*target.owner);
    }

    // The source's thread waits in SendMessage for this answer, with the input lock free, and meanwhile the drag may
    // end, or be forgotten, and another begin. An offer from within the process leaves the target's proposal, stamped
    // with the offer's number and the window asked, for the follower to write into the drop if its drag still stands.
    // Another program's drag has no follower here: its target notes itself in this process's drop.
    void QueryDrag(droptarget& target, WINMSG& message, screen* window) override
    {
        if (target.empty())
            return message.Answer(0);
        if (message.lParam == 0)
            return message.Answer(1);
        char text[256] = "";
        GlobalGetAtomNameA(static_cast<ATOM>(message.lParam), text, sizeof text);
        const char* matched = target.FindId(text, message.wParam != 0);
        if (!matched)
            return message.Answer(0);
        const auto held = InputState::Instance().lock.Hold();
        if (!StillTakesDrops(target.owner, window))
            return message.Answer(0);
        DropData& drop = CurrentDrop();
        if (message.wParam) {
            drop.targetWindow = window;
            drop.targetOwner = target.owner;
            drop.cookie = static_cast<unsigned>(message.wParam);
            drop.dragId = matched;
        } else {
            drop.proposal = {
                .offer = drop.offers, .asked = message.hwnd, .targetWindow = window, .targetOwner = target.owner};
        }
        message.Answer(1);
    }

    void TakeDropText(droptarget& target, WINMSG& message, screen* window) override
    {
        char text[256] = "";
        const UINT length = GlobalGetAtomNameA(LOWORD(message.lParam), text, sizeof text);
        {
            const auto held = InputState::Instance().lock.Hold();
            DropData& drop = CurrentDrop();
            if (drop.targetWindow == window && drop.targetOwner == target.owner && drop.cookie == message.wParam)
                drop.dropText.assign(text, length);
        }
        message.Answer(0);
    }

    void DropFiles(droptarget& target, WINMSG& message, screen* window) override
    {
        const auto files = reinterpret_cast<HDROP>(message.wParam);
        std::string names = JoinDroppedFiles(files);
        DragFinish(files);
        {
            const auto held = InputState::Instance().lock.Hold();
            if (!StillTakesDrops(target.owner, window))
                return message.Answer(0);
            DropData& drop = CurrentDrop();
            drop.dropText = std::move(names);
            drop.targetWindow = window;
            drop.targetOwner = target.owner;
            drop.cookie = kOutsideDrop;
        }
        if (target.owner)
            target.owner->PostEvent(Event::Drop, false);
        message.Answer(0);
    }
};

SystemDropService systemDropService;

void InstallDropService()
{
    dropService = &systemDropService;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallDropService}};

} // namespace

std::string BoundedGlobalText(HGLOBAL block)
{
    const LockedGlobal locked{block};
    if (!locked)
        return {};
    const std::span<std::uint8_t> bytes = locked.bytes();
    const auto end = std::ranges::find(bytes, 0);
    return {reinterpret_cast<const char*>(bytes.data()), static_cast<size_t>(end - bytes.begin())};
}

std::string JoinDroppedFiles(HDROP files)
{
    const UINT count = DragQueryFileA(files, 0xFFFFFFFF, nullptr, 0);
    std::string joined;
    for (UINT index = 0; index < count; ++index) {
        const UINT length = DragQueryFileA(files, index, nullptr, 0);
        std::string name(length + 1, '\0');
        name.resize(DragQueryFileA(files, index, name.data(), length + 1));
        if (index > 0)
            joined += ',';
        joined += name;
    }
    return joined;
}
