// bench_save PROFILE.pf PROGRAM_FOLDER [CLICKS]
// The window's "Сохранить" as a user meets it: the profile loaded through
// "Загрузить", then the first click of the process timed (after the warm-up the
// program runs once its window shows; none with ORGLIST_NO_WARM_UP set), then
// CLICKS more.
// Prints "first <ms>" and "click <median ms>".

#include "Gn/TFrmGn.h"
#include "report/Report.h"
#include "tests/ScriptedDialogs.h"
#include "tests/UsersLocale.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    UseUsersLocale();
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_save PROFILE.pf PROGRAM_FOLDER [CLICKS]\n");
        return 2;
    }
    const QString profile = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int clicks = argc > 3 ? std::max(1, atoi(argv[3])) : 20;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());  // the window saves into the current folder

    ScriptedDialogs dialogs;
    TFrmGn w(dialogs);
    w.ProgramFolder = QString::fromLocal8Bit(argv[2]);
    w.show();
    QApplication::processEvents();
    // As the program does: the report warmed up while the user reads the window.
    QTest::qWait(kReportWarmUpMs);
    if (!qEnvironmentVariableIsSet("ORGLIST_NO_WARM_UP"))  // what the warm-up saves the first click
        WarmUpReport(w.ProgramFolder);
    dialogs.openFiles = {profile};
    QPushButton* load = w.findChild<QPushButton*>(QStringLiteral("BtnLoadPr"));
    QPushButton* save = w.findChild<QPushButton*>(QStringLiteral("BtnSavePr"));
    if (!load || !save) {
        std::fprintf(stderr, "no buttons BtnLoadPr, BtnSavePr\n");
        return 1;
    }
    load->click();

    auto timedClick = [&] {
        dialogs.clear();
        QElapsedTimer t;
        t.start();
        save->click();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (dialogs.shown.isEmpty() || !dialogs.shown.last().text.startsWith(QStringLiteral("Сохранен файл"))) {
            std::fprintf(stderr, "not saved: %s\n", qUtf8Printable(dialogs.texts().join(u'|')));
            std::exit(1);
        }
        return ms;
    };
    std::printf("first %s\n", QByteArray::number(timedClick(), 'f', 2).constData());
    std::vector<double> times;
    times.reserve(size_t(clicks));
    for (int i = 0; i < clicks; ++i)
        times.push_back(timedClick());
    std::sort(times.begin(), times.end());
    std::printf("click %s\n", QByteArray::number(times[times.size() / 2], 'f', 2).constData());
    return 0;
}
