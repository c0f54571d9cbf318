#pragma once

// The single-instance guard: an exclusive lock on a file named by a fixed GUID. The kernel
// drops the lock with the last descriptor, so a crashed or killed console never leaves it held.
// The same kind of lock guards the host's status ports.

#include <filesystem>
#include <string>
#include <string_view>

namespace q58 {

inline constexpr std::string_view kInstanceLockName = "{5A8E0C1F-7B3D-4E92-A6C4-0F58D2B917E3}";
// One program at a time listens on the status ports: the console for its whole run, q58ctl for
// a command that reads status. Whoever holds the lock records who it is, so that the program
// refused can say so.
inline constexpr std::string_view kStatusPortsLockName = "status-ports";

class InstanceLock {
public:
    enum class State {
        Held,           // this process holds the guard
        HeldElsewhere,  // another process holds it
        Unavailable,    // the lock file could not be opened or locked; run without a guard
    };

    // One guard for the whole host, since every user's console would listen on the same status
    // ports: /tmp, shared by all users. Q58_LOCK_DIR (an absolute path) moves it, so that tests
    // stay apart from a console that may be running.
    static std::filesystem::path DefaultDirectory();

    explicit InstanceLock(const std::filesystem::path& directory = DefaultDirectory(),
                          std::string_view name = kInstanceLockName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    bool alreadyRunning() const { return state_ == State::HeldElsewhere; }
    const std::filesystem::path& path() const { return path_; }

    // The holder's description replaces the file's content; false when this process does not
    // hold the lock or cannot write the file (another user's).
    bool RecordHolder(std::string_view description);
    // What the holder recorded, or empty: nothing recorded yet, or unreadable.
    std::string RecordedHolder() const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    State state_ = State::Unavailable;
};

// Why a program may not listen on the status ports: "The status ports are in use by HOLDER."
// (an unknown holder reads "another program").
std::string StatusPortsHeldText(std::string_view holder);
// "NAME (process PID)", as a holder describes itself.
std::string HolderDescription(std::string_view name);

}  // namespace q58
