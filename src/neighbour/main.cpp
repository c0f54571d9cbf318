// q58-neighbour: the one program of the console that may change the host's neighbour table. It
// adds one permanent neighbour entry for its caller, says so on standard output, and removes it
// when its standard input closes (the caller is done, or died however it died), after at most
// 30 seconds, or on SIGTERM, SIGINT or SIGHUP. Everything else it refuses, each refusal with its
// own exit status. It runs with cap_net_admin as a file capability; its caller holds none.

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formats/version.h"
#include "neighbour/held_neighbour.h"
#include "neighbour/neighbour_rules.h"

namespace {

using namespace q58::neighbour;

std::string OwnPath() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "q58-neighbour";
}

int Report(const Verdict& verdict) {
    std::string message = verdict.message;
    if (verdict.status == Status::NoCapability) {
        message += "; give it once with: sudo setcap cap_net_admin+ep " + OwnPath();
    }
    std::fprintf(stderr, "q58-neighbour: %s\n", message.c_str());
    return static_cast<int>(verdict.status);
}

// Standard output may be a pipe whose reader is gone: that is no reason to keep the entry.
bool Say(const std::string& line) {
    return std::fprintf(stdout, "%s\n", line.c_str()) > 0 && std::fflush(stdout) == 0;
}

// Until standard input reaches its end or fails, a signal arrives, or the lifetime is over.
// Whatever the caller writes is read and dropped.
void WaitForTheEnd(int signals, int lifetimeSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetimeSeconds);
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        const int ready = ::poll(watched, 2, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready <= 0) {
            continue;
        }
        if (watched[1].revents != 0) {
            return;
        }
        if ((watched[0].revents & POLLIN) != 0) {
            char dropped[256];
            const ssize_t got = ::read(STDIN_FILENO, dropped, sizeof dropped);
            if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN))) {
                continue;
            }
            return;
        }
        if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return;
        }
    }
}

int Hold(const HoldRequest& request) {
    if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
        return Report({Status::InputClosed,
                       "standard input is closed; the entry lasts until it closes, so the "
                       "caller keeps it open"});
    }
    // From here on the ending signals wait in a descriptor, so none is lost between the add and
    // the wait, and none ends the program with the entry still in the table.
    sigset_t endings;
    ::sigemptyset(&endings);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaddset(&endings, signal);
    }
    const int signals = ::sigprocmask(SIG_BLOCK, &endings, nullptr) == 0
                            ? ::signalfd(-1, &endings, SFD_CLOEXEC)
                            : -1;
    if (signals < 0) {
        return Report({Status::Failed, "cannot watch for the signals that end the hold"});
    }
    auto held = HeldNeighbour::Hold(request);
    if (const Verdict* refused = std::get_if<Verdict>(&held)) {
        return Report(*refused);
    }
    HeldNeighbour& entry = std::get<HeldNeighbour>(held);
    if (Say("holding " + entry.Description())) {
        WaitForTheEnd(signals, request.lifetimeSeconds);
    }
    const Verdict released = entry.Release();
    if (!released.ok()) {
        return Report(released);
    }
    Say("removed " + entry.Description());
    return 0;
}

int Check() {
    if (!HoldsNetAdmin()) {
        return Report({Status::NoCapability, "has no right to change the neighbour table"});
    }
    Say("q58-neighbour may change the neighbour table");
    return 0;
}

int Clean() {
    const auto removed = RemoveLeftovers();
    if (const Verdict* failed = std::get_if<Verdict>(&removed)) {
        return Report(*failed);
    }
    for (const NeighbourRow& row : std::get<std::vector<NeighbourRow>>(removed)) {
        char name[IF_NAMESIZE] = {};
        const char* interface = ::if_indextoname(row.interfaceIndex, name);
        Say("removed " + q58::FormatIpv4(row.address) + " " +
            (row.mac ? q58::FormatMac(*row.mac) : "-") + " " +
            (interface != nullptr ? interface : std::to_string(row.interfaceIndex)));
    }
    return 0;
}

constexpr const char* kHelp =
    "\n"
    "hold   adds a permanent neighbour entry mapping ADDRESS to MAC on INTERFACE, prints\n"
    "       \"holding ADDRESS MAC INTERFACE\", and removes the entry when standard input\n"
    "       closes, after SECONDS (at most and by default 30), or on SIGTERM, SIGINT or\n"
    "       SIGHUP. The interface must be up; the address a unicast host address of one of\n"
    "       its IPv4 networks, neither the host's own nor the network or broadcast address;\n"
    "       the MAC unicast and not zero. An entry it did not make is never changed.\n"
    "check  exits 0 when it may change the neighbour table (cap_net_admin).\n"
    "clean  removes the entries a holder that was killed left behind.\n";

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto parsed = ParseCommandLine(arguments);
    if (const Verdict* refused = std::get_if<Verdict>(&parsed)) {
        return Report(*refused);
    }
    const CommandLine& line = std::get<CommandLine>(parsed);
    switch (line.command) {
        case Command::Hold:
            return Hold(line.hold);
        case Command::Check:
            return Check();
        case Command::Clean:
            return Clean();
        case Command::Version:
            std::printf("q58-neighbour %s\n", q58::kVersion);
            return 0;
        case Command::Help:
            break;
    }
    std::fputs((UsageText() + "\n" + kHelp).c_str(), stdout);
    return 0;
}
