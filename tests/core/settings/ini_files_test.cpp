#include <morvane/ini_files.h>

#include "support/file_content.h"
#include "support/records.h"
#include "support/values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Another program puts a file in its place that bears the time of the one before, as a copy or a restore does.
void ReplaceKeepingItsTime(const std::string& path, const std::string& text)
{
    // Long enough ago that the system takes the time as settled.
    constexpr FILETIME longAgo{.dwLowDateTime = 0, .dwHighDateTime = 0x01D5'0000};
    std::ofstream{path, std::ios::binary | std::ios::trunc} << text;
    const HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    SetFileTime(file, nullptr, nullptr, &longAgo);
    CloseHandle(file);
}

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

// Each read and write rests on the file as it is, never on a copy that the system kept from an earlier call: a
// value that the copy already held is still written, and nothing that the copy lacks is lost.
TEST_F(IniFiles, AFileReplacedByAnotherProgramIsTakenAsItIsNow)
{
    using namespace Declare;
    const std::string header = "[" + section + "]\r\n";
    EXPECT_EQ(Get(path, "Name"), "none");
    EXPECT_FALSE(std::filesystem::exists(path)) << "a read makes no file";
    for (const int width : {3, 6}) {
        DeclaredRecord group{String("Name", width)};
        group.Set("Name", "Ann");
        ReplaceKeepingItsTime(path, header + "Name=Ann\r\n");
        EXPECT_EQ(Get(path, "Name"), "Ann");
        ReplaceKeepingItsTime(path, header + "Other=1\r\n");
        Push(path, section);
        Mor$PUTINIGROUP(group.data(), group.descriptor());
        const std::string text = FileText(path);
        EXPECT_NE(text.find("Name=Ann"), text.npos) << width << ": " << text;
        EXPECT_NE(text.find("Other=1"), text.npos) << width << ": " << text;

        ReplaceKeepingItsTime(path, header + "Other=2\r\n");
        EXPECT_EQ(Get(path, "Other"), "2") << width;
        EXPECT_EQ(Get(path, "Name"), "none") << width;
    }
}

} // namespace
