/*
 * Brackets a reader operation with a worker stop and restart; each end checks anew whether a
 * reader is open then.
 */
#include "app/command_interlock.h"

#include "app/tarsel_demo_dlg.h"

namespace tarsel {

CommandInterlock::CommandInterlock(CTarselDemoDlg& mainWindow) : mainWindow_(mainWindow) {
    if (!mainWindow_.IsReaderOpen()) return;
    mainWindow_.StopListenWorker();
    refused_ = !mainWindow_.ReaderFreeForCommands();
}

CommandInterlock::~CommandInterlock() {
    if (mainWindow_.IsReaderOpen()) mainWindow_.StartListenWorker();
}

}  // namespace tarsel
