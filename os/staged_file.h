#pragma once
// A new file made in a folder held open, which takes its name there only
// when it is complete: the way a document is replaced whole or not at all.
//
// Where the folder's file system allows, the file has no name at all while
// it is written (it is linked in at the end), so that nothing is left behind
// even by a kill that cannot be caught or a power loss. Elsewhere it has a
// hidden name beside the document, ".points.kml.XXXXXX", which is removed on
// every way out that the program sees: a failure, a stop, and every signal
// whose default action would end the program.

#include <optional>
#include <string>

#include "os/file_names.h"

namespace os {

class StagedFile {
public:
    enum class Way {
        Unnamed,  // no name until complete where the file system allows; else Named
        Named,    // a hidden name beside the document from the start
    };

    StagedFile() = default;
    // Removes the new file unless it was put in place; closes the folder.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens `folder` and makes the new file for `leaf` in it, with the mode
    // a new file gets (0666 less the umask). Returns 0 or the errno.
    int create(const std::string& folder, const std::string& leaf, Way way = Way::Unnamed);

    // Gives the new file the owner and the group (each where the system
    // allows it), the extended attributes (which hold an access control
    // list) and the mode of the regular file now named `leaf` in the folder,
    // which it is to replace. Returns 0 or the errno.
    int takeOverAttributes();

    // Open for writing, until put in place.
    int descriptor() const { return fd_; }

    // Closes the new file and renames it over `leaf` in the folder. Just
    // before, what `leaf` names then is looked at: when that is `keep` (the
    // open list), nothing is replaced and `refused` is set. Returns 0 or the
    // errno; on any failure the new file is gone.
    int putInPlace(const std::optional<FileId>& keep, bool& refused);

    // The new file's name in the folder while it has one; empty otherwise.
    const std::string& name() const { return name_; }
    bool unnamed() const { return fd_ >= 0 && name_.empty(); }

    // Whether putInPlace's failure was the step that puts the new file
    // under the document's name, where the system tells that step apart
    // from closing the file (Windows: ReplaceFileW or MoveFileExW); on POSIX
    // a refused rename is reported as the closing of the document.
    bool replaceFailed() const { return replaceFailed_; }

private:
    int nameInFolder();  // links an unnamed file in under a hidden name
    void remove();

    int folder_ = -1;
    std::string folderName_;  // where the folder is not held open (Windows)
    int fd_ = -1;
    std::string leaf_;
    std::string name_;
    bool replaceFailed_ = false;
};

}  // namespace os
