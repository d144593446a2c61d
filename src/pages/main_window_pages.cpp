/*
 * Creates the main window's pages and supplies the callback that opens the device selection
 * dialog.
 */
#include "pages/main_window_pages.h"

#include "pages/com_dlg.h"
#include "pages/debug_dlg.h"
#include "pages/hid_list_dlg.h"
#include "pages/hid_test_dlg.h"
#include "pages/ibtn_dlg.h"
#include "pages/read_dlg.h"

namespace tarsel {

MainWindowPages CreateMainWindowPages(CTarselDemoDlg& mainWindow, QWidget* parent) {
    MainWindowPages pages;
    pages.msrSettings = new CComDlg(&mainWindow, parent);
    pages.console = new CDebugDlg(&mainWindow, parent);
    pages.swipeTest = new CReadDlg(&mainWindow, parent);
    pages.iButton = new CIBtnDlg(&mainWindow, parent);
    pages.keyboardTest = new CHidTestDlg(&mainWindow, parent);
    // Builds a new dialog for each call and returns once it closes. The window is captured by
    // reference, so it must outlive this callback.
    pages.showDeviceSelection = [&mainWindow] {
        CHidListDlg dialog(mainWindow);
        dialog.exec();
    };
    return pages;
}

}  // namespace tarsel
