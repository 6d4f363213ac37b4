// The process-wide printer: the target of PRINTER{prop}, its settings, its device contexts and its dialogs.
#pragma once

#include "foundation/support/owned.h"
#include "foundation/threads/ranked_lock.h"
#include "reports/printers/printer_settings.h"

#include <morvane/property.h>

// Every thread reaches it: its settings, page setup, driver capabilities and generation are read and changed only under
// its lock, which is held over the system's printer functions alone (no dialog, no program code, no run-time error),
// and another thread gets a copy of them. Its dialogs work on such a copy, which takes the settings' place when
// confirmed.
class PrinterObject final : public oldproperty {
public:
    PrinterObject();
    ~PrinterObject() override;

    // Made on first use and kept for the process.
    static PrinterObject& Instance();
    // Destroys the object at the end of the library.
    static void Destroy();

    bool SetProperty(int prop, const char* value) override;
    bool SetVarProperty(int prop, Ufo* value) override;
    bool GetProperty(int prop) const override;

    // Mode 0 print, 1 setup, 2 page setup; pops the title. 1 when confirmed. The page setup answered, confirmed or
    // not, is copied into pageSetupAnswered when it is given.
    int Dialog(int mode, bool titleAbsent, bool returnDefault, PAGESETUPDLGA* pageSetupAnswered = nullptr);

    // Copies the settings with blocks of their own into target, when it is given; answers 0 or the common-dialog error.
    DWORD CopySettings(PRINTDLGA* target);
    // A new information context of the printer, owned by the caller; null without a printer.
    HDC CreateInformationContext();
    // The calling thread's device context of the printer, which stays the thread's (see PrinterGetDC).
    HDC ThreadDC();
    // A new device context of the printer, owned by the caller, and the generation of the settings it was made from;
    // null without a printer.
    HDC CreateDeviceContext(unsigned& madeAt);
    // The generation of the settings: a device context made at another one is out of date.
    unsigned Generation() const;

private:
    // Under the lock. Fetches the default printer's settings when there are none, and drops settings that no longer
    // work. Answers 0, or the common-dialog error; a failure that must be reported as a run-time error leaves its code
    // in unexpected, which the caller reports once it has let the lock go.
    DWORD EnsureSettings(DWORD extraFlags, std::optional<DWORD>& unexpected);
    // Reports the failure that EnsureSettings left, as a run-time error; called with the lock let go.
    static void ReportUnexpected(const std::optional<DWORD>& code);
    // Under the lock: the settings changed, so every thread's device context is made again at its next use.
    void SettingsChanged();
    bool AfterSet(bool handled);
    int PageSetup(bool returnDefault, const char* caption, PAGESETUPDLGA* answered);

    mutable RankedLock lock_{LockRank::Printer, "the printer's settings"};
    PRINTDLGA settings{};
    PAGESETUPDLGA pageSetup{};
    WORD driverCopies = 0;
    BYTE driverCollates = 0;
    // Raised at every change of the settings, under the lock; a thread's device context made at an older one is made
    // again. It is the process's, not the object's, so that a thread's context never outlives an object made anew.
    static inline unsigned generation = 0;
};

// What PRINTER properties and a report's printer properties share: they read and change one PRINTDLGA.
struct PrinterSettingsAccess {
    PRINTDLGA& settings;
    int driverCopies;
    bool driverCollates;
};

// The calling thread's device context of the process printer; null without a printer. The printer object keeps one for
// each thread that asks, made from the settings as they stand; the thread keeps using it until it asks again after the
// settings changed, when it gets a new one and the old one goes, or until it ends. No thread deletes or uses another's.
HDC PrinterGetDC();
// A new information context of the process printer, owned by the caller.
HDC PrinterCreateIC();
// A new device context of the process printer, made from its settings as they stand and owned by the caller, who may
// keep it as long as it likes: no change of the settings deletes it. madeAt is set to the generation of the settings
// it was made from, which PrinterGeneration answers until they change again. Null without a printer.
HDC PrinterCreateDC(unsigned& madeAt);
// The generation of the process printer's settings, which moves at each change of them.
unsigned PrinterGeneration();
// The process printer's print-to-file name, fetching its settings first; null for the printer itself or without one.
// It may ask the user for the name, over a copy of the settings.
const char* PrinterGetOutputFile();
// Copies the process printer's settings with blocks of their own into target; answers 0 or the common-dialog error.
DWORD PrinterCopySettings(PRINTDLGA* target);

// Makes the printer named, or numbered, by the text the settings' printer; true when the settings changed.
bool PrinterSelect(PRINTDLGA& settings, const char* text);
// Keeps the new port only when the printer accepts it; true when the settings changed.
bool PrinterSetPort(PRINTDLGA& settings, const char* port);

// The printer numbers 0x7B01 to 0x7B2E on any settings, answered on the value stack; false for other numbers.
bool GetPrinterNumber(const PrinterSettingsAccess& access, int prop);
// changedPrinter tells that another printer or port was chosen, whose driver must be asked again.
bool SetPrinterNumber(PrinterSettingsAccess access, int prop, const char* value, bool& changedPrinter);
// PROP:DevMode from a variable's bytes. Keeps the old DEVMODE unless the new one is whole and a printer accepts it.
bool SetDevModeFromBytes(PRINTDLGA& settings, const char* bytes, std::size_t size);

// Reads the driver's copies and collation for the settings' printer.
void ReadCapabilities(const PRINTDLGA& settings, WORD& copies, BYTE& collates);
// The print or print-setup dialog over any settings.
int PrintSetupDialog(PRINTDLGA& settings, int mode, int driverCopies, bool driverCollates, bool returnDefault,
                     const char* title);
// Pops the title as the dialogs take it; null when it is absent.
std::optional<std::string> PopDialogTitle(bool titleAbsent);
// Asks for the output name when PD_PRINTTOFILE is set, and clears it when none is chosen.
void ConfirmPrintToFile(PRINTDLGA& settings);
