// main() of the widget tests that run against emulated devices: umockdev's preload library
// first (see umockdev_preload.h), then GoogleTest inside a QApplication on the offscreen
// platform.
#include <gmock/gmock.h>

#include <QApplication>

#include "umockdev_preload.h"

int main(int argc, char** argv) {
    tarsel::mockdev::RestartUnderUmockdevIfNeeded(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
