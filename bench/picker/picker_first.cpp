// picker_first: the activity-code picker's first opening in a fresh process, from
// the click to its first paint, as a user meets it after starting the program: over
// the main window, which has painted (and so read the system's fonts) already.
// Prints "first <ms>".

#include "Gn/TFrmGn.h"
#include "bench/picker/SilentDialogs.h"
#include "okv_kds/TFrm_okv.h"
#include "tests/UsersLocale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    UseUsersLocale();
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    TFrmGn main(dialogs);
    main.show();
    QApplication::processEvents();
    (void)main.grab();

    QElapsedTimer t;
    t.start();
    TFrm_okv picker(dialogs, QStringLiteral("01.11.1"), &main);
    picker.show();
    QApplication::processEvents();
    const QImage painted = picker.grab().toImage();
    std::printf("first %s\n", QByteArray::number(double(t.nsecsElapsed()) / 1e6, 'f', 2).constData());
    return painted.isNull() ? 1 : 0;
}
