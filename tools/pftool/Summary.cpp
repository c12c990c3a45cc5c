#include "Summary.h"

#include "ClassLayout.h"
#include "Districts.h"
#include "ProfileForm.h"
#include "Win1251.h"
#include "xlsx/Numbers.h"

#include <QLocale>
#include <functional>
#include <map>

namespace {

enum Kind { Text, Int, Money, YesNo };

struct Column {
    QString header;
    Kind kind;
    int width;
    std::function<QVariant(const SummaryInput&)> value;
};

QString u8(const char* s) { return QString::fromUtf8(s); }

QString yesNo(uint8_t v) { return v == 1 ? QStringLiteral("да") : v == 0 ? QStringLiteral("нет") : QString::number(v); }

QString moneyText(double v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s.replace(u'.', u',');
}

std::vector<Column> columns()
{
    std::vector<Column> c;
    auto text = [&](const char* h, int w, auto f) { c.push_back(Column{u8(h), Text, w, f}); };
    auto num = [&](const QString& h, int w, auto f) { c.push_back(Column{h, Int, w, f}); };
    auto yn = [&](const char* h, auto f) { c.push_back(Column{u8(h), YesNo, 10, f}); };

    text("Файл", 40, [](const SummaryInput& p) { return QVariant(p.file); });
    text("Район", 24, [](const SummaryInput& p) {
        const QString name = DistrictName(p.rec.RnCode);
        return QVariant(name.isEmpty() ? QStringLiteral("код %1").arg(p.rec.RnCode) : name);
    });
    text("ОПФ", 10, [](const SummaryInput& p) { return QVariant(GetText(p.rec.Opf)); });
    text("Предприятие", 36, [](const SummaryInput& p) { return QVariant(GetText(p.rec.Name)); });
    text("ИНН", 13, [](const SummaryInput& p) { return QVariant(GetText(p.rec.Inn)); });
    text("ОКВЭД2", 10, [](const SummaryInput& p) { return QVariant(GetText(p.rec.Okved)); });
    num(u8("Год"), 6, [](const SummaryInput& p) { return QVariant(qint64(p.rec.Year)); });
    c.back().kind = Text;  // a year is not summed
    text("Период", 12, [](const SummaryInput& p) {
        return QVariant(PeriodItems().at(p.rec.Period > 1 ? 1 : p.rec.Period).trimmed());
    });
    num(u8("Среднесписочная численность"), 12, [](const SummaryInput& p) { return QVariant(qint64(p.rec.Srsp)); });
    num(u8("Пострадавших"), 12, [](const SummaryInput& p) { return QVariant(qint64(p.rec.Den1)); });
    num(u8("Из них погибших"), 12, [](const SummaryInput& p) { return QVariant(qint64(p.rec.Den1Dead)); });
    num(u8("Человеко-дней нетрудоспособности"), 14, [](const SummaryInput& p) { return QVariant(qint64(p.rec.Dney)); });
    c.push_back({u8("Израсходовано, тыс. руб"), Money, 14,
                 [](const SummaryInput& p) { return QVariant(GetText(p.rec.Sredstv)); }});
    yn("Служба ОТ", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.Sot)); });
    yn("Работников службы ОТ", [](const SummaryInput& p) { return QVariant(qint64(SotrRowsInUse(p.rec))); });
    c.back().kind = Int;
    yn("Коллективный договор", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.Dog)); });
    yn("Договор продлен", [](const SummaryInput& p) { return QVariant(yesNo(uint8_t(p.rec.LongKolD))); });
    yn("Мероприятия по улучшению условий труда", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.Ulutshenie)); });
    yn("Руководство аттестовано", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.AttRuk)); });
    yn("Комиссия по ОТ", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.Komissia)); });
    yn("Кабинет ОТ", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.KabOT)); });
    yn("СОУТ завершена", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.Ocenka)); });
    yn("Экспертиза СОУТ", [](const SummaryInput& p) { return QVariant(yesNo(p.rec.Expertiza)); });

    static const char* rowNames[] = {"рабочих мест", "работников", "женщин", "до 18 лет", "инвалидов"};
    for (int b = 0; b < kClassCount; ++b)
        for (int col = 0; col < 2; ++col)
            for (int r = 0; r < kCountRows; ++r)
                num(QStringLiteral("Класс %1, %2: %3")
                        .arg(QLatin1String(kWorkClasses[b].label),
                             col == ColTotal ? QStringLiteral("всего") : QStringLiteral("за период"), u8(rowNames[r])),
                    10, [b, col, r](const SummaryInput& p) {
                        const TClassCounts& k = p.rec.Classes[b];
                        return QVariant(qint64(col == ColTotal ? k.Total[r] : k.InPeriod[r]));
                    });
    num(u8("Обучено по ОТ"), 10, [](const SummaryInput& p) { return QVariant(qint64(p.rec.Educ)); });

    static const char* flags[] = {"Физкультура и спорт: мероприятия включены",
                                  "Компенсация занятий спортом",
                                  "Физкультурные мероприятия, ГТО",
                                  "Оздоровительные мероприятия",
                                  "Спортивный инвентарь",
                                  "Помещения и площадки для спорта",
                                  "Спортивные клубы",
                                  "Средний или крупный бизнес"};
    for (int i = 0; i < kFizMerFlags; ++i)
        yn(flags[i], [i](const SummaryInput& p) { return QVariant(yesNo(p.rec.FizMer[i])); });
    return c;
}

}  // namespace

