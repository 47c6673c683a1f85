#include "display/window_link.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

WindowLink::WindowLink(std::shared_ptr<Surface> surface, int wakeFd, bool closeAsksToEnd, WindowActions actions,
                       std::chrono::milliseconds bound)
    : surface(std::move(surface)), wakeFd(wakeFd), closeAsksToEnd(closeAsksToEnd), actions(actions),
      created(std::chrono::steady_clock::now()), displayBound(bound)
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
    eventfd_read(wakeFd, &count);
}

void WindowLink::takeConnectionTalk()
{
    auto taken = std::make_unique<ConnectionTalkTaken>();
    std::lock_guard<std::mutex> guard(lock);
    talk = std::move(taken);
}

// Given back outside the lock: giving it back takes the notices' lock.
void WindowLink::giveConnectionTalkBack()
{
    std::unique_ptr<ConnectionTalkTaken> mine;
    {
        std::lock_guard<std::mutex> guard(lock);
        mine.swap(talk);
    }
    if (!mine)
        return;
    std::string released = mine->release();
    {
        std::lock_guard<std::mutex> guard(lock);
        said = released;
    }
    stateChanged.notify_all();
}

std::string WindowLink::connectionTalk()
{
    std::unique_lock<std::mutex> guard(lock);
    connectTried = true;
    stateChanged.notify_all();
    stateChanged.wait(guard, [this] { return !talk; });
    return said;
}

void WindowLink::waitUntilConnected()
{
    {
        std::unique_lock<std::mutex> guard(lock);
        // A display that has not answered keeps the thread connecting;
        // standard error is not left taken for it.
        stateChanged.wait_until(guard, created + displayBound, [this] { return connectTried || finished; });
    }
    giveConnectionTalkBack();
}

void WindowLink::waitUntilSettled()
{
    {
        std::unique_lock<std::mutex> guard(lock);
        if (stateChanged.wait_until(guard, created + displayBound, [this] { return settled; }))
            return;
        // A display that has not shown the window within the bound is given
        // up, as one that stops answering later is: the window is kept off
        // screen (its picture saved at the end), and the thread makes none
        // when the display answers after all.
        keepReason("the display did not answer");
        settled = true;
        stopping = true;
    }
    stateChanged.notify_all();
    wake();
}

void WindowLink::show()
{
    std::unique_lock<std::mutex> guard(lock);
    if (!settled || whyNot[0] != '\0' || stopping || socket < 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (done < asked && now - waitingSince >= displayBound) {
        giveUp(guard);
        return;
    }
    if (done == asked)
        waitingSince = now;
    ++asked;
    // A thread that is sending takes this show before it waits again: only
    // a waiting one is woken, so that a run of drawing calls costs one
    // wake-up rather than a system call each.
    if (threadWaits) {
        threadWaits = false;
        wake();
    }
}

bool WindowLink::waitUntilSent()
{
    // What was drawn before the display showed the window goes with the
    // exposure that shows it; one more hand-over takes what was drawn after
    // that exposure's send, and says when it is all on the connection.
    waitUntilSettled();
    show();
    std::unique_lock<std::mutex> guard(lock);
    auto sentOrOff = [this] { return done >= asked || stopping || finished || whyNot[0] != '\0'; };
    // The bound runs again each time the display takes something.
    while (!sentOrOff()) {
        if (stateChanged.wait_until(guard, waitingSince + displayBound) == std::cv_status::timeout &&
            !sentOrOff() && std::chrono::steady_clock::now() >= waitingSince + displayBound) {
            giveUp(guard);
            return false;
        }
    }
    return settled && whyNot[0] == '\0' && !stopping && !finished;
}

// A display that has taken none of the drawing within the bound is given
// up, as one that never showed the window: it is kept off screen, its
// picture saved at the end, and nothing more is handed to its thread.
void WindowLink::giveUp(std::unique_lock<std::mutex> &guard)
{
    keepReason("the display did not answer");
    stopping = true;
    shutDownSocket();
    guard.unlock();
    stateChanged.notify_all();
    wake();
}

// Shut down, the socket ends every wait and write on the display: the
// window's thread then finds the connection lost. The number is the
// thread's open socket, as the thread lets it go only under the lock.
void WindowLink::shutDownSocket()
{
    if (socket >= 0)
        ::shutdown(socket, SHUT_RDWR);
}

unsigned long WindowLink::showsAsked()
{
    std::lock_guard<std::mutex> guard(lock);
    return asked;
}

bool WindowLink::waitForShows(unsigned long sent)
{
    std::lock_guard<std::mutex> guard(lock);
    threadWaits = asked == sent;
    return threadWaits;
}

void WindowLink::showsDone(unsigned long sent)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        done = std::max(done, sent);
        // The display took something: the bound runs for what is left.
        waitingSince = std::chrono::steady_clock::now();
    }
    stateChanged.notify_all();
}

void WindowLink::stop()
{
    giveConnectionTalkBack();
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake();
    std::unique_lock<std::mutex> guard(lock);
    if (stateChanged.wait_for(guard, displayBound, [this] { return finished; }))
        return;
    // A thread that waits on a display that does not answer returns once
    // its socket is shut down; one still making its socket has been woken.
    keepReason("the display did not answer");
    shutDownSocket();
    guard.unlock();
    wake();
    guard.lock();
    stateChanged.wait(guard, [this] { return finished; });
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

bool WindowLink::connectingOn(int made)
{
    std::lock_guard<std::mutex> guard(lock);
    if (stopping)
        return false;
    socket = made;
    return true;
}

void WindowLink::disconnected()
{
    std::lock_guard<std::mutex> guard(lock);
    socket = -1;
}

void WindowLink::finish()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        finished = true;
        settled = true;
    }
    stateChanged.notify_all();
}
