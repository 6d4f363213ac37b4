#include <morvane/deferred_moves.h>

#include "foundation/system/system_settings.h"
#include "foundation/threads/thread_record.h"

#include <morvane/control.h>

#include <optional>
#include <vector>

namespace {

struct Move {
    bool ShowsOrHides() const { return flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW); }
    void Apply() const { SetWindowPos(window, insertAfter, x, y, width, height, flags); }

    void TellControl() const
    {
        if (!life.alive())
            return;
        if (ShowsOrHides())
            moved->NotifyHotChangeAndScroller();
        else
            moved->NotifySizeChanged();
    }

    control* moved;
    LifeWatch life; // The control may be destroyed while its move waits.
    HWND window;
    HWND insertAfter;
    int x, y, width, height;
    UINT flags;
};

// Windows drops a whole batch over one window that has gone or has another parent.
bool ApplyTogether(const std::vector<Move>& moves)
{
    HDWP batch = BeginDeferWindowPos(moves.size());
    for (const Move& move : moves) {
        if (batch && IsWindow(move.window))
            batch = DeferWindowPos(batch, move.window, move.insertAfter, move.x, move.y, move.width, move.height,
                                   move.flags);
    }
    return batch && EndDeferWindowPos(batch);
}

class DeferredMoves : public ThreadService {
public:
    static constexpr auto recordField = &THREAD::deferredMoves;

    // False when the move is to be made at once.
    bool Add(const Move& move)
    {
        // Windows cannot show or hide some windows and move others in one batch.
        if (!moves.empty() && moves.back().ShowsOrHides() != move.ShowsOrHides()) {
            const int left = setting > 0 ? setting - moves.size() : setting;
            Flush();
            setting = left;
        }
        if (setting == 0)
            return false;
        moves.push_back(move);
        if (std::ssize(moves) >= std::llabs(setting))
            Flush();
        return true;
    }

    void Flush()
    {
        if (moves.empty())
            return;
        // What the windows do in answer may start the next batch.
        const std::vector<Move> batch = std::exchange(moves, {});
        setting = std::min(setting, 0);
        if (!ApplyTogether(batch))
            std::ranges::for_each(batch, &Move::Apply);
        std::ranges::for_each(batch, &Move::TellControl);
    }

    int setting = 0;

private:
    std::vector<Move> moves;
};

} // namespace

int THREAD$DeferWindowPos(THREAD* thread, control* moved, HWND window, HWND insertAfter, int x, int y, int width,
                          int height, UINT flags)
{
    const Move move{moved, LifeWatch{moved}, window, insertAfter, x, y, width, height, flags};
    DeferredMoves* batch = FindService<DeferredMoves>(thread);
    if (systemSettings.hide) {
        const UINT hiding = (flags & ~SWP_SHOWWINDOW) | SWP_NOACTIVATE | SWP_NOZORDER | SWP_HIDEWINDOW;
        SetWindowPos(window, insertAfter, x, y, width, height, hiding);
    } else if (batch && (move.ShowsOrHides() || IsWindowVisible(window)) && batch->Add(move)) {
        return 0;
    } else {
        move.Apply();
    }
    move.TellControl();
    return 1;
}

void THREAD$FlushDeferredMoves(THREAD* thread)
{
    if (DeferredMoves* batch = FindService<DeferredMoves>(thread))
        batch->Flush();
}

int THREAD$SetDeferMove(THREAD* thread, int setting)
{
    if (!thread)
        return 0;
    DeferredMoves& batch = ServiceOf<DeferredMoves>(*thread);
    const int previous = batch.setting;
    batch.Flush();
    batch.setting = setting;
    return previous;
}

int THREAD$GetDeferMove(THREAD* thread)
{
    const DeferredMoves* batch = FindService<DeferredMoves>(thread);
    return batch ? batch->setting : 0;
}
