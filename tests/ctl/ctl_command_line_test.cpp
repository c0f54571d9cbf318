/*
 * Checks ParseCommandLine on argument vectors without starting any process. A successful parse
 * yields a request that carries the command, the optional receiver and each option's raw word, and
 * options not given stay empty so they remain distinct from given ones. A refused parse has no
 * request, exit status 2, and an error that begins with the program name and points to the
 * matching help. Help and version also yield no request, but they exit 0, leave the error empty
 * and put their text in output.
 */
#include "ctl/ctl_command_line.h"
#include "formats/version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace q58::ctl {
namespace {

// Takes the vector by value and inserts q58ctl as argument zero, as the program would receive it,
// so each case lists only what follows the program name.
ParsedCommandLine Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "q58ctl");
    return ParseCommandLine(arguments);
}

TEST(CtlCommandLine, ReadsEachCommandWithItsReceiverAndOptions) {
    struct Case {
        std::vector<std::string> arguments;
        Command command;
        std::optional<std::string> receiver;
    };
    // Two-word commands such as pids get and dvb-mac set map to separate Command values; move's
    // MAC and IP do not fill the receiver field, so it stays empty like list's.
    const Case cases[] = {
        {{"list"}, Command::List, std::nullopt},
        {{"detect", "--save"}, Command::Detect, std::nullopt},
        {{"status"}, Command::Status, std::nullopt},
        {{"status", "02-51-58-00-00-01", "--watch"}, Command::Status, "02-51-58-00-00-01"},
        {{"set-network", "1", "--ip", "10.0.0.5"}, Command::SetNetwork, "1"},
        {{"set-rf", "--frequency", "1300"}, Command::SetRf, std::nullopt},
        {{"pids", "get", "127.0.0.61"}, Command::PidsGet, "127.0.0.61"},
        {{"pids", "set", "0", "100", "0x101"}, Command::PidsSet, "0"},
        {{"save", "selected", "a.Q58"}, Command::Save, "selected"},
        {{"load", "0", "/dev/null"}, Command::Load, "0"},
        {{"reset", "2"}, Command::Reset, "2"},
        {{"move", "02-51-58-00-00-01", "10.0.0.9"}, Command::Move, std::nullopt},
        {{"dvb-mac", "get"}, Command::DvbMacGet, std::nullopt},
        {{"dvb-mac", "set", "--mode", "dynamic"}, Command::DvbMacSet, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ParsedCommandLine parsed = Parse(c.arguments);
        // On failure the parser's error is printed, so a case that should parse shows why it did
        // not.
        ASSERT_TRUE(parsed.request) << parsed.error;
        EXPECT_EQ(parsed.request->command, c.command);
        EXPECT_EQ(parsed.request->receiver, c.receiver);
    }
}

TEST(CtlCommandLine, KeepsWhichOptionsWereGivenAndReadsTheirWords) {
    // Values stay as the words given, so 27.5 is kept as text and no range check is made here; on,
    // off, high and the polarity word become booleans, with right giving horizontal false.
    const auto rf = Parse({"set-rf", "--symbol-rate", "27.5", "--lnb", "off", "--polarity", "right",
                           "--band", "high", "--json"});
    ASSERT_TRUE(rf.request) << rf.error;
    EXPECT_EQ(rf.request->rf.symbolRate, "27.5");
    EXPECT_FALSE(rf.request->rf.frequency) << "not given: the dialog's value stays";
    EXPECT_EQ(rf.request->rf.lnbPower, false);
    EXPECT_EQ(rf.request->rf.horizontal, false);
    EXPECT_EQ(rf.request->rf.highBand, true);
    EXPECT_TRUE(rf.request->json);

    // --igmp on sets true, and --ip, not given, leaves ip empty.
    const auto network =
        Parse({"set-network", "--gateway", "10.0.0.1", "--igmp", "on", "--status-port", "0x2075"});
    ASSERT_TRUE(network.request) << network.error;
    EXPECT_EQ(network.request->network.gateway, "10.0.0.1");
    EXPECT_EQ(network.request->network.statusPort, "0x2075");
    EXPECT_EQ(network.request->network.igmp, true);
    EXPECT_FALSE(network.request->network.ip);

    // --add and --remove may repeat and keep their order; --retries is read as a number and --yes
    // as a flag alongside --clear.
    const auto pids = Parse({"pids", "set", "1", "--clear", "--add", "100", "--add", "200",
                             "--remove", "300", "--retries", "2", "--yes"});
    ASSERT_TRUE(pids.request) << pids.error;
    EXPECT_TRUE(pids.request->pids.clear);
    EXPECT_EQ(pids.request->pids.add, (std::vector<std::string>{"100", "200"}));
    EXPECT_EQ(pids.request->pids.remove, (std::vector<std::string>{"300"}));
    EXPECT_EQ(pids.request->retries, 2u);
    EXPECT_TRUE(pids.request->yes);
}

TEST(CtlCommandLine, RefusesWhatItCannotReadWithTheUsageStatusAndAHint) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    // The cases cover a missing subcommand, an extra positional, a word outside an option's
    // choices, an option with no value, pids set with nothing to do, missing required positionals,
    // an unreadable retries count, a mode in the wrong case and an unknown option.
    const Case cases[] = {
        {{}, "A subcommand is required\nTry 'q58ctl --help'."},
        {{"status", "1", "2"}, "Try 'q58ctl status --help'."},
        {{"set-rf", "--lnb", "maybe"}, "--lnb: maybe not in {on,off}"},
        {{"set-rf", "--polarity"}, "Try 'q58ctl set-rf --help'."},
        {{"pids", "set", "1"}, "pids set needs PIDs, --clear, --add or --remove"},
        {{"pids", "set"}, "RECEIVER is required\nTry 'q58ctl pids set --help'."},
        {{"pids", "get", "--retries", "x"}, "Try 'q58ctl pids get --help'."},
        {{"save", "1"}, "FILE is required"},
        {{"move", "02-51-58-00-00-01"}, "IP is required"},
        {{"dvb-mac", "set", "--mode", "Static"}, "--mode: Static not in"},
        {{"list", "--frobnicate"}, "--frobnicate"},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.request);
        EXPECT_EQ(parsed.exitStatus, 2);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        // rfind from position 0 tests that the error starts with the q58ctl prefix.
        EXPECT_EQ(parsed.error.rfind("q58ctl: ", 0), 0u) << parsed.error;
    }
}

