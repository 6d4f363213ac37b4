// The language's threads. They are numbered from 1, the main thread.
#pragma once

#include <morvane/api.h>
#include <morvane/modules.h>

struct THREAD;

// The private message that lets a started thread run.
constexpr UINT startThreadMessage = 0xB014;

// START: makes a thread for the procedure and moves 0 to 3 parameters to its value stack. The thread runs when its
// creator calls RESUME, enters an ACCEPT loop or ends. Answers the thread's number, or 0: then the procedure has been
// called directly (threading is off, or the caller has no thread record) or the parameters are discarded (no thread
// could be made, or a close-down has ended its wait for started threads, after which none begins).
MOR_API int Mor$START(Procedure procedure, int stackSize);
MOR_API int Mor$START1(Procedure procedure, int stackSize);
MOR_API int Mor$START2(Procedure procedure, int stackSize);
MOR_API int Mor$START3(Procedure procedure, int stackSize);

// The calling thread's number; 0 in a thread that the run-time does not know.
MOR_API int Mor$THREAD();

MOR_API void Mor$RESUME(int threadNumber);
// Answers 1 when the thread is suspended, also when a RESUME came before it was stopped; 0 when it has no record or
// is ending, neither of which is stopped. A refusal is explained in a message box unless quiet: an attached thread,
// the main thread, one whose windows another thread may need, and one that stays inside the system's own code, where
// stopped it could hold up the other threads' locks. A thread that
// suspends itself lets the program's thread lock go while it is suspended, and takes it back before this answers.
MOR_API int Mor$SUSPEND(int threadNumber, int quiet);

// These call the program's thread-lock hooks, and do nothing without them.
MOR_API void Mor$LOCKTHREAD();
MOR_API void Mor$LOCKTHREAD_NCT();
MOR_API void Wsl$LOCKTHREAD();
MOR_API void Mor$UNLOCKTHREAD();
MOR_API void Mor$UNLOCKTHREAD_NCT();
MOR_API int Wsl$UNLOCKTHREAD();
MOR_API int Mor$THREADLOCKED();

// Lets a thread that START did not make run language code. The record goes when the thread ends.
MOR_API void AttachThreadToMorvane(int initialiseModules);

// Called, when set, on every thread that ends.
MOR_DATA Procedure Wsl$OleTermHook;

// Null in a thread that the run-time does not know.
MOR_API THREAD* CurrentThreadRecord();

// Sends the start message to the threads that this one has started and not yet released.
MOR_API void ReleasePendingThreads(THREAD* thread);

// IDLE and SHUTDOWN belong to the main thread; for other records these do nothing.
// Answers the previous IDLE procedure.
MOR_API Procedure THREAD$SetIdleTimer(THREAD* thread, Procedure procedure, int seconds);
// Answers 1 when there was an IDLE procedure to run.
MOR_API int RunIdleProcedure(THREAD* thread);
MOR_API void THREAD$SetShutdown(THREAD* thread, Procedure procedure);

// DELAY and YIELD. A thread with a window answers sent messages, which end the sleep.
MOR_API void THREAD$Sleep(THREAD* thread, unsigned milliseconds);

// The window layer calls these where it lets go of its windows and takes them again. They do nothing and answer 0.
MOR_API int WindowLockStub();
MOR_API int WindowLockStub2();

// SYSTEM{PROP:Modal}.
MOR_API int RtlModalFlag();
