#pragma once

#include <QComboBox>
#include <QSize>
#include <QString>

namespace tarsel {

// A drop-down list of a settings page, sized as Qt sizes its own lists, but measured once.
//
// Qt measures every item of a list to size it: a text layout each, and a list of all the numbers
// a setting takes has hundreds. It measures them twice at start: a list's least size is measured
// apart from its size hint (the same measurement with the same result when no minimum contents
// length is set and the items are the same), and the size hint, measured when the window is laid
// out, is thrown away at the list's first show and measured again (so that items added meanwhile
// count). Here the least size is first taken from the size hint when that measured the items the
// list has, and kept as Qt keeps its own; the size hint's measurement is kept at the first show
// when nothing it depends on has changed since it was taken. Whenever something has, Qt measures
// again as it would.
class DropDownList : public QComboBox {
  public:
    explicit DropDownList(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The list's settings a measurement depends on, besides its items and its font and style
    // (whose changes arrive as events).
    struct Settings {
        QSize iconSize;
        SizeAdjustPolicy policy = AdjustToContentsOnFirstShow;
        int minimumContentsLength = 0;
        QString placeholderText;
        bool editable = false;
        bool frame = true;
        const QAbstractItemModel* model = nullptr;
        int modelColumn = 0;
        bool operator==(const Settings&) const = default;
    };
    Settings CurrentSettings() const;
    void NoteMeasurementAsked() const;
    void NoteItemsChanged() const;
    // Follows the changes of the list's items (again after the list was given other items).
    void WatchModel() const;
    // Whether the size hint, asked for now, is a measurement of the list's present items with
    // its present settings.
    bool SizeHintMeasuresItemsNow() const;
    bool MeasurementStillHolds() const;

    // Whether the size hint was asked for since Qt last threw its measurement away, the settings
    // then, and whether anything it depends on changed after it was first asked for.
    mutable bool asked_ = false;
    mutable Settings settingsWhenAsked_;
    mutable bool changedAfterAsked_ = false;
    mutable const QAbstractItemModel* watchedModel_ = nullptr;
    // The least size once measured (kept until the style changes, as Qt keeps its own).
    mutable QSize leastSize_;
    bool firstShowDone_ = false;
};

}  // namespace tarsel
