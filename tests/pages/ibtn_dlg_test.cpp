// The iButton page driven through its control IDs against the virtual reader: what each button
// sends and reports, the entry checks, read-back and apply-all, the text limits, the number
// display and the texts in both languages.
#include "pages/ibtn_dlg.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profile/profile.h"
#include "sim/panel/sim_panel.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAreArray;

// A byte order mark at the start is kept: QString::fromUtf8 would drop it.
QString U(const char* text) {
    return QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
        .decode(QByteArrayView(text));
}

// Joins the parts of an expected frame in order, so that a long frame reads as its head, its texts
// and its padding.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The parentheses matter: they ask for count bytes of value 0, where braces would mean a list of
// two elements.
Bytes Zeros(std::size_t count) {
    return Bytes(count, 0);
}

// Fills the fixed-size text of a settings block from its start; the braces zero the rest, which is
// the padding the frames show too. The bytes must fit the field, as std::copy checks no bound. The
// length is a separate member that the caller sets.
sim::IButtonSettings::TextField Field(const Bytes& bytes) {
    sim::IButtonSettings::TextField field{};
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

// The factory settings with a change.
sim::IButtonSettings With(void (*change)(sim::IButtonSettings&)) {
    // The change comes as a plain function pointer, so a lambda passed here can't capture
    // anything. Members it leaves alone keep their factory values.
    sim::IButtonSettings settings = sim::IButtonSettings::Factory();
    change(settings);
    return settings;
}

// One byte per character, control characters such as \r and \n included.
Bytes Ascii(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Colour values hold red in the lowest byte and blue in the third: 200 is 0x0000C8, and 0xC80000
// is the same strength of blue.
constexpr ColourValue kRed = 200;
constexpr ColourValue kBlue = 0xC80000;

// Drives the page as a user would, with clicks and keys on controls found by ID, and compares what
// the virtual reader received and what the status line shows. The members are public because the
// Prepare functions in the case tables call them from outside the class. The reader is not opened
// here: a test that needs it calls OpenReader itself.
class IButtonPageTest : public MainWindowTest {
  public:
    IButtonPageTest() {
        // One report per frame: the reader's pause after each report written would otherwise
        // add most of a second to every long frame.
        reader_->SetReportLength(65);
        Tabs()->setCurrentIndex(kTabIButton);
    }

    // The window hands out its page by a more general type; the cast gives access to members such
    // as ShowParamBlock and CharacterColour.
    CIBtnDlg* Page() const { return dynamic_cast<CIBtnDlg*>(window_->IButtonPage()); }
    QWidget* PageControl(const char* id) const {
        // A missing ID is reported by name as a test failure, but the test goes on and the caller
        // gets null.
        QWidget* control = FindControl(Page(), QString::fromLatin1(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    QString PageText(const char* id) const { return ControlText(PageControl(id)); }
    QLineEdit* Edit(const char* id) const { return qobject_cast<QLineEdit*>(PageControl(id)); }
    QComboBox* List(const char* id) const { return qobject_cast<QComboBox*>(PageControl(id)); }

    void Click(const char* id) {
        // A real press and release at the button, with the focus change a mouse click can bring;
        // the entry-check test calls click() instead to avoid that.
        QTest::mouseClick(qobject_cast<QPushButton*>(PageControl(id)), Qt::LeftButton);
    }
    // As the user picks an item: by keys, which runs the list's handler.
    void Choose(const char* id, int index) {
        // Home goes to the first item whatever was selected before, so index 3 is Home and three
        // times Down. The closing assertion ends this helper, not the test that called it.
        QComboBox* box = List(id);
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), index) << id;
    }
    // Each case of a table starts from the factory settings, shown as a read-back shows them,
    // in its own language.
    void StartCase(bool chinese) {
        // These values match the factory block: enable byte 07, end character 58 and filter end FF
        // reappear in kFactoryApplyAll. Setting them through ShowParamBlock undoes what the
        // previous case typed or chose without sending a frame.
        IButtonParamBlock factory;
        factory.ibtnEnableByte = 0x07;
        factory.endChar = 0x58;
        factory.filterEnd = 0xFF;
        Page()->ShowParamBlock(factory);
        // Clicks a language button just when the language has to change: Chinese wanted while
        // English is on gives true == true, English wanted while Chinese is on gives false ==
        // false. The two other pairs differ, and nothing is clicked.
        if (chinese == (window_->GetUiLanguage() == UiLanguage::English)) {
            if (chinese) {
                UseChinese();
            } else {
                UseEnglish();
            }
        }
    }
    // Replaces an edit's text by typing.
    void Type(const char* id, const QString& text) {
        // Select-all and Backspace empty the field before the new keys arrive, so an empty text
        // leaves it empty. Each character goes in as a key of its own, so the field's limits act
        // on one character at a time.
        QLineEdit* edit = Edit(id);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // A text committed by an input method at the caret, as a Chinese text is entered.
    void Commit(const char* id, const QString& text) {
        // Unlike Type, this keeps the text already there, and the whole string arrives in one
        // event, so a limit has to cut within the string.
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(Edit(id), &event);
    }
    void UseChinese() { QTest::mouseClick(Control("1027"), Qt::LeftButton); }
    void UseEnglish() { QTest::mouseClick(Control("1028"), Qt::LeftButton); }

    QString Status() const { return window_->StatusLine()->text(); }
    ColourValue StatusColour() const { return window_->StatusLine()->TextColour(); }
    // With no frame received this gives an empty vector: a comparison then fails normally, and
    // at() throws instead of reading past the end.
    Bytes LastFrame() const {
        const std::vector<Bytes> frames = reader_->ReceivedFrames();
        return frames.empty() ? Bytes() : frames.back();
    }
    // The settings in serialised form, so that a comparison covers each byte, padding included.
    Bytes ReaderBlock() const { return reader_->IButton().ToBlock(); }
    // Lets the functions in the case tables reach the virtual reader, as detectLatin1Markup does
    // to change the version text.
    sim::VirtualReader& Reader() const { return *reader_; }
};

// --- Start-up
// -------------------------------------------------------------------------------------

TEST_F(IButtonPageTest, StartsFromTheFixedDefaultsWithTheControlsInLayoutOrder) {
    EXPECT_EQ(Edit("1168")->text(), "00");
    EXPECT_EQ(Edit("1169")->text(), "FF");
    for (const char* id : {"1179", "1177", "1178"}) EXPECT_EQ(List(id)->currentIndex(), 1) << id;
    EXPECT_EQ(List("1175")->currentText(), "keyBoard");
    EXPECT_EQ(List("1176")->currentText(), "hex mode");
    EXPECT_EQ(List("1180")->currentText(), "Enter");
    EXPECT_TRUE(PageControl("1181")->isHidden());
    EXPECT_TRUE(PageControl("1163")->isHidden());
    EXPECT_EQ(Page()->CharacterColour(), kRed);

    // The keyboard goes through the controls as they are laid out, row by row.
    QStringList order;
    QWidget* widget = PageControl("1175");
    for (int step = 0; step < 100 && order.size() < 23;
         ++step, widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->isHidden() &&
            !widget->objectName().isEmpty()) {
            order << widget->objectName();
        }
    }
    EXPECT_EQ(order.join(' '),
              "1175 1176 1158 1179 1177 1178 1166 1180 1165 1168 1169 1170 1160 1161 1162 1164 "
              "1167 1157 1171 1172 1173 1174 1205");
}

// --- Buttons: frames and outcomes
// -----------------------------------------------------------------

// A case starts from the factory settings in the controls and the language it names.
using Prepare = void (*)(IButtonPageTest&);

// One button press and its whole outcome. In the frames the second byte counts the bytes after it:
// 00 02 51 03 holds two more, the command 51 and one data byte. A withdraw frame has 0x11, which
// is 17: the command, a length and 15 text bytes.
struct ButtonCase {
    const char* name;
    Prepare prepare;  // null: nothing more
    const char* button;
    bool chinese;
    bool refuse;  // the reader answers "N"
    Bytes frame;
    const char* status;
    ColourValue colour;
};

const Bytes kFactoryApplyAll = Cat({{0x00, 0x37, 0x5D, 0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00},
                                    Zeros(15),
                                    {0x00, 0x00},
                                    Zeros(30)});

const ButtonCase kButtonCases[] = {
    {"detect",
     nullptr,
     "1157",
     false,
     false,
     {0x00, 0x01, 0x50},
     "Card Reader version: TSR-3 HID reader V1.06",
     kBlue},
    {"detectChinese",
     nullptr,
     "1157",
     true,
     false,
     {0x00, 0x01, 0x50},
     "读卡器版本: TSR-3 HID reader V1.06",
     kBlue},
    {"modeHidDecimal",
     [](IButtonPageTest& page) {
         // Second item in both lists gives 03; with both on their first item modeRefused below
         // expects 00.
         page.Choose("1175", 1);
         page.Choose("1176", 1);
     },
     "1158",
     false,
     false,
     {0x00, 0x02, 0x51, 0x03},
     "Set interface and data success!!",
     kBlue},
    {"enableBuzzerOnly",
     [](IButtonPageTest& page) {
         // The case starts from 07; switching 1177 and 1178 off leaves 01, so the buzzer list 1179
         // owns the lowest bit.
         page.Choose("1177", 0);
         page.Choose("1178", 0);
     },
     "1166",
     true,
     false,
     {0x00, 0x02, 0x54, 0x01},
     "设置参数命令成功",
     kBlue},
    {"endCharEnter",
     nullptr,
     "1165",
     false,
     false,
     {0x00, 0x02, 0x53, 0x58},
     "Set end char success!!",
     kBlue},
    {"endCharTab",
     [](IButtonPageTest& page) { page.Choose("1180", 1); },
     "1165",
     false,
     false,
     {0x00, 0x02, 0x53, 0x2B},
     "Set end char success!!",
     kBlue},
    {"endCharNull",
     [](IButtonPageTest& page) { page.Choose("1180", 3); },
     "1165",
     true,
     false,
     {0x00, 0x02, 0x53, 0x00},
     "设置结束字符成功",
     kBlue},
    {"endCharSelfDefined",
     [](IButtonPageTest& page) {
         page.Choose("1180", 2);
         page.Type("1163", "0d");
     },
     "1165",
     false,
     false,
     {0x00, 0x02, 0x53, 0x0D},
     "Set end char success!!",
     kBlue},
    // A blank counts as one of the two characters and as the digit 0.
    {"filterWithBlanks",
     [](IButtonPageTest& page) {
         page.Type("1168", " 5");
         page.Type("1169", "5 ");
     },
     "1170",
     false,
     false,
     {0x00, 0x03, 0x57, 0x05, 0x50},
     "Set data fileter success!!",
     kBlue},
    {"withdraw", [](IButtonPageTest& page) { page.Type("1164", "OUT"); }, "1167", false, false,
     Cat({{0x00, 0x11, 0x58, 0x03, 0x4F, 0x55, 0x54}, Zeros(12)}), "Set withDraw success!!", kBlue},
    {"withdrawEmpty", nullptr, "1167", true, false, Cat({{0x00, 0x11, 0x58, 0x00}, Zeros(15)}),
     "设置withDraw成功", kBlue},
    {"affix", [](IButtonPageTest& page) { page.Type("1161", "#"); }, "1162", false, false,
     Cat({{0x00, 0x21, 0x52, 0x00}, Zeros(15), {0x01, 0x23}, Zeros(14)}),
     "Set prefix and subfixx success!!", kBlue},
    {"applyAll", nullptr, "1171", false, false, kFactoryApplyAll, "Set all param success!!", kBlue},
    {"applyAllChinese", nullptr, "1171", true, false, kFactoryApplyAll, "设置所有参数成功", kBlue},
    {"restore",
     nullptr,
     "1172",
     false,
     false,
     {0x00, 0x01, 0x5F},
     "reset default option success!!",
     kBlue},
    {"read", nullptr, "1173", false, false, {0x00, 0x01, 0x60}, "read option success!!", kBlue},
    {"deviceId", nullptr, "1174", false, false, {0x00, 0x01, 0x44}, "device Id: 0105", kBlue},
    {"deviceIdChinese", nullptr, "1174", true, false, {0x00, 0x01, 0x44}, "设备 Id: 0105", kBlue},
    // Refused by the reader: the failure text in red, and still no box.
    {"modeRefused",
     nullptr,
     "1158",
     false,
     true,
     {0x00, 0x02, 0x51, 0x00},
     "Set interface and data failed!!",
     kRed},
    {"affixRefused", nullptr, "1162", true, true,
     Cat({{0x00, 0x21, 0x52, 0x00}, Zeros(15), {0x00}, Zeros(15)}), "设置前后缀失败", kRed},
    {"readRefused", nullptr, "1173", false, true, {0x00, 0x01, 0x60}, "read param failed!!", kRed},
    // The version text is the reader's bytes: Latin-1, and shown as it is, never as markup.
    {"detectLatin1Markup",
     [](IButtonPageTest& page) { page.Reader().SetReaderInfoText("<b>V\xE9</b>"); },
     "1157",
     false,
     false,
     {0x00, 0x01, 0x50},
     "Card Reader version: <b>Vé</b>",
     kBlue},
};

// Runs the whole table over one open reader with the listen worker running, so it also shows that
// a command, accepted or refused, leaves the worker running.
TEST_F(IButtonPageTest, EachButtonSendsItsFrameAndReportsOnTheStatusLineOnly) {
    reader_->SetReaderInfoText("TSR-3 HID reader V1.06");
    // The device Id rows expect this as four hexadecimal digits with the leading zero: 0105.
    reader_->SetDeviceId(0x0105);
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());

    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.name);
        StartCase(c.chinese);
        if (c.prepare) c.prepare(*this);
        // Set anew for each row, so a refusal doesn't carry over into the next one.
        reader_->SetReplyStatus(c.refuse ? 'N' : 'Y');
        // Cleared right before the click, so the frames compared below come from this button
        // alone.
        reader_->ClearWrittenReports();

        Click(c.button);

        // The list has one element, so a second frame fails the test as much as a wrong one.
        EXPECT_THAT(reader_->ReceivedFrames(), ElementsAreArray({c.frame}));
        EXPECT_EQ(Status(), U(c.status));
        EXPECT_EQ(StatusColour(), c.colour);
        EXPECT_TRUE(window_->IsListenWorkerRunning());
    }
    // Checked once after the loop: the calls add up, so a message box in one of the rows would
    // show here.
    EXPECT_TRUE(dialogs_->Calls().empty());
    // Plain text is what makes the <b> in the last version text appear as characters.
    EXPECT_EQ(window_->StatusLine()->textFormat(), Qt::PlainText);
}

