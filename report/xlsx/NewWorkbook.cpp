// New workbooks of plain sheets, written without a template.
#include "report/xlsx/Workbook.h"
#include "report/xlsx/WorkbookImpl.h"

#include "base/WholeFile.h"
#include "report/xlsx/Numbers.h"
#include "report/xlsx/Package.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xlsx {

// ---------------------------------------------------------------- new workbooks

QByteArray EscapedForXml(const QString& s)
{
    QString out;
    for (QChar ch : EncodeEscapes(s)) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\r': out += QLatin1String("&#13;"); break;  // raw, a reader's XML parser would make it a LF
        default: out += ch;                               // whole, so that a pair of surrogates stays one character
        }
    }
    return out.toUtf8();
}

namespace {

// Sheet names: at most 31 characters, none of []:*?/\ , unique.
QString SheetName(QString name, int index, const QStringList& taken)
{
    static const QString bad = QStringLiteral("[]:*?/\\");
    for (QChar& ch : name)
        if (bad.contains(ch))
            ch = u'_';
    name = name.left(31).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Лист%1").arg(index + 1);
    QString unique = name;
    for (int n = 2; taken.contains(unique, Qt::CaseInsensitive); ++n)
        unique = name.left(31 - 1 - QString::number(n).size()) + QLatin1Char('_') + QString::number(n);
    return unique;
}

void AppendTextCell(QByteArray& x, int row, int col, const QString& t, int style)
{
    x += "<c r=\"" + CellRef(row, col).toLatin1() + "\"" +
         (style ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray()) + " t=\"inlineStr\"><is><t";
    if (!t.isEmpty() && (t.front().isSpace() || t.back().isSpace()))
        x += " xml:space=\"preserve\"";
    x += ">" + EscapedForXml(t) + "</t></is></c>";
}

}  // namespace

namespace {

// "A" … "XFD", made once: each cell of a large sheet names its column.
const QByteArray& ColumnLetters(int col)
{
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> n(kMaxCol + 1);
        for (int c = 1; c <= kMaxCol; ++c)
            n[size_t(c)] = ColumnName(c).toLatin1();
        return n;
    }();
    return names[size_t(col)];
}

}  // namespace

void AppendSimpleRow(QByteArray& x, const QList<SimpleSheet::Value>& row, int r, bool bold)
{
    const int style = bold ? 2 : 0;
    const QByteArray sAttr = style ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray();
    const QByteArray number = QByteArray::number(r);
    x += "<row r=\"";
    x += number;
    x += "\">";
    for (int c = 0; c < row.size() && c < kMaxCol; ++c) {
        if (const QString* t = std::get_if<QString>(&row[c])) {
            if (!t->isEmpty())
                AppendTextCell(x, r, c + 1, *t, style);
        } else if (const SimpleFormula* f = std::get_if<SimpleFormula>(&row[c])) {
            // Two decimals (styles 3 and 4); an empty result is an empty text.
            x += "<c r=\"" + ColumnLetters(c + 1) + number + "\" s=\"" + QByteArray::number(bold ? 4 : 3) + "\"" +
                 (f->value ? "" : " t=\"str\"") + "><f>" +
                 EscapedForXml(QString(f->expr).replace(u'#', QString::fromLatin1(number))) + "</f><v>" +
                 (f->value ? WriteNumber(*f->value) : QByteArray()) + "</v></c>";
        } else {
            const double v = std::get<double>(row[c]);
            if (std::isfinite(v)) {
                // Appended part by part: a million rows of a hundred cells each.
                x += "<c r=\"";
                x += ColumnLetters(c + 1);
                x += number;
                x += '"';
                x += sAttr;
                x += "><v>";
                x += WriteNumber(v);
                x += "</v></c>";
            }
        }
    }
    x += "</row>";
}

namespace {

// Row i of the sheet as sheet row r.
void AppendRow(QByteArray& x, const SimpleSheet& s, int i, int r)
{
    AppendSimpleRow(x, s.rowAt ? s.rowAt(i) : s.rows[i], r, s.boldRows.contains(i));
}

}  // namespace

namespace {

// The styles of every simple workbook: plain, the header (bold, a line under it),
// bold, two decimals, bold with two decimals.
constexpr char kSimpleStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"2\"><font><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font>"
    "<font><b/><sz val=\"10\"/><name val=\"Arial\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" applyBorder=\"1\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"2\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

constexpr char kRootRels[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

// The start of a sheet's part up to its rows: the frozen header, the widths, the
// header row; `r` receives the rows it takes.
QByteArray SheetHead(const SimpleSheet& s, int& r)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!s.header.isEmpty())
        x += "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" "
             "activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>";
    if (!s.columnWidths.isEmpty()) {
        x += "<cols>";
        for (int c = 0; c < s.columnWidths.size(); ++c)
            if (s.columnWidths[c] > 0)
                x += "<col min=\"" + QByteArray::number(c + 1) + "\" max=\"" + QByteArray::number(c + 1) +
                     "\" width=\"" + WriteNumber(std::min(s.columnWidths[c], 255.0), 6) + "\" customWidth=\"1\"/>";
        x += "</cols>";
    }
    x += "<sheetData>";
    r = 0;
    if (!s.header.isEmpty()) {
        ++r;
        x += "<row r=\"1\">";
        for (int c = 0; c < s.header.size(); ++c)
            AppendTextCell(x, r, c + 1, s.header[c], 1);
        x += "</row>";
    }
    return x;
}

