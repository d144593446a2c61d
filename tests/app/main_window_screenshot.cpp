// Renders the main window, as it looks at start, to a PNG: main_window_screenshot <file.png>
// [--chinese]. For the documentation only; the product has no such option.
#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QTest>
#include <cstdio>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/main_window_pages.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: main_window_screenshot <file.png> [--chinese]\n");
        return 2;
    }
    tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    if (args.contains(QStringLiteral("--chinese"))) {
        // As the user does it: the radio button, whose handler switches the texts.
        auto* chinese = tarsel::FindControlAs<QAbstractButton>(&window, QStringLiteral("1027"));
        if (chinese == nullptr) return 1;
        chinese->click();
    }
    QTest::qWait(200);
    return window.grab().save(args.at(1)) ? 0 : 1;
}
