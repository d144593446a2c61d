// Walks the description of the settings blocks: every setting in it has its control and caption on
// its page, is shown and collected by that page, and is written and read by a profile. A setting
// added to the description that a page or the profile does not carry fails here.
#include <gmock/gmock.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "pages/setting_binding.h"
#include "profile/profile.h"
#include "profile/profile_fields.h"
#include "profile/shown_on_page.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The blocks the virtual reader leaves the factory with: keyboard, sentinels %?;?+?, all tracks,
// end character enter, both beeps, speed 0, every decode mode, no filter, device ID 1A2B,
// frequency 100; iButton keyboard and hex, every enable bit, enter, filter 00 to FF, no texts.
const Bytes kMsrFactory = {0x00, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x58, 0x03, 0x00,
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};
Bytes IButtonFactory() {
    Bytes bytes = {0x00, 0x07, 0x58, 0x00, 0x00, 0xFF};
    bytes.resize(IButtonParamBlock::kSize, 0);
    return bytes;
}

Bytes BlockBytes(const Profile& profile, FieldBlock block) {
    if (block == FieldBlock::Msr) {
        const auto bytes = profile.msr.ToBytes();
        return {bytes.begin(), bytes.end()};
    }
    const auto bytes = profile.ibutton.ToBytes();
    return {bytes.begin(), bytes.end()};
}

void SetBlockBytes(Profile& profile, FieldBlock block, const Bytes& bytes) {
    if (block == FieldBlock::Msr) {
        profile.msr = MsrParamBlock::FromBytes(bytes);
    } else {
        profile.ibutton = IButtonParamBlock::FromBytes(bytes);
    }
}

void SetCode(const ProfileField& field, Bytes& bytes, std::uint8_t code) {
    std::uint8_t& byte = bytes[field.offset];
    byte = static_cast<std::uint8_t>((byte & ~field.mask) | (code & field.mask));
}

// Another value of the field than bytes hold, of a kind that both its page and a profile carry.
void ChangeField(const ProfileField& field, Bytes& bytes) {
    std::uint8_t& byte = bytes[field.offset];
    switch (field.kind) {
        case FieldKind::Switch:
            byte ^= field.mask;
            break;
        case FieldKind::Choice:
            for (const NamedCode& choice : field.choices) {
                if (choice.onPage && choice.code != (byte & field.mask)) {
                    SetCode(field, bytes, choice.code);
                    break;
                }
            }
            break;
        case FieldKind::Number:
            byte = static_cast<std::uint8_t>(byte == field.max ? field.min : field.max);
            break;
        case FieldKind::Character:
            byte = byte == 'Z' ? 'Y' : 'Z';
            break;
        case FieldKind::EndChar:
            byte = 0x41;
            break;
        case FieldKind::HexByte:
            byte = static_cast<std::uint8_t>(byte + 0x10);
            break;
        case FieldKind::HexWord:
            bytes[field.offset] ^= 0xFF;
            bytes[field.offset + 1] ^= 0x0F;
            break;
        case FieldKind::Text:
            byte = 2;
            bytes[field.textOffset] = 'A';
            bytes[field.textOffset + 1] = 'B';
            break;
        case FieldKind::Boundary:
            // Under the first way that brings the boundaries in (a character range).
            byte = 0x80 | '5';
            break;
        case FieldKind::SchemaRef:
        case FieldKind::Version:
            break;
    }
}

// The name a caption control gives the operator (or a screen reader).
QString CaptionOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) return group->title();
    return control->accessibleName();
}

class SettingDescriptionTest : public MainWindowTest {
  protected:
    CPage* PageOf(FieldBlock block) const {
        return block == FieldBlock::Msr ? window_->MsrSettingsPage() : window_->IButtonPage();
    }

    // Shows profile's block of field on its page and collects it back: it must come back as it
    // was, and this field at least must have been shown and collected.
    void ExpectShownAndCollected(const ProfileField& field, const Profile& profile) {
        CPage* page = PageOf(field.block);
        page->ShowProfileBlock(profile);
        Profile collected = profile;
        SetBlockBytes(collected, field.block, Bytes(BlockBytes(profile, field.block).size(), 0));
        ASSERT_TRUE(page->CollectProfileBlock(collected));
        EXPECT_THAT(CompareBlocks(profile, collected), ::testing::IsEmpty());
    }
};

TEST_F(SettingDescriptionTest, EverySettingHasItsControlAndCaptionOnItsPage) {
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        QTest::mouseClick(Control(language == UiLanguage::Chinese ? "1027" : "1028"),
                          Qt::LeftButton);
        ASSERT_EQ(window_->GetUiLanguage(), language);
        for (const ProfileField& field : ProfileFields()) {
            if (field.block == FieldBlock::None) continue;
            SCOPED_TRACE(field.path);
            ASSERT_NE(field.control, ControlKind::None);
            ASSERT_NE(field.controlId, nullptr);
            ASSERT_NE(field.captionKey, nullptr);
            const CPage* page = PageOf(field.block);
            const QWidget* control = FindControl(page, QString::fromLatin1(field.controlId));
            ASSERT_NE(control, nullptr) << field.controlId;
            EXPECT_TRUE(ControlFits(field.control, control)) << field.controlId;
            if (field.control == ControlKind::EndCharList) {
                ASSERT_NE(field.userControlId, nullptr);
                EXPECT_NE(FindControlAs<QLineEdit>(page, QString::fromLatin1(field.userControlId)),
                          nullptr);
            }
            const QWidget* caption = FindControl(page, QString::fromLatin1(field.captionKey));
            ASSERT_NE(caption, nullptr) << field.captionKey;
            EXPECT_FALSE(CaptionOf(caption).trimmed().isEmpty()) << field.captionKey;
        }
    }
}

TEST_F(SettingDescriptionTest, EverySettingIsShownAndCollectedByItsPageAndKeptByAProfile) {
    int walked = 0;
    for (const ProfileField& field : ProfileFields()) {
        if (field.block == FieldBlock::None) continue;
        SCOPED_TRACE(field.path);
        ++walked;
        Profile base;
        base.msr = MsrParamBlock::FromBytes(kMsrFactory);
        base.ibutton = IButtonParamBlock::FromBytes(IButtonFactory());
        Bytes bytes = BlockBytes(base, field.block);
        if (field.condition != nullptr) {
            SetCode(*FindProfileField(field.condition->controller), bytes,
                    field.condition->codes.front());
            SetBlockBytes(base, field.block, bytes);
        }
        ChangeField(field, bytes);
        Profile changed = base;
        SetBlockBytes(changed, field.block, bytes);

        // The change is this setting's and no other's.
        const std::vector<BlockDifference> differences = CompareBlocks(base, changed);
        ASSERT_EQ(differences.size(), 1U);
        EXPECT_EQ(differences[0].field, field.path);

        // A profile writes it and reads it back.
        const ProfileDocument document = FormatProfile(changed);
        ASSERT_TRUE(document.text) << document.error.Text();
        const ProfileLoad load = ParseProfile(*document.text);
        ASSERT_TRUE(load.profile) << load.error.Text();
        EXPECT_EQ(*load.profile, changed);

        // Its page shows it and collects it back unchanged, in both values: a page that does not
        // carry it would give back 0, which one of the two is not.
        const std::optional<ProfileError> notShown = CheckShownOnPages(changed);
        EXPECT_FALSE(notShown) << (notShown ? notShown->Text() : std::string());
        ExpectShownAndCollected(field, base);
        ExpectShownAndCollected(field, changed);
    }
    EXPECT_GT(walked, 0);
}

}  // namespace
}  // namespace tarsel::test
