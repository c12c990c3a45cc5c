// A clerk's day at the window, through the window system: clicks and keys go to the
// window as the platform delivers them, the message boxes are Qt's own, and the
// screen is whatever the run has (ctest also runs this suite on screens of 1366×768
// and 1280×720 at 100 to 200 %).

#include "Gn/tests/ProfileWindowTest.h"

#include <QAbstractSpinBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

namespace {

QPoint CentreIn(QWidget* window, QWidget* control, QPoint at = {-1, -1})
{
    return control->mapTo(window, at.x() < 0 ? control->rect().center() : at);
}

// A wheel turn over `control`, delivered as the window system does: to the widget
// under the pointer, then up to its parents while nobody takes it.
void Wheel(QWidget* control, int steps)
{
    QWheelEvent e(QPointF(control->rect().center()), QPointF(control->mapToGlobal(control->rect().center())), QPoint(),
                  QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &e);
}

// The system's viewer: takes the files the program opens.
class Viewer : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl& url) { opened << url; }
};

// Lets the event loop run until `done` holds, for `ms` at most; whether it holds.
bool WaitFor(const std::function<bool()>& done, int ms = 1000)
{
    for (int i = 0; i < ms / 10 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

// OK clicked in a message box, through its window.
void CloseBox(QDialog* box)
{
    auto* ok = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok) : nullptr;
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, ok->mapTo(box, ok->rect().center()));
}

class Clerk : public ProfileWindowTest {
protected:
    // The window as the program makes it: Qt's message boxes.
    void OpenReal()
    {
        Clock::set(QDateTime(today, QTime(9, 30)));
        w = std::make_unique<TFrmGn>();
        w->ProgramFolder = BinaryDir();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }

    QWindow* Win() const { return w->windowHandle(); }

    // The control brought into view as the clerk does: its page shown, scrolled to it.
    void Reveal(QWidget* control)
    {
        if (!control->isVisible())
            ShowPage(PageOf(control));
        QApplication::processEvents();  // the page laid out
        for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                const QRect r(control->mapTo(scroll->widget(), QPoint()), control->size());
                scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2, r.height() / 2);
            }
        QApplication::processEvents();
    }

    // A click at the middle of a control, through the window.
    void ClickThrough(QWidget* control)
    {
        Reveal(control);
        QTest::mouseClick(Win(), Qt::LeftButton, {}, CentreIn(w.get(), control));
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}, const QString& text = {})
    {
        QTest::sendKeyEvent(QTest::Click, QGuiApplication::focusWindow(), key, text, mods);
    }

    // The focus as a click in it leaves it (no picker, no dialog).
    void Put(QWidget* control)
    {
        if (!w->isActiveWindow()) {  // back from a dialog
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        if (!control->isVisible())
            ShowPage(PageOf(control));
        control->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(control->hasFocus());
    }
};

