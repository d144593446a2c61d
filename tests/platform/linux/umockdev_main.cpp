// main() of the tests that run against emulated devices (see umockdev_preload.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "umockdev_preload.h"

int main(int argc, char** argv) {
    tarsel::mockdev::RestartUnderUmockdevIfNeeded(argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
