// The settings' blocks, copies and collation, and printing to a file.
#include "reports/printers/printer_settings.h"

#include "core/stack/stack_text.h"
#include "foundation/threads/thread_local.h"

#include <morvane/common_dialogs.h>
#include <morvane/ufo_strings.h>

#include <cstring>

namespace {

// Manages the two global blocks behind a PRINTDLGA and opens device contexts from them. Copies and
// collation can be kept in the PRINTDLGA or in the DEVMODE: the setters choose one place by what
// the driver can do, and the getters look in the DEVMODE first when asked to. The name of the
// output file is kept per thread, apart from the settings, and PrinterGetOutputFile combines it
// with the flag and the port to decide whether output goes to a file.
constexpr WORD namesHeader = sizeof(DEVNAMES);
constexpr char fileDialogTitle[] = "Print To File...";
constexpr char fileDialogFilter[] = "All files (*.*)|*.*";
constexpr unsigned fileDialogFlags = FileDialogFlag::Save | FileDialogFlag::KeepDirectory | FileDialogFlag::Explorer;
constexpr char filePort[] = "FILE:";

struct OutputName {
    char text[OutputNameSize] = {};
};

ThreadLocal<OutputName> outputName;

// Offsets come from the block and are not taken on trust: one past the end gives an empty text,
// and strnlen stops at the end of the block if the terminator is missing.
std::string TextAt(const char* base, std::size_t size, WORD offset)
{
    if (offset >= size)
        return {};
    return {base + offset, strnlen(base + offset, size - offset)};
}

} // namespace

// Gives nothing when the block is missing or too small for its header. A bad offset only empties
// the text concerned.
std::optional<DeviceNames> ReadDeviceNames(HGLOBAL names)
{
    const GlobalView<const char> view{names};
    const std::size_t size = names ? GlobalSize(names) : 0;
    if (!view || size < namesHeader)
        return std::nullopt;
    const auto* header = reinterpret_cast<const DEVNAMES*>(view.get());
    return DeviceNames{TextAt(view.get(), size, header->wDriverOffset), TextAt(view.get(), size, header->wDeviceOffset),
                       TextAt(view.get(), size, header->wOutputOffset)};
}

// Lays the texts behind the header in the order driver, device, port. With winspool, Lab and LPT1:
// the offsets are 8, 17 and 21 and the size is 27, which includes the three terminators. The
// caller owns the block; it is null when the allocation fails.
HGLOBAL MakeDeviceNames(const DeviceNames& names)
{
    const std::size_t size = namesHeader + names.driver.size() + names.device.size() + names.port.size() + 3;
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    const GlobalView<char> view{block};
    if (!view)
        return block;
    auto* header = reinterpret_cast<DEVNAMES*>(view.get());
    header->wDriverOffset = namesHeader;
    header->wDeviceOffset = static_cast<WORD>(header->wDriverOffset + names.driver.size() + 1);
    header->wOutputOffset = static_cast<WORD>(header->wDeviceOffset + names.device.size() + 1);
    header->wDefault = 0;
    std::memcpy(view.get() + header->wDriverOffset, names.driver.c_str(), names.driver.size() + 1);
    std::memcpy(view.get() + header->wDeviceOffset, names.device.c_str(), names.device.size() + 1);
    std::memcpy(view.get() + header->wOutputOffset, names.port.c_str(), names.port.size() + 1);
    return block;
}

// The copy belongs to the caller.
HGLOBAL CopyGlobal(HGLOBAL source)
{
    if (!source)
        return nullptr;
    const std::size_t size = GlobalSize(source);
    const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    const GlobalView<char> from{source};
    const GlobalView<char> to{copy};
    if (from && to)
        std::memcpy(to.get(), from.get(), size);
    return copy;
}

// Adds the driver's private bytes, which follow the public part. This is only the block's own
// claim, so callers compare it with the memory they really have.
std::size_t DevModeSize(const DEVMODEA& mode)
{
    return std::size_t{mode.dmSize} + mode.dmDriverExtra;
}

// The plain assignment shares the handles at first; replacing them lets either side be freed
// without harming the other. The copy is to be released with FreeSettings.
PRINTDLGA CopyWithOwnBlocks(const PRINTDLGA& settings)
{
    PRINTDLGA copy = settings;
    copy.hDevMode = CopyGlobal(settings.hDevMode);
    copy.hDevNames = CopyGlobal(settings.hDevNames);
    copy.hDC = nullptr;
    return copy;
}

// Clearing the handles and lStructSize makes HasSettings false and a second call harmless. The
// device context is not deleted here.
void FreeSettings(PRINTDLGA& settings)
{
    if (settings.hDevMode)
        GlobalFree(settings.hDevMode);
    if (settings.hDevNames)
        GlobalFree(settings.hDevNames);
    settings.hDevMode = settings.hDevNames = nullptr;
    settings.lStructSize = 0;
}

// A DEVMODE is not required, since a context can be opened with the driver's defaults.
bool HasSettings(const PRINTDLGA& settings)
{
    return settings.lStructSize != 0 && settings.hDevNames;
}

