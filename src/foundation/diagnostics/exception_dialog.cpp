#include "foundation/diagnostics/exception_dialog.h"

#include "foundation/diagnostics/debugger_start.h"
#include "foundation/diagnostics/report_writer.h"
#include "foundation/diagnostics/runtime_message_box.h"
#include "foundation/process/close_down.h"
#include "foundation/system/system_settings.h"
#include "foundation/text/text_buf.h"

#include <morvane/close_down.h>

#include <optional>

namespace {

constexpr unsigned buttonListRoom = 320;
constexpr unsigned dialogStyle = MessageBoxStyle::SelectableText | MessageBoxStyle::Exclamation;

class ButtonList {
public:
    explicit ButtonList(const ExceptionReport* report) : report{report} { TextBufInit(list, sizeof storage, storage); }

    void Add(DialogChoice choice)
    {
        const char* caption = report ? report->Caption(choice) : DefaultCaption(choice);
        if (!caption)
            return;
        if (count > 0)
            TextBufAppendChar(list, '|');
        TextBufAppend(list, caption);
        choices[count++] = choice;
    }

    // Position 0 is no button at all, as when the box could not be shown.
    DialogChoice ChoiceAt(int position) const
    {
        return position >= 1 && position <= count ? choices[position - 1] : DialogChoice::CloseApplication;
    }

    const char* Text() { return TextBufText(list); }

private:
    const ExceptionReport* report;
    char storage[buttonListRoom];
    TextBuf list;
    DialogChoice choices[dialogChoiceCount];
    int count = 0;
};

void BreakIntoDebugger()
{
    DebugBreak();
}

} // namespace

void CloseApplication()
{
    // The exit jump comes back while a close-down is at work on another thread, which ends the process: the thread
    // waits for that end rather than go back to what raised, or ask again and again. The thread that hands the
    // close-down over waits for the process's end in its own exit jump once the main thread has taken the close-down
    // over; its exit jump comes back before that, while the main thread's stop is still to be made below this call
    // (a thread that had no record of its own as it began the hand-over, and so was not marked to abandon what it
    // ran), and the stop is made here. The hand-over of such a thread that it came back for may still be taken back,
    // should the program's frames take a raise out of it: nobody would end the process then, and the thread asks again.
    for (;;) {
        const TakeBackWakeUse takeBack;
        ExitJump(StoredExitCode(), false);
        if (AwaitsTheEndOfTheProcess(GetCurrentThreadId()))
            AwaitTheHandOverBelow();
        AwaitTheCloseDownAtWorkOrItsTakeBack(StoredExitCode(), takeBack.Event());
    }
}

DialogChoice Exception$Dialog(const char* text, const char* title, bool cannotContinue, ExceptionReport* report,
                              DebuggerState* debugger)
{
    if (!ThreadSlot::IsAllocated()) {
        MessageBoxA(nullptr, text, title, MB_ICONSTOP);
        return DialogChoice::CloseApplication;
    }
    const bool logErrors = systemSettings.logErrors;
    const bool debuggerPresent = IsDebuggerPresent();
    const bool canInvoke =
        !debuggerPresent && Debugger$CanUseAdmin(debugger) && (logErrors || Debugger$ReadAeDebug(debugger) == 0);

    ButtonList buttons{report};
    buttons.Add(DialogChoice::CloseApplication);
    if (!logErrors) {
        if (!OnTheMainThread() && !cannotContinue)
            buttons.Add(DialogChoice::CloseThread);
        if (debuggerPresent)
            buttons.Add(DialogChoice::DebugBreak);
        else if (canInvoke)
            buttons.Add(DialogChoice::InvokeDebugger);
        buttons.Add(DialogChoice::LogInfo);
        if (!cannotContinue)
            buttons.Add(DialogChoice::Continue);
    }
    const unsigned style = dialogStyle | (report ? MessageBoxStyle::FixedPitch : 0);
    // The thread that handed the close-down over to the main thread shows its dialog while the main thread carries the
    // close-down out: the process does not end under it until it is answered. Once that end has begun, there is nobody
    // left to answer it, and the thread waits for the end instead.
    std::optional<HandedCloseDownDialog> handed;
    if (HasHandedTheCloseDownOver(GetCurrentThreadId()) && !handed.emplace())
        AwaitTheHandedCloseDown();
    const int position = RuntimeMessageBoxExt(text, 1, title, buttons.Text(), style);
    return logErrors ? DialogChoice::LogInfo : buttons.ChoiceAt(position);
}

DialogChoice ShowExceptionDialog(ExceptionReport& report, bool cannotContinue)
{
    DialogChoice choice;
    {
        ReportWriter writer;
        writer.InitException(&report);
        DebuggerState debugger;
        choice = Exception$Dialog(writer.Text(), "Exception", cannotContinue, &report, &debugger);
        if (choice == DialogChoice::InvokeDebugger)
            choice = Debugger$Invoke(&debugger) == 0 ? DialogChoice::DebugBreak : DialogChoice::CloseApplication;
        if (choice == DialogChoice::LogInfo) {
            Exception$WriteLog(&writer, nullptr, nullptr);
            choice = DialogChoice::CloseApplication;
        }
    }
    return choice;
}

void Exception$RuntimeErrorDialog(const char* text, const char* title, const void* frame, bool cannotContinue)
{
    THREAD* thread = THREAD::Find(GetCurrentThreadId());
    ExceptionReport* report = thread ? thread->currentReport : nullptr;
    DialogChoice choice;
    {
        ReportWriter writer;
        writer.InitRuntimeError(report && report->HasException() ? report : nullptr, text, frame);
        DebuggerState debugger;
        const char* shown = *writer.Text() ? writer.Text() : text;
        choice = Exception$Dialog(shown, title, cannotContinue, nullptr, &debugger);
        if (choice == DialogChoice::InvokeDebugger) {
            if (Debugger$Invoke(&debugger) != 0)
                choice = DialogChoice::CloseApplication;
        } else if (choice == DialogChoice::LogInfo) {
            Exception$WriteLog(&writer, nullptr, frame ? frame : __builtin_frame_address(0));
        }
    }
    switch (choice) {
    case DialogChoice::Continue: return;
    case DialogChoice::InvokeDebugger: return BreakIntoDebugger();
    case DialogChoice::DebugBreak: BreakIntoDebugger(); break;
    case DialogChoice::CloseThread:
        // Abandons the body through the thread's own guard; a thread outside every guard closes the application.
        if (thread && !thread->IsMain())
            StopThreadSafely(thread, CloseDownMode::StopThread);
        break;
    default: break;
    }
    // The thread that hands the close-down over has asked for it already (see CatchAll): whatever it chose, it abandons
    // the report's body and the hand-over goes on, or, with no body to abandon, it waits for the end here.
    if (HasHandedTheCloseDownOver(GetCurrentThreadId())) {
        StopThreadSafely(thread, CloseDownMode::StopThread);
        AwaitTheHandedCloseDown();
    }
    CloseApplication();
}