TEST(CtlCommandLine, EveryCommandHasItsOwnHelp) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<const char*> mentions;
    };
    // Each case names words that must appear as substrings of the help output.
    const Case cases[] = {
        {{"--help"}, {"Usage: q58ctl", "set-network", "dvb-mac", "Exit status"}},
        {{"list", "--help"}, {"Usage: q58ctl list", "--json", "--data-dir"}},
        {{"detect", "--help"}, {"--save"}},
        {{"status", "--help"}, {"Usage: q58ctl status", "RECEIVER", "--watch"}},
        {{"set-network", "--help"},
         {"--ip", "--mask", "--gateway", "--status-dest", "--status-port", "--dest-port",
          "--igmp on|off"}},
        {{"set-rf", "--help"},
         {"--symbol-rate", "--frequency", "--lnb on|off", "--polarity", "--band high|low"}},
        {{"pids", "set", "--help"},
         {"Usage: q58ctl pids set", "--clear", "--add", "--remove", "--retries", "--yes"}},
        {{"pids", "get", "--help"}, {"Usage: q58ctl pids get", "--retries"}},
        {{"save", "--help"}, {"FILE", "--yes"}},
        {{"load", "--help"}, {"FILE"}},
        {{"reset", "--help"}, {"RECEIVER"}},
        {{"move", "--help"}, {"MAC", "IP", "q58-neighbour"}},
        {{"dvb-mac", "set", "--help"}, {"--mode", "--static-mac", "--hub"}},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        EXPECT_FALSE(parsed.request);
        EXPECT_EQ(parsed.exitStatus, 0);
        EXPECT_TRUE(parsed.error.empty());
        for (const char* mention : c.mentions) {
            EXPECT_NE(parsed.output.find(mention), std::string::npos) << mention << " in\n"
                                                                      << parsed.output;
        }
    }
}

TEST(CtlCommandLine, TheVersionIsShownWithoutACommand) {
    // Both spellings print the program name, the version and a newline, and exit 0 without needing
    // a command.
    for (const char* flag : {"--version", "-v"}) {
        const ParsedCommandLine parsed = Parse({flag});
        EXPECT_FALSE(parsed.request) << flag;
        EXPECT_EQ(parsed.exitStatus, 0);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        EXPECT_EQ(parsed.output, std::string("q58ctl ") + kVersion + "\n");
    }
}

}  // namespace
}  // namespace q58::ctl
