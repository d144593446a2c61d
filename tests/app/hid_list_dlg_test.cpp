// The device selection dialog: shown by ConnectReader for a type with several interfaces, its
// ID edits and rescan, and opening the selected path.
#include "pages/hid_list_dlg.h"

#include <gmock/gmock.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using Paths = std::vector<std::string>;
using ::testing::IsEmpty;

// The expected texts hold Chinese characters and long dashes as UTF-8 in plain char literals.
// Decoded as Latin-1, each such character would become several and no comparison would match.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

constexpr char kAdviceEnglish[] =
    "No hid device found\r\n[1] make sure hid device connected ok and powered on\r\n"
    "[2] make sure productId and vendorId are corrected";

// Drives the dialog through its control ids and checks the effect on the main window and on the
// simulated readers. The window, the simulation `sim_` and the recorded message boxes `dialogs_`
// come from the base fixture. The ids are 1197 product ID, 1198 vendor ID, 1199 the list, 1200
// rescan, 1201 open and 1202 the box that allows editing.
class HidListTest : public MainWindowTest {
  protected:
    HidListTest() : MainWindowTest(false) {}

    // Vendor comes first here, while the dialog's edit 1197 is the product ID. The fixed device id
    // is what the main window's hardware label shows as "1A2B" after an open. A new dialog scans
    // on its own, so interfaces it should list at once are plugged before ShowDialog.
    void Plug(const std::string& path, std::uint16_t vendorId, std::uint16_t productId) {
        sim_->AddInterface(path, vendorId, productId)->SetDeviceId(0x1A2B);
    }

    // A dialog over the main window, shown the way a test can reach while it is open.
    std::unique_ptr<CHidListDlg> ShowDialog() {
        // Unlike exec(), show() returns at once, so the test itself can go on clicking. The caller
        // keeps the dialog in a local variable, which goes out of scope before the fixture's
        // window that the dialog refers to.
        auto dialog = std::make_unique<CHidListDlg>(*window_);
        dialog->show();
        return dialog;
    }

