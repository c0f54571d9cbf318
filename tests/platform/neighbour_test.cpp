// Static neighbour entries and the address table, for real, inside a network namespace that the
// test makes for itself, so the host's own tables are never touched.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "devices/host_network_utils.h"
#include "formats/address_text.h"
#include "platform/host_network.h"

namespace q58 {
namespace {

// kInterface names the namespace-side end of the veth pair; Create gives it the /24, and the tests
// compare interface indexes and arp rows against it.
constexpr const char* kInterface = "q58a";
// The add tests store this hardware address, and the kernel's table prints it as lower-case
// colon-separated hex, as the expectations spell out.
constexpr MacAddress kMac = {0x02, 0x51, 0x58, 0x12, 0xAB, 0xCD};

// The command goes to the shell with all output discarded, and the result is true only when the
// shell reports exit status 0, so a command that cannot run at all also counts as failure.
bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A fresh namespace with one veth pair, 10.213.<octet>.1/24 on q58a, entered by the calling
// thread for the guard's lifetime. Leaving restores the original namespace and deletes the new
// one, whatever the test did.
class NamespaceGuard {
public:
    NamespaceGuard()
        : name_("q58t-" + std::to_string(::getpid())),
          octet_(static_cast<std::uint8_t>(10 + ::getpid() % 200)) {}
    // The thread returns to its original namespace before the new one is deleted, and each step
    // has its own guard, so a Create that stopped halfway still releases whatever it got.
    ~NamespaceGuard() {
        if (originalFd_ >= 0) {
            ::setns(originalFd_, CLONE_NEWNET);
            ::close(originalFd_);
        }
        if (namespaceFd_ >= 0) {
            ::close(namespaceFd_);
        }
        // created_ is set as soon as ip netns add succeeds, so a namespace whose veth setup failed
        // is still removed.
        if (created_) {
            Run("ip netns del " + name_);
        }
    }
    NamespaceGuard(const NamespaceGuard&) = delete;
    NamespaceGuard& operator=(const NamespaceGuard&) = delete;

    // Empty on success, otherwise why the namespace could not be made.
    std::string Create() {
        if (!Run("ip netns add " + name_)) {
            return "cannot create a network namespace with 'ip netns add'";
        }
        created_ = true;
        const std::string in = "ip -n " + name_ + " ";
        const std::string network = "10.213." + std::to_string(octet_);
        if (!Run(in + "link add " + kInterface + " type veth peer name q58b") ||
            !Run(in + "addr add " + network + ".1/24 dev " + kInterface) ||
            !Run(in + "link set " + kInterface + " up") || !Run(in + "link set q58b up") ||
            !Run(in + "link set lo up")) {
            return "cannot set up a veth pair in the test namespace";
        }
        // setns switches only the calling thread, which is why the thread's own namespace is saved
        // through /proc/thread-self; the file under /var/run/netns is the handle that ip netns add
        // makes for the named namespace.
        originalFd_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        namespaceFd_ = ::open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
        // The thread enters only after every ip -n command has run, and those commands name the
        // namespace explicitly.
        if (originalFd_ < 0 || namespaceFd_ < 0 || ::setns(namespaceFd_, CLONE_NEWNET) != 0) {
            return "cannot enter the test namespace";
        }
        return {};
    }
    // The address goes onto q58a inside the test namespace, which the thread has already entered,
    // so the tests' later table reads see it.
    bool AddAddress(const std::string& cidr) {
        return Run("ip -n " + name_ + " addr add " + cidr + " dev " + kInterface);
    }

    // Address(50) gives 10.213.<octet>.50, which lies inside the /24 on q58a, so it resolves to
    // q58a even though no host answers there.
    Ipv4Address Address(std::uint8_t host) const { return {10, 213, octet_, host}; }

private:
    std::string name_;
    std::uint8_t octet_;
    bool created_ = false;
    int originalFd_ = -1;
    int namespaceFd_ = -1;
};

// ArpRow keeps only the columns the tests check; the other columns of each line are read and
// dropped.
struct ArpRow {
    std::string flags;
    std::string hardwareAddress;
    std::string device;
};

// The calling thread's namespace's neighbour table, as the kernel shows it.
std::optional<ArpRow> FindArpRow(const Ipv4Address& address) {
    // Going through thread-self shows the table of the namespace this thread entered, not the
    // process's original one.
    std::ifstream table("/proc/thread-self/net/arp");
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string ip, type, mask;
        ArpRow row;
        // The columns are, in order: IP address, HW type, flags, HW address, mask and device,
        // separated by whitespace.
        fields >> ip >> type >> row.flags >> row.hardwareAddress >> mask >> row.device;
        // The address is compared as FormatIpv4 text against the first column, and the first match
        // wins; if nothing matches, or the file cannot be read, the result is nullopt.
        if (ip == FormatIpv4(address)) {
            return row;
        }
    }
    return std::nullopt;
}

class NeighbourTest : public ::testing::Test {
protected:
    // A non-root run skips before Create, so the guard's destructor has nothing to undo; a Create
    // failure is also reported as a skip rather than a failure.
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root to create a network namespace";
        }
        const std::string failure = guard_.Create();
        if (!failure.empty()) {
            GTEST_SKIP() << failure;
        }
    }

    NamespaceGuard guard_;
};

