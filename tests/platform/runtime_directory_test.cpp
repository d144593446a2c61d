// The user's runtime directory: the session's, or a fallback made in the temporary directory
// only where it is safely the user's own.
#include <gmock/gmock.h>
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

// Where the result is to be, for a row of the table below.
enum class Expect {
    Named,     // the directory the session named
    Fallback,  // runtime-<user ID> in the temporary directory
    Fresh,     // a new private directory runtime-<user ID>-XXXXXX beside it (the name is taken)
};

void ExpectPrivateDirectory(const fs::path& directory) {
    struct stat status {};
    ASSERT_EQ(lstat(directory.c_str(), &status), 0) << directory;
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// A runtime directory is used only where it is safely the user's own, whether the session named
// it or not: Qt checks the one it is given the same way and warns (and goes elsewhere) when it is
// not, and files put there must not be open to others.
TEST(UserRuntimeDirectoryTest, TheSessionsOrAPrivateFallbackNamedForTheLibraries) {
    const test::TempDir temporary;
    const test::ScopedEnvironment tmpdir("TMPDIR", temporary.Path());
    const std::string user = std::to_string(geteuid());
    const fs::path fallback = fs::path(temporary.Path()) / ("runtime-" + user);
    const fs::path elsewhere = fs::path(temporary.Path()) / "elsewhere";
    const fs::path session = fs::path(temporary.Path()) / "session";
    const auto privateDirectory = [](const fs::path& path) {
        fs::create_directory(path);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    };
    const auto openDirectory = [](const fs::path& path) {
        fs::create_directory(path);
        fs::permissions(path,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        fs::perm_options::replace);
    };
    const auto othersDirectory = [&](const fs::path& path) {
        privateDirectory(path);
        // Only root can give a directory away; elsewhere the row tests what the first does.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), 4321, 4321), 0);
        }
    };
    const Expect othersExpected = geteuid() == 0 ? Expect::Fresh : Expect::Fallback;
    const auto othersExpectedNamed = geteuid() == 0 ? Expect::Fallback : Expect::Named;
    const struct {
        const char* what;
        std::optional<std::string> named;  // XDG_RUNTIME_DIR
        std::function<void()> prepare;     // what lies at those names beforehand
        Expect expected;
    } cases[] = {
        {"named by the session, private", session.string(), [&] { privateDirectory(session); },
         Expect::Named},
        {"named, but missing: nothing is made there", session.string(), [] {}, Expect::Fallback},
        {"named, but open to others", session.string(), [&] { openDirectory(session); },
         Expect::Fallback},
        {"named, but a file", session.string(), [&] { std::ofstream(session) << "x"; },
         Expect::Fallback},
        {"named, but a link to a private directory", session.string(),
         [&] {
             privateDirectory(elsewhere);
             fs::create_directory_symlink(elsewhere, session);
         },
         Expect::Fallback},
        {"named, but another user's", session.string(), [&] { othersDirectory(session); },
         othersExpectedNamed},
        {"unset: made, mode 0700", std::nullopt, [] {}, Expect::Fallback},
        {"a relative name counts as none", "run", [] {}, Expect::Fallback},
        {"there already, private", std::nullopt, [&] { privateDirectory(fallback); },
         Expect::Fallback},
        {"there already, open to others", std::nullopt, [&] { openDirectory(fallback); },
         Expect::Fresh},
        {"a link to a private directory", std::nullopt,
         [&] {
             privateDirectory(elsewhere);
             fs::create_directory_symlink(elsewhere, fallback);
         },
         Expect::Fresh},
        {"a file", std::nullopt, [&] { std::ofstream(fallback) << "x"; }, Expect::Fresh},
        {"another user's", std::nullopt, [&] { othersDirectory(fallback); }, othersExpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(temporary.Path())) fs::remove_all(entry);
        const test::ScopedEnvironment named("XDG_RUNTIME_DIR", c.named);
        c.prepare();
        const fs::file_status before = fs::symlink_status(session);
        const std::optional<fs::path> runtime = UserRuntimeDirectory();
        ASSERT_TRUE(runtime.has_value());
        switch (c.expected) {
            case Expect::Named:
                EXPECT_EQ(*runtime, session);
                break;
            case Expect::Fallback:
                EXPECT_EQ(*runtime, fallback);
                break;
            case Expect::Fresh:
                EXPECT_EQ(runtime->parent_path(), fs::path(temporary.Path()));
                EXPECT_THAT(runtime->filename().string(),
                            ::testing::MatchesRegex("runtime-" + user + "-......"));
                break;
        }
        ExpectPrivateDirectory(*runtime);
        // Named for the libraries that look for one, unless the session's is used as it is.
        EXPECT_EQ(Variable("XDG_RUNTIME_DIR"),
                  c.expected == Expect::Named ? c.named : std::optional(runtime->string()));
        // What the session named is left as it was (a missing directory is not made there).
        EXPECT_EQ(fs::symlink_status(session).type(), before.type());
        EXPECT_EQ(fs::symlink_status(session).permissions(), before.permissions());
    }
}

#else

TEST(UserRuntimeDirectoryTest, TheUsersOwnTemporaryFolder) {
    EXPECT_EQ(UserRuntimeDirectory(), fs::temp_directory_path());
}

#endif

}  // namespace
}  // namespace tarsel
