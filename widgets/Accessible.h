#pragma once
// Names and descriptions for screen readers, derived from what the eye reads.

class QWidget;

// Gives every control under `window` an accessible name from its caption (the
// label whose buddy it is, or its own text) and a description from its hint
// (tool tip), its unit label and, for a radio button, the question of its group.
// A required field ("Название *") is named without the star and described as
// required. Names set before are kept.
void NameControls(QWidget* window);

// Marks `label` as the caption of `control` (its buddy); returns the label.
class QLabel;
QLabel* CaptionOf(QWidget* control, QLabel* label);
// Marks `label` as the unit of `control` ("чел.", "тыс. руб"); returns the label.
QLabel* UnitOf(QWidget* control, QLabel* label);
