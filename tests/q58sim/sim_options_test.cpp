/*
 * Tests the simulator's command-line parsing, its help text, its safety check and its MAC parser.
 * ParseSimCommandLine returns either options or an error string, plus a help flag. Options hold
 * one ReceiverState per receiver, a status period, whether the model moves, and one set of faults.
 * SafetyProblem is a separate step on parsed options and returns an empty string when nothing
 * could leave the host. A command line can therefore parse and still be refused.
 */
#include "q58sim/sim_options.h"

#include <gtest/gtest.h>

namespace q58::sim {
namespace {

// The parser expects the program name first, as on a real command line.
ParsedCommandLine Parse(QStringList arguments) {
    arguments.prepend("q58-sim");
    return ParseSimCommandLine(arguments);
}

// With no arguments: one default receiver, a 200 ms period, a moving model and no safety problem.
TEST(SimOptionsTest, WithoutOptionsOneLoopbackReceiverReportsToTheFirstDefaultPort) {
    const auto parsed = Parse({});
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    const SimOptions& options = *parsed.options;
    ASSERT_EQ(options.receivers.size(), 1u);
    EXPECT_EQ(options.receivers[0], ReceiverState{});
    EXPECT_EQ(options.statusPeriodMs, 200u);
    EXPECT_TRUE(options.moving);
    EXPECT_EQ(SafetyProblem(options), "");
}

TEST(SimOptionsTest, CountMakesConsecutiveAddressesAndMacs) {
    const auto parsed = Parse({"--count", "3", "--address", "127.0.0.254", "--mac",
                               "02:51:58:00:00:ff", "--status-port", "8309", "--period", "100"});
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    const auto& receivers = parsed.options->receivers;
    ASSERT_EQ(receivers.size(), 3u);
    EXPECT_EQ(receivers[1].address(), (Ipv4Address{127, 0, 0, 255}));
    EXPECT_EQ(receivers[2].address(), (Ipv4Address{127, 0, 1, 0}));
    EXPECT_EQ(receivers[2].mac, (MacAddress{0x02, 0x51, 0x58, 0x00, 0x01, 0x01}));
    EXPECT_NE(receivers[0].dvbMac, receivers[1].dvbMac);
    EXPECT_EQ(receivers[2].network.statusDestPort, 8309);
    EXPECT_EQ(parsed.options->statusPeriodMs, 100u);
}

TEST(SimOptionsTest, SettingsAndFaultsReachTheReceivers) {
    // Each option lands in one field of the second receiver or of the faults. --symbol-rate 2.4 is
    // stored as 2400 and --steady turns off moving. --pids fills entries 0 and 1 with the MPE flag
    // and leaves entry 2 empty.
    const auto parsed = Parse(
        {"--address",    "127.0.0.60",  "--address",    "127.0.0.70",  "--symbol-rate", "2.4",
         "--frequency",  "1100.7",      "--horizontal", "--high-band", "--igmp",        "--pids",
         "100, 8190",    "--steady",    "--swallow",    "2",           "--corrupt",     "1",
         "--delay",      "1500",        "--ignore",     "rf",          "--ignore",      "pids",
         "--net-code",   "1",           "--rf-offset",  "10,-5",       "--status-size", "137",
         "--other-port", "--strip-mpe", "--flip-igmp"});
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    const SimOptions& options = *parsed.options;
    ASSERT_EQ(options.receivers.size(), 2u);
    const ReceiverState& second = options.receivers[1];
    EXPECT_EQ(second.address(), (Ipv4Address{127, 0, 0, 70}));
    EXPECT_EQ(second.rf.symbolRate, 2400);
    EXPECT_EQ(second.rf.frequency, 11006);
    EXPECT_EQ(second.rf.flags, kLnbPowerOn | kLnbHorizontal | kLnbHighBand);
    EXPECT_EQ(second.network.options, 0x05);
    EXPECT_EQ(second.pidTable.entries[1].pidWord, kPidWordMpeFlag | 8190);
    EXPECT_TRUE(second.pidTable.entries[2].pidWord == kPidWordEmpty);
    EXPECT_FALSE(options.moving);
    // The faults are held once in the options, not per receiver.
    const ReceiverFaults& faults = options.faults;
    EXPECT_EQ(faults.swallowReplies, 2u);
    EXPECT_EQ(faults.corruptReplies, 1u);
    EXPECT_EQ(faults.replyDelayMs, 1500u);
    EXPECT_TRUE(faults.ignoreRfSettings && faults.ignorePidUpload);
    EXPECT_FALSE(faults.ignoreNetworkSettings);
    EXPECT_EQ(faults.reportedNetCode, 1);
    EXPECT_EQ(faults.symbolRateOffset, 10);
    EXPECT_EQ(faults.frequencyOffset, -5);
    EXPECT_EQ(faults.statusLength, 137u);
    EXPECT_TRUE(faults.replyFromOtherPort && faults.stripMpeFlag && faults.flipIgmpReport);
}

TEST(SimOptionsTest, BadOptionsAreRefusedWithAReason) {
    struct Case {
        QStringList arguments;
        const char* error;
    };
    // Each refusal leaves the options empty, and the error must contain the given reason.
    const Case cases[] = {
        {{"--count", "65"}, "--count takes a number from 1 to 64"},
        {{"--count", "2", "--address", "127.0.0.60", "--address", "127.0.0.70"},
         "--count goes with a single --address"},
        {{"--period", "9"}, "--period takes a number from 10"},
        {{"--address", "127.0.0"}, "is not an IPv4 address"},
        {{"--mac", "02-51-58-00-00"}, "--mac takes six hex bytes"},
        {{"--symbol-rate", "46"}, "--symbol-rate takes a value from 1 to 45"},
        {{"--pids", "8191"}, "--pids takes up to 16 PIDs"},
        {{"--ignore", "everything"}, "--ignore takes network, rf or pids"},
        {{"--rf-offset", "10"}, "--rf-offset takes two whole numbers"},
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"extra"}, "unexpected argument 'extra'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.options.has_value());
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

TEST(SimOptionsTest, HelpIsAskedForAndExplainsWithExamples) {
    EXPECT_TRUE(Parse({"--help"}).showHelp);
    EXPECT_TRUE(Parse({"-h"}).showHelp);
    // The help text must show the option forms, the safety flag, examples and how to stop the
    // program.
    const std::string help = SimHelpText();
    for (const char* text : {"--count <n>", "--allow-non-loopback", "--swallow <n>",
                             "Examples:", "q58-sim --count 3", "Ctrl-C"}) {
        EXPECT_NE(help.find(text), std::string::npos) << text;
    }
}

// These arguments parse, but SafetyProblem must name the reason they could reach beyond the host.
// The cases are non-loopback addresses without the flag, destinations that are not a single host,
// and the flag used in the initial namespace.
TEST(SimOptionsTest, SafetyRefusesWhatCouldLeaveTheHost) {
    struct Case {
        QStringList arguments;
        const char* problem;
    };
    const Case cases[] = {
        {{"--address", "10.58.1.10"}, "need --allow-non-loopback"},
        {{"--status-to", "192.0.2.1"}, "need --allow-non-loopback"},
        {{"--status-to", "127.0.0.255"}, "is not a single host"},
        {{"--status-to", "255.255.255.255"}, "is not a single host"},
        {{"--status-to", "224.0.0.1"}, "is not a single host"},
        {{"--address", "127.0.0.60", "--allow-non-loopback"},
         "runs only inside a network namespace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = Parse(c.arguments);
        ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
        EXPECT_NE(SafetyProblem(*parsed.options).find(c.problem), std::string::npos)
            << SafetyProblem(*parsed.options);
    }
}

// A MAC is six two-digit hex bytes in either case, joined by one separator, '-' or ':', used
// throughout. Mixed separators, a short or long byte, a non-hex digit, spaces and the empty string
// are refused.
TEST(SimOptionsTest, AnyMacTextWithEitherSeparator) {
    EXPECT_EQ(ParseAnyMac("00-1b-21-0A-0b-FF"), (MacAddress{0x00, 0x1B, 0x21, 0x0A, 0x0B, 0xFF}));
    EXPECT_EQ(ParseAnyMac("02:51:58:00:00:01"), (MacAddress{0x02, 0x51, 0x58, 0, 0, 1}));
    for (const char* bad : {"", "02-51-58-00-00-0", "02-51-58:00-00-01", "02-51-58-00-00-0G",
                            "02 51 58 00 00 01", "02-51-58-00-00-011"}) {
        EXPECT_FALSE(ParseAnyMac(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace q58::sim
