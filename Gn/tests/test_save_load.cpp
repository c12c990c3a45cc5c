// "Сохранить" and "Загрузить" on the real window, driven as a user would.
#include "Gn/tests/ProfileWindowTest.h"

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SaveLoad : public ProfileWindowTest {};

}  // namespace

TEST_F(SaveLoad, WholeProfileSavedLoadedAndSavedAgain)
{
    OpenWindow();
    FillEverything();
    // Filling the form must raise no message, or those counted after the save would not be the
    // save's own.
    ASSERT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(Edit("Ed_okved")->text(), QStringLiteral("01.11.11"));
    // Taken before the save, to be compared with what a second window holds after loading the
    // file.
    const Profile entered = w->snapshot();

    Click(Button("BtnSavePr"));
    // The name is built from district code, name, year and half-year, here 4, Ромашка, 2019 and
    // the first half. The blank before the extension belongs to it. The path is relative, so the
    // file lands in the current folder.
    const QString name = QStringLiteral("4_Ромашка_2019_1 полугодие .pf");
    ASSERT_EQ(dialogs.shown, (QList<Shown>{{Shown::Message, QStringLiteral("Сохранен файл: \n\r") + name}}));
    EXPECT_TRUE(QFile::exists(QStringLiteral("4_Ромашка_2019_1 полугодие .pdf")));

    RawProfile raw;
    raw.bytes = FileBytes(name);
    // A profile has a fixed size. The reads below go to fixed offsets, so the test stops here if
    // the size is wrong.
    ASSERT_EQ(raw.bytes.size(), 14532);
    EXPECT_EQ(raw.u8At(0), 3);
    EXPECT_EQ(raw.i32At(Cur::RnCode), 4);
    EXPECT_EQ(raw.textAt(Cur::Okved), QByteArray("01.11.11"));
    EXPECT_EQ(raw.textAt(Cur::Name), ToWin1251(QStringLiteral("Ромашка")));
    EXPECT_EQ(raw.i32At(Cur::KontCount), 2);
    // Rows and columns of the stored contacts count from 0, so this is the second column of the
    // second contact.
    EXPECT_EQ(raw.textAt(Cur::kontCell(1, 1)), QByteArray("a@romashka.ru"));
    EXPECT_EQ(raw.u8At(Cur::Sot), 1);
    EXPECT_EQ(raw.i32At(Cur::SotrCount), 2);
    EXPECT_EQ(raw.textAt(Cur::sotrCell(1, 3)), ToWin1251(date(2018, 2, 3)));
    EXPECT_EQ(raw.i32At(Cur::Year), 2019);
    EXPECT_EQ(raw.u8At(Cur::Period), 0);
    EXPECT_EQ(raw.i32At(Cur::Den1Dead), 1);
    // The amount is stored as text with its decimal comma, not as a number.
    EXPECT_EQ(raw.textAt(Cur::Sredstv), QByteArray("15,6"));
    EXPECT_EQ(raw.textAt(Cur::Dur), ToWin1251(date(2018, 11, 20)));
    EXPECT_EQ(raw.textAt(Cur::DPrikaza), ToWin1251(date(2019, 2, 1)));
    EXPECT_EQ(raw.textAt(Cur::NZaklExp), QByteArray("5"));
    EXPECT_EQ(raw.i32At(Cur::total(5, 2)), 57);
    EXPECT_EQ(raw.i32At(Cur::inPeriod(6, 4)), 10);
    EXPECT_EQ(raw.i32At(Cur::LongKolD), 1);
    // Eight flags of one byte each. The length is given because a QByteArray made from a literal
    // alone would end at the first zero byte, after one flag.
    EXPECT_EQ(raw.bytes.mid(Cur::FizMer, 8), QByteArray("\1\0\1\0\0\0\1\1", 8));
    EXPECT_EQ(raw.textAt(Cur::IspTlf), QByteArray("8-34922-12345"));

    // Started again, the file loaded: every field as it was, and saving gives the same bytes.
    w.reset();
    // A second script starts with an empty list, so the messages of the first window do not mix
    // with those of the reopened one.
    ScriptedDialogs d2;
    auto w2 = Reopen(d2, QDir(dir.path()).filePath(name));
    EXPECT_EQ(d2.shown.size(), 1);  // the open dialog alone
    EXPECT_EQ(w2->snapshot(), entered);
    // Loading must also enable the fields that depend on loaded values, not just fill them.
    EXPECT_TRUE(Find<QDateEdit>(*w2, "DTDUR")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>(*w2, "CBFizMer_GTO")->isEnabled());
    d2.clear();
    Find<QPushButton>(*w2, "BtnSavePr")->click();
    EXPECT_EQ(d2.texts(), QStringList{QStringLiteral("Сохранен файл: \n\r") + name});
    // The parts of the file name came back unchanged, so the second save wrote over the first
    // file; `raw` still holds the first bytes.
    EXPECT_EQ(FileBytes(name), raw.bytes);
}

