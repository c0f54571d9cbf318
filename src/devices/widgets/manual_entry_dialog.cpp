/*
 * Collects a MAC, an address and a status port for a receiver entered by hand, and hands them to a
 * ManualEntryTarget. Both the device list and DetectorManualEntryTarget supply such a target.
 * Initialise must run before showing, because it binds the target and refills the fields and port
 * list. Confirm checks the MAC text and the port choice itself, then lets the target decide, and
 * accepts only when the target agrees.
 */
#include "devices/widgets/manual_entry_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/ipv4_address_edit.h"
#include "controls/modal_dialog.h"
#include "controls/stay_on_top.h"
#include "devices/device_detector.h"
#include "devices/widgets/network_info_box.h"
#include "formats/device_list.h"
#include "platform/prompts.h"

namespace q58 {

bool DetectorManualEntryTarget::AcceptManualDevice(const Ipv4Address& address,
                                                   const MacAddress& mac, std::uint16_t port) {
    // The address check comes first, so a refused address stops before the detector is asked to
    // take the device.
    if (!detector_.AcceptAddress(address, mac, owner_)) {
        return false;
    }
    return detector_.AcceptNewDevice(address, mac, port);
}

ManualEntryDialog::ManualEntryDialog(QWidget* parent)
    : QDialog(parent),
      networkInfo_(new NetworkInfoBox),
      macField_(new QLineEdit),
      addressField_(new Ipv4AddressEdit),
      portChoice_(new QComboBox) {
    setWindowTitle(tr("Enter Device Manually"));
    macField_->setMaxLength(17);
    macField_->setAccessibleName(tr("MAC Address"));
    addressField_->setAccessibleName(tr("IP Address"));
    portChoice_->setAccessibleName(tr("Status Port"));

    auto* group = new QGroupBox(tr("Enter a new IP address"));
    auto* fields = new QFormLayout;
    fields->addRow(tr("MAC Address:"), macField_);
    fields->addRow(tr("IP Address:"), addressField_);
    fields->addRow(tr("Status Port:"), portChoice_);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(networkInfo_);
    groupLayout->addLayout(fields);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ManualEntryDialog::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    FixDialogSize(*this);
    new TopClaim(*this);  // owned by the dialog
}

void ManualEntryDialog::Initialise(ManualEntryTarget& target,
                                   const std::vector<std::uint16_t>& statusPorts,
                                   const HostAddressList& hosts) {
    target_ = &target;
    // The ports are copied so that the combo box's index can be mapped back to a port value in
    // Confirm.
    statusPorts_ = statusPorts;
    // Only the receiver's own three groups are left to type.
    macField_->setText(QString::fromStdString(VendorPrefixText() + "-00-00-00"));
    addressField_->SetAddress(PresetNetworkAddress(hosts));
    portChoice_->clear();
    for (const std::uint16_t port : statusPorts_) {
        portChoice_->addItem(QString::fromStdString(FormatStatusPortForChoice(port)));
    }
    // With no ports the choice is left at index -1, which Confirm treats as nothing to submit.
    portChoice_->setCurrentIndex(statusPorts_.empty() ? -1 : 0);
    networkInfo_->ShowHosts(hosts);
    macField_->setFocus();
}

bool ManualEntryDialog::Confirm() {
    const std::string macText = macField_->text().toStdString();
    // An invalid MAC is reported over this dialog, which stays open with the text kept for
    // correction.
    if (!IsValidMacText(macText)) {
        PromptsOver(this).ShowError("The MAC address you wish to use (" + macText +
                                    ") is invalid.\n\nPlease enter a new MAC address");
        return false;
    }
    const int portIndex = portChoice_->currentIndex();
    // No usable port means nothing to give the receiver: OK does nothing.
    if (target_ == nullptr || portIndex < 0 ||
        static_cast<std::size_t>(portIndex) >= statusPorts_.size()) {
        return false;
    }
    const Ipv4Address address = addressField_->address().value_or(Ipv4Address{});
    // A false from the target keeps the dialog open so the entry can be changed.
    if (!target_->AcceptManualDevice(address, ParseMacText(macText),
                                     statusPorts_[static_cast<std::size_t>(portIndex)])) {
        return false;
    }
    accept();
    return true;
}

}  // namespace q58
