// The tip window that the library makes for the controls of a thread.
#pragma once

#include <windows.h>

#include <string>

struct TipSearch {
    bool shownOnly;
    HWND found = nullptr;
};

inline BOOL CALLBACK NoteTip(HWND window, LPARAM search)
{
    auto& wanted = *reinterpret_cast<TipSearch*>(search);
    char name[64]{};
    GetClassNameA(window, name, sizeof name);
    if ((wanted.shownOnly && !IsWindowVisible(window)) || !std::string(name).starts_with("MorToolTip"))
        return TRUE;
    wanted.found = window;
    return FALSE;
}

// This thread's tip window, once it exists or once it shows; null before.
inline HWND FindTip(bool shownOnly)
{
    TipSearch search{shownOnly};
    EnumThreadWindows(GetCurrentThreadId(), NoteTip, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline HWND ShownTip()
{
    return FindTip(true);
}
