#include "tools/pftool/Summary.h"

#include "base/SystemError.h"
#include "base/WholeFile.h"
#include "profile/ClassLayout.h"
#include "profile/Districts.h"
#include "profile/Fields.h"
#include "profile/Profile.h"
#include "profile/Win1251.h"
#include "report/xlsx/Numbers.h"
#include "report/xlsx/Workbook.h"

using xlsx::ReadNumber;

#include <QDir>
#include <QLocale>
#include <QTemporaryFile>
#include <algorithm>
#include <functional>
#include <map>

namespace {

enum Kind { Text, Int, Money, YesNo };

struct SummaryInput {
    const QString& file;
    const TProfileRec& rec;
};

// What a column gives the indicators: a count of the record, or a class block's total.
struct Feeds {
    enum Role { Nothing, Headcount, Injured, Fatal, ManDays, Money, ClassTotal } role = Nothing;
    int cls = 0, row = 0;  // ClassTotal: the class block and its row
};

struct Column {
    QString header;
    Kind kind;
    int width;
    std::function<QVariant(const SummaryInput&)> value;
    Feeds feeds = {};
};

QString U8(const char* s) { return QString::fromUtf8(s); }

QString YesNoText(uint8_t v)
{
    return v == 1 ? QStringLiteral("да") : v == 0 ? QStringLiteral("нет") : QString::number(v);
}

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
    auto num = [&](const QString& h, int w, auto f, Feeds feeds = {}) { c.push_back(Column{h, Int, w, f, feeds}); };
    auto yn = [&](const char* h, auto f) { c.push_back(Column{U8(h), YesNo, 10, f}); };

    text("Файл", 40, [](const SummaryInput& p) { return QVariant(p.file); });

    // Class by class, ВСЕГО then В ОТЧЕТНОМ ПЕРИОДЕ.
    auto classColumns = [&] {
        static const char* rowNames[] = {"рабочих мест", "работников", "женщин", "до 18 лет", "инвалидов"};
        for (int b = 0; b < kClassCount; ++b)
            for (int col = 0; col < 2; ++col)
                for (int r = 0; r < kCountRows; ++r)
                    num(
                        QStringLiteral("Класс %1, %2: %3")
                            .arg(QLatin1String(kWorkClasses[b].label),
                                 col == ColTotal ? QStringLiteral("всего") : QStringLiteral("за период"),
                                 U8(rowNames[r])),
                        10,
                        [b, col, r](const SummaryInput& p) {
                            const TClassCounts& k = p.rec.Classes[b];
                            return QVariant(qint64(col == ColTotal ? k.Total[r] : k.InPeriod[r]));
                        },
                        col == ColTotal ? Feeds{Feeds::ClassTotal, b, r} : Feeds{});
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
        case FieldKind::Text: value = [d](const SummaryInput& p) { return QVariant(FieldText(p.rec, *d)); }; break;
        case FieldKind::Number:
            value = [d](const SummaryInput& p) { return QVariant(qint64(FieldNumber(p.rec, *d))); };
            break;
        case FieldKind::Choice:
        case FieldKind::Flag:
            value = [d](const SummaryInput& p) { return QVariant(YesNoText(uint8_t(FieldNumber(p.rec, *d)))); };
            break;
        default: break;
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
        static const std::pair<std::ptrdiff_t, Feeds::Role> roles[] = {
            {offsetof(TProfileRec, Srsp), Feeds::Headcount}, {offsetof(TProfileRec, Den1), Feeds::Injured},
            {offsetof(TProfileRec, Den1Dead), Feeds::Fatal}, {offsetof(TProfileRec, Dney), Feeds::ManDays},
            {offsetof(TProfileRec, Sredstv), Feeds::Money},
        };
        Feeds feeds;
        for (const auto& [offset, role] : roles)
            if (d->offset == offset)
                feeds.role = role;
        c.push_back(Column{U8(d->summaryHeader), kind, d->summaryWidth, value, feeds});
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
    AppendLength(bytes_, size_t(text.size()));
    bytes_ += text;
}

// The group of profiles whose district code names none; after every district.
constexpr int kUnknownDistrict = 1000;

namespace {

// What a cell adds to its column's total; 0 where nothing is summed or the text is no amount.
double AmountOf(Kind kind, const SummaryCell& cell)
{
    if (kind == Int)
        return ReadNumber(cell.text).value_or(0.0);
    if (kind == Money)
        return ReadAmount(QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()))).value_or(0.0);
    return 0.0;
}

