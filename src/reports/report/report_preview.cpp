// PROP:FlushPreview: the pages that the preview stored, printed on the report's printer in the range asked for.
#include "reports/report/report.h"

#include "foundation/errors/unwinding.h"
#include "reports/printers/printer_settings.h"

#include <morvane/api.h>
#include <morvane/image.h>
#include <morvane/queue.h>

namespace {

using FlushPageProcedure = int(MOR_CDECL*)(int previousPage);

} // namespace

void report::FlushPreview()
{
    UseDesc* stored = preview.queue.get();
    if (!stored || !stored->QueueBinding())
        return;
    QueueUseBinding& queue = *stored->QueueBinding();
    const bool ranged = (settings.Flags & PD_PAGENUMS) != 0;
    const int from = settings.nFromPage == PageNotSet ? 1 : settings.nFromPage;
    const int to = settings.nToPage == PageNotSet ? INT32_MAX : settings.nToPage;
    // A QUEUE that holds every page has page p at position p; one that holds the range only starts with its first.
    const bool holdsAll = (state & PreviewAllPages) != 0;
    for (int page = 0;;) {
        page = flushPageProcedure ? reinterpret_cast<FlushPageProcedure>(flushPageProcedure)(page) : page + 1;
        if (page <= 0)
            break;
        if (ranged && page < from)
            continue;
        const int position = ranged && !holdsAll ? page - from + 1 : page;
        if (!queue.HasRecord(position))
            break;
        // The program's procedure may ask for pages in any order, so a page above the range ends nothing.
        if (ranged && page > to)
            continue;
        char name[MAX_PATH + 1] = {};
        stored->GetQueueFieldText(name, sizeof name);
        image* picture = graphicfilterlist::Create().loadimage(this, nullptr, name, 0, nullptr);
        if (!picture)
            continue;
        if (!(state & JobStarted) && !printer.IsStandIn())
            StartJob();
        state |= JobStarted;
        const PagePlan stored{.number = page, .made = true};
        Unwound<OpenPage> sheet{printer, stored};
        const POINT offset = printer.PhysicalOffset();
        const RECT area{-offset.x, -offset.y, picture->width - offset.x, picture->height - offset.y};
        picture->draw(sheet->dc(), &area, nullptr);
        RefRelease(picture);
        sheet->Close();
    }
    Mor$FREEqueue(queue.Target());
}
