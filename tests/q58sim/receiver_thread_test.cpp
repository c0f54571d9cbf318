#include "q58sim/receiver_thread.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/command_messages.h"
#include "formats/status_packet.h"
#include "platform/udp_socket.h"
#include "q58sim/receiver_state.h"

namespace q58 {
namespace {

// Loopback addresses and ports of this file alone.
constexpr Ipv4Address kReceiverAddress{127, 0, 0, 53};
constexpr std::uint16_t kStatusPort = 47122;

// address() returns a reference, so the receiver's own address is set in place.
sim::ReceiverState Receiver() {
    sim::ReceiverState state;
    state.address() = kReceiverAddress;
    state.signalLevel = 0x33;
    state.counters = {8, 7, 6, 5, 4, 3, 2, 1};
    return state;
}

// A socket that this thread reads with blocking calls, running no event loop meanwhile.
class BlockingSocket {
public:
    // Bind and Connect both make the socket blocking with a 1000 ms receive timeout, so each
    // Receive returns within about a second.
    bool Bind(const std::string& address, std::uint16_t port) {
        return socket_.OpenBoundTo(address, port) && socket_.SetBlocking(true) &&
               socket_.SetReceiveTimeout(1000);
    }
    bool Connect(const std::string& address, std::uint16_t port) {
        return socket_.OpenConnected(address, port) && socket_.SetBlocking(true) &&
               socket_.SetReceiveTimeout(1000);
    }
    bool Send(std::span<const std::uint8_t> datagram) { return socket_.Send(datagram); }
    // The next datagram from `from` within a few seconds.
    std::optional<std::vector<std::uint8_t>> ReceiveFrom(const std::string& from) {
        std::array<std::uint8_t, 512> buffer{};
        // Up to five receives, skipping datagrams from other sources, so the wait ends after about
        // five seconds.
        for (int i = 0; i < 5; ++i) {
            ReceivedDatagram received;
            if (socket_.Receive(buffer, received) && FormatIpv4(received.sourceAddress) == from) {
                // Only the received length is copied out of the 512-byte buffer.
                return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + received.length);
            }
        }
        return std::nullopt;
    }

private:
    UdpSocket socket_;
};

TEST(ReceiverThreadTest, SendsAndAnswersWhileTheCallingThreadBlocks) {
    BlockingSocket console;
    ASSERT_TRUE(console.Bind("127.0.0.1", kStatusPort));
    // The console socket is bound before the receiver starts, so the first status it sends is
    // caught.
    sim::ReceiverThread receiver(Receiver(), kStatusPort);
    ASSERT_TRUE(receiver.started());

    // Steady: the datagram reports the state exactly.
    const auto status = console.ReceiveFrom(receiver.host());
    ASSERT_TRUE(status.has_value());
    // The received bytes must equal a datagram built from the receiver's current state.
    const StatusDatagram expected = sim::BuildStatusDatagram(receiver.state());
    EXPECT_EQ(*status, std::vector<std::uint8_t>(expected.begin(), expected.end()));

    BlockingSocket command;
    // A socket connected to the RF settings port. The echo must repeat the command exactly, and
    // the receiver must count exactly one command.
    ASSERT_TRUE(command.Connect(receiver.host(), kRfSettingsPort));
    const RfSettingsCommand rf = BuildRfSettingsCommand({.symbolRate = 1000, .frequency = 9500});
    ASSERT_TRUE(command.Send(rf));
    const auto echo = command.ReceiveFrom(receiver.host());
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(*echo, std::vector<std::uint8_t>(rf.begin(), rf.end()));
    EXPECT_EQ(receiver.commandsReceived(), 1u);
}

TEST(ReceiverThreadTest, OnlyOneHoldsAnAddressAndItsEndFreesIt) {
    auto first = std::make_unique<sim::ReceiverThread>(Receiver(), kStatusPort);
    ASSERT_TRUE(first->started());
    // A second receiver on the same address fails to start while the first exists; once the first
    // is destroyed, the address is free again.
    EXPECT_FALSE(sim::ReceiverThread(Receiver(), kStatusPort).started());
    first.reset();
    EXPECT_TRUE(sim::ReceiverThread(Receiver(), kStatusPort).started());
}

TEST(ReceiverThreadTest, SetupAndChangesRunOnTheReceiver) {
    // The setup function runs on the receiver before the test reads back its period and faults.
    sim::ReceiverThread receiver(Receiver(), [](sim::SimulatedReceiver& r) {
        r.SetStatusPeriod(50);
        r.faults().swallowReplies = 3;
    });
    ASSERT_TRUE(receiver.started());
    std::uint32_t period = 0;
    std::uint32_t swallowed = 0;
    // With runs the function on the receiver and returns after it, so period and swallowed are
    // filled in when they are read.
    receiver.With([&](sim::SimulatedReceiver& r) {
        period = r.statusPeriod();
        swallowed = r.faults().swallowReplies;
    });
    EXPECT_EQ(period, 50u);
    EXPECT_EQ(swallowed, 3u);

    receiver.SetFaults();
    receiver.With([&](sim::SimulatedReceiver& r) { swallowed = r.faults().swallowReplies; });
    EXPECT_EQ(swallowed, 0u);

    receiver.ChangeState([](sim::ReceiverState& state) { state.codeRate = 4; });
    EXPECT_EQ(receiver.state().codeRate, 4);
}

}  // namespace
}  // namespace q58
