#pragma once

#include <cstdint>
#include <vector>

#include "app/page.h"

namespace tarsel {

// Tab 2: the iButton page (dialog 138).
//
// Empty for now: its controls, caption table, iButton commands and number display come with the
// iButton page's own issue.
class CIBtnDlg : public IButtonPageBase {
    Q_OBJECT

  public:
    CIBtnDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;

    // PLACEHOLDER until the iButton page's issue replaces it with the real display: it only
    // keeps the last number handed over and counts the hand-overs.
    void ShowIButtonNumber(std::uint8_t count, std::span<const std::uint8_t> bytes) override;
    const std::vector<std::uint8_t>& LastNumber() const { return lastNumber_; }
    int NumbersHandedOver() const { return numbersHandedOver_; }

  private:
    std::vector<std::uint8_t> lastNumber_;
    int numbersHandedOver_ = 0;
};

}  // namespace tarsel
