#pragma once
// Reading a table in a child process with a time limit, so that a damaged
// file that makes the reader (or pxlib under it) crash or hang costs that
// table only: the child is ended and the caller is told, and the records
// read before it came through are reported with it.
//
// The child only reads the files and writes the decoded records to a pipe;
// the calling process gets them through the callbacks as they arrive, so it
// can store them while the child reads on.

#include "paradox/paradoxtable.h"

#include <functional>
#include <string>

namespace paradox {

struct ReadOutcome {
    enum class Status {
        Read, // every record the file holds came through
        Unreadable, // the header could not be read or does not hold together
        Crashed, // the reader ended abnormally
        TimedOut, // the reader stopped giving records within the time limit
        Stopped, // a callback asked to stop
    };
    Status status = Status::Read;
    std::string message; // why, for every status but Read
    std::vector<std::string> findings; // Findings::lines() of the walk
    int64_t records = 0; // records that came through
};

struct ReadLimits {
    // The reader is ended when it gives nothing for this long.
    int idleMilliseconds = 30000;
    // Test hook: "crash" or "hang" makes the child do so after the header.
    std::string fault;
};

// Reads the table `dbFd` (with its memo file `mbFd`, -1 for none; both
// opened read-only by the caller) in a child process. `onHeader` is called
// once before the records; `onRecord` for each record in file order. A
// callback that returns false stops the read (status Stopped). Exceptions
// thrown by a callback end the child and pass through.
ReadOutcome ReadTableIsolated(int dbFd, int mbFd, const ReadLimits& limits,
    const std::function<bool(const Header&)>& onHeader, const std::function<bool(const Record&)>& onRecord);

} // namespace paradox
