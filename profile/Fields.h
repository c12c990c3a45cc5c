#pragma once
// Every field of the profile, declared once, in the order the load fills the window.
// The conversions window ↔ record, the upgrade of the older layout, the readers of
// records (pftool show), the report's plain cells, the summary's columns and the
// checks walk this list. What a row cannot say stays as a short list of exceptions
// after each walk (the activity code's full stop, conditional dates, the lists, the
// class blocks, the physical-culture boxes).
//
// A new text field takes one record member with its offset assert, one row here and
// one widget named after `control`.

#include "Profile.h"
#include "ProfileRec.h"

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

struct FieldDef {
    const char* member;        // record member, also its name for readers: "Opf"
    std::ptrdiff_t offset;     // in TProfileRec
    int size;                  // bytes in the record
    std::ptrdiff_t oldOffset;  // in TProfileRecOld; −1 where that layout has it not (or it is not read)
    const char* control;       // objectName of the window's control; nullptr for none
    FieldKind kind;
    QString Profile::*text = nullptr;  // Text, Number, Date
    int Profile::*item = nullptr;      // Choice, District
    const char* reportCell = nullptr;      // a plain report cell ("D8")
    int summaryColumn = 0;                 // place among the summary's columns; 0 for none
    const char* summaryHeader = nullptr;
    int summaryWidth = 0;
    SummaryKind summaryKind = SummaryKind::None;
    int requiredRank = 0;                   // place in the save's check for empty fields; 0 for none
    const char* requiredMessage = nullptr;  // the save refuses to leave it empty with this
    const char* requiredLabel = nullptr;    // what the field is, for pftool check
};

#define ORGLIST_IN_BOTH(m) \
    #m, offsetof(TProfileRec, m), int(sizeof(TProfileRec::m)), std::ptrdiff_t(offsetof(TProfileRecOld, m))
#define ORGLIST_CURRENT_ONLY(m) #m, offsetof(TProfileRec, m), int(sizeof(TProfileRec::m)), std::ptrdiff_t(-1)

