#pragma once
// Every field of a record in file order, by its field name, for readers that show
// or summarise records (pftool). Fields the older layout lacks are skipped for it.
//
// The visitor gets: text(name, QString), number(name, int64), bytes(name, list of
// numbers), rows(name, rows of cells), classes(name, per class ClassNo/Total/InPeriod).

#include "ProfileForm.h"
#include "ProfileRec.h"
#include "Upgrade.h"
#include "Win1251.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <iterator>
#include <type_traits>

struct ClassRow {
    int classNo;
    int32_t total[kCountRows];
    int32_t inPeriod[kCountRows];
};

template <class Rec>
inline constexpr bool kIsCurrent = std::is_same_v<Rec, TProfileRec>;

// Cells of list rows 1 to `count`.
template <int Rows, int Cols>
QList<QStringList> ListRows(const ShortString<100> (&rows)[Rows][Cols], int count)
{
    QList<QStringList> out;
    for (int k = 0; k < count && k < Rows; ++k) {
        QStringList cells;
        for (int c = 0; c < Cols; ++c)
            cells << GetText(rows[k][c]);
        out << cells;
    }
    return out;
}

inline QList<ClassRow> RecordClasses(const TProfileRec& rec)
{
    QList<ClassRow> out;
    for (const TClassCounts& k : rec.Classes) {
        ClassRow row{};
        row.classNo = k.ClassNo;
        std::copy(std::begin(k.Total), std::end(k.Total), row.total);
        std::copy(std::begin(k.InPeriod), std::end(k.InPeriod), row.inPeriod);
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
    // Lists and class blocks as the current layout holds them: the older layout's
    // rows in use packed, its class numbers set.
    TProfileRec upgraded{};
    if constexpr (!cur)
        upgraded = ToCurrentLayout(rec);
    const TProfileRec& lists = [&]() -> const TProfileRec& {
        if constexpr (cur)
            return rec;
        else
            return upgraded;
    }();
    v.rows("KontRows", ListRows(lists.KontRows, KontRowsInUse(lists)));
    if constexpr (cur)
        v.number("KontCount", rec.KontCount);
    v.number("Sot", rec.Sot);
    v.rows("SotrRows", ListRows(lists.SotrRows, SotrRowsInUse(lists)));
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
    v.classes("Classes", RecordClasses(lists));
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
