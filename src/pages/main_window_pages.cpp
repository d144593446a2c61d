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
    // The page shown at start, and the largest: the window's least size is its.
    pages.msrSettings = new CComDlg(&mainWindow, parent);
    pages.buildConsole = [](CTarselDemoDlg& window, QWidget* holder) {
        return new CDebugDlg(&window, holder);
    };
    pages.buildSwipeTest = [](CTarselDemoDlg& window, QWidget* holder) {
        return new CReadDlg(&window, holder);
    };
    pages.buildIButton = [](CTarselDemoDlg& window, QWidget* holder) {
        return new CIBtnDlg(&window, holder);
    };
    pages.buildKeyboardTest = [](CTarselDemoDlg& window, QWidget* holder) {
        return new CHidTestDlg(&window, holder);
    };
    pages.showDeviceSelection = [&mainWindow] {
        CHidListDlg dialog(mainWindow);
        dialog.exec();
    };
    return pages;
}

}  // namespace tarsel
