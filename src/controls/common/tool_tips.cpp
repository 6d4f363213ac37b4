// The one window in which the controls of a thread show their tips.
#include "foundation/process/library_init.h"
#include "foundation/system/system_settings.h"
#include "window/attachments/window_services.h"
#include "window/screens/system_look.h"
#include "window/system/system_fonts.h"
#include "window/themes/themes.h"

#include <morvane/control.h>
#include <morvane/fonts.h>
#include <morvane/text_utilities.h>
#include <morvane/window_class.h>

#include <commctrl.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr int LongestLine = 320; // pixels; a longer tip of one line is wrapped
constexpr int TextSlack = 4;

class ToolTipWindow final : public ThreadToolTips {
public:
    // Null when Windows refuses.
    static std::unique_ptr<ThreadToolTips> Create();
    ~ToolTipWindow() override;

    void AddTool(control* tool) override;
    void DelTool(control* tool) override;
    void RelayEvent(WINMSG& message, unsigned flags) override;
    LRESULT OnNotify(int code) override;
    void PrepareText(const char* text) override;
    UINT CodePage() const override;

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam);

    LRESULT Send(UINT id, WPARAM wParam = 0, const void* data = nullptr) const
    {
        return SendMessageA(window_, id, wParam, reinterpret_cast<LPARAM>(data));
    }

    void UpdateShownTip(const WINMSG& move, unsigned flags);
    OwnedFont MakeFont() const;
    int WidthFor(std::string_view text) const;

    HWND window_ = nullptr;
    HWND lastWindow = nullptr; // of the last message that was relayed
    OwnedFont font_;
    ThemeHandle theme_{ThemeClass::Tooltip};
    bool active = false;
    bool shown = false;
};

classinfo tipClass;
const LibraryInit init{
    {.priority = InitPriority::Default, .processInit = [] { makeThreadToolTips = ToolTipWindow::Create; }}};

// Version 5 of the common controls refuses the full size of the structure.
TOOLINFOA ToolOf(HWND tool)
{
    TOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V2_SIZE;
    info.hwnd = tool;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    return info;
}

bool IsRelayed(UINT id)
{
    return id == WM_MOUSEMOVE || id == WM_LBUTTONDOWN || id == WM_LBUTTONUP || id == WM_RBUTTONDOWN ||
           id == WM_RBUTTONUP || id == WM_MBUTTONDOWN || id == WM_MBUTTONUP;
}

FontInstance& TipsFont()
{
    return *SystemFontHolder(Prop::TipsFont).font;
}

std::unique_ptr<ThreadToolTips> ToolTipWindow::Create()
{
    InitCommonControls();
    tipClass.init("MorToolTip", Procedure, TOOLTIPS_CLASSA, 0);
    auto tips = std::make_unique<ToolTipWindow>();
    if (!CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, tipClass.ClassName(), nullptr,
                         WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, classbase::Instance(),
                         tips.get()))
        return nullptr;
    SetWindowPos(tips->window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(tips->window_, TTM_SETDELAYTIME, TTDT_INITIAL, systemSettings.tipDelay);
    SendMessageA(tips->window_, TTM_SETDELAYTIME, TTDT_AUTOPOP, systemSettings.tipDisplay);
    return tips;
}

ToolTipWindow::~ToolTipWindow()
{
    if (!window_)
        return;
    // The window outlives this object if another thread is clearing up.
    tipClass.SetThisPtr(window_, nullptr);
    DestroyWindow(window_);
}

