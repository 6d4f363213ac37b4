// The picture engine of ENTRY without a window: values into cells and out as display text, typed text back into
// values, and masked editing key by key.
#include "controls/input_pictures/input_picture.h"
#include "controls/input_pictures/picture_key_editor.h"

#include <morvane/dynstr.h>
#include <morvane/international.h>
#include <morvane/ufo.h>
#include <morvane/ufo_strings.h>
#include <morvane/value_stack.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// The display text without its leading blanks, or the overflow mask when the value does not fit.
std::string Shown(InputPicture& picture, const Ufo& value, bool blankZero = false)
{
    DynStr out;
    // LoadValue puts the value into the picture's cells and returns false when it has no room
    // there. Format may only follow a successful load; otherwise the overflow mask is rendered, so
    // 1234567 in "@N9.2" comes out as "##,###.##".
    if (picture.LoadValue(value))
        picture.Format(out, value, blankZero);
    else
        picture.RenderOverflow(out);
    std::string shown = out.c_str();
    // A text of blanks alone has no first non-blank, so the whole length is erased and the result
    // is empty. That is how a blanked zero compares equal to "".
    shown.erase(0, shown.find_first_not_of(' ') == std::string::npos ? shown.size() : shown.find_first_not_of(' '));
    return shown;
}

// The value as text without any picture, so a test can see what was stored apart from how it is
// shown: "1,234.5" read through "@N9.2" gives "1234.5" here.
std::string TextOf(const Ufo& value)
{
    DynStr out;
    out.cat(&value);
    return out.c_str();
}

struct NumberCase {
    const char* picture;
    double value;
    const char* shown;
};

TEST(InputPicture, ShowsNumbersInTheirLayout)
{
    // The grouping comma gives way before the digits do: 123456.78 needs all nine positions of
    // "@N9.2" and is shown without it, while 1234567 with two decimals would need ten and
    // overflows. In "@N06v2" the decimal point is implied, so 12.5 becomes 01250.
    const NumberCase cases[] = {
        {"@N9.2", 1234.5, "1,234.50"},
        {"@N9.2", 123456.78, "123456.78"},
        {"@N9.2", 1234567, "##,###.##"},
        {"@N-7.2", -12.5, "-12.50"},
        {"@N-7.2", 12.5, "12.50"},
        {"@N06v2", 12.5, "01250"},
        {"@N(9.2)", -3, "(3.00)"},
        {"@N5", 0, "0"},
        {"@N5B", 0, ""},
        {"@N12`2", 1234.5, "1.234,50"},
        {"@N5", 123, "123"},
        {"@N-5", -42, "-42"},
    };
    for (const NumberCase& row : cases) {
        const auto picture = InputPicture::Create(row.picture);
        const UfoPtr value = picture->MakeValueHolder();
        value->Assign(row.value);
        // Blanking of zero is asked for in every row, yet "@N5" still shows "0". It takes the B in
        // the picture as well, as in "@N5B", for the zero to vanish.
        EXPECT_EQ(Shown(*picture, *value, true), row.shown) << row.picture << " " << row.value;
    }
}

TEST(InputPicture, AnInvalidPictureBecomesATwentyCharacterString)
{
    // The closing parenthesis is missing. Create still returns a usable picture, so callers get no
    // null or error to check for, just a plain string layout without cells.
    const auto picture = InputPicture::Create("@N(9.2");
    EXPECT_STREQ(picture->GetPictureText(), "S20");
    EXPECT_TRUE(picture->HasNoCells());
    EXPECT_EQ(picture->GetDisplayWidth(), 20);
}

// Dates are day numbers. Times are hundredths of a second since midnight plus one, so that
// midnight itself is 1 and differs from 0: 1:05PM is 13 * 360000 + 5 * 6000 + 1 = 4710001.
struct DateCase {
    const char* picture;
    long value;
    const char* shown;
};

void ExpectShown(std::span<const DateCase> cases)
{
    for (const DateCase& row : cases) {
        // The picture is made anew for each row, which lets a caller change the international
        // settings first and see the new names in the rows that follow.
        const auto picture = InputPicture::Create(row.picture);
        const UfoPtr value = picture->MakeValueHolder();
        value->Assign(row.value);
        EXPECT_EQ(Shown(*picture, *value), row.shown) << row.picture;
    }
}

