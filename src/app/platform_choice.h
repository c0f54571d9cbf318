#pragma once

// The window system the console runs on. The console places its own windows (the status panel
// docked below it, progress windows over their dialogs) and keeps dialogs on top, which X11
// lets a program do and Wayland does not. So where the user has not named a platform and an X
// display answers (a Wayland desktop's XWayland included), it runs on that display.

#include <functional>

namespace q58 {

// Whether an X server accepts a connection on `display` (as DISPLAY names it).
bool XDisplayReachable(const char* display);

// What the console chooses: the user's QT_QPA_PLATFORM if set, else "xcb" where the X display
// answers, else nothing (Qt's own choice). `displayReachable` is asked only when it matters.
const char* PlatformToChoose(
    const char* userPlatform, const char* display,
    const std::function<bool(const char*)>& displayReachable = XDisplayReachable);

// Sets QT_QPA_PLATFORM as chosen above; before the QApplication is made.
void ChoosePlatform();

}  // namespace q58
