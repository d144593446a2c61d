#include "app/window_cascade.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace tarsel {
namespace {

TEST(WindowCascadeTest, EachFurtherInstanceOneStepOnAndBackToTheEdgeWhereTheScreenEnds) {
    const struct {
        const char* name;
        QRect available;
        QRect frame;
        int instance;
        QPoint expected;
    } cases[] = {
        {"the first instance stays", {0, 0, 1280, 800}, {100, 100, 600, 400}, 0, {100, 100}},
        {"the second one step down and across",
         {0, 0, 1280, 800},
         {100, 100, 600, 400},
         1,
         {132, 132}},
        {"the fourth three steps", {0, 0, 1280, 800}, {100, 100, 600, 400}, 3, {196, 196}},
        // No room for a step to the right: that axis starts again at the left edge.
        {"at the right edge", {0, 0, 1280, 800}, {650, 100, 600, 400}, 1, {0, 132}},
        {"at the right edge, the third", {0, 0, 1280, 800}, {650, 100, 600, 400}, 2, {32, 164}},
        // Both windows of --simulate side by side fill a laptop screen's width: the pair moves
        // only up and down, never back onto the first instance's place.
        {"a screen-wide pair, second", {0, 0, 1280, 800}, {0, 75, 1280, 725}, 1, {0, 0}},
        {"a screen-wide pair, third", {0, 0, 1280, 800}, {0, 75, 1280, 725}, 2, {0, 32}},
        {"a screen-wide pair, fourth", {0, 0, 1280, 800}, {0, 75, 1280, 725}, 3, {0, 64}},
        {"a screen-wide pair, fifth", {0, 0, 1280, 800}, {0, 75, 1280, 725}, 4, {0, 0}},
        // A second monitor right of the first, with a panel bar along its top.
        {"second monitor", {1920, 30, 1600, 970}, {2000, 100, 982, 725}, 1, {2032, 132}},
        {"second monitor, right edge",
         {1920, 30, 1600, 970},
         {2520, 100, 982, 725},
         1,
         {1920, 132}},
        // Larger than the screen: only the edge is left.
        {"larger than the screen", {0, 0, 800, 600}, {0, 0, 900, 700}, 1, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CascadedTopLeft(c.available, c.frame, c.instance), c.expected);
        if (c.frame.width() <= c.available.width() && c.frame.height() <= c.available.height()) {
            EXPECT_TRUE(c.available.contains(QRect(c.expected, c.frame.size())));
        }
    }
}

// Whatever the window system did with the position asked for (a dialog centred by a guess of
// the frame's size leaves the title bar above the screen), the frame goes back on the screen.
TEST(WindowCascadeTest, TheFrameIsKeptOnTheScreen) {
    const QSize least(753, 260);
    const struct {
        const char* name;
        QRect available;
        QRect frame;
        QRect expected;
    } cases[] = {
        {"on the screen already", {0, 0, 1280, 800}, {100, 50, 1010, 740}, {100, 50, 1010, 740}},
        {"title bar above the screen",
         {0, 0, 1280, 800},
         {139, -10, 1010, 740},
         {139, 0, 1010, 740}},
        {"past the left and the bottom",
         {0, 0, 1280, 800},
         {-20, 100, 1010, 740},
         {0, 60, 1010, 740}},
        {"below a panel bar", {0, 30, 1280, 770}, {139, 10, 1010, 740}, {139, 30, 1010, 740}},
        {"higher than the screen: made to fit",
         {0, 0, 1280, 800},
         {139, -10, 1010, 850},
         {139, 0, 1010, 800}},
        {"not smaller than its least size",
         {0, 0, 640, 200},
         {10, -10, 1010, 740},
         {0, 0, 753, 260}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptOnScreen(c.frame, c.available, least), c.expected);
    }
}

// A further instance always stands apart from the one before it: where a frame fills the screen
// so that no step fits, it is made a step smaller first (lower, else narrower), never below its
// least size.
TEST(WindowCascadeTest, AFurtherInstanceOfAScreenFillingFrameIsMadeAStepSmaller) {
    const struct {
        const char* name;
        QRect frame;
        QSize least;
        int instance;
        QRect expected;
    } cases[] = {
        {"the first instance as it is", {0, 0, 1280, 800}, {753, 260}, 0, {0, 0, 1280, 800}},
        {"room for a step: only moved", {0, 0, 1010, 745}, {753, 260}, 1, {32, 32, 1010, 745}},
        {"a screen-wide pair with room below",
         {0, 0, 1280, 745},
         {1280, 480},
         1,
         {0, 32, 1280, 745}},
        {"filling the screen: a step lower", {0, 0, 1280, 800}, {1280, 480}, 1, {0, 32, 1280, 768}},
        // Not on the corner of one before it, while a step down or across still fits.
        {"filling the screen, the third", {0, 0, 1280, 800}, {1280, 480}, 2, {0, 64, 1280, 736}},
        {"filling the screen, the fourth", {0, 0, 1280, 800}, {1280, 480}, 3, {0, 96, 1280, 704}},
        // The main window at its least size beside the Virtual reader window: room for one step
        // down, and for one across once the Virtual reader window is made narrower.
        {"the pair, the second", {0, 0, 1278, 740}, {1232, 740}, 1, {0, 32, 1278, 740}},
        {"the pair, the third", {0, 0, 1278, 740}, {1232, 740}, 2, {32, 0, 1248, 740}},
        {"the pair, the fourth", {0, 0, 1278, 740}, {1232, 740}, 3, {32, 32, 1248, 740}},
        {"the pair, the fifth: no corner left",
         {0, 0, 1278, 740},
         {1232, 740},
         4,
         {0, 0, 1278, 740}},
        {"no lower than its least height: narrower",
         {0, 0, 1280, 800},
         {753, 790},
         1,
         {32, 0, 1248, 800}},
        {"neither allowed: stays", {0, 0, 1280, 800}, {1280, 800}, 1, {0, 0, 1280, 800}},
    };
    const QRect laptop(0, 0, 1280, 800);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = CascadedFrame(laptop, c.frame, c.least, c.instance);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(laptop.contains(placed));
    }
}

