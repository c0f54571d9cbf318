#pragma once

// Whether the window system lets the application place and stack its own windows. An X11
// window manager does (and so does the offscreen platform of the tests); a Wayland compositor
// places every window itself, tells no client where its windows stand and keeps none on top at
// a client's request. There, what would be a window beside another becomes part of it, and a
// window that speaks for another is its transient child.

namespace q58 {

bool ApplicationPlacesWindows();

}  // namespace q58
