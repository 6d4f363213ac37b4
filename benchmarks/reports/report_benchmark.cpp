// PRINT of many details against drawing the same texts straight into metafiles and onto a page.
#include "benchmark.h"
#include "support/description/description.h"
#include "support/queues.h"

#include <morvane/open_close.h>

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace decl;

constexpr int detailFeq = 10;
// The report's page is 700 points high and each detail 12, so that 58 details fill a page.
constexpr int detailsOnAPage = 700 / 12;
// The texts drawn straight go 50 to a page.
constexpr int textsOnAPage = 50;

// What the pages of a run hold: how many there are, and the texts drawn on them, counted and summed in their order.
struct PagesDrawn {
    unsigned pages = 0;
    unsigned texts = 0;
    std::uint64_t checksum = 0;

    void AddText(std::string_view text)
    {
        ++texts;
        for (const char c : text)
            checksum = checksum * 131 + static_cast<unsigned char>(c);
        checksum = checksum * 1000003 + text.size();
    }
    // The texts of a page's TEXTOUT and EXTTEXTOUT records.
    void AddPage(std::span<const unsigned char> bits)
    {
        ++pages;
        if (bits.size() < sizeof(METAHEADER))
            return;
        std::size_t at = reinterpret_cast<const METAHEADER*>(bits.data())->mtHeaderSize * sizeof(WORD);
        while (at + 3 * sizeof(WORD) <= bits.size()) {
            const auto* words = reinterpret_cast<const WORD*>(bits.data() + at);
            const DWORD size = words[0] | static_cast<DWORD>(words[1]) << 16;
            if (size < 3 || words[2] == 0 || at + size * sizeof(WORD) > bits.size())
                break;
            const auto* parameters = reinterpret_cast<const char*>(words + 3);
            if (words[2] == META_TEXTOUT && size > 3)
                AddText({parameters + 2, words[3]});
            else if (words[2] == META_EXTTEXTOUT && size > 6)
                AddText({parameters + (words[6] ? 16 : 8), words[5]});
            at += size * sizeof(WORD);
        }
    }
    bool operator==(const PagesDrawn&) const = default;
};

// A value as the picture @n9 shows it, without its leading blanks: its digits in groups of three.
std::string Grouped(int value)
{
    std::string digits = std::to_string(value);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

// The pages that `count` texts, one to a detail or a drawing, fill when each page takes `onAPage` of them.
PagesDrawn Expected(int count, int onAPage)
{
    PagesDrawn expected;
    expected.pages = (count + onAPage - 1) / onAPage;
    for (int value = 1; value <= count; ++value)
        expected.AddText(Grouped(value));
    return expected;
}

std::vector<unsigned char> Bits(HMETAFILE metafile)
{
    std::vector<unsigned char> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(bits.size()), bits.data());
    return bits;
}

// A preview page: the metafile after its 22-byte header.
std::vector<unsigned char> PreviewBits(const std::string& name)
{
    std::ifstream file{name, std::ios::binary};
    std::vector<unsigned char> bits{std::istreambuf_iterator<char>{file}, {}};
    constexpr std::size_t previewHeader = 22;
    bits.erase(bits.begin(), bits.begin() + std::min(previewHeader, bits.size()));
    return bits;
}

// Each value printed in a detail of its own, on the printer; with `pages` they are previewed, and what the preview's
// pages hold is kept there.
void PrintDetails(int count, PagesDrawn* pages = nullptr)
{
    int value = 0;
    std::optional<DeclaredQueue> preview;
    Node report = Report(At(0, 0, 300, 700), Points,
                         Detail(Feq(detailFeq), At(0, 0, 300, 12), String("@n9", Use(value), At(0, 0, 80, 10))));
    if (pages)
        Add(report,
            Use(QueueField(preview.emplace(std::initializer_list<FieldDeclaration>{Declare::String("Name", MAX_PATH)}),
                           1)));
    const Description description{report};
    reportscreen* object = description.Declare(Mor$propen);
    Mor$OPENwindow(object);
    for (value = 1; value <= count; ++value)
        Mor$PRINTreport(object, detailFeq);
    Mor$ENDPAGE(object, 0);
    // The pages are read before CLOSE deletes their files.
    if (preview) {
        for (int position = 1; position <= Mor$RECORDSqueue(*preview); ++position) {
            Mor$GETqueueptr(*preview, position);
            std::string name = preview->Get("Name");
            pages->AddPage(PreviewBits(name.substr(0, name.find(' '))));
        }
    }
    Mor$CLOSEwindow(object);
    Mor$freewindow(object);
}

// Each text recorded into a metafile of its own and played onto a page; with `pages` each page is a metafile, kept
// there.
void DrawDetails(int count, PagesDrawn* pages = nullptr)
{
    const HDC screen = GetDC(nullptr);
    HDC page = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 1, 1);
    SelectObject(page, bitmap);
    const HDC bitmapPage = page;
    for (int value = 1; value <= count; ++value) {
        if (pages && value % textsOnAPage == 1)
            page = CreateMetaFileA(nullptr);
        const HDC band = CreateMetaFileA(nullptr);
        const std::string text = Grouped(value);
        TextOutA(band, 0, 0, text.c_str(), static_cast<int>(text.size()));
        const HMETAFILE recorded = CloseMetaFile(band);
        SetViewportOrgEx(page, 0, (value % textsOnAPage) * 16, nullptr);
        PlayMetaFile(page, recorded);
        DeleteMetaFile(recorded);
        if (pages && (value % textsOnAPage == 0 || value == count)) {
            const HMETAFILE drawn = CloseMetaFile(page);
            pages->AddPage(Bits(drawn));
            DeleteMetaFile(drawn);
        }
    }
    DeleteDC(bitmapPage);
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
    constexpr int details = 10'000;
    Compare(
        "PRINT of 10,000 details / their texts drawn straight", 1.3, [] { PrintDetails(details); },
        [] { DrawDetails(details); },
        // The same work again with the pages kept, so that what each side drew can be read back.
        [] {
            PagesDrawn printed, drawn;
            PrintDetails(details, &printed);
            DrawDetails(details, &drawn);
            return printed == Expected(details, detailsOnAPage) && drawn == Expected(details, textsOnAPage);
        },
        Runs);
    return 0;
}
