/*
 * Turns the simulator's command line into SimOptions and judges whether those options may run.
 * Parser holds the option definitions shared by help and parsing, and Reader reads values against
 * ranges while keeping only the first complaint. ParseSimCommandLine fills one base ReceiverState
 * from the options, then copies it once per address with the MAC and DVB MAC stepped by the
 * receiver's index. If any reader failed, it returns the error instead of the options.
 * SafetyProblem is a separate check of the finished options against the loopback and namespace
 * rules.
 */
#include "q58sim/sim_options.h"

#include <QCommandLineParser>
#include <algorithm>
#include <cmath>

#include "q58sim/network_guard.h"

namespace q58::sim {
namespace {

// SimHelpText appends this after Qt's generated option list.
constexpr const char* kExamples = R"(
Each receiver listens for commands on ports 6517, 6531, 6519 and 39321 of its own address,
echoes every command from the port it came to, and sends its 138-byte status datagram to the
status destination. It logs one line per command received and per setting applied. Stop it with
Ctrl-C.

Examples:
  q58-sim
      One receiver at 127.0.0.51 reporting to 127.0.0.1:6516 every 200 ms.
  q58-sim --count 3 --status-port 8309
      Three receivers at 127.0.0.51..53 with MACs 02-51-58-00-00-01..03.
  q58-sim --address 127.0.0.60 --address 127.0.0.70 --period 100 --steady
      Two receivers reporting their set values exactly, ten times a second.
  q58-sim --delay 1500 --swallow 2
      A receiver whose replies are too late for the console, and whose first two are lost.
  ip netns exec lab q58-sim --allow-non-loopback --address 10.58.1.10 --status-to 10.58.1.1
      A receiver on a namespace's own network (needs a namespace other than the initial one).
)";

// Holds every option definition together with the parser they are registered with, so the help
// text and parsing always list the same options; a fresh one is built per call.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{"h", "help"}, "Show this help."};
    QCommandLineOption address{"address",
                               "Own address of a receiver; repeat for several receivers "
                               "(default 127.0.0.51).",
                               "ip"};
    QCommandLineOption count{"count",
                             "Run n receivers on consecutive addresses from one --address "
                             "(default 1, at most 64).",
                             "n"};
    QCommandLineOption mac{"mac",
                           "MAC of the first receiver; the others count up from it "
                           "(default 02-51-58-00-00-01). Another prefix makes a foreign device.",
                           "mac"};
    QCommandLineOption statusTo{"status-to", "Status destination address (default 127.0.0.1).",
                                "ip"};
    QCommandLineOption statusPort{"status-port", "Status destination port (default 6516).", "port"};
    QCommandLineOption period{"period", "Status period, at least 10 (default 200).", "ms"};
    QCommandLineOption mask{"mask", "Subnet mask (default 255.255.255.0).", "ip"};
    QCommandLineOption gateway{"gateway", "Default gateway (default 0.0.0.0).", "ip"};
    QCommandLineOption destUdpPort{"dest-udp-port", "Destination UDP port setting (default 9001).",
                                   "port"};
    QCommandLineOption igmp{"igmp", "Report IGMP filtering as enabled."};
    QCommandLineOption symbolRate{"symbol-rate", "Symbol rate (default 27.5).", "Msym/s"};
    QCommandLineOption frequency{"frequency", "L-band frequency (default 1234.5).", "MHz"};
    QCommandLineOption lnbOff{"lnb-off", "LNB power off: no signal."};
    QCommandLineOption horizontal{"horizontal", "Polarity horizontal/left."};
    QCommandLineOption highBand{"high-band", "High band."};
    QCommandLineOption pids{
        "pids", "PID table, with MPE flags (default 256,257; 'none' for empty).", "list"};
    QCommandLineOption steady{"steady",
                              "Report the set values exactly: no drift of signal, lock, "
                              "bit error rate and counters."};
    QCommandLineOption seed{"seed", "Seed of the drift (default 58).", "n"};
    QCommandLineOption resetPause{"reset-pause",
                                  "Silence after a reset before the defaults come back "
                                  "(default 2000).",
                                  "ms"};
    QCommandLineOption swallow{"swallow", "Fault: lose the next n commands.", "n"};
    QCommandLineOption corrupt{"corrupt", "Fault: change one byte of the next n replies.", "n"};
    QCommandLineOption shortReplies{"short", "Fault: cut one byte off the next n replies.", "n"};
    QCommandLineOption longReplies{"long", "Fault: add one byte to the next n replies.", "n"};
    QCommandLineOption delay{"delay", "Fault: answer every command this late.", "ms"};
    QCommandLineOption otherPort{"other-port", "Fault: answer from another port."};
    QCommandLineOption ignore{"ignore",
                              "Fault: echo but do not apply network, rf or pids settings "
                              "(repeatable).",
                              "what"};
    QCommandLineOption netCode{"net-code", "Fault: report this netCode instead of the one set.",
                               "n"};
    QCommandLineOption flipIgmp{"flip-igmp", "Fault: report the opposite IGMP setting."};
    QCommandLineOption rfOffset{"rf-offset",
                                "Fault: report symbol rate and frequency off by these amounts "
                                "(ksym/s,100 kHz units).",
                                "sr,f"};
    QCommandLineOption stripMpe{"strip-mpe",
                                "Fault: store uploaded tables without the first PID's MPE flag."};
    QCommandLineOption statusSize{"status-size", "Fault: send status datagrams of this length.",
                                  "bytes"};
    QCommandLineOption allowNonLoopback{
        "allow-non-loopback",
        "Allow addresses outside 127.0.0.0/8. Refused unless the process runs in a network "
        "namespace other than the initial one."};
    QCommandLineOption duration{"duration", "Stop after this many seconds (default: never).", "s"};

