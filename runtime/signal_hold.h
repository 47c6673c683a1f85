// Signals held back on the calling thread for the length of a write, so that
// a write to a closed pipe or past a file size limit fails with its errno
// (EPIPE, EFBIG) instead of ending the process: the one signal the write
// raises is taken when it is over, unless it was held already; the others
// held take effect once they are let through again.
#ifndef RUNTIME_SIGNAL_HOLD_H
#define RUNTIME_SIGNAL_HOLD_H

#include <pthread.h>
#include <signal.h>
#include <time.h>

class SignalHold {
public:
    // Holds signal alone, and takes it after.
    explicit SignalHold(int signal) : SignalHold(only(signal), signal) {}

    // Holds every signal of held, and takes taken after.
    SignalHold(const sigset_t &held, int taken) : taken(taken) { pthread_sigmask(SIG_BLOCK, &held, &previous); }

    ~SignalHold()
    {
        sigset_t pending;
        if (!sigismember(&previous, taken) && sigpending(&pending) == 0 && sigismember(&pending, taken)) {
            const sigset_t one = only(taken);
            const timespec now{};
            sigtimedwait(&one, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }

    SignalHold(const SignalHold &) = delete;
    SignalHold &operator=(const SignalHold &) = delete;

private:
    static sigset_t only(int signal)
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        return set;
    }

    sigset_t previous;
    int taken;
};

#endif
