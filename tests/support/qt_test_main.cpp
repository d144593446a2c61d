// main() of the Qt test binaries: GoogleTest inside a QApplication. Without a display the tests
// use Qt's offscreen platform (also when ctest lists the tests at build time).
#include <gmock/gmock.h>

#include <QApplication>

namespace {

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says this for every window it shows; it tells nothing about the tests.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
    defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef TARSEL_TEST_PLATFORM
    // This binary's tests need a screen of their own (size, window frames): always this one.
    qputenv("QT_QPA_PLATFORM", TARSEL_TEST_PLATFORM);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    defaultHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
