// The thread that serves a window.
#include "display/window_thread.h"

#include "display/keys.h"
#include "display/window_link.h"
#include "display/x11_window.h"
#include "notice.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>

namespace {

void serveWindow(const std::shared_ptr<WindowLink> &link, int left, int top)
{
    // The thread takes no signal meant for the process: those are the
    // program's, handled on its own thread (a handler here could be caught
    // by a stop of that thread). A display that goes away mid-write then
    // only fails this thread's write with EPIPE, and the lost connection is
    // reported as such.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), windowThreadName);
    // The thread serves the close button: a standard error nobody reads
    // must not hold it in a notice.
    noticesNeverWait();
    // No exception leaves the thread (which would end the process): the
    // window is given up and kept off screen. Nothing here allocates, so
    // that a failure for want of memory cannot fail again.
    windowServed();
    try {
        serveX11Window(*link, left, top);
    } catch (const std::bad_alloc &) {
        link->settle("the window failed: out of memory");
    } catch (const std::exception &error) {
        char reason[256];
        std::snprintf(reason, sizeof reason, "the window failed: %s", error.what());
        link->settle(reason);
    }
    link->connectionTalk();  // tried, if a failure came before the connection was made
    windowEnded(!link->isStopping());
    link->finish();
}

}  // namespace

bool WindowThread::displayNamed()
{
    return missingDisplay().empty();
}

std::unique_ptr<WindowThread> WindowThread::start(std::shared_ptr<Surface> surface, int left, int top,
                                                  bool closeAsksToEnd, WindowActions actions,
                                                  std::chrono::milliseconds bound)
{
    std::unique_ptr<WindowThread> handle(new WindowThread);
    handle->whyNotShown = missingDisplay();
    if (!handle->whyNotShown.empty())
        return handle;  // off screen from the start, as a window whose display was lost
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        handle->whyNotShown = std::string("the window's thread could not be woken: ") + std::strerror(errno);
        handle->state = State::unstarted;
        return handle;
    }
    handle->link = std::make_shared<WindowLink>(std::move(surface), wakeFd, closeAsksToEnd, actions, bound);
    handle->link->takeConnectionTalk();
    try {
        handle->thread = std::thread(serveWindow, handle->link, left, top);
    } catch (const std::system_error &error) {
        handle->link->giveConnectionTalkBack();
        // No thread (a limit on threads or memory): the window stays off screen.
        handle->whyNotShown =
            std::string("the window's thread could not be started: ") + std::strerror(error.code().value());
        handle->state = State::unstarted;
        return handle;
    }
    handle->state = State::serving;
    // The thread is let run first, so that it has asked the display to
    // connect while the picture's memory is made ready here: a new thread
    // may otherwise wait on this one's processor until this one waits.
    sched_yield();
    Surface &shown = *handle->link->surface;
    std::lock_guard<std::mutex> guard(shown.lock);
    shown.frame.takePagesNow();
    return handle;
}

void WindowThread::waitUntilConnected()
{
    if (state == State::serving)
        link->waitUntilConnected();
}

void WindowThread::waitUntilShown()
{
    if (state == State::serving)
        link->waitUntilSettled();
}

bool WindowThread::unstarted() const
{
    return state == State::unstarted;
}

bool WindowThread::onScreen()
{
    return state == State::serving && link->onScreen();
}

void WindowThread::changesArrived(unsigned long drawing)
{
    if (state == State::serving)
        link->changesArrived(drawing);
}

bool WindowThread::waitUntilSent()
{
    return state == State::serving && link->waitUntilSent();
}

std::string WindowThread::closeWindow()
{
    if (state != State::serving)
        return whyNotShown;
    state = State::closed;
    link->stop();
    thread.join();
    whyNotShown = link->whyNotShown();
    return whyNotShown;
}

WindowThread::~WindowThread()
{
    closeWindow();
}