    Parser() {
        parser.setApplicationDescription(
            "Simulated Q58 satellite data receivers for testing the "
            "Q58 Management Console without hardware.");
        parser.addOptions({help,        address,      count,
                           mac,         statusTo,     statusPort,
                           period,      mask,         gateway,
                           destUdpPort, igmp,         symbolRate,
                           frequency,   lnbOff,       horizontal,
                           highBand,    pids,         steady,
                           seed,        resetPause,   swallow,
                           corrupt,     shortReplies, longReplies,
                           delay,       otherPort,    ignore,
                           netCode,     flipIgmp,     rfOffset,
                           stripMpe,    statusSize,   allowNonLoopback,
                           duration});
    }
};

// Collects the first error; every reader returns a usable value either way.
class Reader {
public:
    explicit Reader(const QCommandLineParser& parser) : parser_(parser) {}

    // Returns the fallback both when the option is absent and when it is invalid, but only the
    // invalid case records an error; for example, --period 5 is refused against 10..3600000 and
    // the error names that range.
    std::uint32_t Number(const QCommandLineOption& option, std::uint32_t fallback,
                         std::uint32_t low, std::uint32_t high) {
        if (!parser_.isSet(option)) {
            return fallback;
        }
        bool ok = false;
        const qulonglong value = parser_.value(option).toULongLong(&ok);
        if (!ok || value < low || value > high) {
            Fail("--" + Name(option) + " takes a number from " + std::to_string(low) + " to " +
                 std::to_string(high));
            return fallback;
        }
        return static_cast<std::uint32_t>(value);
    }

    double Decimal(const QCommandLineOption& option, double fallback, double low, double high) {
        if (!parser_.isSet(option)) {
            return fallback;
        }
        bool ok = false;
        const double value = parser_.value(option).toDouble(&ok);
        // The range test is negated so that NaN, which fails every comparison, is refused as well.
        if (!ok || !(value >= low && value <= high)) {
            Fail("--" + Name(option) + " takes a value from " + Trimmed(low) + " to " +
                 Trimmed(high));
            return fallback;
        }
        return value;
    }

    // On bad text, this records the error and returns a zeroed address; the caller's result is
    // discarded once any error exists.
    Ipv4Address Address(const QString& text, const QCommandLineOption& option) {
        const auto address = ParseIpv4Text(text.toStdString());
        if (!address) {
            Fail("--" + Name(option) + ": '" + text.toStdString() + "' is not an IPv4 address");
            return {};
        }
        return *address;
    }

    Ipv4Address Address(const QCommandLineOption& option, const Ipv4Address& fallback) {
        return parser_.isSet(option) ? Address(parser_.value(option), option) : fallback;
    }

