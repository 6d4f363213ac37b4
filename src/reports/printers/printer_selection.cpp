// Choosing a printer by name or number, and changing its port.
#include "reports/printers/printer_object.h"

#include "foundation/os/os_version.h"
#include "foundation/system/system_settings.h"

#include <morvane/collation.h>

#include <winspool.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Finds a printer from a text and installs it in a PRINTDLGA. PrinterLookup turns the text into a
// full printer name, by a method that depends on the Windows version code; PrinterSelect opens
// that printer, reads its names, and replaces DEVNAMES and DEVMODE together. PrinterSetPort
// rebuilds only the DEVNAMES. Both free an old block only after the checks have passed, so a false
// result means the settings are untouched. Neither takes a lock or refreshes driver capabilities;
// that is left to the caller.
constexpr int firstMatchOption = 0x8;
constexpr DWORD growBy = 256;
constexpr DWORD firstIniSize = 544;

// The version codes in which printers are looked up.
enum class Lookup { None, Enumerated5, Enumerated4, IniDevice, DefaultPrinterCall };

// Codes 2 to 4 enumerate at level 5, 6 reads the profile string, and 7 and above call the spooler.
// Codes below 2, and 5, have no lookup, so no printer can be chosen there.
Lookup DefaultLookup(int version)
{
    if (version < 2 || version == 5)
        return Lookup::None;
    return version <= 4 ? Lookup::Enumerated5 : version == 6 ? Lookup::IniDevice : Lookup::DefaultPrinterCall;
}

// Returns the names in the spooler's order, which the printer numbers depend on. Any failure gives
// an empty list.
std::vector<std::string> EnumeratedNames(DWORD flags, DWORD level)
{
    DWORD needed = 0;
    DWORD count = 0;
    // The first call has no buffer and only asks for the size, so ERROR_INSUFFICIENT_BUFFER is the
    // normal outcome. Success means that there is nothing to list, and the second call then counts
    // 0.
    if (!EnumPrintersA(flags, nullptr, level, nullptr, 0, &needed, &count) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {};
    std::vector<BYTE> buffer(needed);
    if (!EnumPrintersA(flags, nullptr, level, buffer.data(), needed, &needed, &count))
        return {};
    std::vector<std::string> names;
    for (DWORD index = 0; index < count; ++index) {
        // The level decides the record type, so the array must be indexed with the matching
        // structure. The names point into the buffer and are copied before it goes away; a null
        // name still takes its place, to keep the numbering.
        const char* name = level == 5 ? reinterpret_cast<const PRINTER_INFO_5A*>(buffer.data())[index].pPrinterName
                                      : reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data())[index].pPrinterName;
        names.emplace_back(name ? name : "");
    }
    return names;
}

