/*
 * Drives a SimulatedReceiver over real loopback UDP sockets and checks what it sends: periodic
 * status datagrams to the console address, byte-for-byte echoes of commands on each command port,
 * and the state changes those commands cause. The fixture fills a ReceiverState, and Start builds
 * and starts the receiver from it with motion off and a fast status period. That lets status bytes
 * be compared directly with BuildStatusDatagram of the expected state. Fault fields set through
 * faults() then shape single replies or reports, and the tests read the results through Exchange,
 * NextDatagram or NextStatus.
 */
#include "q58sim/simulated_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "formats/status_packet.h"
#include "support/event_pump.h"
#include "support/udp_peer.h"

namespace q58::sim {
namespace {

using namespace std::chrono_literals;
using test::Exchange;
using test::UdpPeer;
using Bytes = std::vector<std::uint8_t>;

// Loopback addresses and ports of this folder alone.
constexpr const char* kConsole = "127.0.0.50";
constexpr const char* kReceiver = "127.0.0.51";
constexpr const char* kMovedReceiver = "127.0.0.52";
constexpr std::uint16_t kStatusPort = 47516;
constexpr std::uint16_t kOtherStatusPort = 47517;
// Start uses this period, so a fresh status follows any change within a few tens of milliseconds
// and NextStatus never waits long.
constexpr std::uint32_t kFastPeriodMs = 20;

// Copies a fixed-size builder result into a vector, so it compares directly with received datagram
// bytes and with the Bytes fields of the case tables.
template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& array) {
    return Bytes(array.begin(), array.end());
}

// Yields nullopt for any length other than kStatusPacketSize, because FromDatagram takes a span of
// exactly that extent; truncated or padded datagrams therefore never decode.
std::optional<StatusPacket> Decode(const Bytes& bytes) {
    if (bytes.size() != kStatusPacketSize) {
        return std::nullopt;
    }
    return StatusPacket::FromDatagram(
        std::span<const std::uint8_t, kStatusPacketSize>(bytes.data(), kStatusPacketSize));
}

class SimulatedReceiverTest : public ::testing::Test {
protected:
    // The console socket is bound before any receiver starts, so the first status is not lost. The
    // state's own address and status destination are written as bytes that match the kReceiver and
    // kConsole strings, which NextDatagram compares as text.
    void SetUp() override {
        ASSERT_TRUE(console_.Bind(kConsole, kStatusPort));
        state_.address() = {127, 0, 0, 51};
        state_.network.statusDestIp = {127, 0, 0, 50};
        state_.network.statusDestPort = kStatusPort;
    }

    // Steady and fast, so every datagram reports exactly what was set.
    SimulatedReceiver& Start(ReceiverHost host = {}) {
        // Assigning replaces the receiver of any earlier Start and destroys it before the new
        // one's Start binds, so a test may call Start repeatedly on the same addresses.
        receiver_ = std::make_unique<SimulatedReceiver>(state_, std::move(host));
        receiver_->SetMotion(false);
        receiver_->SetStatusPeriod(kFastPeriodMs);
        // Every log line is kept in log_ for LogHas.
        receiver_->SetLogSink([this](const std::string& line) { log_.push_back(line); });
        EXPECT_TRUE(receiver_->Start());
        return *receiver_;
    }

    // The first datagram sent after now, from the expected source.
    std::optional<test::PeerDatagram> NextDatagram(UdpPeer& peer,
                                                   const std::string& from = kReceiver) {
        // Discarding what is already queued makes the result a datagram sent after the call, not
        // an older report of a state that has since changed.
        peer.Drain();
        // Up to 50 datagrams from other sources are skipped, for example from a receiver's old
        // address, and each wait lasts at most 1000 ms. A timeout ends the search at once with
        // nullopt.
        for (int i = 0; i < 50; ++i) {
            auto datagram = peer.Receive(1000ms);
            if (!datagram) {
                return std::nullopt;
            }
            if (datagram->sourceAddress == from) {
                return datagram;
            }
        }
        return std::nullopt;
    }

    // Returns nullopt both when no datagram comes and when one arrives with a length that Decode
    // rejects.
    std::optional<StatusPacket> NextStatus(const std::string& from = kReceiver) {
        const auto datagram = NextDatagram(console_, from);
        return datagram ? Decode(datagram->bytes) : std::nullopt;
    }

