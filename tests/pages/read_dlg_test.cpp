/*
 * Checks the swipe page of the main window through its visible controls while a virtual reader
 * supplies the card data. Frames go from the reader through the listening worker to the page, and
 * a test reads boxes, counters, lengths and marks only after the page's read count has risen. The
 * swipe cases and the missing-reader cases are tables run by parameterized tests; the rest follow
 * one button or one whole path. Tests that expect card data need the worker running first, and for
 * command reads the reader must also be armed by the page's button before it accepts a card.
 */
#include "pages/read_dlg.h"

#include <gmock/gmock.h>

#include <QPalette>
#include <QScrollBar>
#include <QTextEdit>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "app/clabel.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Counters = std::array<int, 8>;  // good, blank, S, P, E, L, length 0, reads

// The expected texts hold characters such as × and √, which take several bytes in UTF-8; a Latin-1
// conversion would turn each byte into a character of its own.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// A swipe frame ("A", status "Y") around a payload.
Bytes SwipeFrame(const Bytes& payload) {
    // The length counts the two bytes 41 59 and the payload, but not itself. The 13 bytes of
    // kGoodSwipe give 15, so the frame starts 00 0F 41 59.
    const std::size_t length = payload.size() + 2;
    // High byte first; the cast of the second element keeps the low eight bits.
    Bytes frame = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x41,
                   0x59};
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

constexpr std::array<const char*, 3> kDataBoxes = {"1088", "1105", "1122"};
// One row per track, with the columns in the order of Counters, so an index means the same in
// both. The ID skipped before the last column belongs to the caption of the read count, as 1137
// does for track 3.
constexpr std::array<std::array<const char*, 8>, 3> kCounterValues = {{
    {"1096", "1097", "1098", "1099", "1100", "1101", "1102", "1104"},
    {"1113", "1114", "1115", "1116", "1117", "1118", "1119", "1121"},
    {"1130", "1131", "1132", "1133", "1134", "1135", "1136", "1138"},
}};
constexpr std::array<const char*, 3> kLengthValues = {"1148", "1150", "1152"};
constexpr std::array<const char*, 5> kDecodeMarks = {"1154", "1156", "1158", "1160", "1162"};

// Red sits in the lowest byte of a ColourValue, so 200 is the same level, 0xC8, that the other two
// carry in the second and third byte.
constexpr ColourValue kRed = 200;
constexpr ColourValue kGreen = 0xC800;
constexpr ColourValue kBlue = 0xC80000;

// The helpers take results from what the controls show. The page's own Statistics serve to tell
// when a frame has arrived.
class ReadDlgTest : public MainWindowTest {
  protected:
    // The cast is unchecked, so the window must have been built with the real pages.
    CReadDlg* Page() const { return static_cast<CReadDlg*>(window_->SwipeTestPage()); }
    QWidget* PageControl(const char* id) const {
        // The search starts at this page because IDs repeat between pages: 1148 is the length of
        // track 1 here and the device ID on the MSR settings page.
        return FindControl(Page(), QString::fromLatin1(id));
    }
    QString PageText(const char* id) const { return ControlText(PageControl(id)); }
    // Clicks a control of the page, bringing the page to the front first as the user would.
    void ClickOnPage(const char* id) {
        if (Tabs()->currentIndex() != kTabSwipeTest) Tabs()->setCurrentIndex(kTabSwipeTest);
        QTest::mouseClick(PageControl(id), Qt::LeftButton);
    }

    // The colour the box's text is drawn in.
    ColourValue BoxColour(const char* id) const {
        return FromQColor(PageControl(id)->palette().color(QPalette::Text));
    }

    Counters ShownCounters(std::size_t track) const {
        Counters shown{};
        for (std::size_t i = 0; i < shown.size(); ++i) {
            bool ok = false;
            shown[i] = PageText(kCounterValues[track][i]).toInt(&ok);
            // toInt gives 0 for a text that is no number. The -1 keeps an empty counter from
            // passing as a counter that shows 0.
            if (!ok) shown[i] = -1;
        }
        return shown;
    }

