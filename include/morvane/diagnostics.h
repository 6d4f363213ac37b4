// Describing faults: the view of an exception that a last-chance hook gets, fault texts and call stacks, and the
// diagnostic log. None of these touches the value stack or the error state unless it says so.
#pragma once

#include <morvane/api.h>

#include <windows.h>

#include <cstdint>

class DynStr;

// The exception that reached the run-time's report, as SYSTEM{PROP:LastChanceHook} receives it. The hook answers
// above 0 to abandon the guarded body silently, below 0 to resume a continuable exception at the fault, and 0 for
// the exception dialog.
class ExceptionInfo {
public:
    virtual CONTEXT* MOR_CDECL ContextRecord() = 0;
    virtual EXCEPTION_RECORD* MOR_CDECL ExceptionRecord() = 0;
    // 0 EAX, 1 ECX, 2 EDX, 3 EBX, 4 ESI, 5 EDI, 6 EIP, 7 ESP, 8 EBP; 0 for any other index.
    virtual DWORD MOR_CDECL Register(int index) = 0;
    // 0 SS, 1 CS, 2 DS, 3 ES, 4 FS, 5 GS; 0 for any other index.
    virtual DWORD MOR_CDECL SegmentRegister(int index) = 0;
    virtual DWORD MOR_CDECL Flags() = 0;
    // ST(index) of the saved floating-point area; 0.0 for an index of 8 or more.
    virtual double MOR_CDECL FpuRegister(std::uint8_t index) = 0;
    virtual DWORD MOR_CDECL FpuControlWord() = 0;
    virtual DWORD MOR_CDECL FpuStatusWord() = 0;
    virtual DWORD MOR_CDECL ExceptionCode() = 0;
    virtual DWORD MOR_CDECL ExceptionFlags() = 0;
    virtual void* MOR_CDECL ExceptionAddress() = 0;
    virtual DWORD MOR_CDECL ParameterCount() = 0;
    // Counted from 1; 0 for 0 or a number above the count.
    virtual ULONG_PTR MOR_CDECL Parameter(DWORD number) = 0;
    virtual DWORD MOR_CDECL LinearAddress(int segment, DWORD offset) = 0;
    // Copies up to count bytes and answers how many could be read before a fault stopped the copy.
    virtual DWORD MOR_CDECL ReadMemory(const void* address, void* buffer, DWORD count) = 0;
    // Writes the exception's log file. Without a name the log is named after the date and time, in DataPath, and
    // a message box tells where it went.
    virtual void MOR_CDECL WriteLog(const char* fileName) = 0;
    // Null or empty restores "Close Application", which cannot be hidden.
    virtual void MOR_CDECL SetCloseApplicationCaption(const char* text) = 0;
    // For the other buttons null hides the button, empty restores its caption, and any other text is cut to 39
    // characters.
    virtual void MOR_CDECL SetCloseThreadCaption(const char* text) = 0;
    virtual void MOR_CDECL SetInvokeDebuggerCaption(const char* text) = 0;
    virtual void MOR_CDECL SetDebugBreakCaption(const char* text) = 0;
    virtual void MOR_CDECL SetContinueCaption(const char* text) = 0;
    virtual void MOR_CDECL SetLogInfoCaption(const char* text) = 0;

protected:
    ~ExceptionInfo() = default;
};

// Stores in *text the description of one of the commonest exception codes and answers 0; answers 1, leaving *text
// alone, for any other code.
MOR_API int Fault$GetExceptionString(unsigned long code, char** text);

// The module, 1-based section and offset in that section of a code address. False when no loaded module's section
// holds it.
MOR_API bool Fault$GetLogicalAddress(void* address, char* moduleName, unsigned long nameSize, unsigned long& section,
                                     unsigned long& offset);

// Appends a line for each frame of the chain that starts at the context's EIP and EBP: code address, frame, section,
// offset and module.
MOR_API void Fault$GetCallStack(CONTEXT* context, DynStr& out);

// Writes the message and the caller's call chain to the diagnostic log.
MOR_API void TraceCallChain(const char* message);

// Fills the count entries with the return addresses of the caller's chain of frames, and zeros after its end.
MOR_API void WalkStack(unsigned long* addresses, int count);

// These remain for compiled programs of older versions and do nothing, or answer 0.
MOR_API void GetMapAddress();
MOR_API void Wsl$DumpLeaked();
MOR_API void Wsl$CheckActiveHeap();
MOR_API void Wsl$MarkMem();
MOR_API void Wsl$SetLeakChecking(int on);
MOR_API long Wsl$GetHeapSegUsed();
MOR_API long Wsl$GetHeapNumUsed();
MOR_API long Wsl$GetHeapUsed();
MOR_API int Wsl$GetLeakChecking();

// The diagnostic log. Each line is written whole under a lock, to the file "M100LOG.TXT" in the current directory
// unless another name is set, and to the device AUX as well when WIN.INI's [Morvane 10.0 Tracing] auxtrace is set.
// The first line after the start or after a change of name replaces the file.

// Writes the name of a window message, private message or event (EVENT value + 0xA000), or its number as "%#.4x".
// The buffer holds 100 bytes.
MOR_API void WslDebug$NameMessage(char* buffer, unsigned number);
// Formats as wsprintf does; a null format writes the first further argument unchanged. Texts of 255 characters or
// more are cut and reported as a failed assertion.
MOR_API void WslDebug$Diagnostic(const char* format, ...);
// The first call in the process writes the failure to the log and raises run-time error 501 with it; later calls
// do nothing.
MOR_API void WslDebug$AssertFailed(const char* expression, const char* file, int line);
// At most 255 characters; an empty name stops the log. The next line creates the new file afresh.
MOR_API void WslDebug$SetLogFile(const char* name);
// Writes EVENT(), the field's name and FIELD().
MOR_API void WslDebug$PrintEvent();
MOR_API void WslDebug$PrintLine();
MOR_API void WslDebug$PrintHex(unsigned long value);
// Pops a text of at most 255 characters from the value stack and writes it as it is.
MOR_API void WslDebug$Print();
// Writes a window message, with the WINDOWPOS of a position change. Cursor and mouse-move messages are left out.
MOR_API void WslDebug$DumpMessage(const char* prefix, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