    bool LogHas(const std::string& text) const {
        return std::any_of(log_.begin(), log_.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }

    // Builds a network command that keeps the state's current addresses and ports and only sets
    // options to 0x01.
    NetworkSettings SameNetwork() const {
        NetworkSettings settings = state_.network;
        settings.options = 0x01;
        return settings;
    }

    UdpPeer console_;
    ReceiverState state_;
    std::unique_ptr<SimulatedReceiver> receiver_;
    std::vector<std::string> log_;
};

// RF values used as the change in most tests; the log test expects them printed as symbol rate
// 1000 ksym/s and frequency 2150.0 MHz.
const RfSettings kNewRf{.symbolRate = 1000, .frequency = 21500, .flags = 0x07, .code = 8};

// Fills slots 0 and 4 with kPidWordMpeFlag or-ed onto each PID and leaves the other entries
// default-constructed, so slot 4 reads back as the second PID.
PidTable TwoPids(std::uint16_t first, std::uint16_t second) {
    PidTable table;
    table.entries[0].pidWord = kPidWordMpeFlag | first;
    table.entries[4].pidWord = kPidWordMpeFlag | second;
    return table;
}

TEST_F(SimulatedReceiverTest, StatusComesFromTheOwnAddressInTheLayoutOfTheState) {
    state_.signalLevel = 0x21;
    state_.counters = {1, 2, 3, 4, 5, 6, 7, 8};
    state_.pidTable = TwoPids(300, 301);
    Start();
    const auto datagram = NextDatagram(console_);
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(datagram->sourceAddress, kReceiver);
    // Equal bytes hold only because Start turned motion off; with motion on, the reported signal
    // level changes between datagrams.
    EXPECT_EQ(datagram->bytes, ToBytes(BuildStatusDatagram(state_)));
    const auto status = Decode(datagram->bytes);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->rfReportHigh(), kRfReportValid);
    // DvbBadSync reads the last of the eight counters set above.
    EXPECT_EQ(status->counter(PacketCounter::DvbBadSync), 8);
    EXPECT_EQ(PidOfSlot(status->pidSlot(4)), 301);
}

TEST_F(SimulatedReceiverTest, StatusPeriodHasAFloorAndIsKept) {
    SimulatedReceiver& receiver = Start();
    // A receiver that is constructed but never started has a 200 ms period, which Start replaced
    // with kFastPeriodMs.
    EXPECT_EQ(SimulatedReceiver(state_).statusPeriod(), 200u);
    // A request below the floor is raised to kMinStatusPeriodMs rather than refused.
    receiver.SetStatusPeriod(1);
    EXPECT_EQ(receiver.statusPeriod(), SimulatedReceiver::kMinStatusPeriodMs);
    receiver.SetStatusPeriod(50);
    console_.Drain();
    // At 50 ms, one second should bring about 20 datagrams; the bounds 10 and 25 leave room for
    // timer jitter and for the event pump.
    test::PumpEventsFor(1000ms);
    const std::size_t count = console_.Drain().size();
    EXPECT_GE(count, 10u);
    EXPECT_LE(count, 25u);
}

TEST_F(SimulatedReceiverTest, WithMotionTheReportMovesButStaysPlausible) {
    Start();
    receiver_->SetMotion(true);
    std::vector<std::uint8_t> levels;
    for (int i = 0; i < 20; ++i) {
        const auto status = NextStatus();
        ASSERT_TRUE(status.has_value());
        levels.push_back(status->signalLevel());
        EXPECT_EQ(status->symbolRate(), state_.rf.symbolRate);
        // Across 20 reports the symbol rate stays as set and the kLockLnbFault bit never appears,
        // however the other values move.
        EXPECT_EQ(status->lockFlags() & kLockLnbFault, 0);
    }
    // Just started: the receiver first has to find its signal again.
    EXPECT_EQ(levels.front(), 0xFF);
}

TEST_F(SimulatedReceiverTest, EveryCommandIsEchoedByteForByteFromThePortItCameTo) {
    NetworkSettings sameAddress = SameNetwork();
    // Keeping the status destination as set means the network case moves neither the receiver nor
    // its status stream, so later cases still reach kReceiver.
    sameAddress.statusDestPort = kStatusPort;
    struct Case {
        const char* name;
        std::uint16_t port;
        Bytes command;
    };
    // The reset case stays last, because a resetting receiver answers nothing until it is back and
    // any case after it would time out.
    const std::vector<Case> cases = {
        {"network settings", kNetworkSettingsPort,
         ToBytes(BuildNetworkSettingsCommand(sameAddress))},
        {"RF settings", kRfSettingsPort, ToBytes(BuildRfSettingsCommand(kNewRf))},
        {"PID table upload", kPidTablePort, ToBytes(BuildPidTableImage(TwoPids(17, 18)))},
        {"unknown bytes on 6517", kNetworkSettingsPort, Bytes{1, 2, 3}},
        {"unknown bytes on 6531", kRfSettingsPort, Bytes(40, 0xA5)},
        {"unknown bytes on 6519", kPidTablePort, Bytes{0x00, 0x03}},
        {"not quite a reset", kResetPort, Bytes{0x34, 0x13, 0x81, 0x47}},
        {"reset", kResetPort, ToBytes(BuildResetCommand())},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unconnected peer per case, bound to an ephemeral port, accepts a reply from any
        // port. A wrong source port therefore shows up as a failed check instead of a timeout.
        UdpPeer peer;
        ASSERT_TRUE(peer.Bind(kConsole, 0));
        ASSERT_TRUE(peer.SendTo(kReceiver, c.port, c.command));
        const auto reply = peer.Receive(1000ms);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->bytes, c.command);
        EXPECT_EQ(reply->sourceAddress, kReceiver);
        // The echo must leave from the very port the command was sent to, not from some other
        // socket of the receiver.
        EXPECT_EQ(reply->sourcePort, c.port);
    }
}

