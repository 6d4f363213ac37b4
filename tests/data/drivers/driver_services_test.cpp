// The services that the library exports to file drivers: names of requests and types, file names, option strings
// and the loading of drivers.
#include "foundation/support/owned.h"
#include "support/files/file_errors.h"
#include "support/test_thread.h"
#include "support/values.h"

#include <morvane/errors.h>
#include <morvane/file_driver.h>
#include <morvane/file_operations.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string CurrentDirectory()
{
    char directory[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, directory);
    return directory;
}

} // namespace

// Unassigned numbers inside the range come back in parentheses. Outside it a request gives an
// empty name, while type 31 gives "UNKNOWN".
TEST(DriverServices, NameRequestsAndTypes)
{
    const std::pair<int, const char*> requests[] = {
        {0, "(0)"},        {1, "ADD"},      {2, "BOF"},       {3, "BUILDfile"}, {4, "APPEND"},
        {5, "BUILDdyn"},   {6, "BUILDkey"}, {7, "CLOSE"},     {8, "COMMIT"},    {24, "NEXT"},
        {73, "QUERY_KEY"}, {101, "(101)"},  {104, "DESTROY"}, {105, ""},        {-1, ""},
    };
    for (const auto& [request, name] : requests)
        EXPECT_STREQ(drv_GetOpcodeName(request), name) << request;
    const std::pair<int, const char*> types[] = {{0, "END"},     {10, "DECIMAL"}, {17, "(17)"},
                                                 {18, "STRING"}, {30, "STDNUM"},  {31, "UNKNOWN"}};
    for (const auto& [type, name] : types)
        EXPECT_STREQ(drv_GetTypeName(type), name) << type;
}

// Gives each test an empty folder with a subfolder "sub" as the current directory and restores the
// old directory afterwards. Tests have to delete the files they make, because the destructor
// removes only empty folders.
class FileNames : public testing::Test {
protected:
    FileNames()
    {
        char temporary[MAX_PATH];
        GetTempPathA(MAX_PATH, temporary);
        // GetTempPathA ends its result with a backslash, so none is added. The process id keeps
        // test programs that run at the same time apart.
        folder = std::string{temporary} + "chkname" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
        previous = CurrentDirectory();
        SetCurrentDirectoryA(folder.c_str());
        // The name is read back so that comparisons use the spelling the system reports.
        folder = CurrentDirectory();
    }
    ~FileNames() override
    {
        // The order matters: a process's current directory cannot be removed, and a folder can go
        // only after its subfolder.
        SetCurrentDirectoryA(previous.c_str());
        RemoveDirectoryA((folder + "\\sub").c_str());
        RemoveDirectoryA(folder.c_str());
    }

    static std::pair<int, std::string> Check(const std::string& name, const char* extension, int force = 0)
    {
        // The buffer has 16 bytes more than the 260 the function may fill, and starts zeroed.
        char out[MAX_PATH + 16] = {};
        const int answer = drv_ChkName(name.c_str(), out, extension, force);
        // The text is reported only on success, so a failed call compares as its code and an empty
        // string.
        return {answer, answer == 0 ? out : ""};
    }

    std::string folder;
    std::string previous;
};

TEST_F(FileNames, CompleteANameWithTheFolderAndTheExtension)
{
    using Answer = std::pair<int, std::string>;
    // The first two characters are the drive, such as "C:". A name like "C:sub\x" is relative to
    // the current folder of that drive, so it must come out below the test's folder.
    const std::string drive = folder.substr(0, 2);
    EXPECT_EQ(Check("DATA", ".DAT"), (Answer{0, folder + "\\DATA.DAT"}));
    EXPECT_EQ(Check("DATA.TXT", ".DAT"), (Answer{0, folder + "\\DATA.TXT"}));
    // With force the given extension replaces the name's own; without it, the extension is added
    // only where the name has none.
    EXPECT_EQ(Check("DATA.TXT", ".DAT", 1), (Answer{0, folder + "\\DATA.DAT"}));
    EXPECT_EQ(Check("sub\\x", "DAT"), (Answer{0, folder + "\\sub\\x.DAT"}));
    EXPECT_EQ(Check("\\\\server\\share\\orders", ".DAT"), (Answer{0, "\\\\server\\share\\orders.DAT"}));
    EXPECT_EQ(Check(drive + "sub\\x", ".DAT"), (Answer{0, folder + "\\sub\\x.DAT"}));
    // The folder of a name relative to a drive must exist.
    EXPECT_NE(Check(drive + "nothere\\x", ".DAT").first, 0);
    EXPECT_EQ(CurrentDirectory(), folder);
}

