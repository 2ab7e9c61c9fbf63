#include "os/file_names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "os/posix/inherited_descriptors.h"

namespace os {
namespace {

bool gInheritedNoted = false;
std::vector<int> gInherited;  // sorted

// As many links as the system follows in one name before it gives ELOOP.
constexpr int kMostLinks = 40;

FileId idOf(const struct stat& st) {
    return FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                  S_ISCHR(st.st_mode)};
}

bool sameFile(const struct stat& a, const std::string& name) {
    struct stat b{};
    return stat(name.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// "7" -> 7; nullopt for anything that is not a plain decimal descriptor.
std::optional<int> descriptorNumber(const std::string& leaf) {
    if (leaf.empty() || leaf.size() > 9) return std::nullopt;
    int number = 0;
    for (const char c : leaf) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The descriptor `folder`/`leaf` stands for: the standard names, and any
// name in the process's own descriptor folder however it is reached
// (/dev/fd, /proc/self/fd, /proc/PID/fd are that one folder).
std::optional<int> descriptorAt(const std::string& path, const std::string& folder, const std::string& leaf) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    const std::optional<int> number = descriptorNumber(leaf);
    if (!number) return std::nullopt;
    struct stat st{};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (sameFile(st, "/proc/self/fd") || sameFile(st, "/proc/thread-self/fd")) return number;
    return std::nullopt;
}

// The folder part and the last component: "a/b.kml" -> "a", "b.kml";
// "b.kml" -> ".", "b.kml"; "/b.kml" -> "/", "b.kml".
void split(const std::string& path, std::string& folder, std::string& leaf) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        leaf = path;
        return;
    }
    folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    leaf = path.substr(slash + 1);
}

DocumentPlace failed(int error) {
    DocumentPlace place;
    place.kind = DocumentPlace::Kind::Failed;
    place.error = error;
    return place;
}

// The system's rule for links in shared folders: in a folder that is sticky
// and writable by all, a link is followed only by its owner, or when its
// owner owns the folder too.
bool linkRefused(const struct stat& link, const std::string& folder) {
    struct stat in{};
    if (stat(folder.c_str(), &in) != 0) return false;
    const bool shared = (in.st_mode & S_ISVTX) != 0 && (in.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != geteuid() && link.st_uid != in.st_uid;
}

}  // namespace

std::optional<FileId> identityOf(const std::string& name) {
    struct stat st{};
    if (stat(name.c_str(), &st) != 0) return std::nullopt;
    return idOf(st);
}

void noteInheritedDescriptors() {
    if (gInheritedNoted) return;
    // The process's own folder of descriptors lists them all at once; where
    // it is missing, no name stands for a descriptor beyond the standard
    // three's (descriptorAt), and nothing is noted.
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) return;
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number == own) continue;
        gInherited.push_back(int(number));
    }
    closedir(folder);
    std::sort(gInherited.begin(), gInherited.end());
    gInheritedNoted = true;
}

bool inheritedDescriptor(int fd) {
    return !gInheritedNoted || std::binary_search(gInherited.begin(), gInherited.end(), fd);
}

std::optional<FileId> identityOfDescriptor(int fd) {
    if (!inheritedDescriptor(fd)) return std::nullopt;
    struct stat st{};
    if (fstat(fd, &st) != 0) return std::nullopt;
    return idOf(st);
}

std::optional<int> descriptorNamed(const std::string& name) {
    const DocumentPlace place = placeOfDocument(name);
    if (place.kind == DocumentPlace::Kind::Descriptor) return place.descriptor;
    return std::nullopt;
}

DocumentPlace placeOfDocument(const std::string& name) {
    if (name.empty()) return failed(ENOENT);
    std::string path = name;
    for (int links = 0;; ++links) {
        std::string folder, leaf;
        split(path, folder, leaf);
        DocumentPlace place;
        place.path = path;
        if (const std::optional<int> fd = descriptorAt(path, folder, leaf)) {
            place.kind = DocumentPlace::Kind::Descriptor;
            place.descriptor = *fd;
            place.id = identityOfDescriptor(*fd);
            return place;
        }
        struct stat st{};
        if (leaf.empty()) {
            // "folder/": only a folder can be named so.
            if (stat(path.c_str(), &st) != 0) return failed(errno);
            if (!S_ISDIR(st.st_mode)) return failed(ENOTDIR);
            place.kind = DocumentPlace::Kind::Folder;
            return place;
        }
        if (lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) return failed(errno);
            // Not there yet, also as the target of a link: created where the
            // shell's `>` would create it. A missing folder is found when the
            // folder is opened.
            place.kind = DocumentPlace::Kind::New;
            place.folder = folder;
            place.leaf = leaf;
            return place;
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == kMostLinks) return failed(ELOOP);
            if (linkRefused(st, folder)) return failed(EACCES);
            char target[PATH_MAX];
            const ssize_t length = readlink(path.c_str(), target, sizeof target);
            if (length < 0) return failed(errno);
            if (length == 0 || std::size_t(length) == sizeof target) return failed(ENAMETOOLONG);
            const std::string to(target, std::size_t(length));
            path = to[0] == '/' ? to : folder == "/" ? "/" + to : folder + "/" + to;
            continue;
        }
        place.id = idOf(st);
        if (S_ISDIR(st.st_mode)) {
            place.kind = DocumentPlace::Kind::Folder;
        } else if (S_ISREG(st.st_mode)) {
            place.kind = DocumentPlace::Kind::File;
            place.folder = folder;
            place.leaf = leaf;
        } else {
            place.kind = DocumentPlace::Kind::Direct;
        }
        return place;
    }
}

int refusedLink(const std::string& name) {
    const DocumentPlace place = placeOfDocument(name);
    return place.kind == DocumentPlace::Kind::Failed && place.error == EACCES ? EACCES : 0;
}

}  // namespace os