HDC CreateDeviceDC(HGLOBAL names, HGLOBAL mode, bool informationOnly)
{
    const std::optional<DeviceNames> texts = ReadDeviceNames(names);
    if (!texts)
        return nullptr;
    // The lock has to last until the context is created, because the driver reads the DEVMODE
    // during the call. A null handle passes null, which means the driver's defaults.
    const GlobalView<const DEVMODEA> devMode{mode};
    const auto create = informationOnly ? CreateICA : CreateDCA;
    return create(texts->driver.c_str(), texts->device.c_str(), nullptr, devMode.get());
}

HDC CreateSettingsDC(const PRINTDLGA& settings, bool informationOnly)
{
    return HasSettings(settings) ? CreateDeviceDC(settings.hDevNames, settings.hDevMode, informationOnly) : nullptr;
}

// With useDriver false this is the count left outside the driver. After 5 copies were given to a
// driver that makes its own, it answers 1, while true answers 5.
int PrinterGetCopies(const PRINTDLGA& settings, bool useDriver)
{
    if (useDriver) {
        const GlobalView<const DEVMODEA> mode{settings.hDevMode};
        if (mode && (mode->dmFields & DM_COPIES) && mode->dmCopies > 1)
            return mode->dmCopies;
    }
    return settings.nCopies;
}

bool PrinterGetCollate(const PRINTDLGA& settings, bool useDriver)
{
    if (useDriver) {
        const GlobalView<const DEVMODEA> mode{settings.hDevMode};
        if (mode && (mode->dmFields & DM_COLLATE))
            return mode->dmCollate != 0;
    }
    return (settings.Flags & PD_COLLATE) != 0;
}

// With a driver limit of 4, a request for 10 stores 4 in dmCopies and 1 in nCopies. With a limit
// of 1, nCopies holds 10 and the DM_COPIES bit is cleared, so an old dmCopies no longer counts.
// Values below 1 become 1.
void PrinterSetCopies(PRINTDLGA& settings, int copies, int driverCopies)
{
    copies = std::max(copies, 1);
    settings.nCopies = static_cast<WORD>(copies);
    const GlobalView<DEVMODEA> mode{settings.hDevMode};
    if (!mode)
        return;
    if (driverCopies > 1) {
        mode->dmCopies = static_cast<short>(std::min(copies, driverCopies));
        mode->dmFields |= DM_COPIES;
        // The driver now makes the copies; a higher count here would multiply them.
        settings.nCopies = 1;
    } else {
        mode->dmFields &= ~DM_COPIES;
    }
}

// Follows the same rule as the copies: one place holds the setting. Without a DEVMODE it stays in
// the PD_COLLATE flag.
void PrinterSetCollate(PRINTDLGA& settings, bool on, bool driverCollates)
{
    settings.Flags = on ? settings.Flags | PD_COLLATE : settings.Flags & ~PD_COLLATE;
    const GlobalView<DEVMODEA> mode{settings.hDevMode};
    if (!mode)
        return;
    if (driverCollates) {
        mode->dmCollate = on ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
        mode->dmFields |= DM_COLLATE;
        // The driver collates now, so the flag must not ask for it a second time.
        settings.Flags &= ~PD_COLLATE;
    } else {
        mode->dmFields &= ~DM_COLLATE;
    }
}

// Points straight into the calling thread's buffer, so a later SetThreadOutputName on that thread
// changes the text behind it.
char* ThreadOutputName()
{
    return outputName->text;
}

// Null or an empty name clears the buffer.
void SetThreadOutputName(const char* name)
{
    char* buffer = ThreadOutputName();
    const std::size_t length = name ? strnlen(name, OutputNameSize - 1) : 0;
    std::memcpy(buffer, name ? name : "", length);
    buffer[length] = '\0';
}

bool PrinterAskOutputFile()
{
    CstringUfo file{ThreadOutputName(), OutputNameSize, 0};
    // The dialog takes these texts from the stack, so the filter has to be pushed before the
    // title.
    PushText(fileDialogFilter);
    PushText(fileDialogTitle);
    return Mor$FILEDIALOG(&file, fileDialogFlags) != 0;
}

// A port of FILE: asks for a name each time, even when one is already known. With only the
// print-to-file flag set, the user is asked just when the thread has no name yet. The returned
// pointer is the thread's buffer, not a copy.
const char* PrinterGetOutputFile(PRINTDLGA& settings)
{
    const std::optional<DeviceNames> names = ReadDeviceNames(settings.hDevNames);
    const bool toFilePort = names && _stricmp(names->port.c_str(), filePort) == 0;
    const bool toFile = (settings.Flags & PD_PRINTTOFILE) != 0;
    if (!toFile && !toFilePort)
        return nullptr;
    if (toFilePort || !*ThreadOutputName())
        PrinterAskOutputFile();
    return *ThreadOutputName() ? ThreadOutputName() : nullptr;
}
