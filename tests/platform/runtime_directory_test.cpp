// The user's runtime directory: the session's, or a fallback made in the temporary directory
// only where it is safely the user's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/system.h"
#include "support/scripted_port.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarsel {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(UserRuntimeDirectoryTest, TheSessionsOrAPrivateFallbackNamedForTheLibraries) {
    const test::TempDir temporary;
    const test::ScopedEnvironment tmpdir("TMPDIR", temporary.Path());
    const fs::path fallback = fs::path(temporary.Path()) / ("runtime-" + std::to_string(geteuid()));
    const fs::path elsewhere = fs::path(temporary.Path()) / "elsewhere";
    const struct {
        const char* what;
        std::optional<std::string> named;  // XDG_RUNTIME_DIR
        std::function<void()> prepare;     // what lies at the fallback's name beforehand
        std::optional<fs::path> expected;  // and, when it is the fallback, its name afterwards
    } cases[] = {
        {"named by the session", "/run/user/1000", [] {}, fs::path("/run/user/1000")},
        {"unset: made, mode 0700", std::nullopt, [] {}, fallback},
        {"a relative name counts as none", "run", [] {}, fallback},
        {"there already, private", std::nullopt,
         [&] {
             fs::create_directory(fallback);
             fs::permissions(fallback, fs::perms::owner_all);
         },
         fallback},
        {"there already, open to others", std::nullopt,
         [&] {
             fs::create_directory(fallback);
             fs::permissions(fallback, fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
         },
         std::nullopt},
        {"a link to a private directory", std::nullopt,
         [&] {
             fs::create_directory(elsewhere);
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, fallback);
         },
         std::nullopt},
        {"a file", std::nullopt, [&] { std::ofstream(fallback) << "x"; }, std::nullopt},
        {"another user's", std::nullopt,
         [&] {
             fs::create_directory(fallback);
             fs::permissions(fallback, fs::perms::owner_all);
             // Only root can give a directory away; elsewhere this row tests what the first does.
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(fallback.c_str(), 4321, 4321), 0);
             }
         },
         geteuid() == 0 ? std::nullopt : std::optional<fs::path>(fallback)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(fallback);
        fs::remove_all(elsewhere);
        const test::ScopedEnvironment session("XDG_RUNTIME_DIR", c.named);
        c.prepare();
        EXPECT_EQ(UserRuntimeDirectory(), c.expected);
        if (c.expected == fallback) {
            struct stat status {};
            ASSERT_EQ(lstat(fallback.c_str(), &status), 0);
            EXPECT_TRUE(S_ISDIR(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, 0700u);
            EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), fallback.string());
        } else {
            EXPECT_EQ(Variable("XDG_RUNTIME_DIR"), c.named);
        }
    }
    fs::remove_all(fallback);
}

#else

TEST(UserRuntimeDirectoryTest, TheUsersOwnTemporaryFolder) {
    EXPECT_EQ(UserRuntimeDirectory(), fs::temp_directory_path());
}

#endif

}  // namespace
}  // namespace tarsel
