#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "app/colours.h"
#include "app/ui_language.h"
#include "profile/profile.h"
#include "protocol/data_reports.h"

namespace tarsel {

class CTarselDemoDlg;

// Base of the five pages in the main window's tab control. A page keeps a pointer to the main
// window for its whole life and reads the reader handle, the language and the status line
// through it. Its controls are looked up by ID within the page only.
class CPage : public QWidget {
    Q_OBJECT

  public:
    CPage(CTarselDemoDlg* mainWindow, QWidget* parent);

    CTarselDemoDlg* MainWindow() const { return mainWindow_; }

    // Sets the page's captions from its own table and refills its language-dependent lists.
    // The main window calls it for every page on each language switch.
    virtual void ApplyTexts(UiLanguage language) = 0;

    // Fills the page with the colour and repaints it at once.
    void SetBackgroundColour(ColourValue colour);
    // The colour last set, or nullopt while the page still has the default background.
    std::optional<ColourValue> BackgroundColour() const { return background_; }

    // --- Settings profiles --------------------------------------------------------------------
    // A page whose controls show one of the reader's settings blocks keeps that block in a
    // profile; the other pages keep nothing, which is what these defaults do.
    //
    // Puts the block the controls make into profile. When they make none, says why as the page's
    // own apply-all would (with the page brought to the front) and returns false.
    virtual bool CollectProfileBlock(Profile& profile);
    // Shows the page's block of profile in the controls, sending nothing to the reader.
    virtual void ShowProfileBlock(const Profile& profile);

  protected:
    // Selects the page's tab, so that a message about its fields is read beside them.
    void BringToFront();

  private:
    CTarselDemoDlg* mainWindow_;
    std::optional<ColourValue> background_;
};

// The swipe test page as the listening worker sees it.
class SwipeTestPageBase : public CPage {
    Q_OBJECT

  public:
    using CPage::CPage;
    // Shows one swipe and counts it. Runs on the user-interface thread after the page has been
    // brought to the front.
    virtual void ShowSwipe(const SwipeReport& report) = 0;
};

// The iButton page as the listening worker sees it.
class IButtonPageBase : public CPage {
    Q_OBJECT

  public:
    using CPage::CPage;
    // Shows one iButton number (count bytes). Runs on the user-interface thread after the page
    // has been brought to the front; removal notices never reach it.
    virtual void ShowIButtonNumber(std::uint8_t count, std::span<const std::uint8_t> bytes) = 0;
};

// Start and end sentinel of tracks 1, 2 and 3, in that order.
using TrackSentinels = std::array<std::uint8_t, 6>;
inline constexpr TrackSentinels kDefaultTrackSentinels = {'%', '?', ';', '?', '+', '?'};
// The page's controls that show the sentinels, in TrackSentinels order.
inline constexpr std::array<const char*, 6> kTrackSentinelControls = {"1235", "1236", "1239",
                                                                      "1240", "1243", "1244"};

// The keyboard-mode test page as the main window sees it: it receives the sentinels each time
// the page is selected.
class KeyboardTestPageBase : public CPage {
    Q_OBJECT

  public:
    using CPage::CPage;

    // Stores the sentinels and writes each as a one-character text into its control.
    void SetTrackSentinels(const TrackSentinels& sentinels);
    const TrackSentinels& GetTrackSentinels() const { return trackSentinels_; }

  private:
    TrackSentinels trackSentinels_ = kDefaultTrackSentinels;
};

// Builds one page as a child of parent.
template <typename Page>
using PageBuilder = std::function<Page*(CTarselDemoDlg& mainWindow, QWidget* parent)>;

// The five pages in the order the main window creates them (which is also the order their
// texts are applied in). Each is a child of the parent given to the factory.
//
// A page may be left null with a builder instead: the main window then builds it when it first
// needs it (its tab is selected, data arrives for it, a profile is saved or loaded, or the page
// is asked for), in the language of that moment, so that the start builds only the page shown.
struct MainWindowPages {
    CPage* msrSettings = nullptr;                  // CComDlg, tab 0
    CPage* console = nullptr;                      // CDebugDlg, tab 3
    SwipeTestPageBase* swipeTest = nullptr;        // CReadDlg, tab 1
    IButtonPageBase* iButton = nullptr;            // CIBtnDlg, tab 2
    KeyboardTestPageBase* keyboardTest = nullptr;  // CHidTestDlg, tab 4

    PageBuilder<CPage> buildConsole;
    PageBuilder<SwipeTestPageBase> buildSwipeTest;
    PageBuilder<IButtonPageBase> buildIButton;
    PageBuilder<KeyboardTestPageBase> buildKeyboardTest;

    // Shows the device selection dialog (CHidListDlg) modally over the main window and returns
    // when it has closed; ConnectReader runs it when a reader type has several interfaces. It
    // lives with the pages for the same reason they come from a factory. Empty: no dialog.
    std::function<void()> showDeviceSelection;
};

// Builds the pages for a main window. The pages live above the application shell, so the shell
// is handed this factory instead of knowing the page classes.
using PageFactory = std::function<MainWindowPages(CTarselDemoDlg& mainWindow, QWidget* parent)>;

}  // namespace tarsel
