#pragma once
// KMZ: the KML document packed as the one entry "doc.kml", deflated, of a
// zip, as globe viewers load it. The document streams through deflate, in
// pieces of a fixed size on several cores where it is large, into the
// destination, so memory stays flat whatever the document's size.
//
// A zip entry's header holds its checksum and sizes, known only at the end:
// the library writes them over the header then. The destination must be a
// regular file that can be written over (the staged new file, or standard
// output redirected to a file); a pipe, a terminal, a device or a file
// opened for appending is refused before anything is written, with the
// system's "illegal seek" (os::kErrorCannotSeek); so is a file that goes on
// past where the zip would start (standard output opened read-write without
// emptying it, or handed over inside a file), whose bytes after the zip would
// make it unreadable. A KMZ that is not completed is taken back to nothing,
// and only what it wrote: a cut zip is no document.
//
// The build chooses the source behind this: the zip library's, or, where the
// library is missing (the Windows build), one that says so.

#include <memory>

#include "documents/byte_sink.h"

namespace documents {

// Whether this build packs KMZ documents; when not, what it lacks.
bool kmzPackingAvailable();
const char* kmzPackingMissing();

// The packing for TextOutput::packWith. Fails at the result-create site
// with os::kErrorCannotSeek for a destination that cannot be written over.
std::unique_ptr<ByteSink> packAsKmz(std::unique_ptr<ByteSink> destination);
// The same with `workers` threads deflating (0: none, the calling thread
// alone); packAsKmz takes as many as pay on the machine. The zip's bytes do
// not depend on it.
std::unique_ptr<ByteSink> packAsKmzWith(std::unique_ptr<ByteSink> destination, int workers);

}  // namespace documents
