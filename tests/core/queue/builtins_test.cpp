/*
 * Calls small library procedures directly: directory listings, paths, references, memory and port
 * access. Many text arguments travel over a stack, pushed before the call and taken last pushed
 * first; results come back on that stack, in out-parameters, in a QUEUE or through CurrentError.
 * The Folder fixture makes its files anew for each test, while the list of disposed objects is
 * shared and must be cleared before use.
 */
#include "foundation/support/owned.h"
#include "support/queues.h"
#include "support/values.h"

#include <morvane/directories.h>
#include <morvane/errors.h>
#include <morvane/memory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Declare;

namespace {

class Folder : public testing::Test {
protected:
    Folder()
    {
        std::filesystem::create_directories(path / "secret");
        SetFileAttributesW((path / "secret").c_str(), FILE_ATTRIBUTE_HIDDEN);
        // The temporary stream closes at the end of this statement; CreateFileW below asks for the
        // file without sharing and would fail while it was still open.
        std::ofstream{path / "some long name.txt"} << "12345";

        const Owned<HANDLE> file{
            CreateFileW((path / "some long name.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
        const SYSTEMTIME written{2001, 1, 0, 1, 10, 15, 37, 0};
        FILETIME local, time;
        SystemTimeToFileTime(&written, &local);
        LocalFileTimeToFileTime(&local, &time);
        SetFileTime(file.get(), nullptr, nullptr, &time);
    }

    ~Folder() override
    {
        // Windows does not remove a process's current directory, and a test may have made this
        // folder the current one.
        std::filesystem::current_path(path.root_path());
        std::filesystem::remove_all(path);
    }

    const std::filesystem::path path = std::filesystem::temp_directory_path() / "a folder to list";
};

} // namespace

TEST_F(Folder, IsListedByAttributes)
{
    DeclaredQueue brief{String("Short", 13), Long("Date"), Long("Time"), Long("Size"), Byte("Attributes")};
    DeclaredQueue full{String("Name", 256), String("Short", 13), Long("Date"),
                       Long("Time"),        Long("Size"),        Byte("Attributes")};
    const std::string pattern = (path / "s*").string() + "   ";
    // 0x10 asks for directories and 0x02 for hidden entries. Without 0x02 only LFNDIRECTORY lists
    // the hidden folder, hence 1 against 2. The round that finds the file alone must stay last,
    // since the checks after the loop read its entry.
    for (const auto& [attributes, briefCount, fullCount] : {std::tuple{0x12, 2, 2}, {0x10, 1, 2}, {0x21, 1, 1}}) {
        Mor$FREEqueue(brief);
        Mor$FREEqueue(full);
        Push(pattern, pattern);
        Mor$DIRECTORY(brief, attributes);
        Mor$LFNDIRECTORY(full, attributes);
        EXPECT_EQ(std::pair(Mor$RECORDSqueue(brief), Mor$RECORDSqueue(full)), std::pair(briefCount, fullCount));
    }
    EXPECT_EQ(full.Column("Name"), "some long name.txt");
    EXPECT_EQ(brief.Column("Short"), full.Get("Short"));
    // 10:15:37 is 36937 seconds, which in hundredths plus one is 3693701; 73053 counts the days
    // from 28 December 1800.
    EXPECT_EQ(full.Get("Date") + " " + full.Get("Time") + " " + full.Get("Size"), "73053 3693701 5");
    // The short listing has the time in steps of two seconds, so 37 seconds become 36.
    EXPECT_EQ(brief.Get("Time"), "3693601");
}

TEST_F(Folder, HasAShortAndALongPath)
{
    Push(path.string());
    Mor$SETPATH();
    EXPECT_EQ(CurrentError(), Error::None);
    Push("");
    Mor$SHORTPATH();
    const std::string brief = Pop();
    EXPECT_EQ(brief.find(' '), brief.npos);
    Push(brief);
    Mor$LONGPATH();
    EXPECT_EQ(Pop(), path.string());
    Push("nowhere");
    Mor$SETPATH();
    EXPECT_EQ(CurrentError(), Error::PathNotFound);
}

TEST(SmallBuiltIns, SplitPaths)
{
    // The flags add up 16 for a drive, 8 for a directory, 4 for a name, 2 for an extension and 1
    // for wildcards: *.* gives 4 + 2 + 1 = 7.
    for (const auto& [path, parts, flags] : {std::tuple{"C:\\DIR\\FILE.TXT", "C:|\\DIR\\|FILE|.TXT", 30},
                                             {"*.*", "||*|.*", 7},
                                             {"a.b/c", "|a.b/|c|", 12},
                                             {"x:", "x:|||", 16}}) {
        char drive[3], directory[256], name[256], extension[256];
        EXPECT_EQ(Mor$fnsplit(path, drive, directory, name, extension), flags);
        EXPECT_EQ(std::string{drive} + "|" + directory + "|" + name + "|" + extension, parts);
    }
}

TEST(SmallBuiltIns, ReadReferencesChecksumsAndFlags)
{
    void* address;
    unsigned size;
    const void* descriptor;
    Push("100", "-4: 12:200");
    Mor$String2Ref(&address, &size, &descriptor);
    EXPECT_EQ(std::tuple(std::intptr_t(address), size, std::intptr_t(descriptor)), std::tuple(-4, 12u, 200));
    // The text 100 has no size or descriptor, so both must be set to zero over the values of the
    // first call.
    Mor$String2Ref(&address, &size, &descriptor);
    EXPECT_EQ(std::tuple(std::intptr_t(address), size, descriptor), std::tuple(100, 0u, nullptr));

    // There is no final inversion: the result is the complement of the usual 0x352441C2 for abc.
    EXPECT_EQ(Mor$crc32("abc", 3, 0xFFFFFFFF), 0xCADBBE3D);
    EXPECT_EQ(Mor$crc32("abc", 3, 0), 0xCA6598D0);
    // An argument counts as omitted when its flag is set or its position is past the count, as 4
    // is past 3.
    EXPECT_EQ(std::tuple(Mor$Omitted(2, 3, 1, 0, 1), Mor$Omitted(3, 3, 0, 0, 1), Mor$Omitted(4, 3, 0, 0, 0)),
              std::tuple(0, 1, 1));
}

std::vector<void*> disposed;

void NoteDisposed(void* object)
{
    disposed.push_back(object);
}

TEST(SmallBuiltIns, MakeCopyAndDisposeMemory)
{
    void* reference;
    std::uint16_t number = 9;
    Push("77", "123456:65535");
    Mor$String2BlobRef(&reference, &number);
    EXPECT_EQ(std::pair(std::intptr_t(reference), number), std::pair(std::intptr_t{123456}, std::uint16_t{65535}));
    Mor$String2BlobRef(&reference, &number);
    EXPECT_EQ(std::pair(std::intptr_t(reference), number), std::pair(std::intptr_t{77}, std::uint16_t{0}));

    DeclaredRecord record{String("S", 2), Long("L")};
    char* cleared = static_cast<char*>(Mor$NewMemT(6, record.descriptor()));
    char* blanks = static_cast<char*>(Mor$NewMemB(3));
    ASSERT_TRUE(cleared && blanks);
    EXPECT_EQ(std::string(cleared, 6), std::string("  \0\0\0\0", 6));
    EXPECT_EQ(std::string(blanks, 3), "   ");

    const char source[] = "wxyz";
    Mor$POKE(blanks, source + 1, 2);
    EXPECT_EQ(std::string(blanks, 3), "xy ");
    char copy[4] = "...";
    // PEEK takes the source first, POKE the destination. Two bytes are copied, so the last dot
    // stays.
    Mor$PEEK(blanks + 1, copy, 2);
    EXPECT_STREQ(copy, "y .");

    // The object's first word is its table of procedures; slot 1 is the one asked for.
    static const ProgramDestructor table[] = {nullptr, NoteDisposed};
    auto* object = static_cast<const ProgramDestructor**>(Mor$NewMemZ(sizeof(void*)));
    ASSERT_TRUE(object);
    *object = table;
    disposed.clear();
    // A null object reaches no procedure, and a null procedure is accepted, so of these five calls
    // just the third and fourth are noted.
    Mor$DISPOSEvref(1, nullptr);
    Mor$DISPOSEref(NoteDisposed, nullptr);
    Mor$DISPOSEvref(1, object);
    Mor$DISPOSEref(NoteDisposed, cleared);
    Mor$DISPOSEref(nullptr, blanks);
    EXPECT_EQ(disposed, (std::vector<void*>{object, cleared}));
}

TEST(SmallBuiltIns, ReportARefusedPort)
{
    std::uint16_t value = 7;
    Mor$IN(0x378, &value, sizeof value);
    EXPECT_EQ(CurrentError(), Error::AccessDenied);
    EXPECT_EQ(value, 7);
    // Cleared so that the second AccessDenied can only come from OUT.
    SetError(Error::None);
    Mor$OUT(0x378, &value, sizeof value);
    EXPECT_EQ(CurrentError(), Error::AccessDenied);
}
