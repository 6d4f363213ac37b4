#include "benchmark.h"
#include "support/compiled_module.h"

int main()
{
    constexpr int calls = 2'000'000;
    ModuleWithThreadData<int> module;
    module.Load();
    const DWORD slot = TlsAlloc();
    int own = 0;
    TlsSetValue(slot, &own);

    // Each side counts the calls that answered the thread's own data.
    int* const instance = &module.Own();
    int libraryRight = 0, baselineRight = 0;
    Compare(
        "THR$GetInstance against TlsGetValue", 4,
        [&] {
            libraryRight = 0;
            for (int call = 0; call < calls; ++call)
                libraryRight += &module.Own() == instance;
        },
        [&] {
            baselineRight = 0;
            for (int call = 0; call < calls; ++call)
                baselineRight += TlsGetValue(slot) == &own;
        },
        [&] { return instance && libraryRight == calls && baselineRight == calls; });
}