TEST_F(SaveLoad, RejectedFilesLeaveTheWindowAsItWas)
{
    OpenWindow();
    Type(Edit("Ed_name"), QStringLiteral("Не трогать"));
    const Profile before = w->snapshot();
    auto put = [&](const QString& n, const QByteArray& b) { return PutFile(dir.filePath(n), b); };
    RawProfile v4;
    v4.sign(4);
    // Three different reasons for refusal, each with its own message: too short, not a profile,
    // and a version other than the expected one.
    struct Case {
        QString file;
        Shown expected;
    } cases[] = {
        {put(QStringLiteral("short.pf"), QByteArray(100, 'x')),
         {Shown::Message, QStringLiteral("Ошибка загрузки ОРГЛИСТ! ")}},
        {put(QStringLiteral("text.pf"), QByteArray("text\n").repeated(4000)),
         {Shown::Message, QStringLiteral("Файл НЕ ЯВЛЯЕТСЯ ОРГЛИСТ!!")}},
        {put(QStringLiteral("v4.pf"), v4.bytes), {Shown::Message, QStringLiteral("Неверная версия файла!")}},
    };
    for (const Case& c : cases) {
        dialogs.clear();
        dialogs.openFiles = {c.file};
        Click(Button("BtnLoadPr"));
        // Entry 0 is the open dialog and entry 1 the message. The size is asserted because the
        // next line indexes the list.
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.shown[1], c.expected);
        EXPECT_EQ(w->snapshot(), before);
    }
    dialogs.clear();
    // No file of this name was written. The refusal comes as an error, not as a plain message, and
    // just its kind is compared.
    dialogs.openFiles = {dir.filePath(QStringLiteral("gone.pf"))};
    Click(Button("BtnLoadPr"));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].kind, Shown::Error);
    EXPECT_EQ(w->snapshot(), before);

    dialogs.clear();  // cancelled
    Click(Button("BtnLoadPr"));
    // With no file scripted the dialog gives nothing back: its own entry is the whole list, and no
    // message follows.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(w->snapshot(), before);
}