// The reader is left closed on purpose. Each button must then fail with its own text, compared
// exactly, spaces included, and must neither open a message box nor start the worker.
TEST_F(IButtonPageTest, WithoutAReaderEveryButtonFailsOnTheStatusLine) {
    const std::pair<const char*, const char*> buttons[] = {
        {"1157", "Detect Card Reader version failed!!"},
        {"1158", "Set interface and data failed!!"},
        {"1166", "Set enanble param failed!!"},
        {"1165", "Set end cha failed!!"},
        {"1170", "Set data filter failed!!"},
        {"1167", "Set withDraw failed!!"},
        {"1162", "Set prefix and subfixx failed!!"},
        {"1171", "Set all option  failed!!"},
        {"1172", "reset to default option failed!!"},
        {"1173", "read param failed!!"},
        {"1174", "get device id failed!!"},
    };
    for (const auto& [button, failure] : buttons) {
        Click(button);
        EXPECT_EQ(Status(), failure) << button;
        EXPECT_EQ(StatusColour(), kRed) << button;
    }
    // The failure text is chosen when the button is pressed, so the clicks after the switch report
    // in Chinese.
    UseChinese();
    Click("1172");
    EXPECT_EQ(Status(), U("恢复默认设置失败"));
    Click("1174");
    EXPECT_EQ(Status(), U("获取设备ID失败"));

    EXPECT_TRUE(reader_->ReceivedFrames().empty());
    EXPECT_TRUE(dialogs_->Calls().empty());
    EXPECT_FALSE(window_->IsListenWorkerRunning());
}

