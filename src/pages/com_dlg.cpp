#include "pages/com_dlg.h"

namespace tarsel {

CComDlg::CComDlg(CTarselDemoDlg* mainWindow, QWidget* parent) : CPage(mainWindow, parent) {}

void CComDlg::ApplyTexts(UiLanguage /*language*/) {
    // The page has no captions yet (see the class comment); its table, the refill of lists 1014
    // and 1058 and UpdateFilterWay come with its controls.
}

}  // namespace tarsel
