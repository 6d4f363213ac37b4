#include <morvane/common_dialogs.h>

#include "core/stack/stack_text.h"
#include "foundation/process/library_init.h"
#include "foundation/system/system_settings.h"
#include "window/attachments/window_services.h"
#include "window/builtins/targets.h"
#include "window/services/dialogs/dialog_support.h"

#include <commdlg.h>
#include <winspool.h>

namespace {

constexpr size_t kLongestTitle = 79;
constexpr int kPrint = 0;
constexpr int kPrintSetup = 1;
constexpr int kPageSetup = 2;
// Reports that stand for no report of their own.
constexpr reportscreen* kNoReport = nullptr;
const auto kAnyReport = reinterpret_cast<reportscreen*>(-1);
const auto kPreviewReport = reinterpret_cast<reportscreen*>(-4);

// The caption comes with the request, which the dialog hands to its hook first.
template <typename Request>
UINT_PTR CALLBACK TitleHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        if (const auto* title = reinterpret_cast<const char*>(reinterpret_cast<const Request*>(lParam)->lCustData))
            SetWindowTextA(dialog, title);
    }
    return 0;
}

// The process-wide printer's settings, as the system's dialogs keep them, until the printers layer takes over.
class SystemPrinterDialogs final : public PrinterService {
public:
    int Dialog(int mode, bool noTitle) override
    {
        const std::string title = PopText().substr(0, kLongestTitle);
        if (mode != kPrint && mode != kPrintSetup && mode != kPageSetup)
            return 0;
        const char* caption = noTitle ? nullptr : title.c_str();
        const ThreadLockReleased unlocked;
        return (mode == kPageSetup ? PageSetup(caption) : Print(mode == kPrintSetup, caption)) ? 1 : 0;
    }

    bool ReportDialog(reportscreen*, int, bool, int&) override { return false; }

    HDC CreateInformationContext() override
    {
        if (names) {
            const auto* parts = static_cast<const DEVNAMES*>(GlobalLock(names));
            const auto* text = reinterpret_cast<const char*>(parts);
            const auto* mode = settings ? static_cast<const DEVMODEA*>(GlobalLock(settings)) : nullptr;
            const HDC dc =
                CreateICA(text + parts->wDriverOffset, text + parts->wDeviceOffset, text + parts->wOutputOffset, mode);
            if (mode)
                GlobalUnlock(settings);
            GlobalUnlock(names);
            return dc;
        }
        char printer[MAX_PATH];
        DWORD size = sizeof printer;
        return GetDefaultPrinterA(printer, &size) ? CreateICA(nullptr, printer, nullptr, nullptr) : nullptr;
    }

private:
    BOOL Print(bool setup, const char* title)
    {
        PRINTDLGA request{};
        request.lStructSize = sizeof request;
        request.hwndOwner = TargetWindowHandle();
        request.hDevMode = settings;
        request.hDevNames = names;
        request.Flags = PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK | (setup ? PD_PRINTSETUP : 0);
        request.lpfnPrintHook = TitleHook<PRINTDLGA>;
        request.lpfnSetupHook = TitleHook<PRINTDLGA>;
        request.lCustData = reinterpret_cast<LPARAM>(title);
        request.nCopies = 1;
        const BOOL chosen = PrintDlgA(&request);
        settings = request.hDevMode;
        names = request.hDevNames;
        return chosen;
    }

    BOOL PageSetup(const char* title)
    {
        PAGESETUPDLGA request{};
        request.lStructSize = sizeof request;
        request.hwndOwner = TargetWindowHandle();
        request.hDevMode = settings;
        request.hDevNames = names;
        request.Flags = PSD_ENABLEPAGESETUPHOOK;
        request.lpfnPageSetupHook = TitleHook<PAGESETUPDLGA>;
        request.lCustData = reinterpret_cast<LPARAM>(title);
        const BOOL chosen = PageSetupDlgA(&request);
        settings = request.hDevMode;
        names = request.hDevNames;
        return chosen;
    }

    HGLOBAL settings = nullptr;
    HGLOBAL names = nullptr;
};

SystemPrinterDialogs systemPrinterDialogs;

void InstallPrinterDialogs()
{
    if (!printerService)
        printerService = &systemPrinterDialogs;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallPrinterDialogs}};

} // namespace

MOR_API int Mor$PRINTERDIALOG(unsigned char noTitle, int mode)
{
    if (const auto hook = systemSettings.HookAs<int(unsigned char, int)>(Hook::PrinterDialog))
        return hook(noTitle, mode);
    return printerService ? printerService->Dialog(mode, noTitle != 0) : 0;
}

MOR_API int Mor$PRINTERDIALOGA(unsigned char noTitle, int mode, reportscreen* report)
{
    if (const auto hook = systemSettings.HookAs<int(unsigned char, int, reportscreen*)>(Hook::PrinterDialogA))
        return hook(noTitle, mode, report);
    int result = 0;
    if (report != kNoReport && report != kAnyReport && report != kPreviewReport && mode != kPageSetup &&
        printerService && printerService->ReportDialog(report, mode, noTitle != 0, result))
        return result;
    return Mor$PRINTERDIALOG(noTitle, mode);
}
