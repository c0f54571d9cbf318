#pragma once

// The console's notification-area icon: a dish whose beam shows whether the selected receiver
// is heard and locked, its tip and its pop-up menu. Where no notification area exists the icon
// keeps its state all the same, so nothing else has to know.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace q58 {

inline constexpr const char* kTrayTip = "Tavik Management Console";

class ConsoleTray : public QObject {
    Q_OBJECT
public:
    explicit ConsoleTray(QObject* parent = nullptr);

    // Whether a notification area exists now.
    static bool Available();

    // Shows the icon with the image of state 0.
    void Add();
    // Any state other than 1, 2 or 3 shows the image of state 0.
    void SetTrayState(int state);
    void Remove();

    bool added() const { return added_; }
    int imageState() const { return imageState_; }
    QMenu& menu() { return menu_; }
    QSystemTrayIcon& icon() { return icon_; }

signals:
    // A double click, or a single one where the panel reports only that.
    void restoreRequested();

private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    QMenu menu_;
    QSystemTrayIcon icon_;
    int imageState_ = 0;
    bool added_ = false;
};

}  // namespace q58
