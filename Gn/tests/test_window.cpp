// The main window: start-up, navigation and the field rules, driven by real key
// events and focus changes.

#include "Gn/tests/GuiTest.h"
#include "profile/Fields.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>

namespace {

// Formats with the default QLocale, so a date in the expected profile matches only while the
// window uses the same locale and the short format too.
QString Short(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }

class Window : public GuiTest {};

// The expected profile is a default Profile with only the day's fields set. Comparing whole
// snapshots therefore also catches any other field that starts away from its default.
TEST_F(Window, StartsWithTheDefaultsOfTheDay)
{
    struct Day {
        QDate date;
        int period;
    };
    // The days sit on both sides of the half-year change: 30 June 2023 gives period 1, 1 July
    // gives 0, and 1 January 2024 gives 1 again, with 2024 as the year.
    for (const Day& day : {Day{{2023, 6, 30}, 1}, Day{{2023, 7, 1}, 0}, Day{{2024, 1, 1}, 1}}) {
        // Has to be set before Open(), because the defaults are taken from the day on which the
        // window starts.
        today = day.date;
        Open();
        Profile expected;
        expected.year = QString::number(day.date.year());
        expected.period = day.period;
        expected.dPrikaza = Short(day.date);
        expected.dZaklExp = Short(day.date);
        // The one date that does not follow the day: all three rounds expect 27 November 2018.
        expected.dur = Short(QDate(2018, 11, 27));
        EXPECT_EQ(w->snapshot(), expected) << day.date.toString().toStdString();
        // The blank at the end of the half-year caption is part of the text, and the exact
        // comparison fails without it.
        EXPECT_EQ(Radio("RGrpPeriod")->item(day.period)->text(),
                  day.period ? QStringLiteral("Годовой") : QStringLiteral("1 полугодие "));
        // Called by hand so that the next round opens a fresh window. GoogleTest calls it once
        // more after the body, so TearDown() has to bear a second call with no Open() in between.
        TearDown();
    }
}

TEST_F(Window, StartsOnTheFirstPageWithEveryControlInPlace)
{
    Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("КЛЕВЕР. ОРГЛИСТ. версия 4.1.0.1"));
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    const QStringList captions{"Предприятие",    "Служба ОТ",      "Состояние ОТ",      "класс 1, 2",
                               "класс 3.1, 3.2", "класс 3.3, 3.4", "класс 4, обучение", "физ. культура"};
    // Stops the test on a wrong page count, because the loop below dereferences widget(i), which
    // is null past the last page.
    ASSERT_EQ(Tabs()->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Tabs()->tabText(i), captions[i]);
        EXPECT_EQ(Tabs()->widget(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
    }
    // Both grids: the header row alone, selected.
    EXPECT_EQ(Grid("StrGridKont")->rowCount(), 1);
    EXPECT_EQ(Grid("StrGridKont")->cell(1, 0), QStringLiteral("Данные контакта"));
    EXPECT_EQ(Grid("StrGridSOT")->rowCount(), 1);
    // The column comes first in cell(): the grid has one row here, so the 4 can only be a column.
    EXPECT_EQ(Grid("StrGridSOT")->cell(4, 0), QStringLiteral("Кем выдано"));
    EXPECT_EQ(Grid("StrGridKont")->selectedRow(), 0);
    EXPECT_EQ(Grid("StrGridSOT")->selectedRow(), 0);

    EXPECT_EQ(Combo("CombRn")->count(), 13);
    EXPECT_EQ(Combo("CombRn")->currentText(), QStringLiteral("Г. САЛЕХАРД"));
    EXPECT_EQ(Combo("CombRn")->itemText(12), QStringLiteral("Г. ГУБКИНСКИЙ"));
    EXPECT_TRUE(Edit("Ed_okved")->isReadOnly());
    EXPECT_EQ(Edit("Ed_okved")->maxLength(), 8);
    EXPECT_EQ(Edit("Ed_inn")->maxLength(), 12);
    EXPECT_EQ(Edit("Ed_name")->maxLength(), 250);
    EXPECT_EQ(Edit("EdYear")->maxLength(), 4);
    EXPECT_EQ(Edit("Ed_inn")->toolTip(), QStringLiteral("впишите СВОЙ ИНН!"));
    // The page is brought up first, since every widget on a page that is not current reports
    // isVisible() as false and the checks below would prove nothing.
    ShowPage(Page("TabSheet3"));
    EXPECT_FALSE(Edit("EdNPrikaza")->isVisible());
    EXPECT_FALSE(Edit("EdNPrikaza")->isEnabled());
    EXPECT_FALSE(Label("LblNPrikaza")->isVisible());
    EXPECT_TRUE(DateEdit("DTDUR")->isEnabled());
    EXPECT_EQ(Box("CBLongKolD")->text(), QStringLiteral("не продлен"));

    // The 70 count edits, named from the class table, each on its class's page.
    int found = 0;
    // Seven classes, two columns and five rows make the 70 edits counted at the end, so a change
    // to either constant shows up there.
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < kCountRows; ++row) {
                auto* e = w->findChild<QLineEdit*>(CountEditName(cls, col, row));
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->text(), QStringLiteral("0"));
                // Two classes share a page: classes 0 and 1 are at tab index 3, 2 and 3 at index
                // 4, 4 and 5 at index 5, and class 6 has index 6 without a second class.
                EXPECT_EQ(PageOf(e), Tabs()->widget(3 + cls / 2));
                ++found;
            }
    EXPECT_EQ(found, 70);
    // A name written out in full. The loop above takes its names from CountEditName(), so by
    // itself it would not pin their spelling.
    EXPECT_NE(w->findChild<QLineEdit*>(QStringLiteral("EdN16183_2OP")), nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Window, TitleGetsTheVersionOnlyWhenShown)
{
    // This test builds the window without Open(), so it sets the clock itself, before the
    // constructor runs.
    Clock::set(QDateTime(today, QTime(9, 0)));
    TFrmGn hidden(dialogs);
    EXPECT_EQ(hidden.windowTitle(), QStringLiteral("КЛЕВЕР. ОРГЛИСТ."));
}

