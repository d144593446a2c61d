#include "sim/panel/virtual_reader_window.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>
#include <functional>

#include "app/tarsel_demo_dlg.h"
#include "sim/panel/window_placement.h"

namespace tarsel::sim {
namespace {

SimPanel::Language PanelLanguage(UiLanguage language) {
    return IsEnglish(language) ? SimPanel::Language::English : SimPanel::Language::Chinese;
}

// What the window manager's frame adds to a window's size.
QSize FrameExtra(const QWidget& window) {
    return window.frameGeometry().size() - window.geometry().size();
}

QSize LeastSize(const QWidget& window) {
    return window.minimumSize().expandedTo(window.minimumSizeHint());
}

void PlaceWindows(QWidget& mainWindow, QWidget& panel) {
    const QScreen* screen = mainWindow.screen();
    if (screen == nullptr) return;
    const QSize mainExtra = FrameExtra(mainWindow);
    const QSize panelExtra = FrameExtra(panel);
    const WindowPlacement placement = PlaceBesideMainWindow(
        screen->availableGeometry(), mainWindow.frameGeometry(), LeastSize(mainWindow) + mainExtra,
        panel.frameGeometry().size(), LeastSize(panel) + panelExtra);
    // move() places a window by its frame's corner, resize() sets the size inside the frame.
    mainWindow.resize(placement.mainWindow.size() - mainExtra);
    mainWindow.move(placement.mainWindow.topLeft());
    panel.resize(placement.panel.size() - panelExtra);
    panel.move(placement.panel.topLeft());
}

// Runs an action once, after a window is first exposed: only then does it have its real size
// (show() grows it to what its layout needs) and, under a window manager, its frame.
class AfterFirstExpose : public QObject {
  public:
    AfterFirstExpose(QWindow* window, std::function<void()> action)
        : QObject(window), action_(std::move(action)) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    action_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    std::function<void()> action_;
};

}  // namespace

std::unique_ptr<SimPanel> OpenVirtualReaderWindow(CTarselDemoDlg& mainWindow,
                                                  std::shared_ptr<SimHidHost> host,
                                                  std::string path) {
    auto panel = std::make_unique<SimPanel>(std::move(host), std::move(path));
    panel->ApplyLanguage(PanelLanguage(mainWindow.GetUiLanguage()));
    QObject::connect(&mainWindow, &CTarselDemoDlg::UiLanguageChanged, panel.get(),
                     [window = panel.get()](UiLanguage language) {
                         window->ApplyLanguage(PanelLanguage(language));
                     });
    panel->winId();  // creates the native window, whose first expose is watched
    new AfterFirstExpose(panel->windowHandle(), [&mainWindow, window = panel.get()] {
        PlaceWindows(mainWindow, *window);
    });
    panel->show();
    return panel;
}

}  // namespace tarsel::sim
