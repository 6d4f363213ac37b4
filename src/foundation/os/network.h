// What resolving a file name asks of the network.
#pragma once

#include <morvane/file_names.h>

#include <optional>
#include <string>

struct ShareLookup {
    bool answered = false;
    unsigned long error = 0;         // when it was not answered, and the server said why
    std::optional<std::string> path; // on the server, when it has such a disk share
};

class Network {
public:
    virtual ~Network() = default;

    // Computers are named with two leading backslashes.
    virtual std::string LocalComputer() const = 0;
    // The share to which a drive such as "N:" is connected.
    virtual std::optional<std::string> Connection(const std::string& drive) const = 0;
    virtual ShareLookup FindShare(const std::string& server, const std::string& share) const = 0;
};

const Network& SystemNetwork();

// WslUtil$ParseFileName for a name that is in its long form already; leaves the texts alone when it answers false.
bool ResolveLongName(const std::string& name, const Network& network, ParsedFileName& result);