TEST_F(NeighbourTest, AddedEntryIsPermanentUntilRemoved) {
    const Ipv4Address receiver = guard_.Address(50);
    // FindInterfaceIndex must pick q58a, because the receiver address lies in its /24.
    const auto interfaceIndex = FindInterfaceIndex(receiver);
    ASSERT_TRUE(interfaceIndex.has_value());
    EXPECT_EQ(*interfaceIndex, ::if_nametoindex(kInterface));

    ASSERT_TRUE(AddStaticArpEntry(receiver, kMac));
    auto row = FindArpRow(receiver);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->flags, "0x6");  // complete and permanent
    EXPECT_EQ(row->hardwareAddress, "02:51:58:12:ab:cd");
    EXPECT_EQ(row->device, kInterface);

    // Adding again replaces the entry rather than failing.
    MacAddress other = kMac;
    other[5] = 0xCE;
    // This is the same address with the last byte changed from 0xCD to 0xCE, so the row then ends
    // in ab:ce.
    ASSERT_TRUE(AddStaticArpEntry(receiver, other));
    row = FindArpRow(receiver);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->hardwareAddress, "02:51:58:12:ab:ce");

    EXPECT_TRUE(RemoveStaticArpEntry(receiver));
    EXPECT_FALSE(FindArpRow(receiver).has_value());
    // The second remove finds nothing to delete, so it must report false.
    EXPECT_FALSE(RemoveStaticArpEntry(receiver));
}

TEST_F(NeighbourTest, AddressWithoutInterfaceFails) {
    const Ipv4Address unreachable = {172, 16, 0, 5};
    EXPECT_FALSE(FindInterfaceIndex(unreachable).has_value());
    EXPECT_FALSE(AddStaticArpEntry(unreachable, kMac));
    EXPECT_FALSE(FindArpRow(unreachable).has_value());
    EXPECT_FALSE(RemoveStaticArpEntry(unreachable));
}

TEST_F(NeighbourTest, AddWithoutNetAdminFailsAndLeavesNothing) {
    const Ipv4Address receiver = guard_.Address(51);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path. It never returns into gtest and never runs the
    // guard's destructor, which would delete the namespace the parent is still using. Exit status
    // 0 means the add was refused.
    if (child == 0) {
        // The forked child copies only the calling thread, so it is already inside the test
        // namespace. It reads its current capability sets first, so that only CAP_NET_ADMIN is
        // changed.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (::syscall(SYS_capget, &header, data) != 0) {
            ::_exit(2);
        }
        // CAP_NET_ADMIN / 32 picks the 32-bit word and CAP_NET_ADMIN % 32 the bit within it.
        // Clearing the bit from permitted as well as effective means the child cannot put it back
        // into effective.
        data[CAP_NET_ADMIN / 32].effective &= ~(1u << (CAP_NET_ADMIN % 32));
        data[CAP_NET_ADMIN / 32].permitted &= ~(1u << (CAP_NET_ADMIN % 32));
        if (::syscall(SYS_capset, &header, data) != 0) {
            ::_exit(2);
        }
        ::_exit(AddStaticArpEntry(receiver, kMac) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the add succeeded; 2: could not drop the capability";
    // The parent checks that the refused add left no row behind.
    EXPECT_FALSE(FindArpRow(receiver).has_value());
}

TEST_F(NeighbourTest, HostAddressesComeFromTheNamespace) {
    HostAddressList hosts;
    ASSERT_TRUE(ReadHostAddresses(hosts));
    ASSERT_EQ(hosts.count, 1u);  // loopback is not a host network
    EXPECT_EQ(hosts.addresses[0], guard_.Address(1));
    EXPECT_EQ(hosts.masks[0], (Ipv4Address{255, 255, 255, 0}));

    // Unlike the host list, the table includes loopback. The test expects loopback first with its
    // /8 mask, then q58a.
    const auto table = ReadAddressTable();
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0].address, (Ipv4Address{127, 0, 0, 1}));
    EXPECT_EQ((*table)[0].mask, (Ipv4Address{255, 0, 0, 0}));
    EXPECT_EQ((*table)[0].interfaceIndex, ::if_nametoindex("lo"));
    EXPECT_EQ((*table)[1].interfaceIndex, ::if_nametoindex(kInterface));
}

TEST_F(NeighbourTest, TableBeyondItsSizeFailsAndKeepsTheSnapshot) {
    HostAddressList hosts;
    // hosts is filled here so that a known snapshot exists to compare against after the failing
    // read.
    ASSERT_TRUE(ReadHostAddresses(hosts));
    // With loopback and the /24 there are 2 rows; 31 more fill the table exactly.
    for (int i = 1; i <= 31; ++i) {
        ASSERT_TRUE(guard_.AddAddress("10.214.0." + std::to_string(i) + "/32"));
    }
    const auto full = ReadAddressTable();
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), kMaxAddressTableRows);

    // The 32nd extra address makes 34 rows, one more than kMaxAddressTableRows.
    ASSERT_TRUE(guard_.AddAddress("10.214.0.32/32"));
    EXPECT_FALSE(ReadAddressTable().has_value());
    const HostAddressList before = hosts;
    // An overflowing read must fail and leave the caller's list exactly as it was.
    EXPECT_FALSE(ReadHostAddresses(hosts));
    EXPECT_EQ(hosts, before);
    // The test expects FindInterfaceIndex to fail as well once the table overflows, even for an
    // address inside q58a's /24.
    EXPECT_FALSE(FindInterfaceIndex(guard_.Address(50)).has_value());
}

}  // namespace
}  // namespace q58
