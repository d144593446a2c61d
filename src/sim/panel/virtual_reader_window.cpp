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

// The least size a rectangle of the group can take: each window's least size, from where it
// stands within the group.
QSize LeastOfGroup(const QRect& group, const QRect& window, const QSize& least) {
    return QSize(window.left() - group.left() + least.width(),
                 window.top() - group.top() + least.height());
}

void PlaceWindows(QWidget& mainWindow, QWidget& panel, int instance) {
    const QScreen* screen = mainWindow.screen();
    if (screen == nullptr) return;
    const QRect available = screen->availableGeometry();
    const QSize mainLeast = LeastFrameSize(mainWindow);
    const QSize panelLeast = LeastFrameSize(panel);
    const WindowPlacement placement = PlaceBesideMainWindow(
        available, mainWindow.frameGeometry(), mainLeast, panel.frameGeometry().size(), panelLeast);
    // A further instance of the program: both windows one step further along the cascade, so
    // that it does not open exactly on top of the ones before it; where the pair fills the
    // screen, it is made a step smaller for that (each window down to its least size).
    const QRect both = placement.mainWindow.united(placement.panel);
    const QRect cascaded =
        CascadedFrame(available, both,
                      LeastOfGroup(both, placement.mainWindow, mainLeast)
                          .expandedTo(LeastOfGroup(both, placement.panel, panelLeast)),
                      instance);
    const QPoint shift = cascaded.topLeft() - both.topLeft();
    const QRect mainPlaced = placement.mainWindow.translated(shift).intersected(cascaded);
    const QRect panelPlaced = placement.panel.translated(shift).intersected(cascaded);
    // move() places a window by its frame's corner, resize() sets the size inside the frame.
    mainWindow.resize(mainPlaced.size() - FrameExtra(mainWindow));
    mainWindow.move(mainPlaced.topLeft());
    panel.resize(panelPlaced.size() - FrameExtra(panel));
    panel.move(panelPlaced.topLeft());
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
