// Where the program starts. It registers itself as the language's program, makes its sample data and opens the frame.
// With a display to show it on, that is all: the user takes over. Without one, a tour plays real keys and clicks
// against the windows, saves screenshots, and checks what the program stored and printed.
#include "program.h"
#include "records.h"
#include "tour.h"

#include "support/compiled_module.h"

#include <morvane/close_down.h>
#include <morvane/modules.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

CompiledModule program;
std::string tourFolder;
int exitCode = 0;

void Main()
{
    CreateSampleData();
    if (tourFolder.empty()) {
        RunFrame();
        return;
    }
    Tour tour{tourFolder};
    RunFrame();
    exitCode = tour.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    tourFolder = TourFolder(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!program.RegisterAsProgram())
        return 1;
    __sysstart(Main);
    RTLExit(exitCode);
}
