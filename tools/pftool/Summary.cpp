#include "Summary.h"

#include "ClassLayout.h"
#include "Districts.h"
#include "Fields.h"
#include "Messages.h"
#include "Profile.h"
#include "Win1251.h"
#include "xlsx/Numbers.h"

using xlsx::ReadNumber;

#include <QLocale>
#include <algorithm>
#include <functional>
#include <map>

namespace {

enum Kind { Text, Int, Money, YesNo };

struct SummaryInput {
    const QString& file;
    const TProfileRec& rec;
};

struct Column {
    QString header;
    Kind kind;
    int width;
    std::function<QVariant(const SummaryInput&)> value;
};

QString U8(const char* s) { return QString::fromUtf8(s); }

QString YesNoText(uint8_t v) { return v == 1 ? QStringLiteral("да") : v == 0 ? QStringLiteral("нет") : QString::number(v); }

QString MoneyText(double v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s.replace(u'.', u',');
}

std::vector<Column> MakeColumns()
{
    std::vector<Column> c;
    auto text = [&](const char* h, int w, auto f) { c.push_back(Column{U8(h), Text, w, f}); };
    auto num = [&](const QString& h, int w, auto f) { c.push_back(Column{h, Int, w, f}); };
    auto yn = [&](const char* h, auto f) { c.push_back(Column{U8(h), YesNo, 10, f}); };

    text("Файл", 40, [](const SummaryInput& p) { return QVariant(ShownPath(p.file)); });

    // Class by class, ВСЕГО then В ОТЧЕТНОМ ПЕРИОДЕ.
    auto classColumns = [&] {
        static const char* rowNames[] = {"рабочих мест", "работников", "женщин", "до 18 лет", "инвалидов"};
        for (int b = 0; b < kClassCount; ++b)
            for (int col = 0; col < 2; ++col)
                for (int r = 0; r < kCountRows; ++r)
                    num(QStringLiteral("Класс %1, %2: %3")
                            .arg(QLatin1String(kWorkClasses[b].label),
                                 col == ColTotal ? QStringLiteral("всего") : QStringLiteral("за период"), U8(rowNames[r])),
                        10, [b, col, r](const SummaryInput& p) {
                            const TClassCounts& k = p.rec.Classes[b];
                            return QVariant(qint64(col == ColTotal ? k.Total[r] : k.InPeriod[r]));
                        });
    };
    auto flagColumns = [&] {
        static const char* flags[] = {"Физкультура и спорт: мероприятия включены",
                                      "Компенсация занятий спортом",
                                      "Физкультурные мероприятия, ГТО",
                                      "Оздоровительные мероприятия",
                                      "Спортивный инвентарь",
                                      "Помещения и площадки для спорта",
                                      "Спортивные клубы",
                                      "Средний или крупный бизнес"};
        for (int i = 0; i < kFizMerFlags; ++i)
            yn(flags[i], [i](const SummaryInput& p) { return QVariant(YesNoText(p.rec.FizMer[i])); });
    };

    // The fields' own columns in their places; what a row cannot say follows the walk.
    std::vector<const FieldDef*> fields;
    for (const FieldDef& d : kFields)
        if (d.summaryColumn > 0)
            fields.push_back(&d);
    std::sort(fields.begin(), fields.end(),
              [](const FieldDef* a, const FieldDef* b) { return a->summaryColumn < b->summaryColumn; });
    for (const FieldDef* d : fields) {
        if (d->kind == FieldKind::Counts) {
            classColumns();
            continue;
        }
        if (d->kind == FieldKind::FlagSet) {
            flagColumns();
            continue;
        }
        const Kind kind = d->summaryKind == SummaryKind::Int     ? Int
                          : d->summaryKind == SummaryKind::Money ? Money
                          : d->summaryKind == SummaryKind::YesNo ? YesNo
                                                                 : Text;
        std::function<QVariant(const SummaryInput&)> value;
        switch (d->kind) {
        case FieldKind::Text:
            value = [d](const SummaryInput& p) { return QVariant(FieldText(p.rec, *d)); };
            break;
        case FieldKind::Number:
            value = [d](const SummaryInput& p) { return QVariant(qint64(FieldNumber(p.rec, *d))); };
            break;
        case FieldKind::Choice:
        case FieldKind::Flag:
            value = [d](const SummaryInput& p) { return QVariant(YesNoText(uint8_t(FieldNumber(p.rec, *d)))); };
            break;
        default:
            break;
        }
        // The exceptions.
        if (d->kind == FieldKind::District)
            value = [](const SummaryInput& p) {
                const QString name = DistrictName(p.rec.RnCode);
                return QVariant(name.isEmpty() ? QStringLiteral("код %1").arg(p.rec.RnCode) : name);
            };
        else if (d->offset == offsetof(TProfileRec, Period))
            value = [](const SummaryInput& p) {
                return QVariant(PeriodItems().at(p.rec.Period > 1 ? 1 : p.rec.Period).trimmed());
            };
        else if (d->kind == FieldKind::Rows)  // the staff of the service: how many
            value = [](const SummaryInput& p) { return QVariant(qint64(SotrRowsInUse(p.rec))); };
        c.push_back(Column{U8(d->summaryHeader), kind, d->summaryWidth, value});
    }

    return c;
}

}  // namespace

