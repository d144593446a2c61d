#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "app/page.h"
#include "link/result.h"
#include "pages/setting_binding.h"
#include "protocol/ibutton_commands.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace tarsel {

class CLabel;
class ReaderTextField;

namespace ibtn_texts {
struct Outcome;
}

// The wait for the device ID asked for from this page.
inline constexpr std::uint32_t kIButtonPageDeviceIdTimeoutMs = 5000;
// Length of the hexadecimal entries 1163, 1168 and 1169.
inline constexpr int kIButtonHexDigits = 2;
// The number display's font: 18-pixel characters, bold.
inline constexpr int kNumberFontHeight = -18;
inline constexpr int kNumberFontWeight = 700;

// Tab 2: the iButton page (dialog 138). Configures the reader's iButton side one group at a time,
// all at once, by read-back or back to the factory settings, and shows every iButton number the
// listening worker hands over. Every outcome goes to the status line only, never to a box.
class CIBtnDlg : public IButtonPageBase {
    Q_OBJECT

  public:
    CIBtnDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;
    void ShowIButtonNumber(std::uint8_t count, std::span<const std::uint8_t> bytes) override;

    // The settings as the controls show them, in the block apply-all sends: reserved byte 0,
    // each text cut to its first 15 bytes (never inside a character). Checks nothing: an empty
    // self-defined end character gives 0.
    IButtonParamBlock ParamBlockFromControls() const;
    // Shows a settings block in the controls as a read-back does, sending nothing and running no
    // handler. Each text goes back out byte for byte for as long as its field shows what it
    // showed after the read-back (ReaderTextField).
    void ShowParamBlock(const IButtonParamBlock& block);

    // Settings profiles: the iButton block.
    bool CollectProfileBlock(Profile& profile) override;
    void ShowProfileBlock(const Profile& profile) override;

    // Numbers shown by every iButton page of this process; its parity picks the colour of the
    // next number in 1196.
    static std::uint32_t NumbersShown();
    // The text colour of the character display 1205.
    ColourValue CharacterColour() const { return characterColour_; }

  private:
    // The controls, one group box (or row) each, in the order of the page's tab chain.
    void CreateControls();
    QGroupBox* CreateModeGroup();
    QGroupBox* CreateEnableGroup();
    QGroupBox* CreateEndCharGroup();
    QGroupBox* CreateFilterGroup();
    QGroupBox* CreateAffixGroup();
    QGroupBox* CreateWithdrawGroup();
    QHBoxLayout* CreateCommandRow();
    QGridLayout* CreateNumberDisplay();
    // A label, with an ID when given; a list with its caption as buddy.
    QLabel* NewLabel(const char* id, const char* text = "");
    QComboBox* NewList(const char* id, QLabel* caption);
    // The text field of kTextIds[field] (withdraw, prefix or suffix), named by caption.
    void NewTextField(std::size_t field, QLabel* caption);
    void OnInitDialog();

    // The outcome of a button on the status line: blue with the success text (followed by
    // successDetail), or red with the failure text. Never a box.
    void Report(Result result, const ibtn_texts::Outcome& outcome,
                const QString& successDetail = QString());
    const DeviceHandle& Handle() const;

    void OnDetect();
    void OnSetMode();
    void OnSetEnable();
    void OnSetEndChar();
    void OnSetFilter();
    void OnSetWithdraw();
    void OnSetAffix();
    void OnApplyAll();
    void OnRestoreDefaults();
    void OnReadParams();
    void OnGetDeviceId();
    void OnEndCharSelected(int index);

    // Entry checks: each reports its failure (and moves the focus) and returns false.
    bool CheckEndChar();
    bool CheckFilter();
    bool FailCheck(const LocalizedText& message, QLineEdit* focus);

    // Block <-> controls through the block's description; a text field is the page's own form.
    void BindControls();
    void ShowTextField(const ProfileField& field, const QLineEdit* edit,
                       std::span<const std::uint8_t> bytes);
    void CollectTextField(const ProfileField& field, const QLineEdit* edit,
                          std::span<std::uint8_t> bytes) const;
    void ShowSelfDefinedEndChar(bool shown);
    void PaintCharacterColour();

    QComboBox* List(const char* id) const;

    std::unique_ptr<BlockBinder> binder_;
    QComboBox* endCharList_ = nullptr;
    QLabel* endCharLabel_ = nullptr;
    QLineEdit* endCharEdit_ = nullptr;
    QLineEdit* filterStartEdit_ = nullptr;
    QLineEdit* filterEndEdit_ = nullptr;
    // Withdraw, prefix, suffix.
    std::array<ReaderTextField*, 3> textFields_{};
    CLabel* numberLabel_ = nullptr;
    QLineEdit* characterEdit_ = nullptr;
    ColourValue characterColour_ = kFailureColour;
};

}  // namespace tarsel
