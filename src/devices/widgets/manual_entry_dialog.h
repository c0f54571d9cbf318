#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "formats/address_text.h"
#include "formats/host_addresses.h"

class QComboBox;
class QLineEdit;

namespace q58 {

class DeviceDetector;
class Ipv4AddressEdit;
class NetworkInfoBox;

// Who takes the device that "Enter Device Manually" records: it runs its own address tests and
// shows its own boxes, and records the pending device when they pass.
class ManualEntryTarget {
public:
    virtual ~ManualEntryTarget() = default;
    virtual bool AcceptManualDevice(const Ipv4Address& address, const MacAddress& mac,
                                    std::uint16_t port) = 0;
};

// Auto-detection as the target: the in-use test, then the network test, each with its box.
class DetectorManualEntryTarget : public ManualEntryTarget {
public:
    // The refusals are shown over `owner`, the dialog that asked.
    explicit DetectorManualEntryTarget(DeviceDetector& detector, QObject* owner = nullptr)
        : detector_(detector), owner_(owner) {}
    bool AcceptManualDevice(const Ipv4Address& address, const MacAddress& mac,
                            std::uint16_t port) override;

private:
    DeviceDetector& detector_;
    QObject* owner_;
};

// "Enter Device Manually": the MAC of a receiver that was not heard, the address to give it and
// the status port to send its status to.
class ManualEntryDialog : public QDialog {
    Q_OBJECT
public:
    explicit ManualEntryDialog(QWidget* parent = nullptr);

    // Fills the fields afresh; the dialog may be run any number of times.
    void Initialise(ManualEntryTarget& target, const std::vector<std::uint16_t>& statusPorts,
                    const HostAddressList& hosts);
    // The OK procedure: true when the target took the device and the dialog accepted.
    bool Confirm();

    QLineEdit& macField() { return *macField_; }
    Ipv4AddressEdit& addressField() { return *addressField_; }
    QComboBox& portChoice() { return *portChoice_; }
    NetworkInfoBox& networkInfo() { return *networkInfo_; }

private:
    ManualEntryTarget* target_ = nullptr;
    std::vector<std::uint16_t> statusPorts_;
    NetworkInfoBox* networkInfo_;
    QLineEdit* macField_;
    Ipv4AddressEdit* addressField_;
    QComboBox* portChoice_;
};

}  // namespace q58
