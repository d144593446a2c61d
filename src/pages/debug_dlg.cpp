#include "pages/debug_dlg.h"

namespace tarsel {

CDebugDlg::CDebugDlg(CTarselDemoDlg* mainWindow, QWidget* parent) : CPage(mainWindow, parent) {}

void CDebugDlg::ApplyTexts(UiLanguage /*language*/) {
    // No captions yet (see the class comment).
}

}  // namespace tarsel
