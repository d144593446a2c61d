#include "platform/font_configuration.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace tarsel {
namespace {

// Sets one environment variable for a test, and puts back what was there.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* earlier = std::getenv(name)) earlier_ = earlier;
        if (value == nullptr) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value, 1);
        }
    }
    ~ScopedVariable() {
        if (earlier_) {
            ::setenv(name_, earlier_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> earlier_;
};

// Qt takes a launcher's startup notification out of the environment while it starts; the
// configuration is then not read on a thread, which would read the environment meanwhile.
TEST(FontConfigurationPreloadTest, ReadsOnAThreadOnlyWhenTheEnvironmentStaysAsItIs) {
    struct Case {
        const char* startupId;
        const char* activationToken;
        bool reads;
    };
    const Case cases[] = {
        {nullptr, nullptr, true},
        {"launcher-1234_TIME5678", nullptr, false},
        {nullptr, "token-abc", false},
        {"launcher-1234_TIME5678", "token-abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startupId ? c.startupId : "-") + " / " +
                     (c.activationToken ? c.activationToken : "-"));
        const ScopedVariable startupId("DESKTOP_STARTUP_ID", c.startupId);
        const ScopedVariable activationToken("XDG_ACTIVATION_TOKEN", c.activationToken);
        FontConfigurationPreload preload;
        EXPECT_EQ(preload.StartedReading(), c.reads);
        // Waiting again, and the wait when it goes, find the reading ended.
        preload.Wait();
        preload.Wait();
    }
    // What was read stays until whoever uses the fonts ends (Qt releases it when it ends).
    FcFini();
}

}  // namespace
}  // namespace tarsel
