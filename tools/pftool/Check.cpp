#include "Check.h"

#include "ClassLayout.h"
#include "Districts.h"
#include "Fields.h"
#include "Inn.h"
#include "Profile.h"
#include "Rules.h"
#include "Win1251.h"

namespace {

QString U8(const char* s) { return QString::fromUtf8(s); }

struct Checker {
    QList<Problem> out;
    void add(const QString& field, const QString& reason) { out.append({field, reason}); }

    void yesNo(const char* field, uint8_t v)
    {
        if (v > 1)
            add(QLatin1String(field), QStringLiteral("недопустимое значение %1 (ожидается 0 «Нет» или 1 «Да»)").arg(v));
    }
    void notNegative(const QString& field, int32_t v)
    {
        if (v < 0)
            add(field, QStringLiteral("отрицательное число %1").arg(v));
    }
};

}  // namespace

QList<Problem> CheckRecord(const TProfileRec& rec, ProfileLayout layout, const QDate& today,
                           const std::function<bool(const QString&)>& knownCode, const StoredDateRules& dates)
{
    Checker c;
    Profile form;
    RecordToForm(rec, form);

    const QString inn = GetText(rec.Inn);
    if (!CheckInn(inn))
        c.add(QStringLiteral("Inn"), inn.isEmpty() ? QStringLiteral("ИНН не заполнен")
                                                   : QStringLiteral("ИНН «%1» не проходит проверку контрольных цифр").arg(inn));
    for (const FieldDef* r : RequiredFields())
        if (StripSpaces(form.*r->text).isEmpty())
            c.add(QLatin1String(r->member), QStringLiteral("не заполнено: %1").arg(U8(r->requiredLabel)));

    const QString okved = GetText(rec.Okved);
    if (knownCode && !StripSpaces(okved).isEmpty() && !knownCode(okved))
        c.add(QStringLiteral("Okved"), QStringLiteral("код «%1» не найден в классификаторе ОКВЭД2").arg(okved));

    if (rec.RnCode < 1 || rec.RnCode > kHighestDistrictCode)
        c.add(QStringLiteral("RnCode"), QStringLiteral("неизвестный код района %1").arg(rec.RnCode));
    if (rec.Year < 2000 || rec.Year > today.year() + 1)
        c.add(QStringLiteral("Year"), QStringLiteral("год отчета %1 вне допустимого диапазона").arg(rec.Year));
    if (rec.Period > 1)
        c.add(QStringLiteral("Period"), QStringLiteral("недопустимый период %1 (ожидается 0 или 1)").arg(rec.Period));

    const bool current = layout == ProfileLayout::Current;
    if (current && (rec.KontCount < 0 || rec.KontCount > kMaxKontRows))
        c.add(QStringLiteral("KontCount"), QStringLiteral("число контактов %1 вне диапазона 0–11").arg(rec.KontCount));
    if (current && (rec.SotrCount < 0 || rec.SotrCount > kMaxSotrRows))
        c.add(QStringLiteral("SotrCount"), QStringLiteral("число работников службы ОТ %1 вне диапазона 0–21").arg(rec.SotrCount));

    const int staff = SotrRowsInUse(rec);
    switch (CheckStaff(rec.Sot, staff)) {
    case StaffVerdict::NoneListed:
        c.add(QStringLiteral("SotrRows"), QStringLiteral("служба ОТ есть, но её работники не указаны"));
        break;
    case StaffVerdict::OnlyOne:
        c.add(QStringLiteral("SotrRows"), QStringLiteral("в службе ОТ указан один работник, а нужно не менее двух"));
        break;
    case StaffVerdict::ListedWithoutService:
        c.add(QStringLiteral("Sot"), QStringLiteral("служба ОТ отмечена как отсутствующая, но указано работников: %1").arg(staff));
        break;
    case StaffVerdict::Fine:
        break;
    }

    for (const FieldDef& d : kFields)
        if (d.kind == FieldKind::Number && d.has(field::NonNegative))
            c.notNegative(QLatin1String(d.member), int32_t(FieldNumber(rec, d)));
    if (!DeadWithinInjured(rec.Den1, rec.Den1Dead))
        c.add(QStringLiteral("Den1Dead"),
              QStringLiteral("погибших (%1) больше, чем всех пострадавших (%2)").arg(rec.Den1Dead).arg(rec.Den1));

    // Every answer but the period, which has its own message above.
    for (const FieldDef& d : kFields)
        if (d.kind == FieldKind::Choice && d.offset != offsetof(TProfileRec, Period))
            c.yesNo(d.member, uint8_t(FieldNumber(rec, d)));

    // The class blocks' counts carry the flag of their row.
    const bool countsNonNegative = FindField("Classes")->has(field::NonNegative);
    for (int b = 0; b < kClassCount; ++b) {
        const TClassCounts& k = rec.Classes[b];
        const QString cls = QLatin1String(kWorkClasses[b].label);
        for (int r = 0; countsNonNegative && r < kCountRows; ++r) {
            const QString row = QLatin1String(kCountRowLetters[r]);
            c.notNegative(QStringLiteral("Classes %1 Total %2").arg(cls, row), k.Total[r]);
            c.notNegative(QStringLiteral("Classes %1 InPeriod %2").arg(cls, row), k.InPeriod[r]);
        }
        if (!InPeriodWithinTotal(k.InPeriod[0], k.Total[0]))
            c.add(QStringLiteral("Classes %1 M").arg(cls),
                  QStringLiteral("рабочих мест класса %1 за отчетный период (%2) больше, чем всего (%3)")
                      .arg(cls)
                      .arg(k.InPeriod[0])
                      .arg(k.Total[0]));
    }

    // The dates the load reads: one that no rule reads becomes today's date there.
    auto date = [&](const char* field, const QString& text) {
        if (!dates.readable(text, today))
            c.add(QLatin1String(field), text.isEmpty() ? QStringLiteral("дата не заполнена; при загрузке станет текущей датой")
                                                       : QStringLiteral("«%1» не читается как дата; при загрузке станет "
                                                                        "текущей датой")
                                                             .arg(text));
    };
    if (current && rec.Dur.len != 0)
        date("Dur", GetText(rec.Dur));
    if (rec.Ocenka >= 1)
        date("DPrikaza", GetText(rec.DPrikaza));
    if (rec.Expertiza >= 1)
        date("DZaklExp", GetText(rec.DZaklExp));
    for (int k = 0; k < staff; ++k) {
        const QString issued = GetText(rec.SotrRows[k][3]);
        if (!dates.readable(issued, today))
            c.add(QStringLiteral("SotrRows %1").arg(k + 1),
                  QStringLiteral("дата выдачи удостоверения «%1» не читается как дата").arg(issued));
    }

    if (current) {
        if (rec.LongKolD != 0 && rec.LongKolD != 1)
            c.add(QStringLiteral("LongKolD"), QStringLiteral("недопустимое значение %1 (ожидается 0 или 1)").arg(rec.LongKolD));
        for (int i = 0; i < kFizMerFlags; ++i)
            if (rec.FizMer[i] > 1)
                c.add(QStringLiteral("FizMer %1").arg(i),
                      QStringLiteral("недопустимое значение %1 (ожидается 0 или 1)").arg(rec.FizMer[i]));
    }
    return c.out;
}
