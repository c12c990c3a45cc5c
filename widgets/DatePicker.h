#pragma once
// A date field in the profile's date format with a drop-down calendar. Tab leaves it
// like any other field instead of stepping through day, month and year.

#include "DateText.h"

#include <QDateEdit>

class DatePicker : public QDateEdit {
public:
    explicit DatePicker(const QString& name, QWidget* parent = nullptr) : QDateEdit(parent)
    {
        setObjectName(name);
        setCalendarPopup(true);
        setDisplayFormat(DateText().format());
        setMinimumDate(QDate(1900, 1, 1));
    }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