// --- Entry checks
// ---------------------------------------------------------------------------------

struct CheckCase {
    // One entry that must be turned down before anything is sent. The message is compared in the
    // language named by the row.
    const char* name;
    Prepare prepare;
    const char* button;
    bool chinese;
    const char* message;
    const char* focus;  // the edit that gets the focus; null: it stays where it was
};

// 1170 runs the filter check; 1171 runs the end character check and then the filter check. In the
// first row the end is still FF from StartCase, so equal bounds are refused too.
const CheckCase kCheckCases[] = {
    {"filterFFtoFF", [](IButtonPageTest& page) { page.Type("1168", "FF"); }, "1170", false,
     "End filter must greater than start filter", nullptr},
    {"filterOrderChinese",
     [](IButtonPageTest& page) {
         // As bytes 0x80 is greater than 0x7F, so the order is wrong although both entries are
         // complete.
         page.Type("1168", "80");
         page.Type("1169", "7f");
     },
     "1171", true, "结束字符必须大于起始字符", nullptr},
    {"oneCharacterStart", [](IButtonPageTest& page) { page.Type("1168", "5"); }, "1170", false,
     "you must input start filter (HEX)", "1168"},
    {"emptyEnd", [](IButtonPageTest& page) { page.Type("1169", ""); }, "1171", true,
     "请输入结束过滤位置(十六进制)", "1169"},
    {"selfDefinedEmpty", [](IButtonPageTest& page) { page.Choose("1180", 2); }, "1165", false,
     "If you chose self-define, you must input end-charactor(HEX)", "1163"},
    // With both faults only the end character's message shows.
    {"endCharBeforeFilter",
     [](IButtonPageTest& page) {
         // Start FF with end FF would fail the filter check as well, but the empty 1163 is
         // reported first.
         page.Choose("1180", 2);
         page.Type("1168", "FF");
     },
     "1171", false, "If you chose self-define, you must input end-charactor(HEX)", "1163"},
};

TEST_F(IButtonPageTest, AFailedCheckSendsNothingReportsInRedAndMovesTheFocus) {
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(c.name);
        // Brings the filter back to 00 and FF and the end character to Enter, so a fault left by
        // the previous row can't trigger this one's message.
        StartCase(c.chinese);
        c.prepare(*this);
        reader_->ClearWrittenReports();
        // 1164 is the target of none of the rows, so it shows whether the focus moved. It gets the
        // focus after prepare, because typing there moves the focus too.
        QLineEdit* before = Edit("1164");
        before->setFocus();

        // Pressed without taking the focus, as from the keyboard.
        qobject_cast<QPushButton*>(PageControl(c.button))->click();

        EXPECT_TRUE(reader_->ReceivedFrames().empty());
        EXPECT_EQ(Status(), U(c.message));
        EXPECT_EQ(StatusColour(), kRed);
        EXPECT_EQ(Page()->focusWidget(), c.focus ? PageControl(c.focus) : before);
        EXPECT_TRUE(window_->IsListenWorkerRunning());
    }
    EXPECT_TRUE(dialogs_->Calls().empty());
}

// A refused letter leaves the field empty because Type cleared it first; a lower-case digit
// appears as a capital. Text read back from the reader is shown in lower case instead, as the next
// test expects.
TEST_F(IButtonPageTest, HexEntriesAndTheSelfDefinedEndCharacter) {
    Type("1168", "g");
    EXPECT_EQ(Edit("1168")->text(), "");
    Type("1168", "a");
    EXPECT_EQ(Edit("1168")->text(), "A");

    Choose("1180", 2);
    EXPECT_FALSE(PageControl("1181")->isHidden());
    EXPECT_FALSE(PageControl("1163")->isHidden());
    Type("1163", "0D");
    // Leaving the self-defined item hides the entry but keeps its text, so 0D is still there.
    Choose("1180", 3);
    EXPECT_TRUE(PageControl("1181")->isHidden());
    EXPECT_TRUE(PageControl("1163")->isHidden());
    EXPECT_EQ(Edit("1163")->text(), "0D");
    EXPECT_TRUE(reader_->ReceivedFrames().empty());
}

// --- Read-back
// ------------------------------------------------------------------------------------

