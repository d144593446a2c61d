#pragma once

// What the docs' screenshot programs (scripts/screenshots) share: the main window as large as
// the screen, in the language asked for and connected as the user does both, grabbed to a PNG
// once the program has set up its scene. Not tests, and not part of the product.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_host_registry.h"
#include "readers/reader_models.h"
#include "sim/sim_hid_host.h"

namespace tarsel::test {

// The virtual reader plugged in as the only reader while this object lives, so that Connect
// Device finds it; declared before the window, which must go first.
class VirtualReaderPlugged {
  public:
    VirtualReaderPlugged() {
        auto host = std::make_shared<sim::SimHidHost>();
        host->AddInterface("virtual:reader-1", kVirtualReaderModel.vendorId,
                           kVirtualReaderModel.productId);
        UseHidHost(host);
    }
    ~VirtualReaderPlugged() { UseHidHost(nullptr); }
    VirtualReaderPlugged(const VirtualReaderPlugged&) = delete;
    VirtualReaderPlugged& operator=(const VirtualReaderPlugged&) = delete;
};

// The picture's file from "<program> <file.png> [--chinese]"; nullopt, with the usage said,
// without one.
inline std::optional<QString> ScreenshotFile(const char* program) {
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <file.png> [--chinese]\n", program);
        return std::nullopt;
    }
    return args.at(1);
}

// Shows window as large as the screen (or at size) and, with --chinese, switches it to Chinese
// with its radio button, whose handler switches the texts.
inline bool ShowScreenshotWindow(CTarselDemoDlg& window, QSize size = {}) {
    window.resize(size.isValid() ? size : window.screen()->size());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    if (!QCoreApplication::arguments().contains(QStringLiteral("--chinese"))) return true;
    auto* chinese = FindControlAs<QAbstractButton>(&window, QStringLiteral("1027"));
    if (chinese == nullptr) return false;
    chinese->click();
    return true;
}

// Presses Connect Device; whether a reader is open then.
inline bool ConnectAsTheUserDoes(CTarselDemoDlg& window) {
    auto* connect = FindControlAs<QAbstractButton>(&window, QStringLiteral("1002"));
    if (connect == nullptr) return false;
    connect->click();
    return window.IsReaderOpen();
}

// The window, once what the program did has been painted, saved as file.
inline bool SaveScreenshot(CTarselDemoDlg& window, const QString& file) {
    QTest::qWait(200);
    return window.grab().save(file);
}

}  // namespace tarsel::test