    // Opens the virtual reader with the listening worker running, as a connect leaves it.
    void Listen() {
        OpenReader();
        ASSERT_TRUE(window_->StartListenWorker());
    }

    // Sends the frames one after the other, each once the one before has been counted.
    void SwipeFrames(const std::vector<Bytes>& payloads) {
        for (const Bytes& payload : payloads) {
            // The read count of track 1 rises whatever the status letter is, even an unknown one,
            // so it marks the arrival of any swipe. It is taken anew for each frame because
            // clearing the statistics sets it back to 0.
            const int before = Page()->Statistics(0).reads;
            reader_->SendFrame(SwipeFrame(payload));
            // qWaitFor keeps the event loop going, which lets the worker's frame reach the page.
            // Sending without this wait would leave the checks racing the delivery.
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return Page()->Statistics(0).reads > before; }, kWaitMs));
        }
    }

    void SetInterfaceByte(std::uint8_t interfaceByte) {
        // Changes a copy of the reader's present settings, so everything but the interface byte
        // stays as it was.
        sim::MsrSettings msr = reader_->Msr();
        msr.interfaceByte = interfaceByte;
        reader_->SetMsr(msr);
    }
};

// --- What a swipe shows --------------------------------------------------------------------------

struct SwipeCase {
    const char* name;
    std::vector<Bytes> payloads;  // swiped in order; the expectations hold after the last
    // Data is shown up to the first zero byte: 31 32 00 33 34 gives "12". An unknown letter leaves
    // the text of the swipe before.
    std::array<const char*, 3> boxes;
    // Totals over all payloads of the case, not just the last.
    std::array<Counters, 3> counters;
    // The number of data bytes in the frame, not of characters shown: 5 for the "12" cut at a zero
    // byte, 2 for sixteen binary digits. It changes for an unknown letter too, as in the "3"
    // beside the kept "AB".
    std::array<const char*, 3> lengths;
    // Taken from the last swipe alone, bit 0 first: 0x05 ticks the first and third mark, and 0x10
    // after 0x1F leaves only the fifth ticked.
    std::array<const char*, 5> marks;
    // Shared by the three boxes and moved on by each swipe: red at the start, then green, blue and
    // red again.
    ColourValue colour;
};

// GoogleTest finds this by argument type and prints the case's name in place of a dump of its
// bytes.
void PrintTo(const SwipeCase& c, std::ostream* out) {
    *out << c.name;
}

