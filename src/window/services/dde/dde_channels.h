// DDE channels: a hidden window each, speaking the WM_DDE protocol with text in CF_TEXT for the DDE built-ins.
#pragma once

#include "window/attachments/window_services.h"
#include "window/services/dde/dde_data.h"

#include <morvane/ufo.h>

#include <memory>
#include <vector>

class DdeChannel;

// A program variable tied to an item: a server's published item, or a client's read or hot link.
class DdeLink {
public:
    // Server modes; a client's links are temporary (0) or hot (1).
    enum Mode : unsigned { Temporary = 0, Hot = 1, Timed = 1, Variable = 2, Snapshot = 3 };

    DdeLink(const Ufo& value, const char* item, unsigned mode);
    virtual ~DdeLink() = default;

    bool Refers(const Ufo* variable) const;

    UfoPtr value;
    AtomReference item;
    unsigned mode;
};

// One connection with a partner: the atoms it connected with, and the partner's window.
class DdeConversation {
public:
    DdeConversation(DdeChannel& owner, AtomReference application, AtomReference topic, HWND partner);
    DdeConversation(const DdeConversation&) = delete;
    // Terminates a connected conversation.
    virtual ~DdeConversation();

    // Posts WM_DDE_DATA of the value, or a notice without data for a warm link (kind 2) or no value.
    void PostData(const Ufo* value, AtomReference item, unsigned kind);
    // These answer true when the caller keeps the data: the post failed or the answer was negative.
    bool AckItem(bool positive, AtomReference item);
    bool AckExecute(bool positive, HGLOBAL command);

    enum class Reply { Positive, Negative, TimedOut, Failed };
    // Posts a client transaction, the item going with it, and waits for the answer. Only a failed post returns the
    // item's reference; after that the message owns it.
    Reply PostAndWait(UINT message, UINT_PTR low, AtomReference item);
    // Waits for the acknowledgement of the message; for WM_DDE_REQUEST, for the data of that item, which the links
    // then hold. Sets 605 after the time-out.
    Reply WaitReply(UINT message, ATOM awaitedItem = 0);

    void Terminate();

    DdeChannel& owner;
    AtomReference application;
    AtomReference topic;
    HWND partner;
};

class DdeChannel : public WindowDdeLink {
public:
    explicit DdeChannel(HWND parent);
    DdeChannel(const DdeChannel&) = delete;
    ~DdeChannel() override;

    virtual bool IsClosed() const = 0;
    virtual bool Open(const char* application, const char* topic) = 0;
    virtual void OnInitiate(HWND, LPARAM) {}
    virtual void HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    void Initiate(const WINMSG& message) override;
    // A message that belongs to no conversation of the channel, such as one that comes after its conversation
    // ended: the sender hears no, and what the message carries is freed where the sender will not free it.
    void Refuse(UINT message, WPARAM wParam, LPARAM lParam) const;

    static DdeChannel* FromWindow(HWND hidden);
    // Whether the pointer names a channel that exists, as a program's handle may not.
    static bool IsLive(const DdeChannel* channel);

    HWND hidden = nullptr;
    std::vector<std::unique_ptr<DdeLink>> links;
};

class DdeClientChannel : public DdeChannel {
public:
    explicit DdeClientChannel(HWND parent) : DdeChannel{parent} {}

    bool IsClosed() const override { return !conversation || !conversation->partner; }
    bool Open(const char* application, const char* topic) override;
    void HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Mode -1 reads once, 0 makes a hot link, -2 ends the hot links of the item and variable.
    void Read(const char* item, Ufo* value, int mode);
    // Pops the value.
    void Poke(const char* item);
    void Execute(const std::string& command);
    // The partner's window is gone.
    void MarkClosed();

    std::unique_ptr<DdeConversation> conversation;

private:
    void ReceiveData(HWND sender, LPARAM lParam);
    void Closed();

    bool initiating = false; // the initiate is being broadcast, and the servers' answers come now
};

// Lists the servers that answer: "application:topic", parted by commas.
class DdeQueryChannel final : public DdeClientChannel {
public:
    DdeQueryChannel() : DdeClientChannel{nullptr} {}

    void HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::string result;
};

class DdeServerConversation;
struct DdeAdvise;

class DdeServerChannel final : public DdeChannel {
public:
    explicit DdeServerChannel(HWND parent);
    ~DdeServerChannel() override;

    bool IsClosed() const override { return false; }
    bool Open(const char* application, const char* topic) override;
    void OnInitiate(HWND client, LPARAM lParam) override;
    void HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // DDEWRITE: no value withdraws the item; mode -1 sends it once, 0 publishes the variable, n > 0 also sends it
    // whenever it changed, checked every n seconds.
    void Write(const char* item, const Ufo* value, int mode);
    void Notify(const DdeLink& link);
    void RemoveLink(const DdeLink* link);

    AtomReference application;
    AtomReference topic;
    std::vector<std::unique_ptr<DdeServerConversation>> conversations;

private:
    void CloseConversation(DdeServerConversation* conversation);
    // Answers a new advise or request from a published item, or asks the program for it.
    void ServeNew(DdeServerConversation& conversation, DdeAdvise advise);
};

// The window that raises a channel's events, or null.
class screen;
screen* DdeEventWindow(const DdeChannel& channel);

// The channels that the program made without a window, and closing a channel wherever it lives.
void KeepWindowlessChannel(std::unique_ptr<DdeChannel> channel);
void CloseDdeChannel(DdeChannel* channel);
