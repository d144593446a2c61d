#include "app/drop_down_list.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QShowEvent>

namespace tarsel {

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
    WatchModel();
}

QSize DropDownList::sizeHint() const {
    const QSize hint = QComboBox::sizeHint();
    NoteMeasurementAsked();
    return hint;
}

QSize DropDownList::minimumSizeHint() const {
    // Qt measures a list's least size when first asked and keeps it until the style changes,
    // whatever changes meanwhile (items, font): a list laid out before a language gave it its
    // items keeps the least size of its earlier items, and the page's layout with it. Kept the
    // same way here; only the first measurement is the size hint's when that measured the same
    // items with the same settings (with a minimum contents length Qt measures from that length).
    if (!leastSize_.isValid()) {
        const bool sameMeasurement = minimumContentsLength() == 0 && SizeHintMeasuresItemsNow();
        leastSize_ = sameMeasurement ? sizeHint() : QComboBox::minimumSizeHint();
    }
    return leastSize_;
}

void DropDownList::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    // Qt throws its measurement away on these and takes it anew when next asked.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        asked_ = false;
        changedAfterAsked_ = false;
    }
    // Its least size only on a change of style.
    if (event->type() == QEvent::StyleChange) leastSize_ = QSize();
}

void DropDownList::showEvent(QShowEvent* event) {
    if (firstShowDone_ || MeasurementStillHolds()) {
        // Qt's own first-show handling would only throw the measurement away; after the first
        // show it does nothing but what every widget does.
        firstShowDone_ = true;
        QWidget::showEvent(event);
        return;
    }
    firstShowDone_ = true;
    QComboBox::showEvent(event);
}

DropDownList::Settings DropDownList::CurrentSettings() const {
    return {iconSize(),        sizeAdjustPolicy(), minimumContentsLength(),
            placeholderText(), isEditable(),       hasFrame(),
            model(),           modelColumn()};
}

void DropDownList::NoteMeasurementAsked() const {
    // Other items (a model of their own) are one of the settings, and watched from now on.
    WatchModel();
    const Settings now = CurrentSettings();
    if (asked_ && now != settingsWhenAsked_) changedAfterAsked_ = true;
    asked_ = true;
    settingsWhenAsked_ = now;
}

void DropDownList::NoteItemsChanged() const {
    if (asked_) changedAfterAsked_ = true;
}

void DropDownList::WatchModel() const {
    const QAbstractItemModel* items = model();
    if (items == watchedModel_) return;
    watchedModel_ = items;
    const auto changed = [this] { NoteItemsChanged(); };
    connect(items, &QAbstractItemModel::rowsInserted, this, changed);
    connect(items, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(items, &QAbstractItemModel::rowsMoved, this, changed);
    connect(items, &QAbstractItemModel::dataChanged, this, changed);
    connect(items, &QAbstractItemModel::modelReset, this, changed);
    connect(items, &QAbstractItemModel::layoutChanged, this, changed);
}

bool DropDownList::SizeHintMeasuresItemsNow() const {
    // Never taken yet: asking for it takes it now.
    if (!asked_) return true;
    return !changedAfterAsked_ && CurrentSettings() == settingsWhenAsked_;
}

bool DropDownList::MeasurementStillHolds() const {
    // Only the default policy measures again at the first show; the measurement holds when it
    // was taken and nothing it depends on changed afterwards.
    return sizeAdjustPolicy() == AdjustToContentsOnFirstShow && asked_ &&
           SizeHintMeasuresItemsNow();
}

}  // namespace tarsel
