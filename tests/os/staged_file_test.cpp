// The staging of a new file on this system: its name or its lack of one,
// its mode, what it takes over from the file it replaces, and what it does
// when the name it replaces changes meanwhile.
#include "os/staged_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include <algorithm>

#include "os/file_names.h"
#include "os/write_all.h"
#include "support/temp_dir.h"

namespace {

using os::StagedFile;

// The tests loop over both ways, since the document put in place has to come out the same
// whichever was used to stage it.
constexpr StagedFile::Way kWays[] = {StagedFile::Way::Unnamed, StagedFile::Way::Named};

const char* nameOf(StagedFile::Way way) { return way == StagedFile::Way::Unnamed ? "unnamed" : "named"; }

// Hidden names are included, so a staged file left behind shows up. The list is sorted because
// readdir promises no order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::string& path, const std::string& bytes) {
    // O_TRUNC empties a file that is already there but keeps its mode; 0644, less the umask,
    // applies only when the file is created.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(os::writeAll(fd, bytes.data(), bytes.size()), 0);
    close(fd);
}

std::string readFile(const std::string& path) {
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened gives "(none)", so a missing file is not taken for an empty
    // one.
    if (fd < 0) return "(none)";
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, std::size_t(n));
    close(fd);
    return bytes;
}

mode_t modeOf(const std::string& path) {
    // lstat does not follow a link, so a link at the name is reported as a link. The result
    // carries the file type too; callers that compare permissions mask it with 07777.
    struct stat st{};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Stages `content` for `leaf` in `folder`, as a replacement when asked, and
// puts it in place; returns putInPlace's answer.
int stage(const std::string& folder, const std::string& leaf, StagedFile::Way way, const std::string& content,
          bool replacing) {
    StagedFile staged;
    // An early return destroys `staged` without putting it in place. The write further down is
    // checked with EXPECT because ASSERT cannot be used in a function that returns a value.
    if (const int error = staged.create(folder, leaf, way)) return error;
    if (replacing) {
        if (const int error = staged.takeOverAttributes()) return error;
    }
    EXPECT_EQ(os::writeAll(staged.descriptor(), content.data(), content.size()), 0);
    bool refused = false;
    // With nullopt there is no particular file to protect from being replaced, so `refused` is not
    // looked at.
    return staged.putInPlace(std::nullopt, refused);
}

TEST(StagedFile, HasNoNameOrAHiddenOneUntilPutInPlace) {
    testing_support::TempDir dir;
    const std::string folder = dir.path().string();
    for (const StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        StagedFile staged;
        ASSERT_EQ(staged.create(folder, "points.kml", way), 0);
        // Asking for Unnamed does not guarantee it: the test goes by what unnamed() reports and
        // then expects the hidden name instead.
        if (way == StagedFile::Way::Named || !staged.unnamed()) {
            // ".points.kml." and six letters or digits, beside the document.
            const std::string name = staged.name();
            // The fixed part has 12 characters, so the whole name has 18.
            ASSERT_EQ(name.size(), std::string(".points.kml.").size() + 6) << name;
            EXPECT_EQ(name.rfind(".points.kml.", 0), 0u) << name;
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{name});
        } else {
            EXPECT_TRUE(staged.name().empty());
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{}) << "no name while it is written";
        }
        EXPECT_TRUE((fcntl(staged.descriptor(), F_GETFD) & FD_CLOEXEC) != 0);
        ASSERT_EQ(os::writeAll(staged.descriptor(), "new", 3), 0);
        // Starts as true so that the check below shows putInPlace has set it.
        bool refused = true;
        ASSERT_EQ(staged.putInPlace(std::nullopt, refused), 0);
        EXPECT_FALSE(refused);
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"points.kml"});
        EXPECT_EQ(readFile(dir.file("points.kml")), "new");
        // Clears the folder, so the next way starts without a document and its listings hold only
        // what it made itself.
        ASSERT_EQ(unlink(dir.file("points.kml").c_str()), 0);
    }
}

TEST(StagedFile, LeavesNothingWhenNotPutInPlace) {
    testing_support::TempDir dir;
    for (const StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        writeFile(dir.file("points.kml"), "earlier");
        {
            // The block ends without putInPlace, so the destructor has to remove what was staged
            // before the folder is listed.
            StagedFile staged;
            ASSERT_EQ(staged.create(dir.path().string(), "points.kml", way), 0);
            ASSERT_EQ(os::writeAll(staged.descriptor(), "new", 3), 0);
        }
        EXPECT_EQ(namesIn(dir.path().string()), std::vector<std::string>{"points.kml"});
        EXPECT_EQ(readFile(dir.file("points.kml")), "earlier");
    }
    // The way is left to its default here; a folder that does not exist is reported by create,
    // before anything is written.
    StagedFile nowhere;
    EXPECT_EQ(nowhere.create(dir.file("missing"), "points.kml"), ENOENT);
}

