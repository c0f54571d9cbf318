#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace q58 {

std::filesystem::path InstanceLock::DefaultDirectory() {
    const char* directory = std::getenv("Q58_LOCK_DIR");
    if (directory != nullptr && directory[0] == '/') {
        return directory;
    }
    return "/tmp";
}

InstanceLock::InstanceLock(const std::filesystem::path& directory, std::string_view name)
    : path_(directory / ("q58-console-" + std::string(name) + ".lock")) {
    // Never follow a link planted in a shared directory. A file another user created can still
    // be locked through a read-only descriptor.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW;
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
    if (fd_ < 0 && errno == EACCES) {
        fd_ = ::open(path_.c_str(), O_RDONLY | kFlags);
    }
    if (fd_ < 0) {
        return;
    }
    int result;
    do {
        result = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::Held;
        return;
    }
    state_ = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

InstanceLock::~InstanceLock() {
    // The file stays: removing it would let a third process lock a fresh inode while a second
    // one still holds the old one.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool InstanceLock::RecordHolder(std::string_view description) {
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) {
        return false;
    }
    const ssize_t written = ::pwrite(fd_, description.data(), description.size(), 0);
    return written == static_cast<ssize_t>(description.size());
}

std::string InstanceLock::RecordedHolder() const {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return {};
    }
    // A description is one short line; anything longer is not one of ours.
    std::array<char, 256> buffer{};
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (n <= 0 || static_cast<std::size_t>(n) == buffer.size()) {
        return {};
    }
    std::string text(buffer.data(), static_cast<std::size_t>(n));
    for (const char c : text) {
        if (c < 0x20 || c == 0x7F) {
            return {};
        }
    }
    return text;
}

std::string StatusPortsHeldText(std::string_view holder) {
    return "The status ports are in use by " +
           (holder.empty() ? std::string("another program") : std::string(holder)) + ".";
}

std::string HolderDescription(std::string_view name) {
    return std::string(name) + " (process " + std::to_string(::getpid()) + ")";
}

}  // namespace q58
