// The main window: start-up, navigation and the field rules, driven by real key
// events and focus changes.

#include "GuiTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QContextMenuEvent>
#include <QMenu>

namespace {

QString Short(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }

class Window : public GuiTest {};

TEST_F(Window, StartsWithTheDefaultsOfTheDay)
{
    struct Day {
        QDate date;
        int period;
    };
    for (const Day& day : {Day{{2023, 6, 30}, 1}, Day{{2023, 7, 1}, 0}, Day{{2024, 1, 1}, 1}}) {
        today = day.date;
        Open();
        Profile expected;
        expected.year = QString::number(day.date.year());
        expected.period = day.period;
        expected.dPrikaza = Short(day.date);
        expected.dZaklExp = Short(day.date);
        expected.dur = Short(QDate(2018, 11, 27));
        EXPECT_EQ(w->snapshot(), expected) << day.date.toString().toStdString();
        EXPECT_EQ(w->RGrpPeriod->item(day.period)->text(),
                  day.period ? QStringLiteral("Годовой") : QStringLiteral("1 полугодие "));
        TearDown();
    }
}

TEST_F(Window, StartsOnTheFirstPageWithEveryControlInPlace)
{
    Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("КЛЕВЕР. ОРГЛИСТ. версия 4.1.0.1"));
    EXPECT_EQ(w->PCtrl->currentIndex(), 0);
    const QStringList captions{"Предприятие", "Служба ОТ", "Состояние ОТ", "класс 1, 2",
                               "класс 3.1, 3.2", "класс 3.3, 3.4", "класс 4, обучение",
                               "физ. культура"};
    ASSERT_EQ(w->PCtrl->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(w->PCtrl->tabText(i), captions[i]);
        EXPECT_EQ(w->PCtrl->widget(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
    }
    // Both grids: the header row alone, selected.
    EXPECT_EQ(w->StrGridKont->rowCount(), 1);
    EXPECT_EQ(w->StrGridKont->cell(1, 0), QStringLiteral("Данные контакта"));
    EXPECT_EQ(w->StrGridSOT->rowCount(), 1);
    EXPECT_EQ(w->StrGridSOT->cell(4, 0), QStringLiteral("Кем выдано"));
    EXPECT_EQ(w->StrGridKont->selectedRow(), 0);
    EXPECT_EQ(w->StrGridSOT->selectedRow(), 0);

    EXPECT_EQ(w->CombRn->count(), 13);
    EXPECT_EQ(w->CombRn->currentText(), QStringLiteral("Г. САЛЕХАРД"));
    EXPECT_EQ(w->CombRn->itemText(12), QStringLiteral("Г. ГУБКИНСКИЙ"));
    EXPECT_TRUE(w->Ed_okved->isReadOnly());
    EXPECT_EQ(w->Ed_okved->maxLength(), 8);
    EXPECT_EQ(w->Ed_inn->maxLength(), 12);
    EXPECT_EQ(w->Ed_name->maxLength(), 250);
    EXPECT_EQ(w->EdYear->maxLength(), 4);
    EXPECT_EQ(w->Ed_inn->toolTip(), QStringLiteral("впишите СВОЙ ИНН!"));
    w->PCtrl->setCurrentWidget(w->TabSheet3);
    EXPECT_FALSE(w->EdNPrikaza->isVisible());
    EXPECT_FALSE(w->EdNPrikaza->isEnabled());
    EXPECT_FALSE(w->LblNPrikaza->isVisible());
    EXPECT_TRUE(w->DTDUR->isEnabled());
    EXPECT_EQ(w->CBLongKolD->text(), QStringLiteral("не продлен"));

    // The 70 count edits, named from the class table, each on its class's page.
    int found = 0;
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int col = 0; col < 2; ++col)
            for (int row = 0; row < kCountRows; ++row) {
                auto* e = w->findChild<QLineEdit*>(CountEditName(cls, col, row));
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->text(), QStringLiteral("0"));
                EXPECT_EQ(PageOf(e), w->PCtrl->widget(3 + cls / 2));
                ++found;
            }
    EXPECT_EQ(found, 70);
    EXPECT_NE(w->findChild<QLineEdit*>(QStringLiteral("EdN16183_2OP")), nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Window, TitleGetsTheVersionOnlyWhenShown)
{
    Clock::set(QDateTime(today, QTime(9, 0)));
    TFrmGn hidden(dialogs);
    EXPECT_EQ(hidden.windowTitle(), QStringLiteral("КЛЕВЕР. ОРГЛИСТ."));
}

TEST_F(Window, BackAndNextStopAtBothEnds)
{
    Open();
    Click(w->BitBtn4);
    EXPECT_EQ(w->PCtrl->currentIndex(), 0);
    for (int press = 1; press <= 8; ++press) {
        Click(w->BitBtn5);
        EXPECT_EQ(w->PCtrl->currentIndex(), qMin(press, 7)) << press;
    }
    Click(w->BitBtn4);
    EXPECT_EQ(w->PCtrl->currentIndex(), 6);
}

TEST_F(Window, TabFollowsTheOrderOfThePageAndThenTheButtons)
{
    Open();
    Focus(w->Ed_opf);
    const QList<QWidget*> expected{w->Ed_inn,    w->Ed_name,     w->Ed_okved,    w->Ed_doljn,
                                   w->Ed_fio,    w->CombRn,      w->Ed_np,       w->Ed_adr,
                                   w->BitBtn1,   w->BitBtn2,     w->BitBtn3,     w->StrGridKont,
                                   w->Ed_isp_fio, w->Ed_isp_tlf, w->BitBtn5,     w->BitBtn4,
                                   w->BtnSavePr, w->BtnLoadPr,   w->BtnClose};
    for (QWidget* next : expected) {
        const bool picker = next == w->Ed_okved;  // tabbing in opens the activity-code picker
        if (picker)
            WhenDialogOpens([](QDialog* d) { d->reject(); });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (picker) {
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // A radio group is one stop, at its checked item.
    w->PCtrl->setCurrentWidget(w->TabSheet3);
    Focus(w->CBLongKolD);
    QTest::keyClick(w->CBLongKolD, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->RGrpUlutshenie->item(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->RGrpAttRuk->item(0));
}

TEST_F(Window, TabOrderOfTheOtherPages)
{
    Open();
    Click(w->RGrpUlutshenie->item(1));
    w->PCtrl->setCurrentWidget(w->TabSheet8);
    Click(w->CBFizMer);  // enables the six, so that Tab visits them
    Click(w->RGrpUlutshenie->item(1));
    const auto& n = w->countEdits;
    const QList<QList<QWidget*>> pages{
        {w->EdYear, w->RGrpPeriod->item(1), w->Edsrsp, w->Ed1den, w->Ed1den_Dead, w->Eddney,
         w->EdSredstv, w->CBLongKolD, w->RGrpUlutshenie->item(1), w->RGrpAttRuk->item(0),
         w->RGrpKomissia->item(0), w->RGrpKabOT->item(0), w->RGrpOcenka->item(0), w->DTPrikaza,
         w->RGrpExpertiza->item(0), w->EdNZaklExp, w->DTZaklExp, w->DTDUR, w->RGRpDog->item(0),
         w->BitBtn5},
        {n[0][0][0], n[0][0][1], n[0][0][2], n[0][0][3], n[0][0][4],
         n[1][0][0], n[1][0][1], n[1][0][2], n[1][0][3], n[1][0][4],
         n[0][1][0], n[0][1][1], n[0][1][2], n[0][1][3], n[0][1][4],
         n[1][1][0], n[1][1][1], n[1][1][2], n[1][1][3], n[1][1][4], w->BitBtn5},
        {n[6][0][0], n[6][0][1], n[6][0][2], n[6][0][3], n[6][0][4],
         n[6][1][0], n[6][1][1], n[6][1][2], n[6][1][3], n[6][1][4], w->EdEduc, w->BitBtn5},
        {w->CBFizMer_ozdorovlenie, w->CBFizMer_ploshadka, w->CBFizMer_bisnes, w->CBFizMer,
         w->CBFizMer_inventar, w->CBFizMer_club, w->CBFizMer_kompensacia, w->CBFizMer_GTO,
         w->BitBtn5},
    };
    for (const QList<QWidget*>& order : pages) {
        Focus(order.front());
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), order[i]) << order[i]->objectName().toStdString() << " got " << QApplication::focusWidget()->objectName().toStdString() << " " << QApplication::focusWidget()->metaObject()->className();
        }
    }
    dialogs.clear();
}

TEST_F(Window, CloseEndsWithoutAQuestion)
{
    Open();
    TypeText(w->Ed_fio, QStringLiteral("Иванов"));
    Click(w->BtnClose);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// ---- Key filters on the real fields -----------------------------------------------

TEST_F(Window, FieldsTakeOnlyWhatTheirFiltersAllow)
{
    Open();
    struct Case {
        QLineEdit* TFrmGn::*field;
        QString start;
        QString typed;  // \b is Backspace
        QString expected;
    };
    const Case cases[] = {
        {&TFrmGn::Edsrsp, "", "12a3", "123"},
        {&TFrmGn::Edsrsp, "", "12a3\b", "12"},
        {&TFrmGn::EdYear, "", "20x24", "2024"},
        {&TFrmGn::EdYear, "", "202456", "2024"},
        {&TFrmGn::Ed1den, "", "-5", "5"},
        {&TFrmGn::EdEduc, "", "3 4", "34"},
        {&TFrmGn::Ed_inn, "", "77a07", "7707"},
        {&TFrmGn::Ed_inn, "", "7707\b\b", "7707"},
        {&TFrmGn::EdSredstv, "", "1.5", "1,5"},
        {&TFrmGn::EdSredstv, "", "1.5,.7", "1,57"},
        {&TFrmGn::EdSredstv, "", "1,5\b\b.2", "1,2"},
        {&TFrmGn::Ed_name, "", "А/Б", "АБ"},
        {&TFrmGn::Ed_name, "", "\"?*:<>|\\", ""},
        {&TFrmGn::Ed_name, "", "Ромашка\b", "Ромашк"},
        {&TFrmGn::EdNZaklExp, "", "12", ""},
        {&TFrmGn::Ed_fio, "", "Иванов И.И.", "Иванов И.И."},
    };
    for (const Case& c : cases) {
        QLineEdit* e = w.get()->*c.field;
        e->setText(c.start);
        for (QChar ch : c.typed) {
            if (ch == u'\b')
                QTest::keyClick(e, Qt::Key_Backspace);
            else
                TypeText(e, QString(ch));
        }
        EXPECT_EQ(e->text(), c.expected) << e->objectName().toStdString() << " typed "
                                         << c.typed.toStdString();
    }
    // The 70 count edits share the digit filter.
    QLineEdit* count = w->countEdits[3][ColInPeriod][1];
    count->clear();
    TypeText(count, QStringLiteral("4x2"));
    EXPECT_EQ(count->text(), QStringLiteral("42"));
}

TEST_F(Window, DeleteStillDeletesInTheInnAndTypingReplacesASelection)
{
    Open();
    w->Ed_inn->setText(QStringLiteral("12345"));
    w->Ed_inn->setCursorPosition(0);
    QTest::keyClick(w->Ed_inn, Qt::Key_Delete);
    EXPECT_EQ(w->Ed_inn->text(), QStringLiteral("2345"));
    w->Ed_inn->selectAll();
    TypeText(w->Ed_inn, QStringLiteral("9"));
    EXPECT_EQ(w->Ed_inn->text(), QStringLiteral("9"));
}

TEST_F(Window, PastedTextTakesTheSamePathAsTypedText)
{
    Open();
    struct Case {
        QLineEdit* TFrmGn::*field;
        QString clip;
        QString expected;
    };
    const Case cases[] = {
        {&TFrmGn::Edsrsp, "1 234 руб.", "1234"},
        {&TFrmGn::EdSredstv, "15.6.7", "15,67"},
        {&TFrmGn::Ed_inn, "7707-083-893", "7707083893"},
        {&TFrmGn::Ed_name, "Рога/Копыта?", "РогаКопыта"},
        {&TFrmGn::EdNZaklExp, "77", ""},
    };
    for (const Case& c : cases) {
        QLineEdit* e = w.get()->*c.field;
        e->clear();
        QGuiApplication::clipboard()->setText(c.clip);
        QTest::keySequence(e, QKeySequence::Paste);
        EXPECT_EQ(e->text(), c.expected) << e->objectName().toStdString();
        EXPECT_FALSE(e->acceptDrops());
    }
}

TEST_F(Window, DistrictCanBeChosenButNotTyped)
{
    Open();
    w->CombRn->setCurrentIndex(3);
    Focus(w->CombRn);
    TypeText(w->CombRn, QStringLiteral("ПГ "));
    QTest::keyClick(w->CombRn, Qt::Key_Backspace);
    QTest::keyClick(w->CombRn, Qt::Key_Delete);
    EXPECT_EQ(w->CombRn->currentIndex(), 3);
    QTest::keyClick(w->CombRn, Qt::Key_Down);
    EXPECT_EQ(w->CombRn->currentIndex(), 4);
}

// ---- Leave rules -----------------------------------------------------------------

TEST_F(Window, NumberFieldsLeftEmptyBecomeZero)
{
    Open();
    for (QLineEdit* e : {w->Edsrsp, w->Eddney, w->EdEduc, w->countEdits[0][0][0],
                         w->countEdits[6][1][4]}) {
        Focus(e);
        e->clear();
        Focus(w->Ed_isp_fio);
        EXPECT_EQ(e->text(), QStringLiteral("0")) << e->objectName().toStdString();
    }
    // EdYear has no leave rule.
    Focus(w->EdYear);
    w->EdYear->clear();
    QTest::keyClick(w->EdYear, Qt::Key_Tab);
    EXPECT_EQ(w->EdYear->text(), QString());
}

TEST_F(Window, PressingSaveRunsTheLeaveRuleFirst)
{
    Open();
    QLineEdit* e = w->findChild<QLineEdit*>(QStringLiteral("EdN16W3_2OP"));
    Focus(e);
    e->clear();
    QTest::mouseClick(w->BtnSavePr, Qt::LeftButton);
    EXPECT_EQ(e->text(), QStringLiteral("0"));
    EXPECT_EQ(w->snapshot().count(3, ColInPeriod, 1), QStringLiteral("0"));
}

TEST_F(Window, ADialogTakingTheFocusIsNoLeave)
{
    Open();
    Focus(w->Ed_inn);  // empty: leaving it would warn
    bool opened = false;
    WhenDialogOpens([&](QDialog* d) {
        opened = true;
        d->reject();
    });
    w->BitBtn1Click();  // the contact dialog, opened without moving the focus first
    EXPECT_TRUE(opened);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    Focus(w->Ed_opf);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Проверьте правильность ИНН! Сохранение будет невозможно!")});
}

TEST_F(Window, ComingBackFromAnotherWindowLeavesTheControlThatHadTheFocus)
{
    Open();
    Focus(w->Edsrsp);
    w->Edsrsp->clear();
    QWidget other;
    auto* otherEdit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    otherEdit->setFocus();
    EXPECT_EQ(w->Edsrsp->text(), QString());  // another window taking the focus is no leave

    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Focus(w->Eddney);
    EXPECT_EQ(w->Edsrsp->text(), QStringLiteral("0"));
}

TEST_F(Window, MoneyIsCompletedOnLeave)
{
    Open();
    const QStringList from{"", "15", "15,", "15,6", "0,0"};
    const QStringList to{"0,0", "15,0", "15,", "15,6", "0,0"};
    for (int i = 0; i < from.size(); ++i) {
        Focus(w->EdSredstv);
        w->EdSredstv->setText(from[i]);
        Focus(w->Eddney);
        EXPECT_EQ(w->EdSredstv->text(), to[i]) << from[i].toStdString();
    }
}

TEST_F(Window, InjuryCountsAreComparedWhenEitherIsLeft)
{
    Open();
    const QString warning =
        QStringLiteral("Значение не верно!\n\r Всего пострадавших меньше чем со смертельным исходом!");
    w->Ed1den->setText(QStringLiteral("2"));
    w->Ed1den_Dead->setText(QStringLiteral("3"));
    for (QLineEdit* left : {w->Ed1den, w->Ed1den_Dead}) {
        dialogs.clear();
        Focus(left);
        Focus(w->Eddney);
        EXPECT_EQ(dialogs.texts(), QStringList{warning});
        EXPECT_TRUE(TFrmGn::IsFlagged(w->Ed1den_Dead));
        EXPECT_FALSE(TFrmGn::IsFlagged(w->Ed1den));
    }
    dialogs.clear();
    Focus(w->Ed1den);
    w->Ed1den->setText(QStringLiteral("3"));  // equal counts are accepted
    Focus(w->Eddney);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(TFrmGn::IsFlagged(w->Ed1den_Dead));

    // An empty count becomes 0 first.
    Focus(w->Ed1den_Dead);
    w->Ed1den_Dead->clear();
    Focus(w->Eddney);
    EXPECT_EQ(w->Ed1den_Dead->text(), QStringLiteral("0"));
}

TEST_F(Window, InjuryCountBeyondThirtyTwoBitsIsReportedOnlyForTheTotal)
{
    Open();
    w->Ed1den->setText(QStringLiteral("2"));
    w->Ed1den_Dead->setText(QStringLiteral("3"));
    Focus(w->Ed1den);
    Focus(w->Eddney);  // red now
    dialogs.clear();

    w->Ed1den->setText(QStringLiteral("99999999999"));
    Focus(w->Ed1den);
    Focus(w->Eddney);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("99999999999")));
    EXPECT_TRUE(TFrmGn::IsFlagged(w->Ed1den_Dead));  // colour unchanged

