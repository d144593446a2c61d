#include "app/tarsel_demo_app.h"

#include <QIcon>
#include <QThreadPool>

#include "app/fusion_frames_style.h"
#include "app/main_window_texts.h"
#include "app/tarsel_demo_dlg.h"
#include "app/window_cascade.h"

// Resources of a static library are registered by hand (outside any namespace, as Qt needs).
static void RegisterAppResources() {
    Q_INIT_RESOURCE(app_resources);
}

namespace tarsel {

namespace {

// Qt's raster painter hands every blend taller than about a hundred rows (a one-pixel line down
// the tab control's frame, a group box's translucent frame) to the global thread pool in pieces of
// 64 rows, waking one thread per piece and waiting for them all. For this window's small fills
// that handing over costs far more than the blending: the first frame took milliseconds longer
// for it. With one thread in the pool each fill wakes it once; nothing else here uses the pool.
void KeepPaintFillsOnOneThread() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

}  // namespace

CTarselDemoApp::CTarselDemoApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(Name());
    setApplicationVersion(Version());
    RegisterAppResources();
    KeepPaintFillsOnOneThread();
    FusionFramesStyle::UseForApplicationWhenFusion();
}

QString CTarselDemoApp::Name() {
    return QStringLiteral("tarsel-demo");
}

QString CTarselDemoApp::Version() {
    return QStringLiteral(TARSEL_VERSION " (") + QLatin1String(main_window_texts::kVersionText) +
           u')';
}

int CTarselDemoApp::Run(const PageFactory& makePages,
                        const std::function<void(CTarselDemoDlg& mainWindow)>& besideMainWindow) {
    CTarselDemoDlg mainWindow(makePages);
    // Shown without application modality, so that a window opened beside it (the virtual
    // reader's) stays usable; closing the main window ends the application all the same.
    QObject::connect(&mainWindow, &QDialog::finished, this, &QApplication::quit);
    mainWindow.show();
    // Every window, the main window first, takes the application's icon as its big and small
    // icon. Reading the image is left until the window has painted its first frame; the window
    // manager takes the icon when it is set.
    AfterFirstFrame(mainWindow,
                    [this] { setWindowIcon(QIcon(QStringLiteral(":/tarsel-demo/icon.png"))); });
    if (besideMainWindow) besideMainWindow(mainWindow);
    return exec();
}

}  // namespace tarsel
