#pragma once
// The profile's entries as the window holds them: texts as typed, item indexes, ticks,
// date texts, list rows. The save, the report and pftool work on it; the window
// takes one before saving and applies one after loading. Members are named after the
// record's fields they fill; Fields.h pairs each with its record field and control.

#include "base/Error.h"
#include "profile/ClassLayout.h"
#include "profile/ProfileRec.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

struct Profile {
    // Page "Предприятие": texts exactly as the edits hold them.
    QString opf, inn, name, okved, doljn, fio;
    QString ispFio, ispTlf, np, adr;
    int district = 0;  // item index in the district list, −1 for none

    // List rows without the header row: 2 cells per contact, 5 per staff member.
    QList<QStringList> contacts;
    QList<QStringList> staff;

    // Two-item choices: item index, −1 for none ("Нет" 0, "Да" 1).
    int sot = 0;
    int period = 0;  // 0 "1 полугодие ", 1 "Годовой"
    int dog = 0;
    int ulutshenie = 0;
    int attRuk = 0;
    int komissia = 0;
    int kabOT = 0;
    int ocenka = 0;
    int expertiza = 0;

    // Whole-number edits keep their text; the conversion reads it.
    QString year, srsp = QStringLiteral("0"), den1 = QStringLiteral("0"), den1Dead = QStringLiteral("0"),
                  dney = QStringLiteral("0");
    QString sredstv = QStringLiteral("0,0");
    QString nPrikaza, nZaklExp;
    QString educ = QStringLiteral("0");

    // Date pickers: from the window, its date written by DateText; from a record,
    // the stored text as it is (the window reads it into the picker).
    QString dur, dPrikaza, dZaklExp;

    bool longKolD = false;

    // [class][ColTotal | ColInPeriod][row M, W, J, 18, I]: the count edits' texts.
    using Counts = std::array<std::array<std::array<QString, kCountRows>, 2>, kClassCount>;
    Counts counts = ZeroCounts();

    bool fizMer = false;
    bool fizMerKompensacia = false;
    bool fizMerGto = false;
    bool fizMerOzdorovlenie = false;
    bool fizMerInventar = false;
    bool fizMerPloshadka = false;
    bool fizMerClub = false;
    bool fizMerBisnes = false;

    QString& count(int cls, int column, int row) { return counts[cls][column][row]; }
    const QString& count(int cls, int column, int row) const { return counts[cls][column][row]; }

    static Counts ZeroCounts();
    bool operator==(const Profile&) const = default;
};

// The six sub-measure boxes in the order the window visits them, flags 1 to 6.
inline constexpr std::array<bool Profile::*, 6> kFizMerSubBoxes{
    &Profile::fizMerKompensacia, &Profile::fizMerGto,       &Profile::fizMerOzdorovlenie,
    &Profile::fizMerInventar,    &Profile::fizMerPloshadka, &Profile::fizMerClub,
};

// What the user is told of a text that had to be a whole number.
QString NotANumberMessage(const QString& text);

// Reads a signed 32-bit decimal number: optional sign, digits, nothing else.
std::optional<int32_t> ParseInt32(const QString& text);

// Window → record. Fills every field that carries meaning; other bytes stay as they are.
// Fails on a number text that is no 32-bit whole number (NotANumber), and on lists
// longer than the record can hold (TooManyRows), naming the control; the record may
// then be partly filled.
std::optional<Error> FormToRecord(const Profile& form, TProfileRec& rec);

// Record → window, on a snapshot of the window as it is now: fields that the load
// leaves alone (a LongKolD other than 0/1, an empty Dur, DPrikaza while Ocenka is 0 …)
// keep the snapshot's values. Date texts come as stored, so that a report shows what
// the file holds.
void RecordToForm(const TProfileRec& rec, Profile& form);
void RecordToForm(const TProfileRecOld& rec, Profile& form);

// Number of list rows the reader takes: the count clamped to what the record holds
// (current layout), or the rows whose first cell is not empty (older layout).
int KontRowsInUse(const TProfileRec& rec);
int SotrRowsInUse(const TProfileRec& rec);

// Empties the list cells after the load has copied them into the grids.
void ClearListCells(TProfileRec& rec);
