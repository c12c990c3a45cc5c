#pragma once
// Enter on a focused button presses it, as Space does, in every window: a plain
// window has no default button, and in a dialog the focused button wins over the
// default one.

class QAbstractButton;

void PressOnEnter(QAbstractButton* button);

class QWidget;

// Enter in `field` presses `button` (a dialog's «Принять»), as users expect of a
// form without a default button. An open drop-down takes its Enter first.
void EnterPresses(QWidget* field, QAbstractButton* button);
