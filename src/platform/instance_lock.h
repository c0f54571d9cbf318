#pragma once

// The single-instance guard: an exclusive lock on a file named by a fixed GUID. The kernel
// drops the lock with the last descriptor, so a crashed or killed console never leaves it held.

#include <filesystem>
#include <string_view>

namespace q58 {

inline constexpr std::string_view kInstanceLockName = "{5A8E0C1F-7B3D-4E92-A6C4-0F58D2B917E3}";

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

private:
    std::filesystem::path path_;
    int fd_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace q58
