#pragma once

#include "app/page.h"

namespace tarsel {

// The factory the main window is built with: creates CComDlg, CDebugDlg, CReadDlg, CIBtnDlg and
// CHidTestDlg, in this order, as children of parent, and shows CHidListDlg when asked.
MainWindowPages CreateMainWindowPages(CTarselDemoDlg& mainWindow, QWidget* parent);

}  // namespace tarsel
