// PRINTER{prop}, and the printer numbers that reports answer from their own settings.
#include "reports/printers/printer_object.h"

#include "core/stack/stack_text.h"
#include "foundation/sync/locked.h"

#include <morvane/properties.h>
#include <morvane/ufo.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

// Answers and sets numbered print properties on a PRINTDLGA, for the process printer as well as
// for callers that pass their own settings. GetPrinterNumber and SetPrinterNumber send properties
// that are plain DEVMODE shorts through one table-driven path and treat the others case by case.
// PrinterObject wraps both: it takes its lock, calls EnsureSettings, works on the settings, and
// reports unexpected errors once the lock is gone. After a handled change AfterSet refreshes what
// depends on the settings. A whole DEVMODE travels as bytes and enters through SetVarProperty.
constexpr int customPaper = DMPAPER_USER;

// The DEVMODE shorts from dmPaperSize on, by property number - PrintProp::Paper, with the dmFields bit of each.
constexpr std::array<DWORD, 11> devModeFieldBits{DM_PAPERSIZE, DM_PAPERLENGTH,   DM_PAPERWIDTH,   DM_SCALE,
                                                 DM_COPIES,    DM_DEFAULTSOURCE, DM_PRINTQUALITY, DM_COLOR,
                                                 DM_DUPLEX,    DM_YRESOLUTION,   DM_TTOPTION};

// Copies lies inside the numeric range but is left out, because its value is shared between
// nCopies and dmCopies and has to go through PrinterGetCopies and PrinterSetCopies. Its slot in
// the bit table stays, so that the entries after it keep their index.
bool IsDevModeField(int prop)
{
    return prop >= PrintProp::Paper && prop <= PrintProp::FontMode && prop != PrintProp::Copies;
}

// Relies on the DEVMODE laying out these shorts one after another in property order: Paper + 2
// reaches dmPaperWidth, for example. The caller must have checked prop with IsDevModeField, as
// nothing here checks the range.
short* DevModeShort(DEVMODEA& mode, int prop)
{
    return &mode.dmPaperSize + (prop - PrintProp::Paper);
}

// 0xFFFF, in page numbers and DEVMODE shorts alike, is answered as -1.
bool AnswerWord(int value)
{
    // The cast makes both forms of 0xFFFF equal: a WORD of 65535 and a short of -1 each answer -1,
    // while a short of -4 passes through unchanged.
    return AnswerLong(static_cast<std::uint16_t>(value) == 0xFFFF ? -1 : value);
}

// Opens an information context just for this question and releases it on return. Answers 0 when no
// context can be made.
int DeviceResolution(const PRINTDLGA& settings, int index)
{
    const Owned<HDC> dc{CreateSettingsDC(settings, true)};
    return dc ? GetDeviceCaps(dc.get(), index) : 0;
}

// The member pointer picks which of the three texts to answer; an unreadable DEVNAMES gives an
// empty text.
bool AnswerDeviceName(const PRINTDLGA& settings, std::string DeviceNames::*part)
{
    const std::optional<DeviceNames> names = ReadDeviceNames(settings.hDevNames);
    return AnswerText(names ? (*names).*part : std::string{});
}

bool AnswerDevModeField(const PRINTDLGA& settings, int prop)
{
    const GlobalView<DEVMODEA> mode{settings.hDevMode};
    if (!mode)
        return AnswerText(nullptr);
    const int value = *DevModeShort(*mode, prop);
    // dmPrintQuality may hold a negative quality code instead of dots per inch, such as -4 for
    // high, or 0 when unset. In these cases the device's real resolution is answered, so the
    // caller gets a number it can calculate with.
    if (prop == PrintProp::Resolution && value <= 0)
        return AnswerLong(DeviceResolution(settings, LOGPIXELSX));
    if (prop == PrintProp::YResolution && value <= 0)
        return AnswerLong(DeviceResolution(settings, LOGPIXELSY));
    return AnswerWord(value);
}

// Writes the short and sets its dmFields bit, since a driver ignores DEVMODE members whose bit is
// clear. Without a DEVMODE nothing happens, not even the paper fitting.
void SetDevModeField(PRINTDLGA& settings, int prop, int number)
{
    {
        // The inner scope ends the lock before PrinterFitPaper receives the settings, so no
        // pointer into the block is held across that call.
        const GlobalView<DEVMODEA> mode{settings.hDevMode};
        if (!mode)
            return;
        *DevModeShort(*mode, prop) = static_cast<short>(number);
        mode->dmFields |= devModeFieldBits[prop - PrintProp::Paper];
        // A height or width of its own only makes sense with a user-defined paper, so the paper
        // code is replaced too. All three bits are set even when one dimension was given; the
        // other keeps the value already in the DEVMODE.
        if (prop == PrintProp::PaperHeight || prop == PrintProp::PaperWidth) {
            mode->dmPaperSize = customPaper;
            mode->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
        }
    }
    PrinterFitPaper(settings);
}

