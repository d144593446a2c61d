// Renders the main window, as large as the screen, on the keyboard-mode test page after two
// typed swipes, the first without track 3, to a PNG: hid_test_dlg_screenshot <file.png>
// [--chinese]. For the documentation only (see scripts/screenshots).
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTest>
#include <optional>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/main_window_pages.h"
#include "support/screenshot_window.h"

namespace {

// As a reader in keyboard mode types: one key press and release per character.
void Type(QWidget* target, const char* keys) {
    // Enter goes out as Key_Return; the other characters carry Key_unknown, so the character
    // itself travels in the event text. sendEvent delivers before it returns, so both events can
    // live on the stack.
    for (const char* c = keys; *c != '\0'; ++c) {
        const int key = *c == '\r' ? Qt::Key_Return : Qt::Key_unknown;
        const QString text(QChar::fromLatin1(*c));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
    }
}

// Runs the event loop until label 1253 shows the count, which lets the page close the swipe
// meanwhile. False means a missing label or a timeout.
bool WaitForSwipeCount(const QWidget* page, const char* count) {
    const QWidget* label = tarsel::FindControl(page, QStringLiteral("1253"));
    return label != nullptr &&
           QTest::qWaitFor([&] { return tarsel::ControlText(label) == QLatin1String(count); });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::optional<QString> file = tarsel::test::ScreenshotFile("hid_test_dlg_screenshot");
    if (!file) return 2;
    tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
    if (!tarsel::test::ShowScreenshotWindow(window)) return 1;
    window.TabControl()->setCurrentIndex(tarsel::kTabKeyboardTest);
    const QWidget* page = window.KeyboardTestPage();
    QWidget* capture = tarsel::FindControl(page, QStringLiteral("1206"));
    if (capture == nullptr) return 1;

    Type(capture, "%B4000123456789^DOE/JOHN^2512101?;4000123456789=2512101?\r");
    if (!WaitForSwipeCount(page, "1")) return 1;
    Type(capture, "%B4000123456789^DOE/JOHN^2512101?;4000123456789=2512101?+0123456789012345?\r");
    if (!WaitForSwipeCount(page, "2")) return 1;
    return tarsel::test::SaveScreenshot(window, *file) ? 0 : 1;
}
