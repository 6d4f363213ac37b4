// Band playback and the printer object, inside the library.
#include "support/printer/postscript_printer.h"
#include "reports/output/band_playback.h"
#include "reports/printers/printer_object.h"
#include "foundation/support/scopes.h"
#include "support/import_diversion.h"
#include "support/protected_call.h"
#include "support/test_thread.h"

#include <morvane/properties.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>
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

constexpr WORD extTextOut = 0x0A32;

// Where the texts of a page's EXTTEXTOUT records stand, in order.
std::vector<POINT> TextPlaces(HMETAFILE metafile)
{
    std::vector<BYTE> bits(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, bits.size(), bits.data());
    std::vector<POINT> places;
    std::size_t at = reinterpret_cast<const METAHEADER*>(bits.data())->mtHeaderSize * sizeof(WORD);
    while (at + 10 <= bits.size()) {
        const auto* record = reinterpret_cast<const METARECORD*>(bits.data() + at);
        if (record->rdSize < 3 || record->rdFunction == 0)
            break;
        if (record->rdFunction == extTextOut)
            places.push_back({static_cast<short>(record->rdParm[1]), static_cast<short>(record->rdParm[0])});
        at += record->rdSize * sizeof(WORD);
    }
    return places;
}

void Text(HDC dc, int x, int y)
{
    ExtTextOutA(dc, x, y, 0, nullptr, "t", 1, nullptr);
}

// Every logical unit becomes two device pixels.
void Double(HDC dc)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 2, 2, nullptr);
}

HMETAFILE Recorded(void (*draw)(HDC))
{
    const HDC band = CreateMetaFileA(nullptr);
    draw(band);
    return CloseMetaFile(band);
}

struct MappingCase {
    const char* what;
    void (*first)(HDC);
    void (*second)(HDC); // a band played after the first on the same page, or null
    std::vector<POINT> expected;
};

