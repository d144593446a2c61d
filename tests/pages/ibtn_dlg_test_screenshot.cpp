// Renders the main window, as large as the screen, with the iButton page after a touch at the
// virtual reader to a PNG: ibtn_dlg_test_screenshot <file.png> [--chinese]. For the
// documentation only (see scripts/screenshots).
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <optional>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "sim/sim_hid_host.h"
#include "sim/virtual_reader.h"
#include "support/observed_hid_host.h"
#include "support/screenshot_window.h"

namespace {

constexpr int kWaitMs = 8000;
// The example ROM ID of the Virtual reader window.
constexpr std::array<std::uint8_t, 8> kRomId = {0x01, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x00, 0x5A};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::optional<QString> file = tarsel::test::ScreenshotFile("ibtn_dlg_test_screenshot");
    if (!file) return 2;
    auto sim = std::make_shared<tarsel::sim::SimHidHost>();
    auto reader = sim->AddInterface("sim:0", 0x5131, 0x2007);
    tarsel::sim::IButtonSettings settings = tarsel::sim::IButtonSettings::Factory();
    settings.modeByte = 0x01;  // HID custom: numbers go to the application
    reader->SetIButton(settings);
    auto host = std::make_shared<tarsel::test::ObservedHidHost>(sim);
    tarsel::UseHidHost(host);

    int status = 1;
    {
        tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
        if (!tarsel::test::ShowScreenshotWindow(window)) return 1;
        if (!tarsel::test::ConnectAsTheUserDoes(window)) return 1;

        // The touch comes to the iButton page whenever it arrives.
        reader->TouchIButton(kRomId);

        auto* characters = tarsel::FindControlAs<QLineEdit>(window.IButtonPage(), "1205");
        if (!QTest::qWaitFor([&] { return !characters->text().isEmpty(); }, kWaitMs)) return 1;
        status = tarsel::test::SaveScreenshot(window, *file) ? 0 : 1;
    }
    tarsel::UseHidHost(nullptr);
    return status;
}
