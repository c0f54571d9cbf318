#pragma once

// Every picture the console shows, drawn here with QPainter: the status panel's LEDs and
// indicators, the PID list icons, the six command button icons, the tray dishes, the
// application icon and the About picture. Drawing one costs a few microseconds, so owners draw
// what they need once and keep the pixmaps.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSize>

#include "controls/icon_list_box.h"
#include "formats/status_packet.h"

namespace q58 {

inline constexpr int kLedSize = 12;
inline constexpr int kIndicatorSize = 12;
inline constexpr int kButtonIconSize = 32;
inline constexpr int kAboutPictureSize = 96;
inline constexpr QSize kPidIconSize(32, 16);

// A 12 x 12 LED, opaque: its corners show `background`.
QPixmap LedPixmap(LedColour colour, const QColor& background);

// The indicator as drawn, before its transparent colour is taken out: a green check on black, a
// red LED on grey, an outline in `ink` around grey, all grey. Black ink is the classic box;
// owners pass their palette's text colour so the box stays visible on dark themes.
QImage IndicatorSourceImage(Indicator which, const QColor& ink = QColor(0, 0, 0));
// The pixel whose colour is the transparent one: (0, 0), except (2, 2) for the box, whose
// corner is outline.
QPoint IndicatorKeyPixel(Indicator which);
// The indicator with every pixel of its transparent colour made transparent.
QPixmap IndicatorPixmap(Indicator which, const QColor& ink = QColor(0, 0, 0));

// Index 0 a yellow disc, index 1 a green disc with a white check; 32 x 16, transparent outside.
inline constexpr int kPidIconDot = 0;
inline constexpr int kPidIconCheck = 1;
ImageList PidImageList();

// The device list's receiver states, indexed as the states are numbered: 0 a red disc (no
// response), 1 a green disc (responding), 2 a yellow disc (untested); 32 x 16, transparent
// outside.
inline constexpr QSize kDeviceStateIconSize(32, 16);
ImageList DeviceStateImageList();

enum class ButtonIcon { Network, Content, Satellite, Reset, Minimize, Exit };

// 32 x 32 with a transparent background.
QPixmap ButtonIconPixmap(ButtonIcon which);

// The tray dish of a tray state: 0 grey without a beam, 1 red, 2 yellow, 3 green beam. Any other
// value draws state 0. Every shape has a dark outline inside a light halo, so the dish reads on
// light and dark panels alike.
QPixmap TrayPixmap(int trayState, int size);
// The same at the sizes panels ask for (16 to 64 pixels).
QIcon TrayIcon(int trayState);

QPixmap ApplicationIconPixmap(int size);
QIcon ApplicationIcon();

// The About box's picture: a satellite beaming down to a dish under a night sky, 96 x 96.
QPixmap AboutPicture();

}  // namespace q58
