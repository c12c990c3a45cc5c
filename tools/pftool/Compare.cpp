#include "tools/pftool/Compare.h"

#include "base/WholeFile.h"
#include "profile/Districts.h"
#include "profile/Win1251.h"
#include "report/xlsx/Workbook.h"
#include "tools/pftool/Summary.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <map>

namespace {

QString PeriodWord(int period) { return PeriodItems().at(period).trimmed(); }

QString DistrictTitle(int district)
{
    return district < 0 ? QStringLiteral("район не указан") : Districts().at(district);
}

// A number as a Russian reader writes it: a decimal comma.
QString Shown(std::optional<double> v, int decimals)
{
    return v ? QString::number(*v, 'f', decimals).replace(u'.', u',') : QString();
}

QString Key(const CompareProfile& p) { return p.inn + u'\n' + QString::number(p.period); }

// The first profile of each INN and period, the later ones named as duplicates.
QHash<QString, int> Index(const CompareSet& set, std::vector<Duplicate>& duplicates)
{
    QHash<QString, int> first;
    for (int i = 0; i < int(set.profiles.size()); ++i) {
        const CompareProfile& p = set.profiles[size_t(i)];
        const QString key = Key(p);
        if (const auto it = first.constFind(key); it != first.constEnd())
            duplicates.push_back({p.file, set.profiles[size_t(*it)].file, p.inn, PeriodWord(p.period)});
        else
            first.insert(key, i);
    }
    return first;
}

const char* const kKindTitles[] = {"не сдали", "новые", "изменились показатели"};
const char* const kKindWords[] = {"не сдан", "новый", "изменились показатели"};

int DistrictOf(const Difference& d) { return (d.after ? d.after : d.before)->district; }

struct Column {
    const char* header;
    double width;
};
const Column kColumns[] = {
    {"Район", 24},
    {"Что", 22},
    {"ИНН", 13},
    {"Предприятие", 40},
    {"Период", 12},
    {"Кч было", 9},
    {"Кч стало", 9},
    {"Кт было", 9},
    {"Кт стало", 9},
    {"Вредные РМ, % было", 10},
    {"Вредные РМ, % стало", 10},
    {"Изменились", 14},
    {"Прежний файл", 40},
    {"Новый файл", 40},
};

using Cell = std::variant<QString, std::optional<double>>;

QList<Cell> Row(const Difference& d)
{
    const CompareProfile& p = d.after ? *d.after : *d.before;
    QList<Cell> row{DistrictTitle(p.district), QString::fromUtf8(kKindWords[d.kind]), p.inn, p.name,
                    PeriodWord(p.period)};
    for (Indicator i : kComparedIndicators) {
        row << (d.before ? IndicatorValue(i, d.before->counts) : std::nullopt);
        row << (d.after ? IndicatorValue(i, d.after->counts) : std::nullopt);
    }
    QStringList changed;
    for (Indicator i : d.changed)
        changed << QString::fromUtf8(kIndicators[i].header);
    row << changed.join(QStringLiteral(", ")) << (d.before ? d.before->file : QString())
        << (d.after ? d.after->file : QString());
    return row;
}

int Decimals(int column) { return kIndicators[kComparedIndicators[(column - 5) / 2]].decimals; }

}  // namespace

CompareProfile CompareProfileOf(const QString& file, const TProfileRec& rec)
{
    CompareProfile p;
    p.file = file;
    p.inn = GetText(rec.Inn).trimmed();
    const QString opf = GetText(rec.Opf).trimmed(), name = GetText(rec.Name).trimmed();
    p.name = opf.isEmpty() ? name : opf + u' ' + name;
    p.district = DistrictIndexFromCode(rec.RnCode);
    p.period = rec.Period > 1 ? 1 : rec.Period;
    p.year = rec.Year;
    p.counts = CountsOf(rec);
    return p;
}

int Comparison::count(Difference::Kind k) const
{
    return int(std::count_if(differences.begin(), differences.end(), [k](const Difference& d) { return d.kind == k; }));
}

bool ChangedBeyond(std::optional<double> a, std::optional<double> b, double threshold)
{
    if (!a || !b)
        return false;
    if (*a == 0)
        return *b != 0;
    return std::fabs(*b - *a) > threshold * std::fabs(*a);
}

