#pragma once

// The multi-host test bed: network namespaces that this process makes and always removes again.
// One console host with 10.58.1.1/24 on a bridge, and one namespace per simulated receiver whose
// eth0 (with the receiver's own MAC) hangs on that bridge.
//
// A receiver's namespace takes every datagram that reaches eth0 as its own (a policy rule sends
// whatever comes in on eth0 to a local "any address" route), but answers ARP only for the address
// configured on eth0 (arp_ignore 1). So a command sent to an address the receiver does not own
// yet reaches it only through a static neighbour entry on the console host for its MAC, as on a
// real LAN; the receiver then puts the new address on eth0.
//
// The test process keeps its own namespace; EnterConsole moves the calling thread to the console
// host. Receivers run in the same process and event loop: their sockets are made while the
// thread is briefly inside their namespace.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "formats/address_text.h"
#include "q58bed/network_namespace.h"
#include "q58sim/simulated_receiver.h"

namespace q58::bed {

struct BedHost {
    MacAddress mac{};
    Ipv4Address address{};
    int prefixLength = 24;
};

class TestBed {
public:
    static constexpr Ipv4Address kConsoleAddress{10, 58, 1, 1};
    static constexpr int kConsolePrefixLength = 24;
    // Every namespace of every run starts with this, then "<pid>-<random>-".
    static constexpr const char* kNamePrefix = "q58tb-";

    // Empty when the bed can be made here; otherwise why not (for GTEST_SKIP).
    static std::string UnavailableReason();
    // Receiver i of a default bed: MAC 02-51-58-10-00-(i+1), address 10.58.1.(10+i)/24.
    static BedHost DefaultHost(std::size_t index);
    // Removes the namespaces of runs whose process is gone; returns their names.
    static std::vector<std::string> RemoveLeftovers();

    TestBed();
    // Receivers first, then every namespace, whatever state the bed is in.
    ~TestBed();
    TestBed(const TestBed&) = delete;
    TestBed& operator=(const TestBed&) = delete;

    // Makes the console host and one namespace per host. False with error() on any failure; what
    // was made is removed with the bed.
    bool Up(const std::vector<BedHost>& hosts);
    bool Up(std::size_t receiverCount);
    const std::string& error() const { return error_; }

    const std::string& runName() const { return runName_; }
    const std::string& consoleNamespace() const { return consoleNamespace_; }
    const std::string& receiverNamespace(std::size_t index) const { return receivers_[index].ns; }
    const BedHost& host(std::size_t index) const { return receivers_[index].host; }
    std::size_t hostCount() const { return receivers_.size(); }
    // Every namespace this bed made and still holds.
    std::vector<std::string> namespaces() const;

    // The calling thread is on the console host while the result lives.
    ScopedNetns EnterConsole() const { return ScopedNetns(consoleNamespace_); }

    // A receiver state for host i: its MAC and address, reporting to the console host.
    sim::ReceiverState StateFor(std::size_t index) const;
    // How a simulated receiver sits on host i.
    sim::ReceiverHost ReceiverHostFor(std::size_t index) const;
    // A started receiver on host i, owned by the bed; nullptr when it did not start. The state's
    // MAC and address are those of the host.
    sim::SimulatedReceiver* StartReceiver(std::size_t index, sim::ReceiverState state);
    sim::SimulatedReceiver* StartReceiver(std::size_t index) {
        return StartReceiver(index, StateFor(index));
    }

    // Another address on the console host's bridge, as a host on two networks has.
    bool AddConsoleAddress(const Ipv4Address& address, int prefixLength);

    // The IPv4 addresses on host i's eth0 right now.
    std::vector<Ipv4Address> AddressesOf(std::size_t index) const;
    // The console host's permanent neighbour entries, as "address lladdr" lines.
    std::vector<std::string> PermanentNeighbours() const;

private:
    struct Receiver {
        BedHost host;
        std::string ns;
        std::unique_ptr<sim::SimulatedReceiver> simulator;
    };

    bool Run(const std::vector<std::string>& arguments);
    bool MakeConsole();
    bool MakeReceiverHost(std::size_t index);
    void TearDown();

    std::string runName_;
    std::string consoleNamespace_;
    std::vector<Receiver> receivers_;
    std::vector<std::string> made_;
    std::string error_;
};

}  // namespace q58::bed
