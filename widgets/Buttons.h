#pragma once
// Enter on a focused button presses it, as Space does, in every window: a plain
// window has no default button, and in a dialog the focused button wins over the
// default one.

class QAbstractButton;

void PressOnEnter(QAbstractButton* button);