// The same of a value before it is a cell: a whole number is exact in a double.
double AmountOf(Kind kind, const QVariant& v)
{
    if (kind != Int && kind != Money)
        return 0.0;
    if (v.typeId() == QMetaType::LongLong)
        return double(v.toLongLong());
    const QByteArray text = v.toString().toUtf8();
    return AmountOf(kind, SummaryCell{false, std::string_view(text.constData(), size_t(text.size()))});
}

SummaryRow MakeRow(const QString& file, const TProfileRec& rec, std::vector<double>* amounts)
{
    SummaryRow row;
    const int idx = DistrictIndexFromCode(rec.RnCode);
    row.district = idx < 0 ? kUnknownDistrict : idx;
    const std::vector<Column>& cols = Columns();
    if (amounts)
        amounts->assign(cols.size(), 0.0);
    for (size_t c = 0; c < cols.size(); ++c) {
        const QVariant v = cols[c].value(SummaryInput{file, rec});
        if (amounts)
            (*amounts)[c] = AmountOf(cols[c].kind, v);
        row.add(v);
    }
    return row;
}

}  // namespace

SummaryRow MakeSummaryRow(const QString& file, const TProfileRec& rec) { return MakeRow(file, rec, nullptr); }

SummaryRow MakeSummaryRow(const QString& file, const TProfileRec& rec, std::vector<double>& amounts)
{
    return MakeRow(file, rec, &amounts);
}

const SummaryColumns& SummaryColumnList()
{
    static const SummaryColumns list = [] {
        SummaryColumns l;
        for (const Column& c : Columns()) {
            l.headers << c.header;
            l.widths << c.width;
            l.numeric << (c.kind == Int || c.kind == Money);
        }
        for (const IndicatorDef& d : kIndicators) {
            l.headers << U8(d.header);
            l.widths << 12;
            l.numeric << false;  // computed from the row's own cells, not summed
        }
        return l;
    }();
    return list;
}

std::vector<double> SummaryAmounts(const SummaryRow& row)
{
    const std::vector<Column>& cols = Columns();
    std::vector<double> amounts(cols.size(), 0.0);
    size_t c = 0;
    row.forEach([&](const SummaryCell& cell) {
        amounts[c] = AmountOf(cols[c].kind, cell);  // no amount: out of the totals
        ++c;
    });
    return amounts;
}

IndicatorCounts SummaryIndicatorCounts(const std::vector<double>& amounts)
{
    IndicatorCounts k;
    const std::vector<Column>& cols = Columns();
    for (size_t c = 0; c < cols.size() && c < amounts.size(); ++c) {
        const Feeds& f = cols[c].feeds;
        const double v = amounts[c];
        switch (f.role) {
        case Feeds::Nothing: break;
        case Feeds::Headcount: k.headcount += v; break;
        case Feeds::Injured: k.injured += v; break;
        case Feeds::Fatal: k.fatal += v; break;
        case Feeds::ManDays: k.manDays += v; break;
        case Feeds::Money: k.money += v; break;
        case Feeds::ClassTotal:
            k.assessed[size_t(f.row)] += v;
            if (f.cls >= kFirstHarmfulClass)
                k.harmful[size_t(f.row)] += v;
            break;
        }
    }
    return k;
}

QString SummaryIndicatorFormula(Indicator i)
{
    static const std::vector<QString> formulas = [] {
        const std::vector<Column>& cols = Columns();
        auto cells = [&](auto pick) {
            QStringList refs;
            for (size_t c = 0; c < cols.size(); ++c)
                if (pick(cols[c].feeds))
                    refs << xlsx::ColumnName(int(c) + 1) + u'#';
            return refs.join(u',');
        };
        auto one = [&](Feeds::Role role) { return cells([role](const Feeds& f) { return f.role == role; }); };
        const QString headcount = one(Feeds::Headcount), injured = one(Feeds::Injured);
        const auto ratio = RatioFormula;
        std::vector<QString> out(IndicatorCount);
        out[Kch] = ratio(one(Feeds::Injured), headcount, "*1000");
        out[Ks] = ratio(one(Feeds::Fatal), headcount, "*1000");
        out[Kt] = ratio(one(Feeds::ManDays), injured, "");
        for (int r = 0; r < IndicatorCounts::RowCount; ++r) {
            const QString all = QStringLiteral("SUM(%1)").arg(
                cells([r](const Feeds& f) { return f.role == Feeds::ClassTotal && f.row == r; }));
            const QString harmful = QStringLiteral("SUM(%1)").arg(cells([r](const Feeds& f) {
                return f.role == Feeds::ClassTotal && f.row == r && f.cls >= kFirstHarmfulClass;
            }));
            out[size_t(HarmfulPlaces) + size_t(r)] = ratio(harmful, all, "*100");
        }
        out[MoneyPerWorker] = ratio(QStringLiteral("N(%1)").arg(one(Feeds::Money)), headcount, "");
        return out;
    }();
    return formulas[size_t(i)];
}

