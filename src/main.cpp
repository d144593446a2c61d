#include <QCommandLineParser>
#include <QCoreApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "app/tarsel_demo_app.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "platform/composite_hid_host.h"
#include "platform/linux/linux_hid_host.h"
#include "sim/panel/sim_panel.h"
#include "sim/sim_hid_host.h"

namespace {

// The virtual reader presents itself as the first of the two known reader types.
constexpr const char* kVirtualReaderPath = "virtual:reader-1";
constexpr std::uint16_t kVirtualReaderVendorId = 0x5131;
constexpr std::uint16_t kVirtualReaderProductId = 0x2007;

struct Options {
    QCommandLineParser parser;
    QCommandLineOption simulate{
        QStringLiteral("simulate"),
        QStringLiteral("Add a virtual reader next to the real ones and open the \"Virtual reader\" "
                       "window to plug it, swipe cards and touch iButtons.")};

    Options() {
        parser.setApplicationDescription(
            QStringLiteral("Configure and test a USB magnetic-stripe and iButton card reader."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(simulate);
    }
};

// --help and --version answer before any window system is needed, so they also work over SSH.
void AnswerHelpOrVersion(int argc, char** argv) {
    QCoreApplication probe(argc, argv);
    probe.setApplicationName(tarsel::CTarselDemoApp::Name());
    probe.setApplicationVersion(tarsel::CTarselDemoApp::Version());
    Options options;
    // Qt's own window-system options are not known here; the full check comes below.
    options.parser.parse(probe.arguments());
    if (options.parser.isSet(QStringLiteral("help"))) options.parser.showHelp(0);
    if (options.parser.isSet(QStringLiteral("version"))) options.parser.showVersion();
}

// Centres the main window and the window beside it together on the screen, side by side, as far
// as the screen is wide enough; the side window never leaves the screen.
void PlaceSideBySide(QWidget& mainWindow, QWidget& window) {
    constexpr int kGap = 12;
    const QScreen* screen = mainWindow.screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const int together = mainWindow.frameGeometry().width() + kGap + window.frameGeometry().width();
    const int left = room.left() + std::max(0, (room.width() - together) / 2);
    mainWindow.move(left, mainWindow.frameGeometry().top());
    const int sideLeft = std::min(left + mainWindow.frameGeometry().width() + kGap,
                                  room.right() - window.frameGeometry().width());
    window.move(std::max(room.left(), sideLeft), mainWindow.frameGeometry().top());
}

}  // namespace

int main(int argc, char** argv) {
    AnswerHelpOrVersion(argc, argv);
    tarsel::CTarselDemoApp app(argc, argv);
    Options options;
    options.parser.process(app);

    // The readers are the machine's hidraw interfaces, and with --simulate also the virtual one.
    auto realReaders = std::make_shared<tarsel::LinuxHidHost>();
    std::shared_ptr<tarsel::sim::SimHidHost> virtualReaders;
    if (options.parser.isSet(options.simulate)) {
        virtualReaders = std::make_shared<tarsel::sim::SimHidHost>();
        virtualReaders->AddInterface(kVirtualReaderPath, kVirtualReaderVendorId, kVirtualReaderProductId);
        tarsel::UseHidHost(std::make_shared<tarsel::CompositeHidHost>(
            std::vector<std::shared_ptr<tarsel::HidHost>>{realReaders, virtualReaders}));
    } else {
        tarsel::UseHidHost(realReaders);
    }

    std::unique_ptr<tarsel::sim::SimPanel> panel;
    return app.Run(tarsel::CreateMainWindowPages, [&](QWidget& mainWindow) {
        if (!virtualReaders) return;
        panel = std::make_unique<tarsel::sim::SimPanel>(virtualReaders, kVirtualReaderPath);
        PlaceSideBySide(mainWindow, *panel);
        panel->show();
    });
}
