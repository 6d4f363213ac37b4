/*
 * Runs the file functions against real files and checks their error numbers, what they leave in
 * output arguments and what ends up on disk. The fixture moves into its own directory before each
 * test, so short relative names suffice, and afterwards goes back and deletes it. Its helpers
 * create a file with given contents and try an open mode without keeping the handle.
 */
#include <morvane/file_names.h>
#include <morvane/os_files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <windows.h>

namespace {

constexpr OsHandle kInvalid = 0xFFFFFFFF;

// Works in a directory of its own. Its name does not depend on the process, so that a child finds it too.
class OsFiles : public testing::Test {
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(MAX_PATH, before);
        __OsMakeDirectory(home);
        ASSERT_EQ(__OsChangeDirectory(home), 0U);
    }

    // The directory must be left before it is deleted, because Windows does not remove a directory
    // that is some process's current one.
    void TearDown() override
    {
        __OsChangeDirectory(before);
        OsDeleteFiles(home, DeleteOption::Recursive);
    }

    // A failed ASSERT here ends just this helper, and the calling test goes on with the failure
    // recorded.
    static void MakeFile(const char* name, const std::string& contents = "")
    {
        OsHandle file = 0;
        unsigned long written = 0;
        ASSERT_EQ(__OsCreateFile(name, &file, CreateAttribute::Normal), 0U);
        EXPECT_EQ(__OsWriteFile(file, contents.size(), contents.data(), &written), 0U);
        __OsCloseFile(file);
    }

    // A successful open is closed at once, so that it cannot influence the sharing checks that
    // follow.
    static OsError TryOpen(const char* name, unsigned mode)
    {
        OsHandle file = kInvalid;
        const OsError error = __OsOpenFile(name, &file, mode);
        if (error == 0)
            __OsCloseFile(file);
        return error;
    }

    const char* const home = "C:\\OsFilesTest\\Long directory name";
    char before[MAX_PATH];
};

} // namespace

TEST_F(OsFiles, SharesAsTheModesSay)
{
    // The first mode stays open while the second is tried. After 0x22 a second open with 0x42 is
    // refused with 5 but 0x40 is let in, and the same 0x40 is refused after 0x10, 0x31 and 0x50.
    const struct {
        unsigned first;
        unsigned second;
        OsError answer;
    } cases[] = {{0x22, 0x42, 5}, {0x22, 0x40, 0}, {0x22, 0x43, 0}, {0x02, 0x02, 0},
                 {0x10, 0x40, 5}, {0x31, 0x41, 0}, {0x31, 0x40, 5}, {0x50, 0x40, 5}};
    MakeFile("data");
    for (const auto& [first, second, answer] : cases) {
        OsHandle file = 0;
        ASSERT_EQ(__OsOpenFile("data", &file, first), 0U);
        EXPECT_EQ(TryOpen("data", second), answer) << std::hex << first << " then " << second;
        __OsCloseFile(file);
    }
}

TEST_F(OsFiles, ReadsSeeksTruncatesAndDates)
{
    MakeFile("data", "0123456789");
    OsHandle file = 0;
    unsigned long number = 0;
    char bytes[8] = {};
    ASSERT_EQ(__OsOpenFile("data", &file, OpenMode::ReadWrite), 0U);
    __OsSeekFile(file, 2, FILE_BEGIN);
    // Position 2 plus 4 is 6, so four of the ten bytes remain. Asking for 7 is no error and yields
    // those 4.
    __OsSeekFile(file, 4, FILE_CURRENT);
    EXPECT_EQ(__OsReadFile(file, 7, bytes, &number), 0U);
    EXPECT_EQ(std::string(bytes, number), "6789");
    // The system call returns this very value for failure too, so a valid seek to it must be told
    // apart from an error.
    EXPECT_EQ(__OsSeekFile(file, 0xFFFFFFFF, FILE_BEGIN), 0U);
    EXPECT_EQ(__OsGetFilePos(file, &number), 0U);
    EXPECT_EQ(number, 0xFFFFFFFF);
    // The file is cut at the current position, which makes its length 3.
    __OsSeekFile(file, 3, FILE_BEGIN);
    EXPECT_EQ(__OsFileTruncate(file), 0U);
    EXPECT_EQ(__OsCommitFile(file), 0U);
    EXPECT_EQ(__OsGetFileLen(file, &number), 0U);
    EXPECT_EQ(number, 3U);

    // The date is in the packed DOS form. The upper half 0x2A6F holds 21 years after 1980, month 3
    // and day 15, the lower half 0x528F holds 10 hours, 20 minutes and 15 steps of two seconds.
    constexpr unsigned long kMarch2001 = 0x2A6F528F;
    EXPECT_EQ(__OsSetFileDateUTC(file, kMarch2001), 0U);
    FILETIME written;
    SYSTEMTIME time;
    GetFileTime(reinterpret_cast<HANDLE>(file), nullptr, nullptr, &written);
    FileTimeToSystemTime(&written, &time);
    EXPECT_EQ(std::tuple(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond),
              std::tuple(2001, 3, 15, 10, 20, 30));
    EXPECT_EQ(__OsFileDateUTC(file, &number), 0U);
    EXPECT_EQ(number, kMarch2001);
    // One more is a step of two seconds, so a value left over from the UTC calls would not pass
    // here.
    __OsSetFileDate(file, kMarch2001 + 1);
    __OsFileDate(file, &number);
    EXPECT_EQ(number, kMarch2001 + 1);
    __OsCloseFile(file);
}