std::string IniDefaultPrinter()
{
    std::string value(firstIniSize, '\0');
    for (;;) {
        const DWORD length = GetProfileStringA("windows", "device", "", value.data(), value.size());
        // A truncated result has a length of the buffer size less 1, so only a shorter one is
        // known to be complete. With 544 characters, 543 is doubtful and the call is repeated with
        // 800.
        if (length + 1 < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(value.size() + growBy);
    }
    // The entry reads name,driver,port and only the name is wanted. Without a comma, find gives
    // npos and the whole text is kept.
    return value.substr(0, value.find(','));
}

// Looks the function up at run time, so a spooler library that lacks it gives an empty name.
std::string CalledDefaultPrinter()
{
    const HMODULE spooler = LoadLibraryA("winspool.drv");
    if (!spooler)
        return {};
    std::string name;
    using GetDefault = BOOL(WINAPI*)(char*, DWORD*);
    if (const auto call =
            reinterpret_cast<GetDefault>(reinterpret_cast<void*>(GetProcAddress(spooler, "GetDefaultPrinterA")))) {
        DWORD size = 0;
        // The first call reports the size including the terminator. A name of 6 characters gives
        // 7, and the string is cut back to 6 after the second call.
        if (!call(nullptr, &size) && GetLastError() == ERROR_INSUFFICIENT_BUFFER && size > 0) {
            name.resize(size);
            if (call(name.data(), &size))
                name.resize(strlen(name.c_str()));
            else
                name.clear();
        }
    }
    // The function pointer is valid only while the library is loaded, so this comes after the last
    // call.
    FreeLibrary(spooler);
    return name;
}

std::string DefaultPrinter(Lookup lookup)
{
    switch (lookup) {
    case Lookup::Enumerated5: {
        const std::vector<std::string> names = EnumeratedNames(PRINTER_ENUM_DEFAULT, 5);
        return names.empty() ? std::string{} : names.front();
    }
    case Lookup::IniDevice: return IniDefaultPrinter();
    case Lookup::DefaultPrinterCall: return CalledDefaultPrinter();
    default: return {};
    }
}

// Level 5 lists local printers only, whatever withConnections says; level 4 can add the network
// connections.
std::vector<std::string> LocalPrinters(Lookup lookup, bool withConnections)
{
    if (lookup == Lookup::Enumerated5)
        return EnumeratedNames(PRINTER_ENUM_LOCAL, 5);
    return EnumeratedNames(PRINTER_ENUM_LOCAL | (withConnections ? PRINTER_ENUM_CONNECTIONS : 0), 4);
}

std::string Upper(std::string text)
{
    UpperCaseString(text.data());
    return text;
}

// Matches the start of a name, ignoring case. Given Lab2 and Lab, the text lab finds Lab, because
// an exact length beats an earlier partial match; with the first-match option on, the search stops
// at Lab2. No match gives an empty text.
std::string ByName(const std::vector<std::string>& names, const std::string& wanted)
{
    const std::string upperWanted = Upper(wanted);
    const std::string* first = nullptr;
    for (const std::string& name : names) {
        if (name.size() < wanted.size() || Upper(name.substr(0, wanted.size())) != upperWanted)
            continue;
        if (!first)
            first = &name;
        if (systemSettings.windowsMenuSetting & firstMatchOption)
            break;
        if (name.size() == wanted.size())
            return name;
    }
    return first ? *first : std::string{};
}

// Digits followed only by white space make a number; nothing at all is number 0.
std::optional<int> NumberOf(const char* text)
{
    const char* end = text;
    while (std::isdigit(static_cast<unsigned char>(*end)))
        ++end;
    const char* digitsEnd = end;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // "12 " is number 12 and an empty text is number 0, but "12a", " 12" and a lone space are
    // names.
    if (*end != '\0' || (digitsEnd == text && end != text))
        return std::nullopt;
    return digitsEnd == text ? 0 : std::atoi(text);
}

std::string PrinterLookup(const char* text)
{
    const Lookup lookup = DefaultLookup(WindowsVersionCode());
    if (lookup == Lookup::None)
        return {};
    const std::optional<int> number = NumberOf(text ? text : "");
    // Null, an empty text and 0 all mean the default printer. Null therefore never reaches the
    // search by name at the end.
    if (number && *number == 0)
        return DefaultPrinter(lookup);
    if (number) {
        const std::vector<std::string> names = LocalPrinters(lookup, false);
        // Numbers count from 1, so 1 is names[0], and one past the end finds nothing. A number
        // can't be negative here, because a minus sign makes the text a name. Network connections
        // have no number and are found by name only.
        return *number <= static_cast<int>(names.size()) ? names[*number - 1] : std::string{};
    }
    return ByName(LocalPrinters(lookup, lookup != Lookup::Enumerated5), text);
}

// Reads the printer's driver, device and port from the spooler, and gives nothing if one of them
// is null or empty or if no information context can be opened with them.
std::optional<DeviceNames> PrinterNames(HANDLE printer)
{
    DWORD needed = 0;
    // A call without a buffer has to fail for want of space; any other outcome leaves no usable
    // size.
    if (GetPrinterA(printer, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterA(printer, 2, buffer.data(), needed, &needed))
        return std::nullopt;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    if (!info->pPrinterName || !info->pDriverName || !info->pPortName)
        return std::nullopt;
    DeviceNames names{info->pDriverName, info->pPrinterName, info->pPortName};
    if (names.driver.empty() || names.device.empty() || names.port.empty())
        return std::nullopt;
    if (!Owned<HDC>{CreateICA(names.driver.c_str(), names.device.c_str(), nullptr, nullptr)})
        return std::nullopt;
    return names;
}

// Returns a new block with the printer's default DEVMODE, which the caller owns, or null when the
// driver gives none.
HGLOBAL PrinterDevMode(HANDLE printer, const std::string& device)
{
    auto* name = const_cast<char*>(device.c_str());
    // With no mode flags the call returns the bytes needed, including the driver's private data,
    // which can make the block larger than a DEVMODEA.
    const LONG size = DocumentPropertiesA(nullptr, printer, name, nullptr, nullptr, 0);
    if (size <= 0)
        return nullptr;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    const GlobalView<DEVMODEA> mode{block};
    if (mode && DocumentPropertiesA(nullptr, printer, name, mode.get(), nullptr, DM_OUT_BUFFER) < 0) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

} // namespace

bool PrinterSelect(PRINTDLGA& settings, const char* text)
{
    std::string name = PrinterLookup(text);
    HANDLE opened = nullptr;
    if (name.empty() || !OpenPrinterA(name.data(), &opened, nullptr))
        return false;
    // Closes the printer on every return below, and only after PrinterDevMode has used the handle.
    const Owned<HANDLE, ReleaseWith<ClosePrinter>> printer{opened};
    const std::optional<DeviceNames> names = PrinterNames(opened);
    if (!names)
        return false;
    if (settings.hDevNames)
        GlobalFree(settings.hDevNames);
    settings.hDevNames = MakeDeviceNames(*names);
    if (settings.hDevMode)
        GlobalFree(settings.hDevMode);
    // The old DEVMODE may hold private data of another driver, so it is not carried over. Null is
    // allowed here: the settings then work without a DEVMODE.
    settings.hDevMode = PrinterDevMode(opened, names->device);
    return true;
}

bool PrinterSetPort(PRINTDLGA& settings, const char* port)
{
    std::optional<DeviceNames> names = ReadDeviceNames(settings.hDevNames);
    if (!names)
        return false;
    names->port = port ? port : "";
    const HGLOBAL changed = MakeDeviceNames(*names);
    // The new names must open a context with the current DEVMODE before they replace the old
    // block; otherwise the new block is freed again.
    if (!Owned<HDC>{CreateDeviceDC(changed, settings.hDevMode, true)}) {
        GlobalFree(changed);
        return false;
    }
    GlobalFree(settings.hDevNames);
    settings.hDevNames = changed;
    return true;
}
