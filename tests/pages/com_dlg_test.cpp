/*
 * Drives the reader settings page through its real widgets and checks what a simulated reader
 * holds afterwards. Everything turns on a 22-byte settings block: a test sets controls as a user
 * would, presses a button, then compares the reader's block, the status line and the recorded
 * message boxes. Button 1047 reads the block into the page and 1143 writes all settings from it.
 * Tables of cases carry their set-up steps as functions that call the fixture's helpers. Many
 * tests run a listening worker beside the page, which must be stopped while a box is open and
 * running again afterwards.
 */
#include "pages/com_dlg.h"

#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/colours.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using ::testing::ElementsAreArray;
using Call = RecordingDialogs::Call;

// The expected texts include Chinese ones and are UTF-8 in the source, so a Latin-1 conversion
// would garble them.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// The reader's MSR block as it leaves the factory.
const sim::Bytes kFactoryBlock = {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                                  0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};

// The factory block with some bytes changed: {offset, value} pairs.
sim::Bytes FactoryWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> changes) {
    // The offsets as the cases use them: 0 interface, data format and mode, 1 to 6 sentinels, 7
    // tracks, 8 end character, 9 beeps, 10 speed, 11 decode modes, 12 filter way, 13 to 18 filter
    // boundaries, 19 and 20 device ID, 21 beep frequency.
    sim::Bytes block = kFactoryBlock;
    // at() throws for an offset outside the block, so a slip in a case table cannot go unnoticed.
    for (const auto& [offset, value] : changes) block.at(offset) = value;
    return block;
}

// The blank at the end belongs to the text, which is compared in full.
constexpr char kFilterBoundaryText[] = "Please input start char or start position ";

// The six filter edits and check boxes, in filterBytes order.
const char* const kBoundaryEdits[] = {"1060", "1062", "1061", "1072", "1075", "1081"};
// Index i joins a check box to its edit, its label and block byte 13 + i: box 1086 at index 3 goes
// with edit 1072 and byte 16. The order follows the bytes and not the numbers, which is why edit
// 1062 comes before 1061.
const char* const kBoundaryChecks[] = {"1083", "1084", "1085", "1086", "1087", "1088"};
const char* const kBoundaryLabels[] = {"1066", "1067", "1070", "1073", "1079", "1082"};

// Finds page controls by number and works them with mouse and key events. The acting helpers use
// ASSERT, which on failure leaves only the helper; the test that called it carries on.
class ComDlgTest : public MainWindowTest {
  public:
    // Public, so that the case tables' set-up steps can use them.
    CComDlg* Page() const { return static_cast<CComDlg*>(window_->MsrSettingsPage()); }
    // Page controls: IDs repeat across the window (1025), so look inside the page.
    QWidget* P(const char* id) const { return FindControl(Page(), QString::fromLatin1(id)); }
    // The cast gives null for a number that does not exist and also for a control of another
    // class, so the helpers that act on a control check the pointer first.
    QComboBox* List(const char* id) const { return qobject_cast<QComboBox*>(P(id)); }
    QCheckBox* Check(const char* id) const { return qobject_cast<QCheckBox*>(P(id)); }
    QLineEdit* Edit(const char* id) const { return qobject_cast<QLineEdit*>(P(id)); }
    QString PageText(const char* id) const { return ControlText(P(id)); }

