#include "foundation/diagnostics/debugger_start.h"

#include "foundation/os/os_version.h"
#include "foundation/os/system_message.h"
#include "foundation/support/owned.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr char aeDebugKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
constexpr char debuggerValue[] = "Debugger";
constexpr long noCommand = -1;
constexpr long commandTooLong = ERROR_BUFFER_OVERFLOW;
constexpr unsigned commandRoom = 296;
constexpr DWORD pollInterval = 10;
constexpr DWORD processFlags = CREATE_NEW_CONSOLE | CREATE_PRESERVE_CODE_AUTHZ_LEVEL;
constexpr int firstVersionWithAccountControl = 6;

void* ProcessHeapAlloc(std::size_t size)
{
    return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

void ProcessHeapFree(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

void RestoreGroups(DebuggerState& state)
{
    if (state.admin != DebuggerState::Disabled)
        return;
    if (state.groups && state.token != INVALID_HANDLE_VALUE)
        AdjustTokenGroups(state.token, FALSE, state.groups, 0, nullptr, nullptr);
    state.admin = DebuggerState::NotUsable;
}

DebuggerState::Admin FindAdministrators(DebuggerState& state)
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    if (!state.administrators &&
        !AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &state.administrators))
        return DebuggerState::NotUsable;
    if (state.token == INVALID_HANDLE_VALUE &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_ADJUST_GROUPS, &state.token)) {
        state.token = INVALID_HANDLE_VALUE;
        return DebuggerState::NotUsable;
    }
    DWORD size = 0;
    if (!state.groups) {
        if (GetTokenInformation(state.token, TokenGroups, nullptr, 0, &size) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
            return DebuggerState::NotUsable;
        state.groups = static_cast<TOKEN_GROUPS*>(GlobalAlloc(GPTR, size));
        if (!state.groups || !GetTokenInformation(state.token, TokenGroups, state.groups, size, &size))
            return DebuggerState::NotUsable;
    }

    DebuggerState::Admin found = DebuggerState::NotUsable;
    for (DWORD index = 0; index < state.groups->GroupCount; ++index) {
        SID_AND_ATTRIBUTES& group = state.groups->Groups[index];
        if (!EqualSid(group.Sid, state.administrators))
            continue;
        if (!state.matchingGroup)
            state.matchingGroup = &group;
        if (group.Attributes & SE_GROUP_ENABLED)
            return DebuggerState::Usable;
        found = DebuggerState::Disabled;
    }
    return found;
}

// The stored groups stay as they were, so that the release can put them back.
DebuggerState::Admin EnableAdministrators(DebuggerState& state)
{
    TOKEN_GROUPS enabled{};
    enabled.GroupCount = 1;
    enabled.Groups[0].Sid = state.matchingGroup->Sid;
    enabled.Groups[0].Attributes = state.matchingGroup->Attributes | SE_GROUP_ENABLED;
    if (!AdjustTokenGroups(state.token, FALSE, &enabled, 0, nullptr, nullptr) || GetLastError() != ERROR_SUCCESS)
        return DebuggerState::NotUsable;
    return DebuggerState::Usable;
}

long ReadCommand(DebuggerState& state)
{
    HKEY opened = nullptr;
    if (const LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, aeDebugKey, 0, KEY_READ, &opened))
        return error;
    Owned<HKEY> key{opened};
    DWORD type = 0;
    DWORD size = 0;
    LONG error = RegQueryValueExA(key.get(), debuggerValue, nullptr, &type, nullptr, &size);
    if ((error != ERROR_SUCCESS && error != ERROR_MORE_DATA) || size == 0)
        return noCommand;
    auto* command = static_cast<char*>(ProcessHeapAlloc(size + 1));
    if (!command)
        return ERROR_NOT_ENOUGH_MEMORY;
    error = RegQueryValueExA(key.get(), debuggerValue, nullptr, &type, reinterpret_cast<BYTE*>(command), &size);
    key.reset();
    if (error == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && (size == 0 || !command[0]))
        error = noCommand;
    if (error != ERROR_SUCCESS) {
        ProcessHeapFree(command);
        return error;
    }
    if (type == REG_EXPAND_SZ) {
        const DWORD needed = ExpandEnvironmentStringsA(command, nullptr, 0);
        if (auto* expanded = needed ? static_cast<char*>(ProcessHeapAlloc(needed + 1)) : nullptr) {
            ExpandEnvironmentStringsA(command, expanded, needed);
            ProcessHeapFree(std::exchange(command, expanded));
        }
    }
    state.command = command;
    return 0;
}

