#pragma once
// The file calls that only the Windows side of the seam needs: it makes the
// staged document's hidden file itself and follows links by name.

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
// Bytes that no other run is likely to draw at the same moment (not for
// secrets).
void randomBytes(unsigned char* bytes, std::size_t count);

}  // namespace os::windows