inline constexpr FieldDef kFields[] = {
    {ORGLIST_IN_BOTH(Version), nullptr, FieldKind::Stored},
    {ORGLIST_IN_BOTH(Signature), nullptr, FieldKind::Text},
    {ORGLIST_IN_BOTH(Opf), "Ed_opf", FieldKind::Text, &Profile::opf, nullptr, nullptr, 3, "ОПФ", 10,
     SummaryKind::Text, 1, "Не заполнена организационно-правовая форма! Сохранение невозможно!",
     "организационно-правовая форма"},
    {ORGLIST_IN_BOTH(Name), "Ed_name", FieldKind::Text, &Profile::name, nullptr, nullptr, 4, "Предприятие", 36,
     SummaryKind::Text, 3, "Не заполнено название предприятия! Сохранение невозможно!", "название предприятия"},
    {ORGLIST_IN_BOTH(Doljn), "Ed_doljn", FieldKind::Text, &Profile::doljn, nullptr, nullptr, 0, nullptr, 0,
     SummaryKind::None, 4, "Не заполнена должность руководителя! Сохранение невозможно!", "должность руководителя"},
    {ORGLIST_IN_BOTH(Np), "Ed_np", FieldKind::Text, &Profile::np, nullptr, nullptr, 0, nullptr, 0,
     SummaryKind::None, 6, "Не заполнен населенный пункт! Сохранение невозможно!", "населенный пункт"},
    {ORGLIST_IN_BOTH(Adr), "Ed_adr", FieldKind::Text, &Profile::adr, nullptr, nullptr, 0, nullptr, 0,
     SummaryKind::None, 7, "Не заполнен адрес! Сохранение невозможно!", "адрес"},
    {ORGLIST_CURRENT_ONLY(IspFio), "Ed_isp_fio", FieldKind::Text, &Profile::ispFio},
    {ORGLIST_CURRENT_ONLY(IspTlf), "Ed_isp_tlf", FieldKind::Text, &Profile::ispTlf},
    {ORGLIST_IN_BOTH(KontRows), "StrGridKont", FieldKind::Rows},
    {ORGLIST_CURRENT_ONLY(KontCount), nullptr, FieldKind::Stored},
    {ORGLIST_IN_BOTH(Sot), "RGrpSot", FieldKind::Choice, nullptr, &Profile::sot, "D18", 14, "Служба ОТ", 10,
     SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(SotrRows), "StrGridSOT", FieldKind::Rows, nullptr, nullptr, nullptr, 15,
     "Работников службы ОТ", 10, SummaryKind::Int},
    {ORGLIST_CURRENT_ONLY(SotrCount), nullptr, FieldKind::Stored},
    {ORGLIST_IN_BOTH(RnCode), "CombRn", FieldKind::District, nullptr, &Profile::district, nullptr, 2, "Район", 24,
     SummaryKind::Text},
    {ORGLIST_IN_BOTH(Okved), "Ed_okved", FieldKind::Text, &Profile::okved, nullptr, nullptr, 6, "ОКВЭД2", 10,
     SummaryKind::Text, 2, "Не заполнен ОКВЭД! Сохранение невозможно!", "код ОКВЭД"},
    {ORGLIST_IN_BOTH(Inn), "Ed_inn", FieldKind::Text, &Profile::inn, nullptr, nullptr, 5, "ИНН", 13,
     SummaryKind::Text},
    {ORGLIST_IN_BOTH(Fio), "Ed_fio", FieldKind::Text, &Profile::fio, nullptr, nullptr, 0, nullptr, 0,
     SummaryKind::None, 5, "Не заполнена ФИО руководителя! Сохранение невозможно!", "ФИО руководителя"},
    // A year is shown, not summed.
    {ORGLIST_IN_BOTH(Year), "EdYear", FieldKind::Number, &Profile::year, nullptr, nullptr, 7, "Год", 6,
     SummaryKind::Text},
    {ORGLIST_IN_BOTH(Period), "RGrpPeriod", FieldKind::Choice, nullptr, &Profile::period, nullptr, 8, "Период",
     12, SummaryKind::Text},
    {ORGLIST_IN_BOTH(Srsp), "Edsrsp", FieldKind::Number, &Profile::srsp, nullptr, "D8", 9,
     "Среднесписочная численность", 12, SummaryKind::Int},
    {ORGLIST_IN_BOTH(Den1), "Ed1den", FieldKind::Number, &Profile::den1, nullptr, "D9", 10, "Пострадавших", 12,
     SummaryKind::Int},
    {ORGLIST_IN_BOTH(Den1Dead), "Ed1den_Dead", FieldKind::Number, &Profile::den1Dead, nullptr, "D10", 11,
     "Из них погибших", 12, SummaryKind::Int},
    {ORGLIST_IN_BOTH(Dney), "Eddney", FieldKind::Number, &Profile::dney, nullptr, "D11", 12,
     "Человеко-дней нетрудоспособности", 14, SummaryKind::Int},
    {ORGLIST_IN_BOTH(Sredstv), "EdSredstv", FieldKind::Text, &Profile::sredstv, nullptr, "D12", 13,
     "Израсходовано, тыс. руб", 14, SummaryKind::Money},
    {ORGLIST_IN_BOTH(Dog), "RGRpDog", FieldKind::Choice, nullptr, &Profile::dog, "D14", 16,
     "Коллективный договор", 10, SummaryKind::YesNo},
    {ORGLIST_CURRENT_ONLY(LongKolD), "CBLongKolD", FieldKind::Flag, nullptr, nullptr, nullptr, 17, "Договор продлен",
     10, SummaryKind::YesNo},
    // The older layout has room for it but its readers never took it.
    {ORGLIST_CURRENT_ONLY(Dur), "DTDUR", FieldKind::Date, &Profile::dur},
    {ORGLIST_IN_BOTH(Ulutshenie), "RGrpUlutshenie", FieldKind::Choice, nullptr, &Profile::ulutshenie, "D15", 18,
     "Мероприятия по улучшению условий труда", 10, SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(AttRuk), "RGrpAttRuk", FieldKind::Choice, nullptr, &Profile::attRuk, "D16", 19,
     "Руководство аттестовано", 10, SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(Komissia), "RGrpKomissia", FieldKind::Choice, nullptr, &Profile::komissia, "D17", 20,
     "Комиссия по ОТ", 10, SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(KabOT), "RGrpKabOT", FieldKind::Choice, nullptr, &Profile::kabOT, "D19", 21, "Кабинет ОТ",
     10, SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(Ocenka), "RGrpOcenka", FieldKind::Choice, nullptr, &Profile::ocenka, "D20", 22,
     "СОУТ завершена", 10, SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(NPrikaza), "EdNPrikaza", FieldKind::Text, &Profile::nPrikaza},
    {ORGLIST_IN_BOTH(DPrikaza), "DTPrikaza", FieldKind::Date, &Profile::dPrikaza},
    {ORGLIST_IN_BOTH(Expertiza), "RGrpExpertiza", FieldKind::Choice, nullptr, &Profile::expertiza, "D22", 23,
     "Экспертиза СОУТ", 10, SummaryKind::YesNo},
    {ORGLIST_IN_BOTH(NZaklExp), "EdNZaklExp", FieldKind::Text, &Profile::nZaklExp},
    {ORGLIST_IN_BOTH(DZaklExp), "DTZaklExp", FieldKind::Date, &Profile::dZaklExp},
    {"Classes", offsetof(TProfileRec, Classes), int(sizeof(TProfileRec::Classes)),
     std::ptrdiff_t(offsetof(TProfileRecOld, Counts)), nullptr, FieldKind::Counts, nullptr, nullptr, nullptr, 24},
    {ORGLIST_IN_BOTH(Educ), "EdEduc", FieldKind::Number, &Profile::educ, nullptr, "D75", 25, "Обучено по ОТ", 10,
     SummaryKind::Int},
    {ORGLIST_CURRENT_ONLY(FizMer), "CBFizMer", FieldKind::FlagSet, nullptr, nullptr, nullptr, 26},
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
QString FieldText(const TProfileRec& rec, const FieldDef& f);             // Text, Date
void SetFieldText(TProfileRec& rec, const FieldDef& f, QStringView text);  // cut to the field's width
int64_t FieldNumber(const TProfileRec& rec, const FieldDef& f);           // 1-byte unsigned, 4-byte signed
void SetFieldNumber(TProfileRec& rec, const FieldDef& f, int64_t value);
