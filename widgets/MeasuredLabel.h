#pragma once
// A label that measures its text once for each look it has. The main window repeats
// the same captions and units dozens of times (the count pages hold 140 labels of
// some twenty texts), and Qt lays a label's text out anew for every label, three to
// five times, before the window's first frame.

#include <QLabel>

class MeasuredLabel : public QLabel {
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // What a size depends on: the text, its font and the label's settings.
    struct Look;

private:
    Look look(int question, int width = 0) const;
};
