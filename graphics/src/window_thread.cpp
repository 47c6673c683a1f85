// The hand-off between a window's caller and its thread, what the window
// does with what a person does in it, and the process-wide Xlib handlers,
// which find the window a thread serves through a thread-local pointer.
#include "window_thread.h"

#include "keys.h"
#include "notice.h"
#include "png_file.h"
#include "window_link.h"
#include "x11_window.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

WindowLink::WindowLink(std::shared_ptr<Surface> surface, int wakeFd, bool closeEndsProcess)
    : surface(std::move(surface)), wakeFd(wakeFd), closeEndsProcess(closeEndsProcess)
{
}

WindowLink::~WindowLink()
{
    close(wakeFd);
}

void WindowLink::wake()
{
    eventfd_write(wakeFd, 1);
}

void WindowLink::settle(const std::string &reason)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (whyNot.empty())
            whyNot = reason;
        settled = true;
    }
    stateChanged.notify_all();
}

bool WindowLink::isStopping()
{
    std::lock_guard<std::mutex> guard(lock);
    return stopping;
}

void WindowLink::keyTyped(int key)
{
    pushKey(key);
}

void WindowLink::saveRequested()
{
    keepPicture(*surface, "");
}

void WindowLink::closeRequested()
{
    if (!closeEndsProcess)
        return;
    std::fflush(stdout);
    std::quick_exit(0);
}

namespace {

thread_local X11Window *serving = nullptr;  // the window this thread serves

// A window's thread reports a lost connection itself; Xlib's default would
// print its own message and end the process. While a connection is being
// opened there is no handler of the window's own yet.
int onConnectionError(Display *)
{
    if (serving && serving->connecting())
        serving->lostWhileConnecting();
    return 0;
}

// A failed request (say, a colour that cannot be had) is not worth ending
// the process for: it is reported and the window goes on. Requests that
// failed because the window was destroyed from outside say nothing more.
int reportRequestError(Display *display, XErrorEvent *error)
{
    if (serving && serving->failedForLostWindow(*error))
        return 0;
    char text[256];
    XGetErrorText(display, error->error_code, text, int(sizeof text));
    notice("X request %d failed: %s", int(error->request_code), text);
    return 0;
}

void initialiseXlibOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetIOErrorHandler(onConnectionError);
        XSetErrorHandler(reportRequestError);
    });
}

void serveWindow(const std::shared_ptr<WindowLink> &link, int left, int top)
{
    // The thread takes no signal meant for the process: those are the
    // program's, handled on its own thread (a handler here could be caught
    // by a stop of that thread). A display that goes away mid-write then
    // only fails this thread's write with EPIPE, and Xlib reports the lost
    // connection.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), windowThreadName);
    try {
        X11Window window(*link);
        serving = &window;
        window.run(left, top);
        serving = nullptr;
    } catch (const std::exception &error) {
        // No exception leaves the thread (which would end the process): the
        // window is given up and kept off screen.
        serving = nullptr;
        link->settle(std::string("the window failed: ") + error.what());
    }
    {
        std::lock_guard<std::mutex> guard(link->lock);
        link->finished = true;
        link->settled = true;
    }
    link->stateChanged.notify_all();
}

}  // namespace

std::unique_ptr<WindowThread> WindowThread::start(std::shared_ptr<Surface> surface, int left, int top,
                                                  bool closeEndsProcess, std::string &whyNot)
{
    int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        whyNot = std::string("the window's thread could not be woken: ") + std::strerror(errno);
        return nullptr;
    }
    initialiseXlibOnce();
    auto link = std::make_shared<WindowLink>(std::move(surface), wakeFd, closeEndsProcess);
    std::unique_ptr<WindowThread> handle(new WindowThread(link));
    try {
        handle->thread = std::thread(serveWindow, link, left, top);
    } catch (const std::system_error &error) {
        // No thread (a limit on threads or memory): the window stays off screen.
        whyNot = std::string("the window's thread could not be started: ") + std::strerror(error.code().value());
        handle->closed = true;
        return nullptr;
    }
    return handle;
}

void WindowThread::waitUntilShown()
{
    std::unique_lock<std::mutex> guard(link->lock);
    link->stateChanged.wait_for(guard, displayBound, [this] { return link->settled; });
}

void WindowThread::show()
{
    unsigned long long wanted;
    {
        std::lock_guard<std::mutex> guard(link->lock);
        if (link->finished)
            return;  // no thread to show it (say, no display): no wake-up to send
        wanted = ++link->requested;
    }
    link->wake();
    std::unique_lock<std::mutex> guard(link->lock);
    // Only a window on screen is waited for, and not again once it has
    // failed to keep up within the bound.
    if (!link->settled || !link->whyNot.empty() || link->finished || link->stalled)
        return;
    if (!link->stateChanged.wait_for(guard, displayBound, [this, wanted] {
            return link->written >= wanted || !link->whyNot.empty() || link->finished;
        }))
        link->stalled = true;
}

std::string WindowThread::close()
{
    if (closed)
        return whyNotShown;
    closed = true;
    {
        std::lock_guard<std::mutex> guard(link->lock);
        link->stopping = true;
    }
    link->wake();
    bool ended;
    {
        std::unique_lock<std::mutex> guard(link->lock);
        ended = !link->abandoned && link->stateChanged.wait_for(guard, displayBound, [this] { return link->finished; });
        if (!ended && link->whyNot.empty())
            link->whyNot = "the display did not answer";
        whyNotShown = link->whyNot;
    }
    if (ended)
        thread.join();
    else
        thread.detach();
    return whyNotShown;
}

WindowThread::~WindowThread()
{
    close();
}
