#pragma once

// The console's state as one q58ctl command needs it: the files of the data directory, the
// chosen receiver selected as the console selects one, and the status ports held for as long as
// the command runs.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ctl/receiver_choice.h"
#include "platform/instance_lock.h"
#include "session/console_operations.h"
#include "session/console_state.h"
#include "session/exit_saver.h"

namespace q58::ctl {

class Session {
public:
    explicit Session(std::filesystem::path directory);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    ConsoleState& state() { return state_; }
    HeadlessConsole& console() { return console_; }

    // DeviceList.cfg as the console reads it at start-up; false when it is missing or short.
    bool LoadDeviceList();
    const DeviceListFile& savedList() const { return saved_; }
    ReceiverChoice Choose(const std::optional<std::string>& receiver) const;

    // The status ports for the rest of the run, recorded as held by `holder`, and the data
    // directory made. False when another program holds them; heldText() then says which. A lock
    // that cannot be set up at all does not stop the command, as it does not stop the console.
    bool HoldStatusPorts(std::string_view holder);
    const std::string& heldText() const { return heldText_; }

    // The console's start-up probe: which default status ports other programs hold (kept in
    // ports.cfg), the usable ones and the host's addresses. False when every default port is
    // held, in which case nothing is written.
    bool ProbeStatusPorts();

    // Makes the entry the selected receiver and listens for it on its status port. Default.Q58
    // belongs to the list's selected receiver, so it is loaded only when that is the one. False
    // when the status port cannot be opened; the console's warning has been shown then.
    bool Select(std::size_t index);
    bool selectedIsSaved() const { return selected_ && *selected_ == savedSelection(); }
    const DeviceEntry& entry() const { return *state_.selectedEntry(); }
    std::size_t index() const { return state_.selectedIndex(); }

    // One status within the freshness window; the console's record then holds it.
    bool WaitForFreshStatus();

    // The console's exit files after a change: DeviceList.cfg with the list's own selection kept,
    // and Default.Q58 only when the command worked on that selection.
    void SaveFiles();

private:
    std::uint32_t savedSelection() const;

    ConsoleState state_;
    HeadlessConsole console_{state_};
    DeviceListFile saved_;
    std::optional<std::size_t> selected_;
    std::optional<InstanceLock> portsLock_;
    std::string heldText_;
};

}  // namespace q58::ctl
