// A display that passes everything between its clients and a real X server,
// counting the bytes, and that a test can make misbehave on purpose.
#ifndef TESTS_X_RELAY_H
#define TESTS_X_RELAY_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    // Accepts connections but passes nothing on: a display that never answers.
    void stall() { stalled = true; }

    // Stops taking requests from the clients (shuts down the relay's reading
    // side and drops what was already sent), so that each client's next
    // write fails with EPIPE.
    void refuseReading();

    XRelay(const XRelay &) = delete;
    XRelay &operator=(const XRelay &) = delete;

private:
    struct Pair {
        int client, server;
        bool refused = false;  // what the client sends is drained and dropped
        bool drained = false;  // ... and nothing more can come
    };

    std::string name, socketPath, serverPath;
    int listener = -1, stopFd = -1;
    std::atomic<long long> toServer{0}, toClients{0};
    std::atomic<bool> stalled{false};
    std::mutex lock;  // guards pairs
    std::vector<Pair> pairs;
    std::thread thread;

    void serve();
    void markDrained(int client);
};

#endif