    dialogs.clear();
    Focus(w->Ed1den_Dead);
    Focus(w->Eddney);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(TFrmGn::IsFlagged(w->Ed1den_Dead));
}

TEST_F(Window, InnIsCheckedOnEveryChangeAndWarnedOnLeave)
{
    Open();
    const QString warning = QStringLiteral("Проверьте правильность ИНН! Сохранение будет невозможно!");
    Focus(w->Ed_inn);
    QTest::keyClick(w->Ed_inn, Qt::Key_Tab);  // empty fails
    EXPECT_EQ(dialogs.texts(), QStringList{warning});
    EXPECT_TRUE(TFrmGn::IsFlagged(w->Ed_inn));

    dialogs.clear();
    Focus(w->Ed_inn);
    TypeText(w->Ed_inn, QStringLiteral("770708389"));
    EXPECT_TRUE(TFrmGn::IsFlagged(w->Ed_inn));
    TypeText(w->Ed_inn, QStringLiteral("3"));  // the last digit makes it valid
    EXPECT_FALSE(TFrmGn::IsFlagged(w->Ed_inn));
    Focus(w->Ed_name);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    w->Ed_inn->setText(QStringLiteral("7707083894"));  // set by the program
    EXPECT_TRUE(TFrmGn::IsFlagged(w->Ed_inn));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Window, CollectiveAgreementRulesRunOnLeave)
{
    Open();
    Focus(w->CBLongKolD);
    QTest::keyClick(w->CBLongKolD, Qt::Key_Space);
    EXPECT_TRUE(w->CBLongKolD->isChecked());
    EXPECT_EQ(w->CBLongKolD->text(), QStringLiteral("Продлен"));

    Click(w->RGRpDog->item(0));
    Focus(w->Edsrsp);
    EXPECT_FALSE(w->DTDUR->isEnabled());
    EXPECT_FALSE(w->CBLongKolD->isEnabled());
    EXPECT_FALSE(w->CBLongKolD->isChecked());
    EXPECT_EQ(w->CBLongKolD->text(), QStringLiteral("Не продлен"));

    Click(w->RGRpDog->item(1));
    EXPECT_FALSE(w->DTDUR->isEnabled());  // only on leave
    Focus(w->Edsrsp);
    EXPECT_TRUE(w->DTDUR->isEnabled());
    EXPECT_TRUE(w->CBLongKolD->isEnabled());
    EXPECT_FALSE(w->CBLongKolD->isChecked());
    EXPECT_EQ(w->snapshot().dog, 1);
}