    // Later failures are ignored, so the user sees the first problem in the order the code reads
    // the options.
    void Fail(const std::string& error) {
        if (error_.empty()) {
            error_ = error;
        }
    }
    const std::string& error() const { return error_; }

private:
    // The last name is the long one: for the help option, named h and help, this gives help.
    static std::string Name(const QCommandLineOption& option) {
        return option.names().last().toStdString();
    }
    // Prints three decimals, then strips trailing zeros and a bare point: 27.5 becomes 27.5, 1.0
    // becomes 1 and 2150 becomes 2150.
    static std::string Trimmed(double value) {
        QString text = QString::number(value, 'f', 3);
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
        return text.toStdString();
    }

    // The parser is borrowed, so the Reader must not outlive it.
    const QCommandLineParser& parser_;
    std::string error_;
};

std::optional<PidTable> ParsePids(const QString& text) {
    // Starts from a default receiver's table to keep its header, with every entry reset; 'none'
    // returns the table in that state.
    PidTable table = ReceiverState{}.pidTable;
    table.entries = {};
    if (text == "none") {
        return table;
    }
    // Empty pieces are skipped, so '256,,257,' gives two PIDs; more items than the table has
    // entries is refused.
    const QStringList items = text.split(',', Qt::SkipEmptyParts);
    if (items.isEmpty() || items.size() > static_cast<qsizetype>(kPidEntryCount)) {
        return std::nullopt;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        bool ok = false;
        const uint pid = items[i].trimmed().toUInt(&ok);
        // One bad item refuses the whole list.
        if (!ok || pid >= kPidWordEmpty) {
            return std::nullopt;
        }
        // Each given PID is stored in order with the MPE flag set, and the remaining entries stay
        // reset.
        table.entries[static_cast<std::size_t>(i)].pidWord =
            static_cast<std::uint16_t>(kPidWordMpeFlag | pid);
    }
    return table;
}

Ipv4Address Plus(Ipv4Address address, std::size_t step) {
    std::uint32_t value = (std::uint32_t{address[0]} << 24) | (std::uint32_t{address[1]} << 16) |
                          (std::uint32_t{address[2]} << 8) | address[3];
    value += static_cast<std::uint32_t>(step);
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

MacAddress Plus(MacAddress mac, std::size_t step) {
    // Only the last three bytes count up, with carry, so the first three stay as given:
    // 02-51-58-00-00-FF plus 2 is 02-51-58-00-01-01, and a carry out of the fourth byte is
    // dropped.
    for (std::size_t i = mac.size(); i-- > 3 && step > 0;) {
        const std::size_t sum = mac[i] + step;
        mac[i] = static_cast<std::uint8_t>(sum);
        step = sum >> 8;
    }
    return mac;
}

}  // namespace

// Accepts exactly six two-digit hex bytes in either case, all separated by the same character,
// which must be '-' or ':'; mixed separators are refused because each one is compared with the
// first.
std::optional<MacAddress> ParseAnyMac(std::string_view text) {
    if (text.size() != 17) {
        return std::nullopt;
    }
    const char separator = text[2];
    if (separator != '-' && separator != ':') {
        return std::nullopt;
    }
    MacAddress mac{};
    for (std::size_t i = 0; i < mac.size(); ++i) {
        if (i > 0 && text[3 * i - 1] != separator) {
            return std::nullopt;
        }
        std::uint8_t value = 0;
        for (std::size_t k = 0; k < 2; ++k) {
            const char c = text[3 * i + k];
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                return std::nullopt;
            }
            // There are two digits per byte, high digit first: 'A5' gives 10*16+5 = 165.
            value = static_cast<std::uint8_t>(value * 16 + digit);
        }
        mac[i] = value;
    }
    return mac;
}

// Uses the same Parser as parsing, so the help lists exactly the accepted options.
std::string SimHelpText() {
    Parser p;
    return p.parser.helpText().toStdString() + kExamples;
}

