// How the program's threads wait for a descriptor: always together with the
// run's end request, so that a run asked to end (a window's close button)
// is never kept by a reader that does not read or a pipe nobody opens.
#ifndef RUNTIME_DESCRIPTOR_WAIT_H
#define RUNTIME_DESCRIPTOR_WAIT_H

#include <cstddef>
#include <sys/types.h>

// Where the descriptor comes from that turns readable, and stays so, once
// the run is asked to end: asked at each wait, as it may be made later
// (-1 meanwhile). Null, as at the start, for none. Set before a second
// thread starts.
void setEndRequest(int (*descriptor)());

// Whether the run has been asked to end.
bool endRequested();

enum class Readiness { ready, endAsked, otherReady, timedOut };

// Waits until fd is ready for events (POLLIN, POLLOUT; an error or a
// hang-up counts as ready, and the call that follows says which), or until
// the run is asked to end while it is not ready; when given, also until
// otherFd is readable, or timeoutMs have passed. An fd of -1 waits for the
// others alone.
Readiness waitFor(int fd, short events, int otherFd = -1, int timeoutMs = -1);

// Writes size bytes of data to fd, waiting as waitFor does wherever fd
// would make the write wait: a pipe or a terminal is given at most what it
// takes once ready, a socket is written without waiting, a regular file
// straight. Returns how much was written; when short of size, errno says
// why: ECANCELED when the run was asked to end while fd waited for a reader.
std::size_t writeWaiting(int fd, const void *data, std::size_t size);

// Writes what fd takes of data now, as writeWaiting does but without
// waiting: returns how much was written; when short of size, errno says
// why: EAGAIN when fd would have made the write wait.
std::size_t writeNow(int fd, const void *data, std::size_t size);

// Opens path as open(2) does, but a named pipe opened for writing before
// anyone opened it for reading is waited for as waitFor does: -1 with
// ECANCELED when the run was asked to end first.
int openWaiting(const char *path, int flags, mode_t mode);

#endif