TEST_F(SimulatedReceiverTest, ThePidRequestIsAnsweredWithTheTableImage) {
    state_.pidTable = TwoPids(256, 4000);
    // Entry 2 carries non-zero opaque, word and pidWord fields, so the image must hold whole
    // entries and not only PID words.
    state_.pidTable.entries[2] = {.opaque = {9, 8, 7, 6}, .word = 0x1234, .pidWord = 0x2222};
    Start();
    const auto reply = Exchange(kReceiver, kPidTablePort, BuildPidTableRequest());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, ToBytes(BuildPidTableImage(state_.pidTable)));

    const PidTable uploaded = TwoPids(33, 44);
    // A full image sent to the same port is an upload, and a request is answered with the table
    // now held.
    ASSERT_TRUE(Exchange(kReceiver, kPidTablePort, BuildPidTableImage(uploaded)).has_value());
    const auto afterUpload = Exchange(kReceiver, kPidTablePort, BuildPidTableRequest());
    ASSERT_TRUE(afterUpload.has_value());
    ASSERT_EQ(afterUpload->size(), kPidTableImageSize);
    // Only the entries are compared; the header of the downloaded image is not checked here.
    EXPECT_EQ(ParsePidTableImage(*afterUpload)->entries, uploaded.entries);
}

TEST_F(SimulatedReceiverTest, NetworkSettingsApplyAfterTheEchoAndShowInTheNextStatus) {
    Start();
    UdpPeer moved;
    // Bound before the command is sent, so the first status sent to the new port is caught.
    ASSERT_TRUE(moved.Bind(kConsole, kOtherStatusPort));
    NetworkSettings settings = SameNetwork();
    settings.subnetMask = {255, 255, 0, 0};
    settings.defaultGateway = {127, 0, 0, 1};
    settings.destUdpPort = 9002;
    settings.statusDestPort = kOtherStatusPort;
    // With options 0x05, the status below must report the kNetIgmpFilter flag and a network code
    // of 5.
    settings.options = 0x05;
    const auto command = BuildNetworkSettingsCommand(settings);
    ASSERT_EQ(Exchange(kReceiver, kNetworkSettingsPort, command), ToBytes(command));

    const auto datagram = NextDatagram(moved);
    ASSERT_TRUE(datagram.has_value());
    const auto status = Decode(datagram->bytes);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->subnetMask(), settings.subnetMask);
    EXPECT_EQ(status->defaultGateway(), settings.defaultGateway);
    EXPECT_EQ(status->destUdpPort(), 9002);
    EXPECT_EQ(status->netFlags() & kNetIgmpFilter, kNetIgmpFilter);
    EXPECT_EQ(status->netCode(), 5);
    console_.Drain();
    // Once the settings apply, nothing more reaches kStatusPort within 200 ms.
    EXPECT_FALSE(console_.Receive(200ms).has_value()) << "still reporting to the old port";
    EXPECT_TRUE(LogHas("applied network settings"));
}