TEST_F(Window, OrderAndExpertReviewNumbersFollowTheirGroups)
{
    Open();
    // Expert review on "Нет": nothing can be typed, leaving empties the number.
    Focus(w->EdNZaklExp);
    TypeText(w->EdNZaklExp, QStringLiteral("12"));
    EXPECT_EQ(w->EdNZaklExp->text(), QString());
    Click(w->RGrpExpertiza->item(1));
    Focus(w->EdNZaklExp);
    TypeText(w->EdNZaklExp, QStringLiteral("12/А"));
    EXPECT_EQ(w->EdNZaklExp->text(), QStringLiteral("12/А"));
    Click(w->RGrpExpertiza->item(0));
    Focus(w->Edsrsp);
    EXPECT_EQ(w->EdNZaklExp->text(), QString());

    w->EdNZaklExp->setText(QStringLiteral("5"));  // from a loaded profile
    Focus(w->EdNZaklExp);
    Focus(w->Edsrsp);
    EXPECT_EQ(w->EdNZaklExp->text(), QString());

    // The hidden order number is emptied when the assessment group is left on "Нет".
    w->EdNPrikaza->setText(QStringLiteral("17"));
    Click(w->RGrpOcenka->item(1));
    Focus(w->Edsrsp);
    EXPECT_EQ(w->EdNPrikaza->text(), QStringLiteral("17"));
    Click(w->RGrpOcenka->item(0));
    Focus(w->Edsrsp);
    EXPECT_EQ(w->EdNPrikaza->text(), QString());
    EXPECT_EQ(w->DTPrikaza->date(), today);
}

