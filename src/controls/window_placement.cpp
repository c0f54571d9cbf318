/*
 * Tells whether the platform plugin lets the application position its windows.
 */
#include "controls/window_placement.h"

#include <QGuiApplication>

namespace q58 {

bool ApplicationPlacesWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace q58
