// Services that windows call on and that install themselves at start-up.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <commdlg.h>

#include <memory>
#include <string>

class control;
class oldproperty;
class reportscreen;
struct WINMSG;

// The Show operations tell whether help appeared.
class HelpService {
public:
    // A window opens: gives the thread its hook for F1 and aliased keys.
    virtual void EnsureHelpHook() = 0;
    // An empty id shows the contents.
    virtual bool ShowHelpForId(HWND owner, const std::string& id) = 0;
    virtual bool ShowHelpKey(HWND owner, const std::string& key) = 0;
    virtual bool ShowHelpIndex(HWND owner) = 0;
    virtual bool ShowHelpOnHelp(HWND owner) = 0;
    virtual void CloseHelpForWindow(HWND owner) = 0;
    // HELP(file): later requests use this help file.
    virtual void SetHelpFile(const std::string& file) = 0;

    // SYSTEM{PROP:HelpEngine, n}, as GetIndexProperty and SetIndexProperty.
    virtual bool GetEngineProperty(int index) = 0;
    virtual bool SetEngineProperty(int index, const char* value) = 0;

protected:
    ~HelpService() = default;
};

MOR_DATA HelpService* helpService;

// The run-time's own message box, without the MESSAGE hook, which the message-box code installs. The buttons and the
// default are BUTTON: codes, the style is MESSAGE's ICON: and mode bits; answers the code of the button chosen.
MOR_DATA unsigned (*showRunTimeBox)(const char* text, unsigned defaultButton, const char* caption, unsigned buttons,
                                    unsigned style);

// The target of PRINTER{PROP:...}, and the value of SYSTEM{PROP:MenuStyle}.
inline oldproperty& (*printerObject)() = nullptr;
inline void* (*menuStyleObject)() = nullptr;

// STD:PrintSetup.
inline void (*showPrinterSetup)() = nullptr;

// The tool tips of a thread's controls.
class ThreadToolTips {
public:
    virtual ~ThreadToolTips() = default;

    virtual void AddTool(control* tool) = 0;
    virtual void DelTool(control* tool) = 0;
    // A mouse message of a control, with its TipFlag bits.
    virtual void RelayEvent(WINMSG& message, unsigned flags) = 0;
    // A notification of the tip window, by its code.
    virtual LRESULT OnNotify(int code) = 0;
    // The text is about to be shown.
    virtual void PrepareText(const char* text) = 0;
    virtual UINT CodePage() const = 0;
};

inline std::unique_ptr<ThreadToolTips> (*makeThreadToolTips)() = nullptr;

// A DDE server or conversation that ends with its window; see screen::ddeLinks.
class WindowDdeLink {
public:
    virtual ~WindowDdeLink() = default;

    // WM_DDE_INITIATE has reached the window.
    virtual void Initiate(const WINMSG& message) = 0;
};

// An in-place active object of a companion library; see screen::embeddedSite.
class EmbeddedSite {
public:
    // True to consume the message.
    virtual bool PreTranslate(MSG& message) = 0;
    // May make room for the object's own tools.
    virtual void AdjustClientRect(RECT& rect) = 0;
    virtual void WindowResized() = 0;
    // Its MDI window is activated or deactivated.
    virtual void Activate(bool active) = 0;

protected:
    ~EmbeddedSite() = default;
};

// The printers' side of PRINTERDIALOG and of the font dialog's printer fonts.
class PrinterService {
public:
    // The process-wide printer's dialog for the mode (0 print, 1 setup, 2 page setup). Pops the title, which shows
    // unless `noTitle`. Answers 1 when the user confirmed and the settings were taken.
    virtual int Dialog(int mode, bool noTitle) = 0;
    // The same for a report's own printer (modes 0 and 1); false when the report has none, and nothing was popped.
    virtual bool ReportDialog(reportscreen* report, int mode, bool noTitle, int& result) = 0;
    // An information context for the process-wide printer, which the caller deletes; null without a printer.
    virtual HDC CreateInformationContext() = 0;
    // A new device context of the process-wide printer, made from its settings as they stand, which the caller keeps
    // and deletes; null without a printer. madeAt is set to the generation of the settings it was made from.
    virtual HDC CreatePrinterDC(unsigned& madeAt)
    {
        madeAt = 0;
        return nullptr;
    }
    // The generation of the process-wide printer's settings: a device context made at another one is out of date.
    virtual unsigned PrinterGeneration() { return 0; }
    // The file that a print job goes to, or null for the printer itself.
    virtual const char* OutputFile() { return nullptr; }
    // Fills the page setup of the default printer without showing a dialog; false when there is none.
    virtual bool DefaultPageSetup(PAGESETUPDLGA& result)
    {
        result = {};
        return false;
    }

protected:
    ~PrinterService() = default;
};

inline PrinterService* printerService = nullptr;
