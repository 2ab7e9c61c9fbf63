#pragma once
// The file calls that only the Windows side of the seam needs: it makes the
// staged document's hidden file itself and follows links by name.

#include <cstddef>
#include <string>

namespace os::windows {

// Creates a new file for writing; kErrorExists when the name is taken.
int createNewFile(const std::string& name, int& fd);
// The file a symbolic link finally leads to; `name` itself when it leads
// nowhere.
std::string linkTarget(const std::string& name);
void removeFile(const std::string& name);
// Bytes that no other run is likely to draw at the same moment (not for
// secrets).
void randomBytes(unsigned char* bytes, std::size_t count);

}  // namespace os::windows