TEST_F(SaveLoad, LoadRulesOnTheWindow)
{
    OpenWindow();
    RawProfile base;
    base.sign(3);
    // The tenth digit of an INN is a check digit. For 123456789 the weighted sum is 279, and 279
    // mod 11 is 4, so this number is valid, while the one ending in 5 further down is not.
    base.text(Cur::Inn, "1234567894");
    base.text(Cur::Okved, "011");  // the full-stop rule turns it into 01.1
    base.i32(Cur::Year, 2019);
    base.text(Cur::Dur, ToWin1251(date(2017, 5, 6)));
    base.text(Cur::DPrikaza, ToWin1251(date(2016, 1, 2)));
    // Clearing first makes the open dialog entry 0 of each load, which is why the INN check below
    // skips one entry.
    auto load = [&](const RawProfile& p, const QString& name) {
        dialogs.clear();
        LoadBytes(name, p.bytes);
    };

    // Five contacts, then two: exactly two rows stay.
    RawProfile five = base;
    five.i32(Cur::KontCount, 5);
    load(five, QStringLiteral("five.pf"));
    // Row 0 is the header, so 5 contacts make 6 rows and 2 make 3. The count in the file decides,
    // even when the contacts are blank.
    EXPECT_EQ(Grid("StrGridKont")->rowCount(), 6);
    RawProfile two = base;
    two.i32(Cur::KontCount, 2);
    two.text(Cur::kontCell(1, 0), "x");
    load(two, QStringLiteral("two.pf"));
    EXPECT_EQ(Grid("StrGridKont")->rowCount(), 3);
    // The file cell is given as row, column and the grid cell as column, row, with the header
    // above: contact 1, column 0 appears at (0, 2).
    EXPECT_EQ(Grid("StrGridKont")->cell(0, 2), QStringLiteral("x"));
    EXPECT_EQ(w->record().KontRows[1][0].len, 0);  // emptied in the record after copying
    EXPECT_EQ(Edit("Ed_okved")->text(), QStringLiteral("01.1"));

    // District 14 and 0; Dog 0 and 1; Ocenka 0 keeps the picker's date.
    RawProfile p = base;
    p.i32(Cur::RnCode, 14);
    p.u8(Cur::Dog, 1);
    load(p, QStringLiteral("d14.pf"));
    EXPECT_EQ(Combo("CombRn")->currentText(), QStringLiteral("Г. ГУБКИНСКИЙ"));
    // Dog set to 1 enables the date and the box; the next load, with 0, must disable them again.
    EXPECT_TRUE(DateEdit("DTDUR")->isEnabled());
    EXPECT_TRUE(Box("CBLongKolD")->isEnabled());
    EXPECT_EQ(DateEdit("DTDUR")->date(), QDate(2017, 5, 6));
    // The file does hold a date here, 2 January 2016, but with Ocenka at 0 it is not taken.
    EXPECT_EQ(DateEdit("DTPrikaza")->date(), today);
    // `p` is changed step by step, so each later load also carries what was set before it.
    p.i32(Cur::RnCode, 0);
    p.u8(Cur::Dog, 0);
    load(p, QStringLiteral("d0.pf"));
    // Code 0 stands for no district and leaves nothing selected.
    EXPECT_EQ(Combo("CombRn")->currentIndex(), -1);
    EXPECT_FALSE(DateEdit("DTDUR")->isEnabled());
    EXPECT_FALSE(Box("CBLongKolD")->isEnabled());

    // Physical culture ticked in the file without improvement measures: unticked at once.
    p.u8(Cur::FizMer, 1);
    // Two of the eight flags are set so that there are ticks to lose; a file of zeros would pass
    // without the rule.
    p.u8(Cur::FizMer + 2, 1);
    load(p, QStringLiteral("fiz.pf"));
    EXPECT_FALSE(Box("CBFizMer")->isChecked());
    for (QCheckBox* b : FizMerSubBoxes()) {
        EXPECT_FALSE(b->isChecked());
        EXPECT_FALSE(b->isEnabled());
    }

    // An invalid INN: the message once, red, the rest loaded.
    p.text(Cur::Inn, "1234567895");
    // Set together with the invalid INN to show that the load goes on past the message.
    p.text(Cur::Fio, ToWin1251(QStringLiteral("Петров")));
    load(p, QStringLiteral("inn.pf"));
    EXPECT_EQ(dialogs.texts().mid(1),
              QStringList{QStringLiteral("Проверьте правильность ИНН! Сохранение будет невозможно!")});
    EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed_inn")));
    EXPECT_EQ(Edit("Ed_fio")->text(), QStringLiteral("Петров"));

    // A date written under another short format gives today.
    RawProfile us = base;
    // With Dog at 0 the date would not be taken from the file, and its format would not be put to
    // the test.
    us.u8(Cur::Dog, 1);
    us.text(Cur::Dur, "11/27/2018");
    load(us, QStringLiteral("us.pf"));
    EXPECT_EQ(DateEdit("DTDUR")->date(), today);
}