// ------------------------------------------------------------ spilling rows

Spill::Spill(QString folder) : folder_(std::move(folder)) {}
Spill::~Spill() = default;

std::optional<Error> Spill::append(const QByteArray& bytes)
{
    constexpr qsizetype kInMemory = 256 << 10;
    if (tail_.capacity() < kInMemory + bytes.size())
        tail_.reserve(kInMemory + bytes.size());
    tail_ += bytes;
    if (tail_.size() < kInMemory)
        return std::nullopt;
    if (!file_) {
        file_ = std::make_unique<QTemporaryFile>(folder_ + QStringLiteral("/.pftool-XXXXXX"));
        if (!file_->open())
            return Error{
                kMsgCannotWrite.arg(QDir::toNativeSeparators(file_->fileTemplate()), LastSystemErrorText() + u'.')};
    }
    if (file_->write(tail_) != tail_.size())
        return Error{kMsgCannotWrite.arg(QDir::toNativeSeparators(file_->fileName()), LastSystemErrorText() + u'.')};
    fileSize_ += tail_.size();
    // Kept for the next rows: a buffer grown and freed again for every quarter megabyte of
    // each district scattered the heap's free blocks, so that the peak grew with the count.
    tail_.resize(0);
    return std::nullopt;
}

bool Spill::writeTo(const std::function<bool(const QByteArray&)>& write, std::optional<Error>& readError)
{
    constexpr qint64 kPiece = 1 << 20;
    if (file_ && !file_->flush()) {
        readError = Error{QStringLiteral("Не удается прочитать временный файл «%1»: %2")
                              .arg(QDir::toNativeSeparators(file_->fileName()), LastSystemErrorText())};
        return false;
    }
    QByteArray copy;
    for (qint64 at = 0; at < fileSize_; at += kPiece) {
        const qint64 n = std::min(kPiece, fileSize_ - at);
        // Mapped, the rows go from the spill's pages to the output's in one copy.
        if (uchar* mapped = file_->map(at, n)) {
            const bool written = write(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(n)));
            file_->unmap(mapped);
            if (!written)
                return false;
        } else if ((readError = read(at, n, copy)) || !write(copy)) {
            return false;
        }
    }
    return tail_.isEmpty() || write(tail_);
}

std::optional<Error> Spill::read(qint64 at, qint64 length, QByteArray& out)
{
    out.resize(0);
    if (at < fileSize_) {
        const qint64 n = std::min(length, fileSize_ - at);
        out.resize(qsizetype(n));
        if (!file_->seek(at) || file_->read(out.data(), n) != n)
            return Error{QStringLiteral("Не удается прочитать временный файл «%1»: %2")
                             .arg(QDir::toNativeSeparators(file_->fileName()), LastSystemErrorText())};
        at += n;
        length -= n;
    }
    if (length > 0)
        out += tail_.mid(qsizetype(at - fileSize_), qsizetype(length));
    return std::nullopt;
}

// ------------------------------------------------------------ the table

std::optional<Error> SummaryTable::add(int district, const QByteArray& bytes, const std::vector<double>& amounts)
{
    auto at = groups_.find(district);
    if (at == groups_.end()) {
        at = groups_.try_emplace(district, folder_).first;
        at->second.sums.assign(amounts.size(), 0.0);
    }
    SummaryGroup& g = at->second;
    if (g.count % kChunkRows == 0)
        g.chunkStarts.push_back(g.rows.size());
    ++g.count;
    ++profiles_;
    for (size_t c = 0; c < amounts.size(); ++c)
        g.sums[c] += amounts[c];
    return g.rows.append(bytes);
}

namespace {

SummaryRow TotalRow(const QString& label, const std::vector<double>& sums)
{
    const std::vector<Column>& cols = Columns();
    SummaryRow row;
    for (size_t c = 0; c < cols.size(); ++c) {
        if (c == 0)
            row.add(label);
        else if (cols[c].kind == Int)
            row.add(qint64(sums[c]));
        else if (cols[c].kind == Money)
            row.add(MoneyText(sums[c]));
        else
            row.add(QString());
    }
    return row;
}

}  // namespace

