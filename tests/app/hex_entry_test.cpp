// The rule of every hexadecimal entry field: what the user puts in in upper case, and after each
// change by the user the character before the caret removed unless it is a hexadecimal digit or a
// blank.
#include "app/hex_entry.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <ostream>
#include <string>

namespace tarsel::test {
namespace {

struct HexEntryCase {
    const char* name;
    const char* programText;  // set by the program first (not filtered)
    int caret;                // -1: at the end
    std::function<void(QLineEdit&)> userEdit;
    const char* expected;
};

void PrintTo(const HexEntryCase& c, std::ostream* out) {
    *out << c.name;
}

class HexEntryTest : public ::testing::TestWithParam<HexEntryCase> {};

TEST_P(HexEntryTest, KeepsWhatTheRuleAllows) {
    const HexEntryCase& c = GetParam();
    QLineEdit edit;
    MakeHexEntryField(&edit);
    edit.show();
    edit.setText(QString::fromLatin1(c.programText));
    edit.setCursorPosition(c.caret < 0 ? static_cast<int>(edit.text().size()) : c.caret);

    c.userEdit(edit);

    EXPECT_EQ(edit.text(), QString::fromLatin1(c.expected));
}

void Type(QLineEdit& edit, const char* keys) {
    QTest::keyClicks(&edit, QString::fromLatin1(keys));
}

// A paste goes through the same insert as this.
void Paste(QLineEdit& edit, const char* text) {
    edit.insert(QString::fromLatin1(text));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, HexEntryTest,
    ::testing::Values(
        HexEntryCase{"TypedGVanishes", "", -1, [](QLineEdit& e) { Type(e, "g"); }, ""},
        HexEntryCase{"TypedLowerBStaysAsUpperB", "", -1, [](QLineEdit& e) { Type(e, "b"); }, "B"},
        HexEntryCase{"DigitsLettersAndBlanks", "", -1, [](QLineEdit& e) { Type(e, "1a f9"); },
                     "1A F9"},
        HexEntryCase{"BadKeyInTheMiddle", "1234", 2, [](QLineEdit& e) { Type(e, "x"); }, "1234"},
        HexEntryCase{"PasteTestsOnlyItsLastCharacter", "", -1, [](QLineEdit& e) { Paste(e, "g1"); },
                     "G1"},
        HexEntryCase{"PasteEndingInABadCharacter", "", -1, [](QLineEdit& e) { Paste(e, "1g"); },
                     "1"},
        HexEntryCase{"PasteOfTwoBadCharactersLosesOne", "", -1,
                     [](QLineEdit& e) { Paste(e, "gg"); }, "G"},
        HexEntryCase{"BackspaceLooksOnlyBeforeTheCaret", "G12", -1,
                     [](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Backspace); }, "G1"},
        HexEntryCase{"CaretAtTheStartChangesNothing", "1G", 0,
                     [](QLineEdit& e) { QTest::keyClick(&e, Qt::Key_Delete); }, "G"},
        HexEntryCase{"ProgramTextIsNeitherFilteredNorUpperCased", "xyz!", -1, [](QLineEdit&) {},
                     "xyz!"},
        // Only what the user puts in becomes upper case; a read-back's "0d" stays.
        HexEntryCase{"TypingBesideProgramTextKeepsItsCase", "0d", 1,
                     [](QLineEdit& e) { Type(e, "d"); }, "0Dd"},
        HexEntryCase{"PasteIntoProgramText", "0d", -1, [](QLineEdit& e) { Paste(e, " ab"); },
                     "0d AB"},
        // The caret is the start of the selection.
        HexEntryCase{"SelectionStart", "1G34", -1,
                     [](QLineEdit& e) {
                         e.setSelection(2, 2);
                         FilterHexKeystroke(&e);
                     },
                     "134"},
        HexEntryCase{"EmptyText", "", -1, [](QLineEdit& e) { FilterHexKeystroke(&e); }, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A field that refuses a change with anything but hex digits, blanks and line ends in it (the
// console's): each refused change is undone whole, however many come one after the other.
TEST(HexEntryRefusal, EachRefusedChangeLeavesTheTextAsItStoodBeforeIt) {
    QLineEdit edit;
    QString refused;
    MakeHexEntryField(&edit, [&](QChar c) { refused += c; });
    edit.show();
    Type(edit, "1");
    Type(edit, "g");
    Type(edit, "h");
    edit.home(false);
    Type(edit, "x");
    Type(edit, "2");
    EXPECT_EQ(edit.text(), "21");
    EXPECT_EQ(refused, "ghx");
}

}  // namespace
}  // namespace tarsel::test
