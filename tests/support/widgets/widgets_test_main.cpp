#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run inside a Qt application, so socket notifiers, timers and widgets
// work; without a display the widgets render offscreen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