TEST_F(OsFiles, RecordLocksHoldAgainstAnotherProcess)
{
    // The child runs this test from its start, so the parent alone prepares the file.
    const bool isParent = TryOpen("records", 0x42) != 0;
    if (isParent)
        MakeFile("records", std::string(100, 'x'));
    OsHandle file = 0;
    // Both processes come through here, each with a handle of its own. The child finds the file in
    // place, so it neither rewrites it nor takes the parent's lock.
    ASSERT_EQ(__OsOpenFile("records", &file, 0x42), 0U);
    if (isParent)
        __OsLockFile(file, 10, 20);
    // The parent holds bytes 10 to 29. The child may lock 30 to 34, but 29 must fail, and that
    // error becomes its exit code. If the first lock fails the code is 1. Leaving by exit also
    // skips the child's TearDown, which would delete the files under the parent.
    EXPECT_EXIT(std::exit(__OsLockFile(file, 30, 5) == 0 ? __OsLockFile(file, 29, 1) : 1),
                testing::ExitedWithCode(ERROR_LOCK_VIOLATION), "");
    EXPECT_EQ(__OsUnlockFile(file, 10, 20), 0U);
    // The range is no longer locked, so a second unlock has to fail.
    EXPECT_NE(__OsUnlockFile(file, 10, 20), 0U);
    __OsCloseFile(file);
}

TEST_F(OsFiles, AnswersBadNamesAndHandles)
{
    const std::string tooLong(300, 'x');
    EXPECT_EQ(TryOpen("missing", 0), 2U);
    EXPECT_EQ(TryOpen("missing\\file", 0), 3U);
    EXPECT_EQ(TryOpen("a|b", 0), 45U);
    EXPECT_EQ(TryOpen(tooLong.c_str(), 0), 111U);
    EXPECT_EQ(__OsRenameFile("a", tooLong.c_str()), 111U);
    EXPECT_EQ(__OsMakeDirectory(tooLong.c_str()), 111U);
    EXPECT_EQ(__OsDeleteFile(tooLong.c_str()), 111U);
    OsHandle file = 0;
    EXPECT_EQ(__OsCreateFile("missing\\file", &file, 0), 3U);
    // The handle started as 0, so this shows that a failed create overwrites it.
    EXPECT_EQ(file, kInvalid);

    constexpr OsHandle kClosed = 0x7770;
    // The 7 shows who touches the count on failure: the read leaves it alone, the write sets it to
    // 0.
    unsigned long number = 7;
    EXPECT_EQ(__OsReadFile(kClosed, 1, &file, &number), 6U);
    EXPECT_EQ(number, 7U);
    EXPECT_EQ(__OsWriteFile(kClosed, 1, "x", &number), 6U);
    EXPECT_EQ(number, 0U);
    EXPECT_EQ(__OsGetFileLen(kClosed, &number), 6U);
    EXPECT_EQ(__OsSeekFile(kClosed, 0, 0), 6U);
    EXPECT_EQ(__OsFileDate(kClosed, &number), 6U);
    EXPECT_EQ(number, 0U);
    EXPECT_EQ(__OsGetFileMode("missing", &number), 2U);
    EXPECT_EQ(number, 0xFFFFFFFF);
}

TEST_F(OsFiles, CreatesCopiesAndRenames)
{
    OsHandle file = 0;
    unsigned long number = 0;
    ASSERT_EQ(__OsCreateFile("fixed", &file, CreateAttribute::ReadOnly), 0U);
    // The new handle itself refuses to write, even though this call has just created the file.
    EXPECT_EQ(__OsWriteFile(file, 1, "x", &number), 5U);
    __OsCloseFile(file);
    __OsGetFileMode("fixed", &number);
    EXPECT_TRUE(number & FILE_ATTRIBUTE_READONLY);
    // Copies take over attributes and Windows refuses to delete or overwrite read-only files, so
    // the mark is removed before the steps below.
    EXPECT_EQ(__OsSetFileAttributes("fixed", FILE_ATTRIBUTE_NORMAL), 0U);

    MakeFile("other");
    // With 0 an existing target is kept and the answer is 80, with 1 it is overwritten.
    EXPECT_EQ(__OsCopyFile("fixed", "other", 0), 80U);
    EXPECT_EQ(__OsCopyFile("fixed", "other", 1), 0U);
    EXPECT_EQ(__OsRenameFile("fixed", "moved"), 0U);
    EXPECT_FALSE(__OsFileExists("fixed"));
    EXPECT_TRUE(__OsFileExists("moved"));
}

