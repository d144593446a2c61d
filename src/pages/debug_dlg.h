#pragma once

#include "app/page.h"

namespace tarsel {

// Tab 3: the command console (dialog 131).
//
// Empty for now: its controls, caption table and raw exchange come with the command console's
// own issue.
class CDebugDlg : public CPage {
    Q_OBJECT

  public:
    CDebugDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;
};

}  // namespace tarsel
