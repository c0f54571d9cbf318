#include <gtest/gtest.h>

#include <QApplication>

// These tests look at the console on a Wayland compositor (scripts/wayland-tests.sh starts one
// of their own). With WAYLAND_DISPLAY set they run on Qt's native Wayland platform, whatever
// X display is also at hand; without it the application starts offscreen so that every test
// can report its skip.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "offscreen" : "wayland");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
