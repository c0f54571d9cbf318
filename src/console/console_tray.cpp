#include "console/console_tray.h"

#include "controls/console_pictures.h"

namespace q58 {
namespace {

int ImageStateOf(int state) {
    return state >= 1 && state <= 3 ? state : 0;
}

}  // namespace

ConsoleTray::ConsoleTray(QObject* parent) : QObject(parent) {
    menu_.setAccessibleName(QString::fromLatin1(kTrayTip));
    icon_.setContextMenu(&menu_);
    icon_.setToolTip(QString::fromLatin1(kTrayTip));
    connect(&icon_, &QSystemTrayIcon::activated, this, &ConsoleTray::OnActivated);
}

bool ConsoleTray::Available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void ConsoleTray::Add() {
    imageState_ = 0;
    icon_.setIcon(TrayIcon(imageState_));
    icon_.setToolTip(QString::fromLatin1(kTrayTip));
    if (Available()) {
        icon_.show();
    }
    added_ = true;
}

void ConsoleTray::SetTrayState(int state) {
    imageState_ = ImageStateOf(state);
    icon_.setIcon(TrayIcon(imageState_));
    // A notification area that appeared after start-up gets the icon with its next image.
    if (added_ && !icon_.isVisible() && Available()) {
        icon_.show();
    }
}

void ConsoleTray::Remove() {
    icon_.hide();
    added_ = false;
}

void ConsoleTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // Panels that speak the StatusNotifierItem protocol report a left click as Trigger and
    // never a double click, so both restore.
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) {
        emit restoreRequested();
    }
}

}  // namespace q58
