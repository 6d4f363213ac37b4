#include "benchmark.h"
#include "support/compiled_module.h"

int main()
{
    constexpr int calls = 2'000'000;
    ModuleWithThreadData<int> module;
    module.Load();
    const DWORD slot = TlsAlloc();

    Compare(
        "THR$GetInstance against TlsGetValue", 4,
        [&] {
            for (int call = 0; call < calls; ++call)
                Keep(&module.Own());
        },
        [&] {
            for (int call = 0; call < calls; ++call)
                Keep(TlsGetValue(slot));
        });
}
