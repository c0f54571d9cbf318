#pragma once

#include <QDialog>

#include "controls/window_progress.h"
#include "devices/receiver_initializer.h"

class QLineEdit;

namespace q58 {

class DeviceListEditor;
class Ipv4AddressEdit;

// "Change Device IP Address" from the device list: resets the selected receiver's network
// settings to their defaults at the address typed here.
class InitializeReceiverDialog : public QDialog {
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
    const ProgressDialog& progressWindow() const { return progress_.window(); }

protected:
    // Claims the top at every repaint, except while its own progress window or a box must be
    // seen above it.
    void paintEvent(QPaintEvent* event) override;

private:
    DeviceListEditor& list_;
    ReceiverInitializer initializer_;
    WindowProgress progress_;
    QLineEdit* macField_;
    Ipv4AddressEdit* addressField_;
    bool busy_ = false;
};

}  // namespace q58