TEST_F(SaveLoad, OlderLayout)
{
    OpenWindow();
    // This load brings no value for the field, so the old text must be cleared, not left over from
    // the previous profile.
    Type(Edit("Ed_isp_fio"), QStringLiteral("был"));
    Focus(DateEdit("DTDUR"));
    const QDate dur = DateEdit("DTDUR")->date();
    // The older layout is 14400 bytes against 14532 now, a difference of 132, and has version 2
    // and offsets of its own.
    RawProfile old(14400);
    old.sign(2);
    old.i32(Old::RnCode, 2);
    old.text(Old::Inn, "1234567894");
    old.text(Old::kontCell(0, 0), "a");
    old.text(Old::kontCell(1, 0), "b");
    old.text(Old::kontCell(2, 0), "c");
    old.i32(Old::Year, 2016);
    old.i32(Old::total(4, 0), 9);
    LoadBytes(QStringLiteral("old.pf"), old.bytes);
    // The test writes no contact count for this layout: three filled contacts and the header make
    // 4 rows.
    EXPECT_EQ(Grid("StrGridKont")->rowCount(), 4);
    // The list counts from 0 and the codes from 1, so code 2 is entry 1.
    EXPECT_EQ(Combo("CombRn")->currentIndex(), 1);
    EXPECT_EQ(Edit("EdYear")->text(), QStringLiteral("2016"));
    EXPECT_EQ(CountEdit(4, ColTotal, 0)->text(), QStringLiteral("9"));
    EXPECT_TRUE(Edit("Ed_isp_fio")->text().isEmpty());
    EXPECT_FALSE(Box("CBLongKolD")->isChecked());
    // Unlike the text field, the date picker keeps the value it had before the load.
    EXPECT_EQ(DateEdit("DTDUR")->date(), dur);
    for (QCheckBox* b : FizMerSubBoxes())
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(SaveLoad, ChecksOnTheWindowAndTheMissingTemplate)
{
    OpenWindow();
    // Nine digits can never be an INN, which has 10 or 12.
    Type(Edit("Ed_inn"), QStringLiteral("123456789"));
    dialogs.clear();
    Click(Button("BtnSavePr"));  // the INN leave rule, then the save's own message
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Проверьте правильность ИНН! Сохранение будет невозможно!"),
                                            QStringLiteral("Проверьте правильность ИНН! Сохранение невозможно!")}));
    EXPECT_TRUE(TFrmGn::IsFlagged(Edit("Ed_inn")));

    FillEverything();
    Click(Radio("RGrpSot")->item(1));
    // One row is the header alone: the answer says there is a service, but no employee is listed.
    Grid("StrGridSOT")->setRows(1);
    ShowPage(Page("TabSheet1"));  // leaving the page has its own warning
    dialogs.clear();
    // click() on the button moves no focus, so no leave rule can add a message to the save's own.
    Button("BtnSavePr")->click();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("При наличии службы охраны труда необходимо указать сотрудников!")});
    // The refused save brings forward the page where the data is missing.
    EXPECT_EQ(Tabs()->currentWidget(), Page("TabSheet2"));
    EXPECT_FALSE(TFrmGn::IsFlagged(Edit("Ed_inn")));

    // No template beside the program: its message once, the profile still saved.
    Click(Radio("RGrpSot")->item(0));
    // The test's own folder holds no template, so the search for it must fail.
    w->ProgramFolder = dir.path();
    dialogs.clear();
    Button("BtnSavePr")->click();
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("! Не найден файл < Template_rep.xltx >")));
    EXPECT_TRUE(dialogs.texts()[1].startsWith(QStringLiteral("Сохранен файл: ")));
    // No earlier save in this test went through, so a PDF here could come just from this one.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}).size(), 0);
}

TEST_F(SaveLoad, LoadFromAnotherFolderSavesThere)
{
    OpenWindow();
    FillEverything();
    Click(Button("BtnSavePr"));
    QDir(dir.path()).mkdir(QStringLiteral("другая"));
    const QString name = QStringLiteral("4_Ромашка_2019_1 полугодие .pf");
    // Just the profile is moved; its PDF stays behind, so the PDF checked at the end must be a new
    // one.
    ASSERT_TRUE(QFile::rename(name, QStringLiteral("другая/") + name));
    // A save that ignored the loaded file's folder would now write here and miss the two files
    // expected below.
    QDir::setCurrent(previous);  // started somewhere else
    dialogs.clear();
    dialogs.openFiles = {dir.filePath(QStringLiteral("другая/") + name)};
    Click(Button("BtnLoadPr"));
    // Another name gives another file name, so the moved file cannot be taken for the saved one.
    Type(Edit("Ed_name"), QStringLiteral("Лютик"));
    Click(Button("BtnSavePr"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("другая/4_Лютик_2019_1 полугодие .pf"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("другая/4_Лютик_2019_1 полугодие .pdf"))));
}

