/*
 * Installs a PostScript printer for the test process and hands out temporary file names. Install
 * writes the printer description to a temporary file, registers a driver that reads it, adds a
 * printer on that driver, and proves it with a trial job before making it the default. If the
 * trial is refused, it switches the print processor and tries once more. The public function keeps
 * the first outcome for the whole process.
 */
#include "support/printer/postscript_printer.h"

#include <windows.h>
#include <winspool.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr char printerName[] = "Morvane Test PostScript";
// Must spell the same name as the narrow constant: the driver is registered under that one and the
// printer looks it up by this one.
constexpr wchar_t printerNameWide[] = L"Morvane Test PostScript";
constexpr char driverFile[] = "wineps.drv";
constexpr char driversProcessor[] = "wineps";

constexpr char description[] = R"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "MORTEST.PPD"
*Manufacturer: "Morvane"
*Product: "(Morvane Test)"
*ModelName: "Morvane Test PostScript"
*ShortNickName: "Morvane Test PostScript"
*NickName: "Morvane Test PostScript"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*DefaultResolution: 300dpi
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 36 594 756"
*ImageableArea A4/A4: "18 36 577 806"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
)ppd";

// Whether a job starts on the printer as a report's does.
bool TakesAJob()
{
    const HDC printer = CreateDCA(nullptr, printerName, nullptr, nullptr);
    if (!printer)
        return false;
    const std::string output = TemporaryName("try");
    DOCINFOA job{};
    job.cbSize = sizeof job;
    job.lpszDocName = "Trial";
    job.lpszOutput = output.c_str();
    // StartDocA answers a positive job number, and zero or less on failure, so only a started job
    // is aborted.
    const bool started = StartDocA(printer, &job) > 0;
    if (started)
        AbortDoc(printer);
    DeleteDC(printer);
    DeleteFileA(output.c_str());
    return started;
}

// Some systems spool a job for the driver as an enhanced metafile, which the standard print processor refuses; the
// PostScript driver then brings the processor that plays it.
bool UseTheDriversProcessor()
{
    HANDLE printer;
    // Changing a printer's settings needs administer access, which a handle opened with default
    // access may lack.
    PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(const_cast<char*>(printerName), &printer, &access))
        return false;
    DWORD size = 0;
    // This call has no buffer and only reports the bytes needed; the second one fills the
    // settings, whose strings lie in that same buffer.
    GetPrinterA(printer, 2, nullptr, 0, &size);
    std::vector<BYTE> settings(size);
    bool changed = GetPrinterA(printer, 2, settings.data(), size, &size);
    if (changed) {
        auto& info = *reinterpret_cast<PRINTER_INFO_2A*>(settings.data());
        info.pPrintProcessor = const_cast<char*>(driversProcessor);
        changed = SetPrinterA(printer, 2, settings.data(), 0);
    }
    ClosePrinter(printer);
    return changed;
}

std::string Install()
{
    const std::string ppd = TemporaryName("ppd");
    // The unnamed stream closes at the end of this statement, so the description is fully written
    // before the driver is added.
    std::ofstream{ppd, std::ios::binary} << description;

    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(printerName);
    driver.pDriverPath = const_cast<char*>(driverFile);
    driver.pConfigFile = const_cast<char*>(driverFile);
    driver.pDataFile = const_cast<char*>(ppd.c_str());
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver),
                             APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY))
        return {};

    // The wide form: this system's narrow one converts the names on one heap and frees them on another, which a run
    // with heap checks reports as a fault of the program's.
    PRINTER_INFO_2W printer{};
    printer.pPrinterName = const_cast<wchar_t*>(printerNameWide);
    printer.pPortName = const_cast<wchar_t*>(L"FILE:");
    printer.pDriverName = const_cast<wchar_t*>(printerNameWide);
    printer.pPrintProcessor = const_cast<wchar_t*>(L"WinPrint");
    printer.pDatatype = const_cast<wchar_t*>(L"RAW");
    const HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
    if (!added)
        return {};
    ClosePrinter(added);
    // A first trial that starts leaves the processor alone; a refused one needs both the switch
    // and a second trial to succeed.
    if (!TakesAJob() && !(UseTheDriversProcessor() && TakesAJob()))
        return {};
    return SetDefaultPrinterA(printerName) ? printerName : "";
}

} // namespace

std::string InstallPostScriptPrinter()
{
    // A failed installation is kept too: later calls answer the same empty name without trying
    // again.
    static const std::string installed = Install();
    return installed;
}

std::string TemporaryName(const std::string& prefix)
{
    char directory[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    // With 0 as the number, the system picks an unused name and creates an empty file there, which
    // the caller has to delete.
    GetTempPathA(sizeof directory, directory);
    GetTempFileNameA(directory, prefix.c_str(), 0, name);
    return name;
}
