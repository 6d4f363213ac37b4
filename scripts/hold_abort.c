/* Loaded into a Wine process by `stress_mdi --native`.
 *
 * When the C library finds its heap damaged it aborts at once, and Wine turns the abort into an exit with nothing to
 * read. This takes SIGABRT for itself, whatever handler the process installs later: it prints the aborting thread's
 * native stack and then holds that thread, so that the stacks of every thread can be read before the process is
 * ended. Wine's suspend and resume signals stay open, so that its debugger can still stop the held thread. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

static int (*next_sigaction)(int, const struct sigaction*, struct sigaction*);

static void hold(int signal)
{
    char line[128];
    const int length = snprintf(line, sizeof line, "held abort: signal %d in process %d thread %ld\n", signal, getpid(),
                                (long)syscall(SYS_gettid));
    write(2, line, (size_t)length);
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
    for (;;)
        pause();
}

static void holding(struct sigaction* action)
{
    memset(action, 0, sizeof *action);
    action->sa_handler = hold;
    sigfillset(&action->sa_mask);
    sigdelset(&action->sa_mask, SIGUSR1);
    sigdelset(&action->sa_mask, SIGUSR2);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old)
{
    if (!next_sigaction)
        next_sigaction = (int (*)(int, const struct sigaction*, struct sigaction*))dlsym(RTLD_NEXT, "sigaction");
    if (signal != SIGABRT || !action)
        return next_sigaction(signal, action, old);
    struct sigaction mine;
    holding(&mine);
    return next_sigaction(signal, &mine, old);
}

__attribute__((constructor)) static void install(void)
{
    /* The unwinder is loaded now, while the heap is still sound. */
    void* frames[4];
    backtrace(frames, 4);
    struct sigaction mine;
    holding(&mine);
    sigaction(SIGABRT, &mine, NULL);
}
