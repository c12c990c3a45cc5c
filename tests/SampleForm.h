#pragma once
// Profiles as the window would hand them over, for the tests and the bench:
// SampleForm a complete one as a user would enter it, RequiredForm just what the
// save asks for, FilledForm every kind of field off its default.

#include "profile/Profile.h"

#include <QLocale>

inline Profile SampleForm()
{
    Profile f;
    f.opf = QStringLiteral("ООО");
    f.name = QStringLiteral("Ромашка");
    f.inn = QStringLiteral("7707083893");
    f.okved = QStringLiteral("01.11");
    f.doljn = QStringLiteral("Генеральный директор");
    f.fio = QStringLiteral("Петров Пётр Петрович");
    f.ispFio = QStringLiteral("Иванова Анна Сергеевна");
    f.ispTlf = QStringLiteral("8 (4852) 12-34-56");
    f.np = QStringLiteral("Ярославль");
    f.adr = QStringLiteral("ул. Советская, д. 1");
    f.district = 3;
    f.sot = 1;
    f.period = 1;
    f.dog = 1;
    f.ulutshenie = 1;
    f.attRuk = 0;
    f.komissia = 1;
    f.kabOT = 0;
    f.ocenka = 1;
    f.expertiza = 0;
    f.year = QStringLiteral("2019");
    f.srsp = QStringLiteral("245");
    f.den1 = QStringLiteral("3");
    f.den1Dead = QStringLiteral("0");
    f.dney = QStringLiteral("57");
    f.sredstv = QStringLiteral("1250,5");
    f.nPrikaza = QStringLiteral("15-к");
    f.dPrikaza = QStringLiteral("12.03.2019");
    f.dZaklExp = QStringLiteral("01.01.2019");
    f.educ = QStringLiteral("38");
    f.dur = QStringLiteral("01.02.2019");
    f.staff = {{QStringLiteral("Сидоров С. С."), QStringLiteral("Инженер по ОТ"), QStringLiteral("1"),
                QStringLiteral("01.01.2018"), QStringLiteral("8 (4852) 11-11-11")}};
    f.contacts = {{QStringLiteral("Приёмная"), QStringLiteral("8 (4852) 00-00-00")}};
    // Workplaces, workers, women, under 18, disabled per class; the period a part of the total.
    const int totals[7][5] = {{10, 20, 8, 0, 1}, {40, 90, 30, 1, 2}, {2, 5, 1, 0, 0}, {3, 6, 2, 0, 0},
                              {0, 0, 0, 0, 0},   {5, 9, 0, 0, 0},    {1, 2, 0, 0, 0}};
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int r = 0; r < kCountRows; ++r) {
            f.count(cls, ColTotal, r) = QString::number(totals[cls][r]);
            f.count(cls, ColInPeriod, r) = QString::number(totals[cls][r] / 2);
        }
    return f;
}

// A date as the window writes it: the short format of the regional settings.
inline QString ShortDate(int y, int m, int d) { return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat); }

// The fields the save refuses to leave empty, a valid INN, and no more: it saves
// as "4_Ромашка_2019_Годовой" without a question in July.
inline Profile RequiredForm()
{
    Profile f;
    f.opf = QStringLiteral("ООО");
    f.inn = QStringLiteral("1234567894");
    f.name = QStringLiteral("Ромашка");
    f.okved = QStringLiteral("01.11.11");
    f.doljn = QStringLiteral("Директор");
    f.fio = QStringLiteral("Иванов");
    f.np = QStringLiteral("Ноябрьск");
    f.adr = QStringLiteral("ул. Лесная, 1");
    f.district = 3;
    f.year = QStringLiteral("2019");
    f.period = 1;
    return f;
}

// Every kind of field set to something other than its default: each class count
// is class × 100 + column × 10 + row; the dates in the short format.
inline Profile FilledForm()
{
    Profile f = RequiredForm();
    f.name = QStringLiteral("Ромашка №1");
    f.fio = QStringLiteral("Иванов Иван Иванович");
    f.adr = QStringLiteral("629800, ул. Лесная, д. 1");
    f.ispFio = QStringLiteral("Петрова Анна");
    f.ispTlf = QStringLiteral("+7 (34922) 1-23-45");
    f.contacts = {{QStringLiteral("Телефон"), QStringLiteral("8-800")},
                  {QStringLiteral("E-mail"), QStringLiteral("a@b.ru")}};
    f.sot = 1;
    f.staff = {{QStringLiteral("Инженер"), QStringLiteral("Сидоров"), QStringLiteral("12"), ShortDate(2018, 1, 2),
                QStringLiteral("УЦ")},
               {QStringLiteral("Специалист"), QStringLiteral("Козлов"), QStringLiteral("13"), ShortDate(2018, 2, 3),
                QStringLiteral("УЦ")}};
    f.srsp = QStringLiteral("120");
    f.den1 = QStringLiteral("3");
    f.den1Dead = QStringLiteral("1");
    f.dney = QStringLiteral("45");
    f.sredstv = QStringLiteral("15,6");
    f.dog = 1;
    f.dur = ShortDate(2018, 11, 27);
    f.longKolD = true;
    f.ulutshenie = 1;
    f.attRuk = 1;
    f.komissia = 0;
    f.kabOT = 1;
    f.ocenka = 1;
    f.dPrikaza = ShortDate(2019, 2, 1);
    f.nPrikaza = QStringLiteral("17-п");
    f.expertiza = 1;
    f.nZaklExp = QStringLiteral("5");
    f.dZaklExp = ShortDate(2019, 2, 10);
    for (int b = 0; b < kClassCount; ++b)
        for (int col = 0; col < 2; ++col)
            for (int r = 0; r < kCountRows; ++r)
                f.count(b, col, r) = QString::number(b * 100 + col * 10 + r);
    f.educ = QStringLiteral("7");
    f.fizMer = true;
    f.fizMerKompensacia = true;
    f.fizMerOzdorovlenie = true;
    f.fizMerClub = true;
    f.fizMerBisnes = true;
    return f;
}
