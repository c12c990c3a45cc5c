// picker_first: the activity-code picker's first opening in a fresh process, from
// the click to its first paint, as a user meets it after starting the program.
// Prints "first <ms>".

#include "TFrm_okv.h"
#include "UserDialogs.h"
#include "UsersLocale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

struct SilentDialogs : UserDialogs {
    void message(const QString&) override {}
    bool question(const QString&) override { return true; }
    void error(const QString&) override {}
    std::optional<QString> chooseFileToOpen(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    UseUsersLocale();
    QApplication app(argc, argv);
    // A window is up already, as the main window is when the picker is asked for.
    QWidget main;
    main.resize(400, 300);
    main.show();
    QApplication::processEvents();

    SilentDialogs dialogs;
    QElapsedTimer t;
    t.start();
    TFrm_okv picker(dialogs, QStringLiteral("01.11.1"));
    picker.show();
    QApplication::processEvents();
    const QImage painted = picker.grab().toImage();
    std::printf("first %s\n", QByteArray::number(double(t.nsecsElapsed()) / 1e6, 'f', 2).constData());
    return painted.isNull() ? 1 : 0;
}
