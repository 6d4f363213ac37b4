// The process-wide printer object and its settings.
#include "reports/printers/printer_object.h"

#include "foundation/process/library_init.h"
#include "reports/printers/spin_word.h"
#include "window/attachments/window_services.h"

#include <morvane/errors.h>

#include <cderr.h>

#include <string>

namespace {

constexpr DWORD settingsSize = sizeof(PRINTDLGA);

SpinWord creationWord;
PrinterObject* instance = nullptr;

// The copies of the DEVMODE and DEVNAMES that the dialog handed back replace them, so that the record owns its own.
void OwnReturnedBlocks(PRINTDLGA& settings)
{
    for (HGLOBAL* block : {&settings.hDevMode, &settings.hDevNames}) {
        const HGLOBAL returned = *block;
        *block = CopyGlobal(returned);
        if (returned)
            GlobalFree(returned);
    }
}

oldproperty& PrinterTargetObject()
{
    return PrinterObject::Instance();
}

void InstallPrinterTarget()
{
    printerObject = PrinterTargetObject;
}

const LibraryInit init{
    {.priority = InitPriority::Default, .processInit = InstallPrinterTarget, .processTerm = PrinterObject::Destroy}};

} // namespace

static_assert(sizeof(PRINTDLGA) == 66 && sizeof(PAGESETUPDLGA) == 84);

PrinterObject::PrinterObject() = default;

PrinterObject::~PrinterObject()
{
    DropCachedDC();
    FreeSettings(settings);
}

PrinterObject& PrinterObject::Instance()
{
    if (PrinterObject* made = instance)
        return *made;
    const SpinWord::Held held{creationWord};
    if (!instance)
        instance = new PrinterObject;
    return *instance;
}

void PrinterObject::Destroy()
{
    delete std::exchange(instance, nullptr);
}

void PrinterObject::DropCachedDC()
{
    printerDC.reset();
}

void ReadCapabilities(const PRINTDLGA& settings, WORD& copies, BYTE& collates)
{
    copies = 0;
    collates = 0;
    const std::optional<DeviceNames> names = ReadDeviceNames(settings.hDevNames);
    if (!names)
        return;
    const GlobalView<const DEVMODEA> mode{settings.hDevMode};
    const int maximum = DeviceCapabilitiesA(names->device.c_str(), names->port.c_str(), DC_COPIES, nullptr, mode.get());
    const int collate =
        DeviceCapabilitiesA(names->device.c_str(), names->port.c_str(), DC_COLLATE, nullptr, mode.get());
    copies = static_cast<WORD>(std::max(maximum, 0));
    collates = collate > 0 ? 1 : 0;
}

void PrinterObject::ReadDriverCapabilities()
{
    ReadCapabilities(settings, driverCopies, driverCollates);
}

DWORD PrinterObject::PrinterEnsureSettings(DWORD extraFlags)
{
    if (settings.lStructSize != 0) {
        if (const Owned<HDC> test{CreateSettingsDC(settings, true)})
            return 0;
        FreeSettings(settings);
        DropCachedDC();
    }
    settings = {};
    settings.lStructSize = settingsSize;
    settings.Flags = extraFlags | PD_RETURNDEFAULT;
    settings.nFromPage = settings.nToPage = PageNotSet;
    settings.nMinPage = 0;
    settings.nMaxPage = NoPageLimit;
    settings.nCopies = 1;
    if (!PrintDlgA(&settings)) {
        const DWORD code = CommDlgExtendedError();
        FreeSettings(settings);
        settings = {};
        if (code != PDERR_NODEFAULTPRN && code != PDERR_NODEVICES)
            RunTimeError(Error::CannotOpenPrinter, std::to_string(code).c_str());
        return code ? code : PDERR_NODEFAULTPRN;
    }
    OwnReturnedBlocks(settings);
    settings.Flags &= ~PD_RETURNDEFAULT;
    ReadDriverCapabilities();
    return 0;
}

HDC PrinterGetDC()
{
    PrinterObject& printer = PrinterObject::Instance();
    if (printer.settings.lStructSize == 0) {
        if (printer.PrinterEnsureSettings(PD_RETURNDC) != 0)
            return nullptr;
        printer.DropCachedDC();
        printer.printerDC.reset(std::exchange(printer.settings.hDC, nullptr));
        printer.settings.Flags &= ~PD_RETURNDC;
    }
    if (!printer.printerDC)
        printer.printerDC.reset(CreateSettingsDC(printer.settings, false));
    return printer.printerDC.get();
}

HDC PrinterCreateIC()
{
    PrinterObject& printer = PrinterObject::Instance();
    return printer.PrinterEnsureSettings() == 0 ? CreateSettingsDC(printer.settings, true) : nullptr;
}

const char* PrinterGetOutputFile()
{
    PrinterObject& printer = PrinterObject::Instance();
    return printer.PrinterEnsureSettings() == 0 ? PrinterGetOutputFile(printer.settings) : nullptr;
}

DWORD PrinterCopySettings(PRINTDLGA* target)
{
    PrinterObject& printer = PrinterObject::Instance();
    const DWORD error = printer.PrinterEnsureSettings();
    if (error == 0 && target) {
        *target = printer.settings;
        target->hDevMode = CopyGlobal(printer.settings.hDevMode);
        target->hDevNames = CopyGlobal(printer.settings.hDevNames);
        target->hDC = nullptr;
    }
    return error;
}
