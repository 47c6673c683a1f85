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

// The keys, and a semaphore counting them that can be waited on with poll.
// Without a descriptor for it (none left), getch still works; waiting on
// keyfd does not, and one notice says so.
struct KeyQueue {
    std::mutex lock;  // guards keys, windows, nobodyLeft and endAsked
    std::condition_variable arrived;
    std::vector<int> keys;    // made without allocating: the queue is made before a key is pushed
    int windows = 0;          // windows being served
    bool nobodyLeft = false;  // the last one was lost: one more on count, for no key
    bool endAsked = false;    // a close button asked the program to end: one more on count
    const int count;
    const int closeRequest;   // readable for good once a close button asked the program to end

    KeyQueue()
        : count(eventfd(0, EFD_CLOEXEC | EFD_SEMAPHORE)), closeRequest(eventfd(0, EFD_CLOEXEC))
    {
        if (count < 0 || closeRequest < 0)
            notice("keys typed in a window cannot end a wait for the console's keys (%s); use the console",
                   std::strerror(errno));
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
    }
    keys.arrived.notify_one();
    if (keys.count >= 0)
        eventfd_write(keys.count, 1);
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
    if (keys.count >= 0) {
        eventfd_t one;
        eventfd_read(keys.count, &one);  // counts it taken, once pushKey has counted it
    }
    return key;
}

int keyDescriptor()
{
    return queue().count;
}

void windowServed()
{
    KeyQueue &keys = queue();
    std::lock_guard<std::mutex> guard(keys.lock);
    ++keys.windows;
    if (keys.nobodyLeft && keys.count >= 0) {
        eventfd_t one;
        eventfd_read(keys.count, &one);
    }
    keys.nobodyLeft = false;
}

void windowEnded(bool lost)
{
    KeyQueue &keys = queue();
    std::lock_guard<std::mutex> guard(keys.lock);
    --keys.windows;
    // A wait for a window's key would wait for ever: it is woken, and finds
    // no key waiting.
    if (keys.windows == 0 && lost && !keys.nobodyLeft && keys.count >= 0) {
        keys.nobodyLeft = true;
        eventfd_write(keys.count, 1);
    }
}

void askProgramToEnd()
{
    KeyQueue &keys = queue();
    {
        std::lock_guard<std::mutex> guard(keys.lock);
        if (keys.endAsked)
            return;
        keys.endAsked = true;
    }
    if (keys.closeRequest >= 0)
        eventfd_write(keys.closeRequest, 1);
    if (keys.count >= 0)
        eventfd_write(keys.count, 1);
}

int closeDescriptor()
{
    return queue().closeRequest;
}
