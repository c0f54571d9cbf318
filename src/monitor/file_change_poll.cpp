/*
 * Reports a file's changes by polling it on a Qt timer. Each look stats the path into a signature
 * of device, inode, size and modification and change times, and Check compares it with the one
 * kept from the previous look. The first look is taken at construction, so a file already present
 * is not reported as a change.
 */
#include "monitor/file_change_poll.h"

#include <sys/stat.h>

namespace q58 {

FileChangePoll::FileChangePoll(std::filesystem::path path, std::chrono::milliseconds period,
                               std::function<void()> onChange)
    : path_(std::move(path)), onChange_(std::move(onChange)), last_(Look()) {
    timer_.setInterval(period);
    // The lambda captures this; the class can be neither copied nor moved, so the pointer stays
    // valid while the timer lives.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Check(); });
    timer_.start();
}

bool FileChangePoll::Check() {
    const std::optional<Signature> now = Look();
    // Two failed looks compare equal, so a file that stays missing is not reported again.
    if (now == last_) {
        return false;
    }
    last_ = now;
    if (onChange_) {
        onChange_();
    }
    return true;
}

std::optional<FileChangePoll::Signature> FileChangePoll::Look() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Times are combined into nanoseconds: 12 s plus 500 ns becomes 12,000,000,500.
    constexpr std::int64_t kNsPerSecond = 1'000'000'000;
    return Signature{
        static_cast<std::uint64_t>(info.st_dev),
        static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec,
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec,
    };
}

}  // namespace q58
