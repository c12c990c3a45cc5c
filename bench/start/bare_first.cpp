// bare_first: the floor for window_first, a bare Qt window (bare_first WIDTH HEIGHT);
// with TEXT, the same window showing one line of it, the floor of any window with
// text in it (the font database and the first font are its cost).
#include "bench/start/FirstFrame.h"
#include "tests/UsersLocale.h"

#include <QLabel>

int main(int argc, char** argv)
{
    UseUsersLocale();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(argc > 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 800,
                  argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 600);
    if (argc > 3)
        new QLabel(QString::fromLocal8Bit(argv[3]), &window);
    FirstFrame frame(window);
    window.show();
    return app.exec();
}
