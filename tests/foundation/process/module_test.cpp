#include "support/compiled_module.h"
#include "support/protected_call.h"
#include "support/system_message_box.h"
#include "support/test_thread.h"

#include <morvane/errors.h>
#include <morvane/modules.h>
#include <morvane/threads.h>

#include <gtest/gtest.h>

namespace {

std::string ran;

template <char... name>
void Note()
{
    ((ran += name), ...);
    ran += ' ';
}

template <char name>
ModuleInitRecord Record(int priority)
{
    return {priority,        Note<'P', name>, Note<'p', name>, Note<'T', name>,
            Note<'t', name>, Note<'E', name>, Note<'A', name>};
}

std::string TakeRan()
{
    return std::exchange(ran, {});
}

struct Variables {
    int counter = 7;
    char large[200000];
};

TEST(Modules, StartAndEndByPriority)
{
    CompiledModule module{{Record<'1'>(30), Record<'2'>(0), Record<'3'>(255), Record<'4'>(30), Record<'5'>(-1)}};
    ASSERT_TRUE(module.Load());
    EXPECT_EQ(TakeRan(), "E3 E1 E4 A3 P3 T3 A1 P1 T1 A4 P4 T4 ");
    EXPECT_FALSE(module.Load());
    EXPECT_EQ(NextModuleInstance(nullptr), module.Instance());
    EXPECT_EQ(NextModuleInstance(module.Instance()), GetModuleHandleA("MorRUN.dll"));
    EXPECT_EQ(NextModuleInstance(GetModuleHandleA("MorRUN.dll")), nullptr);

    TestThread{[] { AttachThreadToMorvane(true); }};
    EXPECT_EQ(TakeRan(), "A3 T3 A1 T1 A4 T4 t2 t4 t1 t3 ");

    __systerm(module.Instance(), nullptr, 0);
    EXPECT_EQ(TakeRan(), "t2 p2 t4 p4 t1 p1 t3 p3 ");
    EXPECT_EQ(module.Descriptor().threadData->slot, 0xFFFFFFFF);
    EXPECT_EQ(module.Descriptor().unloadMode, 0x81);
}

TEST(Modules, RegisteredWithoutARecordStartOnFirstUse)
{
    ModuleWithThreadData<Variables> module{{Record<'1'>(1)}};
    TestThread{[&] {
        EXPECT_TRUE(module.Load());
        EXPECT_EQ(&module.Own(), &module.Template());
    }};
    EXPECT_EQ(TakeRan(), "");
    EXPECT_EQ(module.Own().counter, 7);
    EXPECT_EQ(TakeRan(), "A1 T1 ");
    module.Unload();
    EXPECT_EQ(TakeRan(), "t1 p1 ");
}

TEST(Modules, EachThreadHasItsOwnVariablesUntilTheModuleGoes)
{
    static std::vector<int> terminatedIn;
    ModuleWithThreadData<Variables> module{
        {{.priority = 1, .threadTerm = [] { terminatedIn.push_back(Mor$THREAD()); }}}};
    ASSERT_TRUE(module.Load());
    int* inTemplate = &module.Template().counter;
    int* own = &module.Own().counter;
    *own = 8;

    std::atomic<int*> theirs = nullptr;
    std::atomic<bool> unloaded = false;
    const TestThread other{[&] {
        AttachThreadToMorvane(false);
        theirs = &module.Own().counter;
        Eventually([&] { return unloaded.load(); });
    }};
    ASSERT_TRUE(Eventually([&] { return theirs != nullptr; }));
    EXPECT_EQ(*theirs, 7);

    int unrelated;
    EXPECT_EQ(THR$GetInstance(inTemplate, nullptr), own);
    EXPECT_EQ(THR$GetInstance(&unrelated, nullptr), &unrelated);
    const struct {
        int* address;
        int thread;
        int* expected;
    } cases[] = {{inTemplate, 1, own}, {inTemplate, 2, theirs}, {own, 0, inTemplate},       {own, 1, own},
                 {own, 2, theirs},     {own, 3, nullptr},       {&unrelated, 2, &unrelated}};
    for (const auto& [address, thread, expected] : cases)
        EXPECT_EQ(Mor$INSTANCE(address, thread), expected) << thread;

    // Working on the other thread's record must not cost this thread its own.
    Mor$seterror(35);
    module.Unload();
    unloaded = true;
    EXPECT_EQ(terminatedIn, (std::vector{2, 1}));
    EXPECT_EQ(Mor$THREAD(), 1);
    EXPECT_EQ(Mor$ERRORCODE(), 35);
}

TEST(Modules, RegistrationClearsUninitialisedSectionsAndBindsPointerAreas)
{
    struct alignas(4096) Image {
        IMAGE_DOS_HEADER dos;
        IMAGE_NT_HEADERS headers;
        IMAGE_SECTION_HEADER sections[2];
        int values[2];
    };
    static Image image;
    image.dos.e_lfanew = offsetof(Image, headers);
    image.headers.Signature = IMAGE_NT_SIGNATURE;
    image.headers.FileHeader.NumberOfSections = 2;
    image.headers.FileHeader.SizeOfOptionalHeader = sizeof(IMAGE_OPTIONAL_HEADER);
    for (const int index : {0, 1}) {
        image.values[index] = 5;
        image.sections[index].VirtualAddress = offsetof(Image, values) + index * sizeof(int);
        image.sections[index].Misc.VirtualSize = sizeof(int);
        image.sections[index].Characteristics = index == 0 ? 0xC0000080 : 0xC00000C0;
    }

    int routine;
    void* imports[] = {nullptr, &routine};
    void* table[] = {&imports[1], std::end(imports)};
    const PointerArea area{table, sizeof table};
    CompiledModule module;
    ModuleDescriptor& descriptor = module.Descriptor();
    descriptor.imports = imports;
    descriptor.importsEnd = std::end(imports);
    descriptor.pointerAreas = &area;
    descriptor.pointerAreasEnd = &area + 1;

    const auto instance = reinterpret_cast<HINSTANCE>(&image);
    ASSERT_TRUE(__sysinit(instance, &descriptor, 1));
    EXPECT_EQ(image.values[0], 0);
    EXPECT_EQ(image.values[1], 5);
    EXPECT_EQ(table[0], &routine);
    EXPECT_EQ(table[1], std::end(imports));
    EXPECT_FALSE(descriptor.hasThreadData);

    // It was loaded with the process, so it must not be freed at run time.
    EXPECT_EQ(RaisedLong([&] { __systerm(instance, &descriptor, 0); }), 0x4000000);
}

TEST(Modules, SlotsRunOut)
{
    std::vector<CompiledModule> modules(256);
    for (int index = 0; index < 255; ++index)
        ASSERT_TRUE(modules[index].Load());
    EXPECT_EQ(RaisedLong([&] { modules[255].Load(); }), 0x80000);
    modules[40].Unload();
    EXPECT_TRUE(modules[255].Load());
    EXPECT_EQ(modules[255].Descriptor().threadData->slot, 41u);
}

TEST(ModuleVersions, AreCompared)
{
    const auto version = [](std::uint8_t major, std::uint8_t minor, std::uint16_t build, std::uint8_t beta = 0) {
        return VersionRecord{minor, major, 1, beta, 0, build};
    };
    const struct {
        VersionRecord module, runTime;
        int verdict;
    } cases[] = {
        {version(9, 5, 900), version(10, 0, 905), 0}, {version(10, 0, 900, 1), version(10, 0, 900, 1), 0},
        {version(10, 0, 8), version(10, 0, 801), 0},  {version(10, 0, 8), version(10, 0, 99), 4},
        {version(9, 0, 0), version(10, 0, 0), 5},     {version(10, 1, 0), version(10, 0, 0), 6},
        {version(10, 0, 0), version(10, 1, 0), 0},
    };
    for (const auto& [module, runTime, verdict] : cases)
        EXPECT_EQ(static_cast<int>(CompareVersion(&module, &runTime)), verdict) << &module - &cases[0].module;
    EXPECT_EQ(__getversion(), 10u);
}

TEST(ModuleVersions, TheWrongOneIsRefusedWithItsMessage)
{
    const struct {
        void (*change)(MarkedModuleDescriptor&);
        const char* text;
    } cases[] = {
        {[](auto& module) { module.descriptor.version = 0; },
         "was built using Morvane 6.0 or below\r\nPlease, obtain a newer version of this DLL"},
        {[](auto& module) { module.descriptor.isBeta = 1, module.descriptor.version = 9100; },
         "was built using the beta version of Morvane 9.100.12258\r\nPlease, obtain a newer version of this DLL"},
        {[](auto& module) { module.marker[0] = 0; },
         "or one of its component DLLs was linked to a Morvane RTL version older than 10.000 (RTL900)\r\n"
         "All binaries must use the same RTL version, please obtain a newer version of this DLL"},
        {[](auto& module) { module.descriptor.build = 1010; },
         "can work incorrectly with Morvane version 10.000 (RTL900)\r\nThe RTL10xx is required"},
        {[](auto& module) { module.descriptor.build = 901; },
         "can work incorrectly with Morvane version 10.000 (RTL900)\r\nThe RTL901 or newer is required"},
    };
    for (const auto& [change, text] : cases) {
        CompiledModule module{{Record<'1'>(1)}};
        change(module.marked);
        EXPECT_EQ(SystemMessageBoxes([&] { EXPECT_FALSE(module.Load()); }),
                  std::string{"Morvane 10.0: A component DLL "} + text);
        EXPECT_EQ(TakeRan(), "");
    }
}

} // namespace

TEST(Modules, AreLoadedAndFreedThroughTheSystemLoader)
{
    constexpr const char* name = "hhctrl.ocx";
    ASSERT_EQ(GetModuleHandleA(name), nullptr);
    const HMODULE loaded = Mvw$LoadLibrary(name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GetModuleHandleA(name), loaded);
    EXPECT_NE(Mvw$FreeLibrary(loaded), 0);
    EXPECT_EQ(GetModuleHandleA(name), nullptr);
    EXPECT_EQ(Mvw$LoadLibrary("no such library.dll"), nullptr);
}
