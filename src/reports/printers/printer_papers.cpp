// The sizes of Windows' paper codes, and choosing among a printer's own papers.
#include "reports/printers/printer_settings.h"

#include "foundation/system/system_settings.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace {

struct PaperSize {
    int width;
    int length;
};

constexpr int letterWidth = 2159;
constexpr int letterLength = 2794;
constexpr short customPaper = DMPAPER_USER;

// Tenths of a millimetre, by paper code - 1: DMPAPER_LETTER to DMPAPER_A3_EXTRA_TRANSVERSE.
constexpr std::array<PaperSize, 68> paperTable{
    {{2159, 2794}, {2159, 2794},  {2794, 4318}, {4318, 2794}, {2159, 3556}, {1397, 2159}, {1842, 2667}, {2969, 4201},
     {2100, 2970}, {2100, 2970},  {1481, 2101}, {2500, 3540}, {1820, 2570}, {2159, 3302}, {2150, 2750}, {2540, 3556},
     {2794, 4318}, {2159, 2794},  {984, 2254},  {1048, 2413}, {1143, 2635}, {1207, 2794}, {1270, 2921}, {4318, 5588},
     {5588, 8636}, {8636, 11176}, {1100, 2200}, {1620, 2290}, {3240, 4580}, {2290, 3240}, {1140, 1620}, {1140, 2290},
     {2500, 3530}, {1760, 2500},  {1760, 1250}, {1100, 2300}, {984, 1905},  {921, 1651},  {3778, 2794}, {2159, 3048},
     {2159, 3302}, {2500, 3530},  {2000, 1480}, {2286, 2794}, {2540, 2794}, {3810, 2794}, {2200, 2200}, {0, 0},
     {0, 0},       {2355, 3048},  {2355, 3810}, {2969, 4572}, {2362, 3223}, {2100, 2794}, {2100, 2970}, {2355, 3048},
     {2270, 3560}, {3050, 4870},  {2159, 3223}, {2100, 3300}, {1480, 2100}, {1820, 2570}, {3220, 4450}, {1740, 2350},
     {2010, 2760}, {4200, 5940},  {2970, 4200}, {3220, 4450}}};

std::optional<PaperSize> TableSize(int code)
{
    if (code < 1 || code > static_cast<int>(paperTable.size()))
        return std::nullopt;
    return paperTable[code - 1];
}

// The papers that the printer offers, or nothing when it cannot tell.
std::vector<WORD> OfferedPapers(const DeviceNames& names, const DEVMODEA* mode)
{
    const int count = DeviceCapabilitiesA(names.device.c_str(), names.port.c_str(), DC_PAPERS, nullptr, mode);
    if (count <= 0)
        return {};
    std::vector<WORD> codes(count);
    if (DeviceCapabilitiesA(names.device.c_str(), names.port.c_str(), DC_PAPERS, reinterpret_cast<char*>(codes.data()),
                            mode) != count)
        return {};
    return codes;
}

std::vector<POINT> OfferedSizes(const DeviceNames& names, const DEVMODEA* mode, std::size_t count)
{
    std::vector<POINT> sizes(count);
    const int read = DeviceCapabilitiesA(names.device.c_str(), names.port.c_str(), DC_PAPERSIZE,
                                         reinterpret_cast<char*>(sizes.data()), mode);
    if (read != static_cast<int>(count))
        return {};
    return sizes;
}

// Exact length first; then papers at least as long and as wide; then the rest. The nearest of the best class wins.
std::size_t ClosestPaper(const std::vector<POINT>& sizes, int wantedWidth, int wantedLength)
{
    int bestClass = 3;
    int bestDistance = INT32_MAX;
    std::size_t best = 0;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const int dl = sizes[index].y - wantedLength;
        const int dw = sizes[index].x - wantedWidth;
        const int paperClass = dl == 0 ? 0 : dl > 0 && dw >= 0 ? 1 : 2;
        const int distance = std::abs(dw) + std::abs(dl);
        if (paperClass > bestClass)
            continue;
        if (paperClass < bestClass || distance < bestDistance) {
            bestClass = paperClass;
            bestDistance = distance;
            best = index;
        }
    }
    return best;
}

void ChoosePaper(DEVMODEA& mode, WORD code)
{
    mode.dmPaperSize = static_cast<short>(code);
    mode.dmPaperLength = mode.dmPaperWidth = 0;
    mode.dmFields = (mode.dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
}

} // namespace

void PrinterPaperSize(const DEVMODEA* mode, int* width, int* length)
{
    int w = 0;
    int l = 0;
    if (mode) {
        if (mode->dmFields & DM_PAPERWIDTH)
            w = mode->dmPaperWidth;
        if (mode->dmFields & DM_PAPERLENGTH)
            l = mode->dmPaperLength;
        if (const std::optional<PaperSize> table = TableSize(mode->dmPaperSize);
            table && (mode->dmFields & DM_PAPERSIZE)) {
            w = w ? w : table->width;
            l = l ? l : table->length;
        }
    }
    *width = w ? w : letterWidth;
    *length = l ? l : letterLength;
}

void PrinterFitPaper(PRINTDLGA& settings)
{
    if (!systemSettings.autoPaper)
        return;
    const std::optional<DeviceNames> names = ReadDeviceNames(settings.hDevNames);
    const GlobalView<DEVMODEA> mode{settings.hDevMode};
    if (!names || !mode)
        return;
    const std::vector<WORD> offered = OfferedPapers(*names, mode.get());
    if (offered.empty() || std::ranges::find(offered, static_cast<WORD>(mode->dmPaperSize)) != offered.end())
        return;

    int wantedWidth = 0;
    int wantedLength = 0;
    if (mode->dmPaperSize == customPaper) {
        wantedWidth = mode->dmPaperWidth;
        wantedLength = mode->dmPaperLength;
    } else if (const std::optional<PaperSize> table = TableSize(mode->dmPaperSize)) {
        wantedWidth = table->width;
        wantedLength = table->length;
        if (wantedLength && std::ranges::find(offered, static_cast<WORD>(customPaper)) != offered.end()) {
            mode->dmPaperSize = customPaper;
            mode->dmPaperLength = static_cast<short>(wantedLength);
            mode->dmPaperWidth = static_cast<short>(wantedWidth);
            mode->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
            return;
        }
    }
    if (wantedWidth == 0 && wantedLength == 0)
        return ChoosePaper(*mode, offered.front());
    const std::vector<POINT> sizes = OfferedSizes(*names, mode.get(), offered.size());
    if (sizes.empty())
        return ChoosePaper(*mode, offered.front());
    ChoosePaper(*mode, offered[ClosestPaper(sizes, wantedWidth, wantedLength)]);
}