// Setting one end of the range switches the range on, with the other end open; two open ends switch it off.
void SetPageEnd(PRINTDLGA& settings, bool from, int number)
{
    // Starting from no range, FromPage 3 stores 3 with nToPage at PageNotSet. A later ToPage 5
    // finds the flag on and leaves the 3 alone. The number -1 becomes 0xFFFF as a WORD, which is
    // PageNotSet, so setting both ends to -1 clears the flag again.
    if (!(settings.Flags & PD_PAGENUMS)) {
        (from ? settings.nToPage : settings.nFromPage) = PageNotSet;
        settings.Flags |= PD_PAGENUMS;
    }
    (from ? settings.nFromPage : settings.nToPage) = static_cast<WORD>(number);
    if (settings.nFromPage == PageNotSet && settings.nToPage == PageNotSet)
        settings.Flags &= ~PD_PAGENUMS;
}

} // namespace

// Returns false for a property it doesn't know, and leaves the fallback answer to the caller. It
// takes no lock; PrinterObject calls it with its own lock held.
bool GetPrinterNumber(const PrinterSettingsAccess& access, int prop)
{
    const PRINTDLGA& settings = access.settings;
    if (IsDevModeField(prop))
        return AnswerDevModeField(settings, prop);
    switch (prop) {
    case PrintProp::DevMode: {
        const GlobalView<const DEVMODEA> mode{settings.hDevMode};
        const std::size_t blockSize = settings.hDevMode ? GlobalSize(settings.hDevMode) : 0;
        // The size the DEVMODE claims is capped by the size of its global block, so the answer
        // can't read past the memory. Without a DEVMODE the text is empty.
        const std::size_t size = mode ? std::min(DevModeSize(*mode), blockSize) : 0;
        PushText(std::string_view{reinterpret_cast<const char*>(mode.get()), size});
        return true;
    }
    case PrintProp::Copies: return AnswerLong(PrinterGetCopies(settings, true));
    case PrintProp::PrintToFile: return AnswerLong((settings.Flags & PD_PRINTTOFILE) != 0);
    case PrintProp::PrintToName: return AnswerText(settings.Flags & PD_PRINTTOFILE ? ThreadOutputName() : "");
    // The stored page numbers count only while PD_PAGENUMS is set; otherwise they may be left
    // over, and -1 is answered.
    case PrintProp::FromPage: return settings.Flags & PD_PAGENUMS ? AnswerWord(settings.nFromPage) : AnswerLong(-1);
    case PrintProp::ToPage: return settings.Flags & PD_PAGENUMS ? AnswerWord(settings.nToPage) : AnswerLong(-1);
    case PrintProp::FromMin: return AnswerWord(settings.nMinPage);
    case PrintProp::ToMax: return AnswerWord(settings.nMaxPage);
    case PrintProp::Collate: return AnswerLong(PrinterGetCollate(settings, true));
    case PrintProp::Driver: return AnswerDeviceName(settings, &DeviceNames::driver);
    case PrintProp::Device: return AnswerDeviceName(settings, &DeviceNames::device);
    case PrintProp::Port: return AnswerDeviceName(settings, &DeviceNames::port);
    // The handle itself is the answer, so the new context is not wrapped in Owned and stays open
    // after the return.
    case PrintProp::Context: return AnswerAddress(CreateSettingsDC(settings, true));
    case PrintProp::SupportCopies: return AnswerLong(access.driverCopies > 1);
    case PrintProp::SupportCollate: return AnswerLong(access.driverCollates);
    default: return false;
    }
}

// Returns true when the property was handled, which makes AfterSet refresh the printer state.
// DevMode falls to the default case, because it needs a byte count that a C string can't carry.
bool SetPrinterNumber(PrinterSettingsAccess access, int prop, const char* value, bool& changedPrinter)
{
    PRINTDLGA& settings = access.settings;
    // Null and text without a leading number both count as 0.
    const int number = std::atoi(value ? value : "");
    changedPrinter = false;
    if (IsDevModeField(prop)) {
        SetDevModeField(settings, prop, number);
        return true;
    }
    switch (prop) {
    case PrintProp::Copies: PrinterSetCopies(settings, number, access.driverCopies); return true;
    case PrintProp::PrintToFile:
        settings.Flags = number ? settings.Flags | PD_PRINTTOFILE : settings.Flags & ~PD_PRINTTOFILE;
        return true;
    // Name and flag move together: a non-empty name switches print to file on, while null or an
    // empty one clears the name and switches it off. The name belongs to the thread, not to these
    // settings.
    case PrintProp::PrintToName:
        SetThreadOutputName(value);
        settings.Flags = value && *value ? settings.Flags | PD_PRINTTOFILE : settings.Flags & ~PD_PRINTTOFILE;
        return true;
    case PrintProp::FromPage: SetPageEnd(settings, true, number); return true;
    case PrintProp::ToPage: SetPageEnd(settings, false, number); return true;
    case PrintProp::FromMin: settings.nMinPage = static_cast<WORD>(number); return true;
    case PrintProp::ToMax: settings.nMaxPage = static_cast<WORD>(number); return true;
    case PrintProp::Collate: PrinterSetCollate(settings, number != 0, access.driverCollates); return true;
    // A printer or port that can't be used leaves the settings as they were and returns false, so
    // no refresh follows.
    case PrintProp::Device: changedPrinter = PrinterSelect(settings, value); return changedPrinter;
    case PrintProp::Port: changedPrinter = PrinterSetPort(settings, value); return changedPrinter;
    // These can only be read. Setting them changes nothing but still counts as handled.
    case PrintProp::Driver:
    case PrintProp::Context:
    case PrintProp::SupportCopies:
    case PrintProp::SupportCollate: return true;
    default: return false;
    }
}

