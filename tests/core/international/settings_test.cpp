#include "locale_fixture.h"
#include "support/child_process.h"

#include <morvane/collation.h>
#include <morvane/errors.h>
#include <morvane/system.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace std::string_literals;

namespace {

using Settings = LocaleFixture;

void WriteBytes(const std::filesystem::path& path, std::string_view contents)
{
    std::ofstream{path, std::ios::binary} << contents;
}

void LoadFile(std::string_view contents)
{
    const auto path = std::filesystem::temp_directory_path() / "settings.env";
    WriteBytes(path, contents);
    Push("", path.string());
    Mor$Locale(1);
    std::filesystem::remove(path);
}

std::string Message(unsigned number)
{
    const char* const text = Mor$IsfGetMsg(number);
    return text ? text : "(none)";
}

// One character for each cell: its text, or a letter for its kind, in lower case when it is filled with a blank.
template <size_t Capacity>
std::string Drawn(const WindowsPicture<Capacity>& picture)
{
    std::string text;
    for (const auto& [character, kind] : std::span{picture.cells, picture.cellCount})
        text += kind < 7 || kind > 13 ? character : (character == '0' ? "MDYNHIS" : "mdynhis")[kind - 7];
    return text;
}

void TraceWindowsPictures()
{
    const IntlTables& tables = *Mor$isfinfo();
    Trace(Drawn(tables.shortDate) + "|" + Drawn(tables.longDate) + "|" + Drawn(tables.time) + "|" +
          Drawn(tables.timeWithSeconds));
    ExitProcess(0);
}

} // namespace

TEST_F(Settings, NamesAreCutAndListsEndAtAGap)
{
    const unsigned monthChanges = IntlMonthNameChanges(), amPmChanges = IntlAmPmChanges();
    Locale("MORMON", "janv,fev,,avr");
    Locale("MorMonth", R"("a ""b"", c" second,"far too long a name")");
    Locale("MORAMPM", "vorm");
    Locale("MORAMPM", ",ignored");

    const std::pair<const char*, const char*> names[] = {
        {tables.months.shortNames[0], "jan"},
        {tables.months.shortNames[1], "fev"},
        {tables.months.shortNames[3], "Apr"},
        {tables.months.longNames[0], R"(a "b", c)"},
        {tables.months.longNames[1], "second"},
        {tables.months.longNames[2], "far too long"},
        {tables.months.longNames[3], "April"},
        {tables.am, "vo"},
        {tables.pm, "PM"},
    };
    for (const auto& [name, expected] : names)
        EXPECT_STREQ(name, expected);
    EXPECT_EQ(IntlMonthNameChanges(), monthChanges + 2);
    EXPECT_EQ(IntlAmPmChanges(), amPmChanges + 1);
}

TEST_F(Settings, OnlySixteenDigraphsAreKept)
{
    std::string triples;
    for (char character = 'a'; character <= 'q'; ++character)
        triples += {character, 'X', 'Y'};
    Locale("MORDIGRAPH", triples);
    EXPECT_EQ(tables.digraphs[15].character, 'p');
    EXPECT_EQ(tables.oemWeights, saved.oemWeights);

    Locale("MORDIGRAPH", R"("aXY,bXYc")");
    EXPECT_EQ(tables.digraphs[1].character, 'b');
    EXPECT_EQ(tables.digraphs[2].character, 0);
}

TEST_F(Settings, AFileIsReadLineByLine)
{
    LoadFile("\r\nMOR MSG 12 = Disk full, sorry \t\r\n"
             "no equals sign\r\n"
             "MORMSG13=<65><66> << <x\n"
             "MORMSG14=<67\r\n"
             "mormsg15=wrong case\r\n"
             "MORBUTTON=&Ja,,&Nein\r\n"
             "MORCHARSET=oem\r\nMORMSG16=\x82\r\n"
             "MORLFN=off\r\nMORSYSTEMCHARSET=204\r\n"
             "\x1AMORMSG17=behind the end\r\n");
    Locale("MORMSG18", "\x82");

    const std::pair<unsigned, const char*> messages[] = {
        {12, "Disk full, sorry"}, {13, "AB < <x"}, {14, "C"},      {15, "(none)"},    {16, "\xE9"},
        {17, "(none)"},           {18, "\x82"},    {32512, "&Ja"}, {32513, "(none)"}, {32514, "&Nein"},
    };
    for (const auto& [number, text] : messages)
        EXPECT_EQ(Message(number), text);
    EXPECT_EQ(Wsl$GetLFNEnabled(), 0);
    EXPECT_EQ(Wsl$GetDefaultCharSet(), 204);
}

