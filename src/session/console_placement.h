#pragma once

// Where the console first stands: centred across, and raised so that the status panel fits
// below it.

namespace q58 {

inline constexpr int kPanelRoom = 399;
inline constexpr int kOversizeMargin = 5;

struct ConsolePlacement {
    int x = 0;
    int y = 0;

    friend bool operator==(const ConsolePlacement&, const ConsolePlacement&) = default;
};

// Window width and height, screen width and height, in pixels. Divisions truncate toward zero,
// so a screen too short for console and panel puts the console partly above it.
constexpr ConsolePlacement PlaceConsole(int width, int height, int screenWidth, int screenHeight) {
    return {width > screenWidth ? kOversizeMargin : (screenWidth - width) / 2,
            height > screenHeight ? kOversizeMargin : (screenHeight - height - kPanelRoom) / 2};
}

}  // namespace q58
