#pragma once

// Tells when a file changes on disk, by a cheap stat on a timer: a new inode (the file replaced
// whole, as the console writes it), size or modification time, or the file appearing or going.

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace q58 {

class FileChangePoll {
public:
    FileChangePoll(std::filesystem::path path, std::chrono::milliseconds period,
                   std::function<void()> onChange);
    FileChangePoll(const FileChangePoll&) = delete;
    FileChangePoll& operator=(const FileChangePoll&) = delete;

    // Compares with the last look now; true (and onChange called) when the file changed.
    bool Check();
    const std::filesystem::path& path() const { return path_; }

private:
    struct Signature {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;

        friend bool operator==(const Signature&, const Signature&) = default;
    };
    std::optional<Signature> Look() const;

    std::filesystem::path path_;
    std::function<void()> onChange_;
    std::optional<Signature> last_;
    QTimer timer_;
};

}  // namespace q58
