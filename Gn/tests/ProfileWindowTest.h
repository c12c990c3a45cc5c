/*
 * Adds a temporary working folder to the GuiTest fixture, along with helpers that enter data
 * mostly by clicks and key presses, so the window's own handlers take part. A test calls
 * OpenWindow first, because the entry helpers work on the window it creates. LoadBytes and Reopen
 * put a path into the scripted dialogs and press the load button, the former in the current
 * window, the latter in a second one. Where an action opens a modal dialog, its driver is armed
 * beforehand, since a dialog run with exec holds up the caller until it closes.
 */
#pragma once
// The real window with a whole profile entered through its controls, working in a
// folder of its own; the base of the save and load tests.

#include "Gn/tests/GuiTest.h"
#include "tests/TestFiles.h"
#include "tests/TestPaths.h"

#include "Kontakt/TFrmKontakt.h"
#include "Sotr/TFrmSotr.h"
#include "okv_kds/TFrm_okv.h"
#include "profile/ProfileFile.h"
#include "profile/Win1251.h"
#include "tests/RawProfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Shown = ScriptedDialogs::Shown;

// Uses the default locale, which SetUp makes Russian through EnsureApp; call it inside a test, not
// from a static initialiser.
inline QString date(int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat); }

class ProfileWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The current directory belongs to the whole process, so it is remembered before the
        // change and put back for the tests that follow.
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        // Open sets the clock from this, so a test wanting another day must assign it before
        // opening the window.
        today = QDate(2019, 7, 15);  // July: no period question either way
    }
    void TearDown() override
    {
        // The window goes while the test's folder is still current. The process then leaves the
        // folder before the destructor of dir removes it; Windows won't delete a directory that is
        // current.
        GuiTest::TearDown();
        QDir::setCurrent(previous);
    }

    void OpenWindow()
    {
        // A failed activation returns from Open only; w exists by then, so the next line still has
        // a window.
        Open();
        w->ProgramFolder = BinaryDir();  // the shipped template
    }

    // A click on the box itself: a wide check box takes clicks on its indicator and text only.
    void Tick(QCheckBox* b)
    {
        if (!b->isVisible())
            ShowPage(PageOf(b));
        // Without a point the click would aim at the centre: in a box 300 pixels wide that is x =
        // 150, perhaps beyond a short caption. A click toggles, so a box already ticked would be
        // cleared.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    // Replaces the old text. The focus stays in the edit afterwards, so its own leave rules wait
    // until something else takes the focus.
    void Type(QLineEdit* e, const QString& text)
    {
        Focus(e);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        TypeText(e, text);
    }

    void AddContact(int type, const QString& data)
    {
        // Captured by value, because the driver lives with its timer until TearDown and would
        // outlast this call if no dialog opened.
        WhenDialogOpens([type, data](QDialog* d) {
            auto* k = qobject_cast<TFrmKontakt*>(d);
            Find<QComboBox>(*k, "ComBTypeK")->setCurrentIndex(type);
            TypeText(Find<QLineEdit>(*k, "EdKontakt"), data);
            QTest::mouseClick(Find<QPushButton>(*k, "BtnOK"), Qt::LeftButton);
        });
        Click(Button("BitBtn1"));
    }

    // cells needs four texts, for EdDoljn, EdFIO, EDNUd and EdOrg in that order; a shorter list
    // would be indexed past its end.
    void AddStaff(const QStringList& cells, const QDate& issued)
    {
        WhenDialogOpens([cells, issued](QDialog* d) {
            auto* s = qobject_cast<TFrmSotr*>(d);
            TypeText(Find<QLineEdit>(*s, "EdDoljn"), cells[0]);
            TypeText(Find<QLineEdit>(*s, "EdFIO"), cells[1]);
            TypeText(Find<QLineEdit>(*s, "EDNUd"), cells[2]);
            Find<QDateEdit>(*s, "DTUd")->setDate(issued);
            TypeText(Find<QLineEdit>(*s, "EdOrg"), cells[3]);
            QTest::mouseClick(Find<QPushButton>(*s, "BtnOk"), Qt::LeftButton);
        });
        Click(Button("BtnAddSotr"));
    }

    // Every page filled in through its controls.
    void FillEverything()
    {
        Type(Edit("Ed_opf"), QStringLiteral("ООО"));
        Type(Edit("Ed_inn"), QStringLiteral("1234567894"));
        Type(Edit("Ed_name"), QStringLiteral("Ромашка"));
        WhenDialogOpens([](QDialog* d) {  // the picker opens as Tab reaches the code
            TypeText(d->findChild<QLineEdit*>(QStringLiteral("edt_eh_locate")), QStringLiteral("011111"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bitbtn_Ok")), Qt::LeftButton);
        });
        // Type left the focus in Ed_name, so Tab moves on from there, with the driver already
        // waiting.
        QTest::keyClick(Edit("Ed_name"), Qt::Key_Tab);
        Type(Edit("Ed_doljn"), QStringLiteral("Директор"));
        Type(Edit("Ed_fio"), QStringLiteral("Иванов Иван Иванович"));
        // Setting the index moves no focus, so Focus does it first and lets the previous field's
        // leave rules run.
        Focus(Combo("CombRn"));
        Combo("CombRn")->setCurrentIndex(3);  // "Г. НОЯБРЬСК"
        Type(Edit("Ed_np"), QStringLiteral("Ноябрьск"));
        Type(Edit("Ed_adr"), QStringLiteral("629800, ул. Лесная, д. 1"));
        Type(Edit("Ed_isp_fio"), QStringLiteral("Петрова Анна"));
        Type(Edit("Ed_isp_tlf"), QStringLiteral("8-34922-12345"));
        AddContact(0, QStringLiteral("8-800-100"));
        AddContact(1, QStringLiteral("a@romashka.ru"));

        Click(Radio("RGrpSot")->item(1));
        AddStaff({QStringLiteral("Инженер"), QStringLiteral("Сидоров"), QStringLiteral("12"), QStringLiteral("УЦ")},
                 QDate(2018, 1, 2));
        AddStaff({QStringLiteral("Специалист"), QStringLiteral("Козлов"), QStringLiteral("13"), QStringLiteral("УЦ")},
                 QDate(2018, 2, 3));

        Click(Radio("RGrpPeriod")->item(0));
        Type(Edit("Edsrsp"), QStringLiteral("120"));
        Type(Edit("Ed1den"), QStringLiteral("3"));
        Type(Edit("Ed1den_Dead"), QStringLiteral("1"));
        Type(Edit("Eddney"), QStringLiteral("45"));
        Type(Edit("EdSredstv"), QStringLiteral("15.6"));  // the full stop becomes a comma
        Click(Radio("RGRpDog")->item(1));
        Focus(DateEdit("DTDUR"));
        DateEdit("DTDUR")->setDate(QDate(2018, 11, 20));
        Tick(Box("CBLongKolD"));
        Click(Radio("RGrpUlutshenie")->item(1));
        Click(Radio("RGrpAttRuk")->item(1));
        Click(Radio("RGrpKabOT")->item(1));
        Click(Radio("RGrpOcenka")->item(1));
        Focus(DateEdit("DTPrikaza"));
        DateEdit("DTPrikaza")->setDate(QDate(2019, 2, 1));
        Click(Radio("RGrpExpertiza")->item(1));
        Type(Edit("EdNZaklExp"), QStringLiteral("5"));
        Focus(DateEdit("DTZaklExp"));
        DateEdit("DTZaklExp")->setDate(QDate(2019, 2, 10));
        for (int b = 0; b < kClassCount; ++b)
            for (int r = 0; r < kCountRows; ++r) {
                // Class 1, row 2 gets a total of 17 and 3 in the period. Totals differ in every
                // cell while there are at most ten rows, so mixed-up cells show; each total
                // exceeds its period count by 9 * b + 5.
                Type(CountEdit(b, ColTotal, r), QString::number(10 * b + r + 5));
                Type(CountEdit(b, ColInPeriod, r), QString::number(b + r));
            }
        Type(Edit("EdEduc"), QStringLiteral("7"));
        ShowPage(Page("TabSheet8"));
        Tick(Box("CBFizMer"));
        // Only the second and the sixth of the six sub-measure boxes are clicked, so their order
        // matters when the flags are checked.
        Tick(Box("CBFizMer_GTO"));
        Tick(Box("CBFizMer_club"));
        Tick(Box("CBFizMer_bisnes"));
    }

    // Writes `bytes` as `name` in the test's folder and loads it through "Загрузить".
    QString LoadBytes(const QString& name, const QByteArray& bytes)
    {
        const QString file = PutFile(dir.filePath(name), bytes);
        // Set before the click, which makes the window ask for a file; the assignment also drops
        // paths left from an earlier load.
        dialogs.openFiles = {file};
        Click(Button("BtnLoadPr"));
        return file;
    }

    // A second window, as after a restart, loading `file`.
    std::unique_ptr<TFrmGn> Reopen(ScriptedDialogs& d, const QString& file)
    {
        // The window sees openFiles although it is set after construction, so d has to outlive the
        // returned window.
        auto fresh = std::make_unique<TFrmGn>(d);
        fresh->ProgramFolder = BinaryDir();
        fresh->show();
        d.openFiles = {file};
        // click() needs neither an active window nor the button's page in front, but does nothing
        // on a disabled button.
        Find<QPushButton>(*fresh, "BtnLoadPr")->click();
        return fresh;
    }

    QTemporaryDir dir;
    QString previous;
};
