// Changing cells of a workbook: at once in its plain data, and in its parts' XML when
// it is saved.
#include "report/xlsx/Workbook.h"
#include "report/xlsx/WorkbookImpl.h"

#include "report/xlsx/Formula.h"
#include "report/xlsx/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <variant>

namespace xlsx {

// ---------------------------------------------------------------- changing

namespace {

int RowNumber(const pugi::xml_node& row, int fallback) { return AttrInt(row, "r", fallback); }

// The child `local` numbered `wanted` among children that `number(node, previous)`
// numbers in order; made in its place, as `qualified`, when there is none.
template <class F>
pugi::xml_node ChildInOrder(pugi::xml_node parent, const char* local, const std::string& qualified, int wanted,
                            F number, bool& created)
{
    int last = 0;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (!Is(n, local))
            continue;
        last = number(n, last);
        if (last == wanted)
            return n;
        if (last > wanted) {
            created = true;
            return parent.insert_child_before(qualified.c_str(), n);
        }
    }
    created = true;
    return parent.append_child(qualified.c_str());
}

// "x:" of "x:worksheet": new elements take the document's prefix.
std::string Prefix(const pugi::xml_node& n)
{
    const char* colon = std::strrchr(n.name(), ':');
    return colon ? std::string(n.name(), colon + 1) : std::string();
}

// Calls f(row, column, cell node) for each cell of a sheet's XML, placed as the reader places it.
template <class F>
void ForEachCellNode(const pugi::xml_node& sheetData, F f)
{
    int lastRow = 0;
    ForChildren(sheetData, "row", [&](pugi::xml_node rowNode) {
        const int r = std::clamp(RowNumber(rowNode, lastRow + 1), 1, kMaxRow);
        lastRow = r;
        int lastCol = 0;
        ForChildren(rowNode, "c", [&](pugi::xml_node c) {
            int rr = r, cc = lastCol + 1;
            if (const char* ref = Attr(c, "r").value(); *ref && !ParseCellRef(QString::fromUtf8(ref), rr, cc))
                cc = lastCol + 1;
            lastCol = cc;
            f(r, cc, c);
        });
    });
}

// A value written over the first cell of a shared formula would leave the group's
// other cells without a text: each gets its own, moved to it.
void Unshare(const pugi::xml_node& sheetData, int row, int col, const pugi::xml_node& f)
{
    if (AttrText(f, "t") != QLatin1String("shared") || !*f.child_value())
        return;
    const int si = AttrInt(f, "si", -1);
    const QString text = NodeText(f);
    ForEachCellNode(sheetData, [&](int r, int c, pugi::xml_node cell) {
        pugi::xml_node g = Child(cell, "f");
        if (!g || (r == row && c == col) || AttrText(g, "t") != QLatin1String("shared") || AttrInt(g, "si", -2) != si)
            return;
        for (const char* a : {"t", "si", "ref"})
            g.remove_attribute(a);
        g.text().set(EncodeEscapes(MoveFormula(text, r - row, c - col)).toUtf8().constData());
    });
}

// The same in the plain data, as the reader would have read the XML after it.
void Unshare(Sheet& sh, int row, int col)
{
    auto it = sh.formulas.find({row, col});
    if (it == sh.formulas.end() || it->second.kind != CellFormula::Shared || it->second.text.isEmpty())
        return;
    const int si = it->second.sharedIndex;
    const QString text = it->second.text;
    for (auto& [pos, f] : sh.formulas.edit())
        if (pos != std::pair{row, col} && f.kind == CellFormula::Shared && f.sharedIndex == si)
            f = CellFormula{CellFormula::Normal, MoveFormula(text, pos.first - row, pos.second - col), -1, {}};
    sh.sharedFormulas.erase(si);
}

struct Editing {
    const std::vector<Sheet>& sheets;
    bool& formulasOverwritten;

