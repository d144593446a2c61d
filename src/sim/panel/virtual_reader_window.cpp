#include "sim/panel/virtual_reader_window.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include "app/tarsel_demo_dlg.h"
#include "app/window_cascade.h"
#include "sim/panel/sim_panel_texts.h"
#include "sim/panel/window_placement.h"

namespace tarsel::sim {
namespace {

// What the window manager's frame adds to a window's size.
QSize FrameExtra(const QWidget& window) {
    return window.frameGeometry().size() - window.geometry().size();
}

QSize LeastSize(const QWidget& window) {
    return window.minimumSize().expandedTo(window.minimumSizeHint());
}

void PlaceWindows(QWidget& mainWindow, QWidget& panel, int instance) {
    const QScreen* screen = mainWindow.screen();
    if (screen == nullptr) return;
    const QSize mainExtra = FrameExtra(mainWindow);
    const QSize panelExtra = FrameExtra(panel);
    const WindowPlacement placement = PlaceBesideMainWindow(
        screen->availableGeometry(), mainWindow.frameGeometry(), LeastSize(mainWindow) + mainExtra,
        panel.frameGeometry().size(), LeastSize(panel) + panelExtra);
    // A further instance of the program: both windows one step further along the cascade, so
    // that it does not open exactly on top of the ones before it.
    const QRect both = placement.mainWindow.united(placement.panel);
    const QPoint shift =
        CascadedTopLeft(screen->availableGeometry(), both, instance) - both.topLeft();
    // move() places a window by its frame's corner, resize() sets the size inside the frame.
    mainWindow.resize(placement.mainWindow.size() - mainExtra);
    mainWindow.move(placement.mainWindow.topLeft() + shift);
    panel.resize(placement.panel.size() - panelExtra);
    panel.move(placement.panel.topLeft() + shift);
}

// Makes the main window the active one again unless the user has already chosen a window.
void KeepMainWindowActive(QWidget& mainWindow, const QWidget& panel) {
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr || active == &panel) mainWindow.activateWindow();
}

// Shows the window again in front, where it was (also when it was minimized), and gives it the
// focus: the user asked for it.
void ShowAgain(SimPanel& panel) {
    panel.setWindowState(panel.windowState() & ~Qt::WindowMinimized);
    panel.show();
    panel.raise();
    panel.activateWindow();
}

// The main window's button that brings the window back once it was closed.
void AddShowButton(CTarselDemoDlg& mainWindow, SimPanel& panel) {
    auto* button = new QPushButton;
    button->setObjectName(QString::fromLatin1(kShowVirtualReaderButton));
    button->setAutoDefault(false);
    // Reached with Tab and Alt+V; a click leaves the focus in the field the user was typing in,
    // which is where a keyboard-mode reader types.
    button->setFocusPolicy(Qt::TabFocus);
    const auto applyLanguage = [button](UiLanguage language) {
        const auto pick = [language](const LocalizedText& text) { return Pick(text, language); };
        button->setText(pick(panel_texts::kShowWindow));
        button->setAccessibleName(pick(panel_texts::kShowWindowName));
        button->setToolTip(pick(panel_texts::kShowWindowTip));
    };
    applyLanguage(mainWindow.GetUiLanguage());
    QObject::connect(&mainWindow, &CTarselDemoDlg::UiLanguageChanged, button, applyLanguage);
    QObject::connect(button, &QPushButton::clicked, &panel,
                     [window = &panel] { ShowAgain(*window); });
    QObject::connect(&panel, &QObject::destroyed, button, &QObject::deleteLater);
    mainWindow.AddSideWindowButton(button);
}

}  // namespace

std::unique_ptr<SimPanel> OpenVirtualReaderWindow(CTarselDemoDlg& mainWindow,
                                                  std::shared_ptr<SimHidHost> host,
                                                  std::string path, int instance) {
    auto panel = std::make_unique<SimPanel>(std::move(host), std::move(path));
    panel->TypeInto(&mainWindow);
    panel->ApplyLanguage(mainWindow.GetUiLanguage());
    QObject::connect(
        &mainWindow, &CTarselDemoDlg::UiLanguageChanged, panel.get(),
        [window = panel.get()](UiLanguage language) { window->ApplyLanguage(language); });
    AddShowButton(mainWindow, *panel);
    // The main window keeps the focus: the first thing a user does is press Enter to connect.
    // Window managers that follow the hint leave the new window unfocused; for the others, and
    // where there is none, the main window is made active again below.
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    AfterFirstExpose(*panel, [&mainWindow, window = panel.get(), instance] {
        PlaceWindows(mainWindow, *window, instance);
        KeepMainWindowActive(mainWindow, *window);
    });
    panel->show();
    KeepMainWindowActive(mainWindow, *panel);
    return panel;
}

}  // namespace tarsel::sim
