#pragma once
// What a name on the command line leads to, found the way the system finds
// it but one link at a time, so that a document is put where the shell's
// `>` would write it: a name that stands for an open descriptor is that
// descriptor, a link is followed to its target (also one that is not there
// yet), and a link that the system's own rule for shared folders would not
// let anyone but its owner follow is refused.

#include <optional>
#include <string>

namespace os {

// A file's identity: two names with the same identity are one file.
struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool characterDevice = false;  // read and written independently: never "the same data"
    friend bool operator==(const FileId& a, const FileId& b) { return a.device == b.device && a.inode == b.inode; }
};

// The file that `name` names, its links followed; nullopt when there is none.
std::optional<FileId> identityOf(const std::string& name);
// The file open on descriptor `fd`; nullopt when it is not open, or was not
// open when the program started: a descriptor the program opened for itself
// is none that a name of the user's can mean.
std::optional<FileId> identityOfDescriptor(int fd);

// The descriptor that `name` stands for: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N (and links to them), whether or
// not it is open; nullopt for every other name. Opened by name (files.h),
// one that was not open at the program's start is not found (kErrorNotFound).
std::optional<int> descriptorNamed(const std::string& name);

// Where a document named `name` goes.
struct DocumentPlace {
    enum class Kind {
        Descriptor,  // an open descriptor of the program: written there, as standard output is
        File,        // a regular file: replaced
        New,         // nothing there yet: created
        Direct,      // a character device, a FIFO or a socket: opened and written to
        Folder,      // a directory: cannot be a document
        Failed,      // `error` says why the name leads nowhere
    };
    Kind kind = Kind::Failed;
    int descriptor = -1;  // Descriptor
    std::string folder;   // File, New: the folder the document is in, after its links
    std::string leaf;     // File, New: the document's own name in that folder
    std::string path;     // Direct, File, New: the name with its last links followed
    std::optional<FileId> id;  // the file there now, when there is one
    int error = 0;        // Failed: the errno (EACCES for a link refused, ENOENT, ELOOP, ...)
};

// Follows `name`'s last component through its links, at most as many as the
// system follows. A link in a folder that is sticky and writable by all,
// owned by neither the effective user nor the folder's owner, is refused
// with EACCES: renaming over its target would bypass the rule by which the
// system refuses to follow such a link.
DocumentPlace placeOfDocument(const std::string& name);

// The same rule for a name about to be opened straight (no rename): 0, or
// EACCES when its last component is a link that rule refuses.
int refusedLink(const std::string& name);

}  // namespace os
