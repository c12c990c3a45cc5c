#pragma once
// The font of every window of the program: the system's face at 9 points, so that
// the main window, its dialogs and the picker read alike.

#include <QFont>

QFont WindowFont();

class QWidget;

// A dialog no larger than the free area of its parent's screen.
void FitScreen(QWidget* dialog);
