#pragma once

// The status panel docked below the console window: opened and closed with a slide, kept at the
// console's bottom edge when the console moves, and hidden and shown with it. Where the window
// system places every window itself, the panel and its statistics page are docked inside the
// console's window instead: no slide, nothing to follow, and they go and come with the window.

#include <QPoint>
#include <memory>

class QBoxLayout;
class QWidget;

namespace q58 {

class StatusPanel;
class StatusTicker;

class StatusPanelDock {
public:
    StatusPanelDock(QWidget& console, StatusTicker& ticker);
    ~StatusPanelDock();
    StatusPanelDock(const StatusPanelDock&) = delete;
    StatusPanelDock& operator=(const StatusPanelDock&) = delete;

    // From now on the panel, and its page beside it, open at the end of `layout`, the console
    // window's own. Before the panel first opens.
    void DockInside(QBoxLayout& layout);
    bool docked() const { return area_ != nullptr; }

    // Creates the panel and uncovers it from the top down; docked inside, just shows it.
    void Open();
    // Covers it from the bottom up and destroys it.
    void Close();
    bool isOpen() const { return panel_ != nullptr; }
    StatusPanel* panel() const { return panel_.get(); }

    // Back to the console's bottom edge.
    void Follow();
    // With the console to the tray or the task bar, and back; shown again only where hidden.
    void HideWithConsole();
    void ShowWithConsole();

private:
    QPoint Position() const;

    QWidget& console_;
    StatusTicker& ticker_;
    std::unique_ptr<StatusPanel> panel_;
    // Docked inside: the console's part that holds the panel and page, and their row.
    QWidget* area_ = nullptr;
    QBoxLayout* row_ = nullptr;
};

}  // namespace q58
