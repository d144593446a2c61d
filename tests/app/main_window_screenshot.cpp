// Renders the main window, as large as the screen it is on and connected to a virtual reader, to
// a PNG: main_window_screenshot <file.png> [--chinese]. For the documentation only (see
// scripts/screenshots); the product has no such option.
#include <QApplication>
#include <memory>
#include <optional>

#include "app/tarsel_demo_dlg.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "readers/reader_models.h"
#include "sim/sim_hid_host.h"
#include "support/screenshot_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::optional<QString> file = tarsel::test::ScreenshotFile("main_window_screenshot");
    if (!file) return 2;
    auto sim = std::make_shared<tarsel::sim::SimHidHost>();
    sim->AddInterface("virtual:reader-1", tarsel::kVirtualReaderModel.vendorId,
                      tarsel::kVirtualReaderModel.productId);
    tarsel::UseHidHost(sim);
    int status = 1;
    {
        tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
        if (!tarsel::test::ShowScreenshotWindow(window)) return 1;
        if (!tarsel::test::ConnectAsTheUserDoes(window)) return 1;
        status = tarsel::test::SaveScreenshot(window, *file) ? 0 : 1;
    }
    tarsel::UseHidHost(nullptr);
    return status;
}