// Replaces the DEVMODE with a copy of the given bytes, or returns false and leaves the old one in
// place. The first check makes sure that dmSize and dmDriverExtra are both present, which takes 40
// bytes.
bool SetDevModeFromBytes(PRINTDLGA& settings, const char* bytes, std::size_t size)
{
    // The driver and our getter trust dmSize + dmDriverExtra, so a block that claims more than it holds is refused.
    if (!bytes || size < offsetof(DEVMODEA, dmDriverExtra) + sizeof(WORD))
        return false;
    // Only the fixed part is copied, into a zeroed and properly aligned structure, so the size
    // members can be read whatever the alignment of the input. With dmSize 156 and dmDriverExtra
    // 100, at least 256 bytes must have come in.
    DEVMODEA head{};
    std::memcpy(&head, bytes, std::min(size, sizeof head));
    if (DevModeSize(head) > size)
        return false;
    const std::size_t oldSize = settings.hDevMode ? GlobalSize(settings.hDevMode) : 0;
    // The new block is never smaller than the old one. The old contents go in first and the new
    // bytes over them, so with 400 old and 300 new bytes the last 100 remain from the old block.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::max(size, oldSize));
    if (!block)
        return false;
    {
        const GlobalView<char> to{block};
        const GlobalView<const char> from{settings.hDevMode};
        if (from)
            std::memcpy(to.get(), from.get(), oldSize);
        std::memcpy(to.get(), bytes, size);
    }
    // The driver has to accept the new block before the old one is freed; the test context is
    // closed at once.
    if (!Owned<HDC>{CreateDeviceDC(settings.hDevNames, block, true)}) {
        GlobalFree(block);
        return false;
    }
    if (settings.hDevMode)
        GlobalFree(settings.hDevMode);
    settings.hDevMode = block;
    return true;
}

bool PrinterObject::GetProperty(int prop) const
{
    // Reading may first have to obtain the settings, and EnsureSettings is not const.
    auto& self = const_cast<PrinterObject&>(*this);
    if (prop < PrintProp::DevMode || prop > PrintProp::SupportCollate)
        return AnswerText(nullptr);
    // Filled while the lock is held but reported after its scope has ended, so that reporting
    // never runs under the lock. The setters below follow the same pattern.
    std::optional<DWORD> unexpected;
    bool answered = false;
    {
        const Locked held{lock_};
        self.EnsureSettings(0, unexpected);
        answered = HasSettings(settings) && GetPrinterNumber({self.settings, driverCopies, driverCollates != 0}, prop);
    }
    ReportUnexpected(unexpected);
    return answered || AnswerText(nullptr);
}

// Both setters call this with the lock held. It returns true even for an unhandled property, so a
// failed set is silent for the program.
bool PrinterObject::AfterSet(bool handled)
{
    if (handled) {
        // Whoever prints outside a report must see the new printer or settings, as after a confirmed dialog.
        SettingsChanged();
        // Another printer or DEVMODE can have other limits, and the next set of Copies or Collate
        // relies on these two members.
        ReadCapabilities(settings, driverCopies, driverCollates);
    }
    return true;
}

bool PrinterObject::SetProperty(int prop, const char* value)
{
    if (prop < PrintProp::DevMode || prop > PrintProp::SupportCollate)
        return true;
    std::optional<DWORD> unexpected;
    {
        const Locked held{lock_};
        EnsureSettings(0, unexpected);
        if (HasSettings(settings)) {
            bool changedPrinter = false;
            AfterSet(SetPrinterNumber({settings, driverCopies, driverCollates != 0}, prop, value, changedPrinter));
        }
    }
    ReportUnexpected(unexpected);
    return true;
}

// Takes the value with its address and size because a DEVMODE is binary and contains zero bytes.
// Other properties go to the general handler; a null value is ignored.
bool PrinterObject::SetVarProperty(int prop, Ufo* value)
{
    if (prop != PrintProp::DevMode)
        return oldproperty::SetVarProperty(prop, value);
    std::optional<DWORD> unexpected;
    {
        const Locked held{lock_};
        EnsureSettings(0, unexpected);
        if (HasSettings(settings) && value)
            AfterSet(SetDevModeFromBytes(settings, value->Address(), value->Size()));
    }
    ReportUnexpected(unexpected);
    return true;
}
