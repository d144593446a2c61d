#include "pages/hid_test_dlg.h"

#include <QGridLayout>

#include "app/clabel.h"

namespace tarsel {

CHidTestDlg::CHidTestDlg(CTarselDemoDlg* mainWindow, QWidget* parent)
    : KeyboardTestPageBase(mainWindow, parent) {
    // Start and end sentinel of each track, side by side, one track per row; the template texts
    // are the default sentinels.
    auto* grid = new QGridLayout;
    for (std::size_t i = 0; i < kTrackSentinelControls.size(); ++i) {
        const char text[] = {static_cast<char>(kDefaultTrackSentinels[i]), '\0'};
        auto* sentinel = new CLabel(QString::fromLatin1(text), this);
        sentinel->setObjectName(QString::fromLatin1(kTrackSentinelControls[i]));
        sentinel->setAlignment(Qt::AlignCenter);
        sentinel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        sentinel->setMinimumWidth(40);
        grid->addWidget(sentinel, static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    auto* layout = new QGridLayout(this);
    layout->addLayout(grid, 0, 0, Qt::AlignLeft | Qt::AlignTop);
}

void CHidTestDlg::ApplyTexts(UiLanguage /*language*/) {
    // The sentinel labels keep their texts in both languages; the captions come with the page.
}

}  // namespace tarsel