    template <typename Control>
    static Control* In(const CHidListDlg& dialog, const char* id) {
        auto* control = FindControlAs<Control>(&dialog, QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }

    // Reads the path stored under kPathRole, not the visible line, which also carries a
    // description and changes with the language. Rows are kept in list order, so a comparison
    // checks the order too.
    static Paths Listed(const CHidListDlg& dialog) {
        Paths paths;
        const auto* list = In<QListWidget>(dialog, "1199");
        for (int row = 0; row < list->count(); ++row) {
            paths.push_back(list->item(row)->data(CHidListDlg::kPathRole).toString().toStdString());
        }
        return paths;
    }

    // In Qt the current row and the selection are separate: after clearSelection() row 0 can still
    // be current with nothing selected. Hence both are checked.
    static bool FirstLineSelected(const CHidListDlg& dialog) {
        const auto* list = In<QListWidget>(dialog, "1199");
        return list->currentRow() == 0 && list->selectedItems().size() == 1;
    }

    // The button's handler has finished when mouseClick returns, so results, boxes and enabled
    // states can be checked on the next line.
    static void Click(const CHidListDlg& dialog, const char* id) {
        QTest::mouseClick(FindControl(&dialog, QString::fromLatin1(id)), Qt::LeftButton);
    }

    // Runs body on the device selection dialog once ConnectReader has it open modally; a dialog
    // still open afterwards is cancelled.
    void WhileDialogOpen(std::function<void(CHidListDlg&)> body) {
        // Call this before the click that connects. The timer cannot fire until an event loop
        // runs, and that is the dialog's own modal loop, inside the click. With the window as
        // context, the call is dropped if the window goes first.
        QTimer::singleShot(0, window_.get(), [this, body = std::move(body)] {
            auto* dialog = qobject_cast<CHidListDlg*>(QApplication::activeModalWidget());
            dialogSeen_ = dialog != nullptr;
            if (dialog == nullptr) return;
            body(*dialog);
            // The modal loop ends when the dialog closes; if it stayed open, the connecting click
            // would not return. A body that opened a device has already closed it, and rejecting
            // then would overwrite the Accepted result.
            if (dialog->isVisible()) dialog->reject();
        });
    }

    // Stays false as well when the timer never fired, so a test asserts it after the click.
    bool dialogSeen_ = false;
};

// --- Shown by ConnectReader ----------------------------------------------------------------------

struct SeveralPathsCase {
    const char* name;
    Paths hid1;
    Paths hid2;
    Paths listed;  // the dialog always starts with 572B / 0483
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// message instead of the raw bytes of the struct.
void PrintTo(const SeveralPathsCase& c, std::ostream* out) {
    *out << c.name;
}

class SeveralPathsTest : public HidListTest,
                         public ::testing::WithParamInterface<SeveralPathsCase> {};

TEST_P(SeveralPathsTest, ConnectShowsTheDialogWhichOpensTheFirstLine) {
    const SeveralPathsCase& c = GetParam();
    for (const std::string& path : c.hid1) Plug(path, 0x5131, 0x2007);
    for (const std::string& path : c.hid2) Plug(path, 0x0483, 0x572B);

    // Neither Accepted (1) nor Rejected (0), so the check below also fails if the body never got
    // to set it.
    int result = -1;
    WhileDialogOpen([&](CHidListDlg& dialog) {
        EXPECT_EQ(dialog.parentWidget(), window_.get());
        EXPECT_EQ(dialog.windowTitle(), "Hid Device Operation");
        EXPECT_EQ(In<QLineEdit>(dialog, "1197")->text(), "572B");
        EXPECT_EQ(In<QLineEdit>(dialog, "1198")->text(), "0483");
        EXPECT_FALSE(In<QLineEdit>(dialog, "1197")->isEnabled());
        EXPECT_FALSE(In<QLineEdit>(dialog, "1198")->isEnabled());
        EXPECT_EQ(Listed(dialog), c.listed);
        EXPECT_TRUE(FirstLineSelected(dialog));
        Click(dialog, "1201");
        result = dialog.result();
    });
    // This click does not return until the dialog closes; the body queued above runs in between.
    QTest::mouseClick(Control("1002"), Qt::LeftButton);

    ASSERT_TRUE(dialogSeen_);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
    EXPECT_EQ(window_->Title(), "CardReader connect");
    EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
    EXPECT_EQ(window_->HardwareIdLabel()->text(), "1A2B");
    EXPECT_TRUE(window_->IsListenWorkerRunning());
    ASSERT_TRUE(window_->IsReaderOpen());
    // The window tells that a reader is open, not which one. Frames received by the simulated
    // reader prove that the first listed path was used; in Hid1Twice that is sim:c, not one of the
    // two interfaces that brought the dialog up.
    EXPECT_FALSE(sim_->Reader(c.listed.front())->ReceivedFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Types, SeveralPathsTest,
    ::testing::Values(
        // Listed in enumeration order, not sorted.
        SeveralPathsCase{"Hid2Twice", {}, {"sim:d", "sim:c"}, {"sim:d", "sim:c"}},
        // hid1 brings the dialog up, but it lists the 572B / 0483 interfaces.
        SeveralPathsCase{"Hid1Twice", {"sim:a", "sim:b"}, {"sim:c"}, {"sim:c"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- Controls ------------------------------------------------------------------------------------

TEST_F(HidListTest, TakesTheLanguageOfTheMainWindowAndTheCheckBoxAllowsEditing) {
    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    const auto dialog = ShowDialog();

    EXPECT_EQ(dialog->windowTitle(), U("Hid设备操作"));
    EXPECT_EQ(ControlText(In<QCheckBox>(*dialog, "1202")), U("允许修改"));
    EXPECT_EQ(ControlText(FindControl(dialog.get(), "1200")), U("重新扫描"));
    EXPECT_EQ(ControlText(FindControl(dialog.get(), "1201")), U("打开选中设备"));
    QStringList labels;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    EXPECT_THAT(labels, ::testing::UnorderedElementsAre("ProductId(HEX)", "VendorId(HEX)"));

    auto* productId = In<QLineEdit>(*dialog, "1197");
    auto* vendorId = In<QLineEdit>(*dialog, "1198");
    for (QLineEdit* edit : {productId, vendorId}) {
        EXPECT_EQ(edit->maxLength(), 4);
        EXPECT_EQ(edit->alignment(), Qt::AlignCenter);
    }
    Click(*dialog, "1202");
    EXPECT_TRUE(productId->isEnabled());
    EXPECT_TRUE(vendorId->isEnabled());
    Click(*dialog, "1202");
    EXPECT_FALSE(productId->isEnabled());
    EXPECT_FALSE(vendorId->isEnabled());
}

// setChecked() and toggle() emit toggled but not clicked, so a dialog that listened for clicks
// alone would leave the edits locked here.
TEST_F(HidListTest, TheCheckBoxActsOnAToggleAsAssistiveToolsMakeIt) {
    const auto dialog = ShowDialog();
    auto* allow = In<QCheckBox>(*dialog, "1202");
    // A toggle, as an accessibility tool or the keyboard makes it: no click.
    allow->setChecked(true);
    EXPECT_TRUE(In<QLineEdit>(*dialog, "1197")->isEnabled());
    EXPECT_TRUE(In<QLineEdit>(*dialog, "1198")->isEnabled());
    allow->toggle();
    EXPECT_FALSE(In<QLineEdit>(*dialog, "1197")->isEnabled());
    EXPECT_FALSE(In<QLineEdit>(*dialog, "1198")->isEnabled());
}

TEST_F(HidListTest, TheEditsHaveTheirLabelsAsBuddiesAndTheListHasAName) {
    const auto dialog = ShowDialog();
    // Keyed by label text, so the order in which findChildren returns the labels does not matter.
    // A missing label gives a null entry through operator[] and a failed check, not a crash.
    std::map<QString, QWidget*> buddies;
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        buddies[label->text()] = label->buddy();
    // Qt's accessibility support names an edit after the label that has it as buddy. The list has
    // no label, so it must carry a name of its own.
    EXPECT_EQ(buddies["ProductId(HEX)"], In<QLineEdit>(*dialog, "1197"));
    EXPECT_EQ(buddies["VendorId(HEX)"], In<QLineEdit>(*dialog, "1198"));
    EXPECT_EQ(In<QListWidget>(*dialog, "1199")->accessibleName(), "Hid device paths");

    QTest::mouseClick(Control("1027"), Qt::LeftButton);
    const auto chinese = ShowDialog();
    EXPECT_EQ(In<QListWidget>(*chinese, "1199")->accessibleName(), U("Hid设备路径"));
}

struct LineCase {
    const char* name;
    // Id of the language radio button to click first: 1028 is English, 1027 Chinese.
    const char* radio;
    std::vector<const char*> lines;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class LineTest : public HidListTest, public ::testing::WithParamInterface<LineCase> {};

// Two interfaces of one reader differ in their path only; each line also says what it is.
TEST_P(LineTest, EachLineShowsThePathAndWhatTheInterfaceIs) {
    const LineCase& c = GetParam();
    QTest::mouseClick(Control(c.radio), Qt::LeftButton);
    Plug("sim:d", 0x0483, 0x572B);
    // Another type, plugged between the two, must be neither listed nor counted: sim:c is expected
    // as interface 1, not 2.
    Plug("sim:other", 0x5131, 0x2007);
    Plug("sim:c", 0x0483, 0x572B);
    const auto dialog = ShowDialog();
    const auto* list = In<QListWidget>(*dialog, "1199");
    // Has to stop the test, because the loop indexes c.lines by row and an extra row would read
    // past its end.
    ASSERT_EQ(static_cast<std::size_t>(list->count()), c.lines.size());
    for (int row = 0; row < list->count(); ++row) {
        EXPECT_EQ(list->item(row)->text(), U(c.lines[static_cast<std::size_t>(row)])) << row;
    }
    // The path alone is what opens.
    In<QListWidget>(*dialog, "1199")->setCurrentRow(1);
    Click(*dialog, "1201");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(sim_->Reader("sim:c")->ReceivedFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LineTest,
    ::testing::Values(
        LineCase{"English",
                 "1028",
                 {"sim:d  —  USB 0483:572B, interface 0, Virtual card reader, not a keyboard or "
                  "mouse interface",
                  "sim:c  —  USB 0483:572B, interface 1, Virtual card reader, not a keyboard or "
                  "mouse interface"}},
        LineCase{"Chinese",
                 "1027",
                 {"sim:d  —  USB 0483:572B，接口 0，Virtual card reader，非键盘或鼠标接口",
                  "sim:c  —  USB 0483:572B，接口 1，Virtual card reader，非键盘或鼠标接口"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct ManyReadersCase {
    const char* name;
    const char* radio;
    const char* pathPrefix;  // each reader's path is this and a number from 10 on
    const char* firstLine;
    const char* lastLine;
    bool wraps;  // longer than the screen is wide (the offscreen platform's 800 pixels)
};

void PrintTo(const ManyReadersCase& c, std::ostream* out) {
    *out << c.name;
}

class ManyReadersTest : public HidListTest,
                        public ::testing::WithParamInterface<ManyReadersCase> {};

// Twenty interfaces in the dialog: every line can be read whole, the end that says what the
// interface is included. The dialog widens for its longest line as far as the screen allows;
// longer lines wrap, none is cut at the right. Each line's whole text is its tooltip and its
// accessible name.
TEST_P(ManyReadersTest, EveryLineIsReadableWhole) {
    const ManyReadersCase& c = GetParam();
    QTest::mouseClick(Control(c.radio), Qt::LeftButton);
    // Interfaces are numbered from 0 and paths from 10, so the last line pairs path 29 with
    // interface 19.
    for (int i = 0; i < 20; ++i) Plug(c.pathPrefix + std::to_string(i + 10), 0x0483, 0x572B);
    const auto dialog = ShowDialog();
    // Pending layout and resize events must be handled before positions are measured; until then
    // the rows may not have their final sizes.
    QApplication::processEvents();
    auto* list = In<QListWidget>(*dialog, "1199");
    ASSERT_EQ(list->count(), 20);
    EXPECT_EQ(list->item(0)->text(), U(c.firstLine));
    EXPECT_EQ(list->item(19)->text(), U(c.lastLine));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << "nothing lies right of the view";
    const QRect screen = dialog->screen()->availableGeometry();
    EXPECT_LE(dialog->frameGeometry().width(), screen.width());
    EXPECT_GE(dialog->width(), 560);

    const QFontMetrics metrics(list->font());
    // The gap the style leaves between an item's edge and its text.
    const int textMargin =
        list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    QAccessibleInterface* listNode = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(listNode, nullptr);
    ASSERT_EQ(listNode->childCount(), 20);
    for (int row = 0; row < list->count(); ++row) {
        SCOPED_TRACE(row);
        const QListWidgetItem* item = list->item(row);
        const QRect rect = list->visualItemRect(item);
        EXPECT_LE(rect.width(), list->viewport()->width());
        // The item's rectangle includes the style's gap on both sides. With a gap of 3 pixels, for
        // example, a row 600 pixels wide leaves 594 for the text.
        const int textWidth = rect.width() - 2 * textMargin;
        // Checked in both directions: a case marked as wrapping must really have lines wider than
        // the space, or it would prove nothing, and the others must fit whole.
        EXPECT_EQ(metrics.horizontalAdvance(item->text()) > textWidth, c.wraps);
        // Shown on one line where it fits (text is laid out to fractions of a pixel).
        EXPECT_EQ(rect.height() > metrics.lineSpacing() * 3 / 2, c.wraps) << rect.height();
        // Lays the text out anew, wrapped at words, in the row's width and with ample height. A
        // single word too wide for the row would show in the needed width, a line cut off at the
        // bottom in the needed height.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, item->text());
        EXPECT_LE(needed.width(), textWidth);
        EXPECT_LE(needed.height(), rect.height());
        EXPECT_EQ(item->toolTip(), item->text());
        QAccessibleInterface* line = listNode->child(row);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(QAccessible::Name), item->text());
    }
}

// EnglishFractionalWidth is the rounding case: a width rounded down to whole pixels would be a
// fraction too small, and a line meant to fit would wrap. LongerThanTheScreen is the one case
// expected to wrap.
INSTANTIATE_TEST_SUITE_P(
    Languages, ManyReadersTest,
    ::testing::Values(
        ManyReadersCase{"English", "1028", "/dev/hidraw",
                        "/dev/hidraw10  —  USB 0483:572B, interface 0, Virtual card reader, not a "
                        "keyboard or mouse interface",
                        "/dev/hidraw29  —  USB 0483:572B, interface 19, Virtual card reader, not "
                        "a keyboard or mouse interface",
                        false},
        // Lines a fraction of a pixel wider than a whole number of pixels.
        ManyReadersCase{"EnglishFractionalWidth", "1028", "/dev/usb/hiddev",
                        "/dev/usb/hiddev10  —  USB 0483:572B, interface 0, Virtual card reader, "
                        "not a keyboard or mouse interface",
                        "/dev/usb/hiddev29  —  USB 0483:572B, interface 19, Virtual card reader, "
                        "not a keyboard or mouse interface",
                        false},
        ManyReadersCase{
            "Chinese", "1027", "/dev/hidraw",
            "/dev/hidraw10  —  USB 0483:572B，接口 0，Virtual card reader，非键盘或鼠标接口",
            "/dev/hidraw29  —  USB 0483:572B，接口 19，Virtual card reader，非键盘或鼠标接口",
            false},
        ManyReadersCase{"LongerThanTheScreen", "1028", "/dev/readers/front desk reader number ",
                        "/dev/readers/front desk reader number 10  —  USB 0483:572B, interface 0, "
                        "Virtual card reader, not a keyboard or mouse interface",
                        "/dev/readers/front desk reader number 29  —  USB 0483:572B, interface "
                        "19, Virtual card reader, not a keyboard or mouse interface",
                        true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HidListTest, TheVersionTextAfterAnOpenIsShownByteForByte) {
    Plug("sim:c", 0x0483, 0x572B);
    // A byte above 0x7F that is no UTF-8, and text that would be markup to a rich-text label.
    sim_->Reader("sim:c")->SetReaderInfoText("R\xE9v <b>2</b> \xFF");
    const auto dialog = ShowDialog();
    Click(*dialog, "1201");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // fromLatin1 maps each byte to the character of the same value, so 0xE9 and 0xFF stay one
    // character each. Read as UTF-8 they would become replacement characters.
    EXPECT_EQ(window_->StatusLine()->text(), QString::fromLatin1("R\xE9v <b>2</b> \xFF"));
    // With automatic format detection a label would take the bold tags as markup and hide them.
    EXPECT_EQ(window_->StatusLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window_->StatusLine()->TextColour(), 0xC80000u);
}

struct RescanCase {
    const char* name;
    const char* productKeys;  // typed into the emptied edits
    const char* vendorKeys;
    std::vector<const char*> boxes;
    const char* focus;  // the edit with the focus after the boxes, or null
    Paths listed;
};

void PrintTo(const RescanCase& c, std::ostream* out) {
    *out << c.name;
}

class RescanTest : public HidListTest, public ::testing::WithParamInterface<RescanCase> {};

// An ID that is too short brings a box, yet the scan goes on with the value it amounts to. What
// was typed makes the high byte and the low byte is 0: "57" gives 5700, "5" gives 0500, nothing
// gives 0000.
TEST_P(RescanTest, ScansForWhateverTheEditsHold) {
    const RescanCase& c = GetParam();
    // One interface per ID pair a case can end up with.
    Plug("sim:572B-b", 0x0483, 0x572B);
    Plug("sim:572B-a", 0x0483, 0x572B);
    Plug("sim:5700", 0x0483, 0x5700);
    Plug("sim:570B", 0x0483, 0x570B);
    Plug("sim:0000", 0x0483, 0x0000);
    // Reached by the vendor ID "04" beside a full product ID; sim:0500 needs both edits short, "4"
    // giving vendor 0400 and "5" giving product 0500.
    Plug("sim:0400", 0x0400, 0x572B);
    Plug("sim:0500", 0x0400, 0x0500);
    const auto dialog = ShowDialog();
    ASSERT_THAT(dialogs_->Calls(), IsEmpty());
    ASSERT_EQ(Listed(*dialog), (Paths{"sim:572B-b", "sim:572B-a"}));

    Click(*dialog, "1202");
    auto* productId = In<QLineEdit>(*dialog, "1197");
    auto* vendorId = In<QLineEdit>(*dialog, "1198");
    // The preset ID has to go first: it fills the edit's limit of four characters and would leave
    // no room for the typed keys.
    productId->clear();
    QTest::keyClicks(productId, QString::fromLatin1(c.productKeys));
    vendorId->clear();
    QTest::keyClicks(vendorId, QString::fromLatin1(c.vendorKeys));
    Click(*dialog, "1200");

    ASSERT_EQ(dialogs_->Calls().size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        const RecordingDialogs::Call& box = dialogs_->Calls()[i];
        EXPECT_EQ(box.text, U(c.boxes[i]));
        EXPECT_EQ(box.caption, QGuiApplication::applicationDisplayName());
        EXPECT_EQ(box.icon, MessageIcon::None);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
    }
    // With both IDs short the product box comes first and the vendor edit has the focus in the
    // end. focusWidget() gives the dialog's focus child even while its window is not the active
    // one.
    if (c.focus != nullptr) {
        EXPECT_EQ(dialog->focusWidget(), In<QLineEdit>(*dialog, c.focus));
    }
    // The rescan replaces the list instead of adding to it: SameIds expects two lines, not four.
    EXPECT_EQ(Listed(*dialog), c.listed);
    EXPECT_TRUE(FirstLineSelected(*dialog));
}

constexpr char kProductIdBox[] = "product Id of hid must be 2 bytes, such as (A1B2 or 0203)";
constexpr char kVendorIdBox[] = "vendor Id of hid must be 2 bytes, such as (A1B2 or 0203)";

// In BlankDigit the keys "57g b" leave "57 B" in the edit. With the blank read as 0 the product ID
// is 570B, and at four characters it brings no box.
INSTANTIATE_TEST_SUITE_P(
    Edits, RescanTest,
    ::testing::Values(
        RescanCase{"SameIds", "572b", "0483", {}, nullptr, {"sim:572B-b", "sim:572B-a"}},
        RescanCase{"TwoDigitsAreTheHighByte", "57", "0483", {kProductIdBox}, "1197", {"sim:5700"}},
        // The g vanishes as it is typed; the blank counts 0.
        RescanCase{"BlankDigit", "57g b", "0483", {}, nullptr, {"sim:570B"}},
        RescanCase{"EmptyProductId", "", "0483", {kProductIdBox}, "1197", {"sim:0000"}},
        RescanCase{"ShortVendorId", "572B", "04", {kVendorIdBox}, "1198", {"sim:0400"}},
        RescanCase{"BothShort", "5", "4", {kProductIdBox, kVendorIdBox}, "1198", {"sim:0500"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// --- OpenSelectedDevice --------------------------------------------------------------------------

TEST_F(HidListTest, EmptyListOrNoSelectionOnlyAdvises) {
    const auto empty = ShowDialog();
    Click(*empty, "1201");
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text, U(kAdviceEnglish));
    EXPECT_EQ(dialogs_->Calls()[0].caption, QGuiApplication::applicationDisplayName());
    EXPECT_TRUE(empty->isVisible());

    Plug("sim:c", 0x0483, 0x572B);
    const auto unselected = ShowDialog();
    // Row 0 stays the current one after this, so opening has to go by the selection and not by the
    // current row.
    In<QListWidget>(*unselected, "1199")->clearSelection();
    Click(*unselected, "1201");
    ASSERT_EQ(dialogs_->Calls().size(), 2u);
    EXPECT_EQ(dialogs_->Calls()[1].text, "Please select hid Path at first!!!");
    EXPECT_EQ(dialogs_->Calls()[1].caption, QGuiApplication::applicationDisplayName());
    EXPECT_TRUE(unselected->isVisible());
    EXPECT_FALSE(window_->IsReaderOpen());
    EXPECT_EQ(sim_->OpenPortCount(), 0);
}

struct OpenFailureCase {
    const char* radio;
    const char* text;
    const char* caption;
    const char* title;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << "radio " << c.radio;
}

class OpenFailureTest : public HidListTest,
                        public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailureTest, KeepsTheDialogOpenForAnotherChoice) {
    const OpenFailureCase& c = GetParam();
    QTest::mouseClick(Control(c.radio), Qt::LeftButton);
    Plug("sim:c", 0x0483, 0x572B);
    Plug("sim:d", 0x0483, 0x572B);
    const auto dialog = ShowDialog();
    sim_->SetOpenable("sim:c", false, OpenError::Other);
    // The status line turns red before the box comes up.
    QString statusDuringBox;
    // The hook runs while the message box is up, the one moment that shows the order: after the
    // click both texts are there either way.
    dialogs_->WhileOpen([&] { statusDuringBox = window_->StatusLine()->text(); });

    Click(*dialog, "1201");

    EXPECT_EQ(statusDuringBox, U(c.text));
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text, U(c.text));
    EXPECT_EQ(dialogs_->Calls()[0].caption, U(c.caption));
    EXPECT_EQ(dialogs_->Calls()[0].icon, MessageIcon::Error);
    EXPECT_EQ(window_->StatusLine()->text(), U(c.text));
    // 200 is 0xC8 in the lowest byte, the red of a failure; a successful open leaves 0xC80000.
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
    EXPECT_EQ(window_->Title(), U(c.title));
    EXPECT_FALSE(window_->IsReaderOpen());
    EXPECT_FALSE(window_->IsListenWorkerRunning());
    EXPECT_TRUE(dialog->isVisible());

    // The other line opens.
    In<QListWidget>(*dialog, "1199")->setCurrentRow(1);
    Click(*dialog, "1201");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(window_->IsReaderOpen());
    EXPECT_FALSE(sim_->Reader("sim:d")->ReceivedFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, OpenFailureTest,
                         ::testing::Values(OpenFailureCase{"1028", "Connect CardReader failed!!",
                                                           "Error", "CardReader disconnect"},
                                           OpenFailureCase{"1027", "查找对应的读卡器失败!!", "错误",
                                                           "读卡器未连接"}));

TEST_F(HidListTest, AReaderThatDoesNotIdentifyItselfIsOpenedAllTheSame) {
    Plug("sim:c", 0x0483, 0x572B);
    // With this status in its replies the reader still opens, but its device id cannot be read.
    sim_->Reader("sim:c")->SetReplyStatus('N');
    const auto dialog = ShowDialog();

    Click(*dialog, "1201");

    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_THAT(dialogs_->Calls(), IsEmpty());
    // The failed id query shows on the status line alone: no box comes up, the title still says
    // connected, and the listen worker runs.
    EXPECT_EQ(window_->StatusLine()->text(), "get device id failed!!");
    EXPECT_EQ(window_->StatusLine()->TextColour(), 200u);
    EXPECT_EQ(window_->Title(), "CardReader connect");
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

}  // namespace
}  // namespace tarsel::test
