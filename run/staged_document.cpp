#include "run/staged_document.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors/run_error.h"

namespace run {
namespace {

using errors::FailSite;
using errors::failSystem;

[[noreturn]] void failToCreate(int errnoValue, const std::string& name) {
    failSystem(errnoValue, name.c_str(), FailSite::ResultCreate);
}

// The name a link leads to, so that the finished document replaces the file
// and not the link; the link's own name when it leads nowhere yet.
std::string resolvedLink(const std::string& name) {
    char resolved[PATH_MAX];
    return realpath(name.c_str(), resolved) ? std::string(resolved) : name;
}

// Six letters or digits that no other run is likely to pick in the same
// folder at the same moment; a clash is caught by O_EXCL and tried again.
std::string randomSuffix() {
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr std::size_t kCount = sizeof kLetters - 1;
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long mixed = (unsigned long)now.tv_nsec * 2654435761u ^ (unsigned long)getpid();
        for (unsigned char& byte : bytes) {
            byte = (unsigned char)mixed;
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string suffix;
    for (const unsigned char byte : bytes) suffix += kLetters[byte % kCount];
    return suffix;
}

// ".points.kml.Ab3xYz" in the document's folder: hidden, and the document's
// name first so that a stray one says whose it was. The name is cut so that
// the whole stays within a file name's limit of 255 bytes.
std::string temporaryNameBeside(const std::string& target) {
    constexpr std::size_t kNameKept = 255 - 8;  // ".", then "." and six letters
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1, kNameKept);
    return folder + "." + name + "." + randomSuffix();
}

constexpr int kNameAttempts = 100;

}  // namespace

StagedDocument::~StagedDocument() { removeTemporary(); }

void StagedDocument::create(documents::TextOutput& output, const std::string& name, os::Waiting* waiting) {
    if (name.empty()) {
        output.create(name, waiting);
        return;
    }
    target_ = name;
    struct stat st{};
    if (lstat(name.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && stat(name.c_str(), &st) == 0) target_ = resolvedLink(name);
        if (S_ISDIR(st.st_mode)) failToCreate(EISDIR, name);
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            // A device or a pipe: written to, not replaced.
            output.create(name, waiting);
            return;
        }
        // Renaming would replace a document that could not be written to.
        if (S_ISREG(st.st_mode) && access(target_.c_str(), W_OK) != 0) failToCreate(errno, name);
    } else if (errno != ENOENT) {
        failToCreate(errno, name);
    }

    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = temporaryNameBeside(target_);
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary_ = candidate;
            output.createOnFile(fd, temporary_);
            return;
        }
        if (errno == EEXIST || errno == EINTR) continue;
        failToCreate(errno, name);
    }
    failToCreate(EEXIST, name);
}

void StagedDocument::finish(documents::TextOutput& output) {
    output.close();
    if (temporary_.empty()) return;
    if (rename(temporary_.c_str(), target_.c_str()) != 0)
        failSystem(errno, target_.c_str(), FailSite::ResultClose);
    temporary_.clear();
}

void StagedDocument::removeTemporary() {
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace run
