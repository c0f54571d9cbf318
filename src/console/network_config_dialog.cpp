#include "console/network_config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/ipv4_address_edit.h"
#include "controls/stay_on_top.h"
#include "formats/device_list.h"
#include "session/console_operations.h"

namespace q58 {

NetworkConfigDialog::NetworkConfigDialog(ConsoleOperations& console, QWidget* parent)
    : QDialog(parent),
      console_(console),
      procedure_(console),
      progress_(*this),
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

    auto* buttons = new QDialogButtonBox;
    send_ = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Send runs the procedure and keeps the dialog open; only Cancel closes it.
    connect(send_, &QPushButton::clicked, this, &NetworkConfigDialog::Send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(status);
    layout->addWidget(buttons);

    const ConsoleState& state = console_.state();
    for (const std::uint16_t port : state.statusPorts()) {
        statusPort_->addItem(QString::fromStdString(FormatStatusPortForChoice(port)));
    }
    Fill(NetworkFieldsOnOpening(state));
}

void NetworkConfigDialog::Fill(const NetworkFields& fields) {
    if (fields.receiverIp) {
        receiverIp_->SetAddress(*fields.receiverIp);
    } else {
        receiverIp_->Clear();
    }
    subnetMask_->SetAddress(fields.subnetMask);
    gateway_->SetAddress(fields.defaultGateway);
    statusDestIp_->SetAddress(fields.statusDestIp);
    destUdpPort_ = fields.destUdpPort;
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
    if (const int index = statusPort_->currentIndex(); index >= 0) {
        fields.statusPortIndex = static_cast<std::size_t>(index);
    }
    fields.igmpFilter = igmp_->isChecked();
    return fields;
}

bool NetworkConfigDialog::Send() {
    return procedure_.Send(fields(), progress_);
}

void NetworkConfigDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // A box shown during the procedure repaints the dialog; the progress window stays above it
    // until the procedure ends.
    if (!progress_.window().isOpen()) {
        SetStaysOnTop(*this, true);
    }
}

}  // namespace q58
