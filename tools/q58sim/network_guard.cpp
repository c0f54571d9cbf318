/*
 * Decides where the simulator may send by classifying addresses as loopback or single-host and by
 * identifying network namespaces through the device and inode of their nsfs files. A namespace
 * counts as isolated only when it differs from the namespace of process 1. Where that cannot be
 * read, it must instead appear among the named namespaces and must not carry the kernel's fixed
 * initial inode.
 */
#include "q58sim/network_guard.h"

#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/sockios.h>
#include <filesystem>
#include <system_error>

namespace q58::sim {
namespace {

// Kernels from 6.x on give the initial network namespace this fixed inode number.
constexpr std::uint64_t kInitialNetInode = 0xEFFFFFF9u;

std::optional<NamespaceId> IdOfPath(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0) {
        return std::nullopt;
    }
    return NamespaceId{static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
}

bool IsNamedUnderRunNetns(const NamespaceId& id) {
    std::error_code error;
    // The error_code overload turns a missing or unreadable /run/netns into an empty loop rather
    // than an exception; entries that cannot be stat'ed are skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
        const auto named = IdOfPath(entry.path().c_str());
        if (named && *named == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsLoopback(const Ipv4Address& address) {
    return address[0] == 127;
}

bool IsUnicastDestination(const Ipv4Address& address, const Ipv4Address& own,
                          const Ipv4Address& mask) {
    if (address == Ipv4Address{0, 0, 0, 0} || address[0] >= 224) {
        return false;
    }
    bool sameSubnet = true;
    bool allHostBits = true;
    bool hasHostBits = false;
    for (std::size_t i = 0; i < 4; ++i) {
        sameSubnet = sameSubnet && ((address[i] & mask[i]) == (own[i] & mask[i]));
        const auto hostBits = static_cast<std::uint8_t>(~mask[i]);
        hasHostBits = hasHostBits || hostBits != 0;
        allHostBits = allHostBits && ((address[i] & hostBits) == hostBits);
    }
    return !(sameSubnet && hasHostBits && allHostBits);
}

std::optional<NamespaceId> NamespaceOfThread() {
    // thread-self is used because a single thread can enter another namespace with setns.
    return IdOfPath("/proc/thread-self/ns/net");
}

std::optional<NamespaceId> NamespaceOfSocket(int descriptor) {
    // SIOCGSKNS opens a new descriptor on the socket's namespace, and it is closed after fstat
    // whatever the outcome.
    const int nsDescriptor = ::ioctl(descriptor, SIOCGSKNS);
    if (nsDescriptor < 0) {
        return std::nullopt;
    }
    struct stat info {};
    const bool ok = ::fstat(nsDescriptor, &info) == 0;
    ::close(nsDescriptor);
    if (!ok) {
        return std::nullopt;
    }
    return NamespaceId{static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino)};
}

bool IsOutsideInitialNamespace(const NamespaceId& id) {
    if (const auto initial = IdOfPath("/proc/1/ns/net")) {
        return id != *initial;
    }
    return id.inode != kInitialNetInode && IsNamedUnderRunNetns(id);
}

}  // namespace q58::sim
