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

void WindowLink::changesArrived(unsigned long drawing)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (sent + 1 == drawing)
            waitingSince = std::chrono::steady_clock::now();
    }
    wake();
}

// The last drawing call's number, from the surface: read before the link's
// lock is taken, which is taken alone.
static unsigned long drawingsOf(Surface &surface)
{
    std::lock_guard<std::mutex> guard(surface.lock);
    return surface.drawings;
}

bool WindowLink::behind(unsigned long drawn)
{
    return sent < drawn && std::chrono::steady_clock::now() >= waitingSince + displayBound;
}

bool WindowLink::waitUntilSent()
{
    waitUntilSettled();
    const unsigned long drawn = drawingsOf(*surface);
    std::unique_lock<std::mutex> guard(lock);
    auto sentOrOff = [this, drawn] { return sent >= drawn || stopping || finished || whyNot[0] != '\0'; };
    // The bound runs again each time the display takes something, and from
    // this wait's start for what it has had all along.
    const auto start = std::chrono::steady_clock::now();
    while (!sentOrOff()) {
        const auto deadline = std::max(start, waitingSince) + displayBound;
        if (stateChanged.wait_until(guard, deadline) == std::cv_status::timeout && !sentOrOff() &&
            std::chrono::steady_clock::now() >= std::max(start, waitingSince) + displayBound) {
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

void WindowLink::sentUpTo(unsigned long drawing)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        sent = std::max(sent, drawing);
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
    const unsigned long drawn = drawingsOf(*surface);
    std::unique_lock<std::mutex> guard(lock);
    const bool shown = settled && whyNot[0] == '\0' && !finished && !stopping;
    if (shown && socket >= 0 && behind(drawn)) {
        giveUp(guard);
        return false;
    }
    return shown;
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
        // Shown: the bound for the display to take the drawing runs anew.
        waitingSince = std::chrono::steady_clock::now();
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