SummaryRow SummaryTable::groupTotal(int district) const
{
    const SummaryGroup& g = groups_.at(district);
    const QString name = district == kUnknownDistrict ? QStringLiteral("район не указан") : Districts().at(district);
    return TotalRow(QStringLiteral("Итого: %1 (профилей: %2)").arg(name).arg(g.count), g.sums);
}

SummaryRow SummaryTable::overallTotal() const
{
    // Summed group by group, in the order they are written.
    std::vector<double> overall(Columns().size(), 0.0);
    for (const auto& [key, g] : groups_)
        for (size_t c = 0; c < overall.size(); ++c)
            overall[c] += g.sums[c];
    return TotalRow(QStringLiteral("Итого по всем районам (профилей: %1)").arg(profiles_), overall);
}

namespace {

// A cell that a spreadsheet would take for a formula is prefixed with "'". A NUL
// (a stored text may hold one) becomes U+FFFD, the sign spreadsheets show for a
// character they cannot take: raw, it ends the text for readers that use C strings,
// and dropped, it would join the words on either side unseen.
void AppendCsvCell(QByteArray& out, const SummaryCell& cell)
{
    const std::string_view s = cell.text;
    const bool formula = !cell.number && !s.empty() &&
                         std::string_view("=+-@\t\r").find(s[0]) != std::string_view::npos;
    const bool quoted = s.find_first_of(";\"\n\r") != std::string_view::npos;
    if (quoted)
        out += '"';
    if (formula)
        out += '\'';
    // Whole runs between the characters that change, not a character at a time.
    const std::string_view special = quoted ? std::string_view("\"\0", 2) : std::string_view("\0", 1);
    for (size_t at = 0; at < s.size();) {
        const size_t stop = std::min(s.find_first_of(special, at), s.size());
        out.append(s.data() + at, qsizetype(stop - at));
        if (stop < s.size())
            out += s[stop] == '"' ? QByteArrayView("\"\"") : QByteArrayView("\xEF\xBF\xBD");
        at = stop + 1;
    }
    if (quoted)
        out += '"';
}

void AppendCsvCells(QByteArray& out, const SummaryRow& row)
{
    bool first = true;
    row.forEach([&](const SummaryCell& cell) {
        if (!first)
            out += ';';
        first = false;
        AppendCsvCell(out, cell);
    });
}

// A profile's or a total's line: its cells, then the indicators computed from them;
// nothing where one would divide by zero.
void AppendCsvLine(QByteArray& out, const SummaryRow& row, const std::vector<double>& amounts)
{
    AppendCsvCells(out, row);
    const IndicatorCounts counts = SummaryIndicatorCounts(amounts);
    for (int i = 0; i < IndicatorCount; ++i) {
        out += ';';
        if (const auto v = IndicatorValue(Indicator(i), counts))
            out += QByteArray::number(*v, 'f', kIndicators[size_t(i)].decimals).replace('.', ',');
    }
    out += "\r\n";
}

}  // namespace

QByteArray CsvCell(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    AppendCsvCell(out, SummaryCell{false, std::string_view(utf8.constData(), size_t(utf8.size()))});
    return out;
}

QByteArray SummaryCsvLine(const SummaryRow& row) { return SummaryCsvLine(row, SummaryAmounts(row)); }

QByteArray SummaryCsvLine(const SummaryRow& row, const std::vector<double>& amounts)
{
    QByteArray line;
    line.reserve(row.packed().size() + 128);  // the cells less their lengths, with the indicators
    AppendCsvLine(line, row, amounts);
    return line;
}

bool WriteSummaryCsv(SummaryTable& t, const std::function<bool(const QByteArray&)>& write,
                     std::optional<Error>& readError)
{
    QByteArray out("\xEF\xBB\xBF");
    SummaryRow header;
    for (const QString& h : SummaryColumnList().headers)
        header.add(h);
    AppendCsvCells(out, header);
    out += "\r\n";
    for (auto& [key, g] : t.groups()) {
        if (!write(out) || !g.rows.writeTo(write, readError))
            return false;
        out = SummaryCsvLine(t.groupTotal(key));
    }
    out += SummaryCsvLine(t.overallTotal());
    return write(out);
}
