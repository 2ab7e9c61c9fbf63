#pragma once
// What the run asks of an open list whichever reader reads it: which file
// it is, so that no document is ever written over it.

#include "os/files.h"

namespace source {

class OpenList {
public:
    // The identity of the open file; false when the source is not a file
    // the system can tell apart (the console, tests, a pipe on Windows).
    virtual bool identity(os::FileIdentity& identity) const = 0;

protected:
    ~OpenList() = default;
};

}  // namespace source
