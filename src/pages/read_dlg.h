#pragma once

#include "app/page.h"

namespace tarsel {

// Tab 1: the swipe test page (dialog 135).
//
// PLACEHOLDER: its controls, caption table, statistics and command-mode read come with the swipe
// test page's own issue; until then a swipe handed over is not shown.
class CReadDlg : public SwipeTestPageBase {
    Q_OBJECT

  public:
    CReadDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;
    void ShowSwipe(const SwipeReport& report) override;
};

}  // namespace tarsel
