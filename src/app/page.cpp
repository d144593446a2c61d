#include "app/page.h"

#include <QPalette>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"

namespace tarsel {

CPage::CPage(CTarselDemoDlg* mainWindow, QWidget* parent)
    : QWidget(parent), mainWindow_(mainWindow) {
    MarkControlScope(this);
}

void CPage::SetBackgroundColour(ColourValue colour) {
    background_ = colour;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(colour));
    setPalette(colours);
    setAutoFillBackground(true);
    repaint();
}

bool CPage::CollectProfileBlock(Profile& /*profile*/) {
    return true;
}

void CPage::ShowProfileBlock(const Profile& /*profile*/) {}

void CPage::BringToFront() {
    // The tab switch runs the main window's page switch, as a click on the tab would.
    mainWindow_->BringPageToFront(this);
}

void KeyboardTestPageBase::SetTrackSentinels(const TrackSentinels& sentinels) {
    trackSentinels_ = sentinels;
    for (std::size_t i = 0; i < sentinels.size(); ++i) {
        QWidget* control = FindControl(this, QString::fromLatin1(kTrackSentinelControls[i]));
        if (control == nullptr) continue;
        // The byte is one character of a zero-terminated text, so a 0 byte shows as nothing.
        const QString text = sentinels[i] == 0
                                 ? QString()
                                 : QString(QChar::fromLatin1(static_cast<char>(sentinels[i])));
        SetControlText(control, text);
    }
}

}  // namespace tarsel
