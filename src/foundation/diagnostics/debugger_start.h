// Starting the debugger that the system registers for just-in-time debugging.
#pragma once

#include <windows.h>

// Lives on the stack of the dialog code, for one dialog. Releasing it undoes a group that it enabled.
struct DebuggerState {
    enum Admin : int { NotUsable, Disabled, Usable };

    DebuggerState() = default;
    DebuggerState(const DebuggerState&) = delete;
    ~DebuggerState() { Release(); }

    void Release();

    HANDLE token = INVALID_HANDLE_VALUE;
    PSID administrators = nullptr;
    SID_AND_ATTRIBUTES* matchingGroup = nullptr;
    TOKEN_GROUPS* groups = nullptr;
    Admin admin = NotUsable;
    char* command = nullptr;
};

// Whether the process can use administrator rights, enabling the group when it is there but disabled.
bool Debugger$CanUseAdmin(DebuggerState* state);
// 0 when the state holds the debugger's command, else an error number (-1 for a missing or empty value).
long Debugger$ReadAeDebug(DebuggerState* state);
// 0 when the debugger started and has attached or ended, else an error number, -1 when there is no command. An
// error is also told in a message box.
long Debugger$Invoke(DebuggerState* state);
