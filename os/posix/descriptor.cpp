/*
 * Asks isatty, so a descriptor that is not open gives false.
 */
#include "os/descriptor.h"

#include <unistd.h>

namespace os {

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

}  // namespace os
