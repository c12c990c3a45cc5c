/*
 * Drives the code picker dialog TFrm_okv with synthetic key, mouse, clipboard, input method and
 * drop events, then checks the search box text, the current row, the codes accepted and the
 * messages shown. Most tests build a Picker, which shows the dialog without a modal loop, collects
 * codeAccepted into a list and lets ScriptedDialogs record messages instead of blocking on them.
 * The last two tests call TFrm_okv::Execute, which blocks, so they queue a zero-delay timer
 * beforehand and work the dialog from inside its own event loop. Focus matters in many checks, so
 * windows are activated and waited for before keys are sent.
 */
#include "okv_kds/TFrm_okv.h"
#include "tests/ScriptedDialogs.h"
#include "widgets/Translations.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kNeedConcrete = QStringLiteral("Необходимо выбрать конкретный код ОКВЭД!");

// Types text as key presses; characters outside ASCII go as text with no key code.
void TypeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // QTest::keyClicks turns each character into a Latin-1 one, which would lose Cyrillic
        // letters, so those are sent as the text of a key event instead.
        if (c.unicode() < 128)
            QTest::keyClicks(w, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// One picker shown as the main window would show it, minus the modal loop.
struct Picker {
    // Declared before w because members are built in order of declaration and w is constructed
    // from it. Messages raised later by the picker are read back from here.
    ScriptedDialogs dialogs;
    TFrm_okv w;
    QStringList accepted;

    explicit Picker(const QString& okvedText = {}) : w(dialogs, okvedText)
    {
        // The static makes the installation happen once per process, in the body of the first
        // Picker built. The paste menu test looks for a Russian action name and depends on it.
        static const bool translated = (InstallRussianTranslations(), true);  // as the program runs
        (void)translated;
        // The lambda holds this, so a Picker has to stay where it was built; accepted gets one
        // entry for each emission of the signal.
        QObject::connect(&w, &TFrm_okv::codeAccepted, [this](const QString& c) { accepted << c; });
        w.show();
        w.activateWindow();
        // Focus checks and keys sent to the window need it to be active. A timeout is recorded as
        // a failure but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    template <class T>
    T* get(const char* name) const
    {
        // Finds the child by object name, so the names in the tests are part of what the dialog
        // must keep. A constructor or a function returning a value can't use ASSERT_TRUE, so a
        // missing child is reported by EXPECT_TRUE and null is returned.
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(c) << name;
        return c;
    }
    QLineEdit* box() const { return get<QLineEdit>("edt_eh_locate"); }
    QTableView* grid() const { return get<QTableView>("dbgrd1"); }
    // Reads the row from the code list rather than from the grid or the box, so tests can tell
    // apart what is shown, what is typed and what is current.
    QString current() const { return w.codes().current().code.toString(); }
    QString section() const { return get<QLabel>("DBText1")->text(); }

    // Types keys into the search box; "\b" is Backspace.
    void type(const QString& keys)
    {
        for (QChar c : keys) {
            if (c == u'\b')
                QTest::keyClick(box(), Qt::Key_Backspace);
            else
                TypeText(box(), QString(c));
        }
    }
    void click(const char* button) { QTest::mouseClick(get<QPushButton>(button), Qt::LeftButton); }
    void clickRow(const QString& code)
    {
        // The position in OkvCodeRows is used as the grid row, which relies on the model listing
        // the codes in the same order. The code passed in must be one of the list, as the search
        // has no other stop.
        const auto rows = OkvCodeRows();
        int row = 0;
        while (rows[size_t(row)].code != code)
            ++row;
        const QModelIndex index = grid()->model()->index(row, 1);
        // A row outside the viewport has its visual rectangle outside it too, so it is scrolled
        // into view before the click point is computed.
        grid()->scrollTo(index);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, grid()->visualRect(index).center());
    }
};

}  // namespace

