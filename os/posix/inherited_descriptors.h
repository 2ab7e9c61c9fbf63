#pragma once
// The descriptors the program was started with, noted once at its start:
// a name such as /dev/fd/N means one of them, never one the program opened
// for itself since (its wake pipe, a list, a folder held open), which the
// user cannot know of.

namespace os {

// Notes the descriptors open now; only the first call counts.
void noteInheritedDescriptors();
// Whether `fd` was open when noted; true for every descriptor until then.
bool inheritedDescriptor(int fd);

}  // namespace os
