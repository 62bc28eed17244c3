// These tests start processes named morvane-backend and run the sweep that
// ends every such process of the user, so each run holds the machine-wide
// lock that other checkouts' runs take too. Taken when the cases run, not
// when they are only listed, so building never waits for another run.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class BackendProcessLock : public ::testing::Environment {
 public:
  void SetUp() override {
    fd_ = ::open("/tmp/morvane-backend.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd_, 0) << "cannot open /tmp/morvane-backend.lock";
    ASSERT_EQ(::flock(fd_, LOCK_EX), 0) << "cannot lock /tmp/morvane-backend.lock";
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

const auto* const lock = ::testing::AddGlobalTestEnvironment(new BackendProcessLock);

}  // namespace
