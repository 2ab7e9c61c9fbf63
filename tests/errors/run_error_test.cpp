// The system's reasons as the users' documented numbers.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "errors/run_error.h"
#include "support/caught_error.h"

namespace {

TEST(SystemErrorCode, NamedReasonsAndTheRestUnchanged) {
    const struct {
        int errnoValue;
        int code;
    } cases[] = {
        {ENOTDIR, errors::kPathNotFound},    {EMFILE, errors::kTooManyOpenFiles},
        {ENFILE, errors::kTooManyOpenFiles}, {EACCES, errors::kAccessDenied},
        {EPERM, errors::kAccessDenied},      {EISDIR, errors::kAccessDenied},
        {EROFS, EROFS},                      {ENOSPC, ENOSPC},
        {EPIPE, EPIPE},                      {ENAMETOOLONG, ENAMETOOLONG},
    };
    for (const auto& c : cases) EXPECT_EQ(errors::systemErrorCode(c.errnoValue, nullptr), c.code) << c.errnoValue;
}

// "Not found" is a missing file when its folder is there, and a missing path
// when the folder itself is missing.
TEST(SystemErrorCode, MissingFileOrMissingPath) {
    const std::filesystem::path here = std::filesystem::temp_directory_path();
    const std::string inExistingFolder = (here / "no-such-file.txt").string();
    const std::string inMissingFolder = (here / "no-such-folder-here" / "x.txt").string();
    EXPECT_EQ(errors::systemErrorCode(ENOENT, nullptr), errors::kFileNotFound);
    EXPECT_EQ(errors::systemErrorCode(ENOENT, "bare-name.txt"), errors::kFileNotFound);
    EXPECT_EQ(errors::systemErrorCode(ENOENT, inExistingFolder.c_str()), errors::kFileNotFound);
    EXPECT_EQ(errors::systemErrorCode(ENOENT, inMissingFolder.c_str()), errors::kPathNotFound);
}

// A failure of the system is reported under the users' number, worked out
// from the path it was given, and keeps the system's own beside it for the
// message that names it: EISDIR and EACCES are both 5, told apart only by
// what is kept; a missing folder on the path is 3, not 2.
TEST(FailSystem, ReportsTheUsersNumberAndKeepsTheSystems) {
    const std::string inMissingFolder =
        (std::filesystem::temp_directory_path() / "no-such-folder-here" / "x.txt").string();
    const struct {
        int errnoValue;
        const char* path;
        int code;
    } cases[] = {
        {EISDIR, nullptr, errors::kAccessDenied},
        {EACCES, nullptr, errors::kAccessDenied},
        {ENOSPC, nullptr, ENOSPC},
        {ENOENT, inMissingFolder.c_str(), errors::kPathNotFound},
    };
    for (const auto& c : cases) {
        const errors::RunError error = testing_support::caughtRunError(
            [&] { errors::failSystem(c.errnoValue, c.path, errors::FailSite::ResultCreate); });
        EXPECT_EQ(error.code, c.code) << c.errnoValue;
        EXPECT_EQ(error.systemError, c.errnoValue);
        EXPECT_EQ(error.site, errors::FailSite::ResultCreate);
    }
    // A failure of the list's contents has no system error behind it.
    const errors::RunError error =
        testing_support::caughtRunError([] { errors::fail(errors::kBadNumber, errors::FailSite::SourceReal); });
    EXPECT_EQ(error.code, errors::kBadNumber);
    EXPECT_EQ(error.systemError, 0);
    EXPECT_EQ(error.site, errors::FailSite::SourceReal);
}

}  // namespace
