#include "app/tarsel_demo_app.h"

#include "app/tarsel_demo_dlg.h"

namespace tarsel {

CTarselDemoApp::CTarselDemoApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("tarsel-demo"));
}

int CTarselDemoApp::Run(const PageFactory& makePages) {
    CTarselDemoDlg mainWindow(makePages);
    mainWindow.exec();
    return 0;
}

}  // namespace tarsel
