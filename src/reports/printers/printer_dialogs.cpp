// The print, print-setup and page-setup dialogs over the printer's settings.
#include "reports/printers/printer_object.h"

#include "core/stack/stack_text.h"
#include "foundation/errors/unwinding.h"
#include "foundation/process/library_init.h"
#include "foundation/sync/locked.h"
#include "reports/printers/report_dialog.h"
#include "window/attachments/window_services.h"
#include "window/builtins/targets.h"
#include "window/services/dialogs/dialog_support.h"

#include <morvane/value_stack.h>

namespace {

constexpr std::size_t longestTitle = 79;
constexpr DWORD keptPrintFlags = PD_PAGENUMS | PD_COLLATE | PD_PRINTTOFILE;
constexpr DWORD keptPageSetupFlags = PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS;
constexpr int printMode = 0;
constexpr int setupMode = 1;
constexpr int pageSetupMode = 2;

template <class Request>
UINT_PTR CALLBACK TitleHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_INITDIALOG)
        return 0;
    if (const auto* title = reinterpret_cast<const char*>(reinterpret_cast<const Request*>(lParam)->lCustData)) {
        SetWindowTextA(dialog, title);
        return 1;
    }
    return 0;
}

int PageSetupDialog(PAGESETUPDLGA& request, PRINTDLGA& settings, bool returnDefault, const char* title)
{
    if (request.lStructSize == 0) {
        request.lStructSize = sizeof request;
        request.Flags = 0;
    } else {
        request.Flags = (request.Flags & keptPageSetupFlags) | PSD_MINMARGINS | PSD_MARGINS;
    }
    request.hwndOwner = TargetWindowHandle();
    if (returnDefault) {
        request.Flags |= PSD_RETURNDEFAULT;
        request.hDevMode = request.hDevNames = nullptr;
    } else {
        request.hDevMode = settings.hDevMode;
        request.hDevNames = settings.hDevNames;
        request.Flags |= PSD_ENABLEPAGESETUPHOOK;
        request.lpfnPageSetupHook = TitleHook<PAGESETUPDLGA>;
        request.lCustData = reinterpret_cast<LPARAM>(title);
    }
    BOOL confirmed = FALSE;
    {
        const ThreadLockReleased unlocked;
        confirmed = PageSetupDlgA(&request);
    }
    // The dialog may hand back other blocks than it was given, and free those; the settings keep what it answers.
    if (!returnDefault) {
        settings.hDevMode = request.hDevMode;
        settings.hDevNames = request.hDevNames;
    }
    return confirmed ? 1 : 0;
}

// The run-time's side of PRINTERDIALOG and PRINTERDIALOGA.
class PrinterDialogs final : public PrinterService {
public:
    int Dialog(int mode, bool noTitle) override { return PrinterObject::Instance().Dialog(mode, noTitle, false); }

    // False when the object is no open report.
    bool ReportDialog(reportscreen* target, int mode, bool noTitle, int& result) override
    {
        auto* owner = dynamic_cast<ReportPrinterDialog*>(target);
        const std::optional<int> answer = owner ? owner->ShowPrinterDialog(mode, noTitle) : std::nullopt;
        if (!answer)
            return false;
        result = *answer;
        return true;
    }

    HDC CreateInformationContext() override { return PrinterCreateIC(); }

    HDC CreatePrinterDC(unsigned& madeAt) override { return PrinterCreateDC(madeAt); }

    unsigned PrinterGeneration() override { return ::PrinterGeneration(); }

    const char* OutputFile() override { return PrinterGetOutputFile(); }

    bool DefaultPageSetup(PAGESETUPDLGA& result) override
    {
        Mor$PushString("", 0);
        PAGESETUPDLGA answered{};
        if (PrinterObject::Instance().Dialog(pageSetupMode, true, true, &answered) == 0)
            return false;
        result = answered;
        return true;
    }
};

PrinterDialogs printerDialogs;

const LibraryInit init{{.priority = InitPriority::Default, .processInit = [] { printerService = &printerDialogs; }}};

} // namespace

std::optional<std::string> PopDialogTitle(bool titleAbsent)
{
    std::string title = PopText();
    if (titleAbsent)
        return std::nullopt;
    title.resize(std::min(title.size(), longestTitle));
    return title;
}

