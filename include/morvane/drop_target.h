// The DRAGID and DROPID lists of controls and windows.
#pragma once

#include <morvane/api.h>
#include <morvane/description.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class InputTarget;
class WxStaticAtom;
class droptarget;
class screen;
struct WINMSG;

// The ids with which a target accepts files and text from any application.
inline constexpr std::string_view FileDropId = "~FILE";
inline constexpr std::string_view TextDropId = "~TEXT";

// Positions count from 0. The same id may stand twice.
class MOR_CLASS DropIdList {
public:
    DropIdList() = default;
    DropIdList(const DropIdList&) = delete;
    DropIdList& operator=(const DropIdList&) = delete;
    virtual ~DropIdList();

    // Pushes the id at the position, or an empty text.
    void PushId(int position) const;
    // Inserts the text before the position, or appends it if there is no such position. An empty text removes the id
    // at the position.
    void SetId(int position, const char* text);
    void AddCompiled(const IdEntry* chain);
    void CopyFrom(const DropIdList& source);
    // The first id that equals the text without regard to case and, unless exact, to a leading "~"; or null. The
    // text lasts while the id stays in the list.
    const char* FindId(const char* text, bool exact) const;

    // The texts of the ids, in order.
    std::vector<std::string> ids() const;
    std::size_t size() const { return ids_.size(); }
    // The text of the id at the position, which must exist.
    const char* IdText(std::size_t position) const;
    bool empty() const { return ids_.empty(); }

protected:
    // FileDropId or TextDropId is about to join or leave the list.
    virtual void SysDrop(std::string_view id, bool add);

private:
    // Each id is one use of its shared atom.
    std::vector<WxStaticAtom*> ids_;
};

// A target's connection to the system's drag and drop.
class SystemDropLink {
public:
    virtual ~SystemDropLink() = default;
    virtual void SysDrop(std::string_view id, bool add) = 0;
    virtual void Revoke() = 0;
    virtual void Reregister() = 0;
};

// The part of drag and drop that answers for targets. Until it is installed, nothing can be dropped anywhere.
class DropService {
public:
    // Asked when the target first gets FileDropId or TextDropId.
    virtual std::unique_ptr<SystemDropLink> Connect(droptarget& target) = 0;
    // QUERY_DRAG, QUERY_DRAGSIG and WM_DROPFILES.
    virtual void QueryDrag(droptarget& target, WINMSG& message, screen* window) = 0;
    virtual void TakeDropText(droptarget& target, WINMSG& message, screen* window) = 0;
    virtual void DropFiles(droptarget& target, WINMSG& message, screen* window) = 0;

protected:
    ~DropService() = default;
};

inline DropService* dropService = nullptr;

// The DROPID list of a control or window.
class MOR_CLASS droptarget : public DropIdList {
public:
    explicit droptarget(InputTarget* target) : owner(target) {}

    // Called around the time in which the owner's window is missing or disabled.
    void Revoke();
    void Reregister();

    // The owner's window procedure passes these messages on.
    void QueryDrag(WINMSG& message, screen* window);
    void TakeDropText(WINMSG& message, screen* window);
    void DropFiles(WINMSG& message, screen* window);

    InputTarget* const owner;

private:
    void SysDrop(std::string_view id, bool add) override;

    std::unique_ptr<SystemDropLink> systemLink_;
};
