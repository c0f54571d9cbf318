/*
 * Shared machinery for every q58ctl command: CommandRun owns the CliPrompts built from the
 * request's --yes, --retries and --json, and scope_ installs them as the prompt responder while
 * the run lives. Every end goes through Finish, directly or via Fail and Report, which prints once
 * and returns the exit status. The free helpers choose a receiver from the session's device list,
 * hold its status ports and select it; on failure each has already printed through run and set the
 * status out-parameter, so the caller just returns that status.
 */
#include "ctl/command_run.h"

#include <cstdio>

#include "config/outcome_messages.h"
#include "ctl/ctl_output.h"
#include "platform/data_directory.h"

namespace q58::ctl {

CommandRun::CommandRun(const Request& request)
    : request_(request), prompts_({request.yes, request.retries}, request.json), scope_(prompts_) {}

std::filesystem::path CommandRun::DataDirectory() const {
    // An empty --data-dir means the user's data directory.
    return request_.dataDir.empty() ? UserDataDirectory() : std::filesystem::path(request_.dataDir);
}

int CommandRun::Finish(Exit exit, QJsonObject json, const std::string& text) {
    // In JSON mode the text is dropped and the boxes gathered so far go into "messages", so any
    // box must be shown before Finish, as Fail and Report do.
    if (request_.json) {
        json.insert("outcome", ExitName(exit));
        json.insert("exitCode", ExitStatus(exit));
        json.insert("messages", prompts_.messages());
        std::fputs(JsonText(json, false).c_str(), stdout);
    } else {
        std::fputs(text.c_str(), stdout);
    }
    std::fflush(stdout);
    return ExitStatus(exit);
}

int CommandRun::Fail(Exit exit, const std::string& text, QJsonObject json) {
    prompts_.Error(text);
    return Finish(exit, std::move(json));
}

int CommandRun::Report(const Outcome& outcome, QJsonObject json, const std::string& text) {
    ShowOutcome(outcome);
    const Exit exit = ExitOf(outcome);
    // The success text is printed only when the outcome ends in Exit::Done; otherwise the
    // outcome's box alone carries the message.
    return Finish(exit, std::move(json), exit == Exit::Done ? text : std::string());
}

std::optional<std::size_t> ChooseListed(Session& session, CommandRun& run, int& status) {
    session.LoadDeviceList();
    const ReceiverChoice choice = session.Choose(run.request().receiver);
    // status is written only on failure; callers read it only when nullopt comes back.
    if (!choice.index) {
        status = run.Fail(Exit::Usage, choice.error);
    }
    return choice.index;
}

std::optional<ListedReceiver> ChooseListedEntry(Session& session, CommandRun& run, int& status) {
    const auto index = ChooseListed(session, run, status);
    if (!index) {
        return std::nullopt;
    }
    // The entry is copied from the saved list; the JSON marks it as selected when its index
    // matches the session's current one.
    const DeviceEntry entry = session.savedList().devices.entries[*index];
    return ListedReceiver{
        *index, entry, {{"receiver", ReceiverJson(entry, *index, *index == session.index())}}};
}

bool HoldStatusPorts(Session& session, CommandRun& run, std::string_view holder, int& status) {
    if (session.HoldStatusPorts(holder)) {
        return true;
    }
    status = run.Fail(Exit::PortsHeld, session.heldText());
    return false;
}

std::optional<std::size_t> SelectListening(Session& session, CommandRun& run,
                                           std::string_view holder, int& status) {
    const auto index = ChooseListed(session, run, status);
    if (!index || !HoldStatusPorts(session, run, holder, status)) {
        return std::nullopt;
    }
    // Held by a program outside the console's family: the console's warning has said so.
    if (!session.Select(*index)) {
        // Finish rather than Fail: no further error box is added.
        status = run.Finish(Exit::PortsHeld, {{"receiver", SessionReceiverJson(session)}});
        return std::nullopt;
    }
    return index;
}

QJsonObject SessionReceiverJson(const Session& session) {
    return ReceiverJson(session.entry(), session.index(), session.selectedIsSaved());
}

void Merge(QJsonObject& into, const QJsonObject& from) {
    for (auto it = from.begin(); it != from.end(); ++it) {
        // Keys already in into are overwritten by those in from.
        into.insert(it.key(), it.value());
    }
}

}  // namespace q58::ctl
