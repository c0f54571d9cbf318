#pragma once

// q58ctl's command line: the commands, their arguments and options, and the help of each. Values
// stay text here; the commands read them with the console's own rules, so that a refusal says
// what the console says.

#include <optional>
#include <string>
#include <vector>

namespace q58::ctl {

enum class Command {
    List,
    Detect,
    Status,
    SetNetwork,
    SetRf,
    PidsGet,
    PidsSet,
    Save,
    Load,
    Reset,
    Move,
    DvbMacGet,
    DvbMacSet,
    Monitor,
};

struct NetworkOptions {
    std::optional<std::string> ip;
    std::optional<std::string> mask;
    std::optional<std::string> gateway;
    std::optional<std::string> statusDest;
    std::optional<std::string> statusPort;
    std::optional<std::string> destPort;
    std::optional<bool> igmp;
};

struct RfOptions {
    std::optional<std::string> symbolRate;  // Msps
    std::optional<std::string> frequency;   // MHz
    std::optional<bool> lnbPower;
    std::optional<bool> horizontal;
    std::optional<bool> highBand;
};

struct PidOptions {
    // Replace the table with these.
    std::vector<std::string> pids;
    bool clear = false;
    std::vector<std::string> add;
    std::vector<std::string> remove;
};

struct DvbMacOptions {
    std::optional<std::string> mode;  // static, dynamic, factory
    std::optional<std::string> staticMac;
    std::optional<std::string> hub;
};

struct Request {
    Command command = Command::List;
    // Empty: the console's per-user data directory.
    std::string dataDir;
    bool json = false;
    // As typed; none: the list's selected receiver.
    std::optional<std::string> receiver;

    bool save = false;   // detect --save
    bool watch = false;  // status --watch
    // Answers to the procedures' questions: Yes (and Ignore after a failed table download),
    // and how many times a failed table download is tried again.
    bool yes = false;
    unsigned retries = 0;

    NetworkOptions network;
    RfOptions rf;
    PidOptions pids;
    DvbMacOptions dvbMac;
    std::string file;   // save, load
    std::string mac;    // move
    std::string newIp;  // move
    // monitor: ADDR:PORT, empty for its default
    std::string listen;
};

struct ParsedCommandLine {
    // Set when the command is to run.
    std::optional<Request> request;
    // Otherwise: what to print and the exit status (help: standard output, 0; an error: standard
    // error, the usage status).
    std::string output;
    std::string error;
    int exitStatus = 0;
};

// `arguments` with the program name first.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace q58::ctl
