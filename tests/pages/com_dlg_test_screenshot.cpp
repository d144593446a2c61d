// Renders the main window with the MSR settings page, connected to a virtual reader and after a
// read-back, to a PNG: com_dlg_test_screenshot <file.png> [--chinese] [--width W --height H]; the
// window is as large as the screen unless a size is given. For the documentation (see
// scripts/screenshots) and for checking the layout; not a test and not part of the product.
#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/main_window_pages.h"
#include "support/screenshot_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption chinese(QStringLiteral("chinese"));
    const QCommandLineOption width(QStringLiteral("width"), QString(), QStringLiteral("pixels"));
    const QCommandLineOption height(QStringLiteral("height"), QString(), QStringLiteral("pixels"));
    parser.addOptions({chinese, width, height});
    parser.addPositionalArgument(QStringLiteral("file"), QString());
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: com_dlg_test_screenshot <file.png> [--chinese]\n");
        return 2;
    }

    const tarsel::test::VirtualReaderPlugged reader;
    tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
    const QSize screen = window.screen()->size();
    const QSize size(parser.isSet(width) ? parser.value(width).toInt() : screen.width(),
                     parser.isSet(height) ? parser.value(height).toInt() : screen.height());
    if (!tarsel::test::ShowScreenshotWindow(window, size)) return 1;
    // As the user does it: connect, then read the settings back.
    auto* readBack =
        tarsel::FindControlAs<QAbstractButton>(window.MsrSettingsPage(), QStringLiteral("1047"));
    if (readBack == nullptr || !tarsel::test::ConnectAsTheUserDoes(window)) return 1;
    readBack->click();
    QTest::qWait(200);
    const QSize hint = window.minimumSizeHint();
    std::printf("window %dx%d, minimum %dx%d\n", window.width(), window.height(), hint.width(),
                hint.height());
    return window.grab().save(parser.positionalArguments().at(0)) ? 0 : 1;
}
