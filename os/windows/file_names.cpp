#include "os/file_names.h"

#include "os/files.h"
#include "os/system_errors.h"
#include "os/windows/files_of_windows.h"
#include "os/windows/wide.h"

namespace os {
namespace {

// A file that Windows cannot tell apart from others (a pipe, a device, a
// standard stream that Wine redirected) is there all the same, and counts as
// a device: never the same data as another.
std::optional<FileId> idOf(const FileFacts& facts) {
    if (!facts.identified) return FileId{0, 0, true};
    return FileId{facts.identity.volume, facts.identity.file, facts.kind == FileKind::CharacterDevice};
}

}  // namespace

std::optional<FileId> identityOf(const std::string& name) {
    FileFacts facts;
    if (factsOfName(name, true, facts) != 0) return std::nullopt;
    return idOf(facts);
}

std::optional<FileId> identityOfDescriptor(int fd) {
    FileFacts facts;
    if (factsOf(fd, facts) != 0) return std::nullopt;
    return idOf(facts);
}

// Windows has no names that stand for the program's own descriptors.
std::optional<int> descriptorNamed(const std::string&) { return std::nullopt; }

DocumentPlace placeOfDocument(const std::string& name) {
    DocumentPlace place;
    std::string path = name;
    FileFacts facts;
    int error = factsOfName(name, false, facts);
    // A symbolic link: the document replaces the file it leads to.
    if (error == 0 && facts.kind == FileKind::Link) {
        path = windows::linkTarget(name);
        error = factsOfName(path, true, facts);
    }
    const std::size_t cut = path.find_last_of(kFolderSeparators);
    place.folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut + 1);
    place.leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    place.path = path;
    if (error == ERROR_FILE_NOT_FOUND) {
        place.kind = DocumentPlace::Kind::New;
        return place;
    }
    if (error != 0) {
        place.kind = DocumentPlace::Kind::Failed;
        place.error = error;
        return place;
    }
    place.id = idOf(facts);
    switch (facts.kind) {
    case FileKind::Directory: place.kind = DocumentPlace::Kind::Folder; break;
    case FileKind::Regular: place.kind = DocumentPlace::Kind::File; break;
    default: place.kind = DocumentPlace::Kind::Direct; break;
    }
    return place;
}

// Windows follows no link by a rule of shared folders.
int refusedLink(const std::string&) { return 0; }

}  // namespace os
