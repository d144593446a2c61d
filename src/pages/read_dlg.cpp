#include "pages/read_dlg.h"

namespace tarsel {

CReadDlg::CReadDlg(CTarselDemoDlg* mainWindow, QWidget* parent)
    : SwipeTestPageBase(mainWindow, parent) {}

void CReadDlg::ApplyTexts(UiLanguage /*language*/) {
    // No captions yet (see the class comment).
}

void CReadDlg::ShowSwipe(const SwipeReport& /*report*/) {
    // PLACEHOLDER (see the class comment).
}

}  // namespace tarsel
