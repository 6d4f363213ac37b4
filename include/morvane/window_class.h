// The Windows classes that the library registers, each on first use, and how their windows find their objects.
#pragma once

#include <morvane/winmsg.h>

#include <atomic>

// The icons of a window's class. Where the name is empty or does not load, they are SYSTEM's or the library's.
struct MOR_CLASS ClassIcons {
    static ClassIcons Load(const char* name);
    void Destroy() const;

    HICON largeIcon = nullptr;
    HICON smallIcon = nullptr;
};

// The arrow where the name is empty or does not load.
MOR_CLASS HCURSOR LoadClassCursor(const char* name);

class MOR_CLASS classbase {
public:
    constexpr classbase() = default;
    classbase(const classbase&) = delete;
    classbase& operator=(const classbase&) = delete;
    ~classbase();

    // True when the caller is the one to register the class; it waits while another thread is doing so.
    bool Claim();
    // Run-time error 501 on failure.
    bool Register(const WNDCLASSEXA& description);
    bool GetInfo(WNDCLASSEXA& description) const;
    // Also destroys the class's icons and cursor.
    void Unregister();

    // A new class for one window. Where a name is empty or does not load, the defaults serve.
    bool RegisterScreenClass(WNDPROC procedure, const char* iconName, const char* cursorName);

    // What CreateWindowEx needs.
    const char* ClassName() const { return MAKEINTATOM(atom); }
    static HINSTANCE Instance();

protected:
    enum class State { Registering = -1, None, Registered, BaseClass };

    // Ends a registration, waking the threads that wait to claim a class.
    void Settle(State settled);

    std::atomic<State> state = State::None;
    HINSTANCE instance = nullptr;

public:
    ATOM atom = 0;
};

// A class whose windows carry an object. It may be a superclass of one of the system's.
class MOR_CLASS classinfo : public classbase {
public:
    // Registers "prefix_0<instance>H" and answers true, the first time. The base class may be null; without a
    // procedure it is used as it stands. Run-time error 502 when Windows does not know it.
    bool init(const char* prefix, WNDPROC procedure, const char* baseClass, unsigned style);

    void SetThisPtr(HWND window, void* object) const;
    void* GetThisPtr(HWND window) const;

    int objectSlot = 0; // in the window's extra bytes
    WNDPROC baseProcedure = nullptr;
    WNDPROC ownProcedure = nullptr;
};

// Has the base class's procedure, or DefWindowProc, handle the message.
MOR_CLASS void DefaultMessage(const classinfo& info, WINMSG& message);

// The class of a control type. Its windows are created with the `control*` as their creation parameter.
class MOR_CLASS ctlclassinfo : public classinfo {
public:
    // The body of the window procedure: the input tracker, then the control, then the default processing.
    void docallback(WINMSG& message);

    std::uint32_t reserved = 0; // kept for the layout; nothing reads it
};

// The window procedure for a static ctlclassinfo: info.init("MorButton", ControlProcedure<info>, "button", 0).
template <ctlclassinfo& info>
LRESULT CALLBACK ControlProcedure(HWND window, UINT id, WPARAM wParam, LPARAM lParam)
{
    WINMSG message{window, id, wParam, lParam};
    info.docallback(message);
    return message.result;
}

// The class of one of the library's service windows.
class MOR_CLASS wndclassinfo : public classbase {
public:
    // True when the class is registered, now or already.
    bool Register();

protected:
    // Fills the procedure, name, style and extra bytes into an empty description.
    virtual void FillClass(WNDCLASSEXA& description) = 0;
};
