/*
 * Builds the multi-host bed with iproute2. A console namespace holds a bridge carrying the console
 * address, and each host gets its own namespace joined to that bridge by a veth pair. Every name
 * starts with the prefix, the pid and a random suffix, so namespaces left by dead runs can be
 * found and deleted. made_ records each namespace as soon as it exists, and TearDown deletes them
 * in reverse order. Run keeps the first failing command and its output in error_. StateFor and
 * ReceiverHostFor give a started receiver its initial state and the hooks that enter its namespace
 * and move its address.
 */
#include "q58bed/test_bed.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <sstream>

#include "q58bed/command_runner.h"

namespace q58::bed {
namespace {

constexpr const char* kBridge = "br0";
constexpr const char* kReceiverInterface = "eth0";
// Policy table of the receiver namespaces' "any address is mine" route.
constexpr const char* kAnyAddressTable = "100";

std::string WithPrefix(const Ipv4Address& address, int prefixLength) {
    return FormatIpv4(address) + "/" + std::to_string(prefixLength);
}

std::string NetworkOf(const Ipv4Address& address, int prefixLength) {
    Ipv4Address network{};
    for (int i = 0; i < 4; ++i) {
        const int bits = std::min(8, std::max(0, prefixLength - 8 * i));
        const auto mask = static_cast<std::uint8_t>(bits == 0 ? 0 : 0xFF << (8 - bits));
        network[static_cast<std::size_t>(i)] = address[static_cast<std::size_t>(i)] & mask;
    }
    return WithPrefix(network, prefixLength);
}

Ipv4Address MaskOf(int prefixLength) {
    Ipv4Address mask{};
    for (int i = 0; i < 4; ++i) {
        const int bits = std::min(8, std::max(0, prefixLength - 8 * i));
        mask[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(bits == 0 ? 0 : 0xFF << (8 - bits));
    }
    return mask;
}

// A contiguous mask's length; anything else counts as /24, the bed's own network size.
int PrefixOf(const Ipv4Address& mask) {
    std::uint32_t value = (std::uint32_t{mask[0]} << 24) | (std::uint32_t{mask[1]} << 16) |
                          (std::uint32_t{mask[2]} << 8) | mask[3];
    int length = 0;
    while (length < 32 && (value & 0x80000000u) != 0) {
        value <<= 1;
        ++length;
    }
    return (value == 0 && length > 0) ? length : TestBed::kConsolePrefixLength;
}

// Dashes become colons for ip's link address argument.
std::string ColonMac(const MacAddress& mac) {
    std::string text = FormatMac(mac);
    std::replace(text.begin(), text.end(), '-', ':');
    return text;
}

// The suffix is 6 hex digits taken from 24 random bits. Callers append "console" or "r<index>"
// after the trailing dash.
std::string NewRunName() {
    std::random_device entropy;
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", entropy() & 0xFFFFFF);
    return std::string(TestBed::kNamePrefix) + std::to_string(::getpid()) + "-" + suffix + "-";
}

// The pid in "q58tb-<pid>-<random>-...", or 0.
pid_t OwnerOf(const std::string& name) {
    const std::string prefix = TestBed::kNamePrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return 0;
    }
    // The pid is the digits up to the next dash; a dash right after the prefix gives 0.
    const std::size_t end = name.find('-', prefix.size());
    if (end == std::string::npos || end == prefix.size()) {
        return 0;
    }
    pid_t pid = 0;
    for (std::size_t i = prefix.size(); i < end; ++i) {
        // A non-digit gives 0, and the size check stops a long run of digits before pid can
        // overflow.
        if (name[i] < '0' || name[i] > '9' || pid > 100000000) {
            return 0;
        }
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

}  // namespace

std::string TestBed::UnavailableReason() {
    // An empty string means the bed can be built.
    if (::geteuid() != 0) {
        return "the multi-host test bed makes network namespaces and needs root";
    }
    if (!RunCommand({"ip", "-V"}).ok()) {
        return "the multi-host test bed needs iproute2's ip";
    }
    return {};
}

BedHost TestBed::DefaultHost(std::size_t index) {
    BedHost host;
    // The fourth byte is 0x10 here and 0x80 in StateFor's dvbMac, so the two never collide. index
    // + 1 is split over the last two bytes: index 0 gives ..:10:00:01 and index 256 gives
    // ..:10:01:01.
    host.mac = {kVendorPrefix[0],
                kVendorPrefix[1],
                kVendorPrefix[2],
                0x10,
                static_cast<std::uint8_t>((index + 1) >> 8),
                static_cast<std::uint8_t>(index + 1)};
    host.address = {10, 58, 1, static_cast<std::uint8_t>(10 + index)};
    host.prefixLength = kConsolePrefixLength;
    return host;
}

std::vector<std::string> TestBed::RemoveLeftovers() {
    std::vector<std::string> removed;
    for (const std::string& name : ListNamespaces()) {
        const pid_t owner = OwnerOf(name);
        // Names that are not this bed's pattern, or that belong to this process, are left alone.
        if (owner <= 0 || owner == ::getpid()) {
            continue;
        }
        // ESRCH means no such process, so a namespace is deleted only when its owner is gone;
        // EPERM still counts as alive.
        if (::kill(owner, 0) != 0 && errno == ESRCH &&
            RunCommand({"ip", "netns", "del", name}).ok()) {
            removed.push_back(name);
        }
    }
    return removed;
}

TestBed::TestBed() : runName_(NewRunName()) {}

TestBed::~TestBed() {
    TearDown();
}

void TestBed::TearDown() {
    // Receivers' sockets hold their namespaces alive; they go first.
    for (Receiver& receiver : receivers_) {
        receiver.simulator.reset();
    }
    // Reverse order removes receiver namespaces before the console. Each delete is tried
    // regardless of how the previous one went.
    for (auto name = made_.rbegin(); name != made_.rend(); ++name) {
        RunCommand({"ip", "netns", "del", *name});
    }
    made_.clear();
    // An empty made_ lets Up run again afterwards.
    receivers_.clear();
    consoleNamespace_.clear();
}

bool TestBed::Run(const std::vector<std::string>& arguments) {
    const CommandResult result = RunCommand(arguments);
    // Only the first failure is kept, so later failures caused by it do not hide the cause.
    if (!result.ok() && error_.empty()) {
        error_ = CommandText(arguments) + ": " + result.output;
    }
    return result.ok();
}

std::vector<std::string> TestBed::namespaces() const {
    return made_;
}

bool TestBed::Up(std::size_t receiverCount) {
    std::vector<BedHost> hosts;
    for (std::size_t i = 0; i < receiverCount; ++i) {
        hosts.push_back(DefaultHost(i));
    }
    return Up(hosts);
}

bool TestBed::Up(const std::vector<BedHost>& hosts) {
    // A failed Up leaves made_ partly filled, so TearDown must run before Up is tried again.
    if (!made_.empty()) {
        error_ = "the bed is up already";
        return false;
    }
    error_.clear();
    RemoveLeftovers();
    if (!MakeConsole()) {
        return false;
    }
    for (const BedHost& host : hosts) {
        // A receiver namespace is named runName_ + "r<index>", and its simulator stays null until
        // StartReceiver.
        receivers_.push_back({host, runName_ + "r" + std::to_string(receivers_.size()), nullptr});
        if (!MakeReceiverHost(receivers_.size() - 1)) {
            return false;
        }
    }
    return true;
}

bool TestBed::MakeConsole() {
    const std::string ns = runName_ + "console";
    if (!Run({"ip", "netns", "add", ns})) {
        return false;
    }
    // Recording the namespace right after it is added means TearDown removes it even if a later
    // step fails.
    made_.push_back(ns);
    consoleNamespace_ = ns;
    // Receivers outside the console's network still get their datagrams in.
    const bool ok = WriteSysctl(ns, "net.ipv4.conf.all.rp_filter", "0") &&
                    WriteSysctl(ns, "net.ipv4.conf.default.rp_filter", "0");
    if (!ok) {
        error_ = "cannot set the console host's sysctls";
        return false;
    }
    // The && chain stops at the first failing command, and Run has already recorded that failure.
    return Run({"ip", "-n", ns, "link", "set", "lo", "up"}) &&
           Run({"ip", "-n", ns, "link", "add", kBridge, "type", "bridge"}) &&
           Run({"ip", "-n", ns, "link", "set", kBridge, "up"}) &&
           Run({"ip", "-n", ns, "addr", "add", WithPrefix(kConsoleAddress, kConsolePrefixLength),
                "dev", kBridge});
}

bool TestBed::MakeReceiverHost(std::size_t index) {
    const Receiver& receiver = receivers_[index];
    const std::string& ns = receiver.ns;
    const std::string port = "vr" + std::to_string(index);
    if (!Run({"ip", "netns", "add", ns})) {
        return false;
    }
    made_.push_back(ns);
    // ARP only for addresses on eth0, although every address counts as local for what comes in;
    // secondaries survive when a receiver drops its old address.
    const bool ok = WriteSysctl(ns, "net.ipv4.conf.all.arp_ignore", "1") &&
                    WriteSysctl(ns, "net.ipv4.conf.all.rp_filter", "0") &&
                    WriteSysctl(ns, "net.ipv4.conf.default.rp_filter", "0") &&
                    WriteSysctl(ns, "net.ipv4.conf.all.promote_secondaries", "1");
    if (!ok) {
        error_ = "cannot set the sysctls of " + ns;
        return false;
    }
    const std::string console = NetworkOf(kConsoleAddress, kConsolePrefixLength);
    // The veth is made in the console namespace, and its peer moves into the host namespace as
    // eth0 with the host's MAC; the console end joins the bridge.
    return Run({"ip", "-n", consoleNamespace_, "link", "add", port, "type", "veth", "peer", "name",
                kReceiverInterface, "address", ColonMac(receiver.host.mac), "netns", ns}) &&
           Run({"ip", "-n", consoleNamespace_, "link", "set", port, "master", kBridge, "up"}) &&
           Run({"ip", "-n", ns, "link", "set", "lo", "up"}) &&
           Run({"ip", "-n", ns, "link", "set", kReceiverInterface, "up"}) &&
           Run({"ip", "-n", ns, "addr", "add",
                WithPrefix(receiver.host.address, receiver.host.prefixLength), "dev",
                kReceiverInterface}) &&
           Run({"ip", "-n", ns, "route", "add", console, "dev", kReceiverInterface, "metric",
                "1000"}) &&
           Run({"ip", "-n", ns, "rule", "add", "pref", "100", "iif", kReceiverInterface, "lookup",
                kAnyAddressTable}) &&
           Run({"ip", "-n", ns, "route", "add", "local", "0.0.0.0/0", "dev", "lo", "table",
                kAnyAddressTable});
}

// There is no bounds check: index must be below the number of hosts from Up.
sim::ReceiverState TestBed::StateFor(std::size_t index) const {
    const BedHost& bedHost = receivers_[index].host;
    sim::ReceiverState state;
    state.mac = bedHost.mac;
    state.address() = bedHost.address;
    state.network.subnetMask = MaskOf(bedHost.prefixLength);
    state.network.statusDestIp = kConsoleAddress;
    state.dvbMac = {kVendorPrefix[0],
                    kVendorPrefix[1],
                    kVendorPrefix[2],
                    0x80,
                    static_cast<std::uint8_t>((index + 1) >> 8),
                    static_cast<std::uint8_t>(index + 1)};
    return state;
}

sim::ReceiverHost TestBed::ReceiverHostFor(std::size_t index) const {
    // ns is captured by value, so the hooks stay valid even if receivers_ reallocates or is
    // cleared.
    const std::string ns = receivers_[index].ns;
    sim::ReceiverHost host;
    host.enterNamespace = [ns](const std::function<bool()>& open) {
        ScopedNetns inside(ns);
        // open runs only while the thread is inside the namespace; if entering fails it is never
        // called.
        return inside.entered() && open();
    };
    host.anyAddress = true;
    host.allowNonLoopback = true;
    // Stays on the bridge, which only this bed's namespaces share.
    host.broadcastStatus = true;
    host.takeAddress = [ns](const Ipv4Address& previous, const Ipv4Address& next,
                            const Ipv4Address& mask) {
        if (!RunCommand({"ip", "-n", ns, "addr", "replace", WithPrefix(next, PrefixOf(mask)), "dev",
                         kReceiverInterface})
                 .ok()) {
            return false;
        }
        return previous == next || RunCommand({"ip", "-n", ns, "addr", "flush", "dev",
                                               kReceiverInterface, "to", WithPrefix(previous, 32)})
                                       .ok();
    };
    return host;
}

sim::SimulatedReceiver* TestBed::StartReceiver(std::size_t index, sim::ReceiverState state) {
    if (index >= receivers_.size()) {
        return nullptr;
    }
    Receiver& receiver = receivers_[index];
    // The old simulator is destroyed before the new one opens sockets in the same namespace.
    receiver.simulator.reset();
    // The MAC and address always come from the host, whatever the caller passed in.
    state.mac = receiver.host.mac;
    state.address() = receiver.host.address;
    auto simulator = std::make_unique<sim::SimulatedReceiver>(state, ReceiverHostFor(index));
    // When Start fails the slot stays empty and the caller gets nullptr.
    if (!simulator->Start()) {
        return nullptr;
    }
    receiver.simulator = std::move(simulator);
    return receiver.simulator.get();
}

bool TestBed::AddConsoleAddress(const Ipv4Address& address, int prefixLength) {
    return Run({"ip", "-n", consoleNamespace_, "addr", "add", WithPrefix(address, prefixLength),
                "dev", kBridge});
}

std::vector<Ipv4Address> TestBed::AddressesOf(std::size_t index) const {
    std::vector<Ipv4Address> addresses;
    const CommandResult result = RunCommand(
        {"ip", "-n", receivers_[index].ns, "-o", "-4", "addr", "show", "dev", kReceiverInterface});
    std::istringstream words(result.output);
    std::string word;
    while (words >> word) {
        if (word == "inet" && words >> word) {
            if (const auto address = ParseIpv4Text(word.substr(0, word.find('/')))) {
                addresses.push_back(*address);
            }
        }
    }
    return addresses;
}

// Returns one string per permanent neighbour entry in the console namespace, with blank lines
// dropped.
std::vector<std::string> TestBed::PermanentNeighbours() const {
    std::vector<std::string> lines;
    const CommandResult result =
        RunCommand({"ip", "-n", consoleNamespace_, "neigh", "show", "nud", "permanent"});
    std::istringstream text(result.output);
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace q58::bed
