// The workbook as plain data: styles, references, escapes and sheets.
#include "report/xlsx/Workbook.h"
#include "report/xlsx/WorkbookImpl.h"

#include <algorithm>
#include <cstring>

namespace xlsx {

Workbook::Workbook()
    : d_(std::make_unique<Impl>()), styles_(std::make_shared<Styles>()),
      names_(std::make_shared<std::vector<DefinedName>>())
{}
Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::copy() const
{
    std::unique_ptr<Workbook> wb(new Workbook);
    wb->d_->parts = d_->parts;  // the parts' bytes are shared
    wb->d_->workbookPart = d_->workbookPart;
    wb->d_->theme = d_->theme;
    wb->d_->notCells = d_->notCells;
    wb->d_->edits = d_->edits;
    wb->sheets_ = sheets_;  // cells, rows and formulas are shared until written
    wb->styles_ = styles_;
    wb->names_ = names_;
    wb->active_ = active_;
    wb->fileName_ = fileName_;
    return wb;
}

QString Styles::formatCode(int id) const
{
    auto it = numFmts.find(id);
    if (it != numFmts.end())
        return it->second;
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("dd.mm.yyyy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("dd.mm.yyyy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("General");
    }
}

uint32_t PaletteColor(int index) { return index >= 0 && index < 64 ? kPalette[index] : 0; }

// ---------------------------------------------------------------- references

QString ColumnName(int col)
{
    QString s;
    for (; col > 0; col = (col - 1) / 26)
        s.prepend(QChar(u'A' + (col - 1) % 26));
    return s;
}

QString CellRef(int row, int col) { return ColumnName(col) + QString::number(row); }

bool ParseCellRef(QStringView ref, int& row, int& col)
{
    qsizetype i = 0;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int c = 0;
    for (; i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128; ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        if (c > kMaxCol)
            return false;
    }
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    int r = 0;
    const qsizetype digits = i;
    for (; i < ref.size() && ref[i].isDigit(); ++i) {
        r = r * 10 + (ref[i].unicode() - u'0');
        if (r > kMaxRow)
            return false;
    }
    if (c == 0 || i == digits || i != ref.size() || r == 0)
        return false;
    row = r;
    col = c;
    return true;
}

namespace {

bool IsEscape(const QString& s, qsizetype i)
{
    if (i + 6 >= s.size() || s[i] != u'_' || s[i + 1] != u'x' || s[i + 6] != u'_')
        return false;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const char16_t h = s[k].unicode();
        if (!((h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F')))
            return false;
    }
    return true;
}

bool XmlCannotHold(char16_t ch)
{
    return (ch < 0x20 && ch != u'\t' && ch != u'\n' && ch != u'\r') || ch == 0xFFFE || ch == 0xFFFF;
}

}  // namespace

QString DecodeEscapes(const QString& s)
{
    if (!s.contains(QLatin1String("_x")))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (IsEscape(s, i)) {
            out += QChar(char16_t(s.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
        } else {
            out += s[i];
        }
    }
    return out;
}

QString EncodeEscapes(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s[i].unicode();
        if (XmlCannotHold(ch))
            out += QStringLiteral("_x%1_").arg(uint(ch), 4, 16, QLatin1Char('0'));
        else if (IsEscape(s, i))
            out += QLatin1String("_x005F_");
        else
            out += s[i];
    }
    return out;
}

// ---------------------------------------------------------------- sheets

const Cell* Sheet::cell(int r, int c) const
{
    auto row = rows.find(r);
    if (row == rows.end())
        return nullptr;
    auto it = row->second.find(c);
    return it == row->second.end() ? nullptr : &it->second;
}

ColInfo Sheet::col(int c) const
{
    for (const ColSpan& s : cols)
        if (c >= s.min && c <= s.max)
            return s.info;
    return {};
}

RowInfo Sheet::row(int r) const
{
    auto it = rowInfo.find(r);
    return it == rowInfo.end() ? RowInfo{} : it->second;
}

const Range* Sheet::mergeAt(int r, int c) const
{
    for (const Range& m : merges)
        if (m.contains(r, c))
            return &m;
    return nullptr;
}

std::optional<Range> Sheet::usedRange(const Styles& styles) const
{
    std::optional<Range> used;
    auto add = [&](int r, int c) {
        if (!used)
            used = Range{r, c, r, c};
        used->r1 = std::min(used->r1, r);
        used->r2 = std::max(used->r2, r);
        used->c1 = std::min(used->c1, c);
        used->c2 = std::max(used->c2, c);
    };
    for (const auto& [r, cells] : rows)
        for (const auto& [c, cell] : cells) {
            const CellStyle& st = styles.cellStyle(cell.style);
            const Border& b = styles.border(st.border);
            const bool visible = cell.value.kind != CellValue::Empty || styles.fill(st.fill).solid ||
                                 b.left.style != BorderStyle::None || b.right.style != BorderStyle::None ||
                                 b.top.style != BorderStyle::None || b.bottom.style != BorderStyle::None ||
                                 (b.diagonal.style != BorderStyle::None && (b.diagonalUp || b.diagonalDown));
            if (visible)
                add(r, c);
        }
    for (const Range& m : merges) {
        add(m.r1, m.c1);
        add(m.r2, m.c2);
    }
    return used;
}

}  // namespace xlsx
