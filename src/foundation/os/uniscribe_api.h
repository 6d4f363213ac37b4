// The system's layout of complex scripts, where there is one.
#pragma once

#include <windows.h>

#include <usp10.h>

struct UniscribeApi {
    decltype(&ScriptStringAnalyse) Analyse;
    decltype(&ScriptStringFree) Free;
    decltype(&ScriptString_pSize) Size;
    decltype(&ScriptStringCPtoX) CPtoX;
    decltype(&ScriptStringXtoCP) XtoCP;
    decltype(&ScriptStringOut) Out;

    // Null when the system has none. It is looked for once, and stays loaded. Each call runs under the lock of the
    // system's text layout.
    static const UniscribeApi* Load();
};
