// Renders the swipe test page after a few swipes from the virtual reader, the window as large as
// the screen, to a PNG: read_dlg_test_screenshot <file.png> [--chinese]. For the documentation
// only (see scripts/screenshots).
//
// As a user would with --simulate: the reader is connected with the connect button, switched to
// HID custom mode (the MSR settings page would do that; here the reader's settings are set
// directly) and cards are swiped with the Virtual reader window's swipe button.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "pages/read_dlg.h"
#include "sim/panel/sim_panel.h"
#include "sim/sim_hid_host.h"
#include "sim/virtual_reader.h"
#include "support/screenshot_window.h"

namespace {

constexpr char kReaderPath[] = "virtual:reader-1";
constexpr int kWaitMs = 8000;

struct PanelSwipe {
    const char* tracks[3];
    const char* letters[3];
};

// A good card, one with a damaged track 2 and a blank track 3, and a good card again.
constexpr PanelSwipe kSwipes[] = {
    {{"B4000001234567899^CARDHOLDER/TEST^2512101", "4000001234567899=2512101", "0123456789"},
     {"Y", "Y", "Y"}},
    {{"B5500005555555559^SMITH/JANE^2611201", "", ""}, {"Y", "P", "B"}},
    {{"B4111111111111111^MUSTERMANN/ERIKA^2704101000000000000000123456",
      "4111111111111111=27041010000012345", "011234567890123456789"},
     {"Y", "Y", "Y"}},
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::optional<QString> file = tarsel::test::ScreenshotFile("read_dlg_test_screenshot");
    if (!file) return 2;
    auto host = std::make_shared<tarsel::sim::SimHidHost>();
    std::shared_ptr<tarsel::sim::VirtualReader> reader =
        host->AddInterface(kReaderPath, 0x5131, 0x2007);
    tarsel::UseHidHost(host);
    tarsel::sim::MsrSettings msr = reader->Msr();
    msr.interfaceByte = 0x01;  // HID custom, active read
    reader->SetMsr(msr);

    tarsel::CTarselDemoDlg window(tarsel::CreateMainWindowPages);
    tarsel::sim::SimPanel panel(host, kReaderPath);
    if (!tarsel::test::ShowScreenshotWindow(window)) return 1;
    if (!tarsel::test::ConnectAsTheUserDoes(window)) return 1;
    if (!QTest::qWaitFor([&] { return window.IsListenWorkerRunning(); }, kWaitMs)) return 1;
    window.TabControl()->setCurrentIndex(tarsel::kTabMsrSettings);

    auto* page = static_cast<tarsel::CReadDlg*>(window.SwipeTestPage());
    auto* swipe =
        panel.findChild<QAbstractButton*>(QString::fromLatin1(tarsel::sim::SimPanel::kSwipe));
    if (swipe == nullptr) return 1;
    int swiped = 0;
    for (const PanelSwipe& card : kSwipes) {
        for (int t = 0; t < 3; ++t) {
            auto* data = panel.findChild<QLineEdit*>(tarsel::sim::SimPanel::TrackDataName(t));
            auto* letter = panel.findChild<QComboBox*>(tarsel::sim::SimPanel::TrackStatusName(t));
            if (data == nullptr || letter == nullptr) return 1;
            data->setText(QString::fromLatin1(card.tracks[t]));
            letter->setCurrentText(QString::fromLatin1(card.letters[t]));
        }
        swipe->click();
        ++swiped;
        if (!QTest::qWaitFor([&] { return page->Statistics(0).reads == swiped; }, kWaitMs)) {
            return 1;
        }
    }
    return tarsel::test::SaveScreenshot(window, *file) ? 0 : 1;
}
