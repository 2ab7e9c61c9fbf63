#pragma once
// Runs a step with every file descriptor the process may have already in
// use, so that opening one more fails with EMFILE; the limit is put back
// afterwards.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace testing_support {

template <typename Step>
auto withNoDescriptorLeft(Step step) {
    rlimit saved{};
    EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    EXPECT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = saved;
    none.rlim_cur = rlim_t(lowestFree);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    auto result = step();
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    return result;
}

}  // namespace testing_support
