/*
 * Numbers the changes that drawing calls hand to a window's thread and carries that thread's
 * progress back. handOver raises requested and wakes the thread through an eventfd; the thread
 * reports with written, which raises writtenUpTo and releases the waiting caller. Flags and the
 * reason text change under the lock, and the condition variable is notified after it is released.
 * Waits are bounded by displayBound, so a display that hangs cannot hold the caller for good.
 */
#include "window_link.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

// Waits up to handOverSpin for done() to hold, without sleeping: only where
// another processor can run the other side meanwhile.
template <class Done>
bool doneWithinSpin(Done done)
{
    // hardware_concurrency may return 0 when the number is unknown; that counts as a single
    // processor, and nobody spins.
    static const bool otherProcessors = std::thread::hardware_concurrency() > 1;
    if (!otherProcessors)
        return done();
    const auto until = std::chrono::steady_clock::now() + handOverSpin;
    do {
        if (done())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    } while (std::chrono::steady_clock::now() < until);
    // One last look, as this thread may have been off the processor when the time ran out.
    return done();
}

}  // namespace

WindowLink::WindowLink(std::shared_ptr<Surface> surface, int wakeFd, bool closeAsksToEnd, WindowActions actions)
    : surface(std::move(surface)), wakeFd(wakeFd), closeAsksToEnd(closeAsksToEnd), actions(actions)
{
}

WindowLink::~WindowLink()
{
    ::close(wakeFd);
}

void WindowLink::wake()
{
    eventfd_write(wakeFd, 1);
}

void WindowLink::takeWakeUps()
{
    eventfd_t count;
    // One read takes the whole count, so wake-ups sent in quick succession are merged into one.
    eventfd_read(wakeFd, &count);
}

void WindowLink::waitUntilSettled()
{
    std::unique_lock<std::mutex> guard(lock);
    stateChanged.wait_for(guard, displayBound, [this] { return settled; });
}

void WindowLink::handOver()
{
    unsigned long long wanted;
    bool keepingUp;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (finished)
            return;  // no thread to show it (say, no display): no wake-up to send
        wanted = ++requested;
        // Sampled with the number, under the lock: spinning is worth it only for a window that is
        // on screen and has not fallen behind.
        keepingUp = settled && whyNot[0] == '\0' && !stalled;
    }
    wake();
    if (keepingUp && doneWithinSpin([this, wanted] { return writtenUpTo >= wanted; }))
        return;
    std::unique_lock<std::mutex> guard(lock);
    // Only a window on screen is waited for, and not again once it has
    // failed to keep up within the bound.
    if (!settled || whyNot[0] != '\0' || finished || stalled)
        return;
    // A reason or the thread's end also stops the wait, as the change may then never be written.
    // Only a real timeout marks the link stalled.
    if (!stateChanged.wait_for(guard, displayBound,
                               [this, wanted] { return writtenUpTo >= wanted || whyNot[0] != '\0' || finished; }))
        stalled = true;
}

bool WindowLink::stop()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake();
    std::unique_lock<std::mutex> guard(lock);
    // An abandoned thread will not call finish, so waiting for it would just use up the bound.
    bool ended = !abandoned && stateChanged.wait_for(guard, displayBound, [this] { return finished; });
    if (!ended && whyNot[0] == '\0')
        keepReason("the display did not answer");
    return ended;
}

std::string WindowLink::whyNotShown()
{
    std::lock_guard<std::mutex> guard(lock);
    return whyNot;
}

bool WindowLink::onScreen()
{
    std::lock_guard<std::mutex> guard(lock);
    return settled && whyNot[0] == '\0' && !finished && !stopping;
}

void WindowLink::keepReason(const char *reason)
{
    // An empty reason leaves whyNot empty, so after settle("") a later failure can still record
    // its own. Text longer than 255 bytes is cut.
    if (whyNot[0] == '\0')
        std::snprintf(whyNot, sizeof whyNot, "%s", reason);
}

void WindowLink::settle(const char *reason)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        keepReason(reason);
        settled = true;
    }
    stateChanged.notify_all();
}

bool WindowLink::isStopping()
{
    std::lock_guard<std::mutex> guard(lock);
    return stopping;
}

unsigned long long WindowLink::handedOver()
{
    std::lock_guard<std::mutex> guard(lock);
    return requested;
}

void WindowLink::written(unsigned long long change)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // The mark never moves back: after 7, a late report of 5 leaves it at 7.
        writtenUpTo = std::max(writtenUpTo.load(), change);
        // Progress ends the stall, so later hand-overs wait again.
        stalled = false;
    }
    stateChanged.notify_all();
}

bool WindowLink::changeComesSoon(unsigned long long taken)
{
    return doneWithinSpin([this, taken] { return requested > taken; });
}

void WindowLink::abandon(const char *reason)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        keepReason(reason);
        // Also releases a caller still in waitUntilSettled.
        settled = true;
        abandoned = true;
    }
    stateChanged.notify_all();
}

void WindowLink::finish()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        // Covers a thread that ends before it ever settled; onScreen stays false because finished
        // is set.
        settled = true;
    }
    stateChanged.notify_all();
}
