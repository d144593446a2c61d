#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/page.h"
#include "pages/com_dlg_controls.h"
#include "pages/setting_binding.h"
#include "protocol/msr_commands.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QValidator;

namespace tarsel {

// What the controls say about the settings block they would make.
enum class MsrControlsCheck {
    Complete,             // the block is complete and may be sent
    NoSelection,          // a list without a selection: the operation ends silently
    EndCharNotTwoDigits,  // "Sel-define" without exactly two characters in 1019
    NoDecodeMode,         // none of the five decode modes is checked
    DeviceIdLength,       // the device ID field holds one or three characters
    // A filter boundary whose text would not go out as typed: a position outside 0 to 255, or
    // in character range a character that is not one byte of ASCII.
    FilterBoundaryInvalid,
};

struct MsrBlockFromControls {
    MsrControlsCheck check = MsrControlsCheck::NoSelection;
    // Meaningful only when check is Complete.
    MsrParamBlock block;
    // The control the failed check is about: the list without a selection (NoSelection) or the
    // boundary field (FilterBoundaryInvalid); null otherwise.
    QWidget* atFault = nullptr;
};

// Tab 0: the MSR settings page (dialog 130). The controls are the page's only state: each button
// reads the controls it needs, checks them, sends one command and reports the outcome on the main
// window's status line. ReadBackMsrSettings and ApplyAllMsrSettings move the whole settings block
// between the reader and the controls through one table, so that the two directions agree.
class CComDlg : public CPage {
    Q_OBJECT

  public:
    // The filter boundaries in the order of the block's filterBytes.
    static constexpr std::size_t kBoundaryCount = kFilterByteCount;

    CComDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    // Captions, the refill of the read-mode and filter-way lists (same selection) and the filter
    // arrangement for the selected way.
    void ApplyTexts(UiLanguage language) override;

    // Arranges the filter fields for a filter way: ways 2 and 3 open them (one character or a
    // position), any other way closes them (disabled, clear and empty). Talks to no reader.
    void UpdateFilterWay(int way);

    // Button 1047: reads the reader's settings block into the controls.
    void ReadBackMsrSettings();
    // Button 1143: sends every setting on the page as one block.
    void ApplyAllMsrSettings();

    // The controls from a block, without talking to the reader (read-back uses it; so can
    // anything else that holds a block). A value without an item leaves its list unselected.
    void ShowMsrParamBlock(const MsrParamBlock& block);
    // The block the controls make, with the first check that fails (in apply-all's order).
    MsrBlockFromControls CollectMsrParamBlock() const;

    // Settings profiles: the MSR block.
    bool CollectProfileBlock(Profile& profile) override;
    void ShowProfileBlock(const Profile& profile) override;

  private:
    struct FilterBoundary {
        QGroupBox* group = nullptr;
        QCheckBox* check = nullptr;
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
    };
    // One row of the block <-> controls table: the block bytes it covers ([firstByte, endByte)),
    // shown and collected through the block's description, its name for the operator, and the
    // page's own check of what it collected, if any.
    struct BlockBinding {
        LocalizedText name;
        std::size_t firstByte;
        std::size_t endByte;
        MsrControlsCheck (CComDlg::*check)() const = nullptr;
    };
    // The rows, in block order, which is the order of read-back and of apply-all's checks.
    enum BlockRow : std::size_t {
        kInterfaceRow,
        kSentinelRow,
        kTrackMaskRow,
        kEndCharRow,
        kBeepFlagsRow,
        kSpeedRow,
        kDecodeRow,
        kFilterRow,
        kDeviceIdRow,
        kFrequencyRow,
    };
    // Where the device ID field's text came from: a connect fills it only while nobody else has.
    enum class DeviceIdSource { Initial, Connect, Block, Operator };
    static const std::array<BlockBinding, 10> kBlockBindings;

    // --- Controls and layout (com_dlg_layout.cpp), one group box each -------------------------
    void CreateControls();
    QGroupBox* CreateInterfaceGroup();
    QGroupBox* CreateTrackGroup();
    QGroupBox* CreateBeepGroup();
    QGroupBox* CreateSpeedGroup();
    QGroupBox* CreateDecodeGroup();
    QGroupBox* CreateDeviceIdGroup();
    QGroupBox* CreateFilterGroup();
    QGroupBox* CreateCommandGroup();
    void OnInitDialog();
    void WireHandlers();

