#pragma once

// "Network Configuration": the fields of the selected receiver's IP settings and status
// destination. The procedure behind Send lives in NetworkConfiguration.

#include "controls/receiver_dialog.h"
#include "session/network_configuration.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace q58 {

class ConsoleOperations;
class Ipv4AddressEdit;

class NetworkConfigDialog : public ReceiverDialog {
    Q_OBJECT
public:
    // Fills the fields at once; the channel targets the receiver selected now.
    explicit NetworkConfigDialog(ConsoleOperations& console, QWidget* parent = nullptr);

    // The Send procedure. The dialog stays open whatever the outcome.
    bool Send();

    // What the fields hold now; a blank address reads as 0.0.0.0.
    NetworkFields fields() const;

    Ipv4AddressEdit& receiverIpField() { return *receiverIp_; }
    Ipv4AddressEdit& subnetMaskField() { return *subnetMask_; }
    Ipv4AddressEdit& gatewayField() { return *gateway_; }
    Ipv4AddressEdit& statusDestIpField() { return *statusDestIp_; }
    QCheckBox& igmpBox() { return *igmp_; }
    QComboBox& statusPortChoice() { return *statusPort_; }
    QPushButton& sendButton() { return *send_; }
    int destUdpPort() const { return destUdpPort_; }
    const NetworkConfiguration& procedure() const { return procedure_; }

private:
    void Fill(const NetworkFields& fields);

    ConsoleOperations& console_;
    NetworkConfiguration procedure_;
    Ipv4AddressEdit* receiverIp_;
    Ipv4AddressEdit* subnetMask_;
    Ipv4AddressEdit* gateway_;
    QCheckBox* igmp_;
    QComboBox* statusPort_;
    Ipv4AddressEdit* statusDestIp_;
    QPushButton* send_;
    // Carried over from the receiver; never shown or edited.
    int destUdpPort_ = kDefaultDestUdpPort;
};

}  // namespace q58