// Whether no width or precision of a number field passes the whole line, which could never hold it.
bool FitsTheLine(std::string_view field)
{
    unsigned long number = 0;
    for (const char character : field) {
        if (!std::isdigit(static_cast<unsigned char>(character))) {
            number = 0;
            continue;
        }
        number = number * 10 + (character - '0');
        if (number >= commandRoom)
            return false;
    }
    return true;
}

// The registered command is a format for the process id and the event handle. Only whole-number fields are filled
// in: a field for a text would read a number as an address.
bool FormatCommand(const char* command, DWORD processId, HANDLE event, char (&line)[commandRoom])
{
    const unsigned long values[] = {processId, reinterpret_cast<unsigned long>(event)};
    std::size_t used = 0;
    std::size_t nextValue = 0;
    const auto put = [&](std::string_view text) {
        if (text.size() >= commandRoom - used)
            return false;
        std::memcpy(line + used, text.data(), text.size());
        used += text.size();
        return true;
    };
    for (const char* at = command; *at;) {
        if (*at != '%') {
            if (!put({at++, 1}))
                return false;
            continue;
        }
        const char* field = at++;
        if (*at == '%') {
            ++at;
            if (!put("%"))
                return false;
            continue;
        }
        while (*at && std::strchr("-+ #0123456789", *at))
            ++at;
        if (*at == 'l')
            ++at;
        if (!*at || !std::strchr("dilouxX", *at) || nextValue == std::size(values))
            return false;
        char format[24];
        const std::size_t length = at - field + 1;
        // Room for the field, the 'l' that may be added and the terminator.
        if (length + 2 > sizeof format || !FitsTheLine({field, length}))
            return false;
        std::memcpy(format, field, length);
        format[length] = '\0';
        if (format[length - 2] != 'l') {
            format[length] = format[length - 1];
            format[length - 1] = 'l';
            format[length + 1] = '\0';
        }
        char number[32];
        std::snprintf(number, sizeof number, format, values[nextValue++]);
        if (!put(number))
            return false;
        ++at;
    }
    line[used] = '\0';
    return true;
}

void TellFailure(long error)
{
    std::string text = SystemMessage(error);
    if (text.empty())
        text = "Error " + std::to_string(error);
    MessageBoxA(nullptr, text.c_str(), "Unable to invoke debugger", MB_ICONEXCLAMATION);
}

long StartAndWait(const char* commandLine, HANDLE event)
{
    char line[commandRoom];
    std::strcpy(line, commandLine);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, processFlags, nullptr, nullptr, &startup, &process))
        return static_cast<long>(GetLastError());
    BOOL attached = FALSE;
    {
        const Owned<HANDLE> thread{process.hThread};
        const Owned<HANDLE> debugger{process.hProcess};
        for (;;) {
            CheckRemoteDebuggerPresent(GetCurrentProcess(), &attached);
            if (attached || WaitForSingleObject(debugger.get(), pollInterval) == WAIT_OBJECT_0)
                break;
        }
    }
    if (attached)
        WaitForSingleObject(event, INFINITE);
    return 0;
}

} // namespace

void DebuggerState::Release()
{
    RestoreGroups(*this);
    if (groups)
        GlobalFree(std::exchange(groups, nullptr));
    matchingGroup = nullptr;
    Discard(std::exchange(token, INVALID_HANDLE_VALUE));
    if (administrators)
        FreeSid(std::exchange(administrators, nullptr));
    ProcessHeapFree(std::exchange(command, nullptr));
}

bool Debugger$CanUseAdmin(DebuggerState* state)
{
    if (!state)
        return false;
    if (WindowsVersionCode() < firstVersionWithAccountControl) {
        state->admin = DebuggerState::Usable;
        return true;
    }
    if (state->admin == DebuggerState::NotUsable)
        state->admin = FindAdministrators(*state);
    if (state->admin == DebuggerState::Disabled)
        return EnableAdministrators(*state) == DebuggerState::Usable;
    return state->admin == DebuggerState::Usable;
}

long Debugger$ReadAeDebug(DebuggerState* state)
{
    if (!state)
        return noCommand;
    return state->command ? 0 : ReadCommand(*state);
}

long Debugger$Invoke(DebuggerState* state)
{
    if (!state || !state->command)
        return noCommand;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE event = CreateEventA(&inherited, TRUE, FALSE, nullptr);
    long result = event ? 0 : static_cast<long>(GetLastError());
    char line[commandRoom] = "";
    if (event && !FormatCommand(state->command, GetCurrentProcessId(), event, line))
        result = commandTooLong;
    if (result == 0)
        result = StartAndWait(line, event);
    Discard(event);
    RestoreGroups(*state);
    if (result != 0)
        TellFailure(result);
    return result;
}
