/*
 * Builds the q58ctl command tree with CLI11 and turns an argument vector into a ParsedCommandLine
 * holding either text to print (help, version or a usage error) or a Request. Options write
 * straight into request_ or into staging strings; after a successful parse, Parse copies the
 * chosen command, the given word and text options and the RECEIVER into request_, so options not
 * given stay empty. The CLI11 options hold pointers into the CommandLine's own members, so each
 * instance serves one parse.
 */
#include "ctl/ctl_command_line.h"

#include <CLI/CLI.hpp>
#include <deque>
#include <memory>

#include "ctl/exit_codes.h"
#include "formats/version.h"

namespace q58::ctl {
namespace {

constexpr const char* kProgram = "q58ctl";

constexpr const char* kReceiverHelp =
    "the receiver: its MAC (02-51-58-00-00-01), its address, its index in the device list, "
    "or 'selected'; without it the list's selected receiver";

constexpr const char* kFooter =
    "RECEIVER is a MAC address, an IPv4 address, an index of the device list or 'selected'.\n"
    "Exit status: 0 done (read, or applied and confirmed), 1 a file or the store failed,\n"
    "2 usage error or unknown receiver, 3 input refused (nothing sent), 4 no answer,\n"
    "5 sent but not confirmed, 6 no fresh status, 7 status ports held by another program.\n"
    "Run 'q58ctl COMMAND --help' for a command's options; see q58ctl(1).";

using Words = std::vector<std::pair<std::string, bool>>;

// Each word maps to the bool stored in its target; polarity has two words for each value.
const Words kOnOff = {{"on", true}, {"off", false}};
const Words kPolarity = {
    {"horizontal", true}, {"vertical", false}, {"left", true}, {"right", false}};
const Words kBand = {{"high", true}, {"low", false}};

// An option whose absence matters: its text is taken into the request only when it was given.
struct TextOption {
    CLI::Option* option = nullptr;
    std::string text;
    // Points into request_; set from text only when the option was given.
    std::optional<std::string>* target = nullptr;
};

// One of a few words, read into a flag once the command line has been parsed.
struct WordOption {
    CLI::Option* option = nullptr;
    std::string text;
    const Words* words = nullptr;
    // Points into request_; set to the value of the word matching text, and left empty when the
    // option was absent.
    std::optional<bool>* target = nullptr;
};

// Joins the words with "|" for the help's type name, e.g. kOnOff gives "on|off".
std::string WordsOf(const Words& words) {
    std::string joined;
    for (const auto& [word, value] : words) {
        joined += (joined.empty() ? "" : "|") + word;
    }
    return joined;
}

class CommandLine {
public:
    CommandLine() : app_("Manage Q58 satellite data receivers from a shell.", kProgram) {
        // A bare "q58ctl" with no command is a parse error and so a usage error.
        app_.require_subcommand(1);
        app_.set_version_flag("-v,--version", std::string(kProgram) + " " + kVersion,
                              "Show the version and end.");
        app_.footer(kFooter);
        app_.get_formatter()->column_width(34);
        AddList();
        AddDetect();
        AddStatus();
        AddSetNetwork();
        AddSetRf();
        AddPids();
        AddFileCommands();
        AddReset();
        AddMove();
        AddDvbMac();
        AddMonitor();
    }

