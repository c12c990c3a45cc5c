#pragma once
// A date field in the profile's date format with a drop-down calendar. Tab leaves it
// like any other field instead of stepping through day, month and year. A click
// selects the day, month or year under the pointer, as Windows' date field does, so
// that digits typed next replace it.

#include "profile/DateText.h"

#include <QDateEdit>

class DatePicker : public QDateEdit {
public:
    explicit DatePicker(const QString& name, QWidget* parent = nullptr);

protected:
    // Tab leaves the picker, as it leaves Windows' own, instead of going to the date's
    // next section: QDateTimeEdit's step is passed over on purpose.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    bool eventFilter(QObject* watched, QEvent* event) override;
};
