#include "pages/ibtn_dlg.h"

#include <algorithm>

namespace tarsel {

CIBtnDlg::CIBtnDlg(CTarselDemoDlg* mainWindow, QWidget* parent)
    : IButtonPageBase(mainWindow, parent) {}

void CIBtnDlg::ApplyTexts(UiLanguage /*language*/) {
    // No captions yet (see the class comment); lists 1176, 1179, 1177 and 1178 come with them.
}

void CIBtnDlg::ShowIButtonNumber(std::uint8_t count, std::span<const std::uint8_t> bytes) {
    // PLACEHOLDER (see the header).
    const std::size_t shown = std::min<std::size_t>(count, bytes.size());
    lastNumber_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shown));
    ++numbersHandedOver_;
}

}  // namespace tarsel