    // --- Handlers (com_dlg_handlers.cpp) ------------------------------------------------------
    void DetectDevice();
    void SetInterface();
    void ShowUserEndChar();
    void SetTrackOutput();
    void SetBuzzer();
    void SetSpeed();
    void ClearCache();
    void RestoreDefaults();
    void SetDataFilter();
    void SetDecodeModes();
    void SetDeviceId();
    void OnFilterBoundaryToggled(std::size_t boundary, bool checked);
    void OnReaderIdentified();
    // Shows apply-all's message for a check that failed; true only for a complete block.
    bool ExplainControlsCheck(const MsrBlockFromControls& collected);
    // The box for a list without a selection, naming the list; nothing is sent.
    void ReportNoSelection(const QComboBox* list);
    // The box for a filter boundary that cannot go out as typed, with the focus on its field.
    void ReportInvalidBoundary(QLineEdit* edit);

    // --- Read-back that the controls cannot show exactly ---------------------------------------
    // The rows of kBlockBindings whose bytes apply-all would not send back as read: a value the
    // controls cannot hold, or bytes the reply did not carry (length below the block's size).
    std::vector<std::size_t> RowsNotShownExactly(const MsrParamBlock& block,
                                                 std::size_t length) const;
    // The line under the page naming those rows, in the current language; empty hides it.
    void ShowReadBackNote(UiLanguage language);

    // --- Block <-> controls through the description (com_dlg_binding.cpp) -----------------------
    void BindControls();
    // Collects one row into block; for a check that fails, the control it is about.
    MsrControlsCheck CollectRow(std::size_t row, MsrParamBlock& block,
                                QWidget** atFault = nullptr) const;
    // What the page does beyond the description: the filter fields follow the way shown, the
    // boundaries take the form of the way, and a device ID from a block is no longer a connect's.
    void OnSettingShown(const ProfileField& field, std::span<const std::uint8_t> bytes);
    void ShowBoundary(const ProfileField& field, std::span<const std::uint8_t> bytes);
    bool CollectBoundary(const ProfileField& field, std::span<std::uint8_t> bytes) const;
    MsrControlsCheck CheckDecodeModes() const;

    // --- Shared readings of the controls -------------------------------------------------------
    bool DecodeModeChosen() const;
    void SetBoundaryRowOpen(const FilterBoundary& row, bool open);
    void ShowBoundaryValue(const FilterBoundary& row, const QString& text);
    void ClearBoundaryRow(const FilterBoundary& row);
    void SetFilterFieldLimit(int way);
    // A boundary's value as the filter command takes it (the character's code without
    // FILTER_ENABLED, or the position), or nullopt when its text cannot go out as typed.
    std::optional<std::uint8_t> BoundaryValue(std::size_t boundary, int way) const;

    // Interface and data format
    QComboBox* interfaceList_ = nullptr;   // 1006
    QComboBox* dataFormatList_ = nullptr;  // 1007
    QComboBox* readModeList_ = nullptr;    // 1014
    // Output tracks and end character
    std::array<QCheckBox*, com_page::ids::kTrackOutChecks.size()> trackOutChecks_{};
    std::array<QLineEdit*, 6> sentinelEdits_{};   // 1008 to 1013
    std::array<QLabel*, 3> sentinelRowLabels_{};  // 1034, 1035, 1036
    QComboBox* endCharList_ = nullptr;            // 1018
    QLabel* userEndCharLabel_ = nullptr;          // 1040
    QLineEdit* userEndCharEdit_ = nullptr;        // 1019
    // Buzzer and speed
    QCheckBox* beepOnGoodCheck_ = nullptr;    // 1051
    QCheckBox* beepOnBadCheck_ = nullptr;     // 1052
    QComboBox* beepFrequencyList_ = nullptr;  // 1144
    QComboBox* speedList_ = nullptr;          // 1024
    // Decode modes in decodeMask bit order: ISO, AAMVA, CadMV, RawData, JIS-II
    std::array<QCheckBox*, com_page::ids::kDecodeChecks.size()> decodeChecks_{};
    QLineEdit* deviceIdEdit_ = nullptr;  // 1148
    // Data filter
    QComboBox* filterWayList_ = nullptr;             // 1058
    std::array<QGroupBox*, 3> filterTrackGroups_{};  // 1076, 1077, 1078
    std::array<FilterBoundary, kBoundaryCount> boundaries_{};
    // One printable ASCII character, the form of a boundary in character range.
    QValidator* characterRangeValidator_ = nullptr;

    std::unique_ptr<BlockBinder> binder_;
    DeviceIdSource deviceIdSource_ = DeviceIdSource::Initial;
    // The last read-back's inexact rows and, for a short reply, its length.
    QLabel* readBackNote_ = nullptr;
    std::vector<std::size_t> inexactRows_;
    std::optional<std::size_t> shortReplyLength_;
};

}  // namespace tarsel
