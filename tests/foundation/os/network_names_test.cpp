/*
 * Resolves file names against a small made-up network and compares the computer, share, directory
 * and file that come out. The fake answers the resolver's questions about drives and shares from
 * fixed data, so no real network is needed.
 */
#include "foundation/os/network.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class SmallNetwork final : public Network {
public:
    std::string LocalComputer() const override { return R"(\\HERE)"; }

    std::optional<std::string> Connection(const std::string& drive) const override
    {
        return drive == "N:" ? std::optional<std::string>{R"(\\here\books)"} : std::nullopt;
    }

    // Three answers are possible: a failed lookup with error 5, a lookup that finds no path, and a
    // path. Apart from the refusing server the name of the server is ignored, so \\there has the
    // same shares as \\here.
    ShareLookup FindShare(const std::string& server, const std::string& share) const override
    {
        const std::map<std::string, std::string> paths{{"books", R"(D:\Accounts)"},
                                                       {"root", R"(D:\)"},
                                                       {"link", R"(\\here\books\old)"},
                                                       {"loop", R"(\\here\loop)"}};
        if (server == R"(\\secret)")
            return {false, 5, std::nullopt};
        return {true, 0, paths.contains(share) ? std::optional{paths.at(share)} : std::nullopt};
    }
};

} // namespace

TEST(NetworkNames, LeadToWhereTheFileReallyIs)
{
    // N:\2001\file becomes \\here\books\2001\file and then D:\Accounts\2001\file. A share that
    // leads to another share is followed, as link is to books\old. A drive path is taken over for
    // \\here, which matches \\HERE despite its case, but \\there\books keeps its share name. The
    // loop has to end in an error and not run forever.
    const std::pair<const char*, const char*> cases[] = {
        {R"(C:\file)", R"(\\HERE|C:||file)"},
        {R"(N:\2001\file)", R"(\\here|D:|\Accounts\2001|file)"},
        {R"(\\here\root\a\file)", R"(\\here|D:|\a|file)"},
        {R"(\\there\books\a\file)", R"(\\there|books|\a|file)"},
        {R"(\\there\link\file)", R"(\\here|D:|\Accounts\old|file)"},
        {R"(\\here\unlisted\file)", R"(\\here|unlisted||file)"},
        {R"(\\there)", R"(\\there|||)"},
        {R"(\\secret\books\file)", "error 5"},
        {R"(\\here\loop\file)", "error 0"},
        {R"(\\?\C:\file)", "error 0"},
        {"C:file", "error 0"},
    };
    for (const auto& [name, expected] : cases) {
        ParsedFileName parts{};
        const std::string outcome =
            ResolveLongName(name, SmallNetwork(), parts)
                ? std::string(parts.computer) + '|' + parts.share + '|' + parts.directory + '|' + parts.file
                : "error " + std::to_string(parts.error);
        EXPECT_EQ(outcome, expected) << name;
    }
}
