/*
 * Supplies the one application object that widgets need, choosing the offscreen platform unless
 * the environment already names one.
 */
#include "widget_application.h"

namespace tarsel::bench {

std::unique_ptr<QApplication> MakeWidgetApplicationIfNone() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to these, so they must outlive it.
    static int argc = 1;
    static char name[] = "tarsel-bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace tarsel::bench
