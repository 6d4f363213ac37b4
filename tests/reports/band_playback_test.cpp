// Band playback and the printer object, inside the library.
#include "postscript_printer.h"
#include "reports/output/band_playback.h"
#include "reports/printers/printer_object.h"

#include <morvane/properties.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr WORD dibBitBlt = 0x0940;
constexpr WORD stretchDib = 0x0F43;

std::vector<WORD> RecordOf(HMETAFILE metafile, WORD function)
{
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, bits.size(), bits.data());
    std::size_t at = reinterpret_cast<const METAHEADER*>(bits.data())->mtHeaderSize * sizeof(WORD);
    while (at + 6 <= bits.size()) {
        const auto* record = reinterpret_cast<const METARECORD*>(bits.data() + at);
        if (record->rdSize < 3 || record->rdFunction == 0)
            break;
        if (record->rdFunction == function) {
            const auto* words = reinterpret_cast<const WORD*>(record);
            return {words + 3, words + record->rdSize};
        }
        at += record->rdSize * sizeof(WORD);
    }
    return {};
}

// A band that copies a bitmap to (7, 9) with BitBlt, which a metafile records with the bitmap in it.
HMETAFILE BandWithBitmap()
{
    const HDC screen = GetDC(nullptr);
    const HDC source = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 3);
    const HGDIOBJ previous = SelectObject(source, bitmap);
    const HDC band = CreateMetaFileA(nullptr);
    BitBlt(band, 7, 9, 4, 3, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteObject(bitmap);
    DeleteDC(source);
    ReleaseDC(nullptr, screen);
    return CloseMetaFile(band);
}

TEST(BandPlayback, ABitmapCopyMovesToTheBandsPlaceAndKeepsItsBitmap)
{
    const HMETAFILE band = BandWithBitmap();
    const std::vector<WORD> recorded = RecordOf(band, dibBitBlt);
    ASSERT_GT(recorded.size(), 9u) << "the record carries its bitmap";
    // In that form the height, width and destination stand at words 4 to 7, and the bitmap's header follows.
    ASSERT_EQ(recorded[4], 3);
    ASSERT_EQ(recorded[5], 4);
    ASSERT_EQ(recorded[6], 9);
    ASSERT_EQ(recorded[7], 7);

    const HDC pageDC = CreateMetaFileA(nullptr);
    DrawBand(PageCanvas{.page = pageDC}, band, {100, 50}, false, nullptr);
    const HMETAFILE page = CloseMetaFile(pageDC);
    // Played into the page, the copy is recorded as a stretch of the same bitmap.
    const std::vector<WORD> played = RecordOf(page, stretchDib);
    ASSERT_GT(played.size(), 11u);
    EXPECT_EQ(played[7], 3);
    EXPECT_EQ(played[8], 4);
    EXPECT_EQ(played[9], 59);
    EXPECT_EQ(played[10], 107);
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(played.data() + 11);
    EXPECT_EQ(header->biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(header->biWidth, 4);
    EXPECT_EQ(header->biHeight, 3);
    // Playing leaves the band's own record as it was.
    EXPECT_EQ(RecordOf(band, dibBitBlt), recorded);
    DeleteMetaFile(page);
    DeleteMetaFile(band);
}

TEST(PrinterObject, AChangeOfTheSettingsDropsTheCachedDeviceContext)
{
    ASSERT_FALSE(InstallPostScriptPrinter().empty());
    PrinterObject& printer = PrinterObject::Instance();
    ASSERT_NE(PrinterGetDC(), nullptr);
    printer.SetProperty(PrintProp::Copies, "2");
    EXPECT_EQ(printer.printerDC.get(), nullptr);
    ASSERT_NE(PrinterGetDC(), nullptr);
    printer.SetProperty(PrintProp::Device, InstallPostScriptPrinter().c_str());
    EXPECT_EQ(printer.printerDC.get(), nullptr);
}

} // namespace