LRESULT CALLBACK ToolTipWindow::Procedure(HWND hwnd, UINT id, WPARAM wParam, LPARAM lParam)
{
    if (id == WM_NCCREATE)
        tipClass.SetThisPtr(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (auto* tips = static_cast<ToolTipWindow*>(tipClass.GetThisPtr(hwnd))) {
        switch (id) {
        case WM_NCCREATE: tips->window_ = hwnd; break;
        case WM_DESTROY: tips->window_ = nullptr; break;
        case TTM_ACTIVATE: tips->active = wParam != 0; break;
        case WM_THEMECHANGED: tips->theme_.Reset(); break;
        }
    }
    WINMSG message{hwnd, id, wParam, lParam};
    DefaultMessage(tipClass, message);
    return message.result;
}

void ToolTipWindow::AddTool(control* tool)
{
    DWORD layout = 0;
    SystemGetLayout(nullptr, &layout);
    TOOLINFOA info = ToolOf(tool->hwnd);
    info.uFlags = TTF_IDISHWND | TTF_ABSOLUTE | TTF_PARSELINKS | (layout & LAYOUT_RTL ? TTF_RTLREADING : 0);
    info.hinst = systemSettings.appInstance;
    info.lpszText = LPSTR_TEXTCALLBACKA;
    Send(TTM_ADDTOOLA, 0, &info);
}

void ToolTipWindow::DelTool(control* tool)
{
    const TOOLINFOA info = ToolOf(tool->hwnd);
    Send(TTM_DELTOOLA, 0, &info);
}

void ToolTipWindow::RelayEvent(WINMSG& message, unsigned flags)
{
    if (!window_)
        return;
    const bool changing = flags & (TipFlag::TextChanged | TipFlag::FollowMouse);
    const bool restarts = std::exchange(lastWindow, message.hwnd) != message.hwnd || changing;
    if (restarts || (flags & TipFlag::Left)) {
        if (shown)
            Send(TTM_POP);
        if (active)
            Send(TTM_ACTIVATE, FALSE);
    }
    if (const bool wanted = flags & TipFlag::Show; (restarts || (flags & TipFlag::Entered)) && active != wanted)
        Send(TTM_ACTIVATE, wanted);
    if ((flags & (TipFlag::Entered | TipFlag::Left)) || !IsRelayed(message.msg))
        return;

    MSG relayed{message.hwnd, message.msg, message.wParam, message.lParam, 0, {}};
    // A tip that follows the pointer reads where it is on the screen.
    if (message.msg == WM_MOUSEMOVE) {
        relayed.pt = message.Point();
        ClientToScreen(message.hwnd, &relayed.pt);
    }
    Send(TTM_RELAYEVENT, 0, &relayed);
    if (message.msg == WM_MOUSEMOVE && shown && changing)
        UpdateShownTip(message, flags);
}

void ToolTipWindow::UpdateShownTip(const WINMSG& move, unsigned flags)
{
    TOOLINFOA info = ToolOf(move.hwnd);
    if (!Send(TTM_GETTOOLINFOA, 0, &info))
        return;
    if (flags & TipFlag::TextChanged) {
        // This makes the window ask the control again. A text given here would stay the tool's for good.
        info.lpszText = LPSTR_TEXTCALLBACKA;
        Send(TTM_UPDATETIPTEXTA, 0, &info);
    }
    if (flags & TipFlag::FollowMouse) {
        POINT point = move.Point();
        ClientToScreen(move.hwnd, &point);
        SendMessageA(window_, TTM_TRACKPOSITION, 0, MAKELPARAM(point.x, point.y));
    }
}

LRESULT ToolTipWindow::OnNotify(int code)
{
    shown = static_cast<UINT>(code) == TTN_SHOW;
    return 0;
}

OwnedFont ToolTipWindow::MakeFont() const
{
    LOGFONTW themed;
    if (FAILED(ThemeGetSysFont(theme_.Get(window_), TMT_STATUSFONT, &themed)))
        return OwnedFont{TipsFont().Clone()};
    OwnedFont font{CreateFontInstance(nullptr)};
    font->SetFromLogFontW(&themed);
    font->SetSize(TipsFont().GetSize());
    font->SetCharSet(TipsFont().GetCharSet());
    return font;
}

int ToolTipWindow::WidthFor(std::string_view text) const
{
    constexpr std::string_view lineEnds = "\r\n";
    if (text.empty())
        return 0;
    int widest = 0;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of(lineEnds, start), text.size());
        widest = std::max(widest, font_->MeasureText(text.data() + start, end - start));
        start = end + 1;
    }
    const bool oneLine = text.find_first_of(lineEnds) == std::string_view::npos;
    return (oneLine ? std::min(widest, LongestLine) : widest) + TextSlack;
}

void ToolTipWindow::PrepareText(const char* text)
{
    // The old font lives until the window has the new one.
    const OwnedFont old = std::exchange(font_, MakeFont());
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(font_->GetFont()));
    SendMessageA(window_, TTM_SETMAXTIPWIDTH, 0, WidthFor(text ? text : ""));
}

UINT ToolTipWindow::CodePage() const
{
    return CharSetToCodePage((font_ ? *font_ : TipsFont()).GetCharSet());
}

} // namespace