    ParsedCommandLine Parse(const std::vector<std::string>& arguments) {
        // The pointers borrow from arguments, which outlives the parse; as with main's argv, the
        // first element is taken as the program name.
        std::vector<const char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(argument.c_str());
        }
        ParsedCommandLine parsed;
        try {
            app_.parse(static_cast<int>(argv.size()), argv.data());
        } catch (const CLI::CallForHelp&) {
            // Help for the innermost command named, prefixed with its parents' path; the top level
            // gets its own help.
            CLI::App* command = Deepest();
            parsed.output =
                command == &app_ ? app_.help() : command->help(PathOf(command->get_parent()));
            return parsed;
        } catch (const CLI::CallForAllHelp&) {
            parsed.output = app_.help("", CLI::AppFormatMode::All);
            return parsed;
        } catch (const CLI::CallForVersion& version) {
            parsed.output = std::string(version.what()) + "\n";
            return parsed;
        } catch (const CLI::ParseError& error) {
            // Every other parse error, including a failed check, becomes a usage error with the
            // Usage exit status.
            return UsageError(error.what());
        }
        // Only leaf commands are in commands_, and only one leaf can be parsed, so this sets the
        // command at most once.
        for (const auto& [subcommand, command] : commands_) {
            if (subcommand->parsed()) {
                request_.command = command;
            }
        }
        for (const WordOption& word : words_) {
            if (word.option->count() > 0) {
                // IsMember has already rejected other words, so exactly one entry matches a given
                // word.
                for (const auto& [text, value] : *word.words) {
                    if (text == word.text) {
                        *word.target = value;
                    }
                }
            }
        }
        for (const TextOption& text : texts_) {
            if (text.option->count() > 0) {
                *text.target = text.text;
            }
        }
        // Every command's RECEIVER writes into the shared receiverText_; only the parsed command's
        // option can have a count, so it alone decides.
        for (CLI::Option* option : receiverOptions_) {
            if (option->count() > 0) {
                request_.receiver = receiverText_;
            }
        }
        // pids set with nothing at all is refused rather than taken as an empty table; emptying
        // needs --clear.
        if (request_.command == Command::PidsSet && request_.pids.pids.empty() &&
            !request_.pids.clear && request_.pids.add.empty() && request_.pids.remove.empty()) {
            return UsageError("pids set needs PIDs, --clear, --add or --remove");
        }
        parsed.request = request_;
        return parsed;
    }

private:
    // After a failed parse Deepest names the command reached so far, so the hint points at that
    // command's help.
    ParsedCommandLine UsageError(const std::string& what) {
        ParsedCommandLine parsed;
        parsed.exitStatus = ExitStatus(Exit::Usage);
        parsed.error =
            std::string(kProgram) + ": " + what + "\nTry '" + PathOf(Deepest()) + " --help'.\n";
        return parsed;
    }

    // Walks up the parents, e.g. the get under pids gives "q58ctl pids get".
    static std::string PathOf(const CLI::App* app) {
        std::string path = app->get_name();
        for (const CLI::App* parent = app->get_parent(); parent != nullptr;
             parent = parent->get_parent()) {
            path = parent->get_name() + " " + path;
        }
        return path;
    }

    // The innermost command named on the command line, for its help.
    CLI::App* Deepest() {
        // Descends one parsed level at a time until no subcommand of current was parsed.
        CLI::App* current = &app_;
        for (bool found = true; found;) {
            found = false;
            // The empty filter returns every subcommand.
            for (CLI::App* sub : current->get_subcommands({})) {
                if (sub->parsed()) {
                    current = sub;
                    found = true;
                    break;
                }
            }
        }
        return current;
    }

    CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& about,
                         std::optional<Command> command) {
        CLI::App* sub = parent.add_subcommand(name, about);
        sub->footer("Exit status and RECEIVER: see 'q58ctl --help' and q58ctl(1).");
        // Group commands (pids, dvb-mac) get no command, --data-dir or --json; only leaves do.
        if (command) {
            commands_.emplace_back(sub, *command);
            // Every leaf binds the same request_ fields, which is harmless since only one leaf is
            // parsed.
            sub->add_option("--data-dir", request_.dataDir,
                            "where DeviceList.cfg, ports.cfg and Default.Q58 are (default: "
                            "${XDG_DATA_HOME:-~/.local/share}/q58-console)")
                ->type_name("DIR");
            sub->add_flag("--json", request_.json, "print one JSON object (see q58ctl(1))");
        }
        return sub;
    }

    void AddReceiver(CLI::App* sub, bool required) {
        // The empty type name keeps a type out of the help line.
        CLI::Option* option =
            sub->add_option("RECEIVER", receiverText_, kReceiverHelp)->type_name("");
        if (required) {
            option->required();
        }
        receiverOptions_.push_back(option);
    }

    void AddWord(CLI::App* sub, const std::string& name, const Words& words,
                 std::optional<bool>& target, const std::string& about) {
        // emplace_back on a deque keeps earlier elements in place, so word.text stays where its
        // option points.
        WordOption& word = words_.emplace_back();
        word.words = &words;
        word.target = &target;
        std::vector<std::string> allowed;
        for (const auto& [text, value] : words) {
            allowed.push_back(text);
        }
        // IsMember refuses other words at parse time; its description is emptied because type_name
        // already lists the words.
        word.option = sub->add_option(name, word.text, about)
                          ->check(CLI::IsMember(allowed).description(""))
                          ->type_name(WordsOf(words));
    }