// ---- Physical culture ------------------------------------------------------------

TEST_F(Window, PhysicalCulturePageFollowsTheImprovementMeasures)
{
    Open();
    // "Нет": showing the page clears and disables all seven, the business box stays.
    w->CBFizMer->setChecked(true);  // RGrpUlutshenie "Нет": the click rule unticks
    EXPECT_FALSE(w->CBFizMer->isChecked());
    w->CBFizMer_GTO->setChecked(true);
    w->CBFizMer_club->setChecked(true);
    w->CBFizMer_bisnes->setChecked(true);
    w->PCtrl->setCurrentWidget(w->TabSheet8);
    EXPECT_FALSE(w->CBFizMer->isEnabled());
    for (QCheckBox* b : w->fizMerSubBoxes()) {
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_TRUE(w->CBFizMer_bisnes->isChecked());
    EXPECT_TRUE(w->CBFizMer_bisnes->isEnabled());

    // "Да": the page enables CBFizMer; ticking it enables the six, unticking clears them.
    Click(w->RGrpUlutshenie->item(1));
    Click(w->BitBtn5);
    for (int i = 0; i < 5; ++i)
        Click(w->BitBtn5);
    ASSERT_EQ(w->PCtrl->currentWidget(), w->TabSheet8);
    EXPECT_TRUE(w->CBFizMer->isEnabled());
    Click(w->CBFizMer);
    for (QCheckBox* b : w->fizMerSubBoxes())
        EXPECT_TRUE(b->isEnabled());
    Click(w->CBFizMer_inventar);
    EXPECT_TRUE(w->CBFizMer_inventar->isChecked());
    Click(w->CBFizMer);
    for (QCheckBox* b : w->fizMerSubBoxes()) {
        EXPECT_FALSE(b->isEnabled());
        EXPECT_FALSE(b->isChecked());
    }
}

TEST_F(Window, WrappedCaptionsTickTheirBoxes)
{
    Open();
    Click(w->RGrpUlutshenie->item(1));
    w->PCtrl->setCurrentWidget(w->TabSheet8);
    Click(w->CBFizMer);
    auto* caption = Child<QWidget>(w.get(), "CBFizMer_GTO_caption");
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_TRUE(w->CBFizMer_GTO->isChecked());
    EXPECT_TRUE(w->snapshot().fizMerGto);
}

}  // namespace

namespace {

TEST_F(Window, ArrowKeysMoveWithinARadioGroup)
{
    Open();
    Focus(w->RGrpOcenka->item(0));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(w->RGrpOcenka->itemIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->RGrpOcenka->item(1));
    // Tab now leaves the group from its checked item.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->DTPrikaza);
}

TEST_F(Window, ContextMenuPasteIsFiltered)
{
    Open();
    QGuiApplication::clipboard()->setText(QStringLiteral("12a3"));
    w->Edsrsp->clear();
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* paste = InputFilter::PasteAction(menu);
        ASSERT_NE(paste, nullptr);
        paste->trigger();
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), w->Edsrsp->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w->Edsrsp, &event);
    EXPECT_EQ(w->Edsrsp->text(), QStringLiteral("123"));
}

}  // namespace