// A payload starts with a flag byte: bits 0 to 4 set the decode marks and bit 7 asks for binary
// digits. After three more bytes, which no expectation here depends on, each track follows as a
// status letter, a length and that many data bytes. In the first case 59 04 25 42 E9 3F is a good
// track 1 of four bytes, 42 00 a blank track 2 and 4E 00 a track 3 of length 0.
const SwipeCase kSwipeCases[] = {
    {"Y, B and N; a byte above 0x7F is one character",
     {{0x00, 0x00, 0x00, 0x01, 0x59, 0x04, 0x25, 0x42, 0xE9, 0x3F, 0x42, 0x00, 0x4E, 0x00}},
     {"%B\u00e9?", "Blank error", "Lenght = 0"},
     {{{1, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1, 1}}},
     {"4", "0", "0"},
     {"×", "×", "×", "×", "×"},
     kGreen},
    {"bit 7 shows binary digits; S and P",
     {{0x81, 0x00, 0x00, 0x01, 0x59, 0x02, 0x41, 0x0F, 0x53, 0x01, 0x31, 0x50, 0x00}},
     {"0100000100001111", "S error", "P error"},
     {{{1, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1}}},
     {"2", "1", "0"},
     {"√", "×", "×", "×", "×"},
     kGreen},
    {"zero byte inside the data; E and L; decode flags 0x05",
     {{0x05, 0x00, 0x00, 0x01, 0x59, 0x05, 0x31, 0x32, 0x00, 0x33, 0x34, 0x45, 0x00, 0x4C, 0x00}},
     {"12", "E error", "L error"},
     {{{1, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 1, 0, 1}}},
     {"5", "0", "0"},
     {"√", "×", "√", "×", "×"},
     kGreen},
    {"an unknown letter keeps the box and counts only the read",
     {{0x1F, 0x00, 0x00, 0x01, 0x59, 0x02, 0x41, 0x42, 0x59, 0x02, 0x43, 0x44, 0x59, 0x02, 0x45,
       0x46},
      {0x10, 0x00, 0x00, 0x02, 0x58, 0x03, 0x5A, 0x5A, 0x5A, 0x59, 0x02, 0x47, 0x48, 0x3F, 0x00}},
     {"AB", "GH", "EF"},
     {{{1, 0, 0, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 0, 0, 2}, {1, 0, 0, 0, 0, 0, 0, 2}}},
     {"3", "2", "0"},
     {"×", "×", "×", "×", "√"},
     kBlue},
    {"the colour comes round to red after three swipes",
     {{0x00, 0x00, 0x00, 0x01, 0x42, 0x00, 0x42, 0x00, 0x42, 0x00},
      {0x00, 0x00, 0x00, 0x02, 0x42, 0x00, 0x42, 0x00, 0x42, 0x00},
      {0x00, 0x00, 0x00, 0x03, 0x42, 0x00, 0x42, 0x00, 0x42, 0x00}},
     {"Blank error", "Blank error", "Blank error"},
     {{{0, 3, 0, 0, 0, 0, 0, 3}, {0, 3, 0, 0, 0, 0, 0, 3}, {0, 3, 0, 0, 0, 0, 0, 3}}},
     {"0", "0", "0"},
     {"×", "×", "×", "×", "×"},
     kRed},
};

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class SwipeShownTest : public ReadDlgTest, public ::testing::WithParamInterface<SwipeCase> {};

// Nothing waits again after SwipeFrames, so the page must have finished boxes, lengths and marks
// by the time the new read count can be seen.
TEST_P(SwipeShownTest, BoxesCountersLengthsAndMarks) {
    const SwipeCase& c = GetParam();
    Listen();
    SwipeFrames(c.payloads);

    for (std::size_t track = 0; track < 3; ++track) {
        SCOPED_TRACE(track + 1);
        EXPECT_EQ(PageText(kDataBoxes[track]), U(c.boxes[track]));
        EXPECT_EQ(ShownCounters(track), c.counters[track]);
        EXPECT_EQ(PageText(kLengthValues[track]), U(c.lengths[track]));
        EXPECT_EQ(BoxColour(kDataBoxes[track]), c.colour);
    }
    for (std::size_t mode = 0; mode < 5; ++mode) {
        EXPECT_EQ(PageText(kDecodeMarks[mode]), U(c.marks[mode])) << kDecodeMarks[mode];
    }
}

INSTANTIATE_TEST_SUITE_P(Swipes, SwipeShownTest, ::testing::ValuesIn(kSwipeCases));

// The leading zeros matter: the page joins the digits of successive bytes without a gap, so 41 0F
// has to give 0100000100001111.
TEST(FormatByteBitsTest, MostSignificantBitFirst) {
    EXPECT_EQ(FormatByteBits(0x41), "01000001");
    EXPECT_EQ(FormatByteBits(0x00), "00000000");
    EXPECT_EQ(FormatByteBits(0xFF), "11111111");
    EXPECT_EQ(FormatByteBits(0x80), "10000000");
    EXPECT_EQ(FormatByteBits(0x01), "00000001");
}

// --- Clearing, fonts, language -------------------------------------------------------------------

const Bytes kGoodSwipe = {0x1F, 0x00, 0x00, 0x01, 0x59, 0x03, 0x31,
                          0x32, 0x33, 0x42, 0x00, 0x4E, 0x00};

