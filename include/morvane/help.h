// Help for windows and controls: the thread's help file and the engines that show help.
#pragma once

#include <morvane/api.h>

#include <windows.h>

// The run-time's own numbering of what help is to show.
namespace HelpCommand {
enum : int { Close, Key, Index, Contents, Search, HelpOnHelp };
}

// An engine that shows help for the files that it accepts, as SYSTEM{PROP:HelpEngine, n} installs one. A key that
// begins with "~" names a topic rather than a keyword.
class HelpEngine {
public:
    // Non-zero for the extension of the files that it shows: the text after the last ".", in any case.
    virtual int MOR_CDECL Accepts(const char* extension) = 0;
    // Non-zero when the help appeared. The key may be null.
    virtual int MOR_CDECL Show(int command, HWND window, const char* file, const char* key) = 0;
};

// HELP: the calling thread's help file; empty or null for none. Its engine is chosen by its extension.
MOR_API void WslHelp$SetHelpFile(const char* file);
// Copies the calling thread's help file, or the empty text, into the buffer of `size` bytes.
MOR_API void WslHelp$GetHelpFile(unsigned size, char* buffer);