TEST_F(IButtonPageTest, ReadBackOfASelfDefinedEndCharacterIsSentAgainByApplyAll) {
    sim::IButtonSettings settings = sim::IButtonSettings::Factory();
    settings.endChar = 0x0D;
    settings.filterStart = 0x1A;
    settings.filterEnd = 0xBC;
    reader_->SetIButton(settings);
    OpenReader();

    Click("1173");
    // 0D is none of the bytes the fixed items send (58, 2B and 00), so the list falls to the
    // self-defined item and the byte appears in 1163.
    EXPECT_EQ(List("1180")->currentText(), "Sel-define");
    EXPECT_FALSE(PageControl("1181")->isHidden());
    EXPECT_FALSE(PageControl("1163")->isHidden());
    EXPECT_EQ(Edit("1163")->text(), "0d");
    EXPECT_EQ(Edit("1168")->text(), "1a");
    EXPECT_EQ(Edit("1169")->text(), "bc");

    // With the reader back at factory values, a 0D found there after apply-all can only have come
    // from the page.
    reader_->SetIButton(sim::IButtonSettings::Factory());
    Click("1171");
    EXPECT_EQ(Status(), "Set all param success!!");
    EXPECT_EQ(reader_->IButton().endChar, 0x0D);
    EXPECT_EQ(LastFrame().at(5), 0x0D);

    // A failed read-back changes no control.
    reader_->SetIButton(With([](sim::IButtonSettings& block) { block.modeByte = 0x03; }));
    // The reader now holds mode 03, which differs from what the page shows. The read is refused,
    // so the interface list has to stay on its first item.
    reader_->SetReplyStatus('N');
    Click("1173");
    EXPECT_EQ(Status(), "read param failed!!");
    EXPECT_EQ(List("1175")->currentIndex(), 0);
    EXPECT_EQ(List("1180")->currentText(), "Sel-define");
    EXPECT_EQ(Edit("1163")->text(), "0d");
    EXPECT_EQ(Edit("1168")->text(), "1a");
}

// The block holds just the end character byte, not the way it was entered, so 58 typed by hand
// comes back as the fixed item Enter.
TEST_F(IButtonPageTest, EnterSetThroughSelDefineReadsBackAsEnter) {
    OpenReader();
    Choose("1180", 2);
    Type("1163", "58");
    Click("1165");
    ASSERT_EQ(reader_->IButton().endChar, 0x58);

    Click("1173");
    EXPECT_EQ(List("1180")->currentText(), "Enter");
    // The fixed items leave the self-defined entry as it was.
    EXPECT_FALSE(PageControl("1163")->isHidden());
}

// --- Texts within 15 bytes
// ------------------------------------------------------------------------

