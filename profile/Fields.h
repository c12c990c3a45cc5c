#pragma once
// Every field of the profile, declared once, in the order the load fills the window.
// The conversions window ↔ record, the upgrade of the older layout, the window's
// key filters and leave rules, its load, the readers of records (pftool show), the
// report's plain cells, the summary's columns and the checks walk this list. What a row cannot say stays as a short list of exceptions
// after each walk (the activity code's full stop, conditional dates, the lists, the
// class blocks, the physical-culture boxes).
//
// A new text field takes: its record member with its offset assert (ProfileRec.h),
// its member in Profile, one row here, and its widget named after `control` in the
// window's layout (TFrmGnLayout.cpp, its pointer in TFrmGn.h). A whole number typed
// by the user is the same with kind Number and flags kCount; its report cell and
// summary column, where it has them, are named in its row too.

#include "profile/Profile.h"
#include "profile/ProfileRec.h"

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <vector>

enum class FieldKind {
    Text,      // an edit's text ↔ ShortString
    Number,    // an edit's text ↔ whole number
    Choice,    // a two-item radio group's item index ↔ byte
    Date,      // a date picker's text ↔ ShortString; read back on conditions
    District,  // the district list ↔ RnCode
    Flag,      // a check box ↔ LongKolD
    FlagSet,   // the physical-culture boxes ↔ FizMer
    Rows,      // a list grid ↔ its rows
    Counts,    // the 70 count edits ↔ the class blocks
    Stored,    // a number written by the program alone: Version, row counts
};

enum class SummaryKind { None, Text, Int, Money, YesNo };

// What a field's control does beyond its kind. The window's rules, the load and
// pftool check walk these; a field that needs one more of them gets the flag, not a
// new list.
namespace field {
enum Flag : unsigned {
    Digits = 1u << 0,       // the edit takes digits alone
    ZeroIfEmpty = 1u << 1,  // an edit left empty gets "0"
    KeepWhole = 1u << 2,    // a loaded text shows whole, beyond the typing limit
    NonNegative = 1u << 3,  // a stored number below zero is a fault (pftool check)
};
}  // namespace field

struct FieldDef {
    const char* member = nullptr;   // record member, also its name for readers: "Opf"
    std::ptrdiff_t offset = 0;      // in TProfileRec
    int size = 0;                   // bytes in the record
    std::ptrdiff_t oldOffset = -1;  // in TProfileRecOld; −1 where that layout has it not (or it is not read)
    const char* control = nullptr;  // objectName of the window's control; nullptr for none
    FieldKind kind = FieldKind::Stored;
    QString Profile::*text = nullptr;  // Text, Number, Date
    int Profile::*item = nullptr;      // Choice, District
    unsigned flags = 0;                // field::Flag
    const char* reportCell = nullptr;  // a plain report cell ("D8")
    int summaryColumn = 0;             // place among the summary's columns; 0 for none
    const char* summaryHeader = nullptr;
    int summaryWidth = 0;
    SummaryKind summaryKind = SummaryKind::None;
    int requiredRank = 0;                   // place in the save's check for empty fields; 0 for none
    const char* requiredMessage = nullptr;  // the save refuses to leave it empty with this
    const char* requiredLabel = nullptr;    // what the field is, for pftool check

    constexpr bool has(field::Flag f) const { return (flags & f) != 0; }
    // The older layout has it not: its load clears the control, its readers skip it.
    constexpr bool currentOnly() const { return oldOffset < 0; }
};

#define ORGLIST_IN_BOTH(m)                                                                 \
    .member = #m, .offset = offsetof(TProfileRec, m), .size = int(sizeof(TProfileRec::m)), \
    .oldOffset = std::ptrdiff_t(offsetof(TProfileRecOld, m))
#define ORGLIST_CURRENT_ONLY(m) .member = #m, .offset = offsetof(TProfileRec, m), .size = int(sizeof(TProfileRec::m))

// Whole numbers the user types: digits only, "0" when left empty, never below zero.
inline constexpr unsigned kCount = field::Digits | field::ZeroIfEmpty | field::NonNegative;

