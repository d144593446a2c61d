#pragma once

#include "app/page.h"

namespace tarsel {

// The factory the main window is built with: creates CComDlg, the page shown at start, as a
// child of parent, and leaves CDebugDlg, CReadDlg, CIBtnDlg and CHidTestDlg to builders that the
// main window runs when it first needs each; shows CHidListDlg when asked.
MainWindowPages CreateMainWindowPages(CTarselDemoDlg& mainWindow, QWidget* parent);

}  // namespace tarsel
