// Renders the main window, as large as the screen it is on and connected to a virtual reader, to
// a PNG: main_window_screenshot <file.png> [--chinese]. For the documentation only (see
// scripts/screenshots); the product has no such option.
#include <QApplication>
#include <optional>

#include "app/tarsel_demo_dlg.h"
#include "pages/main_window_pages.h"
#include "support/screenshot_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::optional<QString> file = tarsel::test::ScreenshotFile("main_window_screenshot");
    if (!file) return 2;
    const tarsel::test::VirtualReaderPlugged reader;
    tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
    if (!tarsel::test::ShowScreenshotWindow(window)) return 1;
    if (!tarsel::test::ConnectAsTheUserDoes(window)) return 1;
    return tarsel::test::SaveScreenshot(window, *file) ? 0 : 1;
}
