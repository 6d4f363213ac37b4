#include <morvane/brushes.h>

#include "foundation/os/text_layout_lock.h"
#include "foundation/process/close_down.h"
#include "foundation/process/library_init.h"
#include "foundation/support/owned.h"

#include <morvane/synchro.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// A descriptor that outlives all of its users.
class PermanentBrush : public BrushDescriptor {
public:
    using BrushDescriptor::BrushDescriptor;

    BrushDescriptor* AddRef() override { return this; }
    void Release() override {}
};

class SysColourBrush final : public PermanentBrush {
public:
    SysColourBrush(int index) : PermanentBrush{SystemColour(index), BS_SOLID, 0} {}

    operator HBRUSH() override { return GetSysColorBrush(LOWORD(Colour())); }
};

using Description = std::tuple<UINT, ColourValue, ULONG_PTR>;

struct Brushes {
    ExclusiveRecursiveLock lock;
    std::map<Description, std::unique_ptr<BrushDescriptor>> cached;
    std::vector<BlendBrush*> blends;

    PermanentBrush white{RGB(255, 255, 255), BS_SOLID, 0};
    SysColourBrush system[13] = {COLOR_WINDOWFRAME,  COLOR_WINDOW,    COLOR_WINDOWTEXT, COLOR_BTNFACE,
                                 COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNTEXT,    COLOR_HIGHLIGHTTEXT,
                                 COLOR_HIGHLIGHT,    COLOR_GRAYTEXT,  COLOR_INFOBK,     COLOR_BTNSHADOW,
                                 COLOR_3DLIGHT};
};

// Other static objects hold brushes, so this one is made before them and destroyed after them.
[[gnu::init_priority(200)]] Brushes brushes;

// Passed by once the process's end has killed the other threads, one of which may have died holding it.
ISynchro* CacheLock()
{
    return OtherThreadsKilled() ? nullptr : &brushes.lock;
}

// A look at or change of the cache, under its lock, in a stretch that no stop cuts: stopped inside, the thread would
// leave the lock held and the cache half changed. The lock is held over the cache and the system's calls that make and
// delete brushes alone, which send nothing and wait for no other thread.
struct CacheChange {
    const StopProofStretch unstopped;
    const WriteGuard guard{CacheLock()};
};

HBRUSH NullBrush()
{
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

void DropBrush(HBRUSH& brush)
{
    Discard(std::exchange(brush, nullptr));
}

} // namespace

constinit const StockBrushSet StockSysBrushes = {
    &brushes.system[0],  &brushes.system[1],  &brushes.system[2],  &brushes.system[3], &brushes.system[4],
    &brushes.system[5],  &brushes.system[6],  &brushes.system[7],  &brushes.system[8], &brushes.system[9],
    &brushes.system[10], &brushes.system[11], &brushes.system[12],
};
constinit BrushDescriptor* const WhiteBrush = &brushes.white;

// The brush goes with the descriptor, except at the process's end (the cache and the stock descriptors are static
// objects): the other threads have then been killed wherever they were, one of them perhaps inside the system's
// drawing code holding its lock of the objects, which the delete would wait for with no end. The process's brushes go
// with it.
BrushDescriptor::~BrushDescriptor()
{
    if (ProcessIsEnding())
        return;
    DropBrush(brush);
    if (style == BS_PATTERN)
        Discard(reinterpret_cast<HBITMAP>(hatch));
}

BrushDescriptor::operator HBRUSH()
{
    const CacheChange change;
    if (!brush) {
        const LOGBRUSH description{style, ResolveColour(colour), hatch};
        brush = IsNull() ? NullBrush() : CreateBrushIndirect(&description);
    }
    return brush;
}

COLORREF BrushDescriptor::rgb() const
{
    return style == BS_SOLID && colour != NoColour ? ResolveColour(colour) : 0;
}

bool BrushDescriptor::IsNull() const
{
    return style == BS_NULL || (style == BS_SOLID && colour == NoColour);
}

BrushDescriptor* BrushDescriptor::AddRef()
{
    const CacheChange change;
    ++uses;
    return this;
}

void BrushDescriptor::Release()
{
    const CacheChange change;
    if (--uses == 0)
        brushes.cached.erase({style, colour, hatch});
}

BrushDescriptor* BrushCache::Acquire(ColourValue colour, UINT style, ULONG_PTR hatch)
{
    const CacheChange change;
    std::unique_ptr<BrushDescriptor>& descriptor = brushes.cached[{style, colour, hatch}];
    if (descriptor)
        return descriptor->AddRef();
    descriptor = std::make_unique<BrushDescriptor>(colour, style, hatch);
    return descriptor.get();
}

BrushDescriptor* BrushCache::AddRef(BrushDescriptor* descriptor)
{
    return descriptor ? descriptor->AddRef() : nullptr;
}

void BrushCache::Release(BrushDescriptor* descriptor)
{
    if (descriptor)
        descriptor->Release();
}

void BrushCache::SysColourChanged()
{
    const CacheChange change;
    for (const auto& [description, descriptor] : brushes.cached) {
        if (IsSystemColour(descriptor->colour))
            DropBrush(descriptor->brush);
    }
    for (BlendBrush* blend : brushes.blends) {
        if (IsSystemColour(blend->first) || IsSystemColour(blend->second))
            DropBrush(blend->brush);
    }
}

BlendBrush::BlendBrush(ColourValue first, ColourValue second, bool nearest)
    : first{first}, second{second}, nearest{nearest}
{
    const CacheChange change;
    brushes.blends.push_back(this);
}

BlendBrush::~BlendBrush()
{
    const CacheChange change;
    std::erase(brushes.blends, this);
    DropBrush(brush);
}

HBRUSH BlendBrush::GetBrush()
{
    if (first == NoColour || second == NoColour)
        return NullBrush();
    const CacheChange change;
    if (!brush)
        brush = CreateSolidBrush(nearest ? NearestDeviceColour(BlendColour(), second) : BlendColour());
    return brush;
}

COLORREF BlendBrush::BlendColour() const
{
    if (first == NoColour || second == NoColour)
        return 0;
    const COLORREF a = ResolveColour(first);
    const COLORREF b = ResolveColour(second);
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}
