// What a process or one of its threads is doing, read from /proc: for tests
// that wait for an event (a thread asleep in a call) rather than for time.
#ifndef TESTS_PROCESS_STATE_H
#define TESTS_PROCESS_STATE_H

#include <initializer_list>
#include <sys/syscall.h>
#include <sys/types.h>

// The calls a thread sleeps in while a write of it waits for a reader: the
// write itself, or a wait for its descriptor to take more.
#ifdef SYS_poll
const std::initializer_list<long> writeWaitCalls = {SYS_write, SYS_poll, SYS_ppoll};
#else
const std::initializer_list<long> writeWaitCalls = {SYS_write, SYS_ppoll};
#endif

// The calls a thread sleeps in while it waits for input: a wait for its
// descriptors, or, with nothing else to wait for, the read itself.
#ifdef SYS_poll
const std::initializer_list<long> readWaitCalls = {SYS_poll, SYS_ppoll, SYS_read};
#else
const std::initializer_list<long> readWaitCalls = {SYS_ppoll, SYS_read};
#endif

// The state of a process: 'T' stopped, 'Z' ended and not yet collected by
// its parent, and so on; 0 when it is gone. Once it has ended, endingSignal
// (when given) is the signal that ended it.
char processState(pid_t pid, int *endingSignal = nullptr);

// Waits up to timeoutMs for thread tid of process pid to sleep inside one
// of the given system calls (numbers from <sys/syscall.h>); whether it did.
bool sleepsInCall(pid_t pid, pid_t tid, std::initializer_list<long> calls, int timeoutMs);

// Whether the program's threads (its main thread and its windows', "bgi
// window") stay asleep: they take next to no processor time in 300 ms, as
// a thread that sleeps takes none however busy the machine is, and one
// that spins takes its share of a processor.
bool allThreadsStayAsleep(pid_t pid);

#endif
