// The contact and staff lists, their buttons and both dialogs.

#include "Gn/tests/GuiTest.h"
#include "Kontakt/TFrmKontakt.h"
#include "Sotr/TFrmSotr.h"

#include <QLocale>

namespace {

// Each test starts with the main window already open, presses its real buttons, and then reads the
// result from the grids or from w->snapshot(). Row 0 of both grids is the header, so data row n is
// grid row n and rowCount() is one more than the number of entries.
class Lists : public GuiTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base fixture has to be set up by
        // hand, and before Open().
        GuiTest::SetUp();
        Open();
    }
    // Row 0 is included, so expected lists begin with the column's header text. Note that cell()
    // takes the column first, then the row.
    QStringList Column(StringGrid* g, int c) const
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->cell(c, r);
        return out;
    }
};

// The clicks build on each other: each one deletes whatever row the previous deletion left
// selected. Deleting B at row 2 moves C up into row 2, which stays selected, so the second click
// removes C without a new selection.
TEST_F(Lists, DeletingMovesTheRowsBelowUp)
{
    for (const char* n : {"A", "B", "C"})
        AddKontRow(QStringLiteral("Телефон"), QLatin1String(n));
    Grid("StrGridKont")->setSelectedRow(2);
    Click(Button("BitBtn3"));
    EXPECT_EQ(Column(Grid("StrGridKont"), 1), (QStringList{"Данные контакта", "A", "C"}));
    EXPECT_EQ(Grid("StrGridKont")->selectedRow(), 2);

    // The last row: the new last row is selected.
    Click(Button("BitBtn3"));
    EXPECT_EQ(Column(Grid("StrGridKont"), 1), (QStringList{"Данные контакта", "A"}));
    EXPECT_EQ(Grid("StrGridKont")->selectedRow(), 1);

    // The only row: back to the header.
    Click(Button("BitBtn3"));
    EXPECT_EQ(Grid("StrGridKont")->rowCount(), 1);
    // Selected row 0 is the header, which the next click must not delete.
    EXPECT_EQ(Grid("StrGridKont")->selectedRow(), 0);

    // Header selected or list empty: nothing happens.
    Click(Button("BitBtn3"));
    EXPECT_EQ(Column(Grid("StrGridKont"), 0), QStringList{"Тип контакта"});
    AddKontRow(QStringLiteral("Факс"), QStringLiteral("1"));
    // Here a data row exists but the header is selected, so it is the selection and not an empty
    // list that stops the deletion.
    Grid("StrGridKont")->setSelectedRow(0);
    Click(Button("BitBtn3"));
    EXPECT_EQ(Grid("StrGridKont")->rowCount(), 2);
    // Covers every click above: neither a deletion nor a click that does nothing shows a message.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The two rows differ in all five columns, so a column that failed to move up with the others
// would show a value of the deleted row in the snapshot.
TEST_F(Lists, StaffDeletionTakesEveryColumn)
{
    AddSotrRow({"Инженер", "Петров", "1", "01.02.2020", "УЦ"});
    AddSotrRow({"Специалист", "Сидоров", "2", "03.04.2021", "Центр"});
    Grid("StrGridSOT")->setSelectedRow(1);
    Click(Button("BitBtn8"));
    ASSERT_EQ(Grid("StrGridSOT")->rowCount(), 2);
    EXPECT_EQ(w->snapshot().staff, (QList<QStringList>{{"Специалист", "Сидоров", "2", "03.04.2021", "Центр"}}));
}

// No row has been added or selected yet, so both edit buttons, contacts and then staff, are
// pressed with nothing to edit.
TEST_F(Lists, EditRightAfterStartOpensNothing)
{
    EXPECT_FALSE(OpensADialog([&] {
        Click(Button("BitBtn2"));
        ShowPage(Page("TabSheet2"));
        Click(Button("BitBtn7"));
    }));
}

TEST_F(Lists, ContactDialogAddsAtTheEndAndKeepsTheSelection)
{
    AddKontRow(QStringLiteral("Факс"), QStringLiteral("111"));
    Grid("StrGridKont")->setSelectedRow(1);
    // The handler must be in place before the click: it fills in and closes the dialog, and the
    // line after the click already reads the result.
    WhenDialogOpens([](QDialog* d) {
        auto* k = qobject_cast<TFrmKontakt*>(d);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->windowTitle(), QStringLiteral("Контактная информация"));
        EXPECT_EQ(Find<QComboBox>(*k, "ComBTypeK")->currentText(), QStringLiteral("Телефон"));
        EXPECT_EQ(Find<QLineEdit>(*k, "EdKontakt")->text(), QString());
        QTest::mouseClick(Find<QPushButton>(*k, "BtnOK"), Qt::LeftButton);
    });
    Click(Button("BitBtn1"));
    // BtnOK accepts an empty contact text, unlike Enter in the text field. The new row takes the
    // type the dialog starts with, and the snapshot leaves the header out.
    EXPECT_EQ(w->snapshot().contacts, (QList<QStringList>{{"Факс", "111"}, {"Телефон", ""}}));
    EXPECT_EQ(Grid("StrGridKont")->selectedRow(), 1);

    // "Редактировать" now opens row 1, not the new row.
    QString shown;
    WhenDialogOpens([&](QDialog* d) {
        shown = Find<QLineEdit>(*d, "EdKontakt")->text();
        d->reject();
    });
    Click(Button("BitBtn2"));
    EXPECT_EQ(shown, QStringLiteral("111"));
}

