#pragma once

#include "app/page.h"

namespace tarsel {

// Tab 0: the MSR settings page (dialog 130).
//
// Empty for now: its controls, caption table, read-back and apply-all come with the MSR settings
// page's own issue.
class CComDlg : public CPage {
    Q_OBJECT

  public:
    CComDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;
};

}  // namespace tarsel