TEST_F(SaveLoad, ActivityCodeField)
{
    OpenWindow();
    // A click opens the picker once; a typed letter goes nowhere and opens it too.
    int opened = 0;
    // Set up again before each action that should open the picker. Rejecting it leaves the field
    // as it was.
    auto closeEach = [&] {
        WhenDialogOpens([&](QDialog* d) {
            ++opened;
            d->reject();
        });
    };
    closeEach();
    ShowPage(Page("TabSheet1"));
    QTest::mouseClick(Edit("Ed_okved"), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    closeEach();
    QTest::keyClick(Edit("Ed_okved"), Qt::Key_A);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(Edit("Ed_okved")->text().isEmpty());

    // Leaving it empty warns.
    w->activateWindow();
    // Focus events reach a field when its window is active, and activation may take a moment, so
    // the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    dialogs.clear();
    // No picker handler is set up at this point: focus gained for this reason must not open a
    // dialog.
    Edit("Ed_okved")->setFocus(Qt::ActiveWindowFocusReason);
    Focus(Edit("Ed_doljn"));
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Не заполнен КДЭС (бывший ОКВЭД)! Сохранение будет невозможно!")});

    // "01.11.1" in the field: the picker opens on that row.
    Edit("Ed_okved")->setText(QStringLiteral("01.11.1"));
    QString box;
    WhenDialogOpens([&](QDialog* d) {
        // Read while the picker is open and compared after it has closed.
        box = d->findChild<QLineEdit*>(QStringLiteral("edt_eh_locate"))->text();
        d->reject();
    });
    QTest::mouseClick(Edit("Ed_okved"), Qt::LeftButton);
    EXPECT_EQ(box, QStringLiteral("01.11.1"));
}

TEST_F(SaveLoad, LoadedTextsLongerThanTheirTypingLimitStayWhole)
{
    OpenWindow();
    FillEverything();
    Click(Button("BtnSavePr"));
    RawProfile raw;
    raw.bytes = FileBytes(QStringLiteral("4_Ромашка_2019_1 полугодие .pf"));
    ASSERT_EQ(raw.bytes.size(), 14532);
    const QString opf = QStringLiteral("Общество с ограниченной ответственностью");  // 40 of 10
    raw.text(Cur::Opf, ToWin1251(opf));
    // The year is stored as a number, so the file can hold more digits than the field lets a user
    // type.
    raw.i32(Cur::Year, 20190);  // 5 digits of 4
    dialogs.clear();
    LoadBytes(QStringLiteral("long.pf"), raw.bytes);
    EXPECT_EQ(Edit("Ed_opf")->text(), opf);
    EXPECT_EQ(Edit("EdYear")->text(), QStringLiteral("20190"));

    // Saved back whole (the year question answered Yes).
    dialogs.clear();
    Click(Button("BtnSavePr"));
    // The question about the year comes before the final message, so the last entry is the one to
    // look at.
    ASSERT_TRUE(dialogs.texts().last().startsWith(QStringLiteral("Сохранен файл: ")))
        << dialogs.texts().join(u'|').toStdString();
    RawProfile again;
    // The long year also goes into the file name in full.
    again.bytes = FileBytes(QStringLiteral("4_Ромашка_20190_1 полугодие .pf"));
    ASSERT_EQ(again.bytes.size(), 14532);
    EXPECT_EQ(again.textAt(Cur::Opf), ToWin1251(opf));
    EXPECT_EQ(again.i32At(Cur::Year), 20190);

    // The limits still hold for typing: nothing is added to a text over its limit,
    // and one cut back to it takes no more than the limit.
    Focus(Edit("Ed_opf"));
    // Moves the cursor to the end without selecting. With the text selected, the typed letter
    // would replace it, and the length would no longer be over the limit.
    Edit("Ed_opf")->end(false);
    TypeText(Edit("Ed_opf"), QStringLiteral("x"));
    EXPECT_EQ(Edit("Ed_opf")->text(), opf);
    // Typed over the long text, the new one stops after its tenth letter; the year below stops
    // after its fourth digit.
    Type(Edit("Ed_opf"), QStringLiteral("Акционерное общество"));
    EXPECT_EQ(Edit("Ed_opf")->text(), QStringLiteral("Акционерно"));
    Type(Edit("EdYear"), QStringLiteral("201901"));
    EXPECT_EQ(Edit("EdYear")->text(), QStringLiteral("2019"));

    // Typing inside a text keeps the cursor where it is, and undo works.
    Type(Edit("Ed_opf"), QStringLiteral("ООО"));
    // The cursor stands after the first letter, so the new one goes in second and the cursor moves
    // to 2. A limit kept by setting the text anew would throw the cursor to the end and empty the
    // undo history.
    Edit("Ed_opf")->setCursorPosition(1);
    TypeText(Edit("Ed_opf"), QStringLiteral("А"));
    EXPECT_EQ(Edit("Ed_opf")->text(), QStringLiteral("ОАОО"));
    EXPECT_EQ(Edit("Ed_opf")->cursorPosition(), 2);
    Edit("Ed_opf")->undo();
    EXPECT_EQ(Edit("Ed_opf")->text(), QStringLiteral("ООО"));
}

TEST_F(SaveLoad, StoredDatesReadAsWindowsReadsThem)
{
    // Each row gives a locale, three stored texts and the three dates expected from them.
    // One-digit days, short years and blanks around the text are read; slashes and year-first
    // dates are not. In the last row "20 Nov 2018" has been cut to 10 characters, and its year can
    // no longer be read.
    const struct {
        const char* locale;
        const char* dur;  // empty: the picker keeps its date
        const char* prikaza;
        const char* zakl;
        QDate dtdur, dtPrikaza, dtZakl;  // invalid: today
    } cases[] = {
        {"ru_RU", "1.2.2019", "01.02.19", " 1.2.2019 ", {2019, 2, 1}, {2019, 2, 1}, {2019, 2, 1}},
        {"ru_RU", "11/27/2018", "2019-03-12", "", {}, {}, {}},
        {"de_DE", "20.11.18", "12.03.2019", "2019-03-12", {2018, 11, 20}, {2019, 3, 12}, {}},
        // Two-digit years: from 50 years back to 49 ahead of the year of today (2019).
        {"de_DE", "", "01.01.68", "01.01.69", {2018, 11, 27}, {2068, 1, 1}, {1969, 1, 1}},
        {"C", "20.11.2018", "1.2.2019", "20 Nov 201", {2018, 11, 20}, {2019, 2, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.dur + " " + c.prikaza + " " + c.zakl);
        QLocale::setDefault(QLocale(QLatin1String(c.locale)));
        // Each row gets a new window, opened after the locale is set. This also gives the first
        // picker its starting date back, which the row with an empty text relies on.
        w.reset();
        OpenWindow();
        RawProfile p;
        p.sign(3);
        // With this flag and the two below set, the load looks at all three stored dates instead
        // of leaving the pickers alone.
        p.u8(Cur::Dog, 1);
        p.text(Cur::Dur, c.dur);
        p.u8(Cur::Ocenka, 1);
        p.text(Cur::DPrikaza, c.prikaza);
        p.u8(Cur::Expertiza, 1);
        p.text(Cur::DZaklExp, c.zakl);
        LoadBytes(QStringLiteral("dates.pf"), p.bytes);
        // An invalid date in the table stands for today.
        auto orToday = [&](const QDate& d) { return d.isValid() ? d : today; };
        EXPECT_EQ(DateEdit("DTDUR")->date(), orToday(c.dtdur));
        EXPECT_EQ(DateEdit("DTPrikaza")->date(), orToday(c.dtPrikaza));
        EXPECT_EQ(DateEdit("DTZaklExp")->date(), orToday(c.dtZakl));
    }
}

TEST_F(SaveLoad, DatesOfAFormatTheProfileCannotHold)
{
    // The C locale's "d MMM yyyy" is 11 characters of 10 and not all numbers.
    QLocale::setDefault(QLocale::c());
    OpenWindow();
    // The fallback format gives exactly 10 characters, all digits and full stops, which the
    // profile can hold.
    EXPECT_EQ(DateEdit("DTDUR")->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    FillEverything();
    Click(Button("BtnSavePr"));
    const QString name = QStringLiteral("4_Ромашка_2019_1 полугодие .pf");
    RawProfile raw;
    raw.bytes = FileBytes(name);
    ASSERT_EQ(raw.bytes.size(), 14532);
    EXPECT_EQ(raw.textAt(Cur::Dur), QByteArray("20.11.2018"));
    EXPECT_EQ(raw.textAt(Cur::DPrikaza), QByteArray("01.02.2019"));
    EXPECT_EQ(raw.textAt(Cur::DZaklExp), QByteArray("10.02.2019"));
    // Dates in the employee grid follow the same format as the pickers.
    EXPECT_EQ(raw.textAt(Cur::sotrCell(1, 3)), QByteArray("03.02.2018"));

    const Profile entered = w->snapshot();
    w.reset();
    ScriptedDialogs d2;
    auto w2 = Reopen(d2, QDir(dir.path()).filePath(name));
    EXPECT_EQ(w2->snapshot(), entered);
    // Two snapshots could agree on the same wrong date, so one picker is also compared with a
    // fixed one. Day 1 and month 2 differ, so swapping them would show.
    EXPECT_EQ(Find<QDateEdit>(*w2, "DTPrikaza")->date(), QDate(2019, 2, 1));
}
