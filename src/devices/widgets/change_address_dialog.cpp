/*
 * Builds the address-change form for one receiver: a read-only MAC and old address, the host's
 * networks, and an editable new address preset from those networks. OK calls Confirm. Confirm
 * hands the typed address to the detector's AcceptAddress, with this dialog as the owner of any
 * prompts, and accepts only when that returns true. Otherwise the dialog stays open for another
 * try.
 */
#include "devices/widgets/change_address_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ipv4_address_edit.h"
#include "controls/modal_dialog.h"
#include "devices/widgets/network_info_box.h"

namespace q58 {

ChangeAddressDialog::ChangeAddressDialog(DeviceDetector& detector, const MacAddress& mac,
                                         const Ipv4Address& oldAddress, QWidget* parent)
    : QDialog(parent),
      detector_(detector),
      mac_(mac),
      networkInfo_(new NetworkInfoBox),
      macField_(new QLineEdit(QString::fromStdString(FormatMac(mac)))),
      oldAddressField_(new QLineEdit(QString::fromStdString(FormatIpv4(oldAddress)))),
      newAddress_(new Ipv4AddressEdit) {
    setWindowTitle(tr("Change Device IP Address"));
    // The host list is read once and feeds both the network box and the preset address, so the two
    // always agree.
    const HostAddressList hosts = detector.GetHostAddresses();
    networkInfo_->ShowHosts(hosts);
    macField_->setReadOnly(true);
    macField_->setAccessibleName(tr("MAC Address"));
    oldAddressField_->setReadOnly(true);
    oldAddressField_->setAccessibleName(tr("Old IP Address"));
    newAddress_->SetAddress(PresetNetworkAddress(hosts));
    newAddress_->setAccessibleName(tr("New IP Address"));

    auto* group = new QGroupBox(tr("Enter a new IP address"));
    auto* fields = new QFormLayout;
    fields->addRow(tr("MAC Address:"), macField_);
    fields->addRow(tr("Old IP Address:"), oldAddressField_);
    fields->addRow(tr("New IP Address:"), newAddress_);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(networkInfo_);
    groupLayout->addLayout(fields);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &ChangeAddressDialog::Confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    FixDialogSize(*this);
    newAddress_->setFocus();
}

bool ChangeAddressDialog::Confirm() {
    // An empty or incomplete entry becomes a default-constructed address, so the detector's check
    // still decides on it instead of the dialog skipping that check.
    const Ipv4Address address = newAddress_->address().value_or(Ipv4Address{});
    // The in-use test includes this receiver itself: its own old address is refused too.
    if (!detector_.AcceptAddress(address, mac_, this)) {
        return false;
    }
    accept();
    return true;
}

QString ChangeAddressDialog::macText() const {
    return macField_->text();
}
QString ChangeAddressDialog::oldAddressText() const {
    return oldAddressField_->text();
}

}  // namespace q58