    void Press(const char* id) const {
        auto* button = qobject_cast<QAbstractButton*>(P(id));
        ASSERT_NE(button, nullptr) << id;
        // A real click takes the same way as the user's, so a disabled button does not react to
        // it.
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A user's choice in a list: the selection and the activation it brings.
    void Choose(const char* id, int index) const {
        QComboBox* list = List(id);
        ASSERT_NE(list, nullptr) << id;
        list->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user; setCurrentIndex alone does not
        // bring it. Without this line whatever the page ties to a user's choice would not run.
        emit list->activated(index);
    }
    void SetChecked(const char* id, bool checked) const {
        QCheckBox* box = Check(id);
        ASSERT_NE(box, nullptr) << id;
        // A click toggles, so it is sent only when the state differs. It has no effect on a
        // disabled box, so for the filter boxes the cases first bring in a filter way that enables
        // them.
        if (box->isChecked() != checked) QTest::mouseClick(box, Qt::LeftButton);
    }
    void Type(const char* id, const char* text) const {
        QLineEdit* edit = Edit(id);
        ASSERT_NE(edit, nullptr) << id;
        edit->clear();
        // Key events pass the field's validator and its length limit, so the field may end up with
        // less than text. An empty text just leaves the field cleared.
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // One character as a keyboard or an input method hands it over, whatever its script.
    void TypeCharacter(const char* id, const QString& character) const {
        QLineEdit* edit = Edit(id);
        ASSERT_NE(edit, nullptr) << id;
        // The character travels as the text of the event, with no key code, because letters such
        // as é or 中 have no key on every layout.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, character, Qt::NoModifier);
    }
    // A read-back whose reply carries payload (the reader's own block stays as it is).
    void ReadBackReply(const sim::Bytes& payload) const {
        // The length counts the command byte 0x40, the status 0x59 and the payload: 2 payload
        // bytes give 4, the full 22 give 24. The high byte is fixed at 0, so a payload may have at
        // most 253 bytes.
        sim::Bytes frame = {0x00, static_cast<std::uint8_t>(payload.size() + 2), 0x40, 0x59};
        frame.insert(frame.end(), payload.begin(), payload.end());
        // Queued before the button is pressed, so that this frame answers the read-back in place
        // of the reader's own block.
        reader_->QueueRawReply(frame);
        Press("1047");
    }
    QString Note() const {
        // isHidden looks at the note's own state, whereas isVisible would also be false while a
        // window around it is not shown. A hidden note counts as empty, so tests can compare with
        // an empty string for no note.
        const QWidget* note = Page()->findChild<QWidget*>(QStringLiteral("readBackNote"));
        return note->isHidden() ? QString() : ControlText(note);
    }
    void SwitchLanguage(const char* radio) const {
        // The language buttons, 1027 for Chinese and 1028 for English, belong to the window and
        // not to the page, so they are looked up with Control instead of P.
        QTest::mouseClick(qobject_cast<QAbstractButton*>(Control(radio)), Qt::LeftButton);
    }

    // With the worker running, a test can check that it is stopped while a box is open and that it
    // runs again at the end.
    void OpenWithWorker() {
        OpenReader();
        ASSERT_TRUE(window_->StartListenWorker());
    }
    // Asks the simulated reader and not the page, so a comparison shows what really arrived there.
    sim::Bytes ReaderBlock() const { return reader_->Msr().ToBlock(); }
    QString Status() const { return window_->StatusLine()->text(); }
    ColourValue StatusColour() const { return window_->StatusLine()->TextColour(); }
    // Gives the set-up functions in the case tables, which are not members of the fixture, a way
    // to the reader.
    sim::VirtualReader& Reader() const { return *reader_; }
};

// No reader is opened here, so these values are the page's own. Apart from the device ID they
// match the factory block.
TEST_F(ComDlgTest, OpensWithTheDefaultsAndTheFilterClosed) {
    // Joining the six sentinel fields checks their contents and their order in one comparison.
    EXPECT_EQ(PageText("1008") + PageText("1009") + PageText("1010") + PageText("1011") +
                  PageText("1012") + PageText("1013"),
              QStringLiteral("%?;?+?"));
    for (const char* id :
         {"1015", "1016", "1017", "1051", "1052", "1150", "1146", "1151", "1152", "1153"}) {
        EXPECT_TRUE(Check(id)->isChecked()) << id;
    }
    EXPECT_EQ(List("1006")->currentText(), QStringLiteral("HID Keyboard"));
    EXPECT_EQ(List("1007")->currentText(), QStringLiteral("Ascii"));
    EXPECT_EQ(List("1014")->currentText(), QStringLiteral("Auto Mode"));
    EXPECT_EQ(List("1018")->currentText(), QStringLiteral("Enter"));
    EXPECT_EQ(List("1024")->currentText(), QStringLiteral("0"));
    // One entry for each value of the speed byte, 0 to 255, so index and value are the same.
    EXPECT_EQ(List("1024")->count(), 256);
    EXPECT_EQ(List("1144")->currentText(), QStringLiteral("100"));
    // The entries run from 100 to 255, which makes 156. Index i stands for frequency 100 + i, so
    // the byte values 0 to 99 have no entry.
    EXPECT_EQ(List("1144")->count(), 156);
    EXPECT_EQ(List("1058")->currentText(), QStringLiteral("No filter"));
    // The field for a self-defined end character, 1019, and 1040 beside it show only while that
    // choice is selected in list 1018.
    EXPECT_TRUE(P("1019")->isHidden());
    EXPECT_TRUE(P("1040")->isHidden());
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(Check(kBoundaryChecks[i])->isEnabled()) << i;
        EXPECT_FALSE(Check(kBoundaryChecks[i])->isChecked()) << i;
        EXPECT_FALSE(Edit(kBoundaryEdits[i])->isEnabled()) << i;
        EXPECT_TRUE(Edit(kBoundaryEdits[i])->text().isEmpty()) << i;
    }
    // Every list and edit box can be found by name.
    for (const char* id : {"1006", "1007", "1014", "1018", "1019", "1144", "1024", "1148", "1058",
                           "1008", "1009", "1060", "1081"}) {
        const QWidget* control = P(id);
        // A control counts as named if it has an accessible name or if a label has it as its
        // buddy.
        bool named = !control->accessibleName().isEmpty();
        for (const QLabel* label : Page()->findChildren<QLabel*>()) {
            if (label->buddy() == control) named = true;
        }
        EXPECT_TRUE(named) << id;
    }
}

// One button at a time against the factory block: the controls the user sets, the button, and
// the reader's block afterwards.
struct ButtonCase {
    // The function set runs after the page and the reader were put back to the factory block, so a
    // row lists only what it changes. The expected block is given in full, which also catches a
    // button that touches bytes outside its own group.
    const char* name;
    std::function<void(ComDlgTest&)> set;
    const char* button;
    sim::Bytes expectedBlock;
    const char* status;
};

// The rows are built from top to bottom at program start, and some copy kFactoryBlock, so that
// constant has to stay above this table.
const ButtonCase kButtonCases[] = {
    ButtonCase{"HidCustomBinaryCommandRead",
               [](ComDlgTest& page) {
                   // The three lists share byte 0: interface 1 adds 0x01, binary format 0x08 and
                   // command mode 0x10, which together make 0x19.
                   page.Choose("1006", 1);
                   page.Choose("1007", 1);
                   page.Choose("1014", 1);
               },
               "1005",
               {0x19, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set Interface and data format command successfully"},
    ButtonCase{"SentinelsTracksAndSelfDefinedEndChar",
               [](ComDlgTest& page) {
                   // An emptied sentinel is sent as 0x00. Box 1016 stands for bit 0x02 of the
                   // track byte, so 0x07 becomes 0x05. The two hex digits of the self-defined end
                   // character are taken in lower case as well and give 0x0D.
                   page.Type("1008", "A");
                   page.Type("1013", "");
                   page.SetChecked("1016", false);
                   page.Choose("1018", 2);
                   page.Type("1019", "0d");
               },
               "1020",
               {0x00, 'A',  '?',  ';',  '?',  '+',  0x00, 0x05, 0x0D, 0x03, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set Track parameter command successfully!!!"},
    ButtonCase{"TabEndChar",
               [](ComDlgTest& page) { page.Choose("1018", 1); },
               "1020",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x2B, 0x03, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set Track parameter command successfully!!!"},
    ButtonCase{"BeepOnBadOnlyAt200",
               [](ComDlgTest& page) {
                   // Box 1051 is bit 0x01 of the beep byte, so 0x03 becomes 0x02. Index 100 in the
                   // frequency list is the entry 200, which is 0xC8.
                   page.SetChecked("1051", false);
                   page.Choose("1144", 100);
               },
               "1021",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x02, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0xC8},
               "Set beep control parameter successfully!!!"},
    ButtonCase{"Speed7",
               [](ComDlgTest& page) { page.Choose("1024", 7); },
               "1023",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x07,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set transfer speed  successfully!!!"},
    ButtonCase{"DecodeWithoutIsoAndJis",
               [](ComDlgTest& page) {
                   // Box 1150 is bit 0x01 and box 1153 bit 0x10 of the decode byte. Taking both
                   // from 0x1F leaves 0x0E.
                   page.SetChecked("1150", false);
                   page.SetChecked("1153", false);
               },
               "1147",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set decode mode command successfully!!"},
    ButtonCase{"DeviceIdWithBlankDigit",
               [](ComDlgTest& page) { page.Type("1148", "1 2b"); },
               "1149",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x2B, 0x64},
               "Set device command successfully!"},
    ButtonCase{"DeviceIdOfTwoDigits",
               [](ComDlgTest& page) { page.Type("1148", "12"); },
               "1149",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 0x64},
               "Set device command successfully!"},
    // The hex entries refuse a letter beyond F: the next digit takes its place.
    ButtonCase{"SelfDefinedEndCharRefusesG",
               [](ComDlgTest& page) {
                   page.Choose("1018", 2);
                   page.Type("1019", "0G");
                   // Types on without clearing the field. The G was refused, so the field holds 0,
                   // and d completes it to 0D.
                   QTest::keyClicks(page.Edit("1019"), QStringLiteral("d"));
               },
               "1020",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x0D, 0x03, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set Track parameter command successfully!!!"},
    ButtonCase{"DeviceIdRefusesG",
               [](ComDlgTest& page) { page.Type("1148", "1a2g3"); },
               "1149",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x23, 0x64},
               "Set device command successfully!"},
    ButtonCase{"CharacterRangeTrack1Start",
               [](ComDlgTest& page) {
                   // The way has to be chosen first: under no filter the check boxes are disabled
                   // and the click on 1083 would do nothing.
                   page.Choose("1058", 2);
                   page.SetChecked("1083", true);
                   // In a character range the byte is the character with 0x80 added to show that
                   // the boundary is in force: A is 0x41, so byte 13 becomes 0xC1.
                   page.Type("1060", "A");
               },
               "1068",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x1F, 0x02, 0xC1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set data filter command successfully"},
    ButtonCase{"PositionRangeTrack2End",
               [](ComDlgTest& page) {
                   // In a position range the byte is the plain number without the 0x80 mark, so 12
                   // is sent as 0x0C.
                   page.Choose("1058", 3);
                   page.SetChecked("1086", true);
                   page.Type("1072", "12");
               },
               "1068",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x1F, 0x03, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set data filter command successfully"},
    // After a three-digit position the field takes three characters; a second sign makes no
    // number, which reads 0 (not 251).
    ButtonCase{"PositionWithTwoSignsIsNoNumber",
               [](ComDlgTest& page) {
                   // Reading back way 3 with a position of 200 already ticks box 1083 and opens
                   // the field, so the case needs neither Choose nor SetChecked.
                   page.ReadBackReply(FactoryWith({{12, 3}, {13, 200}}));
                   page.Type("1060", "+-5");
               },
               "1068",
               {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
                0x1F, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
               "Set data filter command successfully"},
    ButtonCase{"RestoreDefaults",
               [](ComDlgTest& page) {
                   // Changes the reader behind the page's back. Otherwise the block would already
                   // be the factory one, and the button could pass without doing anything.
                   sim::MsrSettings changed = sim::MsrSettings::Factory();
                   changed.interfaceByte = 0x19;
                   changed.speedIndex = 9;
                   page.Reader().SetMsr(changed);
               },
               "1046", kFactoryBlock, "Resotore to factory setting successfully!!!"},
    ButtonCase{"ClearCacheKeepsTheBlock", [](ComDlgTest& /*page*/) {}, "1045", kFactoryBlock,
               "Clear Hid device cache successfully!!!"},
    ButtonCase{"DetectDevice", [](ComDlgTest& /*page*/) {}, "1004", kFactoryBlock,
               "Card Reader version: MSR-V2.10"},
    ButtonCase{"ApplyAll",
               [](ComDlgTest& page) {
                   // Every group differs from the factory block here. Interface and mode give
                   // 0x11, without box 1017 the tracks drop from 0x07 to 0x03, the beeps go from
                   // 0x03 to 0x01, and the decode byte loses 0x04 and becomes 0x1B.
                   page.Choose("1006", 1);
                   page.Choose("1014", 1);
                   page.Type("1011", "!");
                   page.SetChecked("1017", false);
                   // The entry at index 3 is null and is sent as 0x00.
                   page.Choose("1018", 3);
                   page.SetChecked("1052", false);
                   page.Choose("1024", 3);
                   page.SetChecked("1151", false);
                   page.Choose("1058", 3);
                   page.SetChecked("1083", true);
                   page.Type("1060", "12");
                   // Apply-all takes an empty device ID and sends 0000, whereas the button for the
                   // ID alone, 1149, refuses an empty field.
                   page.Type("1148", "");
                   // The last entry, 100 + 155 = 255, is the largest value the frequency byte can
                   // hold.
                   page.Choose("1144", 155);
               },
               "1143",
               {0x11, '%',  '?',  ';',  '!',  '+',  '?',  0x03, 0x00, 0x01, 0x03,
                0x1B, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},
               "Enable all setting  command  successfully"}};

TEST_F(ComDlgTest, EachButtonChangesTheReaderBlock) {
    // The text that the DetectDevice row expects in the status line.
    reader_->SetVersionText("MSR-V2.10");
    OpenWithWorker();
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the factory block, on the reader and on the page.
        reader_->SetMsr(sim::MsrSettings::Factory());
        // The read-back sets every control from the block, so what the case before chose or typed
        // does not carry over.
        Press("1047");
        // If the read-back fails, the page still shows the case before, and the results that
        // follow would mean nothing.
        ASSERT_EQ(StatusColour(), kSuccessColour);
        c.set(*this);
        Press(c.button);

        EXPECT_THAT(ReaderBlock(), ElementsAreArray(c.expectedBlock));
        EXPECT_EQ(Status(), U(c.status));
        EXPECT_EQ(StatusColour(), kSuccessColour);
    }
    // None of these buttons may open a box when it succeeds; the status line is the only report.
    EXPECT_TRUE(dialogs_->Calls().empty());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

// Entry checks: a box, nothing sent, the worker stopped while the box is open.
struct ValidationCase {
    // Describes an entry that the page must refuse before anything goes to the reader. Caption,
    // icon and focus are part of each row because they differ from check to check.
    const char* name;
    std::function<void(ComDlgTest&)> set;
    const char* button;
    const char* text;
    const char* caption;
    MessageIcon icon;
    bool statusRed;       // the check also paints the status line red with its text
    const char* focused;  // the control that gets the focus, or null
};

// Adds nothing to its base; it only gives the entry checks a suite name of their own.
class ComDlgValidationTest : public ComDlgTest {};
// One hex digit is not a whole byte. The same entry is used with button 1020 and with apply-all,
// which answer with different boxes: 1020 also paints the status line red and moves the focus to
// 1019.
const auto kSelfDefineD = [](ComDlgTest& page) {
    page.Choose("1018", 2);
    page.Type("1019", "D");
};
const auto kNoDecodeMode = [](ComDlgTest& page) {
    // Clears all five boxes, since a single one left ticked would count as a decode mode.
    for (const char* id : {"1150", "1146", "1151", "1152", "1153"}) page.SetChecked(id, false);
};
constexpr char kDeviceIdText[] = "You must input hex data, such as: 0A 0D 0ABF 1A2B etc.";

const ValidationCase kValidationCases[] = {
    ValidationCase{"SelfDefinedEndCharOfOneDigit", kSelfDefineD, "1020",
                   "If you chose self-define, you must input end-charactor(HEX)", "Error",
                   MessageIcon::Error, true, "1019"},
    ValidationCase{"NoDecodeMode", kNoDecodeMode, "1147", "You must choose one decode mode",
                   "error", MessageIcon::Error, false, nullptr},
    ValidationCase{"DeviceIdOfThreeDigits", [](ComDlgTest& page) { page.Type("1148", "123"); },
                   "1149", kDeviceIdText, "Eorror", MessageIcon::Information, false, nullptr},
    ValidationCase{"EmptyDeviceId", [](ComDlgTest& page) { page.Type("1148", ""); }, "1149",
                   kDeviceIdText, "Eorror", MessageIcon::Information, false, nullptr},
    ValidationCase{"EmptyCheckedFilterBoundary",
                   [](ComDlgTest& page) {
                       // Ticking the box puts the boundary in force, so its empty field is an
                       // error here. A field whose box is not ticked may stay empty.
                       page.Choose("1058", 2);
                       page.SetChecked("1083", true);
                   },
                   "1068", "Please input start char or start position ", "error",
                   MessageIcon::Error, false, "1060"},
    ValidationCase{"ApplyAllSelfDefinedEndChar", kSelfDefineD, "1143",
                   "Please input hex data, such as (0A 0B）", "Error", MessageIcon::Error, false,
                   nullptr},
    ValidationCase{"ApplyAllNoDecodeMode", kNoDecodeMode, "1143", "You must choose one decode mode",
                   "error", MessageIcon::Error, false, nullptr},
    ValidationCase{"ApplyAllDeviceIdOfOneDigit", [](ComDlgTest& page) { page.Type("1148", "7"); },
                   "1143", kDeviceIdText, "Eorror", MessageIcon::Information, false, nullptr},
    // A character range boundary is one ASCII character: wider ones are refused as typed, and
    // one the field holds anyway is not sent as another letter.
    ValidationCase{"CharacterRangeTypedAccent",
                   [](ComDlgTest& page) {
                       page.Choose("1058", 2);
                       page.SetChecked("1083", true);
                       // The field refuses the letter as it is typed and stays empty, so the box
                       // that follows is the one for a missing boundary.
                       page.TypeCharacter("1060", U("é"));
                   },
                   "1068", kFilterBoundaryText, "error", MessageIcon::Error, false, "1060"},
    ValidationCase{"CharacterRangeTypedChinese",
                   [](ComDlgTest& page) {
                       page.Choose("1058", 2);
                       page.SetChecked("1085", true);
                       page.TypeCharacter("1061", U("中"));
                   },
                   "1068", kFilterBoundaryText, "error", MessageIcon::Error, false, "1061"},
    ValidationCase{"ApplyAllCharacterRangeHeldAccent",
                   [](ComDlgTest& page) {
                       page.Choose("1058", 2);
                       page.SetChecked("1088", true);
                       // setText goes past the validator, so the field really holds the letter.
                       // Only the check made when sending can stop it now.
                       page.Edit("1081")->setText(U("é"));
                   },
                   "1143", kFilterBoundaryText, "error", MessageIcon::Error, false, "1081"},
    ValidationCase{"CharacterRangeHeldChinese",
                   [](ComDlgTest& page) {
                       page.Choose("1058", 2);
                       page.SetChecked("1083", true);
                       // The same for the button that sends the filter alone: it makes this check
                       // itself and does not leave it to apply-all.
                       page.Edit("1060")->setText(U("中"));
                   },
                   "1068", kFilterBoundaryText, "error", MessageIcon::Error, false, "1060"},
    // After a three-digit read-back the field takes three digits; above 255 is refused.
    ValidationCase{"PositionAbove255",
                   [](ComDlgTest& page) {
                       // Position 200 widens the field to three characters, so 300 can be typed.
                       // It does not fit a byte and must be refused, not cut: its low eight bits
                       // would be sent as 44.
                       page.ReadBackReply(FactoryWith({{12, 3}, {13, 200}}));
                       page.Type("1060", "300");
                   },
                   "1068", kFilterBoundaryText, "error", MessageIcon::Error, false, "1060"},
    ValidationCase{"ApplyAllPositionAbove255",
                   [](ComDlgTest& page) {
                       // Offset 18 is the last of the six boundaries, the one that edit 1081
                       // shows.
                       page.ReadBackReply(FactoryWith({{12, 3}, {18, 200}}));
                       page.Type("1081", "999");
                   },
                   "1143", kFilterBoundaryText, "error", MessageIcon::Error, false, "1081"},
    // A list left without a selection by a read-back is named instead of ending silently.
    ValidationCase{"SetBuzzerWithoutFrequency",
                   [](ComDlgTest& page) {
                       // The frequency list begins at 100, so 99 leaves it without a selection.
                       page.ReadBackReply(FactoryWith({{21, 99}}));
                   },
                   "1021",
                   "The list \"Freqence\" has no item selected, so nothing was sent. Choose an "
                   "item, then try again.",
                   "Error", MessageIcon::Error, false, nullptr},
    ValidationCase{"SetInterfaceWithoutInterface",
                   [](ComDlgTest& page) {
                       // The low bits hold an interface code of 2, for which the list has no
                       // entry.
                       page.ReadBackReply(FactoryWith({{0, 0x02}}));
                   },
                   "1005",
                   "The list \"Interface\" has no item selected, so nothing was sent. Choose an "
                   "item, then try again.",
                   "Error", MessageIcon::Error, false, nullptr},
    ValidationCase{"SetFilterWithoutWay",
                   [](ComDlgTest& page) {
                       // The list of filter ways has no entry for 5 either, so it too is left
                       // without a selection.
                       page.ReadBackReply(FactoryWith({{12, 5}}));
                   },
                   "1068",
                   "The list \"Filter way\" has no item selected, so nothing was sent. Choose an "
                   "item, then try again.",
                   "Error", MessageIcon::Error, false, nullptr},
    ValidationCase{"ApplyAllWithoutFrequency",
                   [](ComDlgTest& page) {
                       // The decode boxes stay ticked after this read-back, so apply-all gets as
                       // far as the missing frequency.
                       page.ReadBackReply(FactoryWith({{21, 0}}));
                   },
                   "1143",
                   "The list \"Freqence\" has no item selected, so nothing was sent. Choose an "
                   "item, then try again.",
                   "Error", MessageIcon::Error, false, nullptr}};

TEST_F(ComDlgValidationTest, EachCheckSendsNothing) {
    OpenWithWorker();
    // Qt reports a focus widget only for the active window, and the rows that name a focused
    // control depend on it.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    for (const ValidationCase& c : kValidationCases) {
        SCOPED_TRACE(c.name);
        reader_->SetMsr(sim::MsrSettings::Factory());
        Press("1047");
        c.set(*this);
        // A text that no check writes. If it is still there after the press, the status line was
        // left alone.
        window_->ShowSuccess(QStringLiteral("before"));
        // Both counts are taken after the set-up step, because a read-back in that step sends a
        // frame itself.
        const std::size_t framesBefore = reader_->ReceivedFrames().size();
        const std::size_t boxesBefore = dialogs_->Calls().size();

        Press(c.button);

        ASSERT_EQ(dialogs_->Calls().size(), boxesBefore + 1);
        const Call& box = dialogs_->Calls().back();
        EXPECT_EQ(box.text, U(c.text));
        EXPECT_EQ(box.caption, U(c.caption));
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(reader_->ReceivedFrames().size(), framesBefore);
        EXPECT_THAT(ReaderBlock(), ElementsAreArray(kFactoryBlock));
        // Where the check does not paint the line, both the marker text and its colour must have
        // survived.
        if (c.statusRed) {
            EXPECT_EQ(Status(), U(c.text));
            EXPECT_EQ(StatusColour(), kFailureColour);
        } else {
            EXPECT_EQ(Status(), QStringLiteral("before"));
            EXPECT_EQ(StatusColour(), kSuccessColour);
        }
        if (c.focused != nullptr) {
            EXPECT_EQ(QApplication::focusWidget(), P(c.focused));
        }
    }
    // The recorder notes for each box whether the worker was running while it was open. One such
    // box among all the cases would fail this check.
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

TEST_F(ComDlgValidationTest, ChineseChecksKeepTheirCaptions) {
    OpenWithWorker();
    // Switches to Chinese before the first check, so all the boxes below come in that language.
    SwitchLanguage("1027");
    Choose("1018", 2);
    Type("1019", "D");
    Press("1143");
    SetChecked("1150", false);
    for (const char* id : {"1146", "1151", "1152", "1153"}) SetChecked(id, false);
    Press("1147");
    Type("1148", "123");
    Press("1149");
    ReadBackReply(FactoryWith({{21, 99}}));
    Press("1021");

    // Four checks give four boxes, numbered in the order the buttons were pressed. The read-back
    // in between succeeded and opened none.
    ASSERT_EQ(dialogs_->Calls().size(), 4u);
    EXPECT_EQ(dialogs_->Calls()[3].text,
              U("列表“频率”中没有选择任何项，未发送任何设置。请选择一项后再试。"));
    EXPECT_EQ(dialogs_->Calls()[3].caption, U("错误"));
    EXPECT_EQ(dialogs_->Calls()[0].text, U("请输入十进制数，例如 (0A 0B）"));
    // The captions do not all follow the language. Those of the end character check and the device
    // ID check stay as they are in English, while the other two are translated.
    EXPECT_EQ(dialogs_->Calls()[0].caption, U("Error"));
    EXPECT_EQ(dialogs_->Calls()[1].text, U("必须选择一种解码模式"));
    EXPECT_EQ(dialogs_->Calls()[1].caption, U("错误"));
    EXPECT_EQ(dialogs_->Calls()[2].text, U("你必须输入十六进制数据，例如：0A, 0B, 1A2B等"));
    EXPECT_EQ(dialogs_->Calls()[2].caption, U("Eorror"));
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
    EXPECT_THAT(ReaderBlock(), ElementsAreArray(kFactoryBlock));
}

// No reader is opened in this test. The entries on the page are all valid, so each press gets past
// the entry checks and fails for want of a reader.
TEST_F(ComDlgTest, WithoutAReaderEveryButtonReportsItsFailure) {
    struct Case {
        const char* button;
        const char* english;
    };
    const Case cases[] = {
        {"1004", "Detect Card Reader version failed!!"},
        {"1005", "Set Interface and data format command failed"},
        {"1020", "Set Track parameter command failed!!!"},
        {"1021", "Set beep control parameter failed!!!"},
        {"1023", "Set transfer speed failed!!!"},
        {"1045", "Clear Hid device cache failed!!!"},
        {"1046", "Resotore to factory setting failed!!!"},
        {"1047", "Read parameter information failed!!!"},
        {"1068", "Set data filter  command failed"},
        {"1143", "Enable all setting  command failed"},
        {"1147", "Set decode mode command failed!!"},
        {"1149", "Set device command failed!!"},
    };
    // The device ID starts out empty without a reader. Button 1149 would then stop at its entry
    // check and show that box in place of the failure.
    Type("1148", "1A2B");
    for (const Case& c : cases) {
        // Puts a success text back before each press, so the red text checked below must come from
        // the button just pressed.
        window_->ShowSuccess(QStringLiteral("before"));
        const std::size_t boxes = dialogs_->Calls().size();
        Press(c.button);
        ASSERT_EQ(dialogs_->Calls().size(), boxes + 1) << c.button;
        const Call& box = dialogs_->Calls().back();
        EXPECT_EQ(box.text, U(c.english)) << c.button;
        EXPECT_EQ(box.caption, QStringLiteral("Error")) << c.button;
        EXPECT_EQ(box.icon, MessageIcon::Error) << c.button;
        EXPECT_EQ(Status(), U(c.english)) << c.button;
        EXPECT_EQ(StatusColour(), kFailureColour) << c.button;
    }
    EXPECT_TRUE(reader_->ReceivedFrames().empty());

    // In Chinese, for one of them.
    SwitchLanguage("1027");
    Press("1047");
    EXPECT_EQ(dialogs_->Calls().back().text, U("读取参数信息失败！！！"));
    EXPECT_EQ(dialogs_->Calls().back().caption, U("错误"));
    EXPECT_EQ(Status(), U("读取参数信息失败！！！"));
}

TEST_F(ComDlgTest, AReaderThatRefusesLeavesTheControlsAlone) {
    OpenWithWorker();
    // Set after the reader was opened, so that the refusal meets the read-back and not the
    // opening.
    reader_->SetReplyStatus('N');
    Choose("1024", 5);
    Press("1047");
    // The reader holds speed 0. The 5 is still selected, so a refused reply changes nothing on the
    // page.
    EXPECT_EQ(List("1024")->currentIndex(), 5);
    EXPECT_EQ(Status(), QStringLiteral("Read parameter information failed!!!"));
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

// --- Read-back ---------------------------------------------------------------------------------

class ComDlgReadBackTest : public ComDlgTest {
  protected:
    // Loads the block into the reader itself, so the reply is one the reader makes, unlike
    // ReadBackReply, which supplies the frame. Use it only for blocks whose read-back succeeds,
    // because the checks sit in here.
    void ReadBack(const sim::Bytes& block) {
        reader_->SetMsr(sim::MsrSettings::FromBlock(block));
        Press("1047");
        ASSERT_EQ(Status(), QStringLiteral("Read paramenter information successfully!!!"));
        ASSERT_EQ(StatusColour(), kSuccessColour);
    }
    // Works on a copy, so each test describes its block as the factory one with some bytes
    // changed.
    sim::Bytes Block(std::function<void(sim::Bytes&)> change) const {
        sim::Bytes block = kFactoryBlock;
        change(block);
        return block;
    }
    // Check state, check enabled, edit enabled, edit text of one boundary.
    std::string Row(int i) const {
        // Xeee:5 is a ticked box with box, edit and label all enabled and the text 5. In -edd: the
        // box can be ticked, but edit and label are greyed out; in -ddd: the box is greyed out
        // too.
        return std::string(Check(kBoundaryChecks[i])->isChecked() ? "X" : "-") +
               (Check(kBoundaryChecks[i])->isEnabled() ? "e" : "d") +
               (Edit(kBoundaryEdits[i])->isEnabled() ? "e" : "d") +
               (P(kBoundaryLabels[i])->isEnabled() ? "e" : "d") + ":" +
               Edit(kBoundaryEdits[i])->text().toStdString();
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < 6; ++i) rows.push_back(Row(i));
        return rows;
    }
};

TEST_F(ComDlgReadBackTest, EndCharacterShowsAndHidesTheUserField) {
    OpenReader();
    // 0x0D is none of the end characters the list knows, which are 0x58 for Enter, 0x2B for Tab
    // and 0x00 for null. It is therefore shown as self-defined, with its hex digits in the field.
    ReadBack(Block([](sim::Bytes& b) { b[8] = 0x0D; }));
    EXPECT_EQ(List("1018")->currentText(), QStringLiteral("Sel-define"));
    EXPECT_FALSE(P("1019")->isHidden());
    EXPECT_FALSE(P("1040")->isHidden());
    EXPECT_EQ(PageText("1019"), QStringLiteral("0D"));

    // Going back to a known end character must both hide the field and empty it, or the old digits
    // would show up again with the next self-defined choice.
    ReadBack(kFactoryBlock);
    EXPECT_EQ(List("1018")->currentText(), QStringLiteral("Enter"));
    EXPECT_TRUE(P("1019")->isHidden());
    EXPECT_TRUE(P("1040")->isHidden());
    EXPECT_EQ(PageText("1019"), QString());
}

TEST_F(ComDlgReadBackTest, FilterRowsShowWhatTheReaderHolds) {
    OpenReader();
    // Rows from an earlier choice that the block does not hold must not survive the read-back.
    Choose("1058", 2);
    // Leaves a ticked row with a Z in it. Byte 15 of the next block is 0, so this row has to come
    // back unticked and empty.
    SetChecked("1085", true);
    Type("1061", "Z");

    ReadBack(Block([](sim::Bytes& b) {
        // In way 2 the top bit marks a boundary in force: 0xA5 is 0x80 and 0x25, the percent sign,
        // and 0xBF is 0x80 and 0x3F, the question mark.
        b[12] = 2;
        b[13] = 0xA5;
        b[18] = 0xBF;
    }));
    EXPECT_EQ(List("1058")->currentText(), QStringLiteral("char range"));
    EXPECT_THAT(Rows(), ElementsAreArray({"Xeee:%", "-edd:", "-edd:", "-edd:", "-edd:", "Xeee:?"}));

    ReadBack(Block([](sim::Bytes& b) {
        // In way 3 the bytes are the positions themselves, 5 and 37. The rows with a zero byte
        // come back with their check boxes disabled, unlike in way 2, where these can be ticked at
        // once.
        b[12] = 3;
        b[13] = 5;
        b[18] = 37;
    }));
    EXPECT_EQ(List("1058")->currentText(), QStringLiteral("Pos range"));
    EXPECT_THAT(Rows(),
                ElementsAreArray({"Xeee:5", "-ddd:", "-ddd:", "-ddd:", "-ddd:", "Xeee:37"}));

    // A position beyond two digits is shown whole, and a language switch keeps it.
    ReadBack(Block([](sim::Bytes& b) {
        b[12] = 3;
        b[14] = 200;
    }));
    EXPECT_EQ(PageText("1062"), QStringLiteral("200"));
    // The switch sets the texts of the page anew; it must not cut the three digits down to the
    // usual two.
    SwitchLanguage("1027");
    EXPECT_EQ(PageText("1062"), QStringLiteral("200"));
}

TEST_F(ComDlgReadBackTest, FieldsAndListsFollowTheBlock) {
    OpenReader();
    // Each group differs from the factory block. 0x19 is HID custom, binary and command mode,
    // track byte 0x05 leaves out box 1016, 0x21 is speed 33, and decode byte 0x11 ticks just the
    // first and the last box, 1150 and 1153.
    ReadBack({0x19, '%',  '?',  ';',  '?',  '+',  0x01, 0x05, 0x2B, 0x01, 0x21,
              0x11, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x12, 200});
    EXPECT_EQ(List("1006")->currentText(), QStringLiteral("HID Custom"));
    EXPECT_EQ(List("1007")->currentText(), QStringLiteral("Binary"));
    EXPECT_EQ(List("1014")->currentText(), QStringLiteral("Cmmand Mode"));
    // A byte that is no printable character is shown as that character all the same.
    EXPECT_EQ(PageText("1013"), QString(QChar(0x01)));
    EXPECT_TRUE(Check("1015")->isChecked());
    EXPECT_FALSE(Check("1016")->isChecked());
    EXPECT_TRUE(Check("1017")->isChecked());
    EXPECT_EQ(List("1018")->currentText(), QStringLiteral("Tab"));
    EXPECT_TRUE(Check("1051")->isChecked());
    EXPECT_FALSE(Check("1052")->isChecked());
    EXPECT_EQ(List("1024")->currentText(), QStringLiteral("33"));
    EXPECT_TRUE(Check("1150")->isChecked());
    EXPECT_FALSE(Check("1146")->isChecked());
    EXPECT_FALSE(Check("1151")->isChecked());
    EXPECT_FALSE(Check("1152")->isChecked());
    EXPECT_TRUE(Check("1153")->isChecked());
    EXPECT_EQ(List("1058")->currentText(), QStringLiteral("Output cardNo only"));
    // The device ID bytes 0x00 and 0x12 are shown as four digits, leading zeros included.
    EXPECT_EQ(PageText("1148"), QStringLiteral("0012"));
    EXPECT_EQ(List("1144")->currentText(), QStringLiteral("200"));
}

TEST_F(ComDlgReadBackTest, ShortPayloadReadsTheRestAsZero) {
    OpenReader();
    // The length 4 covers command, status and two payload bytes. 0x01 sets the interface and 0x3B,
    // a semicolon, the first sentinel; the 20 bytes that did not come count as zero.
    reader_->QueueRawReply({0x00, 0x04, 0x40, 0x59, 0x01, 0x3B});
    Press("1047");
    EXPECT_EQ(Status(), QStringLiteral("Read paramenter information successfully!!!"));
    EXPECT_EQ(List("1006")->currentText(), QStringLiteral("HID Custom"));
    EXPECT_EQ(PageText("1008"), QStringLiteral(";"));
    EXPECT_EQ(PageText("1009"), QString());
    // The missing end character reads as 0x00, which is the entry null and not a list without a
    // selection.
    EXPECT_EQ(List("1018")->currentText(), QStringLiteral("null"));
    EXPECT_EQ(List("1024")->currentText(), QStringLiteral("0"));
    for (const char* id : {"1150", "1146", "1151", "1152", "1153"}) {
        EXPECT_FALSE(Check(id)->isChecked()) << id;
    }
    EXPECT_EQ(List("1058")->currentText(), QStringLiteral("No filter"));
    EXPECT_EQ(PageText("1148"), QStringLiteral("0000"));
    // Frequency 0 lies below the first entry, 100, so nothing is selected.
    EXPECT_EQ(List("1144")->currentIndex(), -1);

    // With no frequency selected apply-all sends nothing and names the list.
    SetChecked("1150", true);
    // Box 1150 was ticked just before because the check for a decode mode comes ahead of the one
    // for the frequency, and its box would be shown instead.
    const std::size_t frames = reader_->ReceivedFrames().size();
    Press("1143");
    EXPECT_EQ(reader_->ReceivedFrames().size(), frames);
    ASSERT_EQ(dialogs_->Calls().size(), 1u);
    EXPECT_EQ(dialogs_->Calls()[0].text,
              QStringLiteral("The list \"Freqence\" has no item selected, so nothing was sent. "
                             "Choose an item, then try again."));
}

// Read-back then apply-all gives the reader back the very block it held.
TEST_F(ComDlgReadBackTest, RoundTripKeepsTheBlock) {
    // Each block here can be shown exactly by the controls, so the block before and after must be
    // the same.
    struct Case {
        const char* name;
        sim::Bytes block;
    };
    // In the character range case 0xA5, 0xBD and 0xBF are the percent, equals and question mark
    // signs with 0x80 added. In the position range case 0x05, 0x0C, 0xC8 and 0x25 are the plain
    // numbers 5, 12, 200 and 37.
    const Case cases[] = {
        {"factory", kFactoryBlock},
        {"command mode, binary, HID custom",
         {0x19, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64}},
        {"character range filter",
         {0x01, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x02, 0xA5, 0x00, 0x00, 0xBD, 0x00, 0xBF, 0x1A, 0x2B, 0x64}},
        {"position range filter",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x06, 0x2B, 0x01, 0x05,
          0x09, 0x03, 0x05, 0x00, 0x0C, 0x00, 0xC8, 0x25, 0x00, 0x12, 0xFF}},
        {"self-defined end character",
         {0x08, 'B',  'E',  'S',  'F',  'T',  'U',  0x01, 0x0D, 0x00, 0xFF,
          0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x80}},
    };
    // A block unlike all of the above, so that apply-all has to rewrite every byte.
    const sim::Bytes scrambled = {0x11, 'a',  'b',  'c',  'd',  'e',  'f',  0x02, 0x2B, 0x02, 0x40,
                                  0x03, 0x03, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x55, 0x66, 0x77};
    OpenWithWorker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadBack(c.block);
        // No note may appear, as the page shows these blocks without loss.
        EXPECT_EQ(Note(), QString());
        // Replaces the reader's block after the page has read it. The original can then only come
        // back through what apply-all sends; otherwise the check would pass even if nothing were
        // written.
        reader_->SetMsr(sim::MsrSettings::FromBlock(scrambled));
        Press("1143");
        EXPECT_EQ(Status(), QStringLiteral("Enable all setting  command  successfully"));
        EXPECT_THAT(ReaderBlock(), ElementsAreArray(c.block));
    }
    EXPECT_TRUE(dialogs_->Calls().empty());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

// Blocks the controls cannot show exactly: the read-back keeps its success text and names on the
// page, before anything is sent, every field apply-all would change; apply-all then either sends
// exactly that or, for a list left without a selection, names the list and sends nothing.
TEST_F(ComDlgReadBackTest, RoundTripNamesWhatItCannotKeep) {
    // A row with a box is one that apply-all refuses, and its block after must equal the one
    // before. In the other rows the block after differs in just the fields that changes names.
    struct Case {
        const char* name;
        sim::Bytes block;  // what the reader holds
        sim::Bytes reply;  // the read-back's payload when it is not the whole block
        const char* changes;
        sim::Bytes after;  // the reader's block after apply-all
        const char* box;   // apply-all's box, or null when it sent
    };
    // Interface and data format is not in this list because its byte, 0x01, did arrive and can be
    // shown. The groups that follow are incomplete or missing in the 2-byte reply.
    const char* const kShortNote =
        "Sentinels (SS, ES), Out tracks, End-char, Beep control, Speed, Decode mode, Data filter, "
        "Device ID, Beep frequency";
    // A boundary of 0x80 is in force with character 0, which an edit cannot show, so apply-all
    // writes 0x00. Bits without a control are lost in the same way: 0x81 becomes 0x01, 0x87
    // becomes 0x07, 0x83 becomes 0x03 and 0xFF becomes 0x1F.
    const Case cases[] = {
        {"0x80 boundary (in force, character 0)",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x02, 0x80, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x1A, 0x2B, 0x64},
         {},
         "Data filter",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x1A, 0x2B, 0x64},
         nullptr},
        {"reserved bits",
         {0x81, '%',  '?',  ';',  '?',  '+',  '?',  0x87, 0x58, 0x83, 0x00,
          0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
         {},
         "Interface and data format, Out tracks, Beep control, Decode mode",
         {0x01, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
         nullptr},
        {"filter bytes under way 0",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x00, 0x85, 0x00, 0x00, 0x00, 0x00, 0x12, 0x1A, 0x2B, 0x64},
         {},
         "Data filter",
         kFactoryBlock,
         nullptr},
        {"character range byte without FILTER_ENABLED",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x02, 0x25, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x1A, 0x2B, 0x64},
         {},
         "Data filter",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x1A, 0x2B, 0x64},
         nullptr},
        {"interface code 2",
         {0x02, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
         {},
         "Interface and data format",
         {0x02, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
         "The list \"Interface\" has no item selected, so nothing was sent. Choose an item, then "
         "try again."},
        {"filter way 5",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
         {},
         "Data filter",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64},
         "The list \"Filter way\" has no item selected, so nothing was sent. Choose an item, "
         "then try again."},
        {"frequency 99",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x63},
         {},
         "Beep frequency",
         {0x00, '%',  '?',  ';',  '?',  '+',  '?',  0x07, 0x58, 0x03, 0x00,
          0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x63},
         "The list \"Freqence\" has no item selected, so nothing was sent. Choose an item, "
         "then try again."},
        {"a 2-byte reply",
         kFactoryBlock,
         {0x01, 0x3B},
         kShortNote,
         kFactoryBlock,
         "You must choose one decode mode"},
    };
    OpenWithWorker();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader_->SetMsr(sim::MsrSettings::FromBlock(c.block));
        // An empty reply means that the reader answers with its own block. Otherwise the given
        // payload is sent, while the reader keeps the block that was set above.
        if (c.reply.empty()) {
            Press("1047");
        } else {
            ReadBackReply(c.reply);
        }
        // The success text stays; the line on the page says what would change.
        EXPECT_EQ(Status(), QStringLiteral("Read paramenter information successfully!!!"));
        EXPECT_EQ(StatusColour(), kSuccessColour);
        // The sentence about missing bytes comes first and only after a short reply; 22 is the
        // size of the whole block.
        const QString prefix = c.reply.empty() ? QString()
                                               : QStringLiteral(
                                                     "The reader sent only 2 of the 22 setting "
                                                     "bytes. ");
        EXPECT_EQ(Note(), prefix +
                              QStringLiteral("The page cannot show these settings as the reader "
                                             "holds them; \"Applicate all setting\" would "
                                             "change: ") +
                              U(c.changes));

        // Both counts are taken after the read-back, so they cover what apply-all does and nothing
        // else.
        const std::size_t boxes = dialogs_->Calls().size();
        const std::size_t frames = reader_->ReceivedFrames().size();
        Press("1143");
        EXPECT_THAT(ReaderBlock(), ElementsAreArray(c.after));
        if (c.box != nullptr) {
            ASSERT_EQ(dialogs_->Calls().size(), boxes + 1);
            EXPECT_EQ(dialogs_->Calls().back().text, U(c.box));
            // The number of frames shows that nothing went out at all, which the unchanged block
            // alone would not prove.
            EXPECT_EQ(reader_->ReceivedFrames().size(), frames);
            // The note has to stay, because the reader still holds what the page cannot show.
            EXPECT_FALSE(Note().isEmpty());
        } else {
            EXPECT_EQ(dialogs_->Calls().size(), boxes);
            EXPECT_EQ(Status(), QStringLiteral("Enable all setting  command  successfully"));
            // The reader now holds what the page shows.
            EXPECT_EQ(Note(), QString());
        }
    }
    // The line follows the language.
    SwitchLanguage("1027");
    // This relies on the 2-byte reply being the last case. Apply-all refused it, so its note is
    // still on the page and can be compared after the switch, the sentence about the missing bytes
    // included.
    EXPECT_TRUE(
        Note().startsWith(U("读卡器只返回了22个参数字节中的2个。页面无法如实显示读卡器的这些"
                            "设置，“应用所有设置”会改变：起始符和结束符(SS, ES)、输出轨道")))
        << Note().toStdString();
    EXPECT_FALSE(dialogs_->AnyShownWhileWorkerRunning());
    EXPECT_TRUE(window_->IsListenWorkerRunning());
}

// --- Filter arrangement and language ------------------------------------------------------------

TEST_F(ComDlgTest, FilterWayArrangesTheFields) {
    Choose("1058", 2);
    SetChecked("1083", true);
    // Typing goes against the limit of the way chosen: one character in a character range, two
    // digits in a position range.
    Type("1060", "AB");  // one character in character range
    EXPECT_EQ(PageText("1060"), QStringLiteral("A"));
    // Under a chosen way every box can be ticked, but an edit opens only once its own box is
    // ticked.
    EXPECT_TRUE(Check("1084")->isEnabled());
    EXPECT_FALSE(Edit("1062")->isEnabled());

    Choose("1058", 3);
    // Going from one range to the other keeps the ticked box and its text, even where the text is
    // a letter and the new way wants a number.
    EXPECT_TRUE(Check("1083")->isChecked());
    EXPECT_EQ(PageText("1060"), QStringLiteral("A"));
    Type("1060", "123");
    EXPECT_EQ(PageText("1060"), QStringLiteral("12"));

    // Taking the tick away empties the field as well as closing it, so an old boundary does not
    // return with the next tick.
    SetChecked("1083", false);
    EXPECT_EQ(PageText("1060"), QString());
    EXPECT_FALSE(Edit("1060")->isEnabled());

    // Changing the way never cuts what a field holds; the limit is for typing.
    SetChecked("1086", true);
    // Two digits are more than the character range takes. Switching to that way and back must
    // still leave both in place.
    Type("1072", "12");
    Choose("1058", 2);
    EXPECT_EQ(PageText("1072"), QStringLiteral("12"));
    Choose("1058", 3);
    EXPECT_EQ(PageText("1072"), QStringLiteral("12"));

    SetChecked("1088", true);
    Type("1081", "9");
    // No filter is the one change of way here that clears: the rows are unticked, emptied and
    // disabled.
    Choose("1058", 0);
    EXPECT_FALSE(Check("1088")->isChecked());
    EXPECT_FALSE(Check("1088")->isEnabled());
    EXPECT_EQ(PageText("1081"), QString());
}

TEST_F(ComDlgTest, LanguageSwitchKeepsSelectionsAndTheFilter) {
    Choose("1006", 1);
    Choose("1014", 1);
    Choose("1018", 2);
    Type("1019", "0D");
    Choose("1024", 12);
    Choose("1058", 2);
    SetChecked("1085", true);
    Type("1061", "Q");

    // The switch replaces the entries of the lists, so the selection has to be carried over by
    // index and not by text. Switching back afterwards shows that it survives in both directions.
    SwitchLanguage("1027");
    EXPECT_EQ(PageText("1054"), U("数据筛选"));
    EXPECT_EQ(PageText("1143"), U("应用所有设置"));
    EXPECT_EQ(List("1014")->currentText(), U("命令模式"));
    EXPECT_EQ(List("1058")->currentText(), U("字符范围"));
    SwitchLanguage("1028");
    EXPECT_EQ(PageText("1054"), QStringLiteral("Data filter"));
    EXPECT_EQ(List("1014")->currentText(), QStringLiteral("Cmmand Mode"));
    EXPECT_EQ(List("1058")->currentText(), QStringLiteral("char range"));

    // The index is compared because it does not depend on the language of the entries.
    EXPECT_EQ(List("1006")->currentIndex(), 1);
    EXPECT_EQ(List("1024")->currentIndex(), 12);
    EXPECT_FALSE(P("1019")->isHidden());
    EXPECT_EQ(PageText("1019"), QStringLiteral("0D"));
    EXPECT_TRUE(Check("1085")->isChecked());
    EXPECT_TRUE(Edit("1061")->isEnabled());
    EXPECT_EQ(PageText("1061"), QStringLiteral("Q"));
    // The rows without a tick keep their state too: the box can be ticked while its edit stays
    // closed. A filter set up afresh by the switch would have lost the row with the Q.
    EXPECT_TRUE(Check("1083")->isEnabled());
    EXPECT_FALSE(Edit("1060")->isEnabled());
}

TEST_F(ComDlgTest, SentinelsAndCharacterBoundariesTakeOnePrintableAsciiCharacter) {
    Choose("1058", 2);
    SetChecked("1083", true);
    for (const char* id : {"1008", "1060"}) {
        SCOPED_TRACE(id);
        // Field 1008 starts out with its default sentinel, so it has to be emptied before the
        // refused letters can be seen to leave nothing behind.
        Type(id, "");
        TypeCharacter(id, U("é"));
        TypeCharacter(id, U("中"));
        EXPECT_EQ(PageText(id), QString());
        // The tilde, 0x7E, is the last printable ASCII character and must be taken. The x after it
        // is dropped by the limit of one character.
        QTest::keyClicks(Edit(id), QStringLiteral("~x"));
        EXPECT_EQ(PageText(id), QStringLiteral("~"));
    }
}

// The device ID field shows the reader's ID read at connect, so that apply-all before any
// read-back sends back what the reader holds.
TEST_F(ComDlgTest, ConnectFillsTheDeviceIdThatApplyAllSendsBack) {
    // Both bytes of this ID differ from the factory's 1A 2B, so the field cannot show it by
    // chance.
    reader_->SetDeviceId(0x0105);
    ASSERT_TRUE(window_->OpenReaderPath(kReaderPath));
    EXPECT_EQ(PageText("1148"), QStringLiteral("0105"));
    Press("1143");
    EXPECT_EQ(Status(), QStringLiteral("Enable all setting  command  successfully"));
    // Bytes 19 and 20 hold the ID, high byte first. The rest equals the factory block, since the
    // page's other defaults match it.
    EXPECT_THAT(ReaderBlock(), ElementsAreArray(FactoryWith({{19, 0x01}, {20, 0x05}})));

    // A field the operator cleared stays cleared across a new connect and sends 0000.
    window_->DisconnectReader();
    // Key presses are used here because Qt reports textEdited only for a change made by the user,
    // not for clear(). It is the operator's own clearing that has to last.
    Edit("1148")->selectAll();
    QTest::keyClick(Edit("1148"), Qt::Key_Backspace);
    ASSERT_TRUE(window_->OpenReaderPath(kReaderPath));
    // The reader could fill the field again at this connect. That it stays empty shows that the
    // operator's edit counts, even when it leaves no text behind.
    EXPECT_EQ(PageText("1148"), QString());
    Press("1143");
    EXPECT_THAT(ReaderBlock(), ElementsAreArray(FactoryWith({{19, 0x00}, {20, 0x00}})));

    // Typed text is the operator's; a connect leaves it alone.
    window_->DisconnectReader();
    Type("1148", "77");
    ASSERT_TRUE(window_->OpenReaderPath(kReaderPath));
    // The text stays exactly as typed, neither padded to four digits nor replaced by the ID of the
    // reader.
    EXPECT_EQ(PageText("1148"), QStringLiteral("77"));
    EXPECT_TRUE(dialogs_->Calls().empty());
}

}  // namespace
}  // namespace tarsel::test
