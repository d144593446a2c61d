#include <gmock/gmock.h>

#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

class ComDlgTest : public MainWindowTest {};

TEST_F(ComDlgTest, PlaceholderBuilds) {
    EXPECT_NE(Control("1047"), nullptr);
}

}  // namespace
}  // namespace tarsel::test
