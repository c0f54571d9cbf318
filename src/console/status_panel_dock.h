#pragma once

// The status panel docked below the console window: opened and closed with a slide, kept at the
// console's bottom edge when the console moves, and hidden and shown with it.

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

#include "formats/address_text.h"

class QWidget;

namespace q58 {

class ReceiverStatus;
class StatusPanel;

class StatusPanelDock {
public:
    using AddressSource = std::function<std::optional<Ipv4Address>()>;

    StatusPanelDock(QWidget& console, ReceiverStatus& status, AddressSource selectedAddress);
    ~StatusPanelDock();
    StatusPanelDock(const StatusPanelDock&) = delete;
    StatusPanelDock& operator=(const StatusPanelDock&) = delete;

    // Creates the panel and uncovers it from the top down.
    void Open();
    // Covers it from the bottom up and destroys it.
    void Close();
    bool isOpen() const { return panel_ != nullptr; }
    StatusPanel* panel() const { return panel_.get(); }

    // Back to the console's bottom edge.
    void Follow();
    // With the console to the tray or the task bar, and back.
    void HideWithConsole();
    void ShowWithConsole();

private:
    QPoint Position() const;

    QWidget& console_;
    ReceiverStatus& status_;
    AddressSource selectedAddress_;
    std::unique_ptr<StatusPanel> panel_;
};

}  // namespace q58
