/*
 * Reads the start of a file and replaces whole files so that a crash never leaves a partial
 * target. A write clears dead writers' temporaries, fills and fsyncs an O_TMPFILE file and links
 * it to a unique sibling name (falling back to a plain exclusive create), renames that sibling
 * over the target and syncs the directory. Sibling names carry the writer's PID, so the cleanup
 * run before every read and write can tell stale files from live ones.
 */
#include "formats/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace q58 {
namespace {

// Owns one descriptor and closes it on destruction unless Close already did; a negative value
// means none. Copying is deleted so no two owners close the same number.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Close explicitly so that a failed close (a deferred write error) can be seen.
    bool Close() {
        const int fd = fd_;
        // Cleared before closing so the destructor never closes this number again, even when close
        // fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Loops because write may take fewer bytes than asked; an interrupted call (EINTR) is retried, and
// any other error gives false.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// An empty parent means the current directory. A failure to open or sync is ignored, because the
// rename has already happened by then.
void SyncDirectory(const std::filesystem::path& directory) {
    FileDescriptor dir(
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) {
        ::fsync(dir.get());
    }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadFilePrefix(const std::filesystem::path& path,
                                                        std::size_t maxBytes) {
    RemoveStaleTemporaries(path);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return std::nullopt;
    }
    // Sized to the limit up front and cut to the bytes actually read, so a 10-byte file read with
    // a limit of 100 comes back with 10 bytes.
    std::vector<std::uint8_t> bytes(maxBytes);
    std::size_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, maxBytes - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

namespace {

std::string TemporaryPrefix(const std::filesystem::path& path) {
    return "." + path.filename().string() + ".tmp.";
}

// The sibling name a write passes through; unique per process and write.
std::filesystem::path TemporaryName(const std::filesystem::path& path) {
    // Atomic so that concurrent writes in one process get distinct serials, while the PID
    // separates processes. For example, "/data/x.cfg" written from PID 1234 gives
    // "/data/.x.cfg.tmp.1234.0", then ".1".
    static std::atomic<unsigned> counter{0};
    return path.parent_path() /
           (TemporaryPrefix(path) + std::to_string(::getpid()) + "." + std::to_string(counter++));
}

bool ParseDecimal(std::string_view text, long& value) {
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// The PID in ".NAME.tmp.PID.N", or 0 when the name is not one of ours.
pid_t WriterOf(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) {
        return 0;
    }
    name.remove_prefix(prefix.size());
    const std::size_t dot = name.find('.');
    long pid = 0;
    long serial = 0;
    // Needs a dot and two whole numbers after the prefix: "1234.7" yields 1234, while a missing
    // dot, a non-number or a PID of zero or less gives 0 and leaves the file alone.
    if (dot == std::string_view::npos || !ParseDecimal(name.substr(0, dot), pid) ||
        !ParseDecimal(name.substr(dot + 1), serial) || pid <= 0) {
        return 0;
    }
    return static_cast<pid_t>(pid);
}

bool ProcessRuns(pid_t pid) {
    // Signal 0 only probes. Only ESRCH proves the process is gone, so EPERM, returned for another
    // user's process, counts as running.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

void Tell(const AtomicWriteObserver& observer, AtomicWriteStep step) {
    if (observer) {
        observer(step);
    }
}

// An unnamed file in the directory: a writer killed before it is named leaves nothing behind.
// Invalid where the file system (or kernel) has no O_TMPFILE.
FileDescriptor OpenUnnamed(const std::filesystem::path& directory) {
    return FileDescriptor(::open(directory.empty() ? "." : directory.c_str(),
                                 O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
}

bool NameUnnamed(int fd, const std::filesystem::path& name) {
    // Linking the descriptor's /proc entry with AT_SYMLINK_FOLLOW gives the unnamed file a name,
    // which needs /proc to be mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool WriteAndSync(int fd, std::span<const std::uint8_t> bytes,
                  const AtomicWriteObserver& observer) {
    if (!WriteAll(fd, bytes)) {
        return false;
    }
    Tell(observer, AtomicWriteStep::Written);
    if (::fsync(fd) != 0) {
        return false;
    }
    Tell(observer, AtomicWriteStep::Synced);
    return true;
}

// Writes the bytes to a named sibling; empty when the write failed (nothing is left behind).
std::optional<std::filesystem::path> WriteTemporary(const std::filesystem::path& path,
                                                    std::span<const std::uint8_t> bytes,
                                                    const AtomicWriteObserver& observer) {
    // A write or sync failure on the unnamed file returns at once; only a missing O_TMPFILE or a
    // failed link reaches the plain path below.
    if (FileDescriptor unnamed = OpenUnnamed(path.parent_path()); unnamed.valid()) {
        Tell(observer, AtomicWriteStep::Opened);
        if (!WriteAndSync(unnamed.get(), bytes, observer)) {
            return std::nullopt;
        }
        const std::filesystem::path name = TemporaryName(path);
        if (NameUnnamed(unnamed.get(), name)) {
            Tell(observer, AtomicWriteStep::Named);
            // The close is checked after naming; if it fails, the named sibling is unlinked so
            // that no unsynced file remains.
            if (unnamed.Close()) {
                return name;
            }
            ::unlink(name.c_str());
            return std::nullopt;
        }
        // Without /proc the file cannot be named: write it again the plain way.
    }
    // A unique name opened with O_EXCL and mode 0666, so the new file gets the umask's
    // permissions as a plain create would (mkstemp would make it private to the user).
    const std::filesystem::path name = TemporaryName(path);
    FileDescriptor file(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.valid()) {
        return std::nullopt;
    }
    Tell(observer, AtomicWriteStep::Opened);
    const bool written = WriteAndSync(file.get(), bytes, observer);
    // The close runs even after a failed write, and either failure unlinks the sibling; Named is
    // reported only once the file is closed.
    if (!file.Close() || !written) {
        ::unlink(name.c_str());
        return std::nullopt;
    }
    Tell(observer, AtomicWriteStep::Named);
    return name;
}

}  // namespace

std::size_t RemoveStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = TemporaryPrefix(path);
    const std::filesystem::path directory =
        path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::error_code error;
    std::size_t removed = 0;
    // The error-code overloads make an unreadable directory end the scan instead of throwing.
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const pid_t writer = WriterOf(name, prefix);
        if (writer != 0 && !ProcessRuns(writer)) {
            std::error_code ignored;
            removed += std::filesystem::remove(it->path(), ignored) ? 1 : 0;
        }
    }
    return removed;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    return WriteFileAtomically(path, bytes, AtomicWriteObserver{});
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         const AtomicWriteObserver& observer) {
    // Cleared first so that siblings left by killed writers do not pile up over repeated crashes.
    RemoveStaleTemporaries(path);
    const auto temporary = WriteTemporary(path, bytes, observer);
    if (!temporary) {
        return false;
    }
    // rename replaces the target in one step; on failure the sibling is unlinked and the old
    // target stays as it was.
    if (::rename(temporary->c_str(), path.c_str()) != 0) {
        ::unlink(temporary->c_str());
        return false;
    }
    Tell(observer, AtomicWriteStep::Renamed);
    SyncDirectory(path.parent_path());
    return true;
}

}  // namespace q58