// The bands of a page share one DC for their mapping; each leaves it as it found it, and a RESTOREDC brings back the
// mapping of its SAVEDC, whatever changed it in between.
TEST(BandPlayback, EachBandAndEachSavedStateTakeBackTheMappingTheyChanged)
{
    const MappingCase cases[] = {
        {"a scale set in a saved state ends with its restore",
         [](HDC dc) {
             SaveDC(dc);
             Double(dc);
             Text(dc, 10, 5);
             RestoreDC(dc, -1);
             Text(dc, 10, 5);
         },
         nullptr,
         {{120, 60}, {110, 55}}},
        {"a viewport origin set in a saved state ends with its restore",
         [](HDC dc) {
             SaveDC(dc);
             SetViewportOrgEx(dc, 30, 40, nullptr);
             Text(dc, 0, 0);
             RestoreDC(dc, -1);
             Text(dc, 1, 1);
         },
         nullptr,
         {{130, 90}, {101, 51}}},
        {"a restore to the first level takes back a scale set two saves deep",
         [](HDC dc) {
             SaveDC(dc);
             SaveDC(dc);
             Double(dc);
             RestoreDC(dc, 1);
             Text(dc, 10, 5);
         },
         nullptr,
         {{110, 55}}},
        {"a scale set before an inner save stays when that save is restored",
         [](HDC dc) {
             SaveDC(dc);
             Double(dc);
             SaveDC(dc);
             RestoreDC(dc, -1);
             Text(dc, 10, 5);
             RestoreDC(dc, -1);
             Text(dc, 10, 5);
         },
         nullptr,
         {{120, 60}, {110, 55}}},
        {"a scale that a band sets outside any save ends with the band",
         [](HDC dc) {
             Double(dc);
             SaveDC(dc);
             RestoreDC(dc, -1);
             Text(dc, 10, 5);
         },
         [](HDC dc) { Text(dc, 10, 5); },
         {{120, 60}, {110, 55}}},
        {"a scale in a state that the band leaves saved ends with the band",
         [](HDC dc) {
             SaveDC(dc);
             Double(dc);
             Text(dc, 10, 5);
         },
         [](HDC dc) { Text(dc, 10, 5); },
         {{120, 60}, {110, 55}}},
    };
    const HDC screen = GetDC(nullptr);
    const HDC mapping = CreateCompatibleDC(screen);
    for (const MappingCase& row : cases) {
        const HDC pageDC = CreateMetaFileA(nullptr);
        const PageCanvas canvas{.page = pageDC, .mapping = mapping};
        for (auto* draw : {row.first, row.second}) {
            if (!draw)
                continue;
            const HMETAFILE band = Recorded(draw);
            DrawBand(canvas, band, {100, 50}, false, nullptr);
            DeleteMetaFile(band);
        }
        const HMETAFILE page = CloseMetaFile(pageDC);
        const std::vector<POINT> places = TextPlaces(page);
        DeleteMetaFile(page);
        ASSERT_EQ(places.size(), row.expected.size()) << row.what;
        for (std::size_t index = 0; index < places.size(); ++index) {
            EXPECT_EQ(places[index].x, row.expected[index].x) << row.what << ", text " << index;
            EXPECT_EQ(places[index].y, row.expected[index].y) << row.what << ", text " << index;
        }
        // The page's mapping DC is left as the first band found it.
        EXPECT_EQ(GetMapMode(mapping), MM_TEXT) << row.what;
        EXPECT_EQ(SaveDC(mapping), 1) << row.what;
        RestoreDC(mapping, -1);
    }

    // A mapping that the DC brings along converts the band's points too.
    Double(mapping);
    const HDC pageDC = CreateMetaFileA(nullptr);
    const HMETAFILE band = Recorded([](HDC dc) { Text(dc, 10, 5); });
    DrawBand(PageCanvas{.page = pageDC, .mapping = mapping}, band, {100, 50}, false, nullptr);
    DeleteMetaFile(band);
    const HMETAFILE page = CloseMetaFile(pageDC);
    const std::vector<POINT> places = TextPlaces(page);
    DeleteMetaFile(page);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].x, 120);
    EXPECT_EQ(places[0].y, 60);
    DeleteDC(mapping);
    ReleaseDC(nullptr, screen);
}

constexpr WORD polygon = 0x0324;

// Each point of a polygon of many points moves to the band's place, and is scaled with the band's mapping.
TEST(BandPlayback, EveryPointOfALongPolygonMovesAndScalesWithTheBand)
{
    constexpr int corners = 150;
    static const std::vector<POINT> shape = [] {
        std::vector<POINT> points;
        for (int index = 0; index < corners; ++index)
            points.push_back({index, 2 * index + 1});
        return points;
    }();
    const struct {
        const char* what;
        void (*draw)(HDC);
        int scale;
    } rows[] = {
        {"one to one", [](HDC dc) { Polygon(dc, shape.data(), corners); }, 1},
        {"doubled",
         [](HDC dc) {
             Double(dc);
             Polygon(dc, shape.data(), corners);
         },
         2},
    };
    for (const auto& row : rows) {
        const HMETAFILE band = Recorded(row.draw);
        const HDC pageDC = CreateMetaFileA(nullptr);
        DrawBand(PageCanvas{.page = pageDC}, band, {100, 50}, false, nullptr);
        DeleteMetaFile(band);
        const HMETAFILE page = CloseMetaFile(pageDC);
        const std::vector<WORD> played = RecordOf(page, polygon);
        DeleteMetaFile(page);
        ASSERT_EQ(played.size(), 1u + 2 * corners) << row.what;
        ASSERT_EQ(played[0], corners) << row.what;
        for (int index = 0; index < corners; ++index) {
            EXPECT_EQ(static_cast<short>(played[1 + 2 * index]), 100 + row.scale * shape[index].x)
                << row.what << ", point " << index;
            EXPECT_EQ(static_cast<short>(played[2 + 2 * index]), 50 + row.scale * shape[index].y)
                << row.what << ", point " << index;
        }
    }
}

