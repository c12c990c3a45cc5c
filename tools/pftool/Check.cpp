#include "tools/pftool/Check.h"

#include "profile/ClassLayout.h"
#include "profile/Districts.h"
#include "profile/Fields.h"
#include "profile/Inn.h"
#include "profile/Profile.h"
#include "profile/Rules.h"
#include "profile/Win1251.h"

namespace {

QString U8(const char* s) { return QString::fromUtf8(s); }

// The checks in the order of their problems in the output.
struct Checker {
    const TProfileRec& rec;
    const bool current;  // the current layout, not the older one upgraded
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

    // What the save refuses: the INN, the required fields; then a code the classifier lacks.
    void identity(const std::function<bool(const QString&)>& knownCode)
    {
        Profile form;
        RecordToForm(rec, form);
        const QString inn = GetText(rec.Inn);
        if (!CheckInn(inn))
            add(QStringLiteral("Inn"), inn.isEmpty()
                                           ? QStringLiteral("ИНН не заполнен")
                                           : QStringLiteral("ИНН «%1» не проходит проверку контрольных цифр").arg(inn));
        for (const FieldDef* r : RequiredFields())
            if (StripSpaces(form.*r->text).isEmpty())
                add(QLatin1String(r->member), QStringLiteral("не заполнено: %1").arg(U8(r->requiredLabel)));

        const QString okved = GetText(rec.Okved);
        if (knownCode && !StripSpaces(okved).isEmpty() && !knownCode(okved))
            add(QStringLiteral("Okved"), QStringLiteral("код «%1» не найден в классификаторе ОКВЭД2").arg(okved));
    }

    void districtYearPeriod(const QDate& today)
    {
        if (rec.RnCode < 1 || rec.RnCode > kHighestDistrictCode)
            add(QStringLiteral("RnCode"), QStringLiteral("неизвестный код района %1").arg(rec.RnCode));
        if (rec.Year < 2000 || rec.Year > today.year() + 1)
            add(QStringLiteral("Year"), QStringLiteral("год отчета %1 вне допустимого диапазона").arg(rec.Year));
        if (rec.Period > 1)
            add(QStringLiteral("Period"), QStringLiteral("недопустимый период %1 (ожидается 0 или 1)").arg(rec.Period));
    }

    void lists()
    {
        if (current && (rec.KontCount < 0 || rec.KontCount > kMaxKontRows))
            add(QStringLiteral("KontCount"),
                QStringLiteral("число контактов %1 вне диапазона 0–11").arg(rec.KontCount));
        if (current && (rec.SotrCount < 0 || rec.SotrCount > kMaxSotrRows))
            add(QStringLiteral("SotrCount"),
                QStringLiteral("число работников службы ОТ %1 вне диапазона 0–21").arg(rec.SotrCount));

        const int staff = SotrRowsInUse(rec);
        switch (CheckStaff(rec.Sot, staff)) {
        case StaffVerdict::NoneListed:
            add(QStringLiteral("SotrRows"), QStringLiteral("служба ОТ есть, но её работники не указаны"));
            break;
        case StaffVerdict::OnlyOne:
            add(QStringLiteral("SotrRows"), QStringLiteral("в службе ОТ указан один работник, а нужно не менее двух"));
            break;
        case StaffVerdict::ListedWithoutService:
            add(QStringLiteral("Sot"),
                QStringLiteral("служба ОТ отмечена как отсутствующая, но указано работников: %1").arg(staff));
            break;
        case StaffVerdict::Fine: break;
        }
    }

    // The numbers the user types and the answers, as the field list flags them.
    void numbersAndAnswers()
    {
        for (const FieldDef& d : kFields)
            if (d.kind == FieldKind::Number && d.has(field::NonNegative))
                notNegative(QLatin1String(d.member), int32_t(FieldNumber(rec, d)));
        if (!DeadWithinInjured(rec.Den1, rec.Den1Dead))
            add(QStringLiteral("Den1Dead"),
                QStringLiteral("погибших (%1) больше, чем всех пострадавших (%2)").arg(rec.Den1Dead).arg(rec.Den1));

        // Every answer but the period, which has its own message above.
        for (const FieldDef& d : kFields)
            if (d.kind == FieldKind::Choice && d.offset != offsetof(TProfileRec, Period))
                yesNo(d.member, uint8_t(FieldNumber(rec, d)));
    }

    void classes()
    {
        // The class blocks' counts carry the flag of their row.
        const bool countsNonNegative = FindField("Classes")->has(field::NonNegative);
        for (int b = 0; b < kClassCount; ++b) {
            const TClassCounts& k = rec.Classes[b];
            const QString cls = QLatin1String(kWorkClasses[b].label);
            for (int r = 0; countsNonNegative && r < kCountRows; ++r) {
                const QString row = QLatin1String(kCountRowLetters[r]);
                notNegative(QStringLiteral("Classes %1 Total %2").arg(cls, row), k.Total[r]);
                notNegative(QStringLiteral("Classes %1 InPeriod %2").arg(cls, row), k.InPeriod[r]);
            }
            if (!InPeriodWithinTotal(k.InPeriod[0], k.Total[0]))
                add(QStringLiteral("Classes %1 M").arg(cls),
                    QStringLiteral("рабочих мест класса %1 за отчетный период (%2) больше, чем всего (%3)")
                        .arg(cls)
                        .arg(k.InPeriod[0])
                        .arg(k.Total[0]));
        }
    }

    // The dates the load reads: one that no rule reads becomes today's date there.
    void dates(const QDate& today, const StoredDateRules& rules)
    {
        auto date = [&](const char* field, const QString& text) {
            if (!rules.readable(text, today))
                add(QLatin1String(field), text.isEmpty()
                                              ? QStringLiteral("дата не заполнена; при загрузке станет текущей датой")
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
        const int staff = SotrRowsInUse(rec);
        for (int k = 0; k < staff; ++k) {
            const QString issued = GetText(rec.SotrRows[k][3]);
            if (!rules.readable(issued, today))
                add(QStringLiteral("SotrRows %1").arg(k + 1),
                    QStringLiteral("дата выдачи удостоверения «%1» не читается как дата").arg(issued));
        }
    }

    // The bytes the older layout has not.
    void currentOnly()
    {
        if (!current)
            return;
        if (rec.LongKolD != 0 && rec.LongKolD != 1)
            add(QStringLiteral("LongKolD"),
                QStringLiteral("недопустимое значение %1 (ожидается 0 или 1)").arg(rec.LongKolD));
        for (int i = 0; i < kFizMerFlags; ++i)
            if (rec.FizMer[i] > 1)
                add(QStringLiteral("FizMer %1").arg(i),
                    QStringLiteral("недопустимое значение %1 (ожидается 0 или 1)").arg(rec.FizMer[i]));
    }
};

}  // namespace

QList<Problem> CheckRecord(const TProfileRec& rec, ProfileLayout layout, const QDate& today,
                           const std::function<bool(const QString&)>& knownCode, const StoredDateRules& dates)
{
    Checker c{rec, layout == ProfileLayout::Current, {}};
    c.identity(knownCode);
    c.districtYearPeriod(today);
    c.lists();
    c.numbersAndAnswers();
    c.classes();
    c.dates(today, dates);
    c.currentOnly();
    return c.out;
}
