// Each thread's help: its help file, the engine for it and its keyboard hook for F1 and aliased keys.
#pragma once

#include "foundation/threads/thread_record.h"

#include <morvane/help.h>

#include <optional>
#include <string>
#include <string_view>

class HelpState final : public ThreadService {
public:
    static constexpr auto recordField = &THREAD::helpState;

    HelpState() = default;
    // A started thread begins with its creator's file and engine, and a hook of its own.
    HelpState(const HelpState& creator);
    ~HelpState() override;

    ThreadService* CopyFor(THREAD&) const override;

    // The calling thread's state, made on first use; a thread without a record raises NoThreadRecord.
    static HelpState& Current();

    void SetFile(const char* name);
    const std::string& File() const { return file; }
    HelpEngine* Engine() const { return engine; }

    // Installs the thread's keyboard hook unless it has one.
    void EnsureHook();

    // Shows help with the engine of `otherFile`, when it names one, else with the thread's. Non-zero when it appeared.
    int Show(int command, HWND window, const char* otherFile, const char* key);
    // A help key: "FILE@@KEY" names the file for this request; no key shows the contents, an empty one the search.
    int ShowKey(HWND window, std::string_view key);

    HHOOK hook = nullptr;

private:
    std::string file;
    HelpEngine* engine = nullptr;
};