// What a band's records can leave behind on a page.
struct PageState {
    COLORREF textColour, backColour;
    int backMode, drawMode;
    UINT textAlign;
    HGDIOBJ pen, brush, font;
    POINT position;
    RECT clip;

    explicit PageState(HDC dc)
        : textColour{GetTextColor(dc)}, backColour{GetBkColor(dc)}, backMode{GetBkMode(dc)}, drawMode{GetROP2(dc)},
          textAlign{GetTextAlign(dc)}, pen{GetCurrentObject(dc, OBJ_PEN)}, brush{GetCurrentObject(dc, OBJ_BRUSH)},
          font{GetCurrentObject(dc, OBJ_FONT)}
    {
        GetCurrentPositionEx(dc, &position);
        GetClipBox(dc, &clip);
    }
    bool operator==(const PageState& other) const
    {
        return textColour == other.textColour && backColour == other.backColour && backMode == other.backMode &&
               drawMode == other.drawMode && textAlign == other.textAlign && pen == other.pen && brush == other.brush &&
               font == other.font && position.x == other.position.x && position.y == other.position.y &&
               EqualRect(&clip, &other.clip);
    }
};

constexpr COLORREF green = RGB(0, 255, 0);

// Colours, modes, the alignment, the current position and a pen, brush and font of the band's own.
void ChangeWhatIsOftenChanged(HDC dc)
{
    static const HPEN pen = CreatePen(PS_SOLID, 1, green);
    static const HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    static const HFONT font = CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SetTextColor(dc, RGB(200, 0, 0));
    SetBkColor(dc, RGB(0, 0, 200));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_BASELINE | TA_UPDATECP);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SelectObject(dc, font);
    MoveToEx(dc, 2, 5, nullptr);
    LineTo(dc, 40, 5);
    Text(dc, 10, 20);
}

struct PageStateCase {
    const char* what;
    void (*draw)(HDC);
    // The states that the band leaves saved on the page.
    int leftSaved;
};

// A page of 64 by 64 pixels on a bitmap, as a printer's page stands to the band, and the mapping DC beside it.
struct BitmapPage : Pinned {
    HDC screen = GetDC(nullptr);
    HDC mapping = CreateCompatibleDC(screen);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ previous = SelectObject(dc, bitmap);

    ~BitmapPage()
    {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
        DeleteDC(mapping);
        ReleaseDC(nullptr, screen);
    }
    void Draw(HMETAFILE band) const
    {
        DrawBand(PageCanvas{.page = dc, .mapping = mapping}, band, {0, 0}, false, nullptr);
        DeleteMetaFile(band);
    }
};

