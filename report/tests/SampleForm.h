#pragma once
// A complete profile as a user would enter it; tests and the bench share it.

#include "Profile.h"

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
                              {0, 0, 0, 0, 0},   {5, 9, 0, 0, 0},   {1, 2, 0, 0, 0}};
    for (int cls = 0; cls < kClassCount; ++cls)
        for (int r = 0; r < kCountRows; ++r) {
            f.count(cls, ColTotal, r) = QString::number(totals[cls][r]);
            f.count(cls, ColInPeriod, r) = QString::number(totals[cls][r] / 2);
        }
    return f;
}
