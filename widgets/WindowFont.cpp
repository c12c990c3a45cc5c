#include "widgets/WindowFont.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

QFont WindowFont()
{
    QFont f = QApplication::font();
    f.setPointSizeF(9);
    return f;
}

void FitScreen(QWidget* dialog)
{
    const QWidget* parent = dialog->parentWidget();
    const QScreen* s = parent ? parent->screen() : dialog->screen();
    if (!s)
        return;
    // Room for a title bar and borders.
    const QSize room = s->availableGeometry().size() - QSize(16, 40);
    dialog->resize(dialog->size().boundedTo(room).expandedTo(dialog->minimumSizeHint().boundedTo(room)));
}
