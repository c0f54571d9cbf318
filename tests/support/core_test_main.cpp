#include <gtest/gtest.h>

#include <QCoreApplication>

// Core and formats tests run inside a Qt core application, so socket notifiers and timers work,
// and link no widget library.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
