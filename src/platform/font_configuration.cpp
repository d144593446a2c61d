#include "platform/font_configuration.h"

namespace tarsel {

FontConfigurationPreload::~FontConfigurationPreload() {
    Wait();
}

void FontConfigurationPreload::Wait() {
    if (reader_.joinable()) reader_.join();
}

}  // namespace tarsel
