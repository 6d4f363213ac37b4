/*
 * Turns an OsVersionRecord into text and appends it to a DynStr. The release index selects a row
 * of names within the product type, the edition selects a part of that row, and prefix, edition
 * and suffix are joined. NT systems then get their service pack and a 64-bit mark, older ones
 * their build and revision. The product name comes from the registry instead, and a numbered item
 * gives access to either text or to a single field. The functions add to what out already holds
 * and never clear it.
 */
#include "foundation/os/os_version.h"

#include <array>
#include <span>

namespace {

constexpr const char* kUnknown = "Unknown";

// A null text marks an unused place in a list of editions.
struct EditionName {
    Edition edition;
    const char* text;
};

// A release is called by its prefix, the text of its edition and its suffix.
struct ReleaseName {
    const char* prefix;
    // Seven places, as many as the longest list needs; a row with more editions requires a larger
    // array here and in the two shared lists below.
    std::array<EditionName, 7> editions{};
    // Used for an edition that is not listed, including None. The empty default simply leaves the
    // edition out of the name.
    const char* otherEditions = "";
    const char* suffix = "";
};

using enum Edition;

// Both by release index, from 1.
constexpr ReleaseName kWorkstationNames[] = {
    {"Windows 95"},
    {"Windows 95 OSR2"},
    {"Windows 98"},
    {"Windows 98 SE"},
    {"Windows Me"},
    {"Windows NT Workstation 3.5"},
    {"Windows NT 4.0 Workstation"},
    {"Windows 2000", {{{Professional, " Professional"}}}},
    {"Windows XP",
     {{{Starter, " Starter Edition"},
       {Home, " Home Edition"},
       {Professional, " Professional"},
       {TabletPc, " Tablet PC Edition"},
       {MediaCenter, " Media Center Edition"}}}},
    {"Windows Vista",
     {{{Starter, " Starter"},
       {HomeBasic, " Home Basic"},
       {HomePremium, " Home Premium"},
       {Business, " Business"},
       {Ultimate, " Ultimate"},
       {Enterprise, " Enterprise"}}}},
    {"Windows 7",
     {{{Starter, " Starter"},
       {HomeBasic, " Home Basic"},
       {Home, " Home Premium"},
       {HomePremium, " Home Premium"},
       {Professional, " Professional"},
       {Ultimate, " Ultimate"},
       {Enterprise, " Enterprise"}}}},
    {"Windows 8", {{{Professional, " Pro"}, {Enterprise, " Enterprise"}}}},
    {"Windows 8.1", {{{Professional, " Pro"}, {Enterprise, " Enterprise"}}}},
    {"Windows 10", {{{Home, " Home"}, {Professional, " Pro"}, {Enterprise, " Enterprise"}}}},
};

// Shared by 2003 and 2003 R2, whose suffix completes the name: "Windows Server 2003" + " Web" + "
// Edition".
constexpr std::array<EditionName, 7> kEditionsOf2003{
    {{Standard, " Standard"}, {Web, " Web"}, {Enterprise, " Enterprise"}, {Datacenter, " Datacenter"}}};
// Standard is absent because the rows for 2012 supply " Standard" for every edition not listed
// here.
constexpr std::array<EditionName, 7> kEditionsOf2012{
    {{Foundation, " Foundation"}, {SmallBusiness, " Essentials"}, {Datacenter, " Datacenter"}}};

// A suffix serves names with the edition in the middle: "Windows 2000" + " Advanced" + " Server",
// or "Windows 2000 Server" with no edition. The 2008 rows have an empty prefix and complete names
// as edition texts, because the wording itself changes, as in "Windows Web Server 2008".
constexpr ReleaseName kServerNames[] = {
    {"Windows NT Server 3.5"},
    {"Windows NT 4.0 Server", {{{Enterprise, " Enterprise Edition"}}}},
    {"Windows 2000", {{{Advanced, " Advanced"}, {Datacenter, " Datacenter"}}}, "", " Server"},
    {"Windows Home Server"},
    {"Windows Server 2003", kEditionsOf2003, "", " Edition"},
    {"Windows Server 2003 R2", kEditionsOf2003, "", " Edition"},
    {"",
     {{{Enterprise, "Windows Server 2008 Enterprise"},
       {Datacenter, "Windows Server 2008 DataCenter"},
       {Web, "Windows Web Server 2008"},
       {Storage, "Windows Storage Server 2008"},
       {SmallBusiness, "Windows Small Business Server 2008"},
       {EssentialBusiness, "Windows Essential Business Server 2008"}}},
     "Windows Server 2008 Standard"},
    {"",
     {{{Foundation, "Windows Server 2008 R2 Foundation"},
       {Enterprise, "Windows Server 2008 R2 Enterprise"},
       {Datacenter, "Windows Server 2008 R2 DataCenter"},
       {Web, "Windows Web Server 2008 R2"},
       {Storage, "Windows Storage Server 2008 R2"},
       {EssentialBusiness, "Windows Storage Server 2008 R2 Essentials"}}},
     "Windows Server 2008 R2 Standard"},
    {"Windows Server 2012", kEditionsOf2012, " Standard"},
    {"Windows Server 2012 R2", kEditionsOf2012, " Standard"},
    {"Windows Server 2016"},
};

// Callers pass these as plain numbers starting at 0, so a new item belongs at the end; inserting
// one would shift the meaning of those after it.
enum class Item {
    Description,
    ProductName,
    Major,
    Minor,
    Build,
    ServicePack,
    On64Bit,
    Server,
    Release,
    EditionNumber,
    Code
};

// Returns null for a release without a name, which callers must check.
const ReleaseName* NameOf(const OsVersionRecord& os)
{
    std::span<const ReleaseName> names;
    if (os.product == ProductType::Workstation)
        names = kWorkstationNames;
    else if (os.product == ProductType::Server)
        names = kServerNames;
    // Release 0 wraps round to the largest unsigned value, so the single comparison below rejects
    // both an unrecognised system and an index past the end.
    const auto index = static_cast<unsigned>(os.release) - 1;
    return index < names.size() ? &names[index] : nullptr;
}

const char* EditionText(const ReleaseName& name, Edition edition)
{
    for (const EditionName& entry : name.editions) {
        // Unused places have the edition None as well, so without the check for text a record with
        // no edition would match one and return null instead of otherEditions.
        if (entry.text && entry.edition == edition)
            return entry.text;
    }
    return name.otherEditions;
}

void AppendWindows9xBuild(DynStr& out, unsigned build, const char* revision)
{
    // Windows 9x keeps the version in the upper half of the build number: 0x040A08AE splits into
    // 4, 10 and 2222, giving " Build 4.10.2222".
    out.catf(" Build %u.%u.%u", HIBYTE(HIWORD(build)), LOBYTE(HIWORD(build)), LOWORD(build));
    // The revision often starts with its own space, as in " A"; one is added only when it is
    // missing, so there are never two.
    if (*revision != '\0' && *revision != ' ')
        out.cat(' ');
    out.cat(revision);
}

} // namespace