// 5 January 2024 is day 81457, counted by an independent calendar from 28 December 1800.
TEST(InputPicture, ShowsDatesAndTimes)
{
    const DateCase cases[] = {
        {"@D2", 81457, "1/05/2024"},   {"@D02", 81457, "01/05/2024"},
        {"@D3", 81457, "Jan 5, 2024"}, {"@T3", 13 * 360000 + 5 * 6000 + 1, "1:05PM"},
        {"@T3", 1, "12:00AM"},         {"@P###-####P", 5551234, "555-1234"},
    };
    ExpectShown(cases);
    // Zero means that there is no date, and a date picture shows it as blank although blankZero is
    // left at false, unlike "@N5", which shows "0".
    const auto blank = InputPicture::Create("@D2");
    const UfoPtr zero = blank->MakeValueHolder();
    zero->Assign(0L);
    EXPECT_EQ(Shown(*blank, *zero), "");
}

// The long forms are "D19", "D20" and "T6"; the names come from the international settings as they are when a
// picture is made.
TEST(InputPicture, SharesTheLongFormsAndFollowsTheSettingsNames)
{
    using enum InputPicture::SharedForm;
    // Held just for its making: the shared forms below are looked up after a picture has been
    // created.
    const auto made = InputPicture::Create("@D2");
    const struct {
        InputPicture::SharedForm form;
        PictureKind kind;
        int width;
        CellKind first;
    } forms[] = {
        {DayFirstDate, PictureKind::Date, 20, CellKind::DayDigit},
        {MonthFirstDate, PictureKind::Date, 20, CellKind::NameChar},
        {LongTime, PictureKind::Time, 10, CellKind::HourDigit},
    };
    for (const auto& row : forms) {
        const PictureLayout& layout = InputPicture::Shared(row.form);
        EXPECT_EQ(layout.kind, row.kind) << static_cast<int>(row.form);
        EXPECT_EQ(layout.DisplayWidth, row.width) << static_cast<int>(row.form);
        EXPECT_EQ(layout.PictureCells.front().kind, row.first) << static_cast<int>(row.form);
    }

    IntlTables& tables = *Mor$isfinfo();
    // The tables are the live settings of the process, so a copy is kept and put back at the end.
    // The checks in between are EXPECTs, which carry on after a failure; an ASSERT there would
    // return early and leave the German names to later tests.
    const IntlTables saved = tables;
    // The arguments travel on the value stack: the value is pushed first and the key last, so the
    // key lies on top when Mor$Locale runs.
    const auto locale = [](std::string_view key, std::string_view value) {
        Mor$PushString(value.data(), value.size());
        Mor$PushString(key.data(), key.size());
        Mor$Locale(0);
    };
    locale("MORMONTH", "Januar,Februar,Maerz");
    locale("MORAMPM", "vm,nm");
    const DateCase cases[] = {
        {"@D4", 81457, "Januar 5, 2024"},
        {"@T3", 13 * 360000 + 5 * 6000 + 1, "1:05nm"},
    };
    ExpectShown(cases);
    // This picture has to be made after the locale calls, because it takes its month names at
    // creation. One made earlier would not know "Februar".
    const auto typed = InputPicture::Create("@D2");
    const UfoPtr holder = typed->MakeValueHolder();
    EXPECT_EQ(typed->Deformat(*holder, "5 Februar 2024"), Reject::None) << "read in the day-first long form";
    // 5 February is 31 days after 5 January: 81457 + 31 = 81488.
    EXPECT_EQ(TextOf(*holder), "81488");
    tables = saved;
}

