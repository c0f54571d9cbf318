/*
 * Moves the calling thread into a network namespace named under /run/netns for the lifetime of a
 * ScopedNetns. It keeps a descriptor to the thread's previous namespace and goes back to it on
 * destruction. The sysctl helpers open /proc/sys while such a guard is alive, so the value they
 * touch belongs to that namespace.
 */
#include "q58bed/network_namespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace q58::bed {
namespace {

constexpr const char* kNamespaceDirectory = "/run/netns";

// The begin()+10 skips exactly "/proc/sys/", so only the key's dots become slashes:
// "net.ipv4.ip_forward" becomes "/proc/sys/net/ipv4/ip_forward".
std::string SysctlPath(const std::string& key) {
    std::string path = "/proc/sys/" + key;
    std::replace(path.begin() + 10, path.end(), '.', '/');
    return path;
}

}  // namespace

ScopedNetns::ScopedNetns(const std::string& name) {
    // An empty name or one with a slash is refused, so the path is always a direct child of the
    // directory and entered_ stays false.
    if (name.empty() || name.find('/') != std::string::npos) {
        return;
    }
    // thread-self is used because setns moves only the calling thread, and this thread is the one
    // to restore.
    previous_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const std::string path = std::string(kNamespaceDirectory) + "/" + name;
    const int target = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The guard counts as entered only when both opens and setns succeed; a previous_ left open
    // without entering is still closed by the destructor.
    if (previous_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0) {
        entered_ = true;
    }
    if (target >= 0) {
        ::close(target);
    }
}

// The moved-from object gets -1 and false, so its destructor neither restores nor closes anything.
ScopedNetns::ScopedNetns(ScopedNetns&& other) noexcept
    : previous_(other.previous_), entered_(other.entered_) {
    other.previous_ = -1;
    other.entered_ = false;
}

ScopedNetns::~ScopedNetns() {
    if (entered_) {
        // Nothing sensible is left to do if this fails; the thread would stay where it is.
        [[maybe_unused]] const int restored = ::setns(previous_, CLONE_NEWNET);
    }
    if (previous_ >= 0) {
        ::close(previous_);
    }
}

std::vector<std::string> ListNamespaces() {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload turns a missing directory into an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(kNamespaceDirectory, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool NamespaceExists(const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(kNamespaceDirectory) / name, error);
}

bool WriteSysctl(const std::string& namespaceName, const std::string& key,
                 const std::string& value) {
    ScopedNetns inside(namespaceName);
    if (!inside.entered()) {
        return false;
    }
    std::ofstream file(SysctlPath(key));
    file << value;
    file.close();
    // close flushes the stream, so good() also reports a failed flush of the value.
    return file.good();
}

std::string ReadSysctl(const std::string& namespaceName, const std::string& key) {
    ScopedNetns inside(namespaceName);
    if (!inside.entered()) {
        return {};
    }
    std::ifstream file(SysctlPath(key));
    std::string value;
    // Only the first line is returned; failing to enter and an empty value both give an empty
    // string.
    std::getline(file, value);
    return value;
}

}  // namespace q58::bed