TEST_F(IButtonPageTest, FifteenLettersGoOutWholeAndASixteenthCannotBeTyped) {
    // Sixteen letters are typed and the P is dropped, as the limit is 15 bytes and each letter
    // takes one.
    OpenReader();
    Type("1164", "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Edit("1164")->text(), "ABCDEFGHIJKLMNO");

    Click("1167");
    // Length 0F is followed by all 15 letters with no padding, so the frame is as long as one with
    // a shorter text.
    EXPECT_EQ(LastFrame(), Cat({{0x00, 0x11, 0x58, 0x0F}, Ascii("ABCDEFGHIJKLMNO")}));

    // Clears the text the withdraw button has just stored, so the check below proves that
    // apply-all sends it as well.
    reader_->SetIButton(sim::IButtonSettings::Factory());
    Click("1171");
    EXPECT_EQ(reader_->IButton().withdrawLength, 15);
    EXPECT_EQ(reader_->IButton().withdrawText, Field(Ascii("ABCDEFGHIJKLMNO")));
}

TEST_F(IButtonPageTest, ChineseTextIsCutAtFifteenBytesBetweenCharacters) {
    OpenReader();
    // 6 characters of 3 bytes: the sixth does not fit.
    Commit("1160", U("读卡器已连接"));
    EXPECT_EQ(Edit("1160")->text(), U("读卡器已连"));
    // 2 + 12 bytes: a fifth character would need 3 more than the one byte left.
    Type("1161", "AB");
    Commit("1161", U("读卡器已连接"));
    EXPECT_EQ(Edit("1161")->text(), U("AB读卡器已"));
    // Deleting and typing within the limit still work.
    QTest::keyClick(Edit("1161"), Qt::Key_Backspace);
    QTest::keyClicks(Edit("1161"), "X");
    EXPECT_EQ(Edit("1161")->text(), U("AB读卡器X"));

    Click("1162");
    EXPECT_EQ(LastFrame(),
              Cat({{0x00, 0x21, 0x52, 0x0F},
                   {0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1, 0xE5, 0x99, 0xA8, 0xE5, 0xB7, 0xB2, 0xE8,
                    0xBF, 0x9E},
                   {0x0C, 0x41, 0x42, 0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1, 0xE5, 0x99, 0xA8, 0x58},
                   Zeros(3)}));

    // Inserted in the middle of a full field, only the inserted text is cut.
    Type("1164", "ABCDEFGHIJKLM");
    Edit("1164")->setCursorPosition(1);
    Commit("1164", U("中文"));  // 2 bytes left: not even the first character fits
    EXPECT_EQ(Edit("1164")->text(), "ABCDEFGHIJKLM");
    Edit("1164")->setCursorPosition(1);
    QTest::keyClicks(Edit("1164"), "xyz");
    EXPECT_EQ(Edit("1164")->text(), "AxyBCDEFGHIJKLM");
}

// --- Read-back, then apply-all, leaves the reader's block as it was ------------------------------

const Bytes kGbkReadCard = {0xB6, 0xC1, 0xBF, 0xA8};  // "读卡" in a Chinese code page
// Five characters of 3 bytes each, the longest text of this kind that a field holds.
const Bytes kChineseFifteen = {0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1, 0xE5, 0x99,
                               0xA8, 0xE5, 0xB7, 0xB2, 0xE8, 0xBF, 0x9E};  // "读卡器已连"

TEST_F(IButtonPageTest, ReadBackThenApplyAllLeavesTheReadersBlockByteIdentical) {
    struct Case {
        const char* name;
        sim::IButtonSettings settings;
        Prepare touch = nullptr;  // what the user does between read-back and apply-all
    };
    const Case blocks[] = {
        {"factory", sim::IButtonSettings::Factory()},
        {"hidCustomDecimal", With([](sim::IButtonSettings& block) {
             block.modeByte = 0x03;
             block.enableByte = 0x05;
         })},
        {"filter10to7F", With([](sim::IButtonSettings& block) {
             block.filterStart = 0x10;
             block.filterEnd = 0x7F;
             block.endChar = 0x2B;
         })},
        {"selfDefinedEndChar", With([](sim::IButtonSettings& block) {
             block.endChar = 0xA5;
             block.enableByte = 0x00;
         })},
        {"asciiTexts", With([](sim::IButtonSettings& block) {
             block.withdrawLength = 15;
             block.withdrawText = Field(Ascii("ABCDEFGHIJKLMNO"));
             block.prefixLength = 1;
             block.prefixText = Field(Ascii("<"));
             block.suffixLength = 3;
             block.suffixText = Field(Ascii("#\r\n"));
         })},
        {"chineseTexts", With([](sim::IButtonSettings& block) {
             block.withdrawLength = 15;
             block.withdrawText = Field(kChineseFifteen);
             block.suffixLength = 6;
             block.suffixText = Field({0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87});  // "中文"
         })},
        {"notUtf8", With([](sim::IButtonSettings& block) {
             block.endChar = 0x00;
             block.prefixLength = 4;
             block.prefixText = Field(kGbkReadCard);
             block.withdrawLength = 15;
             block.withdrawText = Field(Bytes(15, 0xFF));
             block.suffixLength = 3;
             block.suffixText = Field({0xE9, 0x74, 0xE9});  // "été" in Latin-1
         })},
        // Fifteen bytes that are text in no encoding: the field is read-only, and a keystroke
        // changes nothing.
        {"notUtf8WithARefusedKeystroke", With([](sim::IButtonSettings& block) {
             block.withdrawLength = 15;
             block.withdrawText = Field(Bytes(15, 0xFF));
         }),
         [](IButtonPageTest& page) {
             const QString shown = page.Edit("1164")->text();
             page.Edit("1164")->setFocus();
             page.Edit("1164")->end(false);
             QTest::keyClicks(page.Edit("1164"), "x");
             EXPECT_EQ(page.Edit("1164")->text(), shown);
         }},
    };
    OpenReader();
    for (const auto& [name, settings, touch] : blocks) {
        SCOPED_TRACE(name);
        reader_->SetIButton(settings);

        Click("1173");
        ASSERT_EQ(Status(), "read option success!!");
        if (touch != nullptr) touch(*this);
        Click("1171");
        ASSERT_EQ(Status(), "Set all param success!!");

        EXPECT_EQ(ReaderBlock(), settings.ToBlock());
    }
}

// --- Texts set on a Chinese system, and bytes that are no text ----------------------------------

// What the user does to a text field after the read-back.
using TextAction = void (*)(IButtonPageTest&, const char* id);

void Untouched(IButtonPageTest&, const char*) {}
void AppendX(IButtonPageTest& page, const char* id) {
    page.Edit(id)->setFocus();
    page.Edit(id)->end(false);
    QTest::keyClicks(page.Edit(id), "x");
}
void Backspace(IButtonPageTest& page, const char* id) {
    page.Edit(id)->setFocus();
    page.Edit(id)->end(false);
    QTest::keyClick(page.Edit(id), Qt::Key_Backspace);
}
void SelectAllAndDelete(IButtonPageTest& page, const char* id) {
    page.Edit(id)->setFocus();
    QTest::keyClick(page.Edit(id), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(page.Edit(id), Qt::Key_Delete);
}
void CommitAtEnd(IButtonPageTest& page, const char* id, const char* text) {
    page.Edit(id)->end(false);
    page.Commit(id, U(text));
}
void AppendChinese(IButtonPageTest& page, const char* id) {
    CommitAtEnd(page, id, "中");
}
// Two 2-byte characters into a field one byte short of full: neither fits; a letter does.
void FillGb18030(IButtonPageTest& page, const char* id) {
    CommitAtEnd(page, id, "卡卡");
    AppendX(page, id);
}
// Four characters of four bytes each after two bytes: the fourth does not fit.
void AppendFourByteCharacters(IButtonPageTest& page, const char* id) {
    CommitAtEnd(page, id, "\U0001F600\U0001F600\U0001F600\U0001F600");
}
// From the field to its Clear button and press it, by keys only; then type a new text.
void ClearByKeysAndType(IButtonPageTest& page, const char* id) {
    page.Edit(id)->setFocus();
    QTest::keyClick(page.Edit(id), Qt::Key_Tab);
    QWidget* clear = page.Page()->focusWidget();
    ASSERT_EQ(clear->objectName(), QString::fromLatin1(id) + "Clear");
    QTest::keyClick(clear, Qt::Key_Space);
    ASSERT_EQ(page.Page()->focusWidget(), page.Edit(id));
    page.Commit(id, U("été"));
}

// A field already full: a letter typed at its end is left out, and so is the next one typed at
// its start; neither pushes out a character that was there.
void TypeAtTheEndThenAtTheStart(IButtonPageTest& page, const char* id) {
    AppendX(page, id);
    page.Edit(id)->home(false);
    QTest::keyClicks(page.Edit(id), "Q");
}
// The same paste twice at the end of a field with no room for it.
void PasteTwice(IButtonPageTest& page, const char* id) {
    QApplication::clipboard()->setText(U("卡卡卡"));
    page.Edit(id)->setFocus();
    page.Edit(id)->end(false);
    QTest::keyClick(page.Edit(id), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(page.Edit(id), Qt::Key_V, Qt::ControlModifier);
}
// A clipboard can hold half of a surrogate pair, which no encoding can send: it is left out.
void PasteHalfASurrogatePair(IButtonPageTest& page, const char* id) {
    QApplication::clipboard()->setText(QString(QChar(0xD83D)) + QStringLiteral("a"));
    page.Edit(id)->setFocus();
    page.Edit(id)->end(false);
    QTest::keyClick(page.Edit(id), Qt::Key_V, Qt::ControlModifier);
}
// Clear, type a new text, then Ctrl+Z until there is nothing left to undo.
void ClearTypeAndUndoAll(IButtonPageTest& page, const char* id) {
    page.Click((std::string(id) + "Clear").c_str());
    QTest::keyClicks(page.Edit(id), "ab");
    for (int i = 0; i < 5; ++i) QTest::keyClick(page.Edit(id), Qt::Key_Z, Qt::ControlModifier);
}

struct ReaderTextCase {
    const char* name;
    const char* field;     // 1164 withdraw, 1160 prefix, 1161 suffix
    Bytes held;            // the reader's bytes
    const char* shown;     // what the field shows after the read-back (UTF-8)
    const char* encoding;  // the name beside the field; null: the Clear button is there instead
    TextAction action;
    const char* shownAfter;  // what the field shows after the action
    const char* encodingAfter;
    Bytes sent;  // the bytes the reader holds after the field's own button, and after apply-all
};

const Bytes kGbFourteen = {0xB6, 0xC1, 0xB6, 0xC1, 0xB6, 0xC1, 0xB6,
                           0xC1, 0xB6, 0xC1, 0xB6, 0xC1, 0xB6, 0xC1};  // "读" seven times

const ReaderTextCase kReaderTextCases[] = {
    // Valid UTF-8, the system's code page.
    {"utf8Untouched",
     "1160",
     {0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1},
     "读卡",
     "UTF-8",
     Untouched,
     "读卡",
     "UTF-8",
     {0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1}},
    {"utf8Appended",
     "1160",
     {0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1},
     "读卡",
     "UTF-8",
     AppendX,
     "读卡x",
     "UTF-8",
     {0xE8, 0xAF, 0xBB, 0xE5, 0x8D, 0xA1, 0x78}},
    {"asciiIsUtf8",
     "1161",
     {0x41, 0x42},
     "AB",
     "UTF-8",
     AppendChinese,
     "AB中",
     "UTF-8",
     {0x41, 0x42, 0xE4, 0xB8, 0xAD}},
    {"emptyIsUtf8", "1164", {}, "", "UTF-8", AppendX, "x", "UTF-8", {0x78}},
    // Valid GB18030 only: shown decoded, sent back in GB18030.
    {"gbUntouched",
     "1160",
     {0xB6, 0xC1, 0xBF, 0xA8},
     "读卡",
     "GB18030",
     Untouched,
     "读卡",
     "GB18030",
     {0xB6, 0xC1, 0xBF, 0xA8}},
    {"gbAppended",
     "1160",
     {0xB6, 0xC1, 0xBF, 0xA8},
     "读卡",
     "GB18030",
     AppendX,
     "读卡x",
     "GB18030",
     {0xB6, 0xC1, 0xBF, 0xA8, 0x78}},
    {"gbBackspace",
     "1161",
     {0xB6, 0xC1, 0xBF, 0xA8},
     "读卡",
     "GB18030",
     Backspace,
     "读",
     "GB18030",
     {0xB6, 0xC1}},
    {"gbChineseAppended",
     "1164",
     {0xB6, 0xC1, 0xBF, 0xA8},
     "读卡",
     "GB18030",
     AppendChinese,
     "读卡中",
     "GB18030",
     {0xB6, 0xC1, 0xBF, 0xA8, 0xD6, 0xD0}},
    // Emptied, the field still sends in the encoding it was read in.
    {"gbEmptiedAndRetyped",
     "1164",
     {0xB6, 0xC1, 0xBF, 0xA8},
     "读卡",
     "GB18030",
     [](IButtonPageTest& page, const char* id) {
         SelectAllAndDelete(page, id);
         page.Commit(id, U("卡"));
     },
     "卡",
     "GB18030",
     {0xBF, 0xA8}},
    // The 15-byte limit counts GB18030 bytes and never cuts a character.
    {"gbLimitTwoByte", "1164", kGbFourteen, "读读读读读读读", "GB18030", FillGb18030,
     "读读读读读读读x", "GB18030", Cat({kGbFourteen, {0x78}})},
    {"gbLimitFourByte",
     "1161",
     {0xB6, 0xC1},
     "读",
     "GB18030",
     AppendFourByteCharacters,
     "读\U0001F600\U0001F600\U0001F600",
     "GB18030",
     {0xB6, 0xC1, 0x94, 0x39, 0xFC, 0x36, 0x94, 0x39, 0xFC, 0x36, 0x94, 0x39, 0xFC, 0x36}},
    // A full field stays as it is, however often the user types or pastes into it.
    {"utf8FullTypedAtBothEnds", "1164", Ascii("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO", "UTF-8",
     TypeAtTheEndThenAtTheStart, "ABCDEFGHIJKLMNO", "UTF-8", Ascii("ABCDEFGHIJKLMNO")},
    {"gbNoRoomPastedTwice", "1160", kGbFourteen, "读读读读读读读", "GB18030", PasteTwice,
     "读读读读读读读", "GB18030", kGbFourteen},
    {"utf8HalfASurrogatePairPasted",
     "1161",
     {},
     "",
     "UTF-8",
     PasteHalfASurrogatePair,
     "a",
     "UTF-8",
     {0x61}},
    {"gbHalfASurrogatePairPasted",
     "1161",
     {0xB6, 0xC1},
     "读",
     "GB18030",
     PasteHalfASurrogatePair,
     "读a",
     "GB18030",
     {0xB6, 0xC1, 0x61}},
    // A byte order mark is part of the text: it stays when the text is edited.
    {"utf8ByteOrderMarkAppended",
     "1160",
     {0xEF, 0xBB, 0xBF, 0x41},
     "\xEF\xBB\xBF"
     "A",
     "UTF-8",
     AppendX,
     "\xEF\xBB\xBF"
     "Ax",
     "UTF-8",
     {0xEF, 0xBB, 0xBF, 0x41, 0x78}},
    // Valid in neither: escaped, read-only, sent unchanged until cleared.
    {"neitherUntouched", "1164", Bytes(15, 0xFF),
     "\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF", nullptr,
     Untouched, "\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF",
     nullptr, Bytes(15, 0xFF)},
    {"neitherBackspace", "1164", Bytes(15, 0xFF),
     "\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF", nullptr,
     Backspace, "\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF",
     nullptr, Bytes(15, 0xFF)},
    {"neitherTyped",
     "1161",
     {0xE9, 0x74, 0xE9},
     "\\xE9t\\xE9",
     nullptr,
     AppendX,
     "\\xE9t\\xE9",
     nullptr,
     {0xE9, 0x74, 0xE9}},
    {"neitherBackslash",
     "1160",
     {0x5C, 0x41, 0x80},
     "\\\\A\\x80",
     nullptr,
     Untouched,
     "\\\\A\\x80",
     nullptr,
     {0x5C, 0x41, 0x80}},
    // A GB18030 character cut in half at the end is no GB18030 text.
    {"neitherHalfACharacter",
     "1160",
     {0xB6, 0xC1, 0xBF},
     "\\xB6\\xC1\\xBF",
     nullptr,
     AppendX,
     "\\xB6\\xC1\\xBF",
     nullptr,
     {0xB6, 0xC1, 0xBF}},
    // Undoing Clear brings the bytes back as they were, not their escaped form as a text.
    {"neitherClearedAndUndone",
     "1161",
     {0xE9, 0x74, 0xE9},
     "\\xE9t\\xE9",
     nullptr,
     ClearTypeAndUndoAll,
     "\\xE9t\\xE9",
     nullptr,
     {0xE9, 0x74, 0xE9}},
    {"neitherFifteenClearedAndUndone", "1164", Bytes(15, 0xFF),
     "\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF", nullptr,
     ClearTypeAndUndoAll,
     "\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF\\xFF", nullptr,
     Bytes(15, 0xFF)},
    {"neitherCleared",
     "1161",
     {0xE9, 0x74, 0xE9},
     "\\xE9t\\xE9",
     nullptr,
     ClearByKeysAndType,
     "été",
     "UTF-8",
     {0xC3, 0xA9, 0x74, 0xC3, 0xA9}},
};

sim::IButtonSettings WithText(const char* field, const Bytes& bytes) {
    sim::IButtonSettings settings = sim::IButtonSettings::Factory();
    const auto length = static_cast<std::uint8_t>(bytes.size());
    if (std::string_view(field) == "1164") {
        settings.withdrawLength = length;
        settings.withdrawText = Field(bytes);
    } else if (std::string_view(field) == "1160") {
        settings.prefixLength = length;
        settings.prefixText = Field(bytes);
    } else {
        settings.suffixLength = length;
        settings.suffixText = Field(bytes);
    }
    return settings;
}

// The length and bytes the reader holds for the field.
std::pair<std::uint8_t, sim::IButtonSettings::TextField> HeldText(const sim::IButtonSettings& held,
                                                                  const char* field) {
    if (std::string_view(field) == "1164") return {held.withdrawLength, held.withdrawText};
    if (std::string_view(field) == "1160") return {held.prefixLength, held.prefixText};
    return {held.suffixLength, held.suffixText};
}

TEST_F(IButtonPageTest, ReaderTextsAreShownInTheirEncodingAndSentBackInIt) {
    OpenReader();
    for (const ReaderTextCase& c : kReaderTextCases) {
        SCOPED_TRACE(c.name);
        reader_->SetIButton(WithText(c.field, c.held));
        Click("1173");
        ASSERT_EQ(Status(), "read option success!!");

        QWidget* encoding = PageControl((std::string(c.field) + "Encoding").c_str());
        QWidget* clear = PageControl((std::string(c.field) + "Clear").c_str());
        const auto expectBeside = [&](const char* name) {
            EXPECT_EQ(encoding->isHidden(), name == nullptr);
            EXPECT_EQ(clear->isHidden(), name != nullptr);
            if (name != nullptr) {
                EXPECT_EQ(ControlText(encoding), name);
            }
            EXPECT_EQ(Edit(c.field)->isReadOnly(), name == nullptr);
        };
        EXPECT_EQ(Edit(c.field)->text(), U(c.shown));
        expectBeside(c.encoding);

        c.action(*this, c.field);
        EXPECT_EQ(Edit(c.field)->text(), U(c.shownAfter));
        expectBeside(c.encodingAfter);

        // The field's own button, then apply-all, each to a reader holding no text.
        const Bytes expected = c.sent;
        for (const char* button : {std::string_view(c.field) == "1164" ? "1167" : "1162", "1171"}) {
            SCOPED_TRACE(button);
            reader_->SetIButton(sim::IButtonSettings::Factory());
            Click(button);
            EXPECT_EQ(StatusColour(), kBlue) << Status().toStdString();
            const auto [length, text] = HeldText(reader_->IButton(), c.field);
            EXPECT_EQ(length, expected.size());
            EXPECT_EQ(text, Field(expected));
        }
    }
}

// The prefix a Chinese Windows system sets for 读卡, in the frames themselves.
TEST_F(IButtonPageTest, AGb18030PrefixGoesOutAsReadOrWithTheEditInGb18030) {
    reader_->SetIButton(WithText("1160", {0xB6, 0xC1, 0xBF, 0xA8}));
    OpenReader();
    Click("1173");
    EXPECT_EQ(Edit("1160")->text(), U("读卡"));

    reader_->ClearWrittenReports();
    Click("1162");
    EXPECT_EQ(
        LastFrame(),
        Cat({{0x00, 0x21, 0x52, 0x04, 0xB6, 0xC1, 0xBF, 0xA8}, Zeros(11), {0x00}, Zeros(15)}));

    AppendX(*this, "1160");
    Click("1162");
    EXPECT_EQ(LastFrame(), Cat({{0x00, 0x21, 0x52, 0x05, 0xB6, 0xC1, 0xBF, 0xA8, 0x78},
                                Zeros(10),
                                {0x00},
                                Zeros(15)}));
    Click("1171");
    EXPECT_EQ(LastFrame(), Cat({{0x00, 0x37, 0x5D, 0x00, 0x07, 0x58, 0x00, 0x00, 0xFF, 0x00},
                                Zeros(15),
                                {0x05, 0x00, 0xB6, 0xC1, 0xBF, 0xA8, 0x78},
                                Zeros(10),
                                Zeros(15)}));

    // A profile keeps the bytes as they are: not UTF-8, so as hexadecimal digits.
    Profile profile;
    ASSERT_TRUE(window_->MsrSettingsPage()->CollectProfileBlock(profile));
    ASSERT_TRUE(Page()->CollectProfileBlock(profile));
    EXPECT_EQ(profile.ibutton.prefixLength, 5);
    const ProfileDocument document = FormatProfile(profile);
    ASSERT_TRUE(document.text.has_value()) << document.error.Text();
    EXPECT_THAT(*document.text, ::testing::HasSubstr(R"("hex": "B6C1BFA878")"));
}

TEST_F(IButtonPageTest, TheEncodingBesideEachFieldIsNamedInBothLanguages) {
    reader_->SetIButton(With([](sim::IButtonSettings& block) {
        block.prefixLength = 2;
        block.prefixText = Field({0xB6, 0xC1});
        block.withdrawLength = 1;
        block.withdrawText = Field({0xFF});
    }));
    OpenReader();
    Click("1173");

    struct Case {
        bool chinese;
        const char* prefixEncoding;
        const char* suffixEncoding;
        const char* withdrawClear;
        const char* clearCaption;
    };
    const Case cases[] = {
        {false, "Prefix encoding: GB18030", "Suffix encoding: UTF-8", "Clear WithDraw", "Clear"},
        {true, "前缀编码：GB18030", "后缀编码：UTF-8", "清除WithDraw", "清除"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chinese ? "Chinese" : "English");
        if (c.chinese) {
            UseChinese();
        } else {
            UseEnglish();
        }
        EXPECT_EQ(PageControl("1160Encoding")->accessibleName(), U(c.prefixEncoding));
        EXPECT_EQ(PageControl("1161Encoding")->accessibleName(), U(c.suffixEncoding));
        EXPECT_EQ(PageControl("1164Clear")->accessibleName(), U(c.withdrawClear));
        EXPECT_EQ(ControlText(PageControl("1164Clear")), U(c.clearCaption));
        // Each says what its encoding means, for the field as for the name beside it.
        for (const char* id : {"1160", "1161", "1164", "1160Encoding", "1164Clear"}) {
            EXPECT_FALSE(PageControl(id)->accessibleDescription().isEmpty()) << id;
            EXPECT_EQ(PageControl(id)->toolTip(), PageControl(id)->accessibleDescription()) << id;
        }
        EXPECT_NE(Edit("1160")->toolTip(), Edit("1161")->toolTip());
        EXPECT_NE(Edit("1164")->toolTip(), Edit("1161")->toolTip());
        // The field of bytes says how to replace them, in the window's language.
        EXPECT_TRUE(Edit("1164")->toolTip().contains(U(c.clearCaption)));
    }
}

// --- The number display
// ---------------------------------------------------------------------------

TEST_F(IButtonPageTest, ShowsEachNumberAsHexAndAsCharactersInSwappingColours) {
    auto* hex = qobject_cast<CLabel*>(PageControl("1196"));
    ASSERT_NE(hex, nullptr);
    // The counter is one for the whole process; a fresh process starts it at 0 (red).
    const ColourValue firstHex = CIBtnDlg::NumbersShown() % 2 == 0 ? kRed : kBlue;
    // The hexadecimal colour follows the process-wide count, so its first value depends on the
    // tests run before. The character colour belongs to the page: it starts red, and the first
    // number turns it blue.
    const ColourValue secondHex = firstHex == kRed ? kBlue : kRed;

    struct Case {
        Bytes number;
        const char* hex;
        QString characters;
        ColourValue hexColour;
        ColourValue characterColour;
    };
    // 01 and 00 appear in the hexadecimal text but are left out of the characters, while 7F stays
    // and E9 is taken as Latin-1. The last row shows that an empty number clears both texts and
    // still swaps both colours.
    const Case cases[] = {
        {{0x41, 0x01, 0x42}, "41 01 42 ", QStringLiteral("AB"), firstHex, kBlue},
        {{0x41, 0x01, 0x42}, "41 01 42 ", QStringLiteral("AB"), secondHex, kRed},
        {{0x41, 0x00, 0x42}, "41 00 42 ", QStringLiteral("AB"), firstHex, kBlue},
        {{0xE9, 0x7F}, "E9 7F ", QString(QChar(0xE9)) + QChar(0x7F), secondHex, kRed},
        {{}, "", QString(), firstHex, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        // The count goes in as a single byte next to the data, which is why the longest number in
        // the next test has 255 bytes.
        Page()->ShowIButtonNumber(static_cast<std::uint8_t>(c.number.size()), c.number);
        EXPECT_EQ(PageText("1196"), QString::fromLatin1(c.hex));
        EXPECT_EQ(Edit("1205")->text(), c.characters);
        EXPECT_EQ(hex->TextColour(), c.hexColour);
        EXPECT_EQ(Page()->CharacterColour(), c.characterColour);
        // Checks the colour the edit really paints with, not just the one the page reports.
        EXPECT_EQ(FromQColor(Edit("1205")->palette().color(QPalette::Text)), c.characterColour);
    }
    // Showing numbers leaves the status line on its initial text.
    EXPECT_EQ(window_->StatusLine()->text(), "the status of device");
}

// A text this long with no wrapping would raise the label's minimum width, and the layout would
// pass that on to the window.
TEST_F(IButtonPageTest, TheLongestNumberWrapsWithinThePageAndNeverWidensTheWindow) {
    auto* hex = qobject_cast<CLabel*>(PageControl("1196"));
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->textFormat(), Qt::PlainText);
    EXPECT_TRUE(hex->wordWrap());

    Tabs()->setCurrentIndex(kTabIButton);
    // Starts well below the limit of 1280, so growth caused by the number has room to show.
    window_->resize(1000, 700);
    QCoreApplication::processEvents();
    // 255 bytes make a hexadecimal text of 765 characters; "<b>" bytes stay characters.
    Bytes number(255, 0x3C);
    // The number now begins with 3C 62 3E, the characters <b>, which a label that reads markup
    // would swallow.
    number[1] = 0x62;
    number[2] = 0x3E;
    Page()->ShowIButtonNumber(255, number);
    // Layout changes wait in the event queue; without this the widths below would still be those
    // from before the number.
    QCoreApplication::processEvents();
    EXPECT_TRUE(PageText("1196").startsWith(QStringLiteral("3C 62 3E 3C ")));
    // Each byte takes two digits and a space, the last one included: 255 times 3 is 765.
    EXPECT_EQ(PageText("1196").size(), 765);
    EXPECT_LE(window_->width(), 1280);
    // The minimum sizes are checked as well as the width, since a window can demand more room than
    // it has yet been given.
    EXPECT_LE(window_->minimumSizeHint().width(), 1280);
    EXPECT_LE(window_->minimumWidth(), 1280);
    EXPECT_LE(hex->width(), Page()->width());
}

// --- Both languages
// -------------------------------------------------------------------------------

TEST_F(IButtonPageTest, CaptionsAndListsFollowTheLanguageAndKeepTheirSelections) {
    // Moves three lists off their starting items, so a language switch that reset the selections
    // would be noticed. 1177 and 1178 keep theirs as a comparison.
    Choose("1179", 0);
    Choose("1176", 1);
    Choose("1180", 2);

    UseChinese();
    EXPECT_EQ(PageText("1158"), U("设置接口和数据模式"));
    EXPECT_EQ(PageText("1182"), U("设置接口和数据格式（Mode）"));
    EXPECT_EQ(PageText("1197"), U("卡号(Ascii)"));
    EXPECT_EQ(List("1179")->currentText(), U("禁止buzzer"));
    EXPECT_EQ(List("1176")->currentText(), U("10位dec模式"));
    EXPECT_EQ(List("1177")->currentText(), U("使能ibutton家族码输出"));
    EXPECT_EQ(List("1178")->currentText(), U("使能ibutton crc"));
    // Some items read the same in both languages; here that also shows the third item is still
    // selected.
    EXPECT_EQ(List("1180")->currentText(), "Sel-define");
    EXPECT_EQ(List("1175")->itemText(1), "hidCustom");

    UseEnglish();
    EXPECT_EQ(PageText("1172"), "resorte default option");
    EXPECT_EQ(List("1179")->currentText(), "disable buzzer");
    EXPECT_EQ(List("1177")->currentText(), "enble ibutton familiy out");
    EXPECT_EQ(List("1176")->currentIndex(), 1);
    // The self-defined item survived both switches, so its entry must still be shown.
    EXPECT_FALSE(PageControl("1163")->isHidden());
}

// The lists adjust their width to their items, but their least size stays the one the page was
// laid out with, as Qt keeps a list's least size: after a switch to Chinese, whose items are
// narrower, the lists keep the width the English items gave them.
TEST_F(IButtonPageTest, ListsKeepTheLeastSizeTheyWereLaidOutWithAcrossALanguageSwitch) {
    const char* const lists[] = {"1175", "1176", "1177", "1178", "1179", "1180"};
    QCoreApplication::processEvents();
    std::vector<QSize> leastInEnglish, hintInEnglish;
    for (const char* id : lists) {
        leastInEnglish.push_back(List(id)->minimumSizeHint());
        hintInEnglish.push_back(List(id)->sizeHint());
    }

    UseChinese();
    // A list adjusting to its items resizes itself a moment after they change; the layout then
    // gives it its place again.
    QTest::qWait(100);
    bool anyHintChanged = false;
    for (std::size_t list = 0; list < std::size(lists); ++list) {
        SCOPED_TRACE(lists[list]);
        EXPECT_EQ(List(lists[list])->minimumSizeHint(), leastInEnglish[list]);
        EXPECT_GE(List(lists[list])->width(), leastInEnglish[list].width());
        anyHintChanged |= List(lists[list])->sizeHint() != hintInEnglish[list];
    }
    // The items did change: the lists measured the Chinese ones for their size hints.
    EXPECT_TRUE(anyHintChanged);
}

// --- End to end
// -----------------------------------------------------------------------------------

TEST_F(IButtonPageTest, ATouchInTheVirtualReaderWindowBringsThePageForwardWithTheNumber) {
    reader_->SetIButton(With([](sim::IButtonSettings& block) { block.modeByte = 0x01; }));
    sim::SimPanel panel(sim_, kReaderPath);
    panel.show();
    Tabs()->setCurrentIndex(kTabMsrSettings);
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());

    // The touch comes whenever the person touches: here as soon as the worker runs, whatever it
    // is waiting for.
    panel.findChild<QPushButton*>(sim::SimPanel::kTouch)->click();

    // ROM ID 01 B2 C3 D4 E5 F6 00 5A: CRC, serial from its high byte, family code.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Edit("1205")->text().isEmpty(); }, kWaitMs));
    EXPECT_EQ(Tabs()->currentIndex(), kTabIButton);
    EXPECT_FALSE(Page()->isHidden());
    EXPECT_EQ(Edit("1205")->text(), "5A00F6E5D4C3B201");
    EXPECT_EQ(PageText("1196"), "35 41 30 30 46 36 45 35 44 34 43 33 42 32 30 31 ");
    // The panel follows the application's focus until it is destroyed; closing it first hands
    // the focus back while it can still take note.
    panel.close();
}

}  // namespace
}  // namespace tarsel::test