    CLI::Option* AddText(CLI::App* sub, const std::string& name, std::optional<std::string>& target,
                         const std::string& about, const std::string& typeName) {
        // As with words_, the deque keeps text.text where its option writes.
        TextOption& text = texts_.emplace_back();
        text.target = &target;
        text.option = sub->add_option(name, text.text, about)->type_name(typeName);
        return text.option;
    }

    void AddList() {
        AddCommand(app_, "list", "the device list (DeviceList.cfg) with its selected receiver",
                   Command::List);
    }

    void AddDetect() {
        CLI::App* sub = AddCommand(
            app_, "detect",
            "listen 4 s on the ten default status ports and list the receivers heard, with the "
            "console's checks",
            Command::Detect);
        sub->add_flag("--save", request_.save,
                      "write what was found to DeviceList.cfg, the first receiver selected");
    }

    void AddStatus() {
        CLI::App* sub = AddCommand(
            app_, "status",
            "one fresh status of the receiver (waits up to 4 s), or every status as it comes",
            Command::Status);
        AddReceiver(sub, false);
        sub->add_flag("--watch", request_.watch,
                      "one line (JSON object) per status datagram until interrupted");
    }

    void AddSetNetwork() {
        CLI::App* sub = AddCommand(
            app_, "set-network",
            "change the receiver's IP settings and status destination, follow it to its new "
            "address and confirm from its next status; options not given keep what the "
            "Network dialog would show",
            Command::SetNetwork);
        AddReceiver(sub, false);
        NetworkOptions& n = request_.network;
        AddText(sub, "--ip", n.ip, "Receiver IP Address", "ADDRESS");
        AddText(sub, "--mask", n.mask, "Subnet Mask", "ADDRESS");
        AddText(sub, "--gateway", n.gateway, "Default Gateway", "ADDRESS");
        AddText(sub, "--status-dest", n.statusDest, "Status Destination IP", "ADDRESS");
        AddText(sub, "--status-port", n.statusPort,
                "Status Destination Port: one of the usable default status ports, decimal or 0x "
                "hexadecimal",
                "PORT");
        AddText(sub, "--dest-port", n.destPort, "Destination UDP Port (1..65535)", "PORT");
        AddWord(sub, "--igmp", kOnOff, n.igmp, "Enable IGMP Filtering");
    }

    void AddSetRf() {
        CLI::App* sub = AddCommand(
            app_, "set-rf",
            "tune the receiver and confirm from its next status; options not given keep what "
            "the Satellite dialog would show",
            Command::SetRf);
        AddReceiver(sub, false);
        RfOptions& rf = request_.rf;
        AddText(sub, "--symbol-rate", rf.symbolRate, "Symbol Rate in Msps (1..45)", "MSPS");
        AddText(sub, "--frequency", rf.frequency, "Frequency in MHz (950..2150)", "MHZ");
        AddWord(sub, "--lnb", kOnOff, rf.lnbPower, "LNB Power On?");
        AddWord(sub, "--polarity", kPolarity, rf.horizontal,
                "Horizontal / Left or Vertical / Right");
        AddWord(sub, "--band", kBand, rf.highBand, "High or Low band");
    }

    void AddPids() {
        // No Command: pids only groups get and set, and must be followed by one of them.
        CLI::App* pids = AddCommand(app_, "pids", "read or change the receiver's PID table", {});
        pids->require_subcommand(1);
        CLI::App* get =
            AddCommand(*pids, "get", "download and show the PID table", Command::PidsGet);
        AddReceiver(get, false);
        AddRetries(get);

        CLI::App* set = AddCommand(
            *pids, "set", "change the PID table, upload it and verify it by downloading it again",
            Command::PidsSet);
        // Unlike pids get, set needs RECEIVER given explicitly.
        AddReceiver(set, true);
        PidOptions& p = request_.pids;
        set->add_option("PID", p.pids,
                        "the new table: these PIDs (decimal, or hexadecimal after 0x), "
                        "replacing every entry");
        set->add_flag("--clear", p.clear, "empty the table first");
        set->add_option("--add", p.add, "add this PID (repeatable)")->type_name("PID");
        set->add_option("--remove", p.remove, "remove this PID (repeatable)")->type_name("PID");
        AddRetries(set);
        // Sets request_.yes, which CliPrompts turns into Ignore on the download's AbortRetryIgnore
        // box.
        set->add_flag("--yes", request_.yes,
                      "when the table cannot be downloaded, start from an empty one (the "
                      "Ignore of the console's box)");
    }