// The first pictures made on several threads at once find the long forms ready; each thread reads typed dates in
// them. It runs in a process of its own, where nothing has been prepared yet.
TEST(InputPictureDeathTest, ThreadsMakingTheFirstPicturesFindTheSharedFormsReady)
{
    // Runs in the child process of the death test. Failures are counted and handed over through
    // the exit code, which is what the parent process checks.
    const auto race = [] {
        constexpr int Threads = 8;
        std::atomic<int> waiting{Threads};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            threads.emplace_back([&] {
                // A starting gate: each thread counts itself in and then spins until the last one
                // has arrived, so that the first calls of Create fall as close together as
                // possible.
                --waiting;
                while (waiting.load() > 0) {
                }
                // Even rounds read a time and odd rounds a date, so both kinds of long form are
                // used by all threads. 1:05:09PM is 13 * 360000 + 5 * 6000 + 9 * 100 + 1 =
                // 4710901.
                for (int round = 0; round < 20; ++round) {
                    const auto picture = InputPicture::Create(round % 2 ? "@D2" : "@T1");
                    const UfoPtr holder = picture->MakeValueHolder();
                    const bool date = round % 2 != 0;
                    if (picture->Deformat(*holder, date ? "5 January 2024" : "1:05:09PM") != Reject::None ||
                        holder->Long() != (date ? 81457 : 4710901))
                        ++wrong;
                }
            });
        }
        // The threads use the counters and the gate by reference, so they must have ended before
        // the count is read and the process exits.
        for (std::thread& thread : threads)
            thread.join();
        // The count is reduced to 0 or 1, so the exit code says only whether anything went wrong.
        std::exit(wrong.load() == 0 ? 0 : 1);
    };
    EXPECT_EXIT(race(), testing::ExitedWithCode(0), "");
}

TEST(InputPicture, KeyInPicturesFillTheirPositions)
{
    const auto ssn = InputPicture::Create("@K###-##-####K");
    const UfoPtr empty = ssn->MakeValueHolder();
    EXPECT_EQ(Shown(*ssn, *empty), "000-00-0000");
    // The positions after '|' may stay unfilled. A text that ends there is complete, so "12" is
    // not padded to "12-00", whereas the picture above without '|' fills its empty positions with
    // zeros.
    const auto tail = InputPicture::Create("@K##|-##K");
    const UfoPtr twelve = tail->MakeValueHolder();
    EXPECT_EQ(tail->Deformat(*twelve, "12"), Reject::None);
    EXPECT_EQ(Shown(*tail, *twelve), "12");
}

// A rejected row has a null value, and then just the reject code is compared.
struct TypedCase {
    const char* picture;
    const char* typed;
    int reject;
    const char* value; // what the holder then shows as a text
};

TEST(InputPicture, ReadsTypedTextOrRejectsIt)
{
    // A short last group is filled from the left, so "555-12" is 555-0012 and gives 5550012. "Ju"
    // fits both June and July and is refused. "13:00PM" stays 13:00, 13 * 360000 + 1 = 4680001,
    // with no further twelve hours added. 2/29/2024 is 55 days after 5 January, 81457 + 55 =
    // 81512, while the same day in 2023 does not exist.
    const TypedCase cases[] = {
        {"@N5", "123", Reject::None, "123"},
        {"@N5", "12x4", Reject::Invalid, nullptr},
        {"@N-7.2", "-12.5", Reject::None, "-12.5"},
        {"@N9.2", "1,234.5", Reject::None, "1234.5"},
        {"@D2", "01-05-2024", Reject::None, "81457"},
        {"@D2", "2/30/2024", Reject::Invalid, nullptr},
        {"@D2", "2/29/2024", Reject::None, "81512"},
        {"@D2", "2/29/2023", Reject::Invalid, nullptr},
        {"@T4", "13:05:09", Reject::None, "4710901"},
        {"@T4", "25:00:00", Reject::Invalid, nullptr},
        {"@P###-####P", "555-1234", Reject::None, "5551234"},
        {"@P###-####P", "5551234", Reject::None, "5551234"},
        {"@P###-####P", "555-12", Reject::None, "5550012"},
        {"@N9.2", "1234.5", Reject::None, "1234.5"},
        {"@N9.2", "123456", Reject::Invalid, nullptr},
        {"@N9.2", "12x", Reject::Invalid, nullptr},
        {"@N(9.2)", "(12)", Reject::None, "-12"},
        {"@N(9.2)", "(12", Reject::Invalid, nullptr},
        {"@N-9.2", "12-", Reject::None, "-12"},
        {"@E12.2", "1.5E-3", Reject::None, "0.0015"},
        {"@D2", "1/5/24", Reject::None, "81457"},
        {"@D2", "1 5 2024", Reject::None, "81457"},
        {"@D2", "", Reject::None, "0"},
        {"@D3", "Jan 5, 2024", Reject::None, "81457"},
        {"@D3", "Ju 5, 2024", Reject::Invalid, nullptr},
        {"@D3", "5 January 2024", Reject::None, "81457"},
        {"@T3", "1:05PM", Reject::None, "4710001"},
        {"@T3", "1:05 PM", Reject::None, "4710001"},
        {"@T3", "12:00AM", Reject::None, "1"},
        {"@T3", "13:00PM", Reject::None, "4680001"},
        {"@K##|-##K", "12", Reject::None, "12"},
        {"@K##|-##K", "12-34", Reject::None, "12-34"},
        {"@K##|-##K", "", Reject::None, ""},
    };
    for (const TypedCase& row : cases) {
        const auto picture = InputPicture::Create(row.picture);
        // A new holder for each row, so that no value read by an earlier row can pass for the
        // result of this one.
        const UfoPtr holder = picture->MakeValueHolder();
        EXPECT_EQ(picture->Deformat(*holder, row.typed), row.reject) << row.picture << " " << row.typed;
        if (row.value) {
            EXPECT_EQ(TextOf(*holder), row.value) << row.picture << " " << row.typed;
        }
    }
}