TEST_F(Settings, AMessageReplacesTheTextOfItsError)
{
    Locale("MORMSG35", "Satz nicht gefunden");
    Mor$seterror(35);
    Mor$StackErrstr();
    EXPECT_EQ(Pop(), "Satz nicht gefunden");
}

TEST_F(Settings, AMissingFileIsAnErrorButWindowsIsNoFile)
{
    Push("", "no such file.env");
    Mor$Locale(1);
    EXPECT_EQ(Mor$ERRORCODE(), 2);
    EXPECT_EQ(std::memcmp(&tables, &saved, sizeof saved), 0);

    Push("", "Windows");
    Mor$Locale(1);
    EXPECT_EQ(Mor$ERRORCODE(), 0);
    EXPECT_LT(CollationDiff('a', 'B'), 0);
    EXPECT_EQ(Mor$isftoupper(0xE9), 0xC9u);
}

TEST_F(Settings, DamagedFilesLeaveSoundTables)
{
    const std::string intact = "MORCHARSET=OEM\r\nMORCOLSEQ=\"zyx\"\"<200>\"\r\nMORCASE=\x90\x80,\x82\x87\r\n"
                               "MORMONTH=\"a\",\"b\" c\r\nMORMON=x,y\r\nMORDIGRAPH=\xE1ss,abc\r\nMORAMPM=a,p\r\n";
    constexpr std::string_view noise = "\"\",, <=\r\n\t09\xFF\0";
    std::mt19937 random{5};
    for (int round = 0; round < 200; ++round) {
        std::string damaged = intact;
        for (int count = 0; count < 6; ++count)
            damaged.replace(random() % damaged.size(), 1, random() % 8 ? 1 : 1500, noise.data()[random() % 13]);
        LoadFile(damaged);
        ASSERT_TRUE(std::ranges::is_permutation(tables.weights, saved.weights));
        ASSERT_EQ(tables.months.longNames[0][12] | tables.months.shortNames[0][3] | tables.am[2] | tables.pm[2], 0);
    }
}

TEST(StartUp, TheEnvFileBesideTheProgramIsApplied)
{
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    const auto path = std::filesystem::path{program}.replace_extension(".ENV");
    WriteBytes(path, "MORCOLSEQ=BA\r\nMORCASE=\xC9,\xE9\r\nMORMONTH=Januar\r\n");
    const auto report = [] {
        Trace(Mor$isfinfo()->months.longNames[0]);
        ExitProcess(CollationDiff('B', 'A') < 0 && Mor$isftoupper(0xE9) == 0xC9 && Mor$ERRORCODE() == 0);
    };
    EXPECT_CHILD(report(), 1, "Januar");
    std::filesystem::remove(path);
}

TEST(StartUp, TheFormatsOfWindowsBecomePictures)
{
    const char* const keys[] = {"sShortDate", "sLongDate", "sTime", "iTime", "iTLzero"};
    const struct {
        std::array<const char*, 5> values;
        const char* pictures;
    } cases[] = {
        {{"MM/dd/yy", "ddd', 'MMMM' 'dd', 'yyyy", ":", "0", "1"},
         "MM/DD/YY|nnnnnnnnnnnn DD, YYYY|HH:II XM|HH:II:SS XM"},
        {{"d.M.yyyy", "dddd, d' de 'MMM.  yy", ".", "1", "0"}, "dD.MM.YYYY|dD de nnn.  YY|hH.II|hH.II.SS"},
        {{"yyyy-MM-dd", "gg yyyy", ":", "1", "1"}, "YYYY-MM-DD|nnnnnnnnnnnn DD, YYYY|HH:II|HH:II:SS"},
    };

    std::array<char[256], 5> original;
    for (size_t index = 0; index < original.size(); ++index)
        GetProfileStringA("intl", keys[index], "", original[index], sizeof original[index]);
    const auto store = [&](const auto& values) {
        for (size_t index = 0; index < values.size(); ++index)
            WriteProfileStringA("intl", keys[index], values[index]);
    };
    for (const auto& row : cases) {
        store(row.values);
        EXPECT_CHILD(TraceWindowsPictures(), 0, row.pictures);
    }
    store(original);
}
