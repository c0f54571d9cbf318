// q58-neighbour's command line and argument checks, without the kernel: every refusal with its
// exit status and message.

#include <gtest/gtest.h>
#include <linux/neighbour.h>

#include <ostream>
#include <string_view>
#include <variant>
#include <vector>

#include "neighbour/neighbour_rules.h"

namespace q58::neighbour {

// Lets gtest print a verdict in failures as its status number and quoted message; being in this
// namespace, it is found by argument-dependent lookup.
void PrintTo(const Verdict& verdict, std::ostream* out) {
    *out << static_cast<int>(verdict.status) << " \"" << verdict.message << "\"";
}

namespace {

// The bytes that both "02-51-58-10-00-01" and "02:51:58:10:00:01" must parse to.
constexpr MacAddress kMac = {0x02, 0x51, 0x58, 0x10, 0x00, 0x01};

// An accepted command line comes back as a default Verdict, so a parse that should have refused
// shows up in the failure as that default.
Verdict ParseRefusal(std::vector<std::string_view> arguments) {
    const auto parsed = ParseCommandLine(arguments);
    if (const Verdict* refused = std::get_if<Verdict>(&parsed)) {
        return *refused;
    }
    return {};
}

struct ParseCase {
    const char* name;
    std::vector<std::string_view> arguments;
    Status status;
    std::string message;
};

// Names the parameter in test output by its case name alone.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

// Built once; every usage refusal carries the whole usage text as its message.
const std::string kUsage = UsageText();

// Each case breaks one parse rule. The lifetime must lie within 1 to 30, and a leading "+" is
// refused. A 16-character name is longer than a Linux interface name can be. A control byte
// appears escaped in the message, as \x1b.
const ParseCase kParseCases[] = {
    {"Nothing", {}, Status::Usage, kUsage},
    {"UnknownCommand", {"add", "br0", "10.58.1.77", "02-51-58-10-00-01"}, Status::Usage, kUsage},
    {"CheckWithArgument", {"check", "br0"}, Status::Usage, kUsage},
    {"CleanWithArgument", {"clean", "--all"}, Status::Usage, kUsage},
    {"HoldTooFew", {"hold", "br0", "10.58.1.77"}, Status::Usage, kUsage},
    {"HoldTooMany", {"hold", "br0", "10.58.1.77", "02-51-58-10-00-01", "x"}, Status::Usage, kUsage},
    {"UnknownOption",
     {"hold", "br0", "10.58.1.77", "02-51-58-10-00-01", "--replace", "5"},
     Status::Usage,
     kUsage},
    {"LifetimeAboveTheMaximum",
     {"hold", "br0", "10.58.1.77", "02-51-58-10-00-01", "--lifetime", "31"},
     Status::Usage,
     "the lifetime is a whole number of seconds from 1 to 30"},
    {"LifetimeZero",
     {"hold", "br0", "10.58.1.77", "02-51-58-10-00-01", "--lifetime", "0"},
     Status::Usage,
     "the lifetime is a whole number of seconds from 1 to 30"},
    {"LifetimeNotANumber",
     {"hold", "br0", "10.58.1.77", "02-51-58-10-00-01", "--lifetime", "+5"},
     Status::Usage,
     "the lifetime is a whole number of seconds from 1 to 30"},
    {"InterfaceNameTooLong",
     {"hold", "abcdefghijklmnop", "10.58.1.77", "02-51-58-10-00-01"},
     Status::NoSuchInterface,
     "no interface is named 'abcdefghijklmnop'"},
    {"InterfaceNameWithSlash",
     {"hold", "../br0", "10.58.1.77", "02-51-58-10-00-01"},
     Status::NoSuchInterface,
     "no interface is named '../br0'"},
    {"InterfaceNameWithControlCharacters",
     {"hold", "br/\x1b[2J", "10.58.1.77", "02-51-58-10-00-01"},
     Status::NoSuchInterface,
     "no interface is named 'br/\\x1b[2J'"},
    {"EmptyInterfaceName",
     {"hold", "", "10.58.1.77", "02-51-58-10-00-01"},
     Status::NoSuchInterface,
     "no interface is named ''"},
    {"AddressWithFiveNumbers",
     {"hold", "br0", "10.58.1.77.1", "02-51-58-10-00-01"},
     Status::BadAddress,
     "'10.58.1.77.1' is not an IPv4 address"},
    {"AddressAboveByte",
     {"hold", "br0", "10.58.1.256", "02-51-58-10-00-01"},
     Status::BadAddress,
     "'10.58.1.256' is not an IPv4 address"},
    {"AddressAsHostName",
     {"hold", "br0", "receiver", "02-51-58-10-00-01"},
     Status::BadAddress,
     "'receiver' is not an IPv4 address"},
    {"MacTooShort",
     {"hold", "br0", "10.58.1.77", "02-51-58-10-00"},
     Status::BadMac,
     "'02-51-58-10-00' is not a MAC address (six hex pairs joined by - or :)"},
    {"MacWithMixedSeparators",
     {"hold", "br0", "10.58.1.77", "02-51:58-10-00-01"},
     Status::BadMac,
     "'02-51:58-10-00-01' is not a MAC address (six hex pairs joined by - or :)"},
    {"MacWithNonHexDigit",
     {"hold", "br0", "10.58.1.77", "02-51-58-10-00-0g"},
     Status::BadMac,
     "'02-51-58-10-00-0g' is not a MAC address (six hex pairs joined by - or :)"},
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, RefusesWithItsStatusAndMessage) {
    const ParseCase& c = GetParam();
    // The refusal must match both status and message.
    EXPECT_EQ(ParseRefusal(c.arguments), (Verdict{c.status, c.message}));
}

// Each instance is named after its case, so a failure names the rule it broke.
INSTANTIATE_TEST_SUITE_P(Neighbour, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCommandLine, AcceptsHoldWithEitherMacFormAndAShorterLifetime) {
    // Without --lifetime, a hold gets kMaxLifetimeSeconds.
    const std::vector<std::string_view> dashes = {"hold", "br0", "10.58.1.77", "02-51-58-10-00-01"};
    const auto parsed = ParseCommandLine(dashes);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
    EXPECT_EQ(std::get<CommandLine>(parsed).command, Command::Hold);
    EXPECT_EQ(std::get<CommandLine>(parsed).hold,
              (HoldRequest{"br0", {10, 58, 1, 77}, kMac, kMaxLifetimeSeconds}));

    const std::vector<std::string_view> colons = {
        "hold", "br0", "10.58.1.77", "02:51:58:10:00:01", "--lifetime", "5"};
    const auto short_lived = ParseCommandLine(colons);
    ASSERT_TRUE(std::holds_alternative<CommandLine>(short_lived));
    EXPECT_EQ(std::get<CommandLine>(short_lived).hold,
              (HoldRequest{"br0", {10, 58, 1, 77}, kMac, 5}));

    // Each of these commands stands alone; the parse cases show that any argument after check or
    // clean is a usage error.
    for (const auto& [word, command] :
         {std::pair{"check", Command::Check}, std::pair{"clean", Command::Clean},
          std::pair{"--help", Command::Help}, std::pair{"--version", Command::Version}}) {
        const std::vector<std::string_view> alone = {word};
        const auto line = ParseCommandLine(alone);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(line)) << word;
        EXPECT_EQ(std::get<CommandLine>(line).command, command) << word;
    }
}

// The console host of the test bed: br0 up with 10.58.1.1/24 and a second network 10.60.0.1/30,
// and another interface with 192.168.5.1.
HostState BedHost() {
    // br0 has two networks, so an address may lie on either. The own addresses include loopback
    // and another interface's address, which is how OwnAddressOfAnotherInterface is refused.
    HostState host;
    host.interface = InterfaceState{4, true, {{{10, 58, 1, 1}, 24}, {{10, 60, 0, 1}, 30}}};
    host.ownAddresses = {{127, 0, 0, 1}, {10, 58, 1, 1}, {10, 60, 0, 1}, {192, 168, 5, 1}};
    return host;
}

struct CheckCase {
    const char* name;
    Ipv4Address address;
    MacAddress mac;
    HostState host;
    Status status;
    std::string message;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

// The bed host with br0 down.
HostState Down() {
    HostState host = BedHost();
    host.interface->up = false;
    return host;
}

// A host where no interface of the requested name was found.
HostState NoInterface() {
    HostState host = BedHost();
    host.interface.reset();
    return host;
}

HostState WithPrefix(int prefixLength) {
    HostState host = BedHost();
    host.interface->addresses = {{{10, 58, 1, 1}, prefixLength}};
    return host;
}

const CheckCase kCheckCases[] = {
    {"HostAddress", {10, 58, 1, 77}, kMac, BedHost(), Status::Done, ""},
    {"HostOnTheSecondNetwork", {10, 60, 0, 2}, kMac, BedHost(), Status::Done, ""},
    {"HostOfASlash31", {10, 58, 1, 0}, kMac, WithPrefix(31), Status::Done, ""},
    {"NoSuchInterface",
     {10, 58, 1, 77},
     kMac,
     NoInterface(),
     Status::NoSuchInterface,
     "no interface is named 'br0'"},
    {"InterfaceDown",
     {10, 58, 1, 77},
     kMac,
     Down(),
     Status::InterfaceDown,
     "interface 'br0' is down"},
    {"ThisNetwork",
     {0, 0, 0, 5},
     kMac,
     BedHost(),
     Status::AddressNotUnicast,
     "0.0.0.5 is not a unicast host address"},
    {"Loopback",
     {127, 0, 0, 2},
     kMac,
     BedHost(),
     Status::AddressNotUnicast,
     "127.0.0.2 is not a unicast host address"},
    {"Multicast",
     {224, 0, 0, 251},
     kMac,
     BedHost(),
     Status::AddressNotUnicast,
     "224.0.0.251 is not a unicast host address"},
    {"LimitedBroadcast",
     {255, 255, 255, 255},
     kMac,
     BedHost(),
     Status::AddressNotUnicast,
     "255.255.255.255 is not a unicast host address"},
    {"OffTheInterface",
     {10, 59, 0, 5},
     kMac,
     BedHost(),
     Status::AddressOffInterface,
     "10.59.0.5 is on none of the IPv4 networks of interface 'br0'"},
    {"AnotherInterfacesNetwork",
     {192, 168, 5, 9},
     kMac,
     BedHost(),
     Status::AddressOffInterface,
     "192.168.5.9 is on none of the IPv4 networks of interface 'br0'"},
    {"NetworkAddress",
     {10, 58, 1, 0},
     kMac,
     BedHost(),
     Status::NetworkOrBroadcast,
     "10.58.1.0 is the network address of 10.58.1.0/24"},
    {"BroadcastAddress",
     {10, 58, 1, 255},
     kMac,
     BedHost(),
     Status::NetworkOrBroadcast,
     "10.58.1.255 is the broadcast address of 10.58.1.0/24"},
    {"BroadcastOfTheSlash30",
     {10, 60, 0, 3},
     kMac,
     BedHost(),
     Status::NetworkOrBroadcast,
     "10.60.0.3 is the broadcast address of 10.60.0.0/30"},
    {"BroadcastOfASlash20",
     {10, 58, 15, 255},
     kMac,
     WithPrefix(20),
     Status::NetworkOrBroadcast,
     "10.58.15.255 is the broadcast address of 10.58.0.0/20"},
    {"OwnAddress",
     {10, 58, 1, 1},
     kMac,
     BedHost(),
     Status::OwnAddress,
     "10.58.1.1 is an address of this host"},
    {"OwnAddressOfAnotherInterface",
     {192, 168, 5, 1},
     kMac,
     BedHost(),
     Status::OwnAddress,
     "192.168.5.1 is an address of this host"},
    {"MulticastMac",
     {10, 58, 1, 77},
     {0x01, 0x00, 0x5E, 0x00, 0x00, 0xFB},
     BedHost(),
     Status::MacNotUnicast,
     "01-00-5E-00-00-FB is not a unicast MAC address"},
    {"BroadcastMac",
     {10, 58, 1, 77},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     BedHost(),
     Status::MacNotUnicast,
     "FF-FF-FF-FF-FF-FF is not a unicast MAC address"},
    {"ZeroMac",
     {10, 58, 1, 77},
     {},
     BedHost(),
     Status::MacNotUnicast,
     "00-00-00-00-00-00 is not a unicast MAC address"},
};

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, GivesItsStatusAndMessage) {
    const CheckCase& c = GetParam();
    // The request sets only name, address and MAC; the lifetime plays no part in these checks.
    const HoldRequest request{"br0", c.address, c.mac};
    EXPECT_EQ(CheckRequest(request, c.host), (Verdict{c.status, c.message}));
}

INSTANTIATE_TEST_SUITE_P(Neighbour, CheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The mac is empty for a row with no link-layer address yet, as when an entry is still resolving;
// state holds the kernel's NUD flags.
struct ExistingCase {
    const char* name;
    std::optional<MacAddress> mac;
    std::uint16_t state;
    std::uint8_t protocol;
    Status status;
    std::string message;
};

void PrintTo(const ExistingCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr MacAddress kOtherMac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x09};

// An entry gives way when it is unresolved, failed, learnt for the same MAC, or permanent with
// kProtocolTag, even for another MAC. It is refused when learnt for another MAC, or permanent
// without the tag (protocol 0 or 4). A NOARP entry is refused even when tagged, so the tag counts
// only on a permanent entry.
const ExistingCase kExistingCases[] = {
    {"StillResolving", std::nullopt, NUD_INCOMPLETE, 0, Status::Done, ""},
    {"Failed", kOtherMac, NUD_FAILED, 0, Status::Done, ""},
    {"LearntForTheSameMac", kMac, NUD_REACHABLE, 0, Status::Done, ""},
    {"StaleForTheSameMac", kMac, NUD_STALE, 0, Status::Done, ""},
    {"LeftoverOfOurs", kOtherMac, NUD_PERMANENT, kProtocolTag, Status::Done, ""},
    {"LearntForAnotherMac", kOtherMac, NUD_REACHABLE, 0, Status::EntryExists,
     "10.58.1.77 on 'br0' is in use: the host has learnt it for 02-00-00-00-00-09; it stays"},
    {"StaleForAnotherMac", kOtherMac, NUD_STALE, 0, Status::EntryExists,
     "10.58.1.77 on 'br0' is in use: the host has learnt it for 02-00-00-00-00-09; it stays"},
    {"SomeoneElsesStaticForTheSameMac", kMac, NUD_PERMANENT, 0, Status::EntryExists,
     "10.58.1.77 on 'br0' has a static entry for 02-51-58-10-00-01 that q58-neighbour did not "
     "make; it stays"},
    {"SomeoneElsesStaticForAnotherMac", kOtherMac, NUD_PERMANENT, 4, Status::EntryExists,
     "10.58.1.77 on 'br0' has a static entry for 02-00-00-00-00-09 that q58-neighbour did not "
     "make; it stays"},
    {"NoArpEntry", kOtherMac, NUD_NOARP, kProtocolTag, Status::EntryExists,
     "10.58.1.77 on 'br0' has a static entry for 02-00-00-00-00-09 that q58-neighbour did not "
     "make; it stays"},
};

class ExistingTest : public ::testing::TestWithParam<ExistingCase> {};

TEST_P(ExistingTest, GivesWayOnlyWhereItMay) {
    const ExistingCase& c = GetParam();
    const HoldRequest request{"br0", {10, 58, 1, 77}, kMac};
    // The row is for the same address as the request, so only its MAC, state and protocol decide.
    const NeighbourRow existing{4, request.address, c.mac, c.state, c.protocol};
    EXPECT_EQ(CheckExisting(request, existing), (Verdict{c.status, c.message}));
}

INSTANTIATE_TEST_SUITE_P(Neighbour, ExistingTest, ::testing::ValuesIn(kExistingCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace q58::neighbour
