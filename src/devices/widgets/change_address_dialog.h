#pragma once

#include <QDialog>

#include "devices/device_detector.h"

class QLineEdit;

namespace q58 {

class Ipv4AddressEdit;
class NetworkInfoBox;

// "Change Device IP Address" for a receiver found at an address the host cannot use. It has
// only OK; closing it any other way leaves the receiver as it is.
class ChangeAddressDialog : public QDialog {
    Q_OBJECT
public:
    ChangeAddressDialog(DeviceDetector& detector, const MacAddress& mac,
                        const Ipv4Address& oldAddress, QWidget* parent = nullptr);

    // The OK procedure: true when the address passed both checks and the dialog accepted.
    bool Confirm();

    QString macText() const;
    QString oldAddressText() const;
    Ipv4AddressEdit& newAddressField() { return *newAddress_; }
    NetworkInfoBox& networkInfo() { return *networkInfo_; }

private:
    DeviceDetector& detector_;
    MacAddress mac_;
    NetworkInfoBox* networkInfo_;
    QLineEdit* macField_;
    QLineEdit* oldAddressField_;
    Ipv4AddressEdit* newAddress_;
};

}  // namespace q58
