// Cleaning up when a Windows exception unwinds the stack, which runs no C++ destructors.
#pragma once

#include <windows.h>

#include <memory>
#include <utility>

// A link in the thread's chain of exception frames, for as long as it lives. It must be a local variable.
class ExceptionFrame {
public:
    using Handler = EXCEPTION_DISPOSITION (*)(EXCEPTION_RECORD*, ExceptionFrame*, CONTEXT*, void*);

    explicit ExceptionFrame(Handler handler) : outer{Innermost()}, handler{handler} { SetInnermost(this); }
    ExceptionFrame(const ExceptionFrame&) = delete;
    ~ExceptionFrame() { SetInnermost(outer); }

    // The head of the chain. Code that switches stacks sets it.
    [[gnu::always_inline]] static ExceptionFrame* Innermost()
    {
        ExceptionFrame* frame;
        asm volatile("movl %%fs:0, %0" : "=r"(frame));
        return frame;
    }

    [[gnu::always_inline]] static void SetInnermost(ExceptionFrame* frame)
    {
        asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory");
    }

    // The innermost of the frames that end the chain and whose handlers `isOwnedBySystem` answers true for, with no
    // other frame outside them: those that the system put there as it started the thread. The last frame of the chain
    // when its handler is not one of those either. `isApart(inner, outer)` tells of two such frames next to each other
    // that code of another's runs between them on the stack, so that the inner one is not of the thread's start.
    template <typename HandlerTest, typename StretchTest>
    static ExceptionFrame* InnermostOfOuterRun(const HandlerTest& isOwnedBySystem, const StretchTest& isApart)
    {
        ExceptionFrame* run = nullptr;
        ExceptionFrame* previous = nullptr;
        ExceptionFrame* last = chainEnd;
        for (ExceptionFrame* frame = Innermost(); frame != chainEnd; frame = frame->outer) {
            last = frame;
            if (!isOwnedBySystem(reinterpret_cast<const void*>(frame->handler)))
                run = nullptr;
            else if (!run || isApart(static_cast<const void*>(previous), static_cast<const void*>(frame)))
                run = frame;
            previous = frame;
        }
        return run ? run : last;
    }

    template <typename HandlerTest>
    static ExceptionFrame* InnermostOfOuterRun(const HandlerTest& isOwnedBySystem)
    {
        return InnermostOfOuterRun(isOwnedBySystem, [](const void*, const void*) { return false; });
    }

    // Lets every frame inside the target clean up and unlinks it. The record may be null.
    static void UnwindTo(ExceptionFrame* target, EXCEPTION_RECORD* record = nullptr);

    static bool IsUnwinding(const EXCEPTION_RECORD& record)
    {
        return record.ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND);
    }

private:
    static inline ExceptionFrame* const chainEnd = reinterpret_cast<ExceptionFrame*>(-1);

    ExceptionFrame* outer;
    Handler handler;
};

// Runs an action when its scope is left, normally or by unwinding:  const Finally done{[&] { busy = false; }};
template <typename Action>
class Finally : ExceptionFrame {
public:
    explicit Finally(Action action) : ExceptionFrame{OnException}, action{std::move(action)} {}
    ~Finally() { RunOnce(); }

private:
    void RunOnce() const
    {
        if (std::exchange(pending, false))
            action();
    }

    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
    {
        if (IsUnwinding(*record))
            static_cast<Finally*>(frame)->RunOnce();
        return ExceptionContinueSearch;
    }

    mutable Action action;
    mutable bool pending = true;
};

// Raises a counter for the life of the scope and lowers it again however the scope is left, by unwinding too:
// const Raised moving{internalMove};
template <typename Counter>
class Raised {
public:
    explicit Raised(Counter& counter) : lowered{Lower{RaiseOf(counter)}} {}

private:
    static Counter& RaiseOf(Counter& counter)
    {
        ++counter;
        return counter;
    }

    struct Lower {
        Counter& counter;

        void operator()() const { --counter; }
    };

    Finally<Lower> lowered;
};

// A local object whose destructor also runs on unwinding:  Unwound<std::string> text{"abc"};  text->size();
template <typename Object>
class Unwound : ExceptionFrame {
public:
    template <typename... Arguments>
    explicit Unwound(Arguments&&... arguments) : ExceptionFrame{OnException}
    {
        new (std::addressof(object)) Object(std::forward<Arguments>(arguments)...);
        alive = true;
    }

    ~Unwound() { DestroyOnce(); }

    Object& operator*() { return object; }
    const Object& operator*() const { return object; }
    Object* operator->() { return std::addressof(object); }
    const Object* operator->() const { return std::addressof(object); }

private:
    void DestroyOnce()
    {
        if (std::exchange(alive, false))
            std::destroy_at(std::addressof(object));
    }

    static EXCEPTION_DISPOSITION OnException(EXCEPTION_RECORD* record, ExceptionFrame* frame, CONTEXT*, void*)
    {
        if (IsUnwinding(*record))
            static_cast<Unwound*>(frame)->DestroyOnce();
        return ExceptionContinueSearch;
    }

    bool alive = false;
    union {
        Object object;
    };
};
