// Renders the main window, as large as the screen it is on and connected to a virtual reader, to
// a PNG: main_window_screenshot <file.png> [--chinese]. For the documentation only (see
// scripts/screenshots); the product has no such option.
#include <QAbstractButton>
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "readers/reader_models.h"
#include "sim/sim_hid_host.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: main_window_screenshot <file.png> [--chinese]\n");
        return 2;
    }
    auto sim = std::make_shared<tarsel::sim::SimHidHost>();
    sim->AddInterface("virtual:reader-1", tarsel::kVirtualReaderModel.vendorId,
                      tarsel::kVirtualReaderModel.productId);
    tarsel::UseHidHost(sim);
    int status = 1;
    {
        tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
        window.resize(window.screen()->size());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) return 1;
        const auto button = [&window](const char* id) {
            return tarsel::FindControlAs<QAbstractButton>(&window, QString::fromLatin1(id));
        };
        // As the user does it: the language's radio button, whose handler switches the texts,
        // then Connect Device.
        if (args.contains(QStringLiteral("--chinese"))) {
            if (button("1027") == nullptr) return 1;
            button("1027")->click();
        }
        if (button("1002") == nullptr) return 1;
        button("1002")->click();
        if (!window.IsReaderOpen()) return 1;
        QTest::qWait(200);
        status = window.grab().save(args.at(1)) ? 0 : 1;
    }
    tarsel::UseHidHost(nullptr);
    return status;
}
