// The server's side of a conversation: what its client asked to be told of.
#pragma once

#include "window/services/dde/dde_channels.h"

struct DdeAdvise {
    enum Kind : unsigned { Hot = 1, Warm = 2, Request = 3 };

    Kind kind;
    AtomReference item;
};

class DdeServerConversation final : public DdeConversation {
public:
    using DdeConversation::DdeConversation;

    // Sends the value to the advises of the item, newest first; a snapshot goes to the first only. Answers whether
    // any matched.
    bool SendItem(const Ufo* value, ATOM item, unsigned mode);

    std::vector<DdeAdvise> advises;
};

// A published item that is sent again whenever its variable changed, checked every `interval` milliseconds.
class DdeTimedLink final : public DdeLink {
public:
    DdeTimedLink(const Ufo& value, const char* item, DWORD interval, DdeServerChannel& server);
    ~DdeTimedLink() override;

    // Sends the value when it changed since the last check that was due.
    void Check(DWORD now);

    UfoPtr lastSent;
    DWORD interval;
    DWORD lastCheck;
    DdeServerChannel& server;
};
