#include "window/services/help/shown_help.h"

#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"

#include <morvane/synchro.h>

#include <algorithm>
#include <vector>

namespace {

struct Shown {
    HelpEngine* engine;
    HWND window;
    std::string file;

    bool operator==(const Shown&) const = default;
};

// Read and changed under the lock; the engines are called outside it.
SpinWord shownLock = 0;
std::vector<Shown> shown;

void Install()
{
    closeShownHelp = ShownHelp::CloseAll;
}

const LibraryInit init{{.priority = InitPriority::Default, .processInit = Install}};

} // namespace

void ShownHelp::Note(HelpEngine* engine, HWND window, const std::string& file)
{
    const Shown entry{engine, window, file};
    const SpinGuard guard{shownLock};
    if (std::ranges::find(shown, entry) == shown.end())
        shown.push_back(entry);
}

void ShownHelp::Forget(HelpEngine* engine, HWND window)
{
    const SpinGuard guard{shownLock};
    std::erase_if(shown, [&](const Shown& entry) { return entry.engine == engine && entry.window == window; });
}

void ShownHelp::ForgetEngine(HelpEngine* engine)
{
    const SpinGuard guard{shownLock};
    std::erase_if(shown, [&](const Shown& entry) { return entry.engine == engine; });
}

void ShownHelp::CloseAll()
{
    std::vector<Shown> open;
    {
        const SpinGuard guard{shownLock};
        open.swap(shown);
    }
    for (const Shown& entry : open)
        entry.engine->Show(HelpCommand::Close, entry.window, entry.file.c_str(), nullptr);
}