TEST_F(OsFiles, NamesStayAnsiWhenTheSystemWorksInOem)
{
    // This setting holds for the whole process, so it is switched back before the first check.
    SetFileApisToOEM();
    __OsMakeDirectory("caf\xE9");
    __OsChangeDirectory("caf\xE9");
    char current[257];
    __OsGetCurrentDir(0, current);
    SetFileApisToANSI();
    // The answer has neither the drive nor the leading backslash. At the root, further down, it is
    // a lone backslash.
    EXPECT_STREQ(current, "OsFilesTest\\Long directory name\\caf\xE9");
    // The wide call depends on no code page and so shows the name really on disk. The path goes up
    // first because the new directory is the current one.
    EXPECT_NE(GetFileAttributesW(L"..\\caf\u00E9"), INVALID_FILE_ATTRIBUTES);

    __OsChangeDirectory("\\");
    // Drives count from 1, so 3 is C:. Number 17 must not exist on the machine that runs the test.
    EXPECT_EQ(__OsGetCurrentDir(3, current), 0U);
    EXPECT_STREQ(current, "\\");
    EXPECT_NE(__OsGetCurrentDir(17, current), 0U);
}

TEST_F(OsFiles, DeletesOnlyWhatIsAskedFor)
{
    // One call creates all three levels and accepts the trailing backslash.
    ASSERT_EQ(__OsMakeDirectory("a\\b\\c\\"), 0U);
    EXPECT_EQ(__OsRemoveDirectory("a\\b"), DWORD{ERROR_DIR_NOT_EMPTY});
    EXPECT_EQ(__OsRemoveDirectory("a\\b\\c"), 0U);
    EXPECT_EQ(__OsRemoveDirectory("a\\b\\c"), DWORD{ERROR_FILE_NOT_FOUND});
    ASSERT_EQ(__OsMakeDirectory("a\\b\\c\\"), 0U);
    for (const char* name : {"a\\one.txt", "a\\two.dat", "a\\b\\three.txt", "loose.txt"})
        MakeFile(name);
    EXPECT_EQ(__OsDeleteFile("a"), 145U);
    EXPECT_EQ(__OsDeleteFile("missing"), 2U);
    // A pattern without a directory finds nothing although loose.txt would match. The same pattern
    // behind "a\\" does delete.
    EXPECT_EQ(__OsDeleteFile("*.txt"), 2U);
    EXPECT_EQ(__OsDeleteFile(""), 0U);
    EXPECT_EQ(__OsDeleteFile("a\\*.txt"), 0U);
    EXPECT_FALSE(__OsFileExists("a\\one.txt"));
    EXPECT_TRUE(__OsFileExists("a\\two.dat"));
    // Files directly in the directory go, while those in its subdirectories stay.
    EXPECT_EQ(OsDeleteFiles("a", DeleteOption::FilesOnly), 0U);
    EXPECT_FALSE(__OsFileExists("a\\two.dat"));
    EXPECT_TRUE(__OsFileExists("a\\b\\three.txt"));
    // The function also removes a directory, provided it is empty. For "a", which was not, the
    // answer above was 145.
    EXPECT_EQ(__OsDeleteFile("a\\b\\c"), 0U);
    EXPECT_EQ(OsDeleteFiles("a", DeleteOption::Recursive), 0U);
    EXPECT_FALSE(__OsFileExists("a"));
    EXPECT_TRUE(__OsFileExists("loose.txt"));
}

TEST_F(OsFiles, ParsesShortAndRelativeNames)
{
    char shortHome[MAX_PATH];
    GetShortPathNameA(home, shortHome, MAX_PATH);
    ParsedFileName parts;
    // The short form of the directory must come out long again. The part after it does not exist,
    // which is no obstacle.
    ASSERT_EQ(WslUtil$ParseFileName((std::string(shortHome) + "\\new\\file.txt").c_str(), &parts), 1);
    // The computer's name differs from machine to machine, so just its two backslashes are
    // compared.
    EXPECT_EQ(std::string(parts.computer, 2), "\\\\");
    EXPECT_STREQ(parts.share, "C:");
    EXPECT_STREQ(parts.directory, "\\OsFilesTest\\Long directory name\\new");
    EXPECT_STREQ(parts.file, "file.txt");

    // A relative name also gives 0, but with error 0 and the whole name as the file. The error
    // field is what separates this from a real failure such as 111.
    EXPECT_EQ(WslUtil$ParseFileName("new\\file.txt", &parts), 0);
    EXPECT_STREQ(parts.file, "new\\file.txt");
    EXPECT_EQ(parts.error, 0U);
    EXPECT_EQ(WslUtil$ParseFileName(std::string(300, 'x').c_str(), &parts), 0);
    EXPECT_EQ(parts.error, 111U);
}
