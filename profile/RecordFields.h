#pragma once
// Readers that show or summarise records (pftool) visit every field of a record.
//
// The visitor gets: text(name, QString), number(name, int64), bytes(name, list of
// numbers), rows(name, rows of cells), classes(name, per class ClassNo/Total/InPeriod).

#include "profile/Fields.h"
#include "profile/Profile.h"
#include "profile/ProfileRec.h"
#include "profile/Upgrade.h"
#include "profile/Win1251.h"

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

// Every field of `rec` in file order, named as its member; the older layout as its
// upgrade (rows in use packed, class numbers set) without the fields it lacks.
template <class Rec, class V>
void VisitRecord(const Rec& rec, V&& v)
{
    constexpr bool cur = kIsCurrent<Rec>;
    TProfileRec upgraded{};
    if constexpr (!cur)
        upgraded = ToCurrentLayout(rec);
    const TProfileRec& r = [&]() -> const TProfileRec& {
        if constexpr (cur)
            return rec;
        else
            return upgraded;
    }();
    for (const FieldDef* d : FieldsInFileOrder()) {
        if (!cur && d->currentOnly())
            continue;
        switch (d->kind) {
        case FieldKind::Text:
        case FieldKind::Date: v.text(d->member, FieldText(r, *d)); break;
        case FieldKind::Number:
        case FieldKind::Choice:
        case FieldKind::District:
        case FieldKind::Flag:
        case FieldKind::Stored: v.number(d->member, FieldNumber(r, *d)); break;
        case FieldKind::FlagSet: {
            QList<int64_t> flags;
            for (uint8_t f : r.FizMer)
                flags << f;
            v.bytes(d->member, flags);
            break;
        }
        case FieldKind::Rows:
            if (d->offset == offsetof(TProfileRec, KontRows))
                v.rows(d->member, ListRows(r.KontRows, KontRowsInUse(r)));
            else
                v.rows(d->member, ListRows(r.SotrRows, SotrRowsInUse(r)));
            break;
        case FieldKind::Counts: v.classes(d->member, RecordClasses(r)); break;
        }
    }
}
