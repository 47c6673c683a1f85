#include "keys.h"

#include <sys/eventfd.h>

#include <deque>
#include <mutex>

namespace {

// The keys, and a semaphore counting them that can be waited on with poll.
struct KeyQueue {
    std::mutex lock;  // guards keys
    std::deque<int> keys;
    const int count = eventfd(0, EFD_CLOEXEC | EFD_SEMAPHORE);
};

KeyQueue &queue()
{
    static KeyQueue keys;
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
    eventfd_t one;
    eventfd_read(keys.count, &one);  // waits for a key, and counts it taken
    std::lock_guard<std::mutex> guard(keys.lock);
    int key = keys.keys.front();
    keys.keys.pop_front();
    return key;
}

int keyDescriptor()
{
    return queue().count;
}
