// The system's rich-edit library, loaded once per process, and what the rich-text controls share of it: the name of
// the class they superclass, its cursors and the clipboard formats of formatted text.
#pragma once

#include <windows.h>

#include <cstdint>

namespace RichEditVersionCode {
enum : std::uint32_t { Version2 = 512, Version3 = 768, Unicode = 1024, Msftedit = 1040 };
}

// The registered formats, by index.
namespace RtfClipFormat {
enum : int { Rtf = 0, RtfWithoutObjects = 1, TextAndObjects = 2, EmbeddedObject = 3, LinkSource = 4, Count = 5 };
}

// Loads the library on first use; raises the run-time error when neither library loads.
void EnsureRichEditLibrary();
std::uint32_t RichEditLibraryVersion();
const char* RichEditClassName();
HCURSOR SelectionBarCursor();
HCURSOR LinkCursor();

// Registers the formats on first use. An index outside 0..4 gives 0.
UINT RtfClipboardFormat(int index);
void RegisterRtfClipboardFormats();

// From the file version of the older library: 512 up to 5.0, 768 from 5.1 on.
std::uint32_t VersionFromFileVersion(std::uint32_t fileVersionHigh);
