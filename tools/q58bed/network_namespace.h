#pragma once

// Named network namespaces (as `ip netns` keeps them under /run/netns) and moving the calling
// thread into one for a while. Sockets keep the namespace they were made in, so a thread can make
// a receiver's sockets inside its namespace and then serve them from anywhere.

#include <string>
#include <vector>

namespace q58::bed {

// The calling thread is in the named namespace while this lives, and back where it was after.
class ScopedNetns {
public:
    explicit ScopedNetns(const std::string& name);
    ~ScopedNetns();
    ScopedNetns(ScopedNetns&& other) noexcept;
    ScopedNetns& operator=(ScopedNetns&&) = delete;
    ScopedNetns(const ScopedNetns&) = delete;
    ScopedNetns& operator=(const ScopedNetns&) = delete;

    bool entered() const { return entered_; }

private:
    int previous_ = -1;
    bool entered_ = false;
};

// Names under /run/netns, sorted.
std::vector<std::string> ListNamespaces();
bool NamespaceExists(const std::string& name);

// Writes a sysctl (dotted key, e.g. "net.ipv4.conf.all.arp_ignore") inside the namespace.
bool WriteSysctl(const std::string& namespaceName, const std::string& key,
                 const std::string& value);
std::string ReadSysctl(const std::string& namespaceName, const std::string& key);

}  // namespace q58::bed