// On a printer's page a band's SAVEDC and RESTOREDC are kept by hand when the band changes only what bands often
// change; whatever the band changes, the page ends as a DC's own saves would leave it.
TEST(BandPlayback, APrintersPageEndsEachBandAsTheBandsSavesLeaveIt)
{
    const PageStateCase cases[] = {
        {"what bands often change, in a saved state",
         [](HDC dc) {
             SaveDC(dc);
             ChangeWhatIsOftenChanged(dc);
             RestoreDC(dc, -1);
         },
         0},
        {"a clip and a drawing mode as well",
         [](HDC dc) {
             SaveDC(dc);
             ChangeWhatIsOftenChanged(dc);
             SetROP2(dc, R2_XORPEN);
             IntersectClipRect(dc, 0, 0, 5, 5);
             SetTextColor(dc, RGB(1, 1, 1));
             RestoreDC(dc, -1);
         },
         0},
        {"nested saved states",
         [](HDC dc) {
             SaveDC(dc);
             SetTextColor(dc, RGB(1, 1, 1));
             SaveDC(dc);
             ChangeWhatIsOftenChanged(dc);
             RestoreDC(dc, -1);
             SetBkMode(dc, TRANSPARENT);
             RestoreDC(dc, -1);
         },
         0},
        {"a restore of two states at once",
         [](HDC dc) {
             SaveDC(dc);
             SetBkColor(dc, RGB(1, 1, 1));
             SaveDC(dc);
             ChangeWhatIsOftenChanged(dc);
             RestoreDC(dc, -2);
         },
         0},
        {"a state that the band leaves saved",
         [](HDC dc) {
             SaveDC(dc);
             ChangeWhatIsOftenChanged(dc);
         },
         1},
        {"a state left saved above a clip",
         [](HDC dc) {
             SaveDC(dc);
             IntersectClipRect(dc, 0, 0, 64, 8);
             SaveDC(dc);
             ChangeWhatIsOftenChanged(dc);
         },
         2},
    };
    const BitmapPage page;
    const HDC pageDC = page.dc;
    const HFONT pageFont = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    const HGDIOBJ previousFont = SelectObject(pageDC, pageFont);
    SetTextColor(pageDC, RGB(10, 20, 30));
    SetBkColor(pageDC, RGB(40, 50, 60));
    MoveToEx(pageDC, 3, 4, nullptr);
    const PageState before{pageDC};
    for (const PageStateCase& row : cases) {
        PatBlt(pageDC, 0, 0, 64, 64, WHITENESS);
        const int depth = SaveDC(pageDC);
        RestoreDC(pageDC, -1);
        page.Draw(Recorded(row.draw));
        // The band's own pen drew its line.
        EXPECT_EQ(GetPixel(pageDC, 20, 5), green) << row.what;
        EXPECT_EQ(SaveDC(pageDC), depth + row.leftSaved) << row.what;
        RestoreDC(pageDC, -1);
        if (row.leftSaved == 0) {
            EXPECT_TRUE(PageState{pageDC} == before) << row.what;
            continue;
        }
        // What the band changed in the state that it left saved is still in force, and its SAVEDC saved the page as
        // it was.
        EXPECT_EQ(GetTextColor(pageDC), RGB(200, 0, 0)) << row.what;
        EXPECT_EQ(GetTextAlign(pageDC), static_cast<UINT>(TA_BASELINE | TA_UPDATECP)) << row.what;
        RestoreDC(pageDC, -row.leftSaved);
        EXPECT_TRUE(PageState{pageDC} == before) << row.what;
    }
    SelectObject(pageDC, previousFont);
    DeleteObject(pageFont);
}

// A band whose pen is deleted while it is selected, as some programs' metafiles do, and which then changes the drawing
// mode: the pen stays selected until the band's RESTOREDC, and draws the line.
HMETAFILE BandDeletingItsSelectedPen()
{
    const HMETAFILE recorded = Recorded([](HDC dc) {
        SaveDC(dc);
        SelectObject(dc, CreatePen(PS_SOLID, 1, green));
        SetROP2(dc, R2_COPYPEN);
        MoveToEx(dc, 2, 5, nullptr);
        LineTo(dc, 40, 5);
        RestoreDC(dc, -1);
    });
    std::vector<WORD> words(GetMetaFileBitsEx(recorded, 0, nullptr) / sizeof(WORD));
    GetMetaFileBitsEx(recorded, words.size() * sizeof(WORD), words.data());
    DeleteMetaFile(recorded);
    // A DELETEOBJECT of the pen (object 0) goes in after the SELECTOBJECT.
    for (std::size_t at = reinterpret_cast<const METAHEADER*>(words.data())->mtHeaderSize; at + 3 <= words.size();) {
        const auto* record = reinterpret_cast<const METARECORD*>(&words[at]);
        at += record->rdSize;
        if (record->rdFunction == META_SELECTOBJECT) {
            words.insert(words.begin() + at, {4, 0, META_DELETEOBJECT, 0});
            break;
        }
    }
    auto* header = reinterpret_cast<METAHEADER*>(words.data());
    header->mtSize = words.size();
    return SetMetaFileBitsEx(words.size() * sizeof(WORD), reinterpret_cast<const BYTE*>(words.data()));
}

