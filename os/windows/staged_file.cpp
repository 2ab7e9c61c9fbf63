#include "os/staged_file.h"

#include "os/files.h"
#include "os/system_errors.h"
#include "os/windows/files_of_windows.h"
#include "os/windows/wide.h"

namespace os {
namespace {

using windows::wide;

// The folder as placeOfDocument gives it: "." for the current folder, else
// with its separator ("dir\", "C:").
std::string inFolder(const std::string& folder, const std::string& leaf) {
    return folder == "." ? leaf : folder + leaf;
}

// ".points.kml.Ab3xYz": hidden by its dot from the listings of most tools
// and by its attribute from Explorer's and dir's, and the document's name
// first so that a stray one says whose it was.
std::string hiddenName(const std::string& leaf) {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t kCount = sizeof kLetters - 1;
    constexpr std::size_t kNameKept = 255 - 8;  // ".", then "." and six letters
    unsigned char bytes[6];
    windows::randomBytes(bytes, sizeof bytes);
    std::string name = "." + leaf.substr(0, kNameKept) + ".";
    for (const unsigned char byte : bytes) name += kLetters[byte % kCount];
    return name;
}

constexpr int kNameAttempts = 100;

}  // namespace

StagedFile::~StagedFile() { remove(); }

// Windows cannot make a file without a name: it has a hidden one beside the
// document from the start, whichever way is asked for. It is marked for
// deletion until it is put in place, so that the system removes it as the
// last handle goes, also when the program is ended without a word
// (TerminateProcess, Task Manager, a power loss aside).
int StagedFile::create(const std::string& folder, const std::string& leaf, Way) {
    folderName_ = folder;
    leaf_ = leaf;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = hiddenName(leaf);
        const int error = windows::createStagedFile(inFolder(folder, candidate), fd_);
        if (error == 0) {
            name_ = candidate;
            return 0;
        }
        if (error != kErrorExists) return error;
    }
    return kErrorExists;
}

// ReplaceFileW gives the new file the replaced one's attributes, owner and
// access control list as it puts it in place.
int StagedFile::takeOverAttributes() { return 0; }

int StagedFile::putInPlace(const std::optional<FileId>& keep, bool& refused) {
    refused = false;
    replaceFailed_ = false;
    if (fd_ >= 0) {
        // The document is neither hidden nor to be deleted: a new one keeps
        // the file's own attributes (ReplaceFileW gives the replaced one's).
        int error = windows::keepStagedFile(fd_);
        const int closed = closeFile(fd_);
        if (error == 0) error = closed;
        fd_ = -1;
        if (error != 0) {
            remove();
            return error;
        }
    }
    const std::string target = inFolder(folderName_, leaf_);
    const std::string staged = inFolder(folderName_, name_);
    if (keep && identityOf(target) == keep) {
        refused = true;
        remove();
        return ERROR_ACCESS_DENIED;
    }
    // Either call puts the whole new file under the document's name in one
    // step: the old document or the new one, never a part.
    BOOL done = FALSE;
    FileFacts facts;
    if (factsOfName(target, true, facts) == 0 && facts.kind == FileKind::Regular)
        done = ReplaceFileW(wide(target).c_str(), wide(staged).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr);
    if (!done) done = MoveFileExW(wide(staged).c_str(), wide(target).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!done) {
        const int error = int(GetLastError());
        replaceFailed_ = true;
        remove();
        return error;
    }
    name_.clear();
    return 0;
}

int StagedFile::nameInFolder() { return 0; }

void StagedFile::remove() {
    if (fd_ >= 0) {
        closeFile(fd_);
        fd_ = -1;
    }
    if (!name_.empty()) {
        windows::removeFile(inFolder(folderName_, name_));
        name_.clear();
    }
}

}  // namespace os
