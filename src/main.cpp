#include <memory>

#include "app/tarsel_demo_app.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "platform/linux/linux_hid_host.h"

int main(int argc, char** argv) {
    tarsel::CTarselDemoApp app(argc, argv);
    // The readers are the machine's hidraw interfaces.
    tarsel::UseHidHost(std::make_shared<tarsel::LinuxHidHost>());
    return app.Run(tarsel::CreateMainWindowPages);
}