TEST_F(ReadDlgTest, StartsWithZerosRedBoxesAndNoMarks) {
    for (std::size_t track = 0; track < 3; ++track) {
        EXPECT_EQ(ShownCounters(track), (Counters{0, 0, 0, 0, 0, 0, 0, 0}));
        // A fresh page shows 0 as length, whereas clearing the statistics leaves the length empty.
        EXPECT_EQ(PageText(kLengthValues[track]), "0");
        EXPECT_EQ(PageText(kDataBoxes[track]), "");
        EXPECT_EQ(BoxColour(kDataBoxes[track]), kRed);
    }
    for (const char* mark : kDecodeMarks) EXPECT_EQ(PageText(mark), "");
}

TEST_F(ReadDlgTest, ClearDataKeepsTheCountsAndClearStatisticsEmptiesTheRest) {
    Listen();
    SwipeFrames({kGoodSwipe});

    // Empties the boxes alone; counts, lengths, marks and the colour of the last swipe stay.
    ClickOnPage("1073");
    for (std::size_t track = 0; track < 3; ++track) EXPECT_EQ(PageText(kDataBoxes[track]), "");
    EXPECT_EQ(ShownCounters(0), (Counters{1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(PageText("1148"), "3");
    EXPECT_EQ(PageText("1154"), "√");
    EXPECT_EQ(BoxColour("1088"), kGreen);

    // Fills the boxes again and turns them blue, so that the empty red boxes below are the work of
    // the second button.
    SwipeFrames({kGoodSwipe});
    ClickOnPage("1141");
    for (std::size_t track = 0; track < 3; ++track) {
        EXPECT_EQ(ShownCounters(track), (Counters{0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(PageText(kDataBoxes[track]), "");
        EXPECT_EQ(PageText(kLengthValues[track]), "");
        EXPECT_EQ(BoxColour(kDataBoxes[track]), kRed);
    }
    for (const char* mark : kDecodeMarks) EXPECT_EQ(PageText(mark), "");

    // Counting starts again from 0.
    SwipeFrames({kGoodSwipe});
    EXPECT_EQ(ShownCounters(0), (Counters{1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(PageText("1148"), "3");
}

TEST_F(ReadDlgTest, CountersAndReadCountsAreBold) {
    // Returns the weight of a label's font; the cast requires the ID to be that of a CLabel.
    const auto weight = [this](const char* id) {
        return static_cast<CLabel*>(PageControl(id))->font().weight();
    };
    EXPECT_EQ(weight("1096"), QFont::Bold);    // a counter value
    EXPECT_EQ(weight("1147"), QFont::Bold);    // a length caption
    EXPECT_EQ(weight("1162"), QFont::Bold);    // a decode mark
    EXPECT_EQ(weight("1089"), QFont::Normal);  // a counter caption
    // Caption and value of the read counts of tracks 1 and 3, which are also set to a fixed size.
    for (const char* id : {"1103", "1104", "1137", "1138"}) {
        EXPECT_EQ(weight(id), QFont::Bold) << id;
        EXPECT_EQ(PageControl(id)->font().pixelSize(), 14) << id;
    }
}

TEST_F(ReadDlgTest, LanguageSwitchRewritesCaptionsAndKeepsWhatWasShown) {
    Listen();
    SwipeFrames({kGoodSwipe});

    // 1027 switches the window to Chinese and 1028 back to English.
    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    EXPECT_EQ(PageText("1085"), U("一轨道"));
    EXPECT_EQ(PageText("1089"), U("正确:"));
    EXPECT_EQ(PageText("1137"), U("三轨读卡:"));
    EXPECT_EQ(PageText("1151"), U("三轨长度"));
    EXPECT_EQ(PageText("1144"), U("取消读卡"));
    EXPECT_EQ(PageText("1153"), "ISO decode");
    EXPECT_EQ(PageText("1088"), "123");
    // Text that came from a swipe is kept as shown and not translated, unlike the captions.
    EXPECT_EQ(PageText("1105"), "Blank error");
    EXPECT_EQ(ShownCounters(0), (Counters{1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(PageText("1148"), "3");
    EXPECT_EQ(PageText("1154"), "√");

    QTest::mouseClick(Control("1028"), Qt::LeftButton);
    EXPECT_EQ(PageText("1085"), "Track 1");
    EXPECT_EQ(PageText("1095"), "Len=0:");
    EXPECT_EQ(PageText("1141"), "Clear statistic");
    EXPECT_EQ(PageText("1088"), "123");
    // Track 3 of kGoodSwipe is 4E 00, which counts as one length 0 and one read.
    EXPECT_EQ(ShownCounters(2), (Counters{0, 0, 0, 0, 0, 0, 1, 1}));
}

// --- Command-mode read ---------------------------------------------------------------------------

struct NoReaderCase {
    const char* radio;
    const char* button;
    // Expected in both the box and the status line, character for character, including odd
    // spelling and double spaces.
    const char* text;
    const char* caption;
};

void PrintTo(const NoReaderCase& c, std::ostream* out) {
    *out << "radio " << c.radio << ", button " << c.button;
}

class NoReaderTest : public ReadDlgTest, public ::testing::WithParamInterface<NoReaderCase> {};

TEST_P(NoReaderTest, ErrorBoxThenTheTextInTheLinesOwnColour) {
    const NoReaderCase& c = GetParam();
    QTest::mouseClick(Control(c.radio), Qt::LeftButton);
    // Puts another text in the success colour on the line, so a line left untouched would fail the
    // checks below.
    window_->ShowSuccess(QStringLiteral("before"));

    ClickOnPage(c.button);

    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text, U(c.text));
    EXPECT_EQ(dialogs_->Calls()[0].caption, U(c.caption));
    EXPECT_EQ(dialogs_->Calls()[0].icon, MessageIcon::Error);
    EXPECT_EQ(dialogs_->Calls()[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(window_->StatusLine()->text(), U(c.text));
    EXPECT_EQ(window_->StatusLine()->TextColour(), kBlue);
    // Without an open reader the command must fail before anything is written to the device.
    EXPECT_TRUE(reader_->WrittenReports().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, NoReaderTest,
    ::testing::Values(NoReaderCase{"1028", "1139", "Read card Cmmand  failed!!", "Error"},
                      NoReaderCase{"1027", "1139", "命令读卡失败", "错误"},
                      NoReaderCase{"1028", "1144", "Cancel reading card manually  failed!!",
                                   "Error"},
                      NoReaderCase{"1027", "1144", "取消命令读卡失败", "错误"}));

TEST_F(ReadDlgTest, ManualReadArmsTheReaderAndTheSwipeArrivesThroughTheWorker) {
    SetInterfaceByte(0x11);  // HID custom, command read
    Listen();
    // The failure text makes sure that the message checked below comes from the click.
    window_->ShowFailure(QStringLiteral("before"));
    // Not armed yet: the reader ignores the card.
    EXPECT_EQ(reader_->Swipe({'1'}, {'2'}, {'3'}), sim::Delivery::Dropped);
    // SendFrame delivers the frame directly, so it arrives although the unarmed reader has just
    // dropped a card. It is also the first of the two reads counted below.
    SwipeFrames({kGoodSwipe});  // a box to be emptied by the read

    ClickOnPage("1139");

    // Length 1, then the command byte 41. Contains allows for other frames the reader has
    // received.
    EXPECT_THAT(reader_->ReceivedFrames(), ::testing::Contains(Bytes{0x00, 0x01, 0x41}));
    EXPECT_TRUE(reader_->ReadArmed());
    EXPECT_EQ(window_->StatusLine()->text(),
              "Read card Cmmand send ok, wait for swipe card.....!!");
    EXPECT_EQ(window_->StatusLine()->TextColour(), kRed);
    EXPECT_EQ(PageText("1088"), "");
    EXPECT_TRUE(window_->IsListenWorkerRunning());
    EXPECT_TRUE(dialogs_->Calls().empty());

    // Puts another page in front, so that the swipe has to bring this one back.
    Tabs()->setCurrentIndex(kTabMsrSettings);
    ASSERT_EQ(reader_->Swipe({'B', '4', '5'}, {'6', '7'}, {}), sim::Delivery::Frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->Statistics(0).reads == 2; }, kWaitMs));
    EXPECT_EQ(Tabs()->currentIndex(), kTabSwipeTest);
    EXPECT_FALSE(Page()->isHidden());
    EXPECT_EQ(PageText("1088"), "B45");
    EXPECT_EQ(PageText("1105"), "67");
    EXPECT_EQ(PageText("1122"), "Lenght = 0");
    EXPECT_EQ(ShownCounters(0), (Counters{2, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(window_->StatusLine()->text(), "read magcard successfully!!!");
}

TEST_F(ReadDlgTest, CancelDisarmsTheReader) {
    SetInterfaceByte(0x11);
    Listen();
    // Arms the reader first; otherwise a reader that is not armed after the cancel would prove
    // nothing.
    ClickOnPage("1139");
    ASSERT_TRUE(reader_->ReadArmed());
    window_->ShowSuccess(QStringLiteral("before"));

    ClickOnPage("1144");

    // Length 2: the command byte 3A and one byte of data, 00.
    EXPECT_THAT(reader_->ReceivedFrames(), ::testing::Contains(Bytes{0x00, 0x02, 0x3A, 0x00}));
    EXPECT_FALSE(reader_->ReadArmed());
    EXPECT_EQ(window_->StatusLine()->text(), "Cancel reading card Cmmand  successfully");
    EXPECT_EQ(window_->StatusLine()->TextColour(), kBlue);
    EXPECT_TRUE(window_->IsListenWorkerRunning());
    EXPECT_EQ(reader_->Swipe({'1'}, {'2'}, {'3'}), sim::Delivery::Dropped);
}

TEST_F(ReadDlgTest, RefusedCancelShowsTheBoxWhileTheWorkerIsStopped) {
    Listen();
    // Makes the reader answer the cancel with a refusal, so the failure comes from a connected
    // reader and not from a missing one.
    reader_->SetReplyStatus('N');

    ClickOnPage("1144");

    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text, "Cancel reading card manually  failed!!");
    // The worker has to be stopped before the box opens and started again once it is closed, which
    // the last check confirms.
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
    EXPECT_EQ(window_->StatusLine()->text(), "Cancel reading card manually  failed!!");
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

// --- End to end ----------------------------------------------------------------------------------

TEST_F(ReadDlgTest, HidCustomSwipeReachesThePageWhileAnotherTabIsInFront) {
    SetInterfaceByte(0x01);  // HID custom, active read
    window_->resize(1280, 800);
    // Connects through the window's own button in place of Listen, so the start of the worker is
    // part of what is tested.
    QTest::mouseClick(Control("1002"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->IsListenWorkerRunning(); }, kWaitMs));
    Tabs()->setCurrentIndex(kTabIButton);

    // Track 1 the longest the reader sends, to see it wrap inside its box.
    const sim::Bytes longTrack(79, '7');
    // The status letters are given here: B makes the empty track 3 a blank error, where the
    // manual-read test leaves them out and gets length 0.
    ASSERT_EQ(reader_->Swipe(longTrack, {';', '1', '2', '?'}, {}, 'Y', 'Y', 'B'),
              sim::Delivery::Frame);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page()->Statistics(0).reads == 1; }, kWaitMs));

    EXPECT_EQ(Tabs()->currentIndex(), kTabSwipeTest);
    EXPECT_EQ(PageText("1088"), QString(79, QLatin1Char('7')));
    EXPECT_EQ(PageText("1105"), ";12?");
    EXPECT_EQ(PageText("1122"), "Blank error");
    EXPECT_EQ(PageText("1148"), "79");
    EXPECT_EQ(ShownCounters(2), (Counters{0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(PageText("1154"), "√");  // the factory decode modes: all five
    EXPECT_EQ(PageText("1162"), "√");

    auto* box = static_cast<QTextEdit*>(PageControl("1088"));
    QTest::qWait(50);  // let the layout settle
    // No horizontal scroll range means that no line runs past the edge of the box.
    EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
    // More than one and a half line heights can only be reached with a second line, so the 79
    // digits did wrap.
    EXPECT_GT(box->document()->size().height(), 1.5 * box->fontMetrics().height());
}

}  // namespace
}  // namespace tarsel::test
