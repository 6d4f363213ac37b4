// Applying international settings: at start-up, and through LOCALE.
#include "core/international/settings.h"

#include "core/international/character_settings.h"
#include "core/international/env_file.h"
#include "core/international/setting_value.h"
#include "core/international/windows_formats.h"
#include "core/numbers/number_text.h"
#include "core/stack/stack_text.h"
#include "foundation/collation/intl_tables.h"
#include "foundation/errors/error_state.h"
#include "foundation/process/library_init.h"
#include "foundation/sync/locked.h"
#include "foundation/system/system_settings.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

namespace {

constexpr char FromWindows[] = "WINDOWS";
constexpr std::string_view MessagePrefix = "MORMSG";

constexpr size_t MaxLocaleKey = 259;
constexpr size_t MaxLocaleValue = 299;
constexpr size_t MaxSequence = 256;
constexpr size_t MaxCaseList = 128;

// Held by whoever changes a setting, and over the messages.
CriticalSection intlLock;
bool initialised = false;
bool textsAreOem = false;
std::atomic<unsigned> amPmChanges;
std::atomic<unsigned> monthNameChanges;

// A replaced text stays in the pool, as another thread may still be reading it.
std::set<std::string> messageTexts;
std::map<unsigned, const char*> messages;

// Keys and keywords are plain ASCII, whatever the settings make of letters.
bool IsWord(const std::string& text, const char* word)
{
    return _stricmp(text.c_str(), word) == 0;
}

template <size_t Size>
void StoreName(char (&field)[Size], std::string_view name)
{
    std::fill(field + name.copy(field, Size - 1), field + Size, '\0');
}

void SetMessage(unsigned number, const std::string& text)
{
    if (!text.empty())
        messages[number] = messageTexts.insert(text).first->c_str();
}

void ApplyCharSet(const SettingValue& value)
{
    textsAreOem = IsWord(value.Item(0), "OEM");
}

void ApplyCollation(const SettingValue& value)
{
    std::string sequence = value.Unquoted().substr(0, MaxSequence);
    if (IsWord(sequence, FromWindows)) {
        textsAreOem = false;
        sequence = WindowsCollatingSequence();
    }
    SetCollatingSequence(sequence, textsAreOem);
}

void ApplyCase(const SettingValue& value)
{
    const std::string whole = value.Unquoted();
    const std::string upperCase = value.Item(0).substr(0, MaxCaseList);
    const std::string lowerCase = value.Item(1).substr(0, MaxCaseList);
    if (whole.empty())
        ResetCasePairs();
    else if (IsWord(whole, FromWindows) || upperCase.empty() || upperCase.size() != lowerCase.size())
        SetWindowsCasePairs();
    else
        SetCasePairs(upperCase, lowerCase);
}

template <auto names>
void ApplyMonthNames(const SettingValue& value)
{
    auto& table = intlTables.months.*names;
    const std::vector<std::string> items = value.LeadingItems();
    for (size_t month = 0; month < std::min(items.size(), std::size(table)); ++month)
        StoreName(table[month], items[month]);
    ++monthNameChanges;
}

void ApplyAmPm(const SettingValue& value)
{
    std::vector<std::string> items = value.LeadingItems();
    if (items.empty())
        return;
    if (IsWord(items[0], FromWindows))
        items = {intlTables.windowsAm, intlTables.windowsPm};
    StoreName(intlTables.am, items[0]);
    if (items.size() > 1)
        StoreName(intlTables.pm, items[1]);
    ++amPmChanges;
}

void ApplyDigraphs(const SettingValue& value)
{
    SetDigraphs(value.LeadingItems());
}

void ApplyButtons(const SettingValue& value)
{
    unsigned number = FirstButtonMessage;
    for (const std::string& text : value.Items())
        SetMessage(number++, text);
}

void ApplyLongFileNames(const SettingValue& value)
{
    systemSettings.longFileNames = IsWord(value.Item(0), "on");
}

void ApplySystemCharSet(const SettingValue& value)
{
    const std::string item = value.Item(0);
    setSystemCharSet(IsWord(item, FromWindows) ? "0" : item.c_str());
}

void ApplyLayout(const SettingValue& value)
{
    if (IsWord(value.Item(0), "RTL"))
        SetProcessDefaultLayout(LAYOUT_RTL);
}

struct Setting {
    const char* key;
    void (*apply)(const SettingValue& value);
};

constexpr Setting Settings[] = {
    {"MORCHARSET", ApplyCharSet},
    {"MORCOLSEQ", ApplyCollation},
    {"MORCASE", ApplyCase},
    {"MORMONTH", ApplyMonthNames<&MonthNames::longNames>},
    {"MORMON", ApplyMonthNames<&MonthNames::shortNames>},
    {"MORAMPM", ApplyAmPm},
    {"MORDIGRAPH", ApplyDigraphs},
    {"MORBUTTON", ApplyButtons},
    {"MORLFN", ApplyLongFileNames},
    {"MORSYSTEMCHARSET", ApplySystemCharSet},
    {"MORLAYOUT", ApplyLayout},
};

void EnvFileApply(const std::string& key, std::string_view text)
{
    const auto* const setting =
        std::ranges::find_if(Settings, [&](const Setting& row) { return IsWord(key, row.key); });
    const bool known = setting != std::end(Settings);

    // A collating sequence may hold commas, and stays in its own code page.
    const bool isSequence = known && setting->apply == ApplyCollation;
    SettingValue value{text, known && !isSequence ? SettingValue::Shape::List : SettingValue::Shape::OneItem};
    if (textsAreOem && !isSequence)
        value.ConvertFromOem();

    if (known)
        setting->apply(value);
    else if (key.starts_with(MessagePrefix) && IsDecimalDigit(key[MessagePrefix.size()]))
        SetMessage(std::strtoul(&key[MessagePrefix.size()], nullptr, 10), value.Item(0));
}

void EnvFileRead(const std::string& path)
{
    Mor$clearerror();
    if (IsWord(path, FromWindows)) {
        for (const char* key : {"MORCOLSEQ", "MORCASE", "MORAMPM"})
            EnvFileApply(key, FromWindows);
        return;
    }

    const auto lines = ReadEnvLines(path.c_str());
    if (!lines)
        return SetError(Error::FileNotFound);
    const bool wereOem = textsAreOem;
    for (const auto& [key, value] : *lines)
        EnvFileApply(key, value);
    textsAreOem = wereOem;
}

// `To` and `From` are IntlTables and ColSeqInfo, either way round.
template <typename To, typename From>
void CopyCollation(To& to, const From& from)
{
    to.weights = from.weights;
    to.oemWeights = from.oemWeights;
    to.casePartners = from.casePartners;
    to.classes = from.classes;
    to.digraphs = from.digraphs;
    to.oemDigraphs = from.oemDigraphs;
}

void StoreDefaultCharSet(const char* text)
{
    if (const std::uint8_t charSet = ReadLong(text); charSet != DEFAULT_CHARSET)
        systemSettings.defaultCharSet = charSet;
}

void Start()
{
    programErrorText = [](int code) { return Mor$IsfGetMsg(code); };
    Mor$isfinit();
}

const LibraryInit init{{.priority = InitPriority::System, .processInit = Start}};

} // namespace

