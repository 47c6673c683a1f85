#include "display/x11_socket.h"

#include <X11/Xauth.h>
#include <xcb/xcb.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

using Stopped = std::function<bool()>;

// The address families of the authority file's entries for the Internet,
// as the X protocol numbers them (FamilyLocal is the file's own).
const unsigned short familyInternet = 0, familyInternet6 = 6;

// Waits until fd has one of events, or wakeFd turns readable and stopped()
// says so (a wake-up for anything else is taken and waited past); false
// when stopped or the wait fails.
bool waitFor(int fd, short events, int wakeFd, const Stopped &stopped)
{
    for (;;) {
        pollfd waits[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int ready = poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (waits[1].revents & POLLIN) {
            if (stopped())
                return false;
            eventfd_t count;
            eventfd_read(wakeFd, &count);
        }
        if (waits[0].revents != 0)
            return true;
    }
}

// Connects a non-blocking socket to an address, waiting as waitFor does:
// 0, or the errno value of the failure (ECANCELED when stopped).
int connectWaiting(int fd, const sockaddr *address, socklen_t length, int wakeFd, const Stopped &stopped)
{
    for (;;) {
        if (connect(fd, address, length) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        // A local listener whose queue is full takes no connection now: the
        // attempt is made again, a moment later or when stopped.
        if (errno == EAGAIN) {
            pollfd wake{wakeFd, POLLIN, 0};
            if (poll(&wake, 1, 10) > 0 && stopped())
                return ECANCELED;
            continue;
        }
        if (errno != EINPROGRESS)
            return errno;
        if (!waitFor(fd, POLLOUT, wakeFd, stopped))
            return ECANCELED;
        int failure = 0;
        socklen_t size = sizeof failure;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0)
            return errno;
        return failure;
    }
}

// The display's socket on this machine: in the abstract namespace, then
// in the file system, as the X server listens on both.
int connectLocal(int display, int wakeFd, const Stopped &stopped, int &failure)
{
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
    for (bool abstract : {true, false}) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            failure = errno;
            return -1;
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + abstract, path.data(), path.size());
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + abstract + path.size() + !abstract);
        failure = connectWaiting(fd, reinterpret_cast<const sockaddr *>(&address), length, wakeFd, stopped);
        if (failure == 0)
            return fd;
        close(fd);
        if (failure == ECANCELED)
            return -1;
    }
    return -1;
}

// A name lookup running on the C library's own threads; one given up
// while it runs is left to end there, with the memory it writes into.
struct Lookup {
    std::string host, service;
    addrinfo hints{};
    gaicb request{};
};

// The display's TCP port on another machine: each of the host's addresses
// in turn. The address connected to is put in peer.
int connectRemote(const std::string &host, int display, int wakeFd, const Stopped &stopped, int &failure,
                  sockaddr_storage &peer, std::string &whyNot)
{
    auto lookup = std::make_unique<Lookup>();
    lookup->host = host;
    lookup->service = std::to_string(6000 + display);
    lookup->hints.ai_family = AF_UNSPEC;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_flags = AI_ADDRCONFIG;
    lookup->request.ar_name = lookup->host.c_str();
    lookup->request.ar_service = lookup->service.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb *requests[1] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, requests, 1, nullptr) != 0) {
        failure = EAGAIN;
        return -1;
    }
    int status;
    while ((status = gai_error(&lookup->request)) == EAI_INPROGRESS) {
        // The C library says when a lookup ends through a signal or a
        // thread of its own only: it is looked at ten times a second.
        const timespec slice{0, 100000000};
        gai_suspend(requests, 1, &slice);
        pollfd wake{wakeFd, POLLIN, 0};
        if (poll(&wake, 1, 0) > 0 && stopped()) {
            if (gai_cancel(&lookup->request) != EAI_CANCELED)
                lookup.release();
            failure = ECANCELED;
            return -1;
        }
    }
    if (status != 0) {
        whyNot = gai_strerror(status);
        return -1;
    }
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> found(lookup->request.ar_result, &freeaddrinfo);
    failure = ECONNREFUSED;
    for (const addrinfo *address = found.get(); address; address = address->ai_next) {
        int fd = socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            failure = errno;
            continue;
        }
        failure = connectWaiting(fd, address->ai_addr, address->ai_addrlen, wakeFd, stopped);
        if (failure == 0) {
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            std::memcpy(&peer, address->ai_addr, address->ai_addrlen);
            return fd;
        }
        close(fd);
        if (failure == ECANCELED)
            return -1;
    }
    return -1;
}

// The entry of the authority file (XAUTHORITY, or ~/.Xauthority) for the
// display: by the machine's name for a local display or one reached over
// loopback (as ssh's forwarding keeps it), else by the peer's address.
void findAuthorisation(bool local, const sockaddr_storage &peer, int display, DisplaySocket &found)
{
    unsigned short family = FamilyLocal;
    std::string address;
    const auto &inet = reinterpret_cast<const sockaddr_in &>(peer);
    const auto &inet6 = reinterpret_cast<const sockaddr_in6 &>(peer);
    if (!local && peer.ss_family == AF_INET && ntohl(inet.sin_addr.s_addr) >> 24 != 127) {
        family = familyInternet;
        address.assign(reinterpret_cast<const char *>(&inet.sin_addr), 4);
    } else if (!local && peer.ss_family == AF_INET6 && !IN6_IS_ADDR_LOOPBACK(&inet6.sin6_addr)) {
        const bool mapped = IN6_IS_ADDR_V4MAPPED(&inet6.sin6_addr);
        family = mapped ? familyInternet : familyInternet6;
        address.assign(reinterpret_cast<const char *>(&inet6.sin6_addr) + (mapped ? 12 : 0), mapped ? 4 : 16);
    }
    if (family == FamilyLocal) {
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) != 0)
            return;
        address = name;
    }
    const std::string number = std::to_string(display);
    char cookie[] = "MIT-MAGIC-COOKIE-1";
    char *types[] = {cookie};
    const int typeLengths[] = {int(sizeof cookie - 1)};
    Xauth *entry = XauGetBestAuthByAddr(family, (unsigned short)address.size(), address.data(),
                                        (unsigned short)number.size(), number.data(), 1, types, typeLengths);
    if (!entry)
        return;
    found.authName.assign(entry->name, entry->name_length);
    found.authData.assign(entry->data, entry->data_length);
    XauDisposeAuth(entry);
}

}  // namespace

DisplaySocket openDisplaySocket(const char *name, int wakeFd, const Stopped &stopped)
{
    DisplaySocket found;
    const std::string shownName = name ? name : "";
    char *parsedHost = nullptr;
    int display = 0;
    if (!xcb_parse_display(name, &parsedHost, &display, &found.screen)) {
        found.whyNot = "its name is not host:display.screen";
        return found;
    }
    std::string host = parsedHost;
    std::free(parsedHost);
    const bool local = host.empty() || host == "unix";
    int failure = 0;
    sockaddr_storage peer{};
    found.fd = local ? connectLocal(display, wakeFd, stopped, failure)
                     : connectRemote(host, display, wakeFd, stopped, failure, peer, found.whyNot);
    if (found.fd < 0) {
        if (failure == ECANCELED)
            found.whyNot.clear();
        else if (found.whyNot.empty())
            found.whyNot = std::strerror(failure);
        return found;
    }
    findAuthorisation(local, peer, display, found);
    return found;
}
