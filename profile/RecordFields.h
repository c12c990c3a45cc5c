#pragma once
// Every field of a record in file order, by its field name, for readers that show
// or summarise records (pftool). Fields the older layout lacks are skipped for it.
//
// The visitor gets: text(name, QString), number(name, int64), bytes(name, list of
// numbers), rows(name, rows of cells), classes(name, per class ClassNo/Total/InPeriod).

#include "ProfileForm.h"
#include "ProfileRec.h"
#include "Win1251.h"

#include <QList>
#include <QStringList>
#include <type_traits>

struct ClassRow {
    int classNo;
    int32_t total[kCountRows];
    int32_t inPeriod[kCountRows];
};

template <class Rec>
inline constexpr bool kIsCurrent = std::is_same_v<Rec, TProfileRec>;

template <class Rec, int Rows, int Cols>
QList<QStringList> RecordRows(const ShortString<100> (&rows)[Rows][Cols], int count)
{
    QList<QStringList> out;
    for (int k = 0; k < Rows; ++k) {
        const bool used = kIsCurrent<Rec> ? k < count : rows[k][0].len != 0;
        if (!used)
            continue;
        QStringList cells;
        for (int c = 0; c < Cols; ++c)
            cells << GetText(rows[k][c]);
        out << cells;
    }
    return out;
}

template <class Rec>
QList<ClassRow> RecordClasses(const Rec& rec)
{
    QList<ClassRow> out;
    for (int b = 0; b < kClassCount; ++b) {
        ClassRow row{};
        for (int r = 0; r < kCountRows; ++r) {
            if constexpr (kIsCurrent<Rec>) {
                row.classNo = rec.Classes[b].ClassNo;
                row.total[r] = rec.Classes[b].Total[r];
                row.inPeriod[r] = rec.Classes[b].InPeriod[r];
            } else {
                row.classNo = b + 1;  // not stored in the older layout
                row.total[r] = rec.Counts[b][0][r];
                row.inPeriod[r] = rec.Counts[b][1][r];
            }
        }
        out << row;
    }
    return out;
}

template <class Rec, class V>
void VisitRecord(const Rec& rec, V&& v)
{
    constexpr bool cur = kIsCurrent<Rec>;
    v.number("Version", rec.Version);
    v.text("Signature", GetText(rec.Signature));
    v.number("RnCode", rec.RnCode);
    v.text("Opf", GetText(rec.Opf));
    v.text("Name", GetText(rec.Name));
    v.text("Okved", GetText(rec.Okved));
    v.text("Inn", GetText(rec.Inn));
    v.text("Doljn", GetText(rec.Doljn));
    v.text("Fio", GetText(rec.Fio));
    v.text("Np", GetText(rec.Np));
    v.text("Adr", GetText(rec.Adr));
    int kont = 0, sotr = 0;
    if constexpr (cur) {
        kont = KontRowsInUse(rec);
        sotr = SotrRowsInUse(rec);
    }
    v.rows("KontRows", RecordRows<Rec>(rec.KontRows, kont));
    if constexpr (cur)
        v.number("KontCount", rec.KontCount);
    v.number("Sot", rec.Sot);
    v.rows("SotrRows", RecordRows<Rec>(rec.SotrRows, sotr));
    if constexpr (cur)
        v.number("SotrCount", rec.SotrCount);
    v.number("Year", rec.Year);
    v.number("Period", rec.Period);
    v.number("Srsp", rec.Srsp);
    v.number("Den1", rec.Den1);
    v.number("Den1Dead", rec.Den1Dead);
    v.number("Dney", rec.Dney);
    v.text("Sredstv", GetText(rec.Sredstv));
    v.number("Dog", rec.Dog);
    if constexpr (cur)
        v.text("Dur", GetText(rec.Dur));
    v.number("Ulutshenie", rec.Ulutshenie);
    v.number("AttRuk", rec.AttRuk);
    v.number("Komissia", rec.Komissia);
    v.number("KabOT", rec.KabOT);
    v.number("Ocenka", rec.Ocenka);
    v.text("NPrikaza", GetText(rec.NPrikaza));
    v.text("DPrikaza", GetText(rec.DPrikaza));
    v.number("Expertiza", rec.Expertiza);
    v.text("NZaklExp", GetText(rec.NZaklExp));
    v.text("DZaklExp", GetText(rec.DZaklExp));
    v.classes("Classes", RecordClasses(rec));
    v.number("Educ", rec.Educ);
    if constexpr (cur) {
        v.number("LongKolD", rec.LongKolD);
        QList<int64_t> flags;
        for (uint8_t f : rec.FizMer)
            flags << f;
        v.bytes("FizMer", flags);
        v.text("IspFio", GetText(rec.IspFio));
        v.text("IspTlf", GetText(rec.IspTlf));
    }
}
