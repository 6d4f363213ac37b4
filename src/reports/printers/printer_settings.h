// Windows' own print settings: a PRINTDLGA whose DEVMODE and DEVNAMES live in movable global blocks that it owns.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include <optional>
#include <string>

// The page numbers that mean "not set", and a maximum that means "no upper limit".
constexpr WORD PageNotSet = 0xFFFF;
constexpr WORD NoPageLimit = 0xFFFE;

// Locks a global block for as long as it lives; the pointer is null for a null handle.
template <class Block>
class GlobalView {
public:
    explicit GlobalView(HGLOBAL handle)
        : handle_{handle}, data_{handle ? static_cast<Block*>(GlobalLock(handle)) : nullptr}
    {
    }
    ~GlobalView()
    {
        if (data_)
            GlobalUnlock(handle_);
    }
    GlobalView(const GlobalView&) = delete;
    GlobalView& operator=(const GlobalView&) = delete;

    Block* get() const { return data_; }
    Block* operator->() const { return data_; }
    Block& operator*() const { return *data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL handle_;
    Block* data_;
};

// The three texts of a DEVNAMES.
struct DeviceNames {
    std::string driver;
    std::string device;
    std::string port;
};

std::optional<DeviceNames> ReadDeviceNames(HGLOBAL names);
HGLOBAL MakeDeviceNames(const DeviceNames& names);
// A copy of a global block of the same size; null for null.
HGLOBAL CopyGlobal(HGLOBAL source);
// The DEVMODE's whole size as it claims it; 0 without one.
std::size_t DevModeSize(const DEVMODEA& mode);

// A copy of the settings with a DEVMODE and DEVNAMES of its own, and no device context.
PRINTDLGA CopyWithOwnBlocks(const PRINTDLGA& settings);
// Frees both blocks and marks the settings empty.
void FreeSettings(PRINTDLGA& settings);
bool HasSettings(const PRINTDLGA& settings);
// CreateICA or CreateDCA with the settings' names and DEVMODE; null without settings.
HDC CreateSettingsDC(const PRINTDLGA& settings, bool informationOnly);
// The same for other names or another DEVMODE than the settings'.
HDC CreateDeviceDC(HGLOBAL names, HGLOBAL mode, bool informationOnly);

// Paper size in tenths of a millimetre.
void PrinterPaperSize(const DEVMODEA* mode, int* width, int* length);
// Chooses among the printer's own papers one close to what the DEVMODE asks for, while SYSTEM{PROP:AutoPaper} is on.
void PrinterFitPaper(PRINTDLGA& settings);

// Copies and collation, by the driver when it can.
int PrinterGetCopies(const PRINTDLGA& settings, bool useDriver);
bool PrinterGetCollate(const PRINTDLGA& settings, bool useDriver);
void PrinterSetCopies(PRINTDLGA& settings, int copies, int driverCopies);
void PrinterSetCollate(PRINTDLGA& settings, bool on, bool driverCollates);

// The output file of print to file; null when output goes to the printer. May ask the user for a name.
const char* PrinterGetOutputFile(PRINTDLGA& settings);
// FILEDIALOG for the thread's output name; true when one was chosen.
bool PrinterAskOutputFile();
// The thread's 260-character output file name.
char* ThreadOutputName();
constexpr std::size_t OutputNameSize = MAX_PATH;
// Copies at most OutputNameSize - 1 characters, and always terminates.
void SetThreadOutputName(const char* name);