TEST(TFrm_okv, Window)
{
    Picker p;
    EXPECT_EQ(p.w.objectName(), QStringLiteral("Frm_okv"));
    EXPECT_EQ(p.w.windowTitle(), QStringLiteral("Выбор кода ОКВЭД"));
    EXPECT_EQ(p.get<QLabel>("lbl_1")->text(), QStringLiteral("Поиск по коду "));
    EXPECT_EQ(p.get<QLabel>("lbl_2")->text(), QStringLiteral("* код вводить без точек"));
    EXPECT_EQ(p.get<QPushButton>("bitbtn_Ok")->text(), QStringLiteral("Принять"));
    EXPECT_EQ(p.get<QPushButton>("bitbtn_close")->text(), QStringLiteral("Закрыть"));
    QAbstractItemModel* m = p.grid()->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Код ОКВЭД"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("DESCRIPTION"));
    // Ties the test to the built-in edition. The last row is therefore 2784, the number the
    // navigator test expects.
    EXPECT_EQ(m->rowCount(), 2785);
    // The list runs 01, 01.1, 01.11, 01.11.1, 01.11.11, so row 4 is 01.11.11.
    EXPECT_EQ(m->index(4, 1).data().toString(), QStringLiteral("Выращивание пшеницы"));
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(p.current(), QStringLiteral("01"));
    EXPECT_EQ(p.section(), QStringLiteral("РАЗДЕЛ A"));
    EXPECT_TRUE(p.box()->hasFocus());
    EXPECT_EQ(p.box()->text(), QString());

    // Tab order: grid, "Принять", navigator, "Закрыть", search box.
    QStringList order;
    QWidget* f = p.grid();
    // Walks the focus chain from the grid and records nine stops. The inner loop passes over
    // widgets that Tab would not reach, being hidden or without Tab focus; the loop header then
    // steps off the one just recorded. What follows the ninth stop is not checked.
    for (int i = 0; i < 9; ++i, f = f->nextInFocusChain()) {
        while (!(f->focusPolicy() & Qt::TabFocus) || !f->isVisible())
            f = f->nextInFocusChain();
        order << f->objectName();
    }
    EXPECT_EQ(order, (QStringList{"dbgrd1", "bitbtn_Ok", "dbnav1_first", "dbnav1_prior", "dbnav1_next", "dbnav1_last",
                                  "bitbtn_close", "edt_eh_locate", "edt_word"}));
}

TEST(TFrm_okv, TypingInTheSearchBox)
{
    // The box groups digits by twos with full stops, at most six digits: "0111" reads 01.11, and a
    // seventh digit is refused. The row moves only when the text names a code in the list, so
    // "0110" shows 01.10 while the row stays on 01.1. One Backspace takes a digit together with
    // the full stop before it: 01.11.1 becomes 01.11.
    const struct {
        const char* keys;     // typed one by one; \b is Backspace
        QStringList shown;    // the box after each key
        QStringList current;  // CODE of the current row after each key
    } cases[] = {
        {"0111111",
         {"0", "01", "01.1", "01.11", "01.11.1", "01.11.11", "01.11.11"},
         {"01", "01", "01.1", "01.11", "01.11.1", "01.11.11", "01.11.11"}},
        {"0110", {"0", "01", "01.1", "01.10"}, {"01", "01", "01.1", "01.1"}},
        {"01111\b\b\b",
         {"0", "01", "01.1", "01.11", "01.11.1", "01.11", "01.1", "01"},
         {"01", "01", "01.1", "01.11", "01.11.1", "01.11", "01.1", "01"}},
        {"\b", {""}, {"01"}},
        {"0.1a,Б 2-",
         {"0", "0", "01", "01", "01", "01", "01", "01.2", "01.2"},
         {"01", "01", "01", "01", "01", "01", "01", "01.2", "01.2"}},
        {"99000", {"9", "99", "99.0", "99.00", "99.00.0"}, {"01", "99", "99.0", "99.00", "99.00"}},
    };
    for (const auto& c : cases) {
        Picker p;
        const QString keys = QString::fromUtf8(c.keys);
        QStringList shown, current;
        for (QChar k : keys) {
            p.type(QString(k));
            shown << p.box()->text();
            current << p.current();
            // Inserted full stops lengthen the text by more than the key typed. The cursor must
            // still end up last, or the next digit would land in the middle of the code.
            EXPECT_EQ(p.box()->cursorPosition(), p.box()->text().size()) << c.keys;
        }
        EXPECT_EQ(shown, c.shown) << c.keys;
        EXPECT_EQ(current, c.current) << c.keys;
    }
}