Comparison CompareSets(const CompareSet& before, const CompareSet& after, double threshold)
{
    Comparison c;
    const QHash<QString, int> old = Index(before, c.duplicates), now = Index(after, c.duplicates);
    // district → kind → differences in input order
    std::map<int, std::array<std::vector<Difference>, 3>> groups;
    auto put = [&](Difference d) {
        const int district = DistrictOf(d);
        groups[district < 0 ? INT_MAX : district][d.kind].push_back(std::move(d));
    };
    for (int i = 0; i < int(before.profiles.size()); ++i) {
        const CompareProfile& p = before.profiles[size_t(i)];
        if (old.value(Key(p)) == i && !now.contains(Key(p)))
            put({Difference::Missing, p, std::nullopt, {}});
    }
    for (int i = 0; i < int(after.profiles.size()); ++i) {
        const CompareProfile& p = after.profiles[size_t(i)];
        if (now.value(Key(p)) != i)
            continue;
        const auto was = old.find(Key(p));
        if (was == old.end()) {
            put({Difference::New, std::nullopt, p, {}});
            continue;
        }
        const CompareProfile& q = before.profiles[size_t(*was)];
        QList<Indicator> changed;
        for (Indicator ind : kComparedIndicators)
            if (ChangedBeyond(IndicatorValue(ind, q.counts), IndicatorValue(ind, p.counts), threshold))
                changed << ind;
        if (!changed.isEmpty())
            put({Difference::Changed, q, p, changed});
    }
    for (auto& [district, kinds] : groups)
        for (auto& list : kinds)
            for (Difference& d : list)
                c.differences.push_back(std::move(d));
    return c;
}

QString ComparisonText(const Comparison& c)
{
    QString out;
    int district = -2, kind = -1;
    for (const Difference& d : c.differences) {
        if (DistrictOf(d) != district) {
            district = DistrictOf(d);
            kind = -1;
            out += (out.isEmpty() ? QString() : QStringLiteral("\n")) + DistrictTitle(district) + u'\n';
        }
        if (d.kind != kind) {
            kind = d.kind;
            int n = 0;
            for (const Difference& e : c.differences)
                n += DistrictOf(e) == district && e.kind == kind;
            out += QStringLiteral("  %1 (%2):\n").arg(QString::fromUtf8(kKindTitles[kind])).arg(n);
        }
        const CompareProfile& p = d.after ? *d.after : *d.before;
        out += QStringLiteral("    %1, ИНН %2, %3").arg(p.name, p.inn, PeriodWord(p.period));
        if (d.kind == Difference::Changed) {
            QStringList moves;
            for (Indicator i : d.changed) {
                const auto a = IndicatorValue(i, d.before->counts), b = IndicatorValue(i, d.after->counts);
                QString move = QStringLiteral("%1 %2 → %3")
                                   .arg(QString::fromUtf8(kIndicators[i].header), Shown(a, kIndicators[i].decimals),
                                        Shown(b, kIndicators[i].decimals));
                if (*a != 0)
                    move += QStringLiteral(" (%1%2 %)")
                                .arg(*b > *a ? QStringLiteral("+") : QString(), Shown((*b - *a) * 100 / *a, 0));
                moves << move;
            }
            out += QStringLiteral(": ") + moves.join(QStringLiteral("; "));
        }
        out += QStringLiteral(" — %1\n").arg(d.kind == Difference::Missing ? d.before->file : d.after->file);
    }
    if (c.differences.empty())
        out += QStringLiteral("Различий нет.\n");
    return out;
}

QByteArray ComparisonCsv(const Comparison& c)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const Column& col : kColumns)
        out += CsvCell(QString::fromUtf8(col.header)) + (&col == std::end(kColumns) - 1 ? "\r\n" : ";");
    for (const Difference& d : c.differences) {
        const QList<Cell> row = Row(d);
        for (int i = 0; i < row.size(); ++i)
            out += CsvCell(std::holds_alternative<QString>(row[i]) ? std::get<QString>(row[i])
                                                                   : Shown(std::get<1>(row[i]), Decimals(i))) +
                   (i + 1 < row.size() ? ";" : "\r\n");
    }
    return out;
}

std::optional<Error> WriteComparisonXlsx(const Comparison& c, const QString& path)
{
    xlsx::SimpleSheet sheet;
    sheet.name = QStringLiteral("Сравнение");
    for (const Column& col : kColumns) {
        sheet.header << QString::fromUtf8(col.header);
        sheet.columnWidths << col.width;
    }
    for (const Difference& d : c.differences) {
        QList<xlsx::SimpleSheet::Value> out;
        for (const Cell& cell : Row(d)) {
            if (const QString* s = std::get_if<QString>(&cell))
                out << *s;
            else if (const auto& v = std::get<1>(cell))
                out << *v;
            else
                out << QString();  // nothing to divide by: an empty cell
        }
        sheet.rows << out;
    }
    auto bytes = xlsx::WriteSimpleWorkbookBytes({sheet});
    if (!bytes.ok())
        return Error{QStringLiteral("%1: %2").arg(path, bytes.error().message)};
    return WriteWholeFile(path, *bytes);
}
