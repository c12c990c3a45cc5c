#pragma once
// A complete profile as a user would enter it; tests and the bench share it.

#include "Profile.h"

inline Profile SampleForm()
{
    Profile f;
    f.Ed_opf = QStringLiteral("ООО");
    f.Ed_name = QStringLiteral("Ромашка");
    f.Ed_inn = QStringLiteral("7707083893");
    f.Ed_okved = QStringLiteral("01.11");
    f.Ed_doljn = QStringLiteral("Генеральный директор");
    f.Ed_fio = QStringLiteral("Петров Пётр Петрович");
    f.Ed_isp_fio = QStringLiteral("Иванова Анна Сергеевна");
    f.Ed_isp_tlf = QStringLiteral("8 (4852) 12-34-56");
    f.Ed_np = QStringLiteral("Ярославль");
    f.Ed_adr = QStringLiteral("ул. Советская, д. 1");
    f.CombRn = 3;
    f.RGrpSot = 1;
    f.RGrpPeriod = 1;
    f.RGRpDog = 1;
    f.RGrpUlutshenie = 1;
    f.RGrpAttRuk = 0;
    f.RGrpKomissia = 1;
    f.RGrpKabOT = 0;
    f.RGrpOcenka = 1;
    f.RGrpExpertiza = 0;
    f.EdYear = QStringLiteral("2019");
    f.Edsrsp = QStringLiteral("245");
    f.Ed1den = QStringLiteral("3");
    f.Ed1den_Dead = QStringLiteral("0");
    f.Eddney = QStringLiteral("57");
    f.EdSredstv = QStringLiteral("1250,5");
    f.EdNPrikaza = QStringLiteral("15-к");
    f.DTPrikaza = QStringLiteral("12.03.2019");
    f.DTZaklExp = QStringLiteral("01.01.2019");
    f.EdEduc = QStringLiteral("38");
    f.DTDUR = QStringLiteral("01.02.2019");
    f.StrGridSOT = {{QStringLiteral("Сидоров С. С."), QStringLiteral("Инженер по ОТ"), QStringLiteral("1"),
                     QStringLiteral("01.01.2018"), QStringLiteral("8 (4852) 11-11-11")}};
    f.StrGridKont = {{QStringLiteral("Приёмная"), QStringLiteral("8 (4852) 00-00-00")}};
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