// A button clicked away from a field whose leave check warns still does its action
// once the warning is closed: the mouse was let go while the warning stood.
TEST_F(Clerk, AClickAfterALeaveWarningStillActs)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* button;
        int pageAfter;
    };
    const Case cases[] = {
        {"staff", [this] { Click(Radio("RGrpSot")->item(1)); }, "BitBtn5", 2},
        {"inn",
         [this] {
             Put(Edit("Ed_inn"));
             TypeText(Edit("Ed_inn"), QStringLiteral("123"));
         },
         "BitBtn5", 1},
        {"injured",
         [this] {
             Put(Edit("Ed1den_Dead"));
             Edit("Ed1den_Dead")->setText(QStringLiteral("2"));
         },
         "BitBtn4", 1},
        {"okved", [this] { Put(Edit("Ed_okved")); }, "BitBtn5", 1},
    };
    for (const Case& c : cases) {
        OpenReal();
        c.prepare();
        QPushButton* button = Button(c.button);
        const QPoint at = CentreIn(w.get(), button);
        int warnings = 0;
        WhenDialogOpens([&](QDialog* box) {
            ++warnings;
            QTest::mouseRelease(Win(), Qt::LeftButton, {}, at);  // goes nowhere: the box is modal
            CloseBox(box);
        });
        QTest::mousePress(Win(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(WaitFor([&] { return Tabs()->currentIndex() == c.pageAfter; })) << c.what;
        EXPECT_EQ(warnings, 1) << c.what;
        // Where the clerk sent it, once the window is active again.
        EXPECT_EQ(w->focusWidget(), button) << c.what;
        EXPECT_FALSE(button->isDown()) << c.what;
        // The mouse let go later (no release reached the button): no second action.
        QTest::mouseRelease(Win(), Qt::LeftButton, {}, at);
        QTest::qWait(20);
        EXPECT_EQ(Tabs()->currentIndex(), c.pageAfter) << c.what;
        TearDown();
    }
}

// A single click in a date selects the day, month or year under the pointer, and the
// digits typed next replace it.
TEST_F(Clerk, ADateTakesTypingAfterOneClick)
{
    Open();
    QDateEdit* date = DateEdit("DTPrikaza");
    Reveal(date);
    date->setDate(QDate(2024, 3, 15));
    QLineEdit* line = date->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // Where the text shows its first and its fourth character (the day and the month).
    for (const auto& [pos, typed, expected] :
         {std::tuple{1, "07", QDate(2024, 3, 7)}, std::tuple{4, "11", QDate(2024, 11, 7)}}) {
        line->setCursorPosition(pos);
        const QPoint at = line->mapTo(w.get(), line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
        QTest::mouseClick(Win(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(date->hasFocus()) << (w->childAt(at) ? w->childAt(at)->objectName().toStdString() : "none") << " "
                                      << at.x() << "," << at.y() << " " << w->width() << "x" << w->height();
        for (const char* d = typed; *d; ++d)
            Key(Qt::Key(Qt::Key_0 + (*d - '0')), {}, QString(QLatin1Char(*d)));
        EXPECT_EQ(date->date(), expected);
    }
}

// The wheel turned over a district or a date that has no focus changes nothing and
// moves no focus (so no leave check runs); in the control with the focus it chooses.
TEST_F(Clerk, TheWheelChangesOnlyTheFocusedControl)
{
    Open();
    Put(Edit("Ed_inn"));
    TypeText(Edit("Ed_inn"), QStringLiteral("12"));
    QComboBox* district = Combo("CombRn");
    Wheel(district, -1);
    EXPECT_EQ(district->currentIndex(), 0);
    EXPECT_TRUE(Edit("Ed_inn")->hasFocus());
    EXPECT_TRUE(dialogs.shown.isEmpty());

    QDateEdit* date = DateEdit("DTDUR");
    ShowPage(PageOf(date));
    Put(Edit("Edsrsp"));
    const QDate before = date->date();
    Wheel(date, 1);
    EXPECT_EQ(date->date(), before);
    EXPECT_TRUE(Edit("Edsrsp")->hasFocus());

    // With the focus, the wheel chooses.
    Put(district);
    Wheel(district, -1);
    EXPECT_EQ(district->currentIndex(), 1);
    Put(date);
    Wheel(date, 1);
    EXPECT_NE(date->date(), before);
}

// At start the clerk types into the first field of the first page.
TEST_F(Clerk, StartsInTheFirstField)
{
    Open();
    EXPECT_EQ(QApplication::focusWidget(), Edit("Ed_opf"));
    Key(Qt::Key_O, {}, QStringLiteral("О"));
    EXPECT_EQ(Edit("Ed_opf")->text(), QStringLiteral("О"));
}

// On every page, at this screen and scale: the window within the screen's free area,
// the buttons underneath in full view, every control reached by Tab shown, every
// caption whole. In the window's font and in Windows' own where the system has them.
TEST_F(Clerk, EveryPageFitsTheScreen)
{
    // Windows' own faces where the system has them, else wine's look-alikes of them.
    QStringList families{QString()};
    const struct {
        const char* family;
        QStringList wineFiles;
    } faces[] = {{"Segoe UI", {}},
                 {"Tahoma", {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}},
                 {"MS Sans Serif", {QStringLiteral("ms_sans_serif.ttf")}}};
    for (const auto& face : faces) {
        for (const QString& file : face.wineFiles)
            if (!QFontDatabase::hasFamily(QLatin1String(face.family)))
                QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/") + file);
        if (QFontDatabase::hasFamily(QLatin1String(face.family)))
            families << QLatin1String(face.family);
    }
    const QFont appFont = QApplication::font();
    for (const QString& family : families) {
        if (!family.isEmpty()) {
            QFont f = appFont;
            f.setFamily(family);
            QApplication::setFont(f);
        }
        Open();
        // A window manager frames and moves the window when it gets to it; a busy machine
        // takes its time.
        WaitFor([&] { return w->screen()->availableGeometry().contains(w->frameGeometry()); }, 5000);
        const QRect free = w->screen()->availableGeometry();
        const std::string where = QStringLiteral("%1 at %2 dpi on %3×%4")
                                      .arg(family.isEmpty() ? w->font().family() : family)
                                      .arg(w->screen()->logicalDotsPerInch())
                                      .arg(w->screen()->geometry().width())
                                      .arg(w->screen()->geometry().height())
                                      .toStdString();
        EXPECT_TRUE(free.contains(w->frameGeometry())) << where;
        for (const char* b : {"BitBtn4", "BitBtn5", "BtnLoadPr", "BtnSavePr", "BtnOpenReport", "BtnClose"}) {
            QWidget* button = Button(b);
            EXPECT_TRUE(button->isVisible()) << b << " " << where;
            EXPECT_TRUE(w->rect().contains(QRect(button->mapTo(w.get(), QPoint()), button->size())))
                << b << " " << where;
            EXPECT_GE(button->width(), button->sizeHint().width()) << b << " " << where;
        }
        WhenDialogOpens([](QDialog* d) { d->reject(); });  // the picker, as Tab passes the code
        for (int i = 0; i < Tabs()->count(); ++i) {
            QWidget* page = Tabs()->widget(i);
            ShowPage(page);
            auto* scroll = page->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_NE(scroll, nullptr);
            QApplication::processEvents();
            // Captions whole: each as tall as its text needs at the width it got.
            for (QLabel* l : scroll->widget()->findChildren<QLabel*>()) {
                if (!l->isVisible())
                    continue;
                const int needed = l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
                EXPECT_GE(l->height(), needed) << l->text().toStdString() << " " << where;
                if (!l->wordWrap()) {
                    EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString() << " " << where;
                }
            }
            for (QAbstractButton* b : scroll->widget()->findChildren<QAbstractButton*>()) {
                if (b->isVisible() && !b->text().isEmpty()) {
                    EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " " << where;
                }
            }
            // Tab from the page's first control through all of it: each shown in full.
            QWidget* first = nullptr;
            for (QWidget* c = Tabs()->tabBar()->nextInFocusChain(); c != Tabs()->tabBar(); c = c->nextInFocusChain())
                if (page->isAncestorOf(c) && c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) {
                    first = c;
                    break;
                }
            ASSERT_NE(first, nullptr);
            Put(first);
            for (int guard = 0; guard < 100 && page->isAncestorOf(QApplication::focusWidget()); ++guard) {
                QWidget* f = QApplication::focusWidget();
                if (w->isActiveWindow()) {
                    // Whole where the page has room for it, else at least in part.
                    const QRect shown(f->mapTo(scroll->viewport(), QPoint()), f->size());
                    const QRect view = scroll->viewport()->rect();
                    const bool fits = f->width() <= view.width() && f->height() <= view.height();
                    EXPECT_TRUE(fits ? view.contains(shown) : view.intersects(shown))
                        << f->objectName().toStdString() << " " << where;
                }
                if (!w->isActiveWindow()) {
                    w->activateWindow();
                    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
                }
                Key(Qt::Key_Tab);
                if (QApplication::focusWidget() == f)
                    break;
            }
        }
        TearDown();
        dialogs.shown.clear();
    }
    QApplication::setFont(appFont);
}

// "Открыть отчёт": after "Сохранить" in the tab order, off until a save has written
// its PDF, then that PDF in the system's viewer.
TEST_F(Clerk, OpensTheReportOfTheLastSave)
{
    Viewer viewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "open");
    OpenWindow();
    QPushButton* open = Button("BtnOpenReport");
    EXPECT_FALSE(open->isEnabled());
    Put(Button("BtnSavePr"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Button("BtnLoadPr"));  // passed over while off
    FillEverything();
    ClickThrough(Button("BtnSavePr"));
    ASSERT_TRUE(open->isEnabled());
    const QStringList pdfs = QDir(dir.path()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = QDir(dir.path()).filePath(pdfs.first());
    Put(Button("BtnSavePr"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), open);
    Key(Qt::Key_Space, {}, QStringLiteral(" "));
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_EQ(viewer.opened.first(), QUrl::fromLocalFile(pdf));
    EXPECT_TRUE(QFileInfo(pdf).isFile());
    // The PDF gone: a message instead, and the button off.
    ASSERT_TRUE(QFile::remove(pdf));
    ClickThrough(open);
    EXPECT_EQ(viewer.opened.size(), 1);
    EXPECT_FALSE(open->isEnabled());
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown.last().text.contains(QDir::toNativeSeparators(pdf)));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// A message's "\n\r" breaks its line in the box, once.
TEST_F(Clerk, MessagesBreakTheirLines)
{
    OpenReal();
    QString shown;
    int lines = 0;
    WhenDialogOpens([&](QDialog* box) {
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        shown = label->text();
        lines = label->height() / label->fontMetrics().lineSpacing();
        CloseBox(box);
    });
    QtUserDialogs(w.get()).message(QStringLiteral("Сохранен файл: \n\rА.pf"));
    EXPECT_EQ(shown, QStringLiteral("Сохранен файл: \nА.pf"));
    EXPECT_GE(lines, 2);
}

// Enter in a field of the list dialogs accepts, as «Принять» does.
TEST_F(Clerk, EnterInAListDialogAccepts)
{
    Open();
    WhenDialogOpens([&](QDialog* d) {
        Find<QComboBox>(*d, "ComBTypeK")->setFocus();
        QTest::sendKeyEvent(QTest::Click, d->windowHandle(), Qt::Key_Down, QString(), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, d->windowHandle(), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    });
    ClickThrough(Button("BitBtn1"));
    ASSERT_EQ(Grid("StrGridKont")->rowCount(), 2);
    EXPECT_EQ(Grid("StrGridKont")->cell(0, 1), QStringLiteral("Факс"));

    ShowPage(Page("TabSheet2"));
    for (const char* field : {"EdFIO", "DTUd"}) {
        WhenDialogOpens([&](QDialog* d) {
            Find<QWidget>(*d, field)->setFocus();
            QTest::sendKeyEvent(QTest::Click, d->windowHandle(), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
        });
        ClickThrough(Button("BtnAddSotr"));
        QTest::qWait(10);
    }
    EXPECT_EQ(Grid("StrGridSOT")->rowCount(), 3);
}

}  // namespace

// Qt's own file dialog (where the system has none) shows its Russian columns whole.
TEST_F(Clerk, TheFileDialogShowsItsColumnsWhole)
{
    OpenReal();
    QFile pf(QDir(dir.path()).filePath(QStringLiteral("Профиль.pf")));
    ASSERT_TRUE(pf.open(QIODevice::WriteOnly));
    pf.write(QByteArray(14532, 0));
    pf.close();
    bool looked = false;
    WhenDialogOpens([&](QDialog* d) {
        auto* details = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* detailMode = d->findChild<QToolButton*>(QStringLiteral("detailModeButton"));
        if (!details || !detailMode) {  // the system's own dialog
            d->reject();
            return;
        }
        detailMode->click();
        WaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; });
        QApplication::processEvents();
        QHeaderView* header = details->header();
        // As wide as the view itself needs the column's texts and its caption.
        for (int c = 1; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString text = details->model()->index(0, c, details->rootIndex()).data().toString();
            EXPECT_GE(header->sectionSize(c),
                      details->sizeHintForIndex(details->model()->index(0, c, details->rootIndex())).width())
                << text.toStdString();
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
        }
        looked = true;
        d->reject();
    });
    QtUserDialogs(w.get()).chooseFileToOpen(QStringLiteral("Загрузить"), QStringLiteral("ОРГЛИСТ"),
                                            QStringLiteral("*.pf"), dir.path());
    if (!looked)
        GTEST_SKIP() << "the system's own file dialog";
}

#include "test_clerk.moc"
