/*
 * Relays X connections between clients and a real server over UNIX sockets, on one background
 * thread that polls the sockets. An accepted client gets its own connection to the server, kept
 * together as a Pair; bytes read from one side are written to the other and then parsed, the
 * client's for BIG-REQUESTS and the server's for replies. The lock guards the pairs and the drain
 * counters, while the switches a test flips are atomics the thread reads as it goes. The
 * destructor stops the thread before closing the descriptors it polls.
 */
#include "x_relay.h"

#include <algorithm>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

sockaddr_un unixAddress(const std::string &path)
{
    // The zeroed address and a copy of at most one byte less than sun_path keep the path
    // null-terminated even when it is cut.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

std::string socketOf(const std::string &display)
{
    // ":200" gives "/tmp/.X11-unix/X200". Without a colon, npos + 1 wraps to 0 and the whole
    // string is used.
    return "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
}

// Writes all of it, unless the other side has gone.
bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; a SIGPIPE would by default
        // end the whole test program. send() may take just a part, hence the loop.
        ssize_t written = send(fd, data, std::size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// A little-endian field of a server message (clients on this machine ask
// for little-endian order).
std::uint32_t field(const std::string &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    // Runs from the highest byte down, so the bytes 34 12 (hex) give 0x1234. The cast to an
    // unsigned byte keeps values from 0x80 up from being sign-extended.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
    return value;
}

}  // namespace

XRelay::XRelay(const std::string &serverDisplay) : serverPath(socketOf(serverDisplay))
{
    mkdir("/tmp/.X11-unix", 01777);
    // A display number well above those servers take, and not in use.
    for (int number = 200; number < 400 && listener < 0; ++number) {
        std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        if (access(path.c_str(), F_OK) == 0 || access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            continue;
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = unixAddress(path);
        if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd, 16) == 0) {
            listener = fd;
            socketPath = path;
            name = ":" + std::to_string(number);
        } else {
            close(fd);
        }
    }
    // With no number to be had, name stays empty and no thread starts, which the destructor tells
    // by joinable().
    if (listener < 0)
        return;
    stopFd = eventfd(0, EFD_CLOEXEC);
    drainFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread = std::thread([this] { serve(); });
}

XRelay::~XRelay()
{
    if (thread.joinable()) {
        // Wakes a poll() that may have no time limit; without it join() could wait for ever.
        eventfd_write(stopFd, 1);
        thread.join();
    }
    for (const Pair &pair : pairs) {
        close(pair.client);
        close(pair.server);
    }
    if (listener >= 0) {
        close(listener);
        unlink(socketPath.c_str());
    }
    for (int fd : {stopFd, drainFd})
        if (fd >= 0)
            close(fd);
}

void XRelay::refuseReading()
{
    std::lock_guard<std::mutex> guard(lock);
    for (Pair &pair : pairs) {
        // The shutdown makes the client's next write fail, while refused makes pass() drop what
        // was already queued.
        shutdown(pair.client, SHUT_RD);
        pair.refused = true;
    }
}

void XRelay::drain()
{
    std::unique_lock<std::mutex> guard(lock);
    // The count serves as a ticket: the caller returns once drainsDone has reached its number. The
    // wait lets go of the lock, which the thread needs to do the work.
    long long asked = ++drainsAsked;
    eventfd_write(drainFd, 1);
    drained.wait(guard, [&] { return drainsDone >= asked; });
}

// Counts a round trip for the first reply after the client wrote: the set-up
// reply (8 bytes and a length in 4-byte units), then replies (type 1, 32
// bytes and a length in 4-byte units); errors and events are 32 bytes.
void XRelay::countReplies(Pair &pair)
{
    for (;;) {
        std::string &bytes = pair.fromServer;
        std::size_t size;
        bool reply;
        if (!pair.setUp) {
            if (bytes.size() < 8)
                return;
            // A length field of 10 makes a set-up reply of 8 + 40 = 48 bytes.
            size = 8 + 4 * std::size_t(field(bytes, 6, 2));
            reply = true;
        } else {
            if (bytes.size() < 32)
                return;
            reply = bytes[0] == 1;
            size = reply ? 32 + 4 * std::size_t(field(bytes, 4, 4)) : 32;
        }
        // An incomplete message stays in fromServer until a later pass() appends the rest.
        if (bytes.size() < size)
            return;
        pair.setUp = true;
        // Clearing the flag makes three replies in a row, with no client write between them, count
        // as one trip.
        if (reply && pair.sentSinceReply) {
            ++trips;
            pair.sentSinceReply = false;
        }
        bytes.erase(0, size);
    }
}

