#include "ctl/ctl_session.h"

#include <chrono>
#include <thread>

namespace q58::ctl {
namespace {

// As long as the console's start-up probe: long enough for every socket to be opened, and no
// receiver is listened to meanwhile.
constexpr std::chrono::milliseconds kProbeTime{100};

}  // namespace

Session::Session(std::filesystem::path directory) : state_(std::move(directory)) {}

bool Session::LoadDeviceList() {
    const auto saved = state_.ReadSavedDeviceList();
    if (!saved) {
        return false;
    }
    saved_ = *saved;
    state_.TakeSavedDeviceList(*saved);
    return true;
}

std::uint32_t Session::savedSelection() const {
    return saved_.selectedIndex < saved_.devices.valid().size() ? saved_.selectedIndex : 0;
}

ReceiverChoice Session::Choose(const std::optional<std::string>& receiver) const {
    return ChooseReceiver(saved_, receiver);
}

bool Session::HoldStatusPorts(std::string_view holder) {
    portsLock_.emplace(InstanceLock::DefaultDirectory(), kStatusPortsLockName);
    if (portsLock_->alreadyRunning()) {
        heldText_ = StatusPortsHeldText(portsLock_->RecordedHolder());
        portsLock_.reset();
        return false;
    }
    portsLock_->RecordHolder(HolderDescription(holder));
    // Whoever holds the ports may write the console's files: their directory is made as the
    // console's launcher makes it. A failure shows when a file is written.
    std::error_code ignored;
    std::filesystem::create_directories(state_.directory(), ignored);
    return true;
}

bool Session::ProbeStatusPorts() {
    DeviceDetector& detector = state_.detector();
    if (!detector.Start()) {
        return false;
    }
    std::this_thread::sleep_for(kProbeTime);
    detector.Finish(true);
    state_.TakeDetectorResults(false);
    return true;
}

bool Session::Select(std::size_t index) {
    selected_ = index;
    state_.appliedSettings() = {};
    if (selectedIsSaved()) {
        state_.LoadDefaultSettings();
    }
    console_.SelectReceiver(static_cast<std::uint32_t>(index));
    return state_.receiverStatus().socket().isOpen();
}

bool Session::WaitForFreshStatus() {
    return state_.receiverStatus().WaitForStatus(kStatusFreshMs);
}

void Session::SaveFiles() {
    if (selectedIsSaved()) {
        SaveConsoleFiles(state_);
        return;
    }
    // The list's own selection stays; the settings record is not this receiver's.
    WriteDeviceListFile({savedSelection(), state_.devices()}, state_.FilePath(kDeviceListFileName));
}

}  // namespace q58::ctl
