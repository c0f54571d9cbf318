/*
 * Drives the real address-change and manual-entry dialogs without a user. Each call first records
 * what the dialog showed in opened. It then takes the next queued set of typed values and tries
 * them in order until one is confirmed. With nothing queued, or once every attempt is refused, the
 * call returns false.
 */
#include "testbed/typing_dialogs.h"

#include <QComboBox>
#include <QLineEdit>

#include "controls/ipv4_address_edit.h"
#include "devices/widgets/change_address_dialog.h"
#include "devices/widgets/manual_entry_dialog.h"
#include "devices/widgets/network_info_box.h"

namespace q58::test {

bool TypingDialogs::AskNewAddress(DeviceDetector& detector, const MacAddress& mac,
                                  const Ipv4Address& oldAddress) {
    ChangeAddressDialog dialog(detector, mac, oldAddress);
    opened.push_back({dialog.windowTitle(),
                      dialog.macText(),
                      dialog.oldAddressText(),
                      dialog.newAddressField().address(),
                      dialog.networkInfo().lines(),
                      {}});
    // The dialog is recorded before this check, so a call with nothing queued still counts as an
    // opened dialog.
    if (newAddresses.empty()) {
        return false;
    }
    const std::vector<Ipv4Address> typed = newAddresses.front();
    newAddresses.pop_front();
    for (const Ipv4Address& address : typed) {
        dialog.newAddressField().SetAddress(address);
        // A false Confirm means the value was refused and the dialog stays open, so the next typed
        // value is tried.
        if (dialog.Confirm()) {
            return dialog.result() == QDialog::Accepted;
        }
    }
    return false;
}

bool TypingDialogs::AskManualDevice(DeviceDetector& detector) {
    ManualEntryDialog dialog;
    DetectorManualEntryTarget target(detector);
    // The port list comes from the detector's usable ports, so a busy port never appears as a
    // choice.
    dialog.Initialise(target, detector.UsablePorts(), detector.GetHostAddresses());
    QStringList ports;
    for (int i = 0; i < dialog.portChoice().count(); ++i) {
        ports.push_back(dialog.portChoice().itemText(i));
    }
    opened.push_back({dialog.windowTitle(),
                      dialog.macField().text(),
                      {},
                      dialog.addressField().address(),
                      dialog.networkInfo().lines(),
                      ports});
    if (manualEntries.empty()) {
        return false;
    }
    const std::vector<ManualAttempt> attempts = manualEntries.front();
    manualEntries.pop_front();
    for (const ManualAttempt& attempt : attempts) {
        dialog.macField().setText(QString::fromStdString(attempt.macText));
        dialog.addressField().SetAddress(attempt.address);
        // Ports are matched as the dialog shows them, e.g. 6516 becomes "0x1974".
        const int choice = dialog.portChoice().findText(QString::asprintf("0x%04X", attempt.port));
        if (choice < 0) {
            // Not offered: a user could not have picked it.
            return false;
        }
        dialog.portChoice().setCurrentIndex(choice);
        if (dialog.Confirm()) {
            // The result is true only if the dialog actually closed with acceptance.
            return dialog.result() == QDialog::Accepted;
        }
    }
    return false;
}

}  // namespace q58::test
