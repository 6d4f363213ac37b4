/*
 * Icons, cursors, raw resources and window descriptions are looked up by name, and image files are
 * cached in folders listed in the settings. Some tests change process-wide settings, so they keep
 * the usual value and put it back at the end. A description image that was found stays held by its
 * thread until ReleaseDescriptionImage, and other threads that ask for one wait until then.
 */
#include "support/description/description.h"
#include "support/pictures/picture_files.h"
#include "support/program_thread_lock.h"
#include "support/run_files.h"
#include "support/test_thread.h"

#include "foundation/system/system_settings.h"

#include <morvane/dynstr.h>
#include <morvane/resources.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace {

// The name is the mark, the kind and number + 1 with its low byte first: 32515 becomes 0x7F04,
// stored as 04 7F. For -1 both number bytes are zero, so as a C string the name ends after the
// kind.
std::string Encoded(EncodedImageName::Kind kind, int number)
{
    return {EncodedImageName::Mark, static_cast<char>(kind), static_cast<char>(number + 1),
            static_cast<char>((number + 1) >> 8)};
}

// 0 when nothing loads.
int LoadedSide(const std::string& name, int width, int height, HINSTANCE module = FileModule)
{
    int cx = 0;
    int cy = 0;
    // The loader may change the module it is given, so it gets the address of this function's own
    // copy.
    GetIconSize(WslUtil$LoadNamedIcon(name.c_str(), &module, 0, width, height), &cx, &cy);
    EXPECT_EQ(cx, cy) << name;
    return cx;
}

TEST(NamedResources, AreFoundByTheirFileNames)
{
    std::uint32_t size = 99;
    EXPECT_EQ(WslUtil$LoadNamedResource(ImageModule, "other.txt", "IMAGE", &size), nullptr);
    // A failed lookup leaves the size untouched.
    EXPECT_EQ(size, 99u);
    const void* bytes = WslUtil$LoadNamedResource(ImageModule, "~note.txt", "IMAGE", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string_view(static_cast<const char*>(bytes), size), "four");
}

TEST(NamedResources, IconsLoadInTheSizeThatSuits)
{
    // An icon file needs 6 bytes of header and 16 for its first directory entry, so 12 bytes end
    // inside that entry and nothing loads.
    const PictureFile small{RunOwnFile("small.ico"), IconFile("RG/BY")};
    const PictureFile cut{RunOwnFile("cut.ico"), IconFile("RG/BY").substr(0, 12)};
    // A number in brackets after the library's path picks one of its icons. A negative number
    // works too, while [8] and the unclosed [0 load nothing.
    const std::string library = [] {
        char path[MAX_PATH];
        GetModuleFileNameA(Wsl$GetLibInstance(), path, sizeof path);
        return std::string{path};
    }();
    const std::string warning = Encoded(EncodedImageName::System, 32515);
    // The side is the size expected, 0 for no icon. Between two sizes of ~logo.ico the smaller is
    // taken, so 40 gives 32, and below the smallest the smallest, so 10 gives 16. For a system
    // icon 44 gives 48.
    const struct {
        std::string name;
        int width, height, side;
    } cases[] = {
        {"~logo.ico", 48, 48, 48},
        {"~logo.ico", 40, 40, 32},
        {"~logo.ico", 44, 44, 32}, // the nearest smaller size: only the system's icons snap to 48
        {"~logo.ico", 10, 10, 16},
        {"~logo.ico", 0, 20, 32},
        {"logo.ico", 16, 16, 0},
        {small.name(), 40, 40, 16},
        {cut.name(), 16, 16, 0},
        {library + "[0]", 16, 16, 16},
        {library + "[-32640]", 16, 16, 32},
        {library + "[8]", 16, 16, 0},
        {library + "[0", 16, 16, 0},
        {warning, 20, 20, 16},
        {Encoded(EncodedImageName::System, 32513), 100, 100, 48},
        {Encoded(EncodedImageName::System, 32513), 44, 44, 48},
        {Encoded(EncodedImageName::System, -1), 32, 32, 0},
        {Encoded(EncodedImageName::Library, LibraryIcon::Program), 16, 16, 16},
    };
    for (const auto& [name, width, height, side] : cases)
        EXPECT_EQ(LoadedSide(name, width, height), side) << name << " at " << width;
}

