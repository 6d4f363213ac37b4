// The process-wide printer: the target of PRINTER{prop}, its settings, its shared device context and its dialogs.
#pragma once

#include "foundation/support/owned.h"
#include "reports/printers/printer_settings.h"

#include <morvane/property.h>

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

    // Fetches the default printer's settings when there are none, and drops settings that no longer work.
    // Answers the common-dialog error, 0 when settings exist.
    DWORD PrinterEnsureSettings(DWORD extraFlags = 0);
    // Mode 0 print, 1 setup, 2 page setup; pops the title. 1 when confirmed.
    int Dialog(int mode, bool titleAbsent, bool returnDefault);

    void ReadDriverCapabilities();
    void DropCachedDC();

    PRINTDLGA settings{};
    PAGESETUPDLGA pageSetup{};
    Owned<HDC> printerDC;
    WORD driverCopies = 0;
    BYTE driverCollates = 0;

private:
    bool AfterSet(bool handled);
};

// What PRINTER properties and a report's printer properties share: they read and change one PRINTDLGA.
struct PrinterSettingsAccess {
    PRINTDLGA& settings;
    int driverCopies;
    bool driverCollates;
};

// The process printer's device context, owned by the printer object; null without a printer.
HDC PrinterGetDC();
// A new information context of the process printer, owned by the caller.
HDC PrinterCreateIC();
// The process printer's print-to-file name, fetching its settings first; null for the printer itself or without one.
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