void OsVersionText(DynStr& out, const OsVersionRecord& os, const VersionQueries& system)
{
    const ReleaseName* name = NameOf(os);
    if (!name) {
        out.cat(kUnknown);
        return;
    }
    // The edition text brings its own leading space, so leaving it out leaves no gap.
    out.catf("%s%s%s", name->prefix, EditionText(*name, os.edition), name->suffix);
    if (os.platform != PlatformClass::WindowsNT) {
        // The revision is not part of the record and is asked for again, so system should be the
        // one that os was detected from. The returned structure is a temporary that lives until
        // this call ends, long enough for its text to be appended.
        AppendWindows9xBuild(out, os.build, system.VersionInfo().szCSDVersion);
        return;
    }
    if (os.servicePack != 0)
        out.catf(" SP%u", os.servicePack);
    if (os.on64Bit)
        out.cat(" 64-bit");
}

void OsProductName(DynStr& out, const OsVersionRecord& os, const VersionQueries& system)
{
    const char* key =
        os.platform == PlatformClass::WindowsNT ? kNtVersionKey : "Software\\Microsoft\\Windows\\CurrentVersion";
    // An unrecognised system is not looked up at all; it gives "Unknown", as does a missing
    // registry value.
    const auto name = os.release == 0 ? std::nullopt : system.MachineValue(key, "ProductName");
    out.cat(name.value_or(kUnknown));
}

void OsVersionItem(DynStr& out, int item, const OsVersionRecord& os, const VersionQueries& system)
{
    // A number outside the list appends nothing.
    switch (static_cast<Item>(item)) {
    case Item::Description: return OsVersionText(out, os, system);
    case Item::ProductName: return OsProductName(out, os, system);
    case Item::Major: return out.cat(os.major);
    case Item::Minor: return out.cat(os.minor);
    case Item::Build: return out.cat(os.build);
    case Item::ServicePack: return out.cat(os.servicePack);
    // Yes-or-no items give "1" or an empty text, not "0".
    case Item::On64Bit: return out.cat(os.on64Bit ? "1" : "");
    case Item::Server: return out.cat(os.product == ProductType::Server ? "1" : "");
    // The bare index has a meaning only together with the Server item: 3 is Windows 98 for a
    // workstation and Windows 2000 for a server.
    case Item::Release: return out.cat(os.release);
    case Item::EditionNumber: return out.cat(static_cast<int>(os.edition));
    case Item::Code: return out.cat(os.versionCode);
    }
}