TEST(NamedResources, UnequalSidesAreMadeEqual)
{
    int cases[][5] = {{16, 32, 20, 32, 16}, {32, 16, 32, 10, 16}, {48, 32, 48, 32, 32}, {16, 16, 99, 1, 16}};
    // The bindings name a copy of the row, so the sides written through the pointers do not change
    // the table.
    for (auto [width, height, wantedWidth, wantedHeight, side] : cases) {
        EqualiseIconSize(&width, &height, wantedWidth, wantedHeight);
        EXPECT_EQ(std::pair(width, height), std::pair(side, side));
    }
}

TEST(NamedResources, CursorsFallBackOnTheArrow)
{
    HINSTANCE module = FileModule;
    // The module is set anew before each load, because the load overwrites it: null after a system
    // cursor, the program after one of its own.
    const auto load = [&](const std::string& name) { return LoadNamedCursor(name.c_str(), &(module = FileModule), 0); };
    EXPECT_EQ(load(""), nullptr);
    EXPECT_EQ(load("missing.cur"), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(load(Encoded(EncodedImageName::System, 32514)), LoadCursorA(nullptr, IDC_WAIT));
    // 0x7F80 is 32640, not the number of IDC_SIZEALL, 32646, yet it must give that cursor.
    EXPECT_EQ(load(Encoded(EncodedImageName::System, 0x7F80)), LoadCursorA(nullptr, IDC_SIZEALL));
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(load("~pointer.cur"), LoadCursorA(GetModuleHandleA(nullptr), "POINTER_CUR"));
    EXPECT_EQ(module, GetModuleHandleA(nullptr));

    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(load(Encoded(EncodedImageName::Library, LibraryCursor::ColumnEdge)), &info));
    EXPECT_EQ(std::pair(info.xHotspot, info.yHotspot), std::pair(9ul, 2ul));
}

TEST(NamedResources, TheLibraryHasItsArtwork)
{
    const HINSTANCE library = Wsl$GetLibInstance();
    // The numbers from First to Locate must have no gap, or the loop fails there.
    for (int icon = LibraryIcon::First; icon <= LibraryIcon::Locate; ++icon)
        EXPECT_NE(LoadIconA(library, MAKEINTRESOURCEA(icon)), nullptr) << icon;
    EXPECT_NE(LoadCursorA(library, MAKEINTRESOURCEA(LibraryCursor::DropPossible)), nullptr);
    EXPECT_NE(LoadCursorA(library, MAKEINTRESOURCEA(LibraryCursor::NoDrop)), nullptr);
    EXPECT_NE(LoadBitmapA(library, MAKEINTRESOURCEA(LibraryBitmap::CloseBox)), nullptr);
}

TEST(DescriptionImage, IsFoundByNameAndKeyAndHeldByOneThreadAtATime)
{
    using namespace decl;
    const HINSTANCE program = systemSettings.imageInstance;
    // The key is the label's text, not the window's title: "Second" finds the window "Two".
    const DescriptionModule module{"PROGRAM$MAIN", {Window("One", Label("First")), Window("Two", Label("Second"))}};
    EXPECT_EQ(LoadDescriptionImage("OTHER$MAIN", "First"), nullptr);
    EXPECT_EQ(LoadDescriptionImage("PROGRAM$MAIN", "Third"), nullptr);
    EXPECT_EQ(_dumpbase, nullptr);

    const auto* record = static_cast<const Dwindow*>(LoadDescriptionImage("PROGRAM$MAIN", "Second"));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->title.c_str(), "Two");
    EXPECT_EQ(systemSettings.imageInstance, module.handle());
    {
        const TestThread other{[] {
            EXPECT_NE(LoadDescriptionImage("PROGRAM$MAIN", "First"), nullptr);
            ReleaseDescriptionImage();
        }};
        // A pause, since no event shows that the other thread does not go on: a busy machine can only make the check
        // weaker.
        EXPECT_FALSE(other.EndsWithin(200));
        // Released inside the block, so that the other thread can take the image, release it and
        // end. The base is null again only after both releases.
        ReleaseDescriptionImage();
    }
    EXPECT_EQ(_dumpbase, nullptr);
    systemSettings.imageInstance = program;
}

