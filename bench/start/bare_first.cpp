// bare_first: the floor for window_first, a bare Qt window (bare_first WIDTH HEIGHT).
#include "bench/start/FirstFrame.h"
#include "tests/UsersLocale.h"

int main(int argc, char** argv)
{
    UseUsersLocale();
    QApplication app(argc, argv);
    QWidget window;
    window.resize(argc > 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 800,
                  argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 600);
    FirstFrame frame(window);
    window.show();
    return app.exec();
}