std::optional<double> ReadAmount(const QString& text)
{
    const QByteArray point = QString(text).replace(u',', u'.').toLatin1();
    return xlsx::ReadNumber(std::string_view(point.constData(), size_t(point.size())));
}

SummaryTable BuildSummary(const std::vector<SummaryInput>& profiles)
{
    const std::vector<Column> cols = columns();
    SummaryTable t;
    for (const Column& c : cols) {
        t.headers << c.header;
        t.widths << c.width;
        t.numeric << (c.kind == Int || c.kind == Money);
    }

    // District order: the list's order, unknown codes last.
    std::map<int, std::vector<int>> groups;
    for (int i = 0; i < int(profiles.size()); ++i) {
        const int idx = DistrictIndexFromCode(profiles[i].rec.RnCode);
        groups[idx < 0 ? 1000 : idx].push_back(i);
    }

    const int nc = int(cols.size());
    std::vector<double> overall(nc, 0.0);
    auto totalRow = [&](const QString& label, const std::vector<double>& sums) {
        QList<QVariant> row;
        for (int c = 0; c < nc; ++c) {
            if (c == 0)
                row << label;
            else if (cols[c].kind == Int)
                row << qint64(sums[c]);
            else if (cols[c].kind == Money)
                row << moneyText(sums[c]);
            else
                row << QString();
        }
        t.totalRows << t.rows.size();
        t.rows << row;
    };
    for (const auto& [key, members] : groups) {
        std::vector<double> sums(nc, 0.0);
        for (int i : members) {
            QList<QVariant> row;
            for (int c = 0; c < nc; ++c) {
                const QVariant v = cols[c].value(profiles[i]);
                if (cols[c].kind == Int)
                    sums[c] += v.toLongLong();
                else if (cols[c].kind == Money)
                    sums[c] += ReadAmount(v.toString()).value_or(0.0);  // no amount: out of the totals
                row << v;
            }
            t.rows << row;
        }
        for (int c = 0; c < nc; ++c)
            overall[c] += sums[c];
        const QString district = key == 1000 ? QStringLiteral("район не указан") : Districts().at(key);
        totalRow(QStringLiteral("Итого: %1 (профилей: %2)").arg(district).arg(members.size()), sums);
    }
    totalRow(QStringLiteral("Итого по всем районам (профилей: %1)").arg(profiles.size()), overall);
    return t;
}

namespace {

// A cell that a spreadsheet would take for a formula is prefixed with "'".
QString csvCell(const QVariant& v)
{
    QString s = v.toString();
    if (v.typeId() == QMetaType::QString && !s.isEmpty() && QStringLiteral("=+-@\t\r").contains(s[0]))
        s.prepend(u'\'');
    if (s.contains(u';') || s.contains(u'"') || s.contains(u'\n') || s.contains(u'\r')) {
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        s = u'"' + s + u'"';
    }
    return s;
}

}  // namespace

QByteArray SummaryCsv(const SummaryTable& t)
{
    QString out;
    auto line = [&](const QList<QVariant>& cells) {
        for (int i = 0; i < cells.size(); ++i) {
            if (i)
                out += u';';
            out += csvCell(cells[i]);
        }
        out += QStringLiteral("\r\n");
    };
    QList<QVariant> header;
    for (const QString& h : t.headers)
        header << h;
    line(header);
    for (const auto& row : t.rows)
        line(row);
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}