TEST_F(SimulatedReceiverTest, ANewOwnAddressMovesEverySocket) {
    Start();
    NetworkSettings settings = SameNetwork();
    settings.receiverIp = {127, 0, 0, 52};
    const auto command = BuildNetworkSettingsCommand(settings);
    // The echo still comes from the address the command was sent to.
    ASSERT_EQ(Exchange(kReceiver, kNetworkSettingsPort, command), ToBytes(command));
    // Status now comes from the new address; NextStatus filters on that source and skips anything
    // still sent from the old one.
    EXPECT_TRUE(NextStatus(kMovedReceiver).has_value());
    const auto rf = BuildRfSettingsCommand(kNewRf);
    EXPECT_EQ(Exchange(kMovedReceiver, kRfSettingsPort, rf), ToBytes(rf));
    // The old address no longer answers commands either, so the command sockets moved as well as
    // the status sender.
    EXPECT_FALSE(Exchange(kReceiver, kRfSettingsPort, rf, 300ms).has_value());
}

TEST_F(SimulatedReceiverTest, RfSettingsAndPidTablesShowInTheNextStatus) {
    Start();
    ASSERT_TRUE(Exchange(kReceiver, kRfSettingsPort, BuildRfSettingsCommand(kNewRf)));
    const PidTable table = TwoPids(1000, 8000);
    ASSERT_TRUE(Exchange(kReceiver, kPidTablePort, BuildPidTableImage(table)));
    // Both exchanges finished before this call, and NextStatus drains older datagrams, so the
    // status read here was built after both changes applied.
    const auto status = NextStatus();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->symbolRate(), kNewRf.symbolRate);
    EXPECT_EQ(status->frequency(), kNewRf.frequency);
    EXPECT_EQ(status->lnbFlags(), kNewRf.flags);
    // Every one of the kPidSlotCount slots mirrors the uploaded pidWord, including the
    // default-constructed entries.
    for (std::size_t i = 0; i < kPidSlotCount; ++i) {
        EXPECT_EQ(status->pidSlot(i), table.entries[i].pidWord) << i;
    }
}

TEST_F(SimulatedReceiverTest, NothingAppliesBeforeTheEcho) {
    SimulatedReceiver& receiver = Start();
    // Holds the echo back by 400 ms, and with it the change.
    receiver.faults().replyDelayMs = 400;
    UdpPeer peer;
    // Connected, so the peer receives only replies that come from kRfSettingsPort.
    ASSERT_TRUE(peer.Connect(kReceiver, kRfSettingsPort));
    ASSERT_TRUE(peer.Send(BuildRfSettingsCommand(kNewRf)));
    console_.Drain();
    // At 250 ms into the 400 ms delay, every status sent so far must still carry the old symbol
    // rate.
    test::PumpEventsFor(250ms);
    const auto before = console_.Drain();
    ASSERT_FALSE(before.empty());
    for (const auto& datagram : before) {
        EXPECT_EQ(Decode(datagram.bytes)->symbolRate(), state_.rf.symbolRate);
    }
    ASSERT_TRUE(peer.Receive(1000ms).has_value());
    // The first status after the echo has arrived shows the new rate.
    const auto after = NextStatus();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->symbolRate(), kNewRf.symbolRate);
}

TEST_F(SimulatedReceiverTest, AResetPausesTheStatusAndComesBackWithTheDefaults) {
    SimulatedReceiver& receiver = Start();
    // After the echo of a reset, the receiver stays silent for 500 ms, sending no status and
    // answering no command.
    receiver.SetResetPause(500);
    ASSERT_TRUE(Exchange(kReceiver, kRfSettingsPort, BuildRfSettingsCommand(kNewRf)));
    const auto reset = BuildResetCommand();
    ASSERT_EQ(Exchange(kReceiver, kResetPort, reset), ToBytes(reset));
    EXPECT_TRUE(receiver.resetting());
    console_.Drain();
    // 350 ms is well inside the 500 ms pause.
    EXPECT_FALSE(console_.Receive(350ms).has_value());
    // A restarting receiver does not answer.
    EXPECT_FALSE(Exchange(kReceiver, kRfSettingsPort, BuildRfSettingsCommand(kNewRf), 100ms));
    // The 1500 ms wait covers the rest of the pause plus the first status period after it.
    const auto back = console_.Receive(1500ms);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->sourceAddress, kReceiver);
    EXPECT_EQ(Decode(back->bytes)->symbolRate(), state_.rf.symbolRate);
    // After the reset the receiver's state equals the starting state_ again, so the RF change made
    // just before the reset is gone.
    EXPECT_EQ(receiver.state(), state_);
}

