#include "widgets/Wheel.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>

namespace {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || static_cast<QWidget*>(watched)->hasFocus())
            return false;
        event->ignore();  // handed on to the parent: the page scrolls
        return true;
    }
};

}  // namespace

void WheelOnlyWithFocus(QWidget* control)
{
    if (control->property("wheelGuarded").toBool())
        return;
    control->setProperty("wheelGuarded", true);
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelGuard(control));
}

void WheelOnlyWithFocusIn(QWidget* window)
{
    for (QComboBox* c : window->findChildren<QComboBox*>())
        WheelOnlyWithFocus(c);
    for (QAbstractSpinBox* s : window->findChildren<QAbstractSpinBox*>())
        WheelOnlyWithFocus(s);
}