// The holder may be opening a window that sends to a window of the waiting thread, as an MDI window sends to its frame.
// A message that came before the wait is answered too, though the system has looked at the queue since.
TEST(DescriptionImage, AThreadThatWaitsForItAnswersSentMessages)
{
    for (const bool sentFirst : {false, true}) {
        SCOPED_TRACE(sentFirst ? "sent before the wait" : "sent while it waits");
        LockDescriptionImage();
        std::atomic<HWND> window = nullptr;
        const TestThread other{[&] {
            const HWND own = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            window = own;
            // Asking whether a message waits leaves it there, no longer new to a wait for messages.
            while (sentFirst && !(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE))
                Sleep(1);
            LockDescriptionImage();
            ReleaseDescriptionImage();
            DestroyWindow(own);
        }};
        ASSERT_TRUE(Eventually([&] { return window.load() != nullptr; }));
        // The other thread answers nothing before it waits for the image, and cannot have it before it is released.
        DWORD_PTR answer = 0;
        // The image is still held here, so a result other than 0 means that the other thread
        // answered in the middle of its wait. A thread that only blocked would let the call time
        // out with 0.
        EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, hangBound, &answer), 0);
        ReleaseDescriptionImage();
    }
}

// The holder's open may let the program's thread lock go in a wait for another thread (a change of its menus that the
// frame's thread makes, a maximize) and take it back before it lets the image go.
TEST(DescriptionImage, AThreadThatWaitsForItLetsTheProgramsThreadLockGo)
{
    const TimedThreadLock programLock;
    ExpectAWaiterToLetTheThreadLockGoToAHolderThatTakesItBack(LockDescriptionImage, ReleaseDescriptionImage);
}

TEST(ImageFileCache, ReusesEqualFilesAndNumbersDifferentOnes)
{
    const std::string cacheA = RunOwnFile("cache_a"), cacheB = RunOwnFile("cache_b");
    std::filesystem::create_directories(cacheA);
    std::filesystem::create_directories(cacheB);
    std::ofstream{cacheB + "/photo.png"} << "12345";
    const std::string usual = std::exchange(systemSettings.tempImagePath, cacheA + "\\;" + cacheB + "\\");
    // The name goes in as the source path and comes back as the path of the cached file, or empty
    // when nothing could be stored.
    const auto cache = [](std::string_view data, std::uint32_t date = 0) {
        DynStr name;
        name.cat("C:\\somewhere\\photo.png");
        const int isNew = CacheImageFile(ImageCache::Images, data.data(), name, data.size(), date);
        return (isNew ? "new " : "") + std::string{name.view()};
    };
    constexpr std::uint32_t date = 0x2A216000;
    // The second folder already holds these bytes under this name, so that file is used although
    // the first folder is searched too. A date of 0 leaves the file's own date out of the
    // comparison.
    EXPECT_EQ(cache("12345"), cacheB + "\\photo.png");
    EXPECT_EQ(cache("1234x"), "new " + cacheA + "\\photo.png");
    // The first folder's photo.png now holds other bytes, so the name is cut to four letters and
    // gets a four-digit number.
    EXPECT_EQ(cache("1234y"), "new " + cacheA + "\\phot0005.png");
    EXPECT_EQ(cache("1234y"), cacheA + "\\phot0005.png");
    // The bytes equal those of phot0005.png, but a date other than 0 must match as well, so a new
    // file takes the next number.
    EXPECT_EQ(cache("1234y", date), "new " + cacheA + "\\phot0006.png");
    EXPECT_EQ(cache("1234y", date), cacheA + "\\phot0006.png");

    std::filesystem::remove_all(cacheA);
    std::filesystem::remove_all(cacheB);
    // The settings still list both folders, now removed, so the file cannot be written: the name
    // comes back empty and is not reported as new.
    EXPECT_EQ(cache("nowhere to go"), "");
    systemSettings.tempImagePath = usual;
}

} // namespace