// Follows the client's messages by their lengths: the set-up request, then
// requests of the core form, or of the BIG-REQUESTS one.
void XRelay::readRequests(Pair &pair, const char *bytes, std::size_t size)
{
    for (std::size_t at = 0; at < size;) {
        if (pair.requestLeft > 0) {
            const std::size_t passed = std::size_t(std::min<unsigned long long>(pair.requestLeft, size - at));
            pair.requestLeft -= passed;
            at += passed;
            continue;
        }
        std::string &start = pair.requestStart;
        start += bytes[at++];
        auto padded = [](std::uint32_t length) { return (length + 3) / 4 * 4; };
        if (!pair.clientSetUp) {
            if (start.size() < 12)
                continue;
            // The set-up request's 12 bytes are followed by two padded strings: lengths of 18 and
            // 16 leave 20 + 16 = 36 bytes to skip.
            pair.requestLeft = padded(field(start, 6, 2)) + padded(field(start, 8, 2));
            pair.clientSetUp = true;
        } else if (start.size() >= 4 && field(start, 2, 2) != 0) {
            // The length counts the 4 bytes already collected, so a length of 2 leaves 4 to pass.
            pair.requestLeft = 4ull * field(start, 2, 2) - 4;
        } else if (start.size() >= 8) {
            // A 16-bit length of 0 puts the real one in the next 4 bytes, and that one counts the
            // 8 bytes collected here.
            ++bigOnes;
            pair.requestLeft = 4ull * field(start, 4, 4) - 8;
        } else {
            continue;
        }
        start.clear();
    }
}

// Passes what one side has written to the other; false when a side has gone.
bool XRelay::pass(Pair &pair, bool fromClient, int flags)
{
    char buffer[65536];
    const std::size_t most = fromClient && throttleBytes > 0 ? std::min(sizeof buffer, std::size_t(throttleBytes))
                                                             : sizeof buffer;
    ssize_t got = recv(fromClient ? pair.client : pair.server, buffer, most, flags);
    if (fromClient && pair.refused) {
        // End of input sets drained, which takes the client out of the poll list; its socket would
        // otherwise be ready at once on every round.
        if (got == 0)
            pair.drained = true;
        return true;
    }
    // In a drain, finding nothing to read does not mean that the side has gone.
    if (got < 0 && (flags & MSG_DONTWAIT) && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    if (got <= 0 || !writeAll(fromClient ? pair.server : pair.client, buffer, got))
        return false;
    if (fromClient) {
        toServer += got;
        readRequests(pair, buffer, std::size_t(got));
        pair.sentSinceReply = true;
        if (throttleBytes > 0 && pair.setUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(throttlePauseMs));
    } else {
        toClients += got;
        pair.fromServer.append(buffer, std::size_t(got));
        countReplies(pair);
    }
    return true;
}

void XRelay::serve()
{
    for (;;) {
        // These three keep the indices 0 to 2, so waits[i] belongs to sides[i - 3] from there on.
        std::vector<pollfd> waits = {{stopFd, POLLIN, 0}, {listener, POLLIN, 0}, {drainFd, POLLIN, 0}};
        struct Side {
            Pair *pair;
            bool fromClient;
        };
        std::vector<Side> sides;  // what each wait after the first three reads
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!stalled)
                for (Pair &pair : pairs) {
                    if (!pair.drained && !(holding && pair.setUp)) {
                        waits.push_back({pair.client, POLLIN, 0});
                        sides.push_back({&pair, true});
                    }
                    waits.push_back({pair.server, POLLIN, 0});
                    sides.push_back({&pair, false});
                }
        }
        if (poll(waits.data(), waits.size(), stalled ? 50 : -1) < 0)
            continue;
        if (waits[0].revents)
            return;
        std::lock_guard<std::mutex> guard(lock);
        if (waits[1].revents & POLLIN) {
            int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = unixAddress(serverPath);
            if (client >= 0 && connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                // A list leaves the Pair pointers held in sides valid when an element is added.
                pairs.emplace_back(client, server);
            } else {
                close(client);
                close(server);
            }
        }
        // Pairs that failed are erased after the loops below, since sides still points at them.
        std::vector<Pair *> gone;
        for (std::size_t i = 3; i < waits.size(); ++i)
            if ((waits[i].revents & (POLLIN | POLLHUP | POLLERR)) && !pass(*sides[i - 3].pair, sides[i - 3].fromClient, 0))
                gone.push_back(sides[i - 3].pair);
        if (waits[2].revents & POLLIN) {
            eventfd_t count;
            eventfd_read(drainFd, &count);
            // The lock is held, so this one round answers every drain asked for up to now.
            long long asked = drainsAsked;
            if (!stalled)
                for (Pair &pair : pairs) {
                    int available = 0;
                    while (!pair.refused && !(holding && pair.setUp) &&
                           ioctl(pair.client, FIONREAD, &available) == 0 && available > 0 &&
                           pass(pair, true, MSG_DONTWAIT)) {
                    }
                }
            drainsDone = asked;
            drained.notify_all();
        }
        // One side has gone: so does the other, as a server's would.
        for (auto it = pairs.begin(); it != pairs.end();) {
            bool closing = false;
            for (Pair *pair : gone)
                closing = closing || pair == &*it;
            if (closing) {
                close(it->client);
                close(it->server);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
}