TEST_F(SimulatedReceiverTest, SwallowedCommandsGetNoReplyAndChangeNothing) {
    SimulatedReceiver& receiver = Start();
    // Counts down: the next two replies are dropped, and without applySwallowed their commands are
    // dropped with them.
    receiver.faults().swallowReplies = 2;
    const auto command = BuildRfSettingsCommand(kNewRf);
    EXPECT_FALSE(Exchange(kReceiver, kRfSettingsPort, command, 300ms).has_value());
    EXPECT_FALSE(Exchange(kReceiver, kRfSettingsPort, command, 300ms).has_value());
    EXPECT_EQ(receiver.state().rf, state_.rf);
    // The third command gets its echo and only now applies.
    EXPECT_EQ(Exchange(kReceiver, kRfSettingsPort, command), ToBytes(command));
    EXPECT_EQ(receiver.state().rf, kNewRf);
}

TEST_F(SimulatedReceiverTest, ALostEchoCanStillApply) {
    SimulatedReceiver& receiver = Start();
    receiver.faults().swallowReplies = 1;
    // The echo is still lost, but with applySwallowed the command applies anyway.
    receiver.faults().applySwallowed = true;
    EXPECT_FALSE(Exchange(kReceiver, kRfSettingsPort, BuildRfSettingsCommand(kNewRf), 300ms));
    EXPECT_EQ(receiver.state().rf, kNewRf);
}

TEST_F(SimulatedReceiverTest, DamagedRepliesDifferInExactlyTheWayAsked) {
    const Bytes command = ToBytes(BuildRfSettingsCommand(kNewRf));
    struct Case {
        const char* name;
        ReceiverFaults faults;
        Bytes expected;
    };
    Bytes changedThird = command;
    changedThird[2] ^= 0xFF;
    Bytes changedLast = command;
    changedLast.back() ^= 0xFF;
    Bytes shorter(command.begin(), command.end() - 1);
    Bytes longer = command;
    longer.push_back(0);
    // Each case sets one counter to 1, so the first exchange shows the damage and the next gets an
    // intact echo. The damaged byte is inverted (XOR 0xFF), and an offset past the end such as 99
    // hits the last byte instead.
    const std::vector<Case> cases = {
        {"one byte changed", {.corruptReplies = 1, .corruptOffset = 2}, changedThird},
        {"offset beyond the end", {.corruptReplies = 1, .corruptOffset = 99}, changedLast},
        {"one byte short", {.shortReplies = 1}, shorter},
        {"one byte long", {.longReplies = 1}, longer},
    };
    SimulatedReceiver& receiver = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a whole ReceiverFaults resets every field a case leaves out to its default, so
        // no fault carries over from the previous case.
        receiver.faults() = c.faults;
        EXPECT_EQ(Exchange(kReceiver, kRfSettingsPort, command), c.expected);
        EXPECT_EQ(Exchange(kReceiver, kRfSettingsPort, command), command) << "only the next one";
    }
    // The damage touches only the reply; every command still applied.
    EXPECT_EQ(receiver.state().rf, kNewRf);
}

TEST_F(SimulatedReceiverTest, ALateReplyMissesTheConsolesWaitAndAppliesOnlyWhenSent) {
    SimulatedReceiver& receiver = Start();
    // 1300 ms is past the 1000 ms that the first Receive waits, so the echo arrives during the
    // second wait of 1500 ms.
    receiver.faults().replyDelayMs = 1300;
    const auto command = BuildRfSettingsCommand(kNewRf);
    UdpPeer peer;
    ASSERT_TRUE(peer.Connect(kReceiver, kRfSettingsPort));
    ASSERT_TRUE(peer.Send(command));
    EXPECT_FALSE(peer.Receive(1000ms).has_value());
    // Nothing has applied yet while the echo is held back.
    EXPECT_EQ(receiver.state().rf, state_.rf);
    const auto late = peer.Receive(1500ms);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->bytes, ToBytes(command));
    EXPECT_EQ(receiver.state().rf, kNewRf);
}