TEST(StagedFile, ANewFileGetsTheModeOfAnyNewFile) {
    testing_support::TempDir dir;
    for (const StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
            // The umask belongs to the whole process. It is put back before the ASSERT, which
            // could otherwise leave the test with the mask still changed.
            const mode_t previous = umask(mask);
            const int error = stage(dir.path().string(), "new.kml", way, "x", false);
            umask(previous);
            ASSERT_EQ(error, 0);
            // The new file must look like one opened with 0666: mask 022 gives 0644, 077 gives
            // 0600 and 0 gives 0666.
            EXPECT_EQ(modeOf(dir.file("new.kml")) & 07777, 0666 & ~mask) << std::oct << mask;
            ASSERT_EQ(unlink(dir.file("new.kml").c_str()), 0);
        }
    }
}

TEST(StagedFile, AReplacementKeepsTheModesBitsTheUserMayKeepAndEveryAttribute) {
    testing_support::TempDir dir;
    const std::string name = dir.file("kept.kml");
    for (const StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        // The owner's own file in a group of the owner's: set-user-id,
        // set-group-id and sticky are all the owner's to keep.
        for (const mode_t mode : {mode_t(04755), mode_t(02750), mode_t(01644), mode_t(07711), mode_t(0600)}) {
            writeFile(name, "earlier");
            // The mode is set after the content because writing to a file can clear its
            // set-user-id and set-group-id bits. All the modes tried let the owner write, so
            // writeFile can open the file again in the next round.
            ASSERT_EQ(chmod(name.c_str(), mode), 0);
            // Read back instead of assumed: a file system may drop some of the bits, and the
            // replacement can only be held to those the earlier file really had.
            const mode_t set = modeOf(name) & 07777;
            if (set != mode) {
                std::printf("this file system keeps %o of mode %o: compared as kept\n", unsigned(set), unsigned(mode));
            }
            ASSERT_EQ(stage(dir.path().string(), "kept.kml", way, "new", true), 0);
            EXPECT_EQ(modeOf(name) & 07777, set) << std::oct << mode;
            EXPECT_EQ(readFile(name), "new");
        }
        // Every extended attribute, not only the first.
        writeFile(name, "earlier");
        // The empty value is a case of its own: getxattr returns 0 for it, but -1 for an attribute
        // that was not carried over.
        const std::vector<std::pair<std::string, std::string>> attributes = {
            {"user.origin", "survey 7"}, {"user.crew", "north"}, {"user.empty", ""}, {"user.third", "3"}};
        bool supported = true;
        for (const auto& [key, value] : attributes) {
            if (setxattr(name.c_str(), key.c_str(), value.data(), value.size(), 0) != 0) supported = false;
        }
        if (!supported) {
            std::printf("SKIPPED: no user attributes on this file system (%s)\n", std::strerror(errno));
            // Skips the attribute checks for this way only; the mode checks above have already
            // run.
            continue;
        }
        ASSERT_EQ(stage(dir.path().string(), "kept.kml", way, "new", true), 0);
        for (const auto& [key, value] : attributes) {
            char got[64] = {};
            EXPECT_EQ(getxattr(name.c_str(), key.c_str(), got, sizeof got), ssize_t(value.size())) << key;
            // getxattr adds no terminating zero, so the text is built from the expected length.
            // The check above it catches a value that came back longer or shorter.
            EXPECT_EQ(std::string(got, value.size()), value) << key;
        }
    }
}

TEST(StagedFile, ALinkPutAtTheNameMeanwhileIsReplacedNotFollowed) {
    // Between the start and the rename, a link to the list appears where the
    // document goes: the document takes the link's place, and the list, the
    // link's target, is untouched.
    testing_support::TempDir dir;
    const std::string list = dir.file("list.txt");
    const std::string document = dir.file("list.kml");
    for (const StagedFile::Way way : kWays) {
        SCOPED_TRACE(nameOf(way));
        writeFile(list, "7 42.5 23.25\n");
        // The identity of the file that must not be overwritten. It is taken before the staging
        // and handed to putInPlace, which can compare it with whatever then stands at the
        // document's name.
        const std::optional<os::FileId> listId = os::identityOf(list);
        ASSERT_TRUE(listId);
        StagedFile staged;
        ASSERT_EQ(staged.create(dir.path().string(), "list.kml", way), 0);
        ASSERT_EQ(os::writeAll(staged.descriptor(), "new", 3), 0);
        // Placed after create and the write but before putInPlace, so the name changes in just the
        // gap the test is about.
        ASSERT_EQ(symlink("list.txt", document.c_str()), 0);
        bool refused = true;
        ASSERT_EQ(staged.putInPlace(listId, refused), 0);
        EXPECT_FALSE(refused) << "a link is not the list";
        // modeOf does not follow links, so this fails if the link is still there, even though its
        // target is a regular file.
        EXPECT_TRUE(S_ISREG(modeOf(document))) << "the link is replaced";
        EXPECT_EQ(readFile(document), "new");
        EXPECT_EQ(readFile(list), "7 42.5 23.25\n") << "the list is never written through the link";
        // Needed for the second way: symlink fails with EEXIST when the name is already taken.
        ASSERT_EQ(unlink(document.c_str()), 0);
    }
}

}  // namespace
