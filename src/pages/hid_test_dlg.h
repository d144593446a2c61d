#pragma once

#include "app/page.h"

namespace tarsel {

// Tab 4: the keyboard-mode test page (dialog 146).
//
// For now it holds only the six sentinel labels (1235, 1236, 1239, 1240, 1243, 1244) that the
// main window fills each time the page is selected. The capture field, the track split, the
// counters and rates, the clipboard buttons, the captions and the labels' font and colour come
// with the keyboard-mode test page's own issue.
class CHidTestDlg : public KeyboardTestPageBase {
    Q_OBJECT

  public:
    CHidTestDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;
};

}  // namespace tarsel
