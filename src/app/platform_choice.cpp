/*
 * Chooses the Qt platform plugin before the QApplication exists: a platform the user has set wins,
 * otherwise xcb when the X display accepts a connection, otherwise Qt decides. The probe opens a
 * real XCB connection and closes it at once.
 */
#include "app/platform_choice.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QtGlobal>

namespace q58 {

bool XDisplayReachable(const char* display) {
    if (display == nullptr || *display == '\0') {
        return false;
    }
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    // A failed connection is an object of its own that must be released too.
    xcb_disconnect(connection);
    return reachable;
}

const char* PlatformToChoose(const char* userPlatform, const char* display,
                             const std::function<bool(const char*)>& displayReachable) {
    if (userPlatform != nullptr && *userPlatform != '\0') {
        return userPlatform;
    }
    // The probe runs only for a non-empty DISPLAY, so no connection is attempted when no X display
    // is named.
    if (display != nullptr && *display != '\0' && displayReachable(display)) {
        return "xcb";
    }
    return nullptr;
}

void ChoosePlatform() {
    const QByteArray user = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    // For an unset variable qgetenv gives an empty array whose constData is an empty string, which
    // is treated like unset.
    const char* chosen = PlatformToChoose(user.constData(), display.constData());
    // Written only when the user had none, so an existing QT_QPA_PLATFORM, offscreen from main
    // included, is never replaced.
    if (chosen != nullptr && user.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", chosen);
    }
}

}  // namespace q58
