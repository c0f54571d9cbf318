/*
 * Answers the detector's questions with modal dialogs parented to parent_. Each dialog is built
 * fresh for its question and destroyed when the call returns.
 */
#include "devices/widgets/interactive_detector_dialogs.h"

#include "config/outcome_messages.h"
#include "controls/modal_dialog.h"
#include "devices/widgets/change_address_dialog.h"
#include "devices/widgets/manual_entry_dialog.h"

namespace q58 {

bool InteractiveDetectorDialogs::AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                                               const Ipv4Address& oldAddress) {
    ChangeAddressDialog dialog(detector, mac, oldAddress, parent_);
    return RunModal(dialog) == QDialog::Accepted;
}

bool InteractiveDetectorDialogs::AskManualDevice(DeviceDetector& detector) {
    ManualEntryDialog dialog(parent_);
    // The target routes the entry dialog's OK through the detector's checks, with the dialog as
    // the owner of any prompts they raise.
    DetectorManualEntryTarget target(detector, &dialog);
    dialog.Initialise(target, detector.UsablePorts(), detector.GetHostAddresses());
    return RunModal(dialog) == QDialog::Accepted;
}

void InteractiveDetectorDialogs::Report(const Outcome& outcome) {
    ShowOutcome(outcome, parent_);
}

QObject* InteractiveDetectorDialogs::promptOwner() const {
    return parent_;
}

}  // namespace q58
