// Keys typed in the windows, and the close buttons' requests to end.
#include "display/keys.h"

#include "notice.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The keys, and a descriptor readable while a key waits, nobody is left to
// type one, or the program was asked to end: set and cleared under the lock
// as that changes, so that poll can wait on it. Without a descriptor (none
// left), getch still works; waiting on keyfd does not, and one notice says so.
struct KeyQueue {
    std::mutex lock;  // guards everything below but the descriptors' numbers
    std::condition_variable arrived;
    std::vector<int> keys;    // made without allocating: the queue is made before a key is pushed
    int windows = 0;          // windows being served
    bool nobodyLeft = false;  // the last one was lost, after none was closed
    bool endAsked = false;    // a close button asked the program to end
    bool readable = false;    // what the descriptor shows now
    const int ready;
    const int closeRequest;   // readable for good once a close button asked the program to end

    KeyQueue() : ready(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), closeRequest(eventfd(0, EFD_CLOEXEC))
    {
        if (ready < 0 || closeRequest < 0)
            notice("keys typed in a window cannot end a wait for the console's keys (%s); use the console",
                   std::strerror(errno));
    }

    // Under the lock, after a change.
    void showChange()
    {
        const bool now = !keys.empty() || nobodyLeft || endAsked;
        if (now == readable || ready < 0)
            return;
        eventfd_t count = 1;
        if (now)
            eventfd_write(ready, count);
        else
            eventfd_read(ready, &count);
        readable = now;
    }
};

// The queue outlasts every use: it is never destroyed, as the windows still
// open when the process ends are closed then, and their threads tell it so.
KeyQueue &queue()
{
    static KeyQueue &keys = *new KeyQueue;
    return keys;
}

}  // namespace

void pushKey(int key)
{
    KeyQueue &keys = queue();
    {
        std::lock_guard<std::mutex> guard(keys.lock);
        keys.keys.push_back(key);
        keys.showChange();
    }
    keys.arrived.notify_one();
}

bool keyWaiting()
{
    KeyQueue &keys = queue();
    std::lock_guard<std::mutex> guard(keys.lock);
    return !keys.keys.empty();
}

int takeKey()
{
    KeyQueue &keys = queue();
    std::unique_lock<std::mutex> guard(keys.lock);
    keys.arrived.wait(guard, [&keys] { return !keys.keys.empty(); });
    int key = keys.keys.front();
    keys.keys.erase(keys.keys.begin());
    keys.showChange();
    return key;
}

int keyDescriptor()
{
    return queue().ready;
}

void windowServed()
{
    KeyQueue &keys = queue();
    std::lock_guard<std::mutex> guard(keys.lock);
    ++keys.windows;
    keys.nobodyLeft = false;
    keys.showChange();
}

void windowEnded(bool lost)
{
    KeyQueue &keys = queue();
    std::lock_guard<std::mutex> guard(keys.lock);
    --keys.windows;
    // A wait for a window's key would wait for ever: it is woken, and finds
    // no key waiting.
    if (keys.windows == 0 && lost)
        keys.nobodyLeft = true;
    keys.showChange();
}

void askProgramToEnd()
{
    KeyQueue &keys = queue();
    std::lock_guard<std::mutex> guard(keys.lock);
    if (keys.endAsked)
        return;
    keys.endAsked = true;
    // The close descriptor first: a wait woken by the key descriptor finds it readable.
    if (keys.closeRequest >= 0)
        eventfd_write(keys.closeRequest, 1);
    keys.showChange();
}

int closeDescriptor()
{
    return queue().closeRequest;
}
