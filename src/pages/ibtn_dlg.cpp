#include "pages/ibtn_dlg.h"

namespace tarsel {

CIBtnDlg::CIBtnDlg(CTarselDemoDlg* mainWindow, QWidget* parent)
    : IButtonPageBase(mainWindow, parent) {}

void CIBtnDlg::ApplyTexts(UiLanguage /*language*/) {
    // No captions yet (see the class comment); lists 1176, 1179, 1177 and 1178 come with them.
}

void CIBtnDlg::ShowIButtonNumber(std::uint8_t /*count*/, std::span<const std::uint8_t> /*bytes*/) {
    // PLACEHOLDER (see the class comment).
}

}  // namespace tarsel