TEST_F(SimulatedReceiverTest, RepliesFromAnotherPortNeverReachAConnectedSocket) {
    SimulatedReceiver& receiver = Start();
    receiver.faults().replyFromOtherPort = true;
    const auto command = BuildRfSettingsCommand(kNewRf);
    // Exchange gets nothing within 300 ms because the reply leaves from another port.
    EXPECT_FALSE(Exchange(kReceiver, kRfSettingsPort, command, 300ms).has_value());
    UdpPeer peer;
    // An unconnected peer accepts the reply and exposes the port it came from.
    ASSERT_TRUE(peer.Bind(kConsole, 0));
    ASSERT_TRUE(peer.SendTo(kReceiver, kRfSettingsPort, command));
    const auto reply = peer.Receive(1000ms);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->bytes, ToBytes(command));
    EXPECT_EQ(reply->sourceAddress, kReceiver);
    EXPECT_NE(reply->sourcePort, kRfSettingsPort);
}

TEST_F(SimulatedReceiverTest, IgnoredSettingsAreEchoedButTheOldValuesStay) {
    NetworkSettings network = SameNetwork();
    // The gateway is changed so that an applied network command would visibly alter the status.
    network.defaultGateway = {127, 0, 0, 9};
    struct Case {
        const char* name;
        ReceiverFaults faults;
        std::uint16_t port;
        Bytes command;
    };
    const std::vector<Case> cases = {
        {"network",
         {.ignoreNetworkSettings = true},
         kNetworkSettingsPort,
         ToBytes(BuildNetworkSettingsCommand(network))},
        {"RF",
         {.ignoreRfSettings = true},
         kRfSettingsPort,
         ToBytes(BuildRfSettingsCommand(kNewRf))},
        {"PID table",
         {.ignorePidUpload = true},
         kPidTablePort,
         ToBytes(BuildPidTableImage(TwoPids(5, 6)))},
    };
    SimulatedReceiver& receiver = Start();
    // Motion is off, so an unchanged state gives exactly these bytes in every later status.
    const Bytes before = ToBytes(BuildStatusDatagram(state_));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.faults() = c.faults;
        // Ignored settings are still echoed in full.
        EXPECT_EQ(Exchange(kReceiver, c.port, c.command), c.command);
        const auto datagram = NextDatagram(console_);
        ASSERT_TRUE(datagram.has_value());
        EXPECT_EQ(datagram->bytes, before);
    }
}

TEST_F(SimulatedReceiverTest, WronglyReportedValuesAfterAnEcho) {
    SimulatedReceiver& receiver = Start();
    NetworkSettings network = SameNetwork();
    network.options = 0x05;
    ReceiverFaults& faults = receiver.faults();
    // Each fault only bends what is reported after an echo: net code 1 instead of 5, the
    // kNetIgmpFilter bit flipped, a rate 10 above and a frequency 5 below what was sent, and
    // kPidWordMpeFlag stripped.
    faults.reportedNetCode = 1;
    faults.flipIgmpReport = true;
    faults.symbolRateOffset = 10;
    faults.frequencyOffset = -5;
    faults.stripMpeFlag = true;
    const PidTable table = TwoPids(100, 200);
    ASSERT_TRUE(Exchange(kReceiver, kNetworkSettingsPort, BuildNetworkSettingsCommand(network)));
    ASSERT_TRUE(Exchange(kReceiver, kRfSettingsPort, BuildRfSettingsCommand(kNewRf)));
    ASSERT_TRUE(Exchange(kReceiver, kPidTablePort, BuildPidTableImage(table)));

    const auto status = NextStatus();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->netCode(), 1);
    // With the filter bit flipped, netFlags reads exactly 0x01.
    EXPECT_EQ(status->netFlags(), 0x01);
    EXPECT_EQ(status->symbolRate(), kNewRf.symbolRate + 10);
    EXPECT_EQ(status->frequency(), kNewRf.frequency - 5);
    EXPECT_EQ(status->pidSlot(0), 100);
    // Slot 4 keeps its flag; only slot 0 loses it.
    EXPECT_EQ(status->pidSlot(4), kPidWordMpeFlag | 200);
    const auto download = Exchange(kReceiver, kPidTablePort, BuildPidTableRequest());
    ASSERT_TRUE(download.has_value());
    // The downloaded table also holds slot 0 without the flag.
    EXPECT_EQ(ParsePidTableImage(*download)->entries[0].pidWord, 100);
}