int PrintSetupDialog(PRINTDLGA& settings, int mode, int driverCopies, bool driverCollates, bool returnDefault,
                     const char* title)
{
    settings.lStructSize = sizeof settings;
    settings.Flags = (settings.Flags & keptPrintFlags) | PD_NOSELECTION | (mode == setupMode ? PD_PRINTSETUP : 0);
    if (settings.nMinPage == PageNotSet || settings.nMaxPage == PageNotSet)
        settings.Flags |= PD_NOPAGENUMS;
    if (returnDefault) {
        settings.Flags |= PD_RETURNDEFAULT;
        settings.hDevMode = settings.hDevNames = nullptr;
        settings.lCustData = 0;
    } else {
        settings.Flags |= PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK;
        settings.lpfnPrintHook = TitleHook<PRINTDLGA>;
        settings.lpfnSetupHook = TitleHook<PRINTDLGA>;
        settings.lCustData = reinterpret_cast<LPARAM>(title);
        if (driverCopies > 1 && settings.nCopies < 2)
            settings.nCopies = static_cast<WORD>(PrinterGetCopies(settings, true));
        if (driverCollates && !(settings.Flags & PD_COLLATE) && PrinterGetCollate(settings, true))
            settings.Flags |= PD_COLLATE;
        if (driverCopies > 1 && driverCollates)
            settings.Flags |= PD_USEDEVMODECOPIESANDCOLLATE;
    }
    const bool unlimited = settings.nMaxPage == NoPageLimit;
    if (unlimited)
        settings.nMaxPage = PageNotSet;
    settings.hwndOwner = TargetWindowHandle();
    BOOL confirmed = FALSE;
    {
        const ThreadLockReleased unlocked;
        confirmed = PrintDlgA(&settings);
    }
    if (unlimited)
        settings.nMaxPage = NoPageLimit;
    settings.lCustData = 0;
    if (!confirmed)
        return 0;
    if (settings.nCopies < 2 && PrinterGetCopies(settings, true) > 1)
        settings.nCopies = static_cast<WORD>(PrinterGetCopies(settings, true));
    if (!(settings.Flags & PD_COLLATE) && PrinterGetCollate(settings, true))
        settings.Flags |= PD_COLLATE;
    return 1;
}

void ConfirmPrintToFile(PRINTDLGA& settings)
{
    if ((settings.Flags & PD_PRINTTOFILE) && !PrinterAskOutputFile())
        settings.Flags &= ~PD_PRINTTOFILE;
}

int PrinterObject::PageSetup(bool returnDefault, const char* caption, PAGESETUPDLGA* answered)
{
    PRINTDLGA copy{};
    PAGESETUPDLGA request{};
    std::optional<DWORD> unexpected;
    {
        const Locked held{lock_};
        if (EnsureSettings(0, unexpected) == 0)
            copy = CopyWithOwnBlocks(settings);
        request = pageSetup;
    }
    ReportUnexpected(unexpected);
    // The dialog, which answers the user and sends to other windows, runs over the copy with no lock held.
    const Finally freed{[&copy] { FreeSettings(copy); }};
    const int result = PageSetupDialog(request, copy, returnDefault, caption);
    if (returnDefault) {
        // The blocks that the dialog made for the default printer are no one's.
        for (HGLOBAL block : {request.hDevMode, request.hDevNames})
            if (block)
                GlobalFree(block);
    }
    request.hDevMode = request.hDevNames = nullptr;
    if (answered)
        *answered = request;
    const Locked held{lock_};
    pageSetup = request;
    if (result && !returnDefault && copy.lStructSize != 0) {
        FreeSettings(settings);
        settings = std::exchange(copy, PRINTDLGA{});
        SettingsChanged();
    }
    return result;
}

int PrinterObject::Dialog(int mode, bool titleAbsent, bool returnDefault, PAGESETUPDLGA* pageSetupAnswered)
{
    const std::optional<std::string> title = PopDialogTitle(titleAbsent);
    if (mode != printMode && mode != setupMode && mode != pageSetupMode)
        return 0;
    const char* caption = title ? title->c_str() : nullptr;
    if (mode == pageSetupMode)
        return PageSetup(returnDefault, caption, pageSetupAnswered);
    PRINTDLGA copy{};
    WORD copies = 0;
    BYTE collates = 0;
    {
        std::optional<DWORD> unexpected;
        {
            const Locked held{lock_};
            if (EnsureSettings(0, unexpected) == 0)
                copy = CopyWithOwnBlocks(settings);
            copies = driverCopies;
            collates = driverCollates;
        }
        ReportUnexpected(unexpected);
    }
    // The dialog, and the one that may ask for the output file, run over the copy with no lock held; confirmed, the
    // copy takes the settings' place.
    const Finally freed{[&copy] { FreeSettings(copy); }};
    if (returnDefault)
        FreeSettings(copy);
    if (!PrintSetupDialog(copy, mode, copies, collates != 0, returnDefault, caption))
        return 0;
    const int wanted = PrinterGetCopies(copy, copies > 1);
    const bool collate = PrinterGetCollate(copy, collates != 0);
    PrinterSetCopies(copy, wanted, copies);
    PrinterSetCollate(copy, collate, collates != 0);
    ReadCapabilities(copy, copies, collates);
    ConfirmPrintToFile(copy);
    const Locked held{lock_};
    FreeSettings(settings);
    settings = std::exchange(copy, PRINTDLGA{});
    driverCopies = copies;
    driverCollates = collates;
    SettingsChanged();
    return 1;
}
