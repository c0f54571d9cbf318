#pragma once

#include "controls/receiver_dialog.h"
#include "devices/receiver_initializer.h"

class QLineEdit;

namespace q58 {

class DeviceListEditor;
class Ipv4AddressEdit;

// "Change Device IP Address" from the device list: resets the selected receiver's network
// settings to their defaults at the address typed here.
class InitializeReceiverDialog : public ReceiverDialog {
    Q_OBJECT
public:
    explicit InitializeReceiverDialog(DeviceListEditor& list, QWidget* parent = nullptr);

    // The selected receiver's MAC and current address; run before each showing.
    void Initialise();
    // The "Change IP" procedure: true when it closed the dialog.
    bool ChangeIp();

    QLineEdit& macField() { return *macField_; }
    Ipv4AddressEdit& addressField() { return *addressField_; }
    ReceiverInitializer& initializer() { return initializer_; }
    const ProgressDialog& progressWindow() const { return progress().window(); }

private:
    DeviceListEditor& list_;
    ReceiverInitializer initializer_;
    QLineEdit* macField_;
    Ipv4AddressEdit* addressField_;
};

}  // namespace q58
