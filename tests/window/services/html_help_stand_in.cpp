// Stands in for the system's HTML Help library, which the test program's folder holds, and tells what it was asked.
#include <windows.h>

#include <string>
#include <utility>

namespace {

std::string recorded;

// HH_FTS_QUERY with ANSI texts.
struct FullTextQuery {
    int size;
    BOOL unicode;
    const char* query;
    LONG proximity;
    BOOL stemmed;
    BOOL titlesOnly;
    BOOL execute;
    const char* window;
};

} // namespace

extern "C" __declspec(dllexport) HWND WINAPI HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR data)
{
    recorded += std::to_string(command) + " " + (file ? file : "<null>") + " " +
                (caller == GetDesktopWindow() ? "desktop"
                 : caller                     ? "window"
                                              : "none");
    if (command == 2 && data)
        recorded += std::string{" ["} + reinterpret_cast<const char*>(data) + "]";
    if (command == 3) {
        const auto& query = *reinterpret_cast<const FullTextQuery*>(data);
        recorded += " {" + std::to_string(query.size) + " " + query.query + " " + std::to_string(query.proximity) +
                    " " + std::to_string(query.execute) + std::to_string(query.unicode) +
                    std::to_string(query.stemmed) + std::to_string(query.titlesOnly) + "}";
    }
    recorded += ";";
    return GetDesktopWindow();
}

extern "C" __declspec(dllexport) const char* TakeRecorded()
{
    static std::string taken;
    taken = std::exchange(recorded, {});
    return taken.c_str();
}