    void cell(const pugi::xml_document& doc, const CellEdit& e);
    pugi::xml_node cellNode(pugi::xml_node data, const std::string& prefix, const Sheet& sh, int row, int col);
    void setValue(pugi::xml_node data, pugi::xml_node cellNode, const std::string& prefix, const CellEdit& e);
    void formulaValues(const pugi::xml_document& doc, const FormulaValuesEdit& e);
};

void Editing::cell(const pugi::xml_document& doc, const CellEdit& e)
{
    pugi::xml_node ws = doc.document_element();
    pugi::xml_node data = Child(ws, "sheetData");
    if (!data) {
        // sheetData follows the sheet's leading elements; it is required, so rare to miss.
        pugi::xml_node after;
        for (const char* n : {"cols", "sheetFormatPr", "sheetViews", "dimension", "sheetPr"})
            if ((after = Child(ws, n)))
                break;
        data = after ? ws.insert_child_after("sheetData", after) : ws.prepend_child("sheetData");
    }
    const std::string prefix = Prefix(ws);
    setValue(data, cellNode(data, prefix, sheets[size_t(e.sheet)], e.row, e.col), prefix, e);
}

// The node of the cell, found or made in order, its row too.
pugi::xml_node Editing::cellNode(pugi::xml_node data, const std::string& prefix, const Sheet& sh, int row, int col)
{
    auto name = [&](const char* local) { return prefix + local; };
    // The row, in order.
    bool rowCreated = false;
    pugi::xml_node rowNode = ChildInOrder(
        data, "row", name("row"), row, [](const pugi::xml_node& r, int last) { return RowNumber(r, last + 1); },
        rowCreated);
    if (!Attr(rowNode, "r"))
        rowNode.append_attribute("r") = row;

    // The cell, in order.
    const std::string ref = CellRef(row, col).toStdString();
    bool created = false;
    pugi::xml_node cellNode = ChildInOrder(
        rowNode, "c", name("c"), col,
        [row](const pugi::xml_node& c, int lastCol) {
            int rr = row, cc = lastCol + 1;
            if (const char* r = Attr(c, "r").value(); *r)
                ParseCellRef(QString::fromUtf8(r), rr, cc);
            return cc;
        },
        created);
    if (created) {
        cellNode.append_attribute("r") = ref.c_str();
        // A new cell takes the format of its row, else of its column.
        const RowInfo ri = sh.row(row);
        const int style = ri.style >= 0 ? ri.style : sh.col(col).style;
        if (style > 0)
            cellNode.append_attribute("s") = style;
    } else if (!Attr(cellNode, "r")) {
        cellNode.prepend_attribute("r") = ref.c_str();
    }
    return cellNode;
}

// The cell's value replaced; its format attribute stays.
void Editing::setValue(pugi::xml_node data, pugi::xml_node cellNode, const std::string& prefix, const CellEdit& e)
{
    const int row = e.row, col = e.col;
    const CellValue& v = e.value;
    auto name = [&](const char* local) { return prefix + local; };
    if (pugi::xml_node f = Child(cellNode, "f"))
        Unshare(data, row, col, f);
    for (pugi::xml_node c = cellNode.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (Is(c, "f"))
            formulasOverwritten = true;
        if (Is(c, "f") || Is(c, "v") || Is(c, "is"))
            cellNode.remove_child(c);
        c = next;
    }
    for (const char* a : {"t", "cm", "vm"})
        cellNode.remove_attribute(a);
    if (v.kind == CellValue::Text) {
        cellNode.append_attribute("t") = "inlineStr";
        pugi::xml_node t = cellNode.append_child(name("is").c_str()).append_child(name("t").c_str());
        // A raw CR would be read back as a LF; spreadsheets write it escaped.
        const QByteArray utf8 = EncodeEscapes(v.text).replace(u'\r', QLatin1String("_x000D_")).toUtf8();
        if (!v.text.isEmpty() && (v.text.front().isSpace() || v.text.back().isSpace()))
            t.append_attribute("xml:space") = "preserve";
        t.text().set(utf8.constData());
    } else {
        cellNode.append_child(name("v").c_str()).text().set(WriteNumber(v.number).constData());
    }
}

void Editing::formulaValues(const pugi::xml_document& doc, const FormulaValuesEdit& e)
{
    pugi::xml_node ws = doc.document_element();
    const std::string prefix = Prefix(ws);
    ForEachCellNode(Child(ws, "sheetData"), [&](int r, int cc, pugi::xml_node c) {
        auto it = e.values.find({r, cc});
        pugi::xml_node f = Child(c, "f");
        if (it == e.values.end() || !f)
            return;
        const CellValue& v = it->second;
        for (pugi::xml_node old = Child(c, "v"); old; old = Child(c, "v"))
            c.remove_child(old);
        c.remove_attribute("t");
        const char* type = v.kind == CellValue::Text         ? "str"
                           : v.kind == CellValue::Bool       ? "b"
                           : v.kind == CellValue::ErrorValue ? "e"
                                                             : nullptr;
        if (type)
            c.append_attribute("t") = type;
        const QByteArray text = v.kind == CellValue::Text || v.kind == CellValue::ErrorValue
                                    ? EncodeEscapes(v.text).toUtf8()
                                    : WriteNumber(v.number);
        c.insert_child_after((prefix + "v").c_str(), f).text().set(text.constData());
    });
}

}  // namespace

