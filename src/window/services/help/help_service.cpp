// What windows ask of help, through the service that they know.
#include "window/attachments/window_services.h"
#include "window/services/help/help_engines.h"
#include "window/services/help/help_state.h"

#include "foundation/process/library_init.h"

#include <morvane/property.h>

namespace {

class ThreadHelp final : public HelpService {
public:
    void EnsureHelpHook() override { HelpState::Current().EnsureHook(); }

    bool ShowHelpForId(HWND owner, const std::string& id) override
    {
        HelpState& state = HelpState::Current();
        return id.empty() ? state.Show(HelpCommand::Contents, owner, nullptr, nullptr) : state.ShowKey(owner, id);
    }

    bool ShowHelpKey(HWND owner, const std::string& key) override { return HelpState::Current().ShowKey(owner, key); }

    bool ShowHelpIndex(HWND owner) override { return Command(HelpCommand::Index, owner); }
    bool ShowHelpOnHelp(HWND owner) override { return Command(HelpCommand::HelpOnHelp, owner); }
    void CloseHelpForWindow(HWND owner) override { Command(HelpCommand::Close, owner); }
    void SetHelpFile(const std::string& file) override { HelpState::Current().SetFile(file.c_str()); }

    bool GetEngineProperty(int index) override
    {
        return AnswerLong(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(HelpEngineTable::Get(index))));
    }

    bool SetEngineProperty(int index, const char* value) override
    {
        HelpEngineTable::Set(reinterpret_cast<HelpEngine*>(static_cast<std::intptr_t>(PropertyNumber(value))), index);
        return true;
    }

private:
    static bool Command(int command, HWND owner)
    {
        return HelpState::Current().Show(command, owner, nullptr, nullptr) != 0;
    }
};

ThreadHelp threadHelp;

void InstallHelp()
{
    helpService = &threadHelp;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = InstallHelp}};

} // namespace
