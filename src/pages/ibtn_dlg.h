#pragma once

#include <cstdint>

#include "app/page.h"

namespace tarsel {

// Tab 2: the iButton page (dialog 138).
//
// PLACEHOLDER: its controls, caption table, iButton commands and number display come with the
// iButton page's own issue; until then a number handed over is not shown.
class CIBtnDlg : public IButtonPageBase {
    Q_OBJECT

  public:
    CIBtnDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;
    void ShowIButtonNumber(std::uint8_t count, std::span<const std::uint8_t> bytes) override;
};

}  // namespace tarsel
