// PRINT of many details against drawing the same texts straight into metafiles and onto a page.
#include "benchmark.h"
#include "support/description/description.h"

#include <morvane/open_close.h>

#include <psapi.h>

#include <cstdio>
#include <string>

namespace {

using namespace decl;

constexpr int detailFeq = 10;

void PrintDetails(int count)
{
    int value = 0;
    const Description description{
        Report(At(0, 0, 300, 700), Points,
               Detail(Feq(detailFeq), At(0, 0, 300, 12), String("@n9", Use(value), At(0, 0, 80, 10))))};
    reportscreen* report = description.Declare(Mor$propen);
    Mor$OPENwindow(report);
    for (value = 1; value <= count; ++value)
        Mor$PRINTreport(report, detailFeq);
    Mor$CLOSEwindow(report);
    Mor$freewindow(report);
}

// Each text recorded into a metafile of its own and played onto a page.
void DrawDetails(int count)
{
    const HDC screen = GetDC(nullptr);
    const HDC page = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    SelectObject(page, bitmap);
    for (int value = 1; value <= count; ++value) {
        const HDC band = CreateMetaFileA(nullptr);
        const std::string text = std::to_string(value);
        TextOutA(band, 0, 0, text.c_str(), static_cast<int>(text.size()));
        const HMETAFILE recorded = CloseMetaFile(band);
        SetViewportOrgEx(page, 0, (value % 50) * 16, nullptr);
        PlayMetaFile(page, recorded);
        DeleteMetaFile(recorded);
    }
    DeleteDC(page);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

SIZE_T PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}

} // namespace

int main()
{
    const double small = Seconds([] { PrintDetails(10'000); }, 3);
    const SIZE_T afterSmall = PeakMemory();
    const double large = Seconds([] { PrintDetails(100'000); }, 1);
    const SIZE_T afterLarge = PeakMemory();
    PrintRatio("PRINT of 100,000 details against 10,000", large, small, 12);
    std::printf("%-64s %7.2f\n", "peak working set after 100,000 against after 10,000",
                static_cast<double>(afterLarge) / static_cast<double>(afterSmall));
    // On a shared machine the best of three differed by a fifth or more from one run of the benchmark to the next.
    constexpr int Runs = 9;
    Compare(
        "PRINT of 10,000 details against their texts drawn straight", 1.5, [] { PrintDetails(10'000); },
        [] { DrawDetails(10'000); }, Runs);
    return 0;
}