TEST(TFrm_okv, PastedCodeGoesInAsTyped)
{
    Picker p;
    QGuiApplication::clipboard()->setText(QStringLiteral("01.11.11"));
    QTest::keyClick(p.box(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(p.box()->text(), QStringLiteral("01.11.11"));
    EXPECT_EQ(p.current(), QStringLiteral("01.11.11"));

    // A second picker gives an empty box. Letters, colon and space are dropped from the pasted
    // text and the digits 021 are grouped again as 02.1.
    Picker q;
    QGuiApplication::clipboard()->setText(QStringLiteral("код: 02.1"));
    QTest::keyClick(q.box(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(q.box()->text(), QStringLiteral("02.1"));
    EXPECT_EQ(q.current(), QStringLiteral("02.1"));
}

// Every way text can reach the search box gives what typing its digits would:
// the rest is refused and the full stops come in as the digits do.
TEST(TFrm_okv, SearchBoxTakesOnlyWhatTypingCouldGiveByEveryPath)
{
    enum Path { CtrlV, ShiftInsert, MenuPaste, Composed, Dropped };
    // Brings the text to the box by the chosen path. Each branch finishes its work before
    // returning, so the caller can check the box at once.
    const auto put = [](Picker& p, Path path, const QString& text) {
        QLineEdit* box = p.box();
        switch (path) {
        case CtrlV:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case ShiftInsert:
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
            break;
        case MenuPaste: {
            QGuiApplication::clipboard()->setText(text);
            bool found = false;
            // Queued before the context menu event, because the menu is expected to run its own
            // loop inside sendEvent; the timer fires there and finds the menu as the active popup.
            // The check of found right after sendEvent relies on this.
            QTimer::singleShot(0, [&found] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                // In a lambda this returns from the lambda alone, so found stays false and the
                // check after sendEvent fails as well.
                ASSERT_TRUE(menu);
                // The mnemonic mark is removed before comparing, and only the start is compared
                // because an action's text may carry its shortcut after the name.
                for (QAction* a : menu->actions())
                    if (a->text().remove(u'&').startsWith(QStringLiteral("Вставить"))) {
                        found = true;
                        a->trigger();
                    }
                // Triggering an action from code does not close the menu, and the loop it runs
                // would otherwise go on.
                menu->close();
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(box, &event);
            EXPECT_TRUE(found);
            break;
        }
        case Composed: {
            // A commit string reaches the box through its input method handler and not as key
            // presses, so filtering done on keys alone would miss it.
            QInputMethodEvent event;
            event.setCommitString(text);
            QApplication::sendEvent(box, &event);
            break;
        }
        case Dropped: {
            // sendEvent delivers the drop before it returns, so the data and the event can live on
            // the stack.
            QMimeData mime;
            mime.setText(text);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &drop);
            break;
        }
        }
    };
    // New text joins the digits already there: "01" followed by "код: 1.1" gives 0111, shown as
    // 01.11. Ten digits are cut to the first six. A drop is refused whole, so even "01" leaves the
    // box empty.
    const struct {
        Path path;
        const char* before;  // typed first
        const char* text;
        const char* shown;
    } cases[] = {
        {CtrlV, "", "ab.1", "1"},
        {CtrlV, "", "01.11.11", "01.11.11"},
        {CtrlV, "01", "код: 1.1", "01.11"},
        {CtrlV, "", "0111111111", "01.11.11"},
        {ShiftInsert, "", "ab.1", "1"},
        {ShiftInsert, "", "0111", "01.11"},
        {MenuPaste, "", "ab.1", "1"},
        {MenuPaste, "", "01.11.1", "01.11.1"},
        {Composed, "", "0a", "0"},
        {Composed, "0", "1.1", "01.1"},
        {Composed, "", "Ш", ""},
        {Dropped, "", "ab.1", ""},
        {Dropped, "", "01", ""},
    };
    for (const auto& c : cases) {
        Picker p;
        p.type(QString::fromUtf8(c.before));
        put(p, c.path, QString::fromUtf8(c.text));
        EXPECT_EQ(p.box()->text(), QString::fromUtf8(c.shown)) << c.path << " " << c.text;
        // Short results such as "1" or "0" name no row, so the row is compared with the box only
        // from four characters on; the longer results in this table are all codes in the list.
        if (p.box()->text().size() >= 4) {
            EXPECT_EQ(p.current(), p.box()->text()) << c.path << " " << c.text;
        }
    }
}

// Enter presses the focused button; on the search box it is "Принять".
TEST(TFrm_okv, EnterPressesTheFocusedButton)
{
    // Each case starts on 01.11, whose neighbours are 01.1 and 01.11.1. The navigator buttons must
    // move the row and leave the picker open, which shows that Enter did not go to "Принять"
    // instead.
    const struct {
        const char* button;  // null: the search box keeps the focus
        const char* current;
        bool open;
        bool accepted;
    } cases[] = {
        {"dbnav1_next", "01.11.1", true, false}, {"dbnav1_prior", "01.1", true, false},
        {"dbnav1_first", "01", true, false},     {"dbnav1_last", "99.00", true, false},
        {"bitbtn_close", "01.11", false, false}, {"bitbtn_Ok", "01.11", false, true},
        {nullptr, "01.11", false, true},
    };
    for (const auto& c : cases) {
        Picker p;
        p.type("0111");
        if (c.button)
            p.get<QPushButton>(c.button)->setFocus(Qt::TabFocusReason);
        // Sent to the window and not to a chosen widget, so Qt itself passes the key to whatever
        // has the focus, as it does for a real key press.
        QTest::sendKeyEvent(QTest::Click, p.w.windowHandle(), Qt::Key_Return, QString(), Qt::NoModifier);
        const char* name = c.button ? c.button : "edt_eh_locate";
        EXPECT_EQ(p.current(), QString::fromUtf8(c.current)) << name;
        EXPECT_EQ(p.w.isVisible(), c.open) << name;
        EXPECT_EQ(p.accepted, c.accepted ? QStringList{"01.11"} : QStringList{}) << name;
        EXPECT_TRUE(p.dialogs.shown.isEmpty()) << name;
    }
}

// The labels read as labels: none of them looks disabled.
TEST(TFrm_okv, LabelsLookEnabled)
{
    Picker p;
    // Both colours come from the Active group, so a label given a greyed text colour of its own
    // differs from the window here even though it is enabled.
    const QColor text = p.w.palette().color(QPalette::Active, QPalette::WindowText);
    for (const char* name : {"lbl_1", "lbl_word"})
        EXPECT_EQ(p.get<QLabel>(name)->palette().color(QPalette::Active, QPalette::WindowText), text) << name;
}

// The picker takes any code of the built-in edition, typed as its digits; a class
// is never taken.
TEST(TFrm_okv, EveryCodeOfTheEditionIsTakenByTypingItsDigits)
{
    // One picker serves the whole list, so state left by one code has to be undone before the
    // next.
    Picker p;
    for (const OkvCodeRow& row : OkvCodeRows()) {
        const QString code = row.code.toString();
        // An accepted code hides the picker, while a refused class leaves it open, so it is shown
        // again only when needed.
        if (!p.w.isVisible()) {
            p.w.show();
            p.w.activateWindow();
        }
        // Clearing the box leaves the row on the previous code. The check of the current row below
        // therefore proves that the typing moved it.
        p.box()->clear();
        p.box()->setFocus();
        p.type(QString(code).remove(u'.'));
        EXPECT_EQ(p.box()->text(), code);
        EXPECT_EQ(p.current(), code);
        // Emptied before the click, so that the list compared afterwards holds only what this code
        // produced.
        p.accepted.clear();
        p.dialogs.clear();
        p.click("bitbtn_Ok");
        // Classes have two characters, as in 01, and the shortest code that can be taken has four,
        // as in 01.1; the length is enough to tell them apart.
        EXPECT_EQ(p.accepted, code.size() >= 4 ? QStringList{code} : QStringList{}) << code.toStdString();
    }
}

TEST(TFrm_okv, Accepting)
{
    // What is taken is the current row, not the text in the box. "0110" shows 01.10, which is no
    // code, and gives the row 01.1 found before it. "010" shows 01.0 over the row 01, and is
    // refused because the row is a class however long the text is.
    const struct {
        const char* name;
        const char* keys;      // typed into the search box
        const char* row;       // then a grid row clicked, if any
        const char* accepted;  // null: the message, picker stays open
    } cases[] = {
        {"subgroup kind typed", "0111111", nullptr, "01.11.11"},
        {"class typed", "01", nullptr, nullptr},
        {"subclass typed", "011", nullptr, "01.1"},
        {"no such code: the row found before", "0110", nullptr, "01.1"},
        {"class clicked", "", "02", nullptr},
        {"subclass clicked", "", "01.2", "01.2"},
        {"clicked after typing", "0111111", "01.2", "01.2"},
        {"nothing typed", "", nullptr, nullptr},
        // Four characters typed but the row is still the class: never a class.
        {"class row under a longer text", "010", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Picker p;
        p.type(QString::fromUtf8(c.keys));
        if (c.row)
            p.clickRow(QString::fromUtf8(c.row));
        // Taken after the row click and just before the button, so the comparison below covers the
        // press of "Принять" alone.
        const QString boxBefore = p.box()->text();
        const QString rowBefore = p.current();
        p.click("bitbtn_Ok");
        if (c.accepted) {
            EXPECT_EQ(p.accepted, QStringList{QString::fromUtf8(c.accepted)}) << c.name;
            EXPECT_TRUE(p.dialogs.shown.isEmpty()) << c.name;
            EXPECT_FALSE(p.w.isVisible()) << c.name;
            EXPECT_EQ(p.w.result(), QDialog::Accepted) << c.name;
        } else {
            // A refusal shows exactly one message and changes neither box nor row, so the user can
            // go on from the same place.
            EXPECT_EQ(p.dialogs.texts(), QStringList{kNeedConcrete}) << c.name;
            EXPECT_TRUE(p.accepted.isEmpty()) << c.name;
            EXPECT_TRUE(p.w.isVisible()) << c.name;
            EXPECT_EQ(p.box()->text(), boxBefore) << c.name;
            EXPECT_EQ(p.current(), rowBefore) << c.name;
        }
    }
}

TEST(TFrm_okv, ClosingTakesNothing)
{
    // Both pickers stand on a code that "Принять" would take, so the empty list of accepted codes
    // is due to the way they are closed: by the button here, by Escape below.
    Picker p(QStringLiteral("01.11.1"));
    p.type("1");
    p.click("bitbtn_close");
    EXPECT_FALSE(p.w.isVisible());
    EXPECT_TRUE(p.accepted.isEmpty());
    EXPECT_TRUE(p.dialogs.shown.isEmpty());

    Picker q;
    q.type("0111");
    QTest::keyClick(q.box(), Qt::Key_Escape);
    EXPECT_FALSE(q.w.isVisible());
    EXPECT_TRUE(q.accepted.isEmpty());
}

TEST(TFrm_okv, OpensOnTheCodeOfTheField)
{
    // The field must match a code exactly. An unknown code, or a known one with a space after it,
    // opens the picker as an empty field does: nothing in the box and the row on 01.
    const struct {
        const char* field;
        const char* box;
        const char* current;
        const char* section;
    } cases[] = {
        {"01.11.1", "01.11.1", "01.11.1", "РАЗДЕЛ A"},
        {"99.00", "99.00", "99.00", "РАЗДЕЛ U"},
        {"47.11", "47.11", "47.11", "РАЗДЕЛ G"},
        {"", "", "01", "РАЗДЕЛ A"},
        {"12.34.5", "", "01", "РАЗДЕЛ A"},  // from a loaded profile, not in the classifier
        {"01.11.1 ", "", "01", "РАЗДЕЛ A"},
    };
    for (const auto& c : cases) {
        Picker p(QString::fromUtf8(c.field));
        EXPECT_EQ(p.box()->text(), QString::fromUtf8(c.box)) << c.field;
        EXPECT_EQ(p.current(), QString::fromUtf8(c.current)) << c.field;
        EXPECT_EQ(p.section(), QString::fromUtf8(c.section)) << c.field;
        EXPECT_TRUE(p.box()->hasFocus()) << c.field;
        // The current cell may be in either column, so the code is read from column 0 of its row.
        const QModelIndex shown = p.grid()->currentIndex();
        EXPECT_EQ(shown.siblingAtColumn(0).data().toString(), QString::fromUtf8(c.current)) << c.field;
        // Being current is not enough, the row must also be scrolled into view. 99.00 tests this
        // best, as the last of 2785 rows.
        EXPECT_TRUE(p.grid()->viewport()->rect().intersects(p.grid()->visualRect(shown))) << c.field;
    }
}

TEST(TFrm_okv, SectionFollowsTheCurrentRow)
{
    Picker p;
    // The section is that of the row, not of the text: going to the last row changes it although
    // nothing more is typed.
    p.type("4711");
    EXPECT_EQ(p.section(), QStringLiteral("РАЗДЕЛ G"));
    EXPECT_EQ(p.get<QLabel>("DBText2")->text(),
              QStringLiteral("ТОРГОВЛЯ ОПТОВАЯ И РОЗНИЧНАЯ; РЕМОНТ АВТОТРАНСПОРТНЫХ СРЕДСТВ И МОТОЦИКЛОВ"));
    p.click("dbnav1_last");
    EXPECT_EQ(p.section(), QStringLiteral("РАЗДЕЛ U"));
}

TEST(TFrm_okv, GridAndSearchBox)
{
    {  // Arrow keys move the row; leaving the grid copies it into the box.
        Picker p;
        // Two steps down from 01.11 pass 01.11.1 and reach 01.11.11. The box keeps 01.11 meanwhile
        // and takes the new code only when Tab moves the focus out of the grid.
        p.type("0111");
        p.grid()->setFocus();
        QTest::keyClick(p.grid(), Qt::Key_Down);
        QTest::keyClick(p.grid(), Qt::Key_Down);
        EXPECT_EQ(p.current(), QStringLiteral("01.11.11"));
        EXPECT_EQ(p.box()->text(), QStringLiteral("01.11"));
        QTest::keyClick(p.grid(), Qt::Key_Tab);
        EXPECT_EQ(p.box()->text(), QStringLiteral("01.11.11"));
        EXPECT_EQ(p.current(), QStringLiteral("01.11.11"));
    }
    {  // Pressing "Принять" straight from the grid: leave rule first.
        Picker p;
        p.type("01");
        p.grid()->setFocus();
        // The box still reads 01, a class, while the row is already 01.1. Getting 01.1 with no
        // message shows that the old text does not decide.
        QTest::keyClick(p.grid(), Qt::Key_Down);
        p.click("bitbtn_Ok");
        EXPECT_EQ(p.accepted, QStringList{"01.1"});
        EXPECT_TRUE(p.dialogs.shown.isEmpty());
    }
    {  // Enter in the grid accepts the row it stands on.
        Picker p;
        p.type("01");
        p.grid()->setFocus();
        QTest::keyClick(p.grid(), Qt::Key_Down);
        QTest::keyClick(p.grid(), Qt::Key_Down);
        QTest::keyClick(p.grid(), Qt::Key_Return);
        EXPECT_EQ(p.accepted, QStringList{"01.11"});
    }
    {  // A double click is a choice.
        // The single click makes the row current, and its position for the double click is then
        // taken from the grid.
        Picker p;
        p.clickRow(QStringLiteral("01.2"));
        const QModelIndex index = p.grid()->currentIndex();
        QTest::mouseDClick(p.grid()->viewport(), Qt::LeftButton, {}, p.grid()->visualRect(index).center());
        EXPECT_EQ(p.accepted, QStringList{"01.2"});
    }
    {  // Enter in the search box accepts as "Принять" does.
        Picker p;
        // The first Enter is refused because 01 is a class, and the picker stays open. The next
        // digit continues the same text to 01.1, which the second Enter takes.
        p.type("01");
        QTest::keyClick(p.box(), Qt::Key_Return);
        EXPECT_EQ(p.dialogs.texts(), QStringList{kNeedConcrete});
        p.dialogs.clear();
        p.type("1");
        QTest::keyClick(p.box(), Qt::Key_Return);
        EXPECT_EQ(p.accepted, QStringList{"01.1"});
    }
}

TEST(TFrm_okv, NavigatorMovesTheRowNotTheText)
{
    Picker p;
    p.type("0111");
    auto* first = p.get<QPushButton>("dbnav1_first");
    auto* last = p.get<QPushButton>("dbnav1_last");
    p.click("dbnav1_next");
    EXPECT_EQ(p.current(), QStringLiteral("01.11.1"));
    EXPECT_EQ(p.box()->text(), QStringLiteral("01.11"));
    p.click("dbnav1_prior");
    // Two steps back from 01.11.1 pass 01.11 and stop on 01.1.
    p.click("dbnav1_prior");
    EXPECT_EQ(p.current(), QStringLiteral("01.1"));
    p.click("dbnav1_first");
    EXPECT_EQ(p.current(), QStringLiteral("01"));
    // At either end the button leading to that end is disabled, and it comes back once the row
    // moves away.
    EXPECT_FALSE(first->isEnabled());
    EXPECT_TRUE(last->isEnabled());
    p.click("dbnav1_last");
    EXPECT_EQ(p.current(), QStringLiteral("99.00"));
    EXPECT_TRUE(first->isEnabled());
    EXPECT_FALSE(last->isEnabled());
    EXPECT_EQ(p.box()->text(), QStringLiteral("01.11"));
    EXPECT_EQ(p.grid()->currentIndex().row(), 2784);
    // Backspace in an empty box changes nothing; the row stays where it was.
    p.box()->clear();
    // An empty box doesn't send the row back to 01, neither when it is cleared nor on a Backspace
    // with nothing to delete.
    EXPECT_EQ(p.current(), QStringLiteral("99.00"));
    p.box()->setFocus();
    p.type("\b");
    EXPECT_EQ(p.box()->text(), QString());
    EXPECT_EQ(p.current(), QStringLiteral("99.00"));
}

TEST(TFrm_okv, WordSearch)
{
    Picker p;
    auto* word = p.get<QLineEdit>("edt_word");
    auto* found = p.get<QLabel>("lbl_word_found");
    word->setFocus();
    // The word has three matches: 01.49.3, 01.49.31 and 01.49.32. Typing goes to the first and,
    // unlike the navigator, also writes its code into the search box.
    TypeText(word, QStringLiteral("шёлкопряд"));
    EXPECT_EQ(p.current(), QStringLiteral("01.49.3"));
    EXPECT_EQ(p.box()->text(), QStringLiteral("01.49.3"));
    EXPECT_EQ(found->text(), QStringLiteral("найдено: 3"));
    // A valid background on the current cell is the mark of a match; it must be gone once the word
    // finds nothing.
    EXPECT_TRUE(p.grid()->currentIndex().data(Qt::BackgroundRole).isValid());
    QTest::keyClick(word, Qt::Key_Return);
    EXPECT_EQ(p.current(), QStringLiteral("01.49.31"));
    QTest::keyClick(word, Qt::Key_Down);
    QTest::keyClick(word, Qt::Key_Down);
    EXPECT_EQ(p.current(), QStringLiteral("01.49.3"));  // round to the first
    // Up from the first match goes round to the last, 01.49.32, and the button for the previous
    // match then steps to 01.49.31.
    QTest::keyClick(word, Qt::Key_Up);
    EXPECT_EQ(p.current(), QStringLiteral("01.49.32"));
    QTest::mouseClick(p.get<QToolButton>("btn_word_prior"), Qt::LeftButton);
    EXPECT_EQ(p.current(), QStringLiteral("01.49.31"));
    EXPECT_TRUE(p.accepted.isEmpty());  // Enter in the word box never accepts
    EXPECT_TRUE(p.dialogs.shown.isEmpty());

    // Nothing found: the row and the code stay.
    TypeText(word, QStringLiteral("zz"));
    EXPECT_EQ(found->text(), QStringLiteral("ничего не найдено"));
    EXPECT_EQ(p.current(), QStringLiteral("01.49.31"));
    EXPECT_FALSE(p.grid()->currentIndex().data(Qt::BackgroundRole).isValid());
    word->clear();
    EXPECT_EQ(found->text(), QString());

    // The code search box works as before, and "Принять" takes the row found.
    TypeText(word, QStringLiteral("Пшеница"));
    EXPECT_EQ(p.current(), QStringLiteral("01.11.11"));
    p.click("bitbtn_Ok");
    EXPECT_EQ(p.accepted, QStringList{"01.11.11"});
}

// The main window's way in: a read-only field, the picker shown modally over it.
TEST(TFrm_okv, ExecuteWritesTheAcceptedCodeIntoTheField)
{
    const struct {
        const char* field;
        const char* keys;
        const char* button;
        const char* after;
    } cases[] = {
        {"", "011111", "bitbtn_Ok", "01.11.11"},     {"01.11.1", "", "bitbtn_Ok", "01.11.1"},
        {"01.11.1", "1", "bitbtn_close", "01.11.1"}, {"", "0111", "bitbtn_close", ""},
        {"12.34.5", "", "bitbtn_close", "12.34.5"},
    };
    for (const auto& c : cases) {
        QWidget main;
        main.resize(900, 700);
        QLineEdit Ed_okved(&main);
        Ed_okved.setReadOnly(true);
        // Eight characters hold the longest form of a code, as in 01.11.11. Read-only stops
        // typing, while the picker can still set the text.
        Ed_okved.setMaxLength(8);
        Ed_okved.setText(QString::fromUtf8(c.field));
        main.show();
        ScriptedDialogs dialogs;
        QStringList changes;
        QObject::connect(&Ed_okved, &QLineEdit::textChanged, [&](const QString& t) { changes << t; });

        QString seenBox;
        bool modal = false;
        // Execute doesn't return until the picker closes, so the steps are queued first and run in
        // the picker's own loop, where it is the active modal widget. They end with a click on a
        // button that closes it.
        QTimer::singleShot(0, [&] {
            auto* picker = qobject_cast<TFrm_okv*>(QApplication::activeModalWidget());
            ASSERT_TRUE(picker);
            modal = picker->isModal() && picker->parentWidget() == &main;
            auto* box = picker->findChild<QLineEdit*>(QStringLiteral("edt_eh_locate"));
            seenBox = box->text();
            QTest::keyClicks(box, QString::fromUtf8(c.keys));
            QTest::mouseClick(picker->findChild<QPushButton*>(QLatin1String(c.button)), Qt::LeftButton);
        });
        TFrm_okv::Execute(Ed_okved, dialogs);

        EXPECT_TRUE(modal) << c.field;
        // A field holding an unknown code, such as 12.34.5, opens with an empty box, yet closing
        // the picker must leave that text in the field.
        EXPECT_EQ(seenBox, IsKnownOkvCode(QString::fromUtf8(c.field)) ? QString::fromUtf8(c.field) : QString());
        EXPECT_EQ(Ed_okved.text(), QString::fromUtf8(c.after)) << c.field << " " << c.keys;
        // The change signal is expected once when the code differs, and not at all when the same
        // code is accepted or the picker is closed.
        EXPECT_EQ(changes.size(), Ed_okved.text() == QString::fromUtf8(c.field) ? 0 : 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The picker was created as a child of the main window, so one left alive after closing
        // would be found here.
        EXPECT_TRUE(main.findChildren<TFrm_okv*>().isEmpty());  // not kept after closing
    }
}

namespace {

// What the main window does with its field: entering it opens the picker, except
// when the focus only comes back to it because the picker has closed.
struct OpenOnEnter : QObject {
    // Held by reference, so both the field and the dialogs have to outlive this object; the test
    // below declares them first.
    QLineEdit& field;
    UserDialogs& dialogs;
    int opened = 0;
    OpenOnEnter(QLineEdit& f, UserDialogs& d) : field(f), dialogs(d) { field.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
            // These reasons mean that the focus returns after a window or popup closes. Without
            // the exception, closing the picker would open it again.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                // Counted before Execute, which blocks until the picker is closed.
                ++opened;
                TFrm_okv::Execute(field, dialogs);
            }
        }
        // The event is not consumed, so the field still handles its own focus change.
        return false;
    }
};

}  // namespace

TEST(TFrm_okv, TabbingIntoTheFieldTypingAndAccepting)
{
    QWidget main;
    QLineEdit Ed_name(&main);
    QLineEdit Ed_okved(&main);
    Ed_okved.move(0, 40);
    Ed_okved.setReadOnly(true);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    Ed_name.setFocus();
    ScriptedDialogs dialogs;
    // Installed only after the first focus has gone to Ed_name, so showing the window can't open
    // the picker and the count starts with the Tab below.
    OpenOnEnter opener(Ed_okved, dialogs);

    QString name, section;
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<TFrm_okv*>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        TypeText(picker->findChild<QLineEdit*>(QStringLiteral("edt_eh_locate")), QStringLiteral("011111"));
        // The description and section are read here because the picker is gone once Execute
        // returns.
        name = picker->codes().current().description.toString();
        section = picker->findChild<QLabel*>(QStringLiteral("DBText1"))->text();
        QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("bitbtn_Ok")), Qt::LeftButton);
    });
    QTest::keyClick(&Ed_name, Qt::Key_Tab);  // returns when the picker has closed
    // The main window becomes active again and gives the field its focus back.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Repeats the return of focus with the reason Qt gives on window activation, so the result
    // doesn't depend on the platform; the count must still be 1.
    Ed_okved.setFocus(Qt::ActiveWindowFocusReason);

    EXPECT_EQ(name, QStringLiteral("Выращивание пшеницы"));
    EXPECT_EQ(section, QStringLiteral("РАЗДЕЛ A"));
    EXPECT_EQ(Ed_okved.text(), QStringLiteral("01.11.11"));
    EXPECT_EQ(opener.opened, 1);
    EXPECT_TRUE(Ed_okved.hasFocus());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