inline constexpr FieldDef kFields[] = {
    {ORGLIST_IN_BOTH(Version)},
    {ORGLIST_IN_BOTH(Signature), .kind = FieldKind::Text},
    {ORGLIST_IN_BOTH(Opf), .control = "Ed_opf", .kind = FieldKind::Text, .text = &Profile::opf,
     .flags = field::KeepWhole, .summaryColumn = 3, .summaryHeader = "ОПФ", .summaryWidth = 10,
     .summaryKind = SummaryKind::Text, .requiredRank = 1,
     .requiredMessage = "Не заполнена организационно-правовая форма! Сохранение невозможно!",
     .requiredLabel = "организационно-правовая форма"},
    {ORGLIST_IN_BOTH(Name), .control = "Ed_name", .kind = FieldKind::Text, .text = &Profile::name,
     .flags = field::KeepWhole, .summaryColumn = 4, .summaryHeader = "Предприятие", .summaryWidth = 36,
     .summaryKind = SummaryKind::Text, .requiredRank = 3,
     .requiredMessage = "Не заполнено название предприятия! Сохранение невозможно!",
     .requiredLabel = "название предприятия"},
    {ORGLIST_IN_BOTH(Doljn), .control = "Ed_doljn", .kind = FieldKind::Text, .text = &Profile::doljn,
     .flags = field::KeepWhole, .requiredRank = 4,
     .requiredMessage = "Не заполнена должность руководителя! Сохранение невозможно!",
     .requiredLabel = "должность руководителя"},
    {ORGLIST_IN_BOTH(Np), .control = "Ed_np", .kind = FieldKind::Text, .text = &Profile::np, .flags = field::KeepWhole,
     .requiredRank = 6, .requiredMessage = "Не заполнен населенный пункт! Сохранение невозможно!",
     .requiredLabel = "населенный пункт"},
    {ORGLIST_IN_BOTH(Adr), .control = "Ed_adr", .kind = FieldKind::Text, .text = &Profile::adr,
     .flags = field::KeepWhole, .requiredRank = 7, .requiredMessage = "Не заполнен адрес! Сохранение невозможно!",
     .requiredLabel = "адрес"},
    {ORGLIST_CURRENT_ONLY(IspFio), .control = "Ed_isp_fio", .kind = FieldKind::Text, .text = &Profile::ispFio},
    {ORGLIST_CURRENT_ONLY(IspTlf), .control = "Ed_isp_tlf", .kind = FieldKind::Text, .text = &Profile::ispTlf},
    {ORGLIST_IN_BOTH(KontRows), .control = "StrGridKont", .kind = FieldKind::Rows},
    {ORGLIST_CURRENT_ONLY(KontCount)},
    {ORGLIST_IN_BOTH(Sot), .control = "RGrpSot", .kind = FieldKind::Choice, .item = &Profile::sot, .reportCell = "D18",
     .summaryColumn = 14, .summaryHeader = "Служба ОТ", .summaryWidth = 10, .summaryKind = SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(SotrRows), .control = "StrGridSOT", .kind = FieldKind::Rows, .summaryColumn = 15,
     .summaryHeader = "Работников службы ОТ", .summaryWidth = 10, .summaryKind = SummaryKind::Int},
    {ORGLIST_CURRENT_ONLY(SotrCount)},
    {ORGLIST_IN_BOTH(RnCode), .control = "CombRn", .kind = FieldKind::District, .item = &Profile::district,
     .summaryColumn = 2, .summaryHeader = "Район", .summaryWidth = 24, .summaryKind = SummaryKind::Text},
    {ORGLIST_IN_BOTH(Okved), .control = "Ed_okved", .kind = FieldKind::Text, .text = &Profile::okved,
     .flags = field::KeepWhole, .summaryColumn = 6, .summaryHeader = "ОКВЭД2", .summaryWidth = 10,
     .summaryKind = SummaryKind::Text, .requiredRank = 2,
     .requiredMessage = "Не заполнен ОКВЭД! Сохранение невозможно!", .requiredLabel = "код ОКВЭД"},
    {ORGLIST_IN_BOTH(Inn), .control = "Ed_inn", .kind = FieldKind::Text, .text = &Profile::inn,
     .flags = field::KeepWhole, .summaryColumn = 5, .summaryHeader = "ИНН", .summaryWidth = 13,
     .summaryKind = SummaryKind::Text},
    {ORGLIST_IN_BOTH(Fio), .control = "Ed_fio", .kind = FieldKind::Text, .text = &Profile::fio,
     .flags = field::KeepWhole, .requiredRank = 5,
     .requiredMessage = "Не заполнена ФИО руководителя! Сохранение невозможно!", .requiredLabel = "ФИО руководителя"},
    // A year is shown, not summed; its range is checked apart.
    {ORGLIST_IN_BOTH(Year), .control = "EdYear", .kind = FieldKind::Number, .text = &Profile::year,
     .flags = field::Digits | field::KeepWhole, .summaryColumn = 7, .summaryHeader = "Год", .summaryWidth = 6,
     .summaryKind = SummaryKind::Text},
    {ORGLIST_IN_BOTH(Period), .control = "RGrpPeriod", .kind = FieldKind::Choice, .item = &Profile::period,
     .summaryColumn = 8, .summaryHeader = "Период", .summaryWidth = 12, .summaryKind = SummaryKind::Text},
    {ORGLIST_IN_BOTH(Srsp), .control = "Edsrsp", .kind = FieldKind::Number, .text = &Profile::srsp, .flags = kCount,
     .reportCell = "D8", .summaryColumn = 9, .summaryHeader = "Среднесписочная численность", .summaryWidth = 12,
     .summaryKind = SummaryKind::Int},
    {ORGLIST_IN_BOTH(Den1), .control = "Ed1den", .kind = FieldKind::Number, .text = &Profile::den1, .flags = kCount,
     .reportCell = "D9", .summaryColumn = 10, .summaryHeader = "Пострадавших", .summaryWidth = 12,
     .summaryKind = SummaryKind::Int},
    {ORGLIST_IN_BOTH(Den1Dead), .control = "Ed1den_Dead", .kind = FieldKind::Number, .text = &Profile::den1Dead,
     .flags = kCount, .reportCell = "D10", .summaryColumn = 11, .summaryHeader = "Из них погибших", .summaryWidth = 12,
     .summaryKind = SummaryKind::Int},
    {ORGLIST_IN_BOTH(Dney), .control = "Eddney", .kind = FieldKind::Number, .text = &Profile::dney, .flags = kCount,
     .reportCell = "D11", .summaryColumn = 12, .summaryHeader = "Человеко-дней нетрудоспособности", .summaryWidth = 14,
     .summaryKind = SummaryKind::Int},
    // Money has a filter and a leave rule of its own (the decimal comma).
    {ORGLIST_IN_BOTH(Sredstv), .control = "EdSredstv", .kind = FieldKind::Text, .text = &Profile::sredstv,
     .reportCell = "D12", .summaryColumn = 13, .summaryHeader = "Израсходовано, тыс. руб", .summaryWidth = 14,
     .summaryKind = SummaryKind::Money},
    {ORGLIST_IN_BOTH(Dog), .control = "RGRpDog", .kind = FieldKind::Choice, .item = &Profile::dog, .reportCell = "D14",
     .summaryColumn = 16, .summaryHeader = "Коллективный договор", .summaryWidth = 10,
     .summaryKind = SummaryKind::YesNo},
    {ORGLIST_CURRENT_ONLY(LongKolD), .control = "CBLongKolD", .kind = FieldKind::Flag, .summaryColumn = 17,
     .summaryHeader = "Договор продлен", .summaryWidth = 10, .summaryKind = SummaryKind::YesNo},
    // The older layout has room for it but its readers never took it.
    {ORGLIST_CURRENT_ONLY(Dur), .control = "DTDUR", .kind = FieldKind::Date, .text = &Profile::dur},
    {ORGLIST_IN_BOTH(Ulutshenie), .control = "RGrpUlutshenie", .kind = FieldKind::Choice, .item = &Profile::ulutshenie,
     .reportCell = "D15", .summaryColumn = 18, .summaryHeader = "Мероприятия по улучшению условий труда",
     .summaryWidth = 10, .summaryKind = SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(AttRuk), .control = "RGrpAttRuk", .kind = FieldKind::Choice, .item = &Profile::attRuk,
     .reportCell = "D16", .summaryColumn = 19, .summaryHeader = "Руководство аттестовано", .summaryWidth = 10,
     .summaryKind = SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(Komissia), .control = "RGrpKomissia", .kind = FieldKind::Choice, .item = &Profile::komissia,
     .reportCell = "D17", .summaryColumn = 20, .summaryHeader = "Комиссия по ОТ", .summaryWidth = 10,
     .summaryKind = SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(KabOT), .control = "RGrpKabOT", .kind = FieldKind::Choice, .item = &Profile::kabOT,
     .reportCell = "D19", .summaryColumn = 21, .summaryHeader = "Кабинет ОТ", .summaryWidth = 10,
     .summaryKind = SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(Ocenka), .control = "RGrpOcenka", .kind = FieldKind::Choice, .item = &Profile::ocenka,
     .reportCell = "D20", .summaryColumn = 22, .summaryHeader = "СОУТ завершена", .summaryWidth = 10,
     .summaryKind = SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(NPrikaza), .control = "EdNPrikaza", .kind = FieldKind::Text, .text = &Profile::nPrikaza},
    {ORGLIST_IN_BOTH(DPrikaza), .control = "DTPrikaza", .kind = FieldKind::Date, .text = &Profile::dPrikaza},
    {ORGLIST_IN_BOTH(Expertiza), .control = "RGrpExpertiza", .kind = FieldKind::Choice, .item = &Profile::expertiza,
     .reportCell = "D22", .summaryColumn = 23, .summaryHeader = "Экспертиза СОУТ", .summaryWidth = 10,
     .summaryKind = SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(NZaklExp), .control = "EdNZaklExp", .kind = FieldKind::Text, .text = &Profile::nZaklExp},
    {ORGLIST_IN_BOTH(DZaklExp), .control = "DTZaklExp", .kind = FieldKind::Date, .text = &Profile::dZaklExp},
    // Its 70 edits have no control name of their own here; the flags are theirs.
    {.member = "Classes",
     .offset = offsetof(TProfileRec, Classes),
     .size = int(sizeof(TProfileRec::Classes)),
     .oldOffset = std::ptrdiff_t(offsetof(TProfileRecOld, Counts)),
     .kind = FieldKind::Counts,
     .flags = kCount,
     .summaryColumn = 24},
    {ORGLIST_IN_BOTH(Educ), .control = "EdEduc", .kind = FieldKind::Number, .text = &Profile::educ, .flags = kCount,
     .reportCell = "D75", .summaryColumn = 25, .summaryHeader = "Обучено по ОТ", .summaryWidth = 10,
     .summaryKind = SummaryKind::Int},
    {ORGLIST_CURRENT_ONLY(FizMer), .control = "CBFizMer", .kind = FieldKind::FlagSet, .summaryColumn = 26},
};

#undef ORGLIST_IN_BOTH
#undef ORGLIST_CURRENT_ONLY

// The rows in file order, for readers that show a record as it lies in the file.
const std::vector<const FieldDef*>& FieldsInFileOrder();

// The row of a record member; nullptr for none.
const FieldDef* FindField(const char* member);

// The fields the save refuses to leave empty (spaces alone count as empty), in the
// order it checks them.
const std::vector<const FieldDef*>& RequiredFields();

// Plain values of a row, straight from the record's bytes.
QString FieldText(const TProfileRec& rec, const FieldDef& f);              // Text, Date
void SetFieldText(TProfileRec& rec, const FieldDef& f, QStringView text);  // cut to the field's width
int64_t FieldNumber(const TProfileRec& rec, const FieldDef& f);            // 1-byte unsigned, 4-byte signed
void SetFieldNumber(TProfileRec& rec, const FieldDef& f, int64_t value);
