// The process-wide printer object and its settings.
#include "reports/printers/printer_object.h"

#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/sync/locked.h"
#include "foundation/threads/thread_local.h"
#include "reports/printers/spin_word.h"
#include "window/attachments/window_services.h"

#include <morvane/errors.h>

#include <cderr.h>

#include <atomic>
#include <string>

namespace {

constexpr DWORD settingsSize = sizeof(PRINTDLGA);

SpinWord creationWord;
std::atomic<PrinterObject*> instance = nullptr;

// A thread's device context of the printer, and the generation of the settings it was made from.
struct ThreadPrinterDC {
    Owned<HDC> dc;
    unsigned generation = 0;
};

ThreadLocal<ThreadPrinterDC> threadDC;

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
    FreeSettings(settings);
}

PrinterObject& PrinterObject::Instance()
{
    if (PrinterObject* made = instance.load(std::memory_order_acquire))
        return *made;
    const SpinWord::Held held{creationWord};
    PrinterObject* made = instance.load(std::memory_order_relaxed);
    if (!made) {
        made = new PrinterObject;
        instance.store(made, std::memory_order_release);
    }
    return *made;
}

void PrinterObject::Destroy()
{
    delete instance.exchange(nullptr);
}

void PrinterObject::ReportUnexpected(const std::optional<DWORD>& code)
{
    if (code)
        RunTimeError(Error::CannotOpenPrinter, std::to_string(*code).c_str());
}

void PrinterObject::SettingsChanged()
{
    ++generation;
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

DWORD PrinterObject::EnsureSettings(DWORD extraFlags, std::optional<DWORD>& unexpected)
{
    if (settings.lStructSize != 0) {
        if (const Owned<HDC> test{CreateSettingsDC(settings, true)})
            return 0;
        FreeSettings(settings);
        SettingsChanged();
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
            unexpected = code;
        return code ? code : PDERR_NODEFAULTPRN;
    }
    OwnReturnedBlocks(settings);
    settings.Flags &= ~PD_RETURNDEFAULT;
    ReadCapabilities(settings, driverCopies, driverCollates);
    SettingsChanged();
    return 0;
}

DWORD PrinterObject::CopySettings(PRINTDLGA* target)
{
    std::optional<DWORD> unexpected;
    DWORD error = 0;
    {
        const Locked held{lock_};
        error = EnsureSettings(0, unexpected);
        if (error == 0 && target)
            *target = CopyWithOwnBlocks(settings);
    }
    ReportUnexpected(unexpected);
    return error;
}

HDC PrinterObject::CreateInformationContext()
{
    std::optional<DWORD> unexpected;
    HDC context = nullptr;
    {
        const Locked held{lock_};
        if (EnsureSettings(0, unexpected) == 0)
            context = CreateSettingsDC(settings, true);
    }
    ReportUnexpected(unexpected);
    return context;
}

HDC PrinterObject::ThreadDC()
{
    ThreadPrinterDC& own = *threadDC;
    std::optional<DWORD> unexpected;
    HDC answer = nullptr;
    {
        const Locked held{lock_};
        // The first settings come with a device context of their own, which the asking thread keeps.
        const bool first = settings.lStructSize == 0;
        if (EnsureSettings(first ? PD_RETURNDC : 0, unexpected) == 0) {
            if (settings.hDC) {
                own.dc.reset(std::exchange(settings.hDC, nullptr));
                own.generation = generation;
            }
            settings.Flags &= ~PD_RETURNDC;
            if (!own.dc || own.generation != generation) {
                own.dc.reset(CreateSettingsDC(settings, false));
                own.generation = generation;
            }
            answer = own.dc.get();
        }
    }
    ReportUnexpected(unexpected);
    return answer;
}

HDC PrinterObject::CreateDeviceContext(unsigned& madeAt)
{
    std::optional<DWORD> unexpected;
    HDC context = nullptr;
    {
        const Locked held{lock_};
        if (EnsureSettings(0, unexpected) == 0)
            context = CreateSettingsDC(settings, false);
        madeAt = generation;
    }
    ReportUnexpected(unexpected);
    return context;
}

unsigned PrinterObject::Generation() const
{
    const Locked held{lock_};
    return generation;
}

HDC PrinterGetDC()
{
    return PrinterObject::Instance().ThreadDC();
}

HDC PrinterCreateIC()
{
    return PrinterObject::Instance().CreateInformationContext();
}

HDC PrinterCreateDC(unsigned& madeAt)
{
    return PrinterObject::Instance().CreateDeviceContext(madeAt);
}

unsigned PrinterGeneration()
{
    return PrinterObject::Instance().Generation();
}

const char* PrinterGetOutputFile()
{
    // The name may be asked for in a dialog, which works on a copy.
    PRINTDLGA copy{};
    if (PrinterObject::Instance().CopySettings(&copy) != 0)
        return nullptr;
    const Finally freed{[&copy] { FreeSettings(copy); }};
    return PrinterGetOutputFile(copy);
}

DWORD PrinterCopySettings(PRINTDLGA* target)
{
    return PrinterObject::Instance().CopySettings(target);
}