// With eight pages the seventh press reaches index 7 and the eighth stays there, which is what
// qMin(press, 7) expects. Going back from the first page likewise leaves index 0.
TEST_F(Window, BackAndNextStopAtBothEnds)
{
    Open();
    Click(Button("BitBtn4"));
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    for (int press = 1; press <= 8; ++press) {
        Click(Button("BitBtn5"));
        EXPECT_EQ(Tabs()->currentIndex(), qMin(press, 7)) << press;
    }
    Click(Button("BitBtn4"));
    EXPECT_EQ(Tabs()->currentIndex(), 6);
}

TEST_F(Window, TabFollowsTheOrderOfThePageAndThenTheButtons)
{
    Open();
    Focus(Edit("Ed_opf"));
    // Ed_opf is where the walk starts, so it is not listed. After the page's own controls come the
    // shared buttons, with BitBtn5 (next) ahead of BitBtn4 (back).
    const QList<QWidget*> expected{Edit("Ed_inn"),      Edit("Ed_name"),     Edit("Ed_okved"),  Edit("Ed_doljn"),
                                   Edit("Ed_fio"),      Combo("CombRn"),     Edit("Ed_np"),     Edit("Ed_adr"),
                                   Button("BitBtn1"),   Button("BitBtn2"),   Button("BitBtn3"), Grid("StrGridKont"),
                                   Edit("Ed_isp_fio"),  Edit("Ed_isp_tlf"),  Button("BitBtn5"), Button("BitBtn4"),
                                   Button("BtnSavePr"), Button("BtnLoadPr"), Button("BtnClose")};
    for (QWidget* next : expected) {
        const bool picker = next == Edit("Ed_okved");  // tabbing in opens the activity-code picker
        // Set up before the key press, because the dialog opens while that press is being handled
        // and something has to dismiss it.
        if (picker)
            WhenDialogOpens([](QDialog* d) { d->reject(); });
        // The key goes to whatever holds the focus now, not to the previous entry of the list, so
        // the real chain is followed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (picker) {
            // Once the picker has closed, the window must be active again before the check:
            // QApplication::focusWidget() is null while none of the application's windows is
            // active.
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // A radio group is one stop, at its checked item.
    ShowPage(Page("TabSheet3"));
    Focus(Box("CBLongKolD"));
    QTest::keyClick(Box("CBLongKolD"), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Radio("RGrpUlutshenie")->item(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Radio("RGrpAttRuk")->item(0));
}

TEST_F(Window, TabOrderOfTheOtherPages)
{
    Open();
    // Chosen before the page is shown, because showing TabSheet8 with this group on its first item
    // disables CBFizMer and the six boxes that depend on it.
    Click(Radio("RGrpUlutshenie")->item(1));
    ShowPage(Page("TabSheet8"));
    Click(Box("CBFizMer"));  // enables the six, so that Tab visits them
    Click(Radio("RGrpUlutshenie")->item(1));
    const auto n = [this](int cls, int column, int row) { return CountEdit(cls, column, row); };
    // A group is entered at its checked item: RGrpUlutshenie at item 1 because of the click above,
    // RGrpPeriod at item 1 because of the start-up default. The latter holds only while the
    // fixture's day lies in the first half of a year. On the count pages Tab goes through column 0
    // of both classes before column 1 of either. The hidden, disabled EdNPrikaza is no stop and is
    // not listed.
    const QList<QList<QWidget*>> pages{
        {Edit("EdYear"),
         Radio("RGrpPeriod")->item(1),
         Edit("Edsrsp"),
         Edit("Ed1den"),
         Edit("Ed1den_Dead"),
         Edit("Eddney"),
         Edit("EdSredstv"),
         Box("CBLongKolD"),
         Radio("RGrpUlutshenie")->item(1),
         Radio("RGrpAttRuk")->item(0),
         Radio("RGrpKomissia")->item(0),
         Radio("RGrpKabOT")->item(0),
         Radio("RGrpOcenka")->item(0),
         DateEdit("DTPrikaza"),
         Radio("RGrpExpertiza")->item(0),
         Edit("EdNZaklExp"),
         DateEdit("DTZaklExp"),
         DateEdit("DTDUR"),
         Radio("RGRpDog")->item(0),
         Button("BitBtn5")},
        {n(0, 0, 0), n(0, 0, 1), n(0, 0, 2), n(0, 0, 3), n(0, 0, 4), n(1, 0, 0), n(1, 0, 1),
         n(1, 0, 2), n(1, 0, 3), n(1, 0, 4), n(0, 1, 0), n(0, 1, 1), n(0, 1, 2), n(0, 1, 3),
         n(0, 1, 4), n(1, 1, 0), n(1, 1, 1), n(1, 1, 2), n(1, 1, 3), n(1, 1, 4), Button("BitBtn5")},
        {n(6, 0, 0), n(6, 0, 1), n(6, 0, 2), n(6, 0, 3), n(6, 0, 4), n(6, 1, 0), n(6, 1, 1), n(6, 1, 2), n(6, 1, 3),
         n(6, 1, 4), Edit("EdEduc"), Button("BitBtn5")},
        {Box("CBFizMer_ozdorovlenie"), Box("CBFizMer_ploshadka"), Box("CBFizMer_bisnes"), Box("CBFizMer"),
         Box("CBFizMer_inventar"), Box("CBFizMer_club"), Box("CBFizMer_kompensacia"), Box("CBFizMer_GTO"),
         Button("BitBtn5")},
    };
    for (const QList<QWidget*>& order : pages) {
        // The first entry is focused directly and only serves as the starting point, so the checks
        // begin at index 1.
        Focus(order.front());
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), order[i])
                << order[i]->objectName().toStdString() << " got "
                << QApplication::focusWidget()->objectName().toStdString() << " "
                << QApplication::focusWidget()->metaObject()->className();
        }
    }
    dialogs.clear();
}

