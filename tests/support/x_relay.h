// A display that passes everything between its clients and a real X server,
// counting bytes and round trips, and that a test can make misbehave.
#ifndef TESTS_X_RELAY_H
#define TESTS_X_RELAY_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class XRelay {
public:
    // Relays to the server of serverDisplay (":N"); display() is empty when
    // no display number could be had.
    explicit XRelay(const std::string &serverDisplay);
    ~XRelay();

    const std::string &display() const { return name; }

    // Bytes passed from the clients to the server, and back, so far.
    long long bytesToServer() const { return toServer; }
    long long bytesToClients() const { return toClients; }

    // Round trips so far: each time a client waited for a reply (the
    // connection's set-up included); requests whose replies are awaited
    // together count once.
    int roundTrips() const { return trips; }

    // Requests sent in the form of the BIG-REQUESTS extension (a length of
    // 0, then one of 32 bits): longer than the core protocol takes.
    int bigRequests() const { return bigOnes; }

    // Passes on everything the clients have written so far, then returns.
    void drain();

    // Accepts connections but passes nothing on: a display that never answers.
    void stall() { stalled = true; }

    // Passes on each connection's set-up, then holds what its client sends
    // until release(): a display that is slow to make a client's window.
    void holdAfterSetUp() { holding = true; }
    void release()
    {
        holding = false;
        drain();
    }

    // Passes at most bytes of a client's requests at a time, then rests for
    // pause: a display on a slow link, which takes all, but slowly.
    void throttle(std::size_t bytes, std::chrono::milliseconds pause)
    {
        throttleBytes = bytes;
        throttlePauseMs = int(pause.count());
    }

    // Stops taking requests from the clients (shuts down the relay's reading
    // side and drops what was already sent), so that each client's next
    // write fails with EPIPE.
    void refuseReading();

    XRelay(const XRelay &) = delete;
    XRelay &operator=(const XRelay &) = delete;

private:
    struct Pair {
        Pair(int client, int server) : client(client), server(server) {}

        int client, server;
        bool refused = false;        // what the client sends is dropped
        bool drained = false;        // ... and nothing more can come
        bool sentSinceReply = false; // the client wrote since the last reply it got
        bool setUp = false;          // the connection's set-up reply has passed
        std::string fromServer;      // server bytes not yet parsed into whole messages
        bool clientSetUp = false;    // the connection's set-up request has passed
        std::string requestStart;    // the start of the client's next message, as far as it came
        unsigned long long requestLeft = 0;  // bytes of the current one still to pass
    };

    std::string name, socketPath, serverPath;
    int listener = -1, stopFd = -1, drainFd = -1;
    std::atomic<long long> toServer{0}, toClients{0};
    std::atomic<int> trips{0};
    std::atomic<int> bigOnes{0};
    std::atomic<bool> stalled{false};
    std::atomic<bool> holding{false};
    std::atomic<std::size_t> throttleBytes{0};
    std::atomic<int> throttlePauseMs{0};
    std::mutex lock;  // guards pairs and drains
    std::condition_variable drained;
    long long drainsAsked = 0, drainsDone = 0;
    std::list<Pair> pairs;
    std::thread thread;

    void serve();
    bool pass(Pair &pair, bool fromClient, int flags);
    void countReplies(Pair &pair);
    void readRequests(Pair &pair, const char *bytes, std::size_t size);
};

#endif