TEST(BandPlayback, APenDeletedWhileSelectedDrawsOnAPrintersPageUntilTheBandRestores)
{
    const BitmapPage page;
    PatBlt(page.dc, 0, 0, 64, 64, WHITENESS);
    const HGDIOBJ pen = GetCurrentObject(page.dc, OBJ_PEN);
    const HMETAFILE band = BandDeletingItsSelectedPen();
    ASSERT_EQ(RecordOf(band, META_DELETEOBJECT).size(), 1u);
    page.Draw(band);
    EXPECT_EQ(GetPixel(page.dc, 20, 5), green);
    EXPECT_EQ(GetCurrentObject(page.dc, OBJ_PEN), pen);
}

TEST(PrinterObject, AChangeOfTheSettingsReachesTheThreadsNextDeviceContext)
{
    ASSERT_FALSE(InstallPostScriptPrinter().empty());
    PrinterObject& printer = PrinterObject::Instance();
    printer.SetProperty(PrintProp::Paper, std::to_string(DMPAPER_LETTER).c_str());
    const HDC letter = PrinterGetDC();
    ASSERT_NE(letter, nullptr);
    const int letterHeight = GetDeviceCaps(letter, PHYSICALHEIGHT);
    printer.SetProperty(PrintProp::Paper, std::to_string(DMPAPER_A4).c_str());
    const HDC a4 = PrinterGetDC();
    ASSERT_NE(a4, nullptr);
    EXPECT_GT(GetDeviceCaps(a4, PHYSICALHEIGHT), letterHeight);

    // Another printer, or the same one chosen again, brings its own paper back.
    printer.SetProperty(PrintProp::Device, InstallPostScriptPrinter().c_str());
    const HDC chosen = PrinterGetDC();
    ASSERT_NE(chosen, nullptr);
    const Owned<HDC> information{PrinterCreateIC()};
    ASSERT_NE(information.get(), nullptr);
    EXPECT_EQ(GetDeviceCaps(chosen, PHYSICALHEIGHT), GetDeviceCaps(information.get(), PHYSICALHEIGHT));
    printer.SetProperty(PrintProp::Paper, std::to_string(DMPAPER_LETTER).c_str());
}

// Each thread that prints outside a report has a device context of its own, which a change of the settings that another
// thread makes does not take from it while it uses it.
TEST(PrinterObject, AThreadsDeviceContextOutlivesAChangeThatAnotherThreadMakes)
{
    ASSERT_FALSE(InstallPostScriptPrinter().empty());
    const HDC own = PrinterGetDC();
    ASSERT_NE(own, nullptr);
    HDC others = nullptr;
    {
        const TestThread other{[&others] {
            AttachThreadToMorvane(1);
            others = PrinterGetDC();
            PrinterObject::Instance().SetProperty(PrintProp::Copies, "2");
        }};
    }
    EXPECT_NE(others, own) << "two threads were given one device context";
    EXPECT_EQ(GetObjectType(own), static_cast<DWORD>(OBJ_DC)) << "the other thread's change deleted it";
    EXPECT_GT(GetDeviceCaps(own, HORZRES), 0);
    PrinterObject::Instance().SetProperty(PrintProp::Copies, "1");
}

// The default printer's request, held the first time until the test lets it go on.
struct HeldDefaultRequest {
    static inline HANDLE inside = nullptr;
    static inline HANDLE goOn = nullptr;
    static inline std::atomic<int> requests = 0;
    static inline std::atomic<bool> written = false;

