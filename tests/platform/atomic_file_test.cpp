/*
 * Tests WriteFileAtomically. It forks a writer and has the step callback kill it at each reported
 * step, then checks that the target holds either the whole old bytes or the whole new bytes. It
 * also checks that the next write sweeps the named temporary of a writer whose PID no longer runs,
 * while keeping the temporaries of a running process and any names that only resemble the pattern.
 */
#include "formats/atomic_file.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace q58 {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorting makes comparisons with an expected list independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

// A process that ran and ended: its PID names no running process (until it is reused).
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    // Reaping the child means the returned PID names no process at all, not even a zombie.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(AtomicFile, AWriterKilledAtAnyStepLeavesTheFileWholeAndNoTemporaryAfterTheNextStart) {
    const Bytes oldBytes(300, 0x11);
    const Bytes newBytes(300, 0x22);
    for (const AtomicWriteStep step :
         {AtomicWriteStep::Opened, AtomicWriteStep::Written, AtomicWriteStep::Synced,
          AtomicWriteStep::Named, AtomicWriteStep::Renamed}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Each step gets a fresh directory, so leftovers from one kill cannot affect the next
        // case.
        test::TempDir dir;
        const std::filesystem::path path = dir.path() / "SITE.Q58";
        ASSERT_TRUE(WriteFileAtomically(path, oldBytes));

        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The callback raises SIGKILL when the write reaches the chosen step, so the writer
            // dies without any cleanup of its own. _exit(3) is reached only if that step is never
            // reported, and the status check below then fails.
            WriteFileAtomically(path, newBytes, [step](AtomicWriteStep passed) {
                if (passed == step) {
                    ::raise(SIGKILL);
                }
            });
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at the step";

        // Only at the Named step does the kill leave a second, visible name in the directory.
        if (step == AtomicWriteStep::Named) {
            EXPECT_EQ(NamesIn(dir.path()).size(), 2u) << "the kill left the named temporary";
        }
        // Only a kill after the rename leaves the new bytes. At every earlier step the old bytes
        // stay whole. Reading up to 4096 bytes, more than the 300 written, would show a longer or
        // shorter file.
        const Bytes expected = step == AtomicWriteStep::Renamed ? newBytes : oldBytes;
        EXPECT_EQ(ReadFilePrefix(path, 4096), expected) << "never torn";
        EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"SITE.Q58"});
    }
}

TEST(AtomicFile, ANamedLeftoverOfADeadWriterIsRemovedByTheNextWrite) {
    test::TempDir dir;
    const std::filesystem::path path = dir.path() / "SITE.Q58";
    // A temporary name carries the target's name, a PID and a counter. This one uses the PID of a
    // process that has already ended.
    const std::string dead = ".SITE.Q58.tmp." + std::to_string(EndedProcess()) + ".4";
    // This PID is the running test itself, so its temporary must survive the sweep.
    const std::string live = ".SITE.Q58.tmp." + std::to_string(::getpid()) + ".999";
    // Names that only look like ours, and another file's leftover: none is this file's to sweep.
    const std::vector<std::string> foreign = {".SITE.Q58.tmp.x.1", ".SITE.Q58.tmp.12",
                                              ".SITE.Q58.tmp.-5.1", ".OTHER.Q58.tmp.1.1"};
    // These are written through the same atomic path, so each one is a complete file when the
    // sweep runs.
    for (const std::string& name : foreign) {
        ASSERT_TRUE(WriteFileAtomically(dir.path() / name, Bytes{1}));
    }
    ASSERT_TRUE(WriteFileAtomically(dir.path() / dead, Bytes{1}));
    ASSERT_TRUE(WriteFileAtomically(dir.path() / live, Bytes{1}));

    // Writing the target is what sweeps its own dead leftovers.
    ASSERT_TRUE(WriteFileAtomically(path, Bytes(10, 0x33)));

    // The expected list is everything except the dead writer's temporary.
    std::vector<std::string> expected = foreign;
    expected.push_back(live);
    expected.push_back("SITE.Q58");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(NamesIn(dir.path()), expected) << "a running writer's file stays";
}

}  // namespace
}  // namespace q58