    void AddRetries(CLI::App* sub) {
        // Values outside 0..100 are refused as usage errors; CliPrompts spends one retry per Retry
        // answer.
        sub->add_option("--retries", request_.retries,
                        "download the table this many more rounds of four tries when it fails "
                        "(default 0: give up)")
            ->check(CLI::Range(0u, 100u))
            ->type_name("N");
    }

    void AddFileCommands() {
        CLI::App* save = AddCommand(
            app_, "save",
            "write the receiver's whole configuration (158 bytes) to a settings file; a name "
            "without extension gets .Q58",
            Command::Save);
        AddReceiver(save, true);
        // --yes here sets the same request_.yes, answering Yes to the replace question.
        save->add_option("FILE", request_.file, "the settings file")->required();
        save->add_flag("--yes", request_.yes, "replace FILE when it exists");

        CLI::App* load = AddCommand(
            app_, "load",
            "send a settings file to the receiver, follow it to the file's address and confirm "
            "every setting",
            Command::Load);
        AddReceiver(load, true);
        // A FILE that does not exist is refused at parse time, before any receiver is contacted.
        load->add_option("FILE", request_.file, "the settings file")
            ->required()
            ->check(CLI::ExistingFile);
    }

    void AddReset() {
        CLI::App* sub = AddCommand(
            app_, "reset", "reset the receiver and wait up to about 12 s for it to report again",
            Command::Reset);
        AddReceiver(sub, false);
    }

    void AddMove() {
        CLI::App* sub = AddCommand(
            app_, "move",
            "give the listed receiver with this MAC a new address through a temporary neighbour "
            "entry, keeping its other settings (the entry comes from q58-neighbour)",
            Command::Move);
        sub->add_option("MAC", request_.mac, "the receiver's MAC address")->required();
        sub->add_option("IP", request_.newIp, "its new address")->required();
    }

    void AddDvbMac() {
        CLI::App* dvb =
            AddCommand(app_, "dvb-mac",
                       "the DVB MAC settings of the host-wide store ($Q58_STORE_PATH or "
                       "/var/lib/q58-console/registry.sqlite3)",
                       {});
        dvb->require_subcommand(1);
        CLI::App* get =
            AddCommand(*dvb, "get", "show the stored DVB MAC settings", Command::DvbMacGet);
        AddReceiver(get, false);
        CLI::App* set = AddCommand(
            *dvb, "set",
            "record how the receiver's DVB MAC is chosen; options not given keep what the DVB MAC "
            "dialog would show",
            Command::DvbMacSet);
        AddReceiver(set, false);
        DvbMacOptions& d = request_.dvbMac;
        // The mode is checked against its three words like the word options, but kept as text.
        AddText(set, "--mode", d.mode, "DVB MAC Mode", "static|dynamic|factory")
            ->check(CLI::IsMember({"static", "dynamic", "factory"}).description(""));
        AddText(set, "--static-mac", d.staticMac, "Static DVB MAC (00-1A-2B-3C-4D-5E)", "MAC");
        AddText(set, "--hub", d.hub, "Satellite Hub IP", "ADDRESS");
    }

    void AddMonitor() {
        CLI::App* sub = AddCommand(
            app_, "monitor",
            "serve every listed receiver's status to Prometheus over HTTP (/metrics) until "
            "interrupted, following the device list as it changes",
            Command::Monitor);
        // Removes the --json that AddCommand added, so --json is a usage error for monitor.
        sub->remove_option(sub->get_option("--json"));
        sub->add_option("--listen", request_.listen,
                        "numeric address and port to serve on (default 127.0.0.1:9558; "
                        "[::1]:9558 for IPv6)")
            ->type_name("ADDR:PORT");
    }

    CLI::App app_;
    Request request_;
    std::string receiverText_;
    std::vector<CLI::Option*> receiverOptions_;
    // Each leaf command's subcommand paired with its Command, searched after the parse.
    std::vector<std::pair<CLI::App*, Command>> commands_;
    // Deques: the options hold the addresses of their texts.
    std::deque<WordOption> words_;
    std::deque<TextOption> texts_;
};

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    // The parser holds pointers into itself: built whole for each parse.
    auto commandLine = std::make_unique<CommandLine>();
    return commandLine->Parse(arguments);
}

}  // namespace q58::ctl
