/*
 * Tests InstanceLock, an exclusive lock named within a directory. It checks that there is one
 * holder at a time, that the lock is released when the holder is destroyed or its process is
 * killed, and that a recorded holder description is readable by the processes it refuses. It also
 * covers the Unavailable state for an unusable directory or a planted symbolic link, and
 * DefaultDirectory's use of Q58_LOCK_DIR. The kill test takes the lock with a plain exclusive
 * flock on the same path, so InstanceLock must treat such a flock as a holder.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace q58 {
namespace {

TEST(InstanceLock, OnlyOneHolderAtATime) {
    test::TempDir dir;
    // Wrapping the lock in an optional lets the test release it at a chosen point with reset.
    std::optional<InstanceLock> first(std::in_place, dir.path());
    EXPECT_EQ(first->state(), InstanceLock::State::Held);
    {
        // A second lock in the same process is still refused, so holding belongs to each lock
        // object, not to the process.
        const InstanceLock second(dir.path());
        EXPECT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
        EXPECT_TRUE(second.alreadyRunning());
    }
    EXPECT_EQ(InstanceLock(dir.path(), "{00000000-0000-0000-0000-000000000001}").state(),
              InstanceLock::State::Held)
        << "another name is another guard";
    first.reset();
    // Once the first holder is gone, a new lock is granted again.
    EXPECT_EQ(InstanceLock(dir.path()).state(), InstanceLock::State::Held);
}

TEST(InstanceLock, TheHolderRecordsWhoItIsForTheProgramsItRefuses) {
    test::TempDir dir;
    InstanceLock holder(dir.path(), kStatusPortsLockName);
    ASSERT_EQ(holder.state(), InstanceLock::State::Held);
    EXPECT_EQ(holder.RecordedHolder(), "") << "nothing recorded yet";
    ASSERT_TRUE(holder.RecordHolder("q58ctl status --watch (process 12)"));
    ASSERT_TRUE(holder.RecordHolder("Q58 Management Console (process 7)"));
    const InstanceLock refused(dir.path(), kStatusPortsLockName);
    EXPECT_TRUE(refused.alreadyRunning());
    // The later record replaces the earlier one whole.
    EXPECT_EQ(refused.RecordedHolder(), "Q58 Management Console (process 7)")
        << "the later record replaces the earlier one whole";
    InstanceLock other(dir.path(), kStatusPortsLockName);
    // This lock is refused, so it does not hold the name, and its write is refused too.
    EXPECT_FALSE(other.RecordHolder("an impostor")) << "only the holder writes";

    ASSERT_TRUE(holder.RecordHolder("two\nlines"));
    // A record with a newline, or one as long as 300 characters, reads back as empty, so a refused
    // program only shows a single short line.
    EXPECT_EQ(refused.RecordedHolder(), "") << "not a description of ours";
    ASSERT_TRUE(holder.RecordHolder(std::string(300, 'x')));
    EXPECT_EQ(refused.RecordedHolder(), "");

    // An empty record falls back to the generic wording.
    EXPECT_EQ(StatusPortsHeldText(""), "The status ports are in use by another program.");
    EXPECT_EQ(StatusPortsHeldText("q58ctl detect (process 3)"),
              "The status ports are in use by q58ctl detect (process 3).");
    // HolderDescription appends the calling process's own PID.
    EXPECT_EQ(HolderDescription("q58ctl detect"),
              "q58ctl detect (process " + std::to_string(::getpid()) + ")");
}

TEST(InstanceLock, IsReleasedWhenItsProcessIsKilled) {
    test::TempDir dir;
    // The temporary lock only supplies the path. It is destroyed at the end of the statement, so
    // the child can take the lock.
    const std::string path = InstanceLock(dir.path()).path().string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls after a fork from a threaded process.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        // The child reports 'y' only if it opened the file and took the exclusive lock without
        // blocking.
        const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = ::write(ready[1], &ok, 1);
        // The child then holds the lock until it is killed.
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char ok = 0;
    // Blocking on the pipe ensures the child has already tried the lock before the parent checks
    // it.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, 'y');
    EXPECT_TRUE(InstanceLock(dir.path()).alreadyRunning());

    ::kill(child, SIGKILL);
    int status = 0;
    // The child is reaped before the next check, so its descriptors, and with them the flock, are
    // gone.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(InstanceLock(dir.path()).state(), InstanceLock::State::Held)
        << "no stale lock after a kill";
}

TEST(InstanceLock, AnUnusableDirectoryLeavesTheConsoleWithoutAGuard) {
    test::TempDir dir;
    // A directory that does not exist gives Unavailable. alreadyRunning is false, so the program
    // goes on without a guard instead of refusing to start.
    const InstanceLock lock(dir / "missing");
    EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable);
    EXPECT_FALSE(lock.alreadyRunning());
}

TEST(InstanceLock, NeverFollowsALinkPlantedInItsPlace) {
    test::TempDir probe;
    test::TempDir dir;
    // A second directory yields the lock file's name without creating anything in the directory
    // under test.
    const std::filesystem::path name = InstanceLock(probe.path()).path().filename();
    // The link points at a file that does not exist.
    std::filesystem::create_symlink(dir / "elsewhere", dir.path() / name);
    const InstanceLock lock(dir.path());
    EXPECT_EQ(lock.state(), InstanceLock::State::Unavailable);
    // The lock neither follows the link nor creates its target.
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST(InstanceLock, DefaultDirectoryIsSharedByAllUsersUnlessMoved) {
    const char* saved = std::getenv("Q58_LOCK_DIR");
    // The previous value is saved so the variable can be restored for later tests.
    const std::string previous = saved ? saved : "";
    ::setenv("Q58_LOCK_DIR", "/var/tmp/q58-test", 1);
    EXPECT_EQ(InstanceLock::DefaultDirectory(), "/var/tmp/q58-test");
    ::setenv("Q58_LOCK_DIR", "relative/dir", 1);
    // A relative directory is ignored, and the default is /tmp.
    EXPECT_EQ(InstanceLock::DefaultDirectory(), "/tmp");
    ::unsetenv("Q58_LOCK_DIR");
    EXPECT_EQ(InstanceLock::DefaultDirectory(), "/tmp");
    // If the variable was unset before, it stays unset.
    if (saved) {
        ::setenv("Q58_LOCK_DIR", previous.c_str(), 1);
    }
}

}  // namespace
}  // namespace q58