// A result must fit the 260 characters of the caller's buffer with its terminator.
TEST_F(FileNames, RefuseANameThatDoesNotFit)
{
    // This is the longest name that fits: 259 characters less the folder and one backslash. For a
    // folder of 20 characters that is 238.
    const std::size_t room = MAX_PATH - 1 - (folder.size() + 1);
    EXPECT_EQ(Check(std::string(room, 'n'), nullptr).second.size(), MAX_PATH - 1U);
    EXPECT_EQ(Check(std::string(room + 1, 'n'), nullptr).first, 45);
    // The 4 characters of ".DAT" bring this name to room + 1, one too many.
    EXPECT_EQ(Check(std::string(room - 3, 'n'), ".DAT").first, 45);
    EXPECT_EQ(Check(std::string(MAX_PATH, 'n'), nullptr).first, 45);
    // The server part has 9 characters, so with 248 more and the extension the name comes to 261.
    EXPECT_EQ(Check("\\\\server\\" + std::string(MAX_PATH - 12, 'n'), ".DAT").first, 45);
}

// Another thread that works with relative names meanwhile never sees another current directory.
TEST_F(FileNames, LeaveTheCurrentDirectoryAlone)
{
    const std::string drive = folder.substr(0, 2);
    std::atomic<bool> done = false;
    std::atomic<int> strays = 0;
    {
        // The current directory belongs to the whole process, so if Check switched it even briefly
        // to resolve the name, this thread could see the change.
        const TestThread watcher{[&] {
            while (!done) {
                if (CurrentDirectory() != folder)
                    ++strays;
            }
        }};
        for (int i = 0; i < 300; ++i)
            Check(drive + "sub\\x", ".DAT");
        // The flag must be set before the block ends, since destroying the watcher waits for its
        // loop. The strays are read after that.
        done = true;
    }
    EXPECT_EQ(strays, 0);
}