// Keys typed into a masked picture from a caret position, with what the editing text then shows.
struct KeyCase {
    const char* picture;
    int caret;
    const char* keys; // '<' is Backspace, '>' Delete
    const char* edited;
    // Digits then enter as in a calculator, pushing the earlier ones to the left, instead of
    // moving the caret to the right.
    bool rightEntry = false;
};

// As the field shows it while keys are typed.
std::string EditedText(InputPicture& picture)
{
    DynStr out;
    picture.RenderEdit(out, false);
    return out.c_str();
}

std::string Trimmed(std::string text)
{
    // For a text of blanks alone, find_first_not_of gives npos and this erase empties the string.
    // The next line then gets npos + 1, which wraps to 0, a valid position even in an empty
    // string.
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(PictureKeyEditor, TypesIntoThePositionsThatTakeTheKeys)
{
    // Refused keys are skipped without moving on, so "55x5" fills three digits. A typed separator
    // closes its group: "1/" ends the month after one digit. "F" completes to the first month that
    // fits. With right entry at 6, the decimal point of "00,000.00", digits fill the whole part
    // and then run on into the decimals: 1234567 becomes 12,345.67. In "555<<9" the two Backspaces
    // leave 500, and 9 lands in the second position.
    const KeyCase cases[] = {
        {"@P###-####P", 0, "5551234", "555-1234"},
        {"@P###-####P", 0, "55x5", "555-0000"},
        {"@D1", 0, "1/5/24", "1/05/24"},
        {"@D1", 0, "123124", "12/31/24"},
        {"@D3", 0, "F", "Feb   ,"},
        {"@D3", 0, "Jul", "Jul   ,"},
        {"@D3", 0, "Q", ","},
        {"@K###K", 0, "1a2", "120"},
        {"@K^^^K", 0, "abc", "ABC"},
        {"@K###-##-####K", 0, "12345", "123-45-0000"},
        {"@N9.2", 6, "123", "123.00", true},
        {"@N9.2", 6, "1234567", "12,345.67", true},
        {"@N9.2", 0, "-", "00,000.00"},
        {"@P###-####P", 0, "555<<9", "590-0000"},
        {"@P###-####P", 0, "5551234\x01>", "555-1234"},
    };
    for (const KeyCase& row : cases) {
        const auto picture = InputPicture::Create(row.picture);
        // The editor must be created before GetKeyEditor is dereferenced below. It works on the
        // cells of this picture, so its effect is read back by rendering the picture, and the
        // cells are loaded before the first key.
        picture->CreateKeyEditor();
        picture->SetEditFill(true);
        const UfoPtr empty = picture->MakeValueHolder();
        picture->LoadValue(*empty);
        // The field first shows the empty template, with its separators.
        DynStr shownFirst;
        picture->RenderEdit(shownFirst, true);
        PictureKeyEditor& editor = *picture->GetKeyEditor();
        editor.SetLeftToRight(!row.rightEntry);
        // Equal start and caret make a bare caret with nothing selected.
        editor.SetSelection(row.caret, row.caret);
        for (const char* key = row.keys; *key; ++key) {
            if (*key == '<')
                editor.DeleteBack();
            else if (*key == '>')
                editor.DeleteForward();
            else
                editor.TypeChar(*key);
        }
        EXPECT_EQ(Trimmed(EditedText(*picture)), row.edited) << row.picture << " " << row.keys;
    }
}

TEST(PictureKeyEditor, DeletingPutsEmptyPositionsBack)
{
    const auto picture = InputPicture::Create("@P###-####P");
    picture->CreateKeyEditor();
    const UfoPtr value = picture->MakeValueHolder();
    value->Assign(5551234L);
    picture->LoadValue(*value);
    PictureKeyEditor& editor = *picture->GetKeyEditor();
    // Delete empties the position behind the caret and steps over it; the digits to the right do
    // not move up. From 555-1234 the second digit becomes an empty position, shown as 0, and the
    // caret goes from 1 to 2.
    editor.SetSelection(1, 1);
    editor.DeleteForward();
    int start = 0, caret = 0;
    editor.GetSelection(start, caret);
    EXPECT_EQ(caret, 2);
    EXPECT_EQ(EditedText(*picture), "505-1234");
    editor.SetSelection(0, 0);
    // Backspace at the very start has nothing to delete, and the change counter must then stand
    // still, as it is how a caller tells an edit from a key without effect.
    const unsigned before = editor.GetChangeCount();
    editor.DeleteBack();
    EXPECT_EQ(editor.GetChangeCount(), before);
    // A caret of -1 extends the selection to the end of the text. Deleting it empties the digit
    // positions but keeps the hyphen, and what is left stores as 0.
    editor.SetSelection(0, -1);
    editor.DeleteSelection();
    EXPECT_EQ(EditedText(*picture), "000-0000");
    EXPECT_EQ(picture->StoreValue(*value), Reject::None);
    EXPECT_EQ(TextOf(*value), "0");
}

// Whatever is typed, the cells hold something that the picture either stores or refuses with code 4, and the text
// never grows past the display width.
TEST(PictureKeyEditor, RandomKeysNeverLeaveAValueThatThePictureRefusesToShow)
{
    // The seed is fixed, so a failing run repeats with the same keys and places.
    std::mt19937 random{12};
    const char* pictures[] = {"@N-9.2", "@N06v2", "@E12.2", "@D2", "@D3", "@T3", "@T4", "@P###-####P", "@K^^##|-##K"};
    const std::string keys = "0123456789-.,/: aAbPpMm<>";
    for (const char* text : pictures) {
        const auto picture = InputPicture::Create(text);
        picture->CreateKeyEditor();
        picture->SetEditFill(true);
        const UfoPtr holder = picture->MakeValueHolder();
        picture->LoadValue(*holder);
        PictureKeyEditor& editor = *picture->GetKeyEditor();
        for (int round = 0; round < 400; ++round) {
            const char key = keys[random() % keys.size()];
            // The range runs from 0 up to and including the width, so the place behind the last
            // character is tried too.
            const int where = static_cast<int>(random() % (picture->GetDisplayWidth() + 1));
            editor.SetSelection(where, where);
            if (key == '<')
                editor.DeleteBack();
            else if (key == '>')
                editor.DeleteForward();
            else
                editor.TypeChar(key);
            ASSERT_LE(EditedText(*picture).size(), static_cast<size_t>(picture->GetDisplayWidth())) << text;
            const int reject = picture->StoreValue(*holder);
            ASSERT_TRUE(reject == Reject::None || reject == Reject::Invalid) << text;
            if (reject == Reject::None) {
                // The stored value goes into a picture of its own, which keeps the cells being
                // edited as they are for the next round.
                const auto check = InputPicture::Create(text);
                EXPECT_TRUE(check->LoadValue(*holder)) << text << " " << EditedText(*picture);
            }
        }
    }
}

// A variable with guard bytes on both sides, to see that a store never writes past it.
struct GuardedString {
    static constexpr unsigned char Guard = 0xA5;
    // Eight guard bytes stand on each side: with a size of 3 the buffer has 19 bytes and the
    // variable covers bytes 8 to 10. The variable points into the buffer, so bytes must stay
    // declared before variable, as members are initialised in the order of their declaration.
    explicit GuardedString(unsigned size) : bytes(size + 16, Guard), variable(bytes.data() + 8, size, 0) {}
    // The size must be the one given to the constructor, since the guards behind the variable are
    // found from it.
    bool GuardsIntact(unsigned size) const
    {
        for (unsigned i = 0; i < 8; ++i)
            if (bytes[i] != Guard || bytes[8 + size + i] != Guard)
                return false;
        return true;
    }
    std::vector<unsigned char> bytes;
    StringUfo variable;
};

// Every picture kind, with insert at random places, selections replaced, right-to-left numbers and pasted text of
// any length: the text stays within the display width, a store either succeeds or refuses with code 4, a value that
// is stored shows again, and copying it into a short variable writes nothing past its end.
TEST(PictureKeyEditor, RandomEditsInEveryKindStayInsideTheVariable)
{
    std::mt19937 random{2024};
    const char* pictures[] = {"@N-9.2",      "@N06v2", "@E12.2",    "@N$12.2",     "@N_9",        "@N9B",
                              "@N-7.3B",     "@D1",    "@D2",       "@D3",         "@D4",         "@D6",
                              "@D8",         "@D10",   "@D12",      "@D17",        "@T1",         "@T3",
                              "@T4",         "@T6",    "@T8",       "@P###-####P", "@P<#/##/##P", "@P(###) ###-####P",
                              "@K^^##|-##K", "@K<<<K", "@K###-??K", "@N3"};
    // Here '<' and '>' are typed as ordinary characters; the deletions are chosen by number below.
    const std::string keys = "0123456789-.,/:() aAbzPpMm$~<>#";
    for (const char* text : pictures) {
        SCOPED_TRACE(text);
        const auto picture = InputPicture::Create(text);
        picture->CreateKeyEditor();
        picture->SetEditFill(true);
        const UfoPtr holder = picture->MakeValueHolder();
        picture->LoadValue(*holder);
        ASSERT_NE(picture->GetKeyEditor(), nullptr);
        PictureKeyEditor& editor = *picture->GetKeyEditor();
        const int width = picture->GetDisplayWidth();
        for (int round = 0; round < 600; ++round) {
            const int what = static_cast<int>(random() % 10);
            // Both ends range from -1 to the width, and the start may lie behind the caret, so
            // selections to the end and reversed ones occur as well.
            const int from = static_cast<int>(random() % (width + 2)) - 1;
            const int to = static_cast<int>(random() % (width + 2)) - 1;
            editor.SetLeftToRight(random() % 3 != 0);
            // A range is set for the three deletions. Pasting and typing start from a bare caret.
            editor.SetSelection(from, what < 3 ? to : from);
            if (what == 0) {
                editor.DeleteSelection();
            } else if (what == 1) {
                editor.DeleteBack();
            } else if (what == 2) {
                editor.DeleteForward();
            } else if (what == 3) {
                // The length goes from 0 to 2 * width + 2, so pasted text is often longer than the
                // picture can take, and sometimes empty.
                std::string paste(random() % (2 * width + 3), ' ');
                for (char& c : paste)
                    c = keys[random() % keys.size()];
                editor.TypeText(paste.c_str());
            } else {
                editor.TypeChar(keys[random() % keys.size()]);
            }
            int start = 0, caret = 0;
            editor.GetSelection(start, caret);
            // The caret may still be the marker for the end of the text instead of a position, so
            // that marker is the lower bound, not 0.
            ASSERT_GE(caret, PictureKeyEditor::ToEnd);
            ASSERT_LE(caret, width);
            ASSERT_LE(EditedText(*picture).size(), static_cast<size_t>(width)) << round;
            // Half-typed text, such as a date without its year, may be refused, but with no code
            // other than Invalid.
            const int reject = picture->StoreValue(*holder);
            ASSERT_TRUE(reject == Reject::None || reject == Reject::Invalid) << round << " " << EditedText(*picture);
            if (reject == Reject::None) {
                const auto check = InputPicture::Create(text);
                EXPECT_TRUE(check->LoadValue(*holder)) << round << " " << EditedText(*picture);
                // Three bytes are fewer than many of the stored values need as text, so the
                // assignment has to cut them off at the variable's end.
                GuardedString shortVariable{3};
                shortVariable.variable.Assign(*holder);
                ASSERT_TRUE(shortVariable.GuardsIntact(3)) << round;
            }
        }
    }
}

// Text typed with the picture off is read back the same way: random text never gives a value that the picture
// refuses to show, nor writes past a short variable.
TEST(InputPicture, RandomTypedTextIsReadOrRejected)
{
    std::mt19937 random{77};
    const char* pictures[] = {"@N-9.2", "@N06v2", "@E12.2", "@N$12.2", "@N9B", "@S6", "@S1",         "@D1",    "@D2",
                              "@D3",    "@D6",    "@D17",   "@T1",     "@T4",  "@T8", "@P###-####P", "@K^^##K"};
    const std::string keys = "0123456789-.,/: aAJjPpMmnr$~";
    for (const char* text : pictures) {
        SCOPED_TRACE(text);
        const auto picture = InputPicture::Create(text);
        const UfoPtr holder = picture->MakeValueHolder();
        for (int round = 0; round < 800; ++round) {
            std::string typed(random() % 30, ' ');
            for (char& c : typed)
                c = keys[random() % keys.size()];
            // No key editor takes part here: the whole text is parsed at once, and the same holder
            // is written again in each round.
            const int reject = picture->Deformat(*holder, typed);
            ASSERT_TRUE(reject == Reject::None || reject == Reject::Invalid) << typed;
            if (reject == Reject::None) {
                const auto check = InputPicture::Create(text);
                EXPECT_TRUE(check->LoadValue(*holder)) << "'" << typed << "' gave " << TextOf(*holder);
                GuardedString shortVariable{2};
                shortVariable.variable.Assign(*holder);
                ASSERT_TRUE(shortVariable.GuardsIntact(2)) << typed;
            }
        }
    }
}

// A sign key marks a signed number negative or positive where the caret stands, and an unsigned one refuses it.
TEST(PictureKeyEditor, SignKeysChangeOnlyASignedNumberAndLeaveTheCaret)
{
    // The last member says whether the change counter must have moved, not whether the value ends
    // up different: "-+" returns to 5 but counts as changed. A second '-' leaves the number
    // negative and does not flip it back.
    struct SignCase {
        const char* picture;
        const char* keys;
        const char* stored;
        bool changes;
    };
    const SignCase cases[] = {
        {"@N-9.2", "-", "-5", true}, {"@N-9.2", "-+", "5", true}, {"@N-9.2", "--", "-5", true},
        {"@N9.2", "-", "5", false},  {"@N9.2", "+", "5", false},
    };
    for (const SignCase& row : cases) {
        const auto picture = InputPicture::Create(row.picture);
        picture->CreateKeyEditor();
        const UfoPtr value = picture->MakeValueHolder();
        value->Assign(5L);
        ASSERT_TRUE(picture->LoadValue(*value));
        PictureKeyEditor& editor = *picture->GetKeyEditor();
        editor.SetSelection(2, 2);
        // Taken after loading and placing the caret, so that the comparisons below see the effect
        // of the sign keys alone.
        const std::string before = EditedText(*picture);
        const unsigned changes = editor.GetChangeCount();
        for (const char* key = row.keys; *key; ++key)
            editor.TypeChar(*key);
        int start = 0, caret = 0;
        editor.GetSelection(start, caret);
        EXPECT_EQ(caret, 2) << row.picture << " " << row.keys;
        EXPECT_EQ(editor.GetChangeCount() != changes, row.changes) << row.picture << " " << row.keys;
        if (!row.changes) {
            EXPECT_EQ(EditedText(*picture), before) << row.picture << " " << row.keys;
        }
        // Stored into a second holder, because the first already contains 5 and would hide a store
        // that wrote nothing.
        const UfoPtr stored = picture->MakeValueHolder();
        EXPECT_EQ(picture->StoreValue(*stored), Reject::None);
        EXPECT_EQ(TextOf(*stored), row.stored) << row.picture << " " << row.keys;
    }
}

} // namespace