TEST(WindowCascadeTest, InstancesTakeTheLowestFreeNumberAndGiveItBackWhenTheyEnd) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("tarsel-demo"));  // made when missing

    auto first = std::make_unique<InstanceNumber>(path);
    auto second = std::make_unique<InstanceNumber>(path);
    auto third = std::make_unique<InstanceNumber>(path);
    EXPECT_EQ(first->Number(), 0);
    EXPECT_EQ(second->Number(), 1);
    EXPECT_EQ(third->Number(), 2);

    second.reset();
    EXPECT_EQ(InstanceNumber(path).Number(), 1);

    // An instance that ended without cleaning up (it crashed): its number is free again.
    first.reset();
#if defined(__SANITIZE_THREAD__)
    // Qt starts a child process as a clone that shares this process's memory until it execs;
    // ThreadSanitizer cannot follow that, and its bookkeeping of this process is left corrupt
    // (every later thread is refused as "started after fork"). The ASan suite checks the rest.
    GTEST_SKIP() << "starting a child process corrupts ThreadSanitizer's state";
#endif
    QProcess ended;
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.2")});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QFile stale(path + QStringLiteral("/instance-0.lock"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray::number(endedPid) + "\ntarsel-demo\n\n");
    stale.close();
    EXPECT_EQ(InstanceNumber(path).Number(), 0);
}

TEST(WindowCascadeTest, WithoutAUsableDirectoryEveryInstanceStaysWhereItOpens) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QFile file(directory.filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const InstanceNumber first(file.fileName() + QStringLiteral("/tarsel-demo"));
    const InstanceNumber second(file.fileName() + QStringLiteral("/tarsel-demo"));
    EXPECT_EQ(first.Number(), 0);
    EXPECT_EQ(second.Number(), 0);
    EXPECT_EQ(InstanceNumber(QString()).Number(), 0);
}

}  // namespace
}  // namespace tarsel
