#include <morvane/ini_files.h>

#include "support/records.h"
#include "support/values.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class IniFiles : public testing::Test {
protected:
    ~IniFiles() override
    {
        EXPECT_TRUE(mark.Reached());
        DeleteFileA(path.c_str());
    }

    std::string Get(std::string_view file, std::string_view entry)
    {
        Push(file, "none  ", entry, section);
        Mor$GETINI();
        return Pop();
    }

    void Put(std::string_view file, std::string_view entry, std::string_view value, bool noEntry = false,
             bool noValue = false)
    {
        Push(file, value, entry, section);
        Mor$PUTINI(noEntry, noValue);
    }

    const std::string section = "MorRUN test " + std::to_string(GetCurrentProcessId());
    const std::string path = (std::filesystem::temp_directory_path() / (section + ".ini")).string();
    StackMark mark;
};

TEST_F(IniFiles, EntriesAreWrittenReadAndRemoved)
{
    for (const std::string& file : {path, std::string{}}) {
        Put(file, "A ", "one  ");
        Put(file, "B", std::string(2000, 'b'));
        EXPECT_EQ(Get(file, "a"), "one");
        EXPECT_EQ(Get(file.empty() ? path : "", "a"), "none");
        Put(file, "A", "", false, true);
        EXPECT_EQ(Get(file, "A"), "none");
        EXPECT_EQ(Get(file, "B"), std::string(1023, 'b'));
        Put(file, "A", "", true, true);
        EXPECT_EQ(Get(file, "B"), "none");
    }
}

TEST_F(IniFiles, AGroupIsASection)
{
    using namespace Declare;
    DeclaredRecord group{Long("Width"), String("Name", 6).Dim(3), Decimal("Rate", 3, 2)};
    const auto read = [&] {
        Push(path, section);
        return Mor$GETINIGROUP(group.data(), group.descriptor());
    };
    group.Set("Width", 5);
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(group.Get("Width"), "0");

    group.Set("Width", 640);
    group.Set("Name", "Ada", 2);
    group.Set("Rate", "1.25");
    const std::string saved{group.data(), group.size()};
    Push(path, section);
    Mor$PUTINIGROUP(group.data(), group.descriptor());
    EXPECT_EQ(Get(path, "Name_2"), "Ada");

    std::fill_n(group.data(), group.size(), '\1');
    EXPECT_EQ(read(), 1);
    EXPECT_EQ(std::string(group.data(), group.size()), saved);
}

} // namespace