TEST_F(SimulatedReceiverTest, StatusStopsAndResumes) {
    SimulatedReceiver& receiver = Start();
    ASSERT_TRUE(NextStatus().has_value());
    receiver.StopStatus();
    console_.Drain();
    // No status arrives within 200 ms after StopStatus, and ResumeStatus brings one within 500 ms.
    EXPECT_FALSE(console_.Receive(200ms).has_value());
    receiver.ResumeStatus();
    EXPECT_TRUE(console_.Receive(500ms).has_value());
}

TEST_F(SimulatedReceiverTest, StatusDatagramsOfAnotherLength) {
    SimulatedReceiver& receiver = Start();
    const Bytes full = ToBytes(BuildStatusDatagram(state_));
    for (const std::size_t length : {137u, 139u}) {
        SCOPED_TRACE(length);
        receiver.faults().statusLength = length;
        const auto datagram = NextDatagram(console_);
        ASSERT_TRUE(datagram.has_value());
        // Decode would reject these lengths, so the raw bytes are checked instead: the exact size,
        // and agreement with the full datagram over their common prefix.
        ASSERT_EQ(datagram->bytes.size(), length);
        // Bytes beyond the full datagram's length are not checked.
        const std::size_t common = std::min(length, full.size());
        EXPECT_TRUE(std::equal(full.begin(), full.begin() + common, datagram->bytes.begin()));
    }
}

TEST_F(SimulatedReceiverTest, AForeignMacIsReportedAsSet) {
    state_.mac = {0x00, 0x1B, 0x21, 0x01, 0x02, 0x03};
    Start();
    const auto status = NextStatus();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->receiverMac(), state_.mac);
    // HasVendorPrefix is false for this MAC, and the receiver still reports it unchanged.
    EXPECT_FALSE(HasVendorPrefix(status->receiverMac()));
}

TEST_F(SimulatedReceiverTest, LogsEachCommandAndEachSettingApplied) {
    Start();
    ASSERT_TRUE(Exchange(kReceiver, kRfSettingsPort, BuildRfSettingsCommand(kNewRf)));
    // The log names the command port by its number and renders the RF values in ksym/s and MHz.
    EXPECT_TRUE(LogHas("command on port 6531"));
    EXPECT_TRUE(LogHas("applied RF settings: symbol rate 1000 ksym/s, frequency 2150.0 MHz"));
}

// 192.0.2.1 is a documentation address, and a loopback-bound socket cannot reach it anyway: the
// refusal must come from the receiver itself, which says so.
TEST_F(SimulatedReceiverTest, RefusesDestinationsOutsideLoopbackInTheInitialNamespace) {
    struct Case {
        const char* name;
        Ipv4Address destination;
        bool allowNonLoopback;
    };
    const Case cases[] = {
        {"outside loopback", {192, 0, 2, 1}, false},
        {"allowed, but not from a test namespace", {192, 0, 2, 1}, true},
        {"subnet broadcast", {127, 0, 0, 255}, false},
        {"limited broadcast", {255, 255, 255, 255}, true},
        {"multicast", {239, 1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that LogHas sees only the lines of this case's receiver.
        log_.clear();
        state_.network.statusDestIp = c.destination;
        // Asking for broadcast status changes nothing outside a test namespace.
        SimulatedReceiver& receiver =
            Start({.allowNonLoopback = c.allowNonLoopback, .broadcastStatus = true});
        // SendStatusNow returns false for the refusal, and the periodic timer sends nothing
        // either: statusSent stays 0 after 100 ms of events.
        EXPECT_FALSE(receiver.SendStatusNow());
        test::PumpEventsFor(100ms);
        EXPECT_EQ(receiver.statusSent(), 0u);
        // The refusal is logged with the destination as FormatIpv4 renders it.
        EXPECT_TRUE(LogHas("not sending status to " + FormatIpv4(c.destination)));
    }
}

TEST_F(SimulatedReceiverTest, DoesNotBindOutsideLoopbackUnlessAllowed) {
    state_.address() = {192, 0, 2, 7};
    SimulatedReceiver receiver(state_);
    // With the default host, an own address outside loopback makes Start fail and leaves the
    // receiver not running.
    EXPECT_FALSE(receiver.Start());
    EXPECT_FALSE(receiver.running());
}

}  // namespace
}  // namespace q58::sim
