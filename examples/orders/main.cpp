// Where the program starts. It registers itself as the language's program, makes its sample data and opens the frame.
// With a display to show it on, that is all: the user takes over. Without one, a tour plays real keys and clicks
// against the windows, saves screenshots, and checks what the program stored and printed. With --soak, eight threads
// do the program's work for a while, and the soak checks that the process holds no more at the end than it did.
#include "program.h"
#include "records.h"
#include "soak.h"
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
int soakSeconds = 0;
int exitCode = 0;

void Main()
{
    CreateSampleData();
    if (soakSeconds) {
        Soak soak{soakSeconds};
        RunFrame();
        exitCode = soak.Finish();
        return;
    }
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
    soakSeconds = SoakSeconds(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!program.RegisterAsProgram())
        return 1;
    __sysstart(Main);
    RTLExit(exitCode);
}