// The part of the i-th sheet after `head`, its rows made as the package is written,
// so that a sheet of a million rows is never held whole.
Part SheetPart(const SimpleSheet& s, int i, const QByteArray& head, int first, int rowCount)
{
    const QByteArray tail = "</sheetData></worksheet>";
    if (s.deflatedRows)
        return {QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                {},
                {},
                [&s, head, tail](const std::function<bool(const DeflatedPiece&)>& put) {
                    return put(DeflatePiece(head, false, s.deflateLevel)) && s.deflatedRows(put) &&
                           put(DeflatePiece(tail, true, s.deflateLevel));
                }};
    auto next = std::make_shared<int>(-1);
    return {QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
            {},
            [&s, next, first, rowCount, head, tail](QByteArray& piece) {
                if (*next < 0) {
                    piece = head;
                    *next = 0;
                }
                for (int k = 0; k < 256 && *next < rowCount; ++k, ++*next)
                    AppendRow(piece, s, *next, first + *next + 1);
                if (*next < rowCount)
                    return true;
                piece += tail;
                return false;
            }};
}

}  // namespace

const char kNewContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";

namespace {

// The parts of a workbook of `list`, whose sheets' rows are made as the parts are written.
Result<std::vector<Part>> SimpleWorkbookParts(const QList<SimpleSheet>& list)
{
    std::vector<Part> parts;
    QByteArray types = kNewContentTypes;
    QByteArray wbRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    QByteArray wb = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
    QStringList taken;
    for (int i = 0; i < list.size(); ++i) {
        const SimpleSheet& s = list[i];
        const QString name = SheetName(s.name, i, taken);
        taken << name;
        const QByteArray n = QByteArray::number(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        wbRels += "<Relationship Id=\"rId" + n +
                  "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet" +
                  n + ".xml\"/>";
        wb += "<sheet name=\"" + EscapedForXml(name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";

        int r = 0;
        const QByteArray head = SheetHead(s, r);
        const int rowCount = s.rowAt || s.deflatedRows ? s.rowCount : int(s.rows.size());
        if (rowCount > kMaxRow - r)
            return Error{QStringLiteral("Слишком много строк для листа «%1»").arg(name)};
        parts.push_back(SheetPart(s, i, head, r, rowCount));
    }
    types += "</Types>";
    wbRels += "</Relationships>";
    wb += "</sheets></workbook>";
    parts.insert(parts.begin(), {{QStringLiteral("[Content_Types].xml"), types},
                                 {QStringLiteral("_rels/.rels"), kRootRels},
                                 {QStringLiteral("xl/workbook.xml"), wb},
                                 {QStringLiteral("xl/_rels/workbook.xml.rels"), wbRels},
                                 {QStringLiteral("xl/styles.xml"), kSimpleStyles}});
    return parts;
}

const QString kMsgCannotMake = QStringLiteral("Не удалось собрать книгу: %1");

QList<SimpleSheet> AtLeastOne(const QList<SimpleSheet>& sheets)
{
    return sheets.isEmpty() ? QList<SimpleSheet>{SimpleSheet{}} : sheets;
}

}  // namespace

Result<QByteArray> WriteSimpleWorkbookBytes(const QList<SimpleSheet>& sheets)
{
    // `list` outlives the writing, which reads its sheets' rows.
    const QList<SimpleSheet> list = AtLeastOne(sheets);
    auto parts = SimpleWorkbookParts(list);
    if (!parts.ok())
        return parts.error();
    QByteArray out;
    if (auto e = WritePackage(*parts, out))
        return Error{kMsgCannotMake.arg(e->message)};
    return out;
}

std::optional<Error> WriteSimpleWorkbook(QIODevice& out, const QList<SimpleSheet>& sheets)
{
    const QList<SimpleSheet> list = AtLeastOne(sheets);
    auto parts = SimpleWorkbookParts(list);
    if (!parts.ok())
        return parts.error();
    if (auto e = WritePackage(*parts, out))
        return Error{kMsgCannotMake.arg(e->message)};
    return std::nullopt;
}

std::optional<Error> WriteSimpleWorkbook(const QString& path, const QList<SimpleSheet>& sheets)
{
    auto bytes = WriteSimpleWorkbookBytes(sheets);
    if (!bytes.ok())
        return bytes.error();
    return WriteWholeFile(path, *bytes);
}

}  // namespace xlsx
