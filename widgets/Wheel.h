#pragma once
// The mouse wheel changes a list's or a date's value only in the control that has the
// keyboard focus: turned over any other, it scrolls what holds the control, and it
// never takes the focus (a leave rule would run on a mere scroll).

class QWidget;

// For one combo box or spin box (a date field).
void WheelOnlyWithFocus(QWidget* control);

// For every combo box and spin box inside `window`.
void WheelOnlyWithFocusIn(QWidget* window);