    static BOOL WINAPI PrintDlg(PRINTDLGA* request)
    {
        static const auto system = reinterpret_cast<decltype(&PrintDlgA)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("comdlg32.dll"), "PrintDlgA")));
        if ((request->Flags & PD_RETURNDEFAULT) && requests++ == 0) {
            SetEvent(inside);
            WaitForSingleObject(goOn, hangBound);
            // Another thread's request wrote its settings into this one's record meanwhile. Left so, this request
            // would show the print dialog, which nobody answers, or fail, and the failure be reported in a message box.
            if (request->hDevMode || request->hDevNames || !(request->Flags & PD_RETURNDEFAULT)) {
                written = true;
                request->hDevMode = request->hDevNames = nullptr;
                request->Flags |= PD_RETURNDEFAULT;
            }
        }
        return system(request);
    }
};

std::string DeviceOfACopy(DWORD& error)
{
    PRINTDLGA copy{};
    error = PrinterCopySettings(&copy);
    const std::optional<DeviceNames> names = ReadDeviceNames(copy.hDevNames);
    FreeSettings(copy);
    return names ? names->device : std::string{};
}

// Two threads that ask for the printer's first settings at once: they are fetched once, by the thread that came first,
// while the other one waits for them.
TEST(PrinterObject, TheFirstSettingsAreFetchedOnceForThreadsThatAskAtOnce)
{
    const std::string printer = InstallPostScriptPrinter();
    ASSERT_FALSE(printer.empty());
    ASSERT_NE(LoadLibraryA("comdlg32.dll"), nullptr);
    // The settings are empty, as at the process's start.
    PrinterObject::Destroy();
    const Owned<HANDLE> inside{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> goOn{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    const Owned<HANDLE> secondReady{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HeldDefaultRequest::inside = inside.get();
    HeldDefaultRequest::goOn = goOn.get();
    HeldDefaultRequest::requests = 0;
    HeldDefaultRequest::written = false;
    const LibraryImportDiversion diversion{"comdlg32.dll", "PrintDlgA",
                                           reinterpret_cast<void*>(&HeldDefaultRequest::PrintDlg)};
    ASSERT_TRUE(diversion.Diverted());
    DWORD firstError = 1, secondError = 1;
    std::string firstDevice, secondDevice;
    HWND secondWindow = nullptr;
    RuntimeErrorReport firstReport, secondReport;
    {
        const TestThread first{[&] {
            AttachThreadToMorvane(1);
            firstReport = ReportedRuntimeError([&] { firstDevice = DeviceOfACopy(firstError); });
        }};
        ASSERT_EQ(WaitForSingleObject(inside.get(), hangBound), WAIT_OBJECT_0);
        const TestThread second{[&] {
            AttachThreadToMorvane(1);
            secondWindow = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            SetEvent(secondReady.get());
            secondReport = ReportedRuntimeError([&] { secondDevice = DeviceOfACopy(secondError); });
            DestroyWindow(secondWindow);
        }};
        ASSERT_EQ(WaitForSingleObject(secondReady.get(), hangBound), WAIT_OBJECT_0);
        // Answered once the second thread waits, answering what is sent to it; or failed once it has gone on without
        // waiting and ended.
        DWORD_PTR result = 0;
        SendMessageTimeoutA(secondWindow, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &result);
        SetEvent(goOn.get());
    }
    EXPECT_EQ(HeldDefaultRequest::requests.load(), 1) << "both threads fetched the settings";
    EXPECT_FALSE(HeldDefaultRequest::written) << "the second thread wrote into the record that the first was filling";
    EXPECT_EQ(firstReport.number, 0) << firstReport.text;
    EXPECT_EQ(secondReport.number, 0) << secondReport.text;
    EXPECT_EQ(firstError, 0u);
    EXPECT_EQ(secondError, 0u);
    EXPECT_EQ(firstDevice, printer);
    EXPECT_EQ(secondDevice, printer);
}

} // namespace
