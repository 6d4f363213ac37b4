// File names on their way to and from the system's file functions, which may work in the OEM code page.
#pragma once

#include <morvane/os_files.h>

#include <cstring>
#include <windows.h>

// Answers the thread's last error and clears it.
inline OsError TakeLastError()
{
    const DWORD error = GetLastError();
    SetLastError(ERROR_SUCCESS);
    return error;
}

inline OsError ErrorUnless(bool succeeded)
{
    return succeeded ? ERROR_SUCCESS : TakeLastError();
}

// An ANSI name in the code page of the file functions. Null is the empty name.
class SystemName {
public:
    explicit SystemName(const char* name) : fits_(!name || std::strlen(name) < MAX_PATH)
    {
        if (!name || !fits_)
            return;
        if (AreFileApisANSI())
            std::strcpy(text_, name);
        else
            CharToOemA(name, text_);
    }

    bool Fits() const { return fits_; }
    const char* Text() const { return text_; }

    // Runs a system call that takes the name and answers whether it succeeded.
    template <class Call>
    OsError Apply(Call call) const
    {
        return fits_ ? ErrorUnless(call(text_)) : ERROR_BUFFER_OVERFLOW;
    }

private:
    bool fits_;
    char text_[MAX_PATH] = {};
};

// Converts in place a name that a file function answered.
inline void SystemNameToAnsi(char* name)
{
    if (!AreFileApisANSI())
        OemToCharA(name, name);
}

// Whether attributes that were read are those of something that is there.
inline bool IsPresent(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_OFFLINE);
}