void (*setSystemCharSet)(const char* text) = StoreDefaultCharSet;

MOR_API void Mor$isfinit()
{
    const Locked locked{intlLock};
    if (std::exchange(initialised, true))
        return;
    LoadWindowsFormats(intlTables);
    intlTables.oemWeights = intlTables.weights;
    EnvFileRead(ProgramEnvFileName());
    Mor$clearerror();
}

MOR_API void Mor$Locale(unsigned char form)
{
    const std::string first = PopClipped().substr(0, MaxLocaleKey);
    const std::string second = PopClipped().substr(0, MaxLocaleValue);
    const Locked locked{intlLock};
    if (form == 0)
        EnvFileApply(first, second);
    else
        EnvFileRead(first);
}

MOR_API void Mor$AccessColSeqInfo(ColSeqInfo* buffer, int set)
{
    const Locked locked{intlLock};
    if (buffer && set)
        CopyCollation(intlTables, *buffer);
    else if (buffer)
        CopyCollation(*buffer, intlTables);
}

MOR_API const char* Mor$IsfGetMsg(unsigned number)
{
    const Locked locked{intlLock};
    const auto found = messages.find(number);
    return found == messages.end() ? nullptr : found->second;
}

MOR_API unsigned IntlAmPmChanges()
{
    return amPmChanges;
}

MOR_API unsigned IntlMonthNameChanges()
{
    return monthNameChanges;
}
