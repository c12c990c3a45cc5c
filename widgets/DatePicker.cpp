#include "widgets/DatePicker.h"

#include "widgets/Wheel.h"

#include <QLineEdit>
#include <QMouseEvent>

DatePicker::DatePicker(const QString& name, QWidget* parent) : QDateEdit(parent)
{
    setObjectName(name);
    setCalendarPopup(true);
    setDisplayFormat(DateText().format());
    setMinimumDate(QDate(1900, 1, 1));
    WheelOnlyWithFocus(this);
    lineEdit()->installEventFilter(this);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // After the line edit has placed its cursor, and only for a plain click: a drag
    // or a double click selects as they always do.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
    return QDateEdit::eventFilter(watched, event);
}
