// A profile opened from outside the window: the command line, a file dropped on it.
// Each way must do exactly what "Загрузить" does after its dialog.
#include "Gn/tests/ProfileWindowTest.h"
#include "tests/TestPaths.h"

#include "profile/generated/Version.h"

#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUrl>

namespace {

// Dialog is the reference for the other three. Failure messages print the value as a number: 1 is
// CommandLine, 2 is DropOnWindow, 3 is DropOnField.
enum class Way { Dialog, CommandLine, DropOnWindow, DropOnField };

// What one attempt to load leaves behind, held by value so that two attempts can be compared after
// their windows are gone.
struct Outcome {
    QList<Shown> shown;  // after the dialog, for the dialog's way
    Profile form;
    // The current folder of the process after the attempt. A successful load moves it to the
    // folder of the file.
    QString folder;
};

// The result has no parent and belongs to the caller, who must keep it alive for the whole drag.
QMimeData* FilesMime(const QStringList& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    mime->setText(paths.join(u'\n'));  // file managers also offer the path as text
    return mime;
}

// Sends a whole drag (enter, move, drop) to `target`; whether it was taken.
bool Drag(QWidget* target, const QMimeData* mime)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    // The events live on the stack and hold a bare pointer to `mime`; sendEvent delivers them at
    // once and takes ownership of neither. When the enter event is refused, no move or drop
    // follows, as in a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();  // the load runs once the drop has ended
    return drop.isAccepted();
}

}  // namespace

class OpenFromOutside : public ProfileWindowTest {
protected:
    QString put(const QString& name, const QByteArray& bytes) { return PutFile(dir.filePath(name), bytes); }

    Outcome Run(Way way, const QString& file)
    {
        OpenWindow();
        // A known name in the form shows whether a load replaced it, cleared it or left it alone.
        // Messages caused by the typing are dropped afterwards, so they do not count as part of
        // the load.
        Type(Edit("Ed_name"), QStringLiteral("Прежнее"));
        dialogs.clear();
        // An earlier load may have moved the current folder, and the folder in the outcome must
        // not depend on the order of the runs.
        QDir::setCurrent(dir.path());
        switch (way) {
        case Way::Dialog:
            // The answer has to be in place before the click that asks for it.
            dialogs.openFiles = {file};
            Click(Button("BtnLoadPr"));
            // The other ways show no open dialog, so its entry would make equal outcomes look
            // different.
            if (!dialogs.shown.isEmpty())
                dialogs.shown.removeFirst();  // the dialog itself
            break;
        case Way::CommandLine: w->LoadProfile(file); break;
        case Way::DropOnWindow: EXPECT_TRUE(Drag(w.get(), std::unique_ptr<QMimeData>(FilesMime({file})).get())); break;
        case Way::DropOnField: {
            ShowPage(Page("TabSheet1"));
            // A line edit takes dropped text by itself, and this data offers the path as text too,
            // which makes the field a harder target than the window.
            std::unique_ptr<QMimeData> mime(FilesMime({file}));
            EXPECT_TRUE(Drag(Edit("Ed_opf"), mime.get()));
            EXPECT_EQ(Edit("Ed_opf")->text(), QString());  // the path never lands in the field
            break;
        }
        }
        // The snapshot reads the window, so it is taken before the window is destroyed. The next
        // run opens a new one.
        Outcome out{dialogs.shown, w->snapshot(), QDir::currentPath()};
        w.reset();
        return out;
    }
};

