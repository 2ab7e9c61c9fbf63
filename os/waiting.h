#pragma once
// Waiting: what the reads of a list and the writes of a document do while
// their descriptor cannot go on at once, a pipe whose other end is slow or
// silent. The run gives them one that keeps its console answering (the
// screen refreshed, the keys taken) and ends the run by an exception when a
// stop comes; without one they simply block.

#include <cstddef>

#include "os/stop.h"

namespace os {

class Waiting {
public:
    virtual ~Waiting() = default;
    // A cheap look at each block read or written: a stop asked for ends the
    // run here by an exception.
    virtual void between() = 0;
    // Returns once `fd` is ready for `events` (kReadable, kWritable), or,
    // with fd below 0, once `timeoutMs` has passed; -1 is no limit. A stop ends the
    // run here by an exception. False only once the run is already stopping
    // and the wait gave up (see finish).
    virtual bool until(int fd, short events, int timeoutMs = -1) = 0;
    // As until, for a piece of writing already under way, which a stop must
    // not cut: once a stop is known it waits only a short time more, and then
    // gives up (false, or the stop itself when nothing else is under way).
    virtual bool finish(int fd, short events) = 0;
};

// Writes all `size` bytes to `fd`, a pipe or a socket, going on only when
// `waiting` said it may: the first piece through until(), the rest through
// finish(), so that a stop falls only before the first. On POSIX each piece
// is at most PIPE_BUF bytes, which such a descriptor takes whole once it
// polls writable, so write(2) never blocks. Returns 0, or the system's
// error of the write that failed (kErrorWouldWait when a wait gave up).
int writeWaiting(int fd, const char* data, std::size_t size, Waiting& waiting);

}  // namespace os