std::optional<double> ReadAmount(const QString& text)
{
    const QByteArray point = QString(text).replace(u',', u'.').toLatin1();
    return xlsx::ReadNumber(std::string_view(point.constData(), size_t(point.size())));
}

const std::vector<Column>& Columns()
{
    static const std::vector<Column> cols = MakeColumns();
    return cols;
}

void SummaryRow::add(const QVariant& v)
{
    const bool number = v.typeId() == QMetaType::LongLong;
    const QByteArray text = number ? QByteArray::number(v.toLongLong()) : v.toString().toUtf8();
    bytes_ += number ? 'n' : 's';
    for (auto len = size_t(text.size());; len >>= 7) {
        bytes_ += char((len & 0x7F) | (len > 0x7F ? 0x80 : 0));
        if (len <= 0x7F)
            break;
    }
    bytes_ += text;
}

// The group of profiles whose district code names none; after every district.
constexpr int kUnknownDistrict = 1000;

SummaryRow MakeSummaryRow(const QString& file, const TProfileRec& rec)
{
    SummaryRow row;
    const int idx = DistrictIndexFromCode(rec.RnCode);
    row.district = idx < 0 ? kUnknownDistrict : idx;
    for (const Column& c : Columns())
        row.add(c.value(SummaryInput{file, rec}));
    return row;
}

SummaryTable BuildSummary(std::vector<SummaryRow> rows)
{
    const std::vector<Column>& cols = Columns();
    SummaryTable t;
    for (const Column& c : cols) {
        t.headers << c.header;
        t.widths << c.width;
        t.numeric << (c.kind == Int || c.kind == Money);
    }

    // District order: the list's order, unknown codes last.
    std::map<int, std::vector<int>> groups;
    for (int i = 0; i < int(rows.size()); ++i)
        groups[rows[i].district].push_back(i);

    const int nc = int(cols.size());
    std::vector<double> overall(nc, 0.0);
    auto totalRow = [&](const QString& label, const std::vector<double>& sums) {
        SummaryRow row;
        for (int c = 0; c < nc; ++c) {
            if (c == 0)
                row.add(label);
            else if (cols[c].kind == Int)
                row.add(qint64(sums[c]));
            else if (cols[c].kind == Money)
                row.add(MoneyText(sums[c]));
            else
                row.add(QString());
        }
        t.totalRows << int(t.rows.size());
        t.rows.push_back(std::move(row));
    };
    t.rows.reserve(rows.size() + groups.size() + 1);
    for (const auto& [key, members] : groups) {
        std::vector<double> sums(nc, 0.0);
        for (int i : members) {
            int c = 0;
            rows[i].forEach([&](const SummaryCell& cell) {
                if (cols[c].kind == Int)
                    sums[c] += ReadNumber(cell.text).value_or(0.0);
                else if (cols[c].kind == Money)
                    sums[c] += ReadAmount(QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size())))
                                   .value_or(0.0);  // no amount: out of the totals
                ++c;
            });
            t.rows.push_back(std::move(rows[i]));
        }
        for (int c = 0; c < nc; ++c)
            overall[c] += sums[c];
        const QString district = key == kUnknownDistrict ? QStringLiteral("район не указан") : Districts().at(key);
        totalRow(QStringLiteral("Итого: %1 (профилей: %2)").arg(district).arg(members.size()), sums);
    }
    totalRow(QStringLiteral("Итого по всем районам (профилей: %1)").arg(rows.size()), overall);
    return t;
}

namespace {

// A cell that a spreadsheet would take for a formula is prefixed with "'".
void AppendCsvCell(QByteArray& out, const SummaryCell& cell)
{
    const std::string_view s = cell.text;
    const bool formula = !cell.number && !s.empty() && std::string_view("=+-@\t\r").find(s[0]) != std::string_view::npos;
    const bool quoted = s.find_first_of(";\"\n\r") != std::string_view::npos;
    if (quoted)
        out += '"';
    if (formula)
        out += '\'';
    for (const char ch : s) {
        if (ch == '"' && quoted)
            out += '"';
        out += ch;
    }
    if (quoted)
        out += '"';
}

void AppendCsvLine(QByteArray& out, const SummaryRow& row)
{
    bool first = true;
    row.forEach([&](const SummaryCell& cell) {
        if (!first)
            out += ';';
        first = false;
        AppendCsvCell(out, cell);
    });
    out += "\r\n";
}

}  // namespace

bool WriteSummaryCsv(const SummaryTable& t, const std::function<bool(const QByteArray&)>& write)
{
    constexpr qsizetype kPiece = 1 << 20;
    QByteArray out("\xEF\xBB\xBF");
    SummaryRow header;
    for (const QString& h : t.headers)
        header.add(h);
    AppendCsvLine(out, header);
    for (const SummaryRow& row : t.rows) {
        AppendCsvLine(out, row);
        if (out.size() >= kPiece) {
            if (!write(out))
                return false;
            out.clear();
        }
    }
    return write(out);
}
