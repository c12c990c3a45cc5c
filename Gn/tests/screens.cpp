// Saves a picture of every page of the main window and of both list dialogs:
//   gn_screens <folder>            pages and dialogs of a window made here
//   gn_screens <folder> --screen   the whole screen, e.g. with the program running
#include "Gn/TFrmGn.h"
#include "Kontakt/TFrmKontakt.h"
#include "Sotr/TFrmSotr.h"
#include "okv_kds/TFrm_okv.h"
#include "tests/ScriptedDialogs.h"
#include "tests/UsersLocale.h"
#include "widgets/StringGrid.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

namespace {
// A control of the window by its objectName; the pictures are worthless without it.
template <class T>
T* Find(const QWidget& window, const char* name)
{
    T* c = window.findChild<T*>(QLatin1String(name));
    // qFatal ends the process, so callers use the result without a null check.
    if (!c)
        qFatal("no control %s", name);
    return c;
}

void Save(QWidget* w, const QString& folder, const QString& name)
{
    // Runs the event loop for a moment so that pending layout and painting finish before the grab.
    QTest::qWait(50);
    w->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
}  // namespace

int main(int argc, char* argv[])
{
    UseUsersLocale();  // the pictures show what users see
    QApplication app(argc, argv);
    InstallRussianTranslations();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    // Saving an image creates no directories, so missing ones, parents included, are made first.
    QDir().mkpath(folder);
    // The QByteArray makes == compare the text; two plain char pointers would compare addresses.
    if (argc > 2 && QByteArray(argv[2]) == "--screen") {
        // Window id 0 stands for the whole screen. This happens before any window is made here, so
        // the picture holds only what was already on display.
        QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("screen.png")));
        return 0;
    }
    ScriptedDialogs dialogs;
    TFrmGn w(dialogs);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return 1;
    const QStringList kont{QStringLiteral("Телефон"), QStringLiteral("8 (34922) 3-00-00"),
                           QStringLiteral("Электронная почта"), QStringLiteral("info@example.ru")};
    // kont holds type and data in turn: i = 0 gives the telephone row, i = 2 the e-mail row. The
    // row count read before growing the grid is the index of the new row.
    for (int i = 0; i < kont.size(); i += 2) {
        const int r = Find<StringGrid>(w, "StrGridKont")->rowCount();
        Find<StringGrid>(w, "StrGridKont")->setRows(r + 1);
        Find<StringGrid>(w, "StrGridKont")->setCell(0, r, kont[i]);
        Find<StringGrid>(w, "StrGridKont")->setCell(1, r, kont[i + 1]);
    }
    // Makes row 1 exist, which is filled below and later handed to TFrmSotr for editing.
    Find<StringGrid>(w, "StrGridSOT")->setRows(2);
    const QStringList sotr{QStringLiteral("Специалист по охране труда"), QStringLiteral("Иванов И. И."),
                           QStringLiteral("123-45"), QStringLiteral("03.06.2014"), QStringLiteral("Учебный центр")};
    for (int c = 0; c < 5; ++c)
        Find<StringGrid>(w, "StrGridSOT")->setCell(c, 1, sotr[c]);
    // File names count from one: tab index 0 is saved as page1.png.
    for (int i = 0; i < Find<QTabWidget>(w, "PCtrl")->count(); ++i) {
        Find<QTabWidget>(w, "PCtrl")->setCurrentIndex(i);
        Save(&w, folder, QStringLiteral("page%1").arg(i + 1));
    }
    {
        // show() returns at once, where exec() would wait for a user. The block destroys each
        // dialog before the next one opens.
        TFrmKontakt k(*Find<StringGrid>(w, "StrGridKont"), GridRow::Edit(1), &w);
        k.show();
        Save(&k, folder, QStringLiteral("kontakt"));
    }
    {
        TFrmSotr s(*Find<StringGrid>(w, "StrGridSOT"), GridRow::Edit(1), dialogs, &w);
        s.show();
        Save(&s, folder, QStringLiteral("sotr"));
    }
    {
        TFrm_okv picker(dialogs, QStringLiteral("01.11.11"), &w);
        picker.show();
        picker.activateWindow();
        // Activation can give a field the focus and select its text, so the highlight is removed
        // only after it. If activation times out, the picture is still taken.
        if (QTest::qWaitForWindowActive(&picker))
            picker.findChild<QLineEdit*>(QStringLiteral("edt_eh_locate"))->deselect();
        Save(&picker, folder, QStringLiteral("picker"));
    }
    return 0;
}
