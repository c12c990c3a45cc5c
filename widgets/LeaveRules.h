#pragma once
// Leave rules: a rule runs when the focus moves from inside its control to another
// control of the same window. A dialog or another program taking the focus is no
// leave; coming back from one, the control that last had the focus is the one left.
// A button clicked away from a control whose rule shows a message still does its
// action after the message.

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <functional>

class LeaveRules : public QObject {
public:
    explicit LeaveRules(QWidget* window);

    // Rules run in the order they were added when one move leaves several controls.
    void add(QWidget* control, std::function<void()> rule);

private:
    void focusChanged(QWidget* old, QWidget* now);
    static void finishClick(QWidget* target);

    QWidget* window_;
    QList<QPair<QWidget*, std::function<void()>>> rules_;
    QPointer<QWidget> lastFocus_;  // the control of the window that has or last had the focus
};
