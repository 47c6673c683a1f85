#include "x_relay.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

sockaddr_un unixAddress(const std::string &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

std::string socketOf(const std::string &display)
{
    return "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
}

// Writes all of it, unless the other side has gone.
bool writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        ssize_t written = send(fd, data, std::size_t(size), MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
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
    if (listener < 0)
        return;
    stopFd = eventfd(0, EFD_CLOEXEC);
    thread = std::thread([this] { serve(); });
}

XRelay::~XRelay()
{
    if (thread.joinable()) {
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
    if (stopFd >= 0)
        close(stopFd);
}

void XRelay::refuseReading()
{
    std::lock_guard<std::mutex> guard(lock);
    for (Pair &pair : pairs) {
        shutdown(pair.client, SHUT_RD);
        pair.refused = true;
    }
}

void XRelay::markDrained(int client)
{
    std::lock_guard<std::mutex> guard(lock);
    for (Pair &pair : pairs)
        if (pair.client == client)
            pair.drained = true;
}

void XRelay::serve()
{
    for (;;) {
        std::vector<pollfd> waits = {{stopFd, POLLIN, 0}, {listener, POLLIN, 0}};
        struct Side {
            Pair pair;
            bool fromClient;
        };
        std::vector<Side> sides;  // what each wait after the first two reads
        if (!stalled) {
            std::lock_guard<std::mutex> guard(lock);
            for (const Pair &pair : pairs) {
                if (!pair.drained) {
                    waits.push_back({pair.client, POLLIN, 0});
                    sides.push_back({pair, true});
                }
                waits.push_back({pair.server, POLLIN, 0});
                sides.push_back({pair, false});
            }
        }
        if (poll(waits.data(), waits.size(), stalled ? 50 : -1) < 0)
            continue;
        if (waits[0].revents)
            return;
        if (waits[1].revents & POLLIN) {
            int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address = unixAddress(serverPath);
            if (client >= 0 && connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                std::lock_guard<std::mutex> guard(lock);
                pairs.push_back({client, server});
            } else {
                close(client);
                close(server);
            }
        }
        for (std::size_t i = 2; i < waits.size(); ++i) {
            if (!(waits[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const Pair &pair = sides[i - 2].pair;
            bool fromClient = sides[i - 2].fromClient;
            char buffer[65536];
            ssize_t got = read(waits[i].fd, buffer, sizeof buffer);
            if (fromClient && pair.refused) {
                if (got <= 0)
                    markDrained(pair.client);
                continue;
            }
            if (got > 0 && writeAll(fromClient ? pair.server : pair.client, buffer, got)) {
                (fromClient ? toServer : toClients) += got;
                continue;
            }
            // One side has gone: so does the other, as a server's would.
            std::lock_guard<std::mutex> guard(lock);
            for (auto it = pairs.begin(); it != pairs.end(); ++it)
                if (it->client == pair.client) {
                    close(it->client);
                    close(it->server);
                    pairs.erase(it);
                    break;
                }
            break;  // the list changed: poll again
        }
    }
}
