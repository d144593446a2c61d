#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "app/graphical_session.h"
#include "app/tarsel_demo_app.h"
#include "app/tarsel_demo_dlg.h"
#include "app/window_cascade.h"
#include "link/activity_log.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "platform/composite_hid_host.h"
#include "platform/font_configuration.h"
#include "platform/machine_hid_host.h"
#include "readers/reader_models.h"
#include "sim/panel/virtual_reader_window.h"
#include "sim/sim_hid_host.h"

namespace {

// The virtual reader presents itself as one of the known reader models, so it is found as one.
constexpr const char* kVirtualReaderPath = "virtual:reader-1";
constexpr std::uint16_t kVirtualReaderVendorId = tarsel::kVirtualReaderModel.vendorId;
constexpr std::uint16_t kVirtualReaderProductId = tarsel::kVirtualReaderModel.productId;

// Exit statuses before any window: no display to show one on, and a command line not understood.
constexpr int kExitNoDisplay = 1;
constexpr int kExitUsage = 2;

// Qt's own window-system options (QApplication takes them out of the command line itself), so
// that they are not refused as unknown here. Each says whether it takes a value.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"display", true},       {"qwindowgeometry", true},
    {"geometry", true},      {"qwindowtitle", true},
    {"title", true},         {"qwindowicon", true},
    {"icon", true},          {"session", true},
    {"style", true},         {"stylesheet", true},
    {"name", true},          {"qmljsdebugger", true},
    {"reverse", false},      {"widgetcount", false},
    {"nograb", false},       {"dograb", false},
    {"sync", false},         {"testability", false},
};

struct StartOptions {
    bool simulate = false;
    bool platformForced = false;  // -platform given: Qt is told which window system to use
    bool displayGiven = false;    // -display given: the X display to use
};

[[noreturn]] void RefuseCommandLine(const QString& problem) {
    std::fprintf(stderr, "%s: %s\nRun '%s --help' for the options.\n",
                 qPrintable(tarsel::CTarselDemoApp::Name()), qPrintable(problem),
                 qPrintable(tarsel::CTarselDemoApp::Name()));
    std::exit(kExitUsage);
}

// Reads the whole command line before any window system is touched: --help and --version are
// answered and anything unknown is refused the same way with a display or without one (over
// SSH, too).
StartOptions ReadCommandLine(int argc, char** argv) {
    // A copy: QCoreApplication may take arguments out, and QApplication needs them all later.
    int probeArgc = argc;
    std::vector<char*> probeArgv(argv, argv + argc + 1);
    QCoreApplication probe(probeArgc, probeArgv.data());
    probe.setApplicationName(tarsel::CTarselDemoApp::Name());
    probe.setApplicationVersion(tarsel::CTarselDemoApp::Version());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Configure and test a USB magnetic-stripe and iButton card reader."));
    // Qt's options are single-dash words (-platform xcb), not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral("Add a virtual reader next to the real ones and open the \"Virtual reader\" "
                       "window to plug it, swipe cards and touch iButtons."));
    parser.addOption(simulate);
    for (const QtOption& qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue) option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(probe.arguments())) RefuseCommandLine(parser.errorText());
    if (!parser.positionalArguments().isEmpty()) {
        RefuseCommandLine(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    }
    parser.process(probe.arguments());  // answers --help, --help-all and --version

    StartOptions options;
    options.simulate = parser.isSet(simulate);
    options.platformForced = parser.isSet(QStringLiteral("platform"));
    options.displayGiven = parser.isSet(QStringLiteral("display"));
    return options;
}

// Without an X or Wayland display Qt cannot start and ends the process with an abort; a platform
// chosen on purpose (offscreen, vnc, …) is left to Qt.
bool HasDisplay(const StartOptions& options) {
    return !tarsel::GraphicalSessionMissing(
        tarsel::MachineWindowSystem(),
        tarsel::GatherDisplayFacts(options.platformForced, options.displayGiven));
}

// Exchanges with the reader run whether or not they can be logged; the user is told once.
void WarnWhenTheLogHasNoPlace() {
    const auto warning = tarsel::LogUnavailableWarning();
    if (!warning) return;
    std::fprintf(stderr, "%s: warning: %s\n", qPrintable(tarsel::CTarselDemoApp::Name()),
                 warning->c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const StartOptions options = ReadCommandLine(argc, argv);
    if (!HasDisplay(options)) {
        std::fprintf(stderr,
                     "%s needs a graphical session; no display is set (neither DISPLAY nor "
                     "WAYLAND_DISPLAY). Start it from the desktop, or over SSH with ssh -X.\n",
                     qPrintable(tarsel::CTarselDemoApp::Name()));
        return kExitNoDisplay;
    }
    WarnWhenTheLogHasNoPlace();
    // Before Qt starts, which looks for the runtime directory and warns when the session names
    // none; and before any thread, since it may set XDG_RUNTIME_DIR.
    const QString instanceDirectory = tarsel::InstanceNumber::DefaultDirectory();

    // Read while Qt connects to the window system; the window's first text needs it.
    tarsel::FontConfigurationPreload fontConfiguration;
    tarsel::CTarselDemoApp app(argc, argv);
    fontConfiguration.Wait();

    // The readers are the machine's hidraw interfaces, and with --simulate also the virtual one.
    std::shared_ptr<tarsel::HidHost> realReaders = tarsel::MakeMachineHidHost();
    std::shared_ptr<tarsel::sim::SimHidHost> virtualReaders;
    if (options.simulate) {
        virtualReaders = std::make_shared<tarsel::sim::SimHidHost>();
        virtualReaders->AddInterface(kVirtualReaderPath, kVirtualReaderVendorId,
                                     kVirtualReaderProductId);
        tarsel::UseHidHost(std::make_shared<tarsel::CompositeHidHost>(
            std::vector<std::shared_ptr<tarsel::HidHost>>{realReaders, virtualReaders}));
    } else {
        tarsel::UseHidHost(realReaders);
    }

    // A second instance opens one step down and across from the first, not exactly on top of it.
    // The main window alone moves only once it is on the screen, so its instance number (a lock
    // file) is taken after its first frame; the virtual reader's window needs it to open.
    std::optional<tarsel::InstanceNumber> instance;
    std::unique_ptr<tarsel::sim::SimPanel> panel;
    return app.Run(tarsel::CreateMainWindowPages, [&](tarsel::CTarselDemoDlg& mainWindow) {
        if (!virtualReaders) {
            tarsel::AfterFirstFrame(mainWindow, [&] {
                instance.emplace(instanceDirectory);
                tarsel::CascadeWhenShown(mainWindow, instance->Number());
            });
            return;
        }
        instance.emplace(instanceDirectory);
        panel = tarsel::sim::OpenVirtualReaderWindow(mainWindow, virtualReaders, kVirtualReaderPath,
                                                     instance->Number());
    });
}
