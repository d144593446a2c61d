// Renders the main window, as large as the screen, with the command console after sending
// 00 01 50 (the version query) to a virtual reader, to a PNG: debug_dlg_test_screenshot
// <file.png> [--chinese]. For the documentation only (see scripts/screenshots).
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <optional>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/main_window_pages.h"
#include "support/screenshot_window.h"

namespace {

// The reply is complete after a second of silence; this leaves room for a slow machine.
constexpr int kWaitMs = 8000;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::optional<QString> file = tarsel::test::ScreenshotFile("debug_dlg_test_screenshot");
    if (!file) return 2;
    const tarsel::test::VirtualReaderPlugged reader;
    tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
    if (!tarsel::test::ShowScreenshotWindow(window)) return 1;
    // As the user does it: connect, open the console, type the bytes and send them.
    if (!tarsel::test::ConnectAsTheUserDoes(window)) return 1;
    window.TabControl()->setCurrentIndex(tarsel::kTabConsole);
    QWidget* console = window.ConsolePage();
    auto* input = tarsel::FindControlAs<QLineEdit>(console, QStringLiteral("1069"));
    auto* send = tarsel::FindControlAs<QAbstractButton>(console, QStringLiteral("1070"));
    auto* trace = tarsel::FindControlAs<QTextEdit>(console, QStringLiteral("1071"));
    if (input == nullptr || send == nullptr || trace == nullptr) return 1;
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("00 01 50"));
    send->click();
    if (!QTest::qWaitFor([&] { return trace->toPlainText().contains(QLatin1String("RX: ")); },
                         kWaitMs)) {
        return 1;
    }
    return tarsel::test::SaveScreenshot(window, *file) ? 0 : 1;
}