TEST_F(Window, CloseEndsWithoutAQuestion)
{
    Open();
    // Leaves an unsaved change behind, so that a window which asks about such changes would have a
    // reason to ask.
    TypeText(Edit("Ed_fio"), QStringLiteral("Иванов"));
    Click(Button("BtnClose"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// ---- Key filters on the real fields -----------------------------------------------

TEST_F(Window, FieldsTakeOnlyWhatTheirFiltersAllow)
{
    Open();
    struct Case {
        const char* field;  // the edit's objectName
        QString start;
        QString typed;  // \b is Backspace
        QString expected;
    };
    // Some traces: "1.5,.7" turns the first point into a comma, drops the two further separators
    // and ends as "1,57". In "1,5\b\b.2" the Backspaces remove the 5 and the comma, so a separator
    // is accepted again and gives "1,2". Ed_inn swallows Backspace, so "7707" survives two of
    // them. EdYear stops at its maximum length of 4. EdNZaklExp takes nothing while the expert
    // review group is on its first item.
    const Case cases[] = {
        {"Edsrsp", "", "12a3", "123"},
        {"Edsrsp", "", "12a3\b", "12"},
        {"EdYear", "", "20x24", "2024"},
        {"EdYear", "", "202456", "2024"},
        {"Ed1den", "", "-5", "5"},
        {"EdEduc", "", "3 4", "34"},
        {"Ed_inn", "", "77a07", "7707"},
        {"Ed_inn", "", "7707\b\b", "7707"},
        {"EdSredstv", "", "1.5", "1,5"},
        {"EdSredstv", "", "1.5,.7", "1,57"},
        {"EdSredstv", "", "1,5\b\b.2", "1,2"},
        {"Ed_name", "", "А/Б", "АБ"},
        {"Ed_name", "", "\"?*:<>|\\", ""},
        {"Ed_name", "", "Ромашка\b", "Ромашк"},
        {"EdNZaklExp", "", "12", ""},
        {"Ed_fio", "", "Иванов И.И.", "Иванов И.И."},
    };
    for (const Case& c : cases) {
        QLineEdit* e = Edit(c.field);
        // Several cases use the same edit, so each one sets the text again instead of going on
        // from the result of the last.
        e->setText(c.start);
        // Sent one key at a time, since a filter's answer can depend on the text that the earlier
        // keys have left, as with the second comma in EdSredstv.
        for (QChar ch : c.typed) {
            if (ch == u'\b')
                QTest::keyClick(e, Qt::Key_Backspace);
            else
                TypeText(e, QString(ch));
        }
        EXPECT_EQ(e->text(), c.expected) << e->objectName().toStdString() << " typed " << c.typed.toStdString();
    }
    // The 70 count edits share the digit filter.
    QLineEdit* count = CountEdit(3, ColInPeriod, 1);
    // A count edit starts with "0", which would otherwise stay in the text beside the typed
    // digits.
    count->clear();
    TypeText(count, QStringLiteral("4x2"));
    EXPECT_EQ(count->text(), QStringLiteral("42"));
}

// The counterpart to the swallowed Backspace in Ed_inn: the other ways of removing digits still
// have to work, or a mistyped number could not be corrected.
TEST_F(Window, DeleteStillDeletesInTheInnAndTypingReplacesASelection)
{
    Open();
    Edit("Ed_inn")->setText(QStringLiteral("12345"));
    // setText() leaves the cursor at the end, where Delete would find nothing to remove.
    Edit("Ed_inn")->setCursorPosition(0);
    QTest::keyClick(Edit("Ed_inn"), Qt::Key_Delete);
    EXPECT_EQ(Edit("Ed_inn")->text(), QStringLiteral("2345"));
    Edit("Ed_inn")->selectAll();
    TypeText(Edit("Ed_inn"), QStringLiteral("9"));
    EXPECT_EQ(Edit("Ed_inn")->text(), QStringLiteral("9"));
}

TEST_F(Window, PastedTextTakesTheSamePathAsTypedText)
{
    Open();
    struct Case {
        const char* field;  // the edit's objectName
        QString clip;
        QString expected;
    };
    // The filter is applied to each pasted character in turn instead of refusing the whole text:
    // "15.6.7" keeps the first point as a comma, loses the second and becomes "15,67". The point
    // after "руб" goes the same way as the letters.
    const Case cases[] = {
        {"Edsrsp", "1 234 руб.", "1234"},
        {"EdSredstv", "15.6.7", "15,67"},
        {"Ed_inn", "7707-083-893", "7707083893"},
        {"Ed_name", "Рога/Копыта?", "РогаКопыта"},
        {"EdNZaklExp", "77", ""},
    };
    for (const Case& c : cases) {
        QLineEdit* e = Edit(c.field);
        e->clear();
        QGuiApplication::clipboard()->setText(c.clip);
        QTest::keySequence(e, QKeySequence::Paste);
        EXPECT_EQ(e->text(), c.expected) << e->objectName().toStdString();
        // Dragging text in would be another way to fill the edit, so drops are turned off.
        EXPECT_FALSE(e->acceptDrops());
    }
}

TEST_F(Window, DistrictCanBeChosenButNotTyped)
{
    Open();
    Combo("CombRn")->setCurrentIndex(3);
    Focus(Combo("CombRn"));
    // A plain QComboBox jumps to an entry that matches typed letters, so an index still at 3 shows
    // that the keys were held back.
    TypeText(Combo("CombRn"), QStringLiteral("ПГ "));
    QTest::keyClick(Combo("CombRn"), Qt::Key_Backspace);
    QTest::keyClick(Combo("CombRn"), Qt::Key_Delete);
    EXPECT_EQ(Combo("CombRn")->currentIndex(), 3);
    // Arrow keys have to pass the same filter, or the list could not be used from the keyboard:
    // Down goes from 3 to 4.
    QTest::keyClick(Combo("CombRn"), Qt::Key_Down);
    EXPECT_EQ(Combo("CombRn")->currentIndex(), 4);
}

// ---- Leave rules -----------------------------------------------------------------

// A row of the field list that flags its edit gets the rule, whichever row it is.
TEST_F(Window, EveryFlaggedEditFollowsItsFlags)
{
    Open();
    for (const FieldDef& d : kFields) {
        // A row without flags has no rule to test, and one without a control has no edit to test
        // it on.
        if (!d.flags || !d.control)
            continue;
        // Names the control in every failure message below, since the checks themselves do not
        // print it.
        SCOPED_TRACE(d.control);
        QLineEdit* e = Edit(d.control);
        ASSERT_NE(e, nullptr);
        if (d.has(field::Digits)) {
            e->clear();
            TypeText(e, QStringLiteral("4x2"));
            EXPECT_EQ(e->text(), QStringLiteral("42"));
        }
        if (d.has(field::ZeroIfEmpty)) {
            // The edit must hold the focus before it is cleared, because the zero is filled in
            // when the focus leaves it.
            Focus(e);
            e->clear();
            Focus(Edit("Ed_isp_fio"));
            EXPECT_EQ(e->text(), QStringLiteral("0"));
        }
    }
    // The walk also empties the injury counts. They become 0, and equal counts are accepted, so
    // the comparison must not have warned. Messages with other texts are not looked at here.
    EXPECT_TRUE(dialogs.texts().filter(QStringLiteral("пострадавших")).isEmpty());
}

TEST_F(Window, NumberFieldsLeftEmptyBecomeZero)
{
    Open();
    // A sample of ordinary number fields, plus the first and the last of the count edits: class 0,
    // column 0, row 0 and class 6, column 1, row 4.
    for (QLineEdit* e : {Edit("Edsrsp"), Edit("Eddney"), Edit("EdEduc"), CountEdit(0, 0, 0), CountEdit(6, 1, 4)}) {
        Focus(e);
        e->clear();
        Focus(Edit("Ed_isp_fio"));
        EXPECT_EQ(e->text(), QStringLiteral("0")) << e->objectName().toStdString();
    }
    // EdYear has no leave rule.
    Focus(Edit("EdYear"));
    Edit("EdYear")->clear();
    QTest::keyClick(Edit("EdYear"), Qt::Key_Tab);
    EXPECT_EQ(Edit("EdYear")->text(), QString());
}

TEST_F(Window, PressingSaveRunsTheLeaveRuleFirst)
{
    Open();
    QLineEdit* e = w->findChild<QLineEdit*>(QStringLiteral("EdN16W3_2OP"));
    Focus(e);
    e->clear();
    // The focus is still in the edit when the mouse goes down. The press moves it to the button
    // and so runs the leave rule, while the button acts only on release, so saving already finds
    // the zero.
    QTest::mouseClick(Button("BtnSavePr"), Qt::LeftButton);
    EXPECT_EQ(e->text(), QStringLiteral("0"));
    EXPECT_EQ(w->snapshot().count(3, ColInPeriod, 1), QStringLiteral("0"));
}

TEST_F(Window, ADialogTakingTheFocusIsNoLeave)
{
    Open();
    Focus(Edit("Ed_inn"));  // empty: leaving it would warn
    // The contact dialog, opened without moving the focus first.
    EXPECT_TRUE(OpensADialog([&] { Button("BitBtn1")->click(); }));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // A real move within the window does warn, and exactly once. This shows that the rule was
    // still in force and had only ignored the dialog.
    Focus(Edit("Ed_opf"));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Проверьте правильность ИНН! Сохранение будет невозможно!")});
}

TEST_F(Window, ComingBackFromAnotherWindowLeavesTheControlThatHadTheFocus)
{
    Open();
    Focus(Edit("Edsrsp"));
    Edit("Edsrsp")->clear();
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    // Waits for the switch to take place. Without it the check that follows could pass simply
    // because the focus had not moved yet.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    otherEdit->setFocus();
    EXPECT_EQ(Edit("Edsrsp")->text(), QString());  // another window taking the focus is no leave

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    // Edsrsp still counts as the control that had the focus, so going on to Eddney is its real
    // leave and fills in the zero.
    Focus(Edit("Eddney"));
    EXPECT_EQ(Edit("Edsrsp")->text(), QStringLiteral("0"));
}

TEST_F(Window, MoneyIsCompletedOnLeave)
{
    Open();
    const QStringList from{"", "15", "15,", "15,6", "0,0"};
    // Paired with the list above by index. Only a text without a comma gets ",0", so "15" becomes
    // "15,0" while "15," stays as it is. An empty field becomes "0,0".
    const QStringList to{"0,0", "15,0", "15,", "15,6", "0,0"};
    for (int i = 0; i < from.size(); ++i) {
        Focus(Edit("EdSredstv"));
        // Set after the edit has the focus, so that the move to Eddney is a leave with this text
        // in it.
        Edit("EdSredstv")->setText(from[i]);
        Focus(Edit("Eddney"));
        EXPECT_EQ(Edit("EdSredstv")->text(), to[i]) << from[i].toStdString();
    }
}

TEST_F(Window, InjuryCountsAreComparedWhenEitherIsLeft)
{
    Open();
    const QString warning = QStringLiteral(
        "Значение не верно!\n\r Всего пострадавших меньше чем со смертельным исходом!");
    Edit("Ed1den")->setText(QStringLiteral("2"));
    Edit("Ed1den_Dead")->setText(QStringLiteral("3"));
    // Whichever of the two is left, there is one warning and the mark goes on the fatal count, not
    // on the total. The list is cleared in each round so that the second warning is counted by
    // itself.
    for (QLineEdit* left : {Edit("Ed1den"), Edit("Ed1den_Dead")}) {
        dialogs.clear();
        Focus(left);
        Focus(Edit("Eddney"));
        EXPECT_EQ(dialogs.texts(), QStringList{warning});
        EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed1den_Dead")));
        EXPECT_FALSE(TFrmGn::IsFlagged(Edit("Ed1den")));
    }
    dialogs.clear();
    Focus(Edit("Ed1den"));
    Edit("Ed1den")->setText(QStringLiteral("3"));  // equal counts are accepted
    Focus(Edit("Eddney"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(TFrmGn::IsFlagged(Edit("Ed1den_Dead")));

    // An empty count becomes 0 first.
    Focus(Edit("Ed1den_Dead"));
    // The empty text is replaced by 0 before the comparison, so 0 is compared with the total of 3.
    Edit("Ed1den_Dead")->clear();
    Focus(Edit("Eddney"));
    EXPECT_EQ(Edit("Ed1den_Dead")->text(), QStringLiteral("0"));
}

TEST_F(Window, InjuryCountBeyondThirtyTwoBitsIsReportedOnlyForTheTotal)
{
    Open();
    Edit("Ed1den")->setText(QStringLiteral("2"));
    Edit("Ed1den_Dead")->setText(QStringLiteral("3"));
    // Leaves the total at 2 against 3 fatal, so that the mark is already set and the later checks
    // can tell "unchanged" from "never set".
    Focus(Edit("Ed1den"));
    Focus(Edit("Eddney"));  // red now
    dialogs.clear();

    // Greater than 2147483647, the largest signed 32-bit value, so it cannot be read as such a
    // number and no comparison is possible.
    Edit("Ed1den")->setText(QStringLiteral("99999999999"));
    Focus(Edit("Ed1den"));
    Focus(Edit("Eddney"));
    // Stops the test here if nothing was shown, since the next lines read shown[0].
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("99999999999")));
    EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed1den_Dead")));  // colour unchanged

    // The total is still unreadable, but now the other edit is left: no message this time, and the
    // mark again stays as it was.
    dialogs.clear();
    Focus(Edit("Ed1den_Dead"));
    Focus(Edit("Eddney"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed1den_Dead")));
}

TEST_F(Window, InnIsCheckedOnEveryChangeAndWarnedOnLeave)
{
    Open();
    const QString warning = QStringLiteral("Проверьте правильность ИНН! Сохранение будет невозможно!");
    Focus(Edit("Ed_inn"));
    QTest::keyClick(Edit("Ed_inn"), Qt::Key_Tab);  // empty fails
    EXPECT_EQ(dialogs.texts(), QStringList{warning});
    EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed_inn")));

    dialogs.clear();
    Focus(Edit("Ed_inn"));
    // Nine digits are too few for a valid number, so the mark stays on while typing.
    TypeText(Edit("Ed_inn"), QStringLiteral("770708389"));
    EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed_inn")));
    // Worked through: the weights 2, 4, 10, 3, 5, 9, 4, 6, 8 over 770708389 add up to 267, and 267
    // mod 11 is 3. Only 3 is valid as the tenth digit, which is why the number ending in 4 below
    // fails.
    TypeText(Edit("Ed_inn"), QStringLiteral("3"));  // the last digit makes it valid
    EXPECT_FALSE(TFrmGn::IsFlagged(Edit("Ed_inn")));
    Focus(Edit("Ed_name"));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The mark follows changes made by code as well as typed ones, but the dialog waits for a
    // leave, so loading a value never interrupts the user.
    Edit("Ed_inn")->setText(QStringLiteral("7707083894"));  // set by the program
    EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed_inn")));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Window, CollectiveAgreementRulesRunOnLeave)
{
    Open();
    Focus(Box("CBLongKolD"));
    QTest::keyClick(Box("CBLongKolD"), Qt::Key_Space);
    EXPECT_TRUE(Box("CBLongKolD")->isChecked());
    EXPECT_EQ(Box("CBLongKolD")->text(), QStringLiteral("Продлен"));

    // Choosing item 0 has no effect by itself. The rule runs when the focus leaves the group, and
    // then it unticks the box and disables it together with the date.
    Click(Radio("RGRpDog")->item(0));
    Focus(Edit("Edsrsp"));
    EXPECT_FALSE(DateEdit("DTDUR")->isEnabled());
    EXPECT_FALSE(Box("CBLongKolD")->isEnabled());
    EXPECT_FALSE(Box("CBLongKolD")->isChecked());
    // Not the start-up caption, which begins with a small letter: once a rule has set the text it
    // is capitalised.
    EXPECT_EQ(Box("CBLongKolD")->text(), QStringLiteral("Не продлен"));

    Click(Radio("RGRpDog")->item(1));
    EXPECT_FALSE(DateEdit("DTDUR")->isEnabled());  // only on leave
    Focus(Edit("Edsrsp"));
    EXPECT_TRUE(DateEdit("DTDUR")->isEnabled());
    EXPECT_TRUE(Box("CBLongKolD")->isEnabled());
    // Going back to item 1 enables the controls again but does not bring back the tick that was
    // cleared.
    EXPECT_FALSE(Box("CBLongKolD")->isChecked());
    EXPECT_EQ(w->snapshot().dog, 1);
}

TEST_F(Window, OrderAndExpertReviewNumbersFollowTheirGroups)
{
    Open();
    // Expert review on "Нет": nothing can be typed, leaving empties the number.
    Focus(Edit("EdNZaklExp"));
    TypeText(Edit("EdNZaklExp"), QStringLiteral("12"));
    EXPECT_EQ(Edit("EdNZaklExp")->text(), QString());
    Click(Radio("RGrpExpertiza")->item(1));
    Focus(Edit("EdNZaklExp"));
    // With the group on item 1 any text is let through, including the slash that Ed_name refuses.
    TypeText(Edit("EdNZaklExp"), QStringLiteral("12/А"));
    EXPECT_EQ(Edit("EdNZaklExp")->text(), QStringLiteral("12/А"));
    Click(Radio("RGrpExpertiza")->item(0));
    Focus(Edit("Edsrsp"));
    EXPECT_EQ(Edit("EdNZaklExp")->text(), QString());

    // setText() does not pass through the key filter, so a number can stand here although the
    // group is on item 0. The leave rule is what removes it.
    Edit("EdNZaklExp")->setText(QStringLiteral("5"));  // from a loaded profile
    Focus(Edit("EdNZaklExp"));
    Focus(Edit("Edsrsp"));
    EXPECT_EQ(Edit("EdNZaklExp")->text(), QString());

    // The hidden order number is emptied when the assessment group is left on "Нет".
    Edit("EdNPrikaza")->setText(QStringLiteral("17"));
    // Leaving the group on item 1 must keep the number, which shows that the value, and not the
    // leave alone, decides whether it is emptied.
    Click(Radio("RGrpOcenka")->item(1));
    Focus(Edit("Edsrsp"));
    EXPECT_EQ(Edit("EdNPrikaza")->text(), QStringLiteral("17"));
    Click(Radio("RGrpOcenka")->item(0));
    Focus(Edit("Edsrsp"));
    EXPECT_EQ(Edit("EdNPrikaza")->text(), QString());
    EXPECT_EQ(DateEdit("DTPrikaza")->date(), today);
}

// ---- Physical culture ------------------------------------------------------------

TEST_F(Window, PhysicalCulturePageFollowsTheImprovementMeasures)
{
    Open();
    // "Нет": showing the page clears and disables all seven, the business box stays.
    Box("CBFizMer")->setChecked(true);  // RGrpUlutshenie "Нет": the click rule unticks
    EXPECT_FALSE(Box("CBFizMer")->isChecked());
    // Ticked by code while the page is not yet shown, so that showing it has something to clear.
    Box("CBFizMer_GTO")->setChecked(true);
    Box("CBFizMer_club")->setChecked(true);
    Box("CBFizMer_bisnes")->setChecked(true);
    ShowPage(Page("TabSheet8"));
    EXPECT_FALSE(Box("CBFizMer")->isEnabled());
    // CBFizMer_bisnes is not among these six: it is checked separately below and keeps both its
    // tick and its enabled state.
    for (QCheckBox* b : FizMerSubBoxes()) {
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_TRUE(Box("CBFizMer_bisnes")->isChecked());
    EXPECT_TRUE(Box("CBFizMer_bisnes")->isEnabled());

    // "Да": the page enables CBFizMer; ticking it enables the six, unticking clears them.
    Click(Radio("RGrpUlutshenie")->item(1));
    // The page is reached with the Next button here, not with ShowPage(), so the rule is tested
    // along the user's path. From TabSheet3 at index 2 five presses reach index 7, and the sixth
    // changes nothing.
    Click(Button("BitBtn5"));
    for (int i = 0; i < 5; ++i)
        Click(Button("BitBtn5"));
    ASSERT_EQ(Tabs()->currentWidget(), Page("TabSheet8"));
    EXPECT_TRUE(Box("CBFizMer")->isEnabled());
    Click(Box("CBFizMer"));
    for (QCheckBox* b : FizMerSubBoxes())
        EXPECT_TRUE(b->isEnabled());
    Click(Box("CBFizMer_inventar"));
    EXPECT_TRUE(Box("CBFizMer_inventar")->isChecked());
    // The tick just set on CBFizMer_inventar gives this step something to clear, so the loop tests
    // more than the disabling.
    Click(Box("CBFizMer"));
    for (QCheckBox* b : FizMerSubBoxes()) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(b->isChecked());
    }
}

TEST_F(Window, WrappedCaptionsTickTheirBoxes)
{
    Open();
    Click(Radio("RGrpUlutshenie")->item(1));
    ShowPage(Page("TabSheet8"));
    // Enables the dependent boxes first, as a click on the caption is expected to act on a box the
    // user could tick directly.
    Click(Box("CBFizMer"));
    // QCheckBox does not wrap its own text, so the long caption is a widget of its own and has to
    // pass the click on to its box.
    auto* caption = Find<QWidget>(*w, "CBFizMer_GTO_caption");
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(Box("CBFizMer_GTO")->isChecked());
    EXPECT_TRUE(w->snapshot().fizMerGto);
}

}  // namespace

namespace {

TEST_F(Window, ArrowKeysMoveWithinARadioGroup)
{
    Open();
    Focus(Radio("RGrpOcenka")->item(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // The arrow key moves the choice together with the focus, so afterwards the group has item 1
    // as its only Tab stop.
    EXPECT_EQ(Radio("RGrpOcenka")->itemIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), Radio("RGrpOcenka")->item(1));
    // Tab now leaves the group from its checked item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), DateEdit("DTPrikaza"));
}

TEST_F(Window, ContextMenuPasteIsFiltered)
{
    Open();
    QGuiApplication::clipboard()->setText(QStringLiteral("12a3"));
    Edit("Edsrsp")->clear();
    // Queued before the event is sent. It fires from the event loop that runs while the menu is
    // open, so the paste is done by the time sendEvent() returns and the text is checked.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failed ASSERT here returns from the lambda only, not from the test. The menu is null
        // if no popup came up.
        ASSERT_NE(menu, nullptr);
        QAction* paste = InputFilter::PasteAction(menu);
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        // Closing the menu ends its event loop and lets sendEvent() return.
        menu->close();
    });
    // Built and sent by hand with both the local and the matching global position, because
    // QTest::mouseClick() with the right button does not itself create a context menu event.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Edit("Edsrsp")->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Edit("Edsrsp"), &event);
    EXPECT_EQ(Edit("Edsrsp")->text(), QStringLiteral("123"));
}

}  // namespace
