/*
 * Lays out the network dialog's address fields, IGMP box and status port choice, fills them once
 * from the console state, and reads them back for Send. Fill and fields() work in opposite
 * directions on the same NetworkFields record: Fill writes it into the controls on opening, and
 * fields() builds it from the controls for NetworkConfiguration to send. The destination UDP port
 * has no control and is carried in destUdpPort_, so it is sent back as it arrived.
 */
#include "console/network_config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ipv4_address_edit.h"
#include "formats/device_list.h"
#include "session/console_operations.h"

namespace q58 {

NetworkConfigDialog::NetworkConfigDialog(ConsoleOperations& console, QWidget* parent)
    : ReceiverDialog(parent),
      console_(console),
      procedure_(console),
      receiverIp_(new Ipv4AddressEdit),
      subnetMask_(new Ipv4AddressEdit),
      gateway_(new Ipv4AddressEdit),
      igmp_(new QCheckBox(tr("Enable IGMP Filtering"))),
      statusPort_(new QComboBox),
      statusDestIp_(new Ipv4AddressEdit) {
    setWindowTitle(tr("Network Configuration"));
    receiverIp_->setAccessibleName(tr("Receiver IP Address"));
    subnetMask_->setAccessibleName(tr("Subnet Mask"));
    gateway_->setAccessibleName(tr("Default Gateway"));
    statusPort_->setAccessibleName(tr("Status Destination Port"));
    statusDestIp_->setAccessibleName(tr("Status Destination IP"));

    auto* fields = new QFormLayout;
    fields->addRow(tr("Receiver IP Address"), receiverIp_);
    fields->addRow(tr("Subnet Mask"), subnetMask_);
    fields->addRow(tr("Default Gateway"), gateway_);
    fields->addRow(QString(), igmp_);
    auto* status = new QGroupBox(tr("Receiver Status"));
    auto* statusFields = new QFormLayout(status);
    statusFields->addRow(tr("Status Destination Port"), statusPort_);
    statusFields->addRow(tr("Status Destination IP"), statusDestIp_);

    QLayout* buttons = MakeSendCancelRow([this] { Send(); }, send_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(status);
    layout->addLayout(buttons);

    // The choice lists the state's status ports in their order, so statusPortIndex is a position
    // in that list. For example, index 1 selects the second port.
    const ConsoleState& state = console_.state();
    for (const std::uint16_t port : state.statusPorts()) {
        statusPort_->addItem(QString::fromStdString(FormatStatusPortForChoice(port)));
    }
    Fill(NetworkFieldsOnOpening(state));
}

void NetworkConfigDialog::Fill(const NetworkFields& fields) {
    // An unknown receiver IP leaves the field blank instead of showing 0.0.0.0. fields() then
    // reads that blank field back as 0.0.0.0.
    if (fields.receiverIp) {
        receiverIp_->SetAddress(*fields.receiverIp);
    } else {
        receiverIp_->Clear();
    }
    subnetMask_->SetAddress(fields.subnetMask);
    gateway_->SetAddress(fields.defaultGateway);
    statusDestIp_->SetAddress(fields.statusDestIp);
    // Stored on the dialog only, so fields() can put it back into the record unchanged.
    destUdpPort_ = fields.destUdpPort;
    // With no index, the choice shows nothing (-1). fields() then leaves statusPortIndex empty, so
    // an unset choice stays unset.
    statusPort_->setCurrentIndex(fields.statusPortIndex ? static_cast<int>(*fields.statusPortIndex)
                                                        : -1);
    igmp_->setChecked(fields.igmpFilter);
}

NetworkFields NetworkConfigDialog::fields() const {
    NetworkFields fields;
    fields.receiverIp = receiverIp_->address().value_or(Ipv4Address{});
    fields.subnetMask = subnetMask_->address().value_or(Ipv4Address{});
    fields.defaultGateway = gateway_->address().value_or(Ipv4Address{});
    fields.statusDestIp = statusDestIp_->address().value_or(Ipv4Address{});
    fields.destUdpPort = destUdpPort_;
    // currentIndex is -1 when nothing is chosen, and that case is skipped, so the index is never
    // converted to size_t from a negative value.
    if (const int index = statusPort_->currentIndex(); index >= 0) {
        fields.statusPortIndex = static_cast<std::size_t>(index);
    }
    fields.igmpFilter = igmp_->isChecked();
    return fields;
}

bool NetworkConfigDialog::Send() {
    // fields() is called inside the lambda, so the values sent are whatever the controls hold when
    // the procedure runs.
    return RunProcedure([this] { return procedure_.Send(fields(), progressReporter()); });
}

}  // namespace q58