namespace {

void WriteText(const std::string& name, const char* text)
{
    // The file is opened without sharing, so the handle has to be closed on return before a test
    // can copy or rename the file.
    const Owned<HANDLE> file{CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
    DWORD written = 0;
    ::WriteFile(file.get(), text, std::strlen(text), &written, nullptr);
}

bool Exists(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

// The names come from the value stack: the source on top, the target below it.
TEST_F(FileNames, CopyRenameAndRemoveFilesNamedOnTheStack)
{
    WriteText("A.DAT", "abc");
    const StackMark mark;
    // Sets an error beforehand to show that FileExists leaves it alone. Each call takes one name
    // from the stack, the one with trailing blanks first.
    Mor$seterror(5);
    Push("B.DAT", "A.DAT   ");
    EXPECT_EQ(Mor$FileExists(), 1);
    EXPECT_EQ(Mor$FileExists(), 0);
    EXPECT_EQ(CurrentError(), Error::AccessDenied);

    // The rows build on each other and cannot be reordered. A folder as the target keeps the
    // source's name, and a target without an extension takes the source's, so "C" becomes C.DAT.
    // The fifth row fails because A.DAT was renamed in the third.
    const struct {
        void (*operation)();
        const char *target, *source;
        Error error;
        const char* made;
    } rows[] = {
        {Mor$CopyFile, "sub", "A.DAT", Error::None, "sub\\A.DAT"},
        {Mor$CopyFile, "C", "A.DAT", Error::None, "C.DAT"},
        {Mor$RenameFile, "B", "A.DAT", Error::None, "B.DAT"},
        {Mor$RenameFile, "sub\\", "C.DAT", Error::None, "sub\\C.DAT"},
        {Mor$CopyFile, "D.DAT", "A.DAT", Error::FileNotFound, nullptr},
        {Mor$RenameFile, "D.DAT", "  ", Error::InvalidFilename, nullptr},
        {Mor$CopyFile, "", "B.DAT", Error::InvalidFilename, nullptr},
    };
    for (const auto& row : rows) {
        Push(row.target, row.source);
        row.operation();
        // Success must also reset the error, since the first row starts with the 5 set above.
        EXPECT_EQ(CurrentError(), row.error) << row.source << " to " << row.target;
        EXPECT_TRUE(!row.made || Exists(row.made)) << row.made;
    }
    EXPECT_FALSE(Exists("A.DAT") || Exists("C.DAT"));

    // The second removal of B.DAT finds nothing left to remove, and a blank name is refused as
    // invalid.
    const std::pair<const char*, Error> removals[] = {
        {"B.DAT", Error::None}, {"B.DAT", Error::FileNotFound}, {"   ", Error::InvalidFilename}};
    for (const auto& [name, error] : removals) {
        Push(name);
        Mor$RemoveFile();
        EXPECT_EQ(CurrentError(), error) << name;
    }
    EXPECT_TRUE(mark.Reached());
    // The subfolder has to be empty for the fixture to remove it.
    for (const char* name : {"sub\\A.DAT", "sub\\C.DAT"})
        DeleteFileA(name);
}

TEST_F(FileNames, CopyTheFilesOfOneNameByTheirExtensions)
{
    WriteText("sub\\A.DAT", "data");
    WriteText("sub\\A.IDX", "keys");
    // Both names mean the same file, as case does not count on Windows; copying it onto itself
    // succeeds.
    EXPECT_EQ(drv_CopyFile("sub\\A.DAT", "SUB\\a.dat"), 0);
    // An empty list of extensions succeeds and copies nothing.
    EXPECT_EQ(drv_CopyOrRenameFiles("sub\\A", ".", "", 0), 0);
    EXPECT_FALSE(Exists("A.DAT"));
    EXPECT_EQ(drv_CopyOrRenameFiles("sub\\A", ".", ".DAT.IDX", 0), 0);
    EXPECT_TRUE(Exists("A.DAT") && Exists("A.IDX"));
    // The last argument 1 renames the files, so the sources are gone afterwards.
    EXPECT_EQ(drv_CopyOrRenameFiles("sub\\A", "B", ".DAT.IDX", 1), 0);
    EXPECT_TRUE(Exists("B.DAT") && Exists("B.IDX"));
    EXPECT_FALSE(Exists("sub\\A.DAT") || Exists("sub\\A.IDX"));
    // The list is worked through in order and ends at the first failure: A.DAT is copied, the
    // absent A.MEM gives 2, the Windows code for a file not found, and A.IDX is not reached.
    EXPECT_EQ(drv_CopyOrRenameFiles("A", "sub", ".DAT.MEM.IDX", 0), 2);
    EXPECT_TRUE(Exists("sub\\A.DAT"));
    EXPECT_FALSE(Exists("sub\\A.IDX"));

    const std::pair<const char*, bool> paths[] = {
        {"sub", true}, {folder.c_str(), true}, {"A.DAT", false}, {"none", false}};
    for (const auto& [path, directory] : paths)
        EXPECT_EQ(drv_PathIsDirectory(path) != 0, directory) << path;
    for (const char* name : {"A.DAT", "A.IDX", "B.DAT", "B.IDX", "sub\\A.DAT"})
        DeleteFileA(name);
}

namespace {

// Records what the parser reports, for comparison with a list. The brackets tell an empty value,
// "X=[]", from an option without one, which arrives as a null value.
struct Options : DriverStringParser {
    int MOR_CDECL OnOption(const char* name, const char* value) override
    {
        seen.push_back(value ? std::string{name} + "=[" + value + "]" : std::string{name});
        // An answer other than 0 ends the parsing and becomes the result of Parse.
        return std::string_view{name} == "STOP" ? 7 : 0;
    }

    std::vector<std::string> seen;
};

} // namespace

TEST(DriverServices, ParseOptionStrings)
{
    struct Row {
        const char* text;
        unsigned char list;
        int answer;
        std::vector<std::string> seen;
    };
    // With list set to 1 options begin at a slash, so "LOGFILE=x" reports nothing; with 0 the
    // whole text is one option. A slash inside quotes does not separate, a doubled quote stands
    // for one, and blanks around the equal sign are dropped. Blanks within a name stay, as in "A
    // junk". A text that starts with the equal sign has no name, so all of it is reported as the
    // name.
    const Row rows[] = {
        {"/X=''", 1, 0, {"X=[]"}},
        {"/X=\"\"", 1, 0, {"X=[]"}},
        {"/LOGFILE='C:\\LOG.TXT' /ALLOWDETAILS", 1, 0, {"LOGFILE=[C:\\LOG.TXT]", "ALLOWDETAILS"}},
        {"/Q='It''s'", 1, 0, {"Q=[It's]"}},
        {"/A/B = 1 /C", 1, 0, {"A", "B=[1]", "C"}},
        {"/X='a/b'/Y", 1, 0, {"X=[a/b]", "Y"}},
        {"LOGFILE=x", 1, 0, {}},
        {"/A junk", 1, 0, {"A junk"}},
        {"/A/STOP/B", 1, 7, {"A", "STOP"}},
        {"NAME = v", 0, 0, {"NAME=[v]"}},
        {"=v", 0, 0, {"=v"}},
        {"", 1, 0, {}},
    };
    for (const Row& row : rows) {
        Options options;
        EXPECT_EQ(options.Parse(row.text, row.list), row.answer) << row.text;
        EXPECT_EQ(options.seen, row.seen) << row.text;
    }
}

TEST(DriverServices, CutOptionTexts)
{
    const struct {
        const char* text;
        int found;
        const char* after;
    } signs[] = {{"  =  x", 1, "x"}, {"= ", 1, ""}, {"  x=", 0, "x="}, {"", 0, ""}};
    for (const auto& row : signs) {
        std::string text = row.text;
        char* cursor = text.data();
        // The cursor moves past leading blanks even without an equal sign, so "  x=" leaves "x=".
        // After a sign the blanks behind it are skipped too.
        EXPECT_EQ(drv_hasEqualSign(&cursor), row.found) << row.text;
        EXPECT_STREQ(cursor, row.after) << row.text;
    }

    const struct {
        const char* text;
        const char *item, *rest;
    } splits[] = {
        {"\"a,b\",c", "a,b", "c"}, {"x,y", "x", "y"}, {"xyz", "xyz", ""}, {",", "", ""}, {"\"a,b\"", "a,b", ""}};
    for (const auto& row : splits) {
        std::string text = row.text;
        char* item = text.data();
        // Split cuts the text in place, hence the writable copy. It moves item past an opening
        // quote and returns what follows the separator, or an empty text if there is none. A comma
        // inside quotes does not cut.
        const char* rest = drv_Split(&item, ',');
        EXPECT_STREQ(item, row.item) << row.text;
        EXPECT_STREQ(rest, row.rest) << row.text;
    }
    char* none = nullptr;
    EXPECT_EQ(drv_Split(&none, ','), nullptr);

    char spaced[] = " a b\tc\r\n1 ";
    // All white space goes, inside the text as well, and the rest becomes upper case in the same
    // buffer.
    EXPECT_EQ(drv_Strup(spaced), spaced);
    EXPECT_STREQ(spaced, "ABC1");
    EXPECT_EQ(drv_GetSorter(), nullptr);

    int target = 0;
    void* inner = &target;
    void* slot = &inner;
    // The slot starts out pointing to a pointer. The call follows that one step, so the slot then
    // holds the final target directly.
    PatchFunctionPointer(&slot);
    EXPECT_EQ(slot, &target);
}

TEST(DriverServices, TellWhatARequestNeeds)
{
    // The answer is 1 as soon as a needed bit is among those asked for, and not the bit itself:
    // 0x41 contains 0x40 and gives 1. Requests outside the known range need nothing, even when
    // asked about every bit.
    const struct {
        int request;
        unsigned bits;
        int needed;
    } rows[] = {{1, 0x40, 1}, {1, 0x2, 0}, {1, 0x41, 1}, {2, 0x20, 1},  {3, 0x80, 1},
                {7, 0x1, 1},  {7, 0x4, 0}, {0, ~0u, 0},  {113, ~0u, 0}, {-1, ~0u, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(drv_op_requires(row.request, row.bits), row.needed) << row.request << ' ' << row.bits;
}

TEST(DriverServices, ReportDriversThatCannotBeLoaded)
{
    EXPECT_NE(DFLoad("memory"), nullptr);
    EXPECT_EQ(DFLoad("MEMORY"), DFLoad("memory"));

    // Clears the recorded error, so that the next code can come only from the load that follows.
    Mor$setfileerror("", "");
    EXPECT_EQ(DFLoad("NOSUCHDRIVER"), nullptr);
    EXPECT_EQ(FileErrorCode(), "FILE : 0 : DRIVER : S00004");
    EXPECT_EQ(FileErrorMessage(), "File Driver not defined");

    // A name of the standard table whose DLL is not there.
    EXPECT_EQ(DFLoad("JOURNAL"), nullptr);
    // Only the end is compared, so the number in the middle of the code may differ between
    // systems.
    EXPECT_TRUE(FileErrorCode().ends_with(" : DRIVER : S00002"));
    EXPECT_EQ(FileErrorMessage(), "File Driver could not be loaded");
    Mor$setfileerror("", "");
    // The earlier failure is remembered without regard to case.
    EXPECT_EQ(DFLoad("journal"), nullptr);
    EXPECT_EQ(FileErrorCode(), "") << "a driver that failed once is not reported again";

    HKEY key;
    // Writing below HKEY_LOCAL_MACHINE normally needs administrator rights; without them the test
    // stops here.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Ambervale\\Omnidrive\\Mor", &key), ERROR_SUCCESS);
    const Owned<HKEY> driverKey{key};
    constexpr char dll[] = "Mornon.dll";
    // The name of the value is the driver's name and its data is the DLL. This entry leads to a
    // DLL that is found but is not a file driver, so the code differs from that of a DLL that
    // could not be loaded.
    RegSetValueExA(key, "NOENTRY", 0, REG_SZ, reinterpret_cast<const BYTE*>(dll), sizeof dll);
    EXPECT_EQ(DFLoad("NOENTRY"), nullptr);
    EXPECT_EQ(FileErrorCode(), "FILE : 0 : DRIVER : S00003");
    EXPECT_EQ(FileErrorMessage(), "The DLL is not a valid file driver");
    RegDeleteValueA(key, "NOENTRY");
}

// This program reads no profile otherwise, so it may point the profile at the registry before the first read.
TEST(DriverServices, ReadTheProfileFromTheRegistry)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\MorvaneProfileTest\\SECTION", &key), ERROR_SUCCESS);
    const Owned<HKEY> section{key};
    // Stored without a terminator; the data of any type is taken as it is.
    RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 6);
    RegSetValueExA(key, "Cut", 0, REG_BINARY, reinterpret_cast<const BYTE*>("abcdef"), 6);
    const DWORD number = 42;
    RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    DrvProfileSetProperty(ProfileProperty::RegistryPath, "hkey_current_user\\Software\\MorvaneProfileTest");
    // The property getters leave their value on the stack, from which Pop takes it.
    DrvProfileGetProperty(ProfileProperty::RegistryPath);
    EXPECT_EQ(Pop(), "hkey_current_user\\Software\\MorvaneProfileTest");
    DrvProfileGetProperty(ProfileProperty::Enabled);
    EXPECT_EQ(Pop(), "1");
    DrvProfileGetProperty(ProfileProperty::IniFile);
    EXPECT_EQ(Pop(), "");

    char buffer[32];
    // The fill of "x" would expose a missing terminator.
    std::memset(buffer, 'x', sizeof buffer);
    DrvGetProfileString("section", "Name", "none", buffer, 20);
    EXPECT_STREQ(buffer, "abcdef");
    std::memset(buffer, 'x', sizeof buffer);
    // A size of 6 leaves room for 5 characters and the terminator.
    DrvGetProfileString("SECTION", "Cut", "none", buffer, 6);
    EXPECT_STREQ(buffer, "abcde") << "the value fills the buffer and is still terminated inside it";
    std::memset(buffer, 'x', sizeof buffer);
    DrvGetProfileString("SECTION", "Missing", "none", buffer, 20);
    EXPECT_STREQ(buffer, "none");
    // The DWORD comes back as a number, and an absent name gives the caller's default.
    EXPECT_EQ(DrvGetProfileInt("SECTION", "Count", 7), 42);
    EXPECT_EQ(DrvGetProfileInt("SECTION", "Absent", 7), 7);

    // Read once: a later change does not reach the value.
    RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("changed"), 8);
    DrvGetProfileString("SECTION", "Name", "none", buffer, 20);
    EXPECT_STREQ(buffer, "abcdef");
    // The section is deleted first, because RegDeleteKeyA refuses a key that still has subkeys.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\MorvaneProfileTest\\SECTION");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\MorvaneProfileTest");
}

TEST(DriverServices, DescribeAWrongDeclaration)
{
    // These objects are static so that the lambdas can use them without a capture and still
    // convert to plain function pointers.
    static Drv_FLD field{};
    field.index = 2;
    static Drv_KCB key{};
    static Mor_MEMODESC memoBlock{};
    memoBlock.number = 4;
    static Drv_MCB memo{nullptr, &memoBlock};
    struct Row {
        int (*report)();
        const char* code;
        const char* message;
    };
    // The error number is one less than the number in the code: 1 gives D00002 and 6 gives D00007.
    // Indexes are counted from 0 but shown from 1, so field 2 appears as 3, and a null field or
    // key appears as 1. A memo's number is shown unchanged. A null message selects the built-in
    // text, and a given one replaces it, except for the unknown type 9, which reports "Unknown
    // Error".
    const Row rows[] = {
        {[] { return DFSeterror(DFErrType::File, 1, "DRIVER", 0); }, "FILE : 0 : DRIVER : S00002",
         "File Driver could not be loaded"},
        {[] { return DFSetFielderror(&field, 1, nullptr, nullptr); }, "FIELD : 3 : LABEL : D00002",
         "No Name or Label Specified"},
        {[] { return DFSetFielderror(nullptr, 3, nullptr, "As the driver says"); }, "FIELD : 1 : DIM : D00004",
         "As the driver says"},
        {[] { return DFSetComponentError(&key, 2, 1, nullptr, nullptr); }, "COMPONENT : 1003 : ASCENDING : D00002",
         "Driver does not support Descending Key Components"},
        {[] { return DFSetKeyerror(nullptr, 3, nullptr, nullptr); }, "KEY : 1 : UNKNOWN : D00004", "Unknown Error"},
        {[] { return DFSetMemoerror(&memo, 6, nullptr, nullptr); }, "MEMO/BLOB : 4 : BINARY : D00007",
         "Driver does not support BINARY memos or blobs"},
        {[] { return DFSetDrivererror(static_cast<DFErrType>(9), 0, "X", 5, "ignored"); }, "SYSTEM : 5 : X : D00001",
         "Unknown Error"},
        {[] { return DFSetFileerror(0, "NAME", nullptr); }, "FILE : 0 : NAME : D00001",
         "Component does not match physical file structure"},
    };
    for (const Row& row : rows) {
        // Clears the error of the previous row, so that ERRORCODE below shows what this report
        // alone has done.
        Mor$clearerror();
        EXPECT_EQ(row.report(), 47) << row.code;
        EXPECT_EQ(FileErrorCode(), row.code);
        EXPECT_EQ(FileErrorMessage(), row.message) << row.code;
        EXPECT_EQ(Mor$ERRORCODE(), 0) << "the caller posts the error";
    }
}

// The state word of a file as a driver keeps it, and what each request finds in it.
TEST(DriverServices, CheckTheStateOfAFile)
{
    using namespace DriverOp;
    namespace S = FileState;
    struct Row {
        int request;
        unsigned state;
        int answer;
        const char* position = "";
    };
    // Missing conditions have their own codes: NEXT gives 37 on a closed file and 33 on an open
    // one without a sequence. While a build runs NEXT gives 92, yet CLOSE and NAME are let
    // through. REGET needs a position that is not blank, and request numbers without a meaning
    // give 80.
    const Row rows[] = {
        {Next, 0, 37},
        {Next, S::Open, 33},
        {Next, S::Open | S::Sequence, 0},
        {Put, S::Open | S::Record, 5},
        {Put, S::Open | S::Record | S::Write, 0},
        {BuildFile, S::Open | S::Write, 63},
        {BuildFile, S::Open | S::Write | S::Exclusive, 0},
        {Open, S::Open, 52},
        {Close, S::Open | S::Logout, 56},
        {RegetFile, S::Open, 35, "   "},
        {RegetFile, S::Open, 0, "12"},
        {Next, S::Open | S::Sequence | S::Building, 92},
        {Close, S::Open | S::Building, 0},
        {Name, S::Open | S::Building, 0},
        {0, S::Open, 80},
        {113, S::Open, 80},
        {Create, 0, 0},
        {Copy, S::Open, 52},
    };
    for (const Row& row : rows) {
        // Starts with a value other than 0 to show that the call sets it to 0 even when the check
        // fails.
        unsigned second = 123;
        const TextReference position{row.position, static_cast<std::uint32_t>(std::strlen(row.position))};
        EXPECT_EQ(drv_check_any_state(nullptr, row.state, &second, row.request, &position), row.answer)
            << row.request << " in state " << row.state;
        EXPECT_EQ(second, 0U);
    }

    Drv_FCB file{};
    Drv_FCB other{};
    Drv_KCB key{};
    key.file = &other;
    // The key belongs to another file. That is found before the state is looked at, since the
    // closed file alone would give 37.
    EXPECT_EQ(drv_check_state(&file, &key, Next, {}), 38);
    file.state = S::Open | S::Sequence | S::Record | S::Watched;
    // CLOSE clears the whole word, including the bit for watching.
    drv_update_state(&file, nullptr, Close, 0);
    EXPECT_EQ(file.state, 0U);
    drv_update_state(&file, nullptr, Open, 0);
    EXPECT_EQ(file.state, static_cast<unsigned>(S::Open));
    // A request number without a meaning leaves the state unchanged.
    drv_update_state(&file, nullptr, 113, 0);
    EXPECT_EQ(file.state, static_cast<unsigned>(S::Open));
    // SET starts the sequence, and the successful NEXT after it adds a position and a record to
    // the state.
    drv_update_state(&file, nullptr, SetFile, 0);
    drv_update_state(&file, nullptr, Next, 0);
    EXPECT_EQ(file.state, static_cast<unsigned>(S::Open | S::Sequence | S::Positioned | S::Record));
    // The last argument is the error of the request. After this failure only the open bit is left,
    // so a further NEXT would be answered with 33.
    drv_update_state(&file, nullptr, Next, 33);
    EXPECT_EQ(file.state, static_cast<unsigned>(S::Open)) << "a failed NEXT loses the sequence";
}
