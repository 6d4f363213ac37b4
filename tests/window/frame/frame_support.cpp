#include "window/frame/frame_support.h"

#include "support/protected_call.h"

#include <morvane/open_close.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

LanguageThread::LanguageThread(std::function<void()> procedure) : work{std::move(procedure)}
{
    starting = this;
    number = Mor$START(Run, 0);
    Mor$RESUME(number);
    PumpUntil([this] { return starting.load() == nullptr; });
}

LanguageThread::~LanguageThread()
{
    EXPECT_TRUE(PumpUntil([this] { return ended.load(); }));
}

void LanguageThread::Run()
{
    LanguageThread& self = *starting.exchange(nullptr);
    self.work();
    self.ended = true;
}

bool PumpUntil(const std::function<bool()>& condition, DWORD limit)
{
    for (const DWORD start = GetTickCount(); !condition();
         MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT)) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (GetTickCount() - start > limit)
            return false;
    }
    return true;
}

MdiThread::MdiThread(const decl::Node& structure, std::function<void()> beforeOpen)
    : description{structure}, beforeOpen{std::move(beforeOpen)}, thread{[this] {
          if (this->beforeOpen)
              this->beforeOpen();
          reportscreen* object = description.Declare(Mor$pmopen);
          openError = ReportedRuntimeError([&] { Mor$OPENwindow(object); }).number;
          if (openError == 0 && object->hwnd) {
              window = static_cast<screen*>(object);
              hwnd = object->hwnd;
              opened = true;
              Play({Until([this] {
                  std::vector<std::function<void()>> now;
                  {
                      const std::scoped_lock held{actionsLock};
                      now.swap(actions);
                  }
                  for (auto& action : now)
                      action();
                  return finish.load() || !IsWindow(hwnd.load());
              })});
          } else {
              opened = true;
          }
          window = nullptr;
          Mor$freewindow(object);
      }}
{
}

MdiThread::~MdiThread()
{
    Finish();
}

void MdiThread::RunOnThread(std::function<void()> action)
{
    const std::scoped_lock held{actionsLock};
    actions.push_back(std::move(action));
}

bool MdiThread::RunAndWait(std::function<void()> action)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    RunOnThread([action = std::move(action), done] {
        action();
        *done = true;
    });
    return PumpUntil([&] { return done->load(); });
}