std::optional<Error> ApplyEdits(const Workbook::Impl& d, const std::vector<Sheet>& sheets,
                                std::map<QString, pugi::xml_document>& docs, std::set<QString>& changed,
                                bool& formulasOverwritten)
{
    Editing editing{sheets, formulasOverwritten};
    auto doc = [&](const QString& name) -> Result<pugi::xml_document*> {
        auto it = docs.find(name);
        if (it == docs.end()) {
            const auto p = std::find_if(d.parts.begin(), d.parts.end(),
                                        [&](const Part& p) { return p.name.compare(name, Qt::CaseInsensitive) == 0; });
            if (p == d.parts.end())
                return Error{QStringLiteral("В книге нет части «%1»").arg(name)};
            it = docs.emplace(p->name, pugi::xml_document()).first;
            if (auto e = ParsePart(*p, it->second))
                return *e;
        }
        changed.insert(it->first);
        return &it->second;
    };
    for (const Edit& edit : d.edits) {
        const QString part = std::visit(
            [&](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                return std::is_same_v<E, SheetStateEdit> ? d.workbookPart : sheets[size_t(e.sheet)].partName;
            },
            edit);
        auto x = doc(part);
        if (!x.ok())
            return x.error();
        if (const auto* e = std::get_if<CellEdit>(&edit)) {
            editing.cell(**x, *e);
        } else if (const auto* e = std::get_if<FormulaValuesEdit>(&edit)) {
            editing.formulaValues(**x, *e);
        } else if (const auto* e = std::get_if<SheetStateEdit>(&edit)) {
            int i = 0;
            ForChildren(Child((*x)->document_element(), "sheets"), "sheet", [&](pugi::xml_node s) {
                if (i++ != e->sheet)
                    return;
                s.remove_attribute("state");
                if (e->state != SheetState::Visible)
                    s.append_attribute("state") = e->state == SheetState::Hidden ? "hidden" : "veryHidden";
            });
        }
    }
    return std::nullopt;
}

std::optional<Error> Workbook::setText(int row, int col, const QString& text)
{
    CellValue v;
    v.kind = CellValue::Text;
    v.text = text;
    return setValue(active_, row, col, v);
}

std::optional<Error> Workbook::setNumber(int row, int col, double value)
{
    if (!std::isfinite(value))
        return Error{QStringLiteral("Значение ячейки %1 не является числом").arg(CellRef(row, col))};
    CellValue v;
    v.kind = CellValue::Number;
    v.number = value;
    return setValue(active_, row, col, v);
}

std::optional<Error> Workbook::setValue(int sheet, int row, int col, const CellValue& v)
{
    if (row < 1 || row > kMaxRow || col < 1 || col > kMaxCol)
        return Error{QStringLiteral("Ячейка за пределами листа: строка %1, столбец %2").arg(row).arg(col)};
    if (sheet < 0 || sheet >= int(sheets_.size()))
        return Error{QStringLiteral("В книге нет листа номер %1").arg(sheet + 1)};
    Sheet& sh = sheets_[size_t(sheet)];
    if (d_->notCells.contains(sh.partName))
        return Error{QStringLiteral("Лист «%1» — не лист с ячейками").arg(sh.name)};
    const bool created = !sh.cell(row, col);
    Cell& model = sh.rows[row][col];
    if (created) {
        // A new cell takes the format of its row, else of its column.
        const RowInfo ri = sh.row(row);
        const int style = ri.style >= 0 ? ri.style : sh.col(col).style;
        model.style = style;
    }
    Unshare(sh, row, col);
    model.value = v;
    sh.formulas.erase({row, col});
    d_->edits.emplace_back(std::in_place_type<CellEdit>, CellEdit{sheet, row, col, v});
    return std::nullopt;
}

void Workbook::setFormulaValues(int sheet, std::map<std::pair<int, int>, CellValue> values)
{
    if (sheet < 0 || sheet >= int(sheets_.size()) || values.empty())
        return;
    Sheet& sh = sheets_[size_t(sheet)];
    if (d_->notCells.contains(sh.partName))
        return;
    // Row by row: each row's cells made this sheet's own once.
    std::map<int, Cell>* cells = nullptr;
    int cellsRow = 0;
    for (const auto& [pos, v] : values) {
        if (!sh.formulas.contains(pos) || !sh.cell(pos.first, pos.second))
            continue;
        if (!cells || cellsRow != pos.first) {
            cells = &sh.rows[pos.first].edit();
            cellsRow = pos.first;
        }
        (*cells)[pos.second].value = v;
    }
    d_->edits.emplace_back(std::in_place_type<FormulaValuesEdit>, FormulaValuesEdit{sheet, std::move(values)});
}

void Workbook::setSheetState(int index, SheetState state)
{
    if (index < 0 || index >= int(sheets_.size()))
        return;
    sheets_[size_t(index)].state = state;
    d_->edits.emplace_back(std::in_place_type<SheetStateEdit>, SheetStateEdit{index, state});
}

}  // namespace xlsx