// Qt parse errors, then help, then stray positional arguments each return at once; otherwise every
// option is read, and range errors surface only at the end.
ParsedCommandLine ParseSimCommandLine(const QStringList& arguments) {
    ParsedCommandLine result;
    Parser p;
    if (!p.parser.parse(arguments)) {
        result.error = p.parser.errorText().toStdString();
        return result;
    }
    if (p.parser.isSet(p.help)) {
        result.showHelp = true;
        return result;
    }
    // Positional arguments are refused, and only the first one is named.
    if (!p.parser.positionalArguments().isEmpty()) {
        result.error =
            "unexpected argument '" + p.parser.positionalArguments().first().toStdString() + "'";
        return result;
    }
    Reader read(p.parser);
    SimOptions options;
    ReceiverState base;

    const QStringList addressTexts = p.parser.values(p.address);
    // An absent or invalid --count leaves 1, so no extra addresses are derived.
    const std::uint32_t count =
        read.Number(p.count, 1, 1, static_cast<std::uint32_t>(kMaxReceivers));
    // Several --address options together with --count are refused, though the addresses are still
    // collected so the remaining reads carry on.
    if (addressTexts.size() > 1 && p.parser.isSet(p.count)) {
        read.Fail("--count goes with a single --address");
    }
    if (addressTexts.size() > static_cast<qsizetype>(kMaxReceivers)) {
        read.Fail("at most " + std::to_string(kMaxReceivers) + " receivers");
    }
    std::vector<Ipv4Address> addresses;
    for (const QString& text : addressTexts) {
        addresses.push_back(read.Address(text, p.address));
    }
    if (addresses.empty()) {
        addresses.push_back(base.address());
    }
    // Only a single address is expanded; with several, each address becomes one receiver.
    if (addresses.size() == 1) {
        for (std::size_t i = 1; i < count; ++i) {
            addresses.push_back(Plus(addresses.front(), i));
        }
    }

    // A bad value keeps the default MAC and records the error.
    if (p.parser.isSet(p.mac)) {
        const auto mac = ParseAnyMac(p.parser.value(p.mac).toStdString());
        if (!mac) {
            read.Fail("--mac takes six hex bytes like 02-51-58-00-00-01");
        } else {
            base.mac = *mac;
        }
    }
    // Each network and RF setting goes into the base state shared by all receivers.
    base.network.statusDestIp = read.Address(p.statusTo, base.network.statusDestIp);
    base.network.statusDestPort = static_cast<std::uint16_t>(
        read.Number(p.statusPort, base.network.statusDestPort, 1, 65535));
    base.network.subnetMask = read.Address(p.mask, base.network.subnetMask);
    base.network.defaultGateway = read.Address(p.gateway, base.network.defaultGateway);
    base.network.destUdpPort =
        static_cast<std::uint16_t>(read.Number(p.destUdpPort, base.network.destUdpPort, 0, 65535));
    if (p.parser.isSet(p.igmp)) {
        base.network.options |= kOptionIgmpFilter;
    }
    // The symbol rate in Msym/s, from 1 to 45, and the L-band frequency in MHz, from 950 to 2150,
    // are converted into the receiver's units by EncodeSymbolRate and EncodeFrequency.
    base.rf.symbolRate = EncodeSymbolRate(read.Decimal(p.symbolRate, 27.5, 1.0, 45.0));
    base.rf.frequency =
        EncodeFrequency(static_cast<float>(read.Decimal(p.frequency, 1234.5, 950.0, 2150.0)));
    // LNB power is on unless --lnb-off is given; the polarity and band flags are added only when
    // asked for.
    base.rf.flags = static_cast<std::uint8_t>((p.parser.isSet(p.lnbOff) ? 0 : kLnbPowerOn) |
                                              (p.parser.isSet(p.horizontal) ? kLnbHorizontal : 0) |
                                              (p.parser.isSet(p.highBand) ? kLnbHighBand : 0));
    // --pids none gives a valid empty table, and anything ParsePids refuses records an error.
    if (p.parser.isSet(p.pids)) {
        if (const auto table = ParsePids(p.parser.value(p.pids))) {
            base.pidTable = *table;
        } else {
            read.Fail("--pids takes up to 16 PIDs from 0 to 8190, comma separated, or 'none'");
        }
    }

    options.statusPeriodMs = read.Number(p.period, 200, 10, 3600000);
    options.resetPauseMs = read.Number(p.resetPause, 2000, 0, 600000);
    // Drift is on by default, and --steady turns it off.
    options.moving = !p.parser.isSet(p.steady);
    options.seed = read.Number(p.seed, 58, 0, 0xFFFFFFFFu);
    options.allowNonLoopback = p.parser.isSet(p.allowNonLoopback);
    // Zero, the default, means there is no time limit.
    options.durationSeconds = read.Number(p.duration, 0, 0, 86400 * 365);

    ReceiverFaults& faults = options.faults;
    // The fault counters and flags go into options.faults, which main copies into every receiver.
    faults.swallowReplies = read.Number(p.swallow, 0, 0, 1000000);
    faults.corruptReplies = read.Number(p.corrupt, 0, 0, 1000000);
    faults.shortReplies = read.Number(p.shortReplies, 0, 0, 1000000);
    faults.longReplies = read.Number(p.longReplies, 0, 0, 1000000);
    faults.replyDelayMs = read.Number(p.delay, 0, 0, 60000);
    faults.replyFromOtherPort = p.parser.isSet(p.otherPort);
    for (const QString& what : p.parser.values(p.ignore)) {
        if (what == "network") {
            faults.ignoreNetworkSettings = true;
        } else if (what == "rf") {
            faults.ignoreRfSettings = true;
        } else if (what == "pids") {
            faults.ignorePidUpload = true;
        } else {
            read.Fail("--ignore takes network, rf or pids");
        }
    }
    // The fallback 5 is returned only together with a recorded error, so it never reaches a
    // running receiver.
    if (p.parser.isSet(p.netCode)) {
        faults.reportedNetCode = static_cast<std::uint8_t>(read.Number(p.netCode, 5, 0, 255));
    }
    faults.flipIgmpReport = p.parser.isSet(p.flipIgmp);
    if (p.parser.isSet(p.rfOffset)) {
        // The split keeps empty parts, so '10,' gives an empty second part that fails toInt and is
        // refused; anything other than two parts leaves both ok flags false and fails too.
        const QStringList parts = p.parser.value(p.rfOffset).split(',');
        bool okRate = false;
        bool okFrequency = false;
        if (parts.size() == 2) {
            faults.symbolRateOffset = parts[0].toInt(&okRate);
            faults.frequencyOffset = parts[1].toInt(&okFrequency);
        }
        if (!okRate || !okFrequency) {
            read.Fail("--rf-offset takes two whole numbers like 10,-5");
        }
    }
    faults.stripMpeFlag = p.parser.isSet(p.stripMpe);
    // The default of 138 is the full status length given in the help text, so without
    // --status-size the datagrams are unchanged.
    faults.statusLength = read.Number(p.statusSize, 138, 0, 1472);

    // Receiver i is the base state with address i, and with its MAC and DVB MAC both stepped by i;
    // this runs even after an error, and the receivers are then discarded along with the options.
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        ReceiverState state = base;
        state.address() = addresses[i];
        state.mac = Plus(base.mac, i);
        state.dvbMac = Plus(base.dvbMac, i);
        options.receivers.push_back(state);
    }
    if (!read.error().empty()) {
        result.error = read.error();
        return result;
    }
    result.options = std::move(options);
    return result;
}