TEST_F(Lists, EnterInTheContactDataAcceptsOnlyWithText)
{
    bool stillOpen = false;
    WhenDialogOpens([&](QDialog* d) {
        auto* k = qobject_cast<TFrmKontakt*>(d);
        Find<QLineEdit>(*k, "EdKontakt")->setFocus();
        QTest::keyClick(Find<QLineEdit>(*k, "EdKontakt"), Qt::Key_Return);
        // Read between the two Enters: the first, on an empty field, must leave the dialog open,
        // and the second, with text, closes it and adds the row.
        stillOpen = k->isVisible();
        TypeText(Find<QLineEdit>(*k, "EdKontakt"), QStringLiteral("info@example.ru"));
        QTest::keyClick(Find<QLineEdit>(*k, "EdKontakt"), Qt::Key_Return);
    });
    Click(Button("BitBtn1"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(w->snapshot().contacts, (QList<QStringList>{{"Телефон", "info@example.ru"}}));
}

// The stored type is looked up in the combo box without regard to case, and accepting writes the
// box's own spelling: "сайт" selects index 3 and comes back as "Сайт". A type the box does not
// have selects nothing (-1), and accepting then stores an empty type.
TEST_F(Lists, ContactDialogEditsTheChosenRow)
{
    struct Case {
        QString type;
        QString shownType;
        int shownIndex;
    };
    const Case cases[] = {
        {"сайт", "Сайт", 3},
        {"ЭЛЕКТРОННАЯ ПОЧТА", "Электронная почта", 2},
        {"Мессенджер", "", -1},
    };
    for (const Case& c : cases) {
        Grid("StrGridKont")->setRows(1);
        AddKontRow(c.type, QStringLiteral("data"));
        Grid("StrGridKont")->setSelectedRow(1);
        // Neither a real index nor the -1 of "nothing selected", so the third case cannot pass if
        // the handler never ran.
        int index = -2;
        WhenDialogOpens([&](QDialog* d) {
            auto* k = qobject_cast<TFrmKontakt*>(d);
            index = Find<QComboBox>(*k, "ComBTypeK")->currentIndex();
            EXPECT_EQ(Find<QLineEdit>(*k, "EdKontakt")->text(), QStringLiteral("data"));
            Find<QLineEdit>(*k, "EdKontakt")->setText(QStringLiteral("new"));
            QTest::mouseClick(Find<QPushButton>(*k, "BtnOK"), Qt::LeftButton);
        });
        Click(Button("BitBtn2"));
        EXPECT_EQ(index, c.shownIndex) << c.type.toStdString();
        EXPECT_EQ(w->snapshot().contacts, (QList<QStringList>{{c.shownType, "new"}}));
    }
}

TEST_F(Lists, ContactDialogCloseWritesNothingAndTheTypeCannotBeTyped)
{
    AddKontRow(QStringLiteral("Факс"), QStringLiteral("111"));
    Grid("StrGridKont")->setSelectedRow(1);
    WhenDialogOpens([](QDialog* d) {
        auto* k = qobject_cast<TFrmKontakt*>(d);
        Find<QComboBox>(*k, "ComBTypeK")->setFocus();
        TypeText(Find<QComboBox>(*k, "ComBTypeK"), QStringLiteral("Сайт1"));
        QTest::keyClick(Find<QComboBox>(*k, "ComBTypeK"), Qt::Key_Backspace);
        EXPECT_EQ(Find<QComboBox>(*k, "ComBTypeK")->currentText(), QStringLiteral("Факс"));
        // Unlike typing, this does change the type. With both fields changed before BtnClose, the
        // unchanged snapshot shows that neither is written back.
        Find<QComboBox>(*k, "ComBTypeK")->setCurrentIndex(3);
        Find<QLineEdit>(*k, "EdKontakt")->setText(QStringLiteral("changed"));
        QTest::mouseClick(Find<QPushButton>(*k, "BtnClose"), Qt::LeftButton);
    });
    Click(Button("BitBtn2"));
    EXPECT_EQ(w->snapshot().contacts, (QList<QStringList>{{"Факс", "111"}}));
}

TEST_F(Lists, StaffDialogAddsAndEditsRows)
{
    // The date a new staff entry starts with. It is formatted by the current locale, as the
    // expected cell must be, so the test does not depend on the machine's region.
    const QString initialDate = QLocale().toString(QDate(2014, 6, 3), QLocale::ShortFormat);
    ShowPage(Page("TabSheet2"));
    WhenDialogOpens([](QDialog* d) {
        auto* s = qobject_cast<TFrmSotr*>(d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Сотрудники службы охраны труда"));
        QTest::mouseClick(Find<QPushButton>(*s, "BtnOk"), Qt::LeftButton);
    });
    Click(Button("BtnAddSotr"));
    // Accepting an untouched dialog still adds a row. Only the date is filled, because a date
    // field holds a value even when nobody has entered one.
    EXPECT_EQ(w->snapshot().staff, (QList<QStringList>{{"", "", "", initialDate, ""}}));

    // Editing and accepting unchanged writes the same texts, the date in the short format.
    Grid("StrGridSOT")->setRows(1);
    AddSotrRow({"Инженер", "Петров П. П.", "№ 5", "01.02.2020", "УЦ «Охрана»"});
    Grid("StrGridSOT")->setSelectedRow(1);
    WhenDialogOpens([](QDialog* d) {
        auto* s = qobject_cast<TFrmSotr*>(d);
        // The cell "01.02.2020" is read day first, as 1 February.
        EXPECT_EQ(Find<QDateEdit>(*s, "DTUd")->date(), QDate(2020, 2, 1));
        EXPECT_EQ(Find<QLineEdit>(*s, "EdOrg")->text(), QStringLiteral("УЦ «Охрана»"));
        QTest::mouseClick(Find<QPushButton>(*s, "BtnOk"), Qt::LeftButton);
    });
    Click(Button("BitBtn7"));
    EXPECT_EQ(w->snapshot().staff,
              (QList<QStringList>{{"Инженер", "Петров П. П.", "№ 5",
                                   QLocale().toString(QDate(2020, 2, 1), QLocale::ShortFormat), "УЦ «Охрана»"}}));

    // "Закрыть" after changes leaves the row as it was.
    const QList<QStringList> before = w->snapshot().staff;
    WhenDialogOpens([](QDialog* d) {
        auto* s = qobject_cast<TFrmSotr*>(d);
        Find<QLineEdit>(*s, "EdFIO")->setText(QStringLiteral("Другой"));
        Find<QDateEdit>(*s, "DTUd")->setDate(QDate(2001, 1, 1));
        QTest::mouseClick(Find<QPushButton>(*s, "BtnClose"), Qt::LeftButton);
    });
    Click(Button("BitBtn7"));
    EXPECT_EQ(w->snapshot().staff, before);
}

// A date that cannot be read does not block editing: the dialog opens with the other fields filled
// and the date at its starting value, 3 June 2014. Opening and accepting together give exactly one
// error, which quotes the unreadable text.
TEST_F(Lists, StaffRowWhoseDateIsNoDate)
{
    AddSotrRow({"Инженер", "Петров", "5", "02/01/2020", "УЦ"});
    Grid("StrGridSOT")->setSelectedRow(1);
    ShowPage(Page("TabSheet2"));
    WhenDialogOpens([](QDialog* d) {
        auto* s = qobject_cast<TFrmSotr*>(d);
        EXPECT_EQ(Find<QLineEdit>(*s, "EdDoljn")->text(), QStringLiteral("Инженер"));
        EXPECT_EQ(Find<QLineEdit>(*s, "EDNUd")->text(), QStringLiteral("5"));
        EXPECT_EQ(Find<QDateEdit>(*s, "DTUd")->date(), QDate(2014, 6, 3));
        EXPECT_EQ(Find<QLineEdit>(*s, "EdOrg")->text(), QStringLiteral("УЦ"));  // kept, not lost on "Принять"
        QTest::mouseClick(Find<QPushButton>(*s, "BtnOk"), Qt::LeftButton);
    });
    Click(Button("BitBtn7"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, ScriptedDialogs::Shown::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("02/01/2020")));
    // Column 4 is the last one, after the date in column 3, so this shows that the bad date did
    // not cost the field that follows it.
    EXPECT_EQ(Grid("StrGridSOT")->cell(4, 1), QStringLiteral("УЦ"));
}

// Each case puts a text in the date cell, opens the row, accepts it unchanged, and checks both the
// date shown and the text written back. Under ru_RU "1.2.2020" gains its leading zeros, and "
// 01.02.20" loses its space and gets a four-digit year; de_DE and en_US keep two digits, read as
// 20xx.
TEST_F(Lists, StaffDatesReadAndWrittenByTheRegionalSettings)
{
    const struct {
        const char* locale;
        const char* cell;
        QDate shown;
        const char* written;
    } cases[] = {
        {"ru_RU", "1.2.2020", {2020, 2, 1}, "01.02.2020"},
        {"ru_RU", " 01.02.20", {2020, 2, 1}, "01.02.2020"},
        {"de_DE", "20.11.18", {2018, 11, 20}, "20.11.18"},  // not 1918
        {"en_US", "11/27/18", {2018, 11, 27}, "11/27/18"},
        {"C", "01.02.2020", {2020, 2, 1}, "01.02.2020"},  // "d MMM yyyy" does not fit the profile
    };
    ShowPage(Page("TabSheet2"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.cell);
        // The main window is already open, so the dialog has to pick up the new default locale
        // when it reads and writes the date, not at program start.
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        Grid("StrGridSOT")->setRows(1);
        AddSotrRow({"Инженер", "Петров", "5", QString::fromLatin1(c.cell), "УЦ"});
        Grid("StrGridSOT")->setSelectedRow(1);
        // Starts as an invalid date, which equals none of the expected ones, so a handler that
        // never ran fails the check.
        QDate shown;
        WhenDialogOpens([&](QDialog* d) {
            auto* s = qobject_cast<TFrmSotr*>(d);
            shown = Find<QDateEdit>(*s, "DTUd")->date();
            QTest::mouseClick(Find<QPushButton>(*s, "BtnOk"), Qt::LeftButton);
        });
        // Drops messages from the previous case, so the emptiness check below speaks for this one
        // alone.
        dialogs.clear();
        Click(Button("BitBtn7"));
        EXPECT_TRUE(dialogs.shown.isEmpty());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Grid("StrGridSOT")->cell(3, 1), QLatin1String(c.written));
    }
}

// Both lists are filled exactly to their limits, 11 contacts and 21 staff. The add buttons must
// then show a message instead of opening the dialog, and the row counts stay at 12 and 22 with the
// header.
TEST_F(Lists, RowsBeyondWhatTheProfileHoldsAreRefused)
{
    for (int i = 0; i < kMaxKontRows; ++i)
        AddKontRow(QStringLiteral("Телефон"), QString::number(i));
    for (int i = 0; i < kMaxSotrRows; ++i)
        AddSotrRow({QString::number(i)});
    EXPECT_FALSE(OpensADialog([&] {
        Click(Button("BitBtn1"));
        ShowPage(Page("TabSheet2"));
        Click(Button("BtnAddSotr"));
    }));
    EXPECT_EQ(dialogs.texts(), (QStringList{"В профиль можно внести не более 11 контактов.",
                                            "В профиль можно внести не более 21 работника службы охраны труда."}));
    EXPECT_EQ(Grid("StrGridKont")->rowCount(), 12);
    EXPECT_EQ(Grid("StrGridSOT")->rowCount(), 22);
}

// Leaving the page is checked only when item 1 of the radio group is chosen: no staff gives one
// message, a single row the other, and two or more rows none. With item 0 the number of rows does
// not matter.
TEST_F(Lists, LeavingTheStaffPageChecksTheServiceHasStaff)
{
    const QString none = QStringLiteral("При наличии служы охраны труда необходимо указать сотрудников!");
    const QString one = QStringLiteral("Наличие службы охраны труда предполагает не менее двух сотрудников!");
    struct Case {
        int service;
        int rows;
        QStringList expected;
    };
    const Case cases[] = {
        {1, 0, {none}}, {1, 1, {one}}, {1, 2, {}}, {1, 3, {}}, {0, 0, {}}, {0, 1, {}},
    };
    for (const Case& c : cases) {
        // The added rows are left blank, so the check goes by the number of rows and not by what
        // they contain.
        Grid("StrGridSOT")->setRows(1 + c.rows);
        ShowPage(Page("TabSheet2"));
        Click(Radio("RGrpSot")->item(c.service));
        Focus(Grid("StrGridSOT"));  // moving within the page is no leave
        dialogs.clear();
        Click(Button("BitBtn5"));
        EXPECT_EQ(dialogs.texts(), c.expected) << c.service << " " << c.rows;
        // The message is only a warning: the move to the next page goes ahead in every case.
        EXPECT_EQ(Tabs()->currentWidget(), Page("TabSheet3"));
    }
}

}  // namespace
