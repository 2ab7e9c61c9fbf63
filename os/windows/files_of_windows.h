#pragma once
// The file calls that only the Windows side of the seam needs: it makes the
// staged document's hidden file itself, follows links by name, and reads a
// serial line only as far as it has bytes.

#include <windows.h>

#include <cstddef>
#include <string>

namespace os::windows {

// Creates a new hidden file for writing, which the system deletes when its
// last handle is closed (the program's end included) unless keepStagedFile
// was called first; kErrorExists when the name is taken.
int createStagedFile(const std::string& name, int& fd);
// Makes the staged file on `fd` a plain file that stays: no longer hidden,
// no longer to be deleted.
int keepStagedFile(int fd);
// The file a symbolic link finally leads to; `name` itself when it leads
// nowhere.
std::string linkTarget(const std::string& name);
void removeFile(const std::string& name);
// Whether `handle` is a serial line (COM1, AUX, a USB adapter's port), and
// how many bytes its input queue holds. Such a device has no wait of its own
// that a stop can break: a read blocks until as many bytes as it asks for
// have come, however long, and the port's own time-outs are its user's
// settings. So it is read only as far as its queue holds, and the waits
// look at the queue again and again, as at a pipe.
bool serialQueue(HANDLE handle, DWORD& queued);
// Bytes that no other run is likely to draw at the same moment (not for
// secrets).
void randomBytes(unsigned char* bytes, std::size_t count);

}  // namespace os::windows
