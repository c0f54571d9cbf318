#pragma once

// What every q58ctl command shares: its answers to the procedures' questions, the one way its
// result is printed, and the receiver it works on.

#include <QJsonObject>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ctl/cli_prompts.h"
#include "ctl/ctl_command_line.h"
#include "ctl/ctl_session.h"
#include "ctl/exit_codes.h"

namespace q58::ctl {

class CommandRun {
public:
    explicit CommandRun(const Request& request);

    const Request& request() const { return request_; }
    CliPrompts& prompts() { return prompts_; }
    std::filesystem::path DataDirectory() const;

    // Prints the result, text or JSON (with outcome, exitCode and messages), and gives the exit
    // status.
    int Finish(Exit exit, QJsonObject json = {}, const std::string& text = {});
    // q58ctl's own error text, shown as the console shows its boxes, then Finish.
    int Fail(Exit exit, const std::string& text, QJsonObject json = {});
    // A procedure's outcome: its text as the console's box would show it, then Finish with the
    // exit it ends in.
    int Report(const Outcome& outcome, QJsonObject json = {}, const std::string& text = {});

private:
    const Request& request_;
    CliPrompts prompts_;
    ScopedPromptResponder scope_;
};

// The listed receiver RECEIVER names; none after the usage error has been printed, with the
// exit status in `status`.
std::optional<std::size_t> ChooseListed(Session& session, CommandRun& run, int& status);

// A listed receiver as a command that works on the list sees it, and its JSON "receiver".
struct ListedReceiver {
    std::size_t index = 0;
    DeviceEntry entry;
    QJsonObject json;
};

// ChooseListed with the chosen entry and the JSON that names it.
std::optional<ListedReceiver> ChooseListedEntry(Session& session, CommandRun& run, int& status);

// The status ports held for `holder`; false after the refusal has been printed.
bool HoldStatusPorts(Session& session, CommandRun& run, std::string_view holder, int& status);

// The receiver chosen, with the ports held, selected and listened to.
std::optional<std::size_t> SelectListening(Session& session, CommandRun& run,
                                           std::string_view holder, int& status);

// The receiver as the JSON output names it.
QJsonObject SessionReceiverJson(const Session& session);

void Merge(QJsonObject& into, const QJsonObject& from);

}  // namespace q58::ctl