TEST_F(OpenFromOutside, EveryWayDoesWhatTheDialogDoes)
{
    RawProfile good;
    good.sign(3);
    good.text(Cur::Name, "Romashka");
    good.text(Cur::Inn, "1234567894");
    RawProfile v4;
    v4.sign(4);
    // One file that loads and five that do not: too short, plain text, another version, missing,
    // and a folder. The text is 5 * 4000 = 20000 bytes, more than a saved profile, so it is not
    // turned down for being short.
    const QStringList files{
        put(QStringLiteral("где-то/хороший.pf"), good.bytes),
        put(QStringLiteral("где-то/короткий.pf"), QByteArray(100, 'x')),
        put(QStringLiteral("где-то/текст.txt"), QByteArray("text\n").repeated(4000)),
        put(QStringLiteral("где-то/v4.pf"), v4.bytes),
        dir.filePath(QStringLiteral("где-то/нет такого.pf")),
        dir.filePath(QStringLiteral("где-то")),
    };
    for (const QString& file : files) {
        // The dialog runs once for each file, and its outcome is the measure for the three other
        // ways.
        const Outcome expected = Run(Way::Dialog, file);
        for (Way way : {Way::CommandLine, Way::DropOnWindow, Way::DropOnField}) {
            const Outcome got = Run(way, file);
            const std::string what = file.toStdString() + " way " + std::to_string(int(way));
            EXPECT_EQ(got.shown, expected.shown) << what;
            EXPECT_EQ(got.form, expected.form) << what;
            EXPECT_EQ(got.folder, expected.folder) << what;
        }
    }
    // What the dialog's way does, so the comparison above means something.
    const Outcome loaded = Run(Way::CommandLine, files[0]);
    EXPECT_EQ(loaded.form.name, QStringLiteral("Romashka"));
    EXPECT_EQ(loaded.folder, QDir(dir.filePath(QStringLiteral("где-то"))).absolutePath());
    const Outcome rejected = Run(Way::CommandLine, files[2]);
    EXPECT_EQ(rejected.shown, (QList<Shown>{{Shown::Message, QStringLiteral("Файл НЕ ЯВЛЯЕТСЯ ОРГЛИСТ!!")}}));
    EXPECT_EQ(rejected.form.name, QStringLiteral("Прежнее"));
}

TEST_F(OpenFromOutside, DragsThatAreNoOneFileAreNotTaken)
{
    OpenWindow();
    const QString a = put(QStringLiteral("a.pf"), QByteArray(100, 'x'));
    const QString b = put(QStringLiteral("b.pf"), QByteArray(100, 'x'));
    // Both files exist, so the refusal comes from their number.
    std::unique_ptr<QMimeData> two(FilesMime({a, b}));
    EXPECT_FALSE(Drag(w.get(), two.get()));
    QMimeData text;
    text.setText(QStringLiteral("просто текст"));
    EXPECT_FALSE(Drag(w.get(), &text));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.pf"))});
    EXPECT_FALSE(Drag(w.get(), &web));
    // A refused drag is silent: no message appears for any of the three.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// --help and --version need no display: asked before the toolkit starts.
TEST(CommandLine, HelpAndVersionWithoutDisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables Qt has neither a display to connect to nor a platform chosen for it,
    // so the inherited settings of the test run cannot hide an early start of the toolkit.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(v));
    // The output is matched by a part, not in full. In the last case the version request wins
    // although a file name stands before it.
    struct Case {
        QStringList args;
        int status;
        QString out;  // a part of stdout, or of stderr for a failure
    } cases[] = {
        {{QStringLiteral("--help")}, 0, QStringLiteral("Использование: orglist [ФАЙЛ.pf]")},
        {{QStringLiteral("-h")}, 0, QStringLiteral("«Загрузить»")},
        {{QStringLiteral("--version")}, 0, QStringLiteral("orglist " ORGLIST_VERSION "\n")},
        {{QStringLiteral("a.pf"), QStringLiteral("--version")}, 0, QStringLiteral("orglist " ORGLIST_VERSION)},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(BinaryPath(QStringLiteral("orglist")), c.args);
        // waitForFinished is also false when the program did not start. The exit code means
        // nothing then, so the test stops here.
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.status) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(c.out)) << c.args.join(u' ').toStdString();
    }
    // Unknown options and a second file are told on stderr with status 2.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--bogus")}, QStringList{QStringLiteral("a.pf"), QStringLiteral("b.pf")}}) {
        QProcess p;
        QProcessEnvironment offscreen = env;
        // These cases may get as far as the toolkit, so they are given a platform that needs no
        // screen.
        offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(offscreen);
        p.start(BinaryPath(QStringLiteral("orglist")), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("orglist: ")))
            << args.join(u' ').toStdString();
    }
}