// Returns the first problem found, or an empty string when the options may run. For each receiver,
// the status destination must not be a zero, broadcast or multicast address as judged against the
// receiver's own address and mask. The receiver's own address must be usable, and both addresses
// must be loopback unless non-loopback is allowed.
std::string SafetyProblem(const SimOptions& options) {
    for (const ReceiverState& state : options.receivers) {
        const Ipv4Address& destination = state.network.statusDestIp;
        if (!IsUnicastDestination(destination, state.address(), state.network.subnetMask)) {
            return "status destination " + FormatIpv4(destination) +
                   " is not a single host; the simulator never broadcasts";
        }
        if (!IsUnicastDestination(state.address(), state.address(), {255, 255, 255, 255}) ||
            state.address()[0] == 0) {
            return FormatIpv4(state.address()) + " cannot be a receiver's address";
        }
        const bool local = IsLoopback(state.address()) && IsLoopback(destination);
        if (!local && !options.allowNonLoopback) {
            return "addresses outside 127.0.0.0/8 need --allow-non-loopback (" +
                   FormatIpv4(state.address()) + " to " + FormatIpv4(destination) + ")";
        }
    }
    // This is checked once for the whole process: the calling thread's namespace must be proven
    // not to be the initial one, and failing to learn it counts as initial.
    if (options.allowNonLoopback) {
        const auto ns = NamespaceOfThread();
        if (!ns || !IsOutsideInitialNamespace(*ns)) {
            return "--allow-non-loopback runs only inside a network namespace other than the "
                   "initial one (for example under 'ip netns exec')";
        }
    }
    return {};
}

}  // namespace q58::sim
