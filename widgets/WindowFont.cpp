#include "WindowFont.h"

#include <QApplication>

QFont WindowFont()
{
    QFont f = QApplication::font();
    f.setPointSizeF(9);
    return f;
}
