#include "widgets/Buttons.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace {

bool IsPlainEnter(const QKeyEvent* ke)
{
    return (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
           !(ke->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier));
}

class EnterOnButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        if (!IsPlainEnter(static_cast<QKeyEvent*>(event)))
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->isEnabled())
            button->click();
        return true;
    }
};

class EnterInField : public QObject {
public:
    EnterInField(QWidget* field, QAbstractButton* button) : QObject(field), button_(button) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !IsPlainEnter(static_cast<QKeyEvent*>(event)))
            return false;
        if (button_->isEnabled())
            button_->click();
        return true;
    }

private:
    QAbstractButton* button_;
};

}  // namespace

void EnterPresses(QWidget* field, QAbstractButton* button)
{
    field->installEventFilter(new EnterInField(field, button));
}

void PressOnEnter(QAbstractButton* button) { button->installEventFilter(new EnterOnButton(button)); }
