// Formulas read into trees, and the workbook computed in dependency order.
#include "Formula.h"

#include "FormulaEngine.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace xlsx {

using namespace calc;

namespace {

// ---------------------------------------------------------------- parsing

bool IsNameChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\' || ch == u'?';
}

class Parser {
public:
    // Without a workbook every sheet name is unknown, and with `anyFunction` every
    // function name goes: enough to move references, not to compute.
    Parser(const Workbook* wb, const QString& text, Expr& out, bool anyFunction = false)
        : wb_(wb), s_(text), e_(out), anyFunction_(anyFunction)
    {
        if (s_.startsWith(u'='))
            i_ = 1;
    }

    // The reason the text is no formula we compute; empty on success.
    QString run()
    {
        e_.root = compare();
        space();
        if (e_.root >= 0 && i_ < s_.size())
            fail(QStringLiteral("непонятный знак «%1»").arg(s_[i_]));
        return error_;
    }

private:
    const Workbook* wb_;
    QString s_;
    Expr& e_;
    bool anyFunction_;
    qsizetype i_ = 0;
    QString error_;
    int nesting_ = 0;
    std::vector<int> depth_;  // tree depth of each node

    int fail(const QString& why)
    {
        if (error_.isEmpty())
            error_ = why;
        return -1;
    }

    void space()
    {
        while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\n' || s_[i_] == u'\r' || s_[i_] == u'\t'))
            ++i_;
    }

    bool eat(QStringView what)
    {
        space();
        if (QStringView(s_).mid(i_).startsWith(what)) {
            i_ += what.size();
            return true;
        }
        return false;
    }

    int add(Node n)
    {
        int d = 1;
        for (int a : n.args)
            d = std::max(d, depth_[size_t(a)] + 1);
        if (d > kMaxTreeDepth)
            return fail(QStringLiteral("формула слишком длинная"));
        e_.nodes.push_back(std::move(n));
        depth_.push_back(d);
        return int(e_.nodes.size()) - 1;
    }

    int binary(Op op, int l, int r)
    {
        if (l < 0 || r < 0)
            return -1;
        Node n;
        n.kind = Node::Binary;
        n.op = op;
        n.args = {l, r};
        return add(std::move(n));
    }

    int unary(Op op, int a)
    {
        if (a < 0)
            return -1;
        Node n;
        n.kind = Node::Unary;
        n.op = op;
        n.args = {a};
        return add(std::move(n));
    }

    // Binary operators from the loosest to the tightest; each level left to right,
    // so 2^3^2 is 64. Longer signs first: "<=" before "<".
    using Level = std::vector<std::pair<const char16_t*, Op>>;
    static const std::vector<Level>& levels()
    {
        static const std::vector<Level> l = {
            {{u"<=", Op::Le}, {u">=", Op::Ge}, {u"<>", Op::Ne}, {u"=", Op::Eq}, {u"<", Op::Lt}, {u">", Op::Gt}},
            {{u"&", Op::Cat}},
            {{u"+", Op::Add}, {u"-", Op::Sub}},
            {{u"*", Op::Mul}, {u"/", Op::Div}},
            {{u"^", Op::Pow}},
        };
        return l;
    }

    int compare() { return level(0); }

    int level(size_t k)
    {
        if (k == levels().size())
            return signedTerm();
        int l = level(k + 1);
        for (bool more = true; l >= 0 && more;) {
            more = false;
            for (const auto& [text, op] : levels()[k])
                if (eat(text)) {
                    l = binary(op, l, level(k + 1));
                    more = true;
                    break;
                }
        }
        return l;
    }

    // A sign binds closer than any binary operator: -2^2 is 4. The signs are
    // counted, not recursed into, so that a run of them cannot exhaust the stack.
    int signedTerm()
    {
        std::vector<Op> signs;
        for (;;) {
            if (eat(u"-"))
                signs.push_back(Op::Neg);
            else if (eat(u"+"))
                signs.push_back(Op::Plus);
            else
                break;
            if (signs.size() >= size_t(kMaxTreeDepth))
                return fail(QStringLiteral("формула слишком длинная"));
        }
        int n = primary();
        // A space between two references is their intersection.
        while (n >= 0 && e_.nodes[size_t(n)].kind == Node::Ref && i_ < s_.size() && s_[i_] == u' ') {
            qsizetype j = i_;
            while (j < s_.size() && s_[j] == u' ')
                ++j;
            if (j >= s_.size() || !(s_[j] == u'$' || s_[j] == u'\'' || (s_[j].unicode() < 128 && s_[j].isLetter())))
                break;
            const qsizetype before = i_;
            i_ = j;
            const int m = primary();
            if (m < 0 || e_.nodes[size_t(m)].kind != Node::Ref) {
                if (m < 0 && !error_.isEmpty())
                    return -1;
                i_ = before;  // a name or a function after the space: not ours to join
                break;
            }
            n = binary(Op::Intersect, n, m);
        }
        while (n >= 0 && eat(u"%"))
            n = unary(Op::Percent, n);
        for (auto op = signs.rbegin(); op != signs.rend() && n >= 0; ++op)
            n = unary(*op, n);
        return n;
    }

    int primary()
    {
        if (++nesting_ > kMaxNesting)
            return fail(QStringLiteral("слишком много вложенных скобок"));
        const int n = primaryInner();
        --nesting_;
        return n;
    }

    int primaryInner()
    {
        space();
        if (i_ >= s_.size())
            return fail(QStringLiteral("формула оборвана"));
        const QChar ch = s_[i_];
        if (ch == u'(') {
            ++i_;
            const int n = compare();
            if (n >= 0 && !eat(u")"))
                return fail(QStringLiteral("нет закрывающей скобки"));
            return n;
        }
        if (ch == u'"')
            return string();
        if (ch == u'#')
            return errorLiteral();
        if (ch == u'{')
            return arrayConstant();
        if (ch == u'[')
            return fail(QStringLiteral("ссылки на другие книги не поддерживаются"));
        if (ch == u'\'') {
            const int sheet = quotedSheet();
            if (!error_.isEmpty())
                return -1;
            return afterSheet(sheet);
        }
        if (int n = reference(-1); n >= 0 || !error_.isEmpty())
            return n;
        if (ch.isDigit() || ch == u'.')
            return number();
        if (ch.isLetter() || ch == u'_' || ch == u'\\' || ch == u'$')
            return identifier();
        return fail(QStringLiteral("непонятный знак «%1»").arg(ch));
    }

    // A run between quotes, a doubled quote standing for one; i_ is on the opening quote.
    std::optional<QString> quoted(QChar quote)
    {
        QString text;
        for (++i_; i_ < s_.size(); ++i_) {
            if (s_[i_] == quote) {
                if (i_ + 1 < s_.size() && s_[i_ + 1] == quote) {
                    text += quote;
                    ++i_;
                    continue;
                }
                ++i_;
                return text;
            }
            text += s_[i_];
        }
        return std::nullopt;
    }

    int string()
    {
        std::optional<QString> text = quoted(u'"');
        if (!text)
            return fail(QStringLiteral("нет закрывающей кавычки"));
        Node n;
        n.kind = Node::String;
        n.text = *text;
        return add(std::move(n));
    }

    // {1,2;3,4}: columns apart by commas, rows by semicolons; numbers, texts,
    // booleans and errors only.
    int arrayConstant()
    {
        ++i_;
        auto m = std::make_shared<Matrix>();
        int col = 0;
        for (;;) {
            space();
            Value v;
            bool negative = false;
            while (i_ < s_.size() && (s_[i_] == u'-' || s_[i_] == u'+'))
                negative ^= s_[i_++] == u'-';
            if (i_ >= s_.size())
                return fail(QStringLiteral("нет закрывающей скобки массива"));
            const QChar ch = s_[i_];
            if (ch == u'"') {
                std::optional<QString> text = quoted(u'"');
                if (!text)
                    return fail(QStringLiteral("нет закрывающей кавычки"));
                v = Str(*text);
            } else if (ch.isDigit() || ch == u'.') {
                const int k = number();
                if (k < 0)
                    return -1;
                v = Num(negative ? -e_.nodes[size_t(k)].number : e_.nodes[size_t(k)].number);
                e_.nodes.pop_back();
                depth_.pop_back();
            } else if (ch == u'#') {
                const int k = errorLiteral();
                if (k < 0)
                    return -1;
                v = {Value::Error, 0, e_.nodes[size_t(k)].text};
                e_.nodes.pop_back();
                depth_.pop_back();
            } else if (QStringView(s_).mid(i_, 4).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                v = Boolean(true);
                i_ += 4;
            } else if (QStringView(s_).mid(i_, 5).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                v = Boolean(false);
                i_ += 5;
            } else {
                return fail(QStringLiteral("в массиве констант только числа, тексты, логические значения и ошибки"));
            }
            if ((long long)m->cells.size() >= kMaxArrayCells)
                return fail(QStringLiteral("массив констант слишком велик"));
            m->cells.push_back(v);
            ++col;
            space();
            if (eat(u",")) {
                continue;
            }
            if (m->rows == 0)
                m->cols = col;
            if (col != m->cols)
                return fail(QStringLiteral("в строках массива констант разное число значений"));
            ++m->rows;
            col = 0;
            if (eat(u";"))
                continue;
            if (eat(u"}"))
                break;
            return fail(QStringLiteral("нет закрывающей скобки массива"));
        }
        Node n;
        n.kind = Node::Array;
        n.array = std::move(m);
        return add(std::move(n));
    }

    int errorLiteral()
    {
        for (const char* code : kErrorCodes) {
            const QString c = QString::fromLatin1(code);
            if (QStringView(s_).mid(i_).startsWith(c, Qt::CaseInsensitive)) {
                i_ += c.size();
                Node n;
                n.kind = Node::ErrorLit;
                n.text = c;
                return add(std::move(n));
            }
        }
        return fail(QStringLiteral("неизвестное значение ошибки"));
    }

    int number()
    {
        const qsizetype start = i_;
        while (i_ < s_.size() && s_[i_].isDigit())
            ++i_;
        if (i_ < s_.size() && s_[i_] == u'.')
            for (++i_; i_ < s_.size() && s_[i_].isDigit();)
                ++i_;
        if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
            qsizetype j = i_ + 1;
            if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-'))
                ++j;
            if (j < s_.size() && s_[j].isDigit()) {
                while (j < s_.size() && s_[j].isDigit())
                    ++j;
                i_ = j;
            }
        }
        bool ok = false;
        const double v = FromChars(s_.mid(start, i_ - start).toStdString(), ok);
        if (!ok)
            return fail(QStringLiteral("неверное число"));
        Node n;
        n.kind = Node::Number;
        n.number = v;
        return add(std::move(n));
    }

    int findSheet(const QString& name) const
    {
        if (!wb_)
            return -2;
        const auto& sheets = wb_->sheets();
        for (size_t k = 0; k < sheets.size(); ++k)
            if (sheets[k].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(k);
        return -2;
    }

    // 'Лист 1'! → the sheet's index.
    int quotedSheet()
    {
        const std::optional<QString> name = quoted(u'\'');
        if (!name)
            return fail(QStringLiteral("нет закрывающей кавычки имени листа"));
        if (i_ >= s_.size() || s_[i_] != u'!')
            return fail(QStringLiteral("после имени листа нет «!»"));
        ++i_;
        if (name->contains(u':'))
            return fail(QStringLiteral("ссылки на несколько листов сразу не поддерживаются"));
        if (name->startsWith(u'['))
            return fail(QStringLiteral("ссылки на другие книги не поддерживаются"));
        return findSheet(*name);
    }

    int afterSheet(int sheet)
    {
        if (QStringView(s_).mid(i_).startsWith(QLatin1String("#REF!"), Qt::CaseInsensitive))
            return errorLiteral();
        if (int n = reference(sheet); n >= 0 || !error_.isEmpty())
            return n;
        // A name of that sheet.
        const qsizetype start = i_;
        while (i_ < s_.size() && IsNameChar(s_[i_]))
            ++i_;
        if (i_ == start)
            return fail(QStringLiteral("после имени листа нет ссылки"));
        Node n;
        n.kind = Node::Name;
        n.text = s_.mid(start, i_ - start);
        n.sheet = sheet;
        return add(std::move(n));
    }

    // One end of a reference: "$A$1", "A", "$12"; false when there is none at p.
    struct End {
        int row = 0, col = 0;
        bool absRow = false, absCol = false;
    };
    bool end(qsizetype& p, End& out) const
    {
        qsizetype q = p;
        End e;
        if (q < s_.size() && s_[q] == u'$') {
            e.absCol = true;
            ++q;
        }
        int letters = 0;
        while (q < s_.size() && letters < 4 && s_[q].unicode() < 128 && s_[q].isLetter()) {
            e.col = e.col * 26 + (s_[q].toUpper().unicode() - u'A' + 1);
            ++q;
            ++letters;
        }
        if (letters == 0 && e.absCol) {
            e.absRow = true;  // "$12": the $ was the row's
            e.absCol = false;
        }
        if (letters > 3 || e.col > kMaxCol)
            return false;
        if (q < s_.size() && s_[q] == u'$' && letters > 0) {
            e.absRow = true;
            ++q;
        }
        int digits = 0;
        long long row = 0;
        while (q < s_.size() && s_[q].isDigit() && digits < 8) {
            row = row * 10 + (s_[q].unicode() - u'0');
            ++q;
            ++digits;
        }
        if (row > kMaxRow || (digits > 0 && row == 0) || (letters == 0 && digits == 0))
            return false;
        if (letters == 0 && e.absCol)
            return false;
        e.row = int(row);
        p = q;
        out = e;
        return true;
    }

    // A1, A1:B3, A:C or 1:3 at the current place, or −1 with no error when there is none.
    int reference(int sheet)
    {
        qsizetype p = i_;
        End a, b;
        if (!end(p, a))
            return -1;
        bool range = false;
        if (p < s_.size() && s_[p] == u':') {
            qsizetype q = p + 1;
            if (end(q, b)) {
                p = q;
                range = true;
            }
        }
        if (p < s_.size() && (IsNameChar(s_[p]) || s_[p] == u'(' || s_[p] == u'!'))
            return -1;  // a name or a function such as LOG10(
        if (!range)
            b = a;
        const bool cellA = a.row > 0 && a.col > 0, cellB = b.row > 0 && b.col > 0;
        Node n;
        n.kind = Node::Ref;
        n.sheet = sheet;
        if (cellA && cellB) {
            n.r1 = a.row, n.c1 = a.col, n.r2 = b.row, n.c2 = b.col;
            n.absR1 = a.absRow, n.absC1 = a.absCol, n.absR2 = b.absRow, n.absC2 = b.absCol;
        } else if (range && a.row == 0 && b.row == 0) {  // whole columns
            n.r1 = 1, n.r2 = kMaxRow, n.c1 = a.col, n.c2 = b.col;
            n.absR1 = n.absR2 = true, n.absC1 = a.absCol, n.absC2 = b.absCol;
        } else if (range && a.col == 0 && b.col == 0) {  // whole rows
            n.c1 = 1, n.c2 = kMaxCol, n.r1 = a.row, n.r2 = b.row;
            n.absC1 = n.absC2 = true, n.absR1 = a.absRow, n.absR2 = b.absRow;
        } else {
            return -1;
        }
        n.from = i_;
        n.to = p;
        i_ = p;
        return add(std::move(n));
    }

    int identifier()
    {
        const qsizetype start = i_;
        while (i_ < s_.size() && (IsNameChar(s_[i_]) || s_[i_] == u'$'))
            ++i_;
        const QString word = s_.mid(start, i_ - start);
        if (i_ < s_.size() && s_[i_] == u'!') {
            ++i_;
            return afterSheet(findSheet(word));
        }
        if (i_ < s_.size() && s_[i_] == u':')
            return fail(QStringLiteral("ссылки на несколько листов сразу не поддерживаются"));
        space();
        if (i_ < s_.size() && s_[i_] == u'(') {
            ++i_;
            return call(word);
        }
        if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            Node n;
            n.kind = Node::Bool;
            n.number = word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
            return add(std::move(n));
        }
        Node n;
        n.kind = Node::Name;
        n.text = word;
        return add(std::move(n));
    }

    int call(QString name)
    {
        name = name.toUpper();
        for (const char* prefix : {"_XLFN.", "_XLWS."})
            if (name.startsWith(QLatin1String(prefix)))
                name = name.mid(int(std::strlen(prefix)));
        Node n;
        n.kind = Node::Call;
        n.text = name;
        if (name == QLatin1String("TRUE") || name == QLatin1String("FALSE")) {
            if (!eat(u")"))
                return fail(QStringLiteral("у %1 нет аргументов").arg(name));
            n.kind = Node::Bool;
            n.number = name == QLatin1String("TRUE");
            return add(std::move(n));
        }
        n.fn = FindFunction(name);
        if (n.fn < 0 && !anyFunction_)
            return fail(QStringLiteral("функция %1 не поддерживается").arg(name));
        space();
        if (!eat(u")")) {
            for (;;) {
                space();
                int a;
                if (i_ < s_.size() && (s_[i_] == u',' || s_[i_] == u')')) {
                    Node m;
                    m.kind = Node::Missing;
                    a = add(std::move(m));
                } else {
                    a = compare();
                }
                if (a < 0)
                    return -1;
                n.args.push_back(a);
                if (eat(u","))
                    continue;
                if (eat(u")"))
                    break;
                return fail(QStringLiteral("нет закрывающей скобки после аргументов %1").arg(name));
            }
        }
        if (n.fn >= 0 && (int(n.args.size()) < FunctionAt(n.fn).minArgs || int(n.args.size()) > FunctionAt(n.fn).maxArgs))
            return fail(QStringLiteral("у функции %1 неверное число аргументов").arg(name));
        return add(std::move(n));
    }
};

}  // namespace

Operand calc::Engine::reference(const QString& text, const Frame& fr)
{
    auto e = std::make_shared<Expr>();
    if (!Parser(&wb, text, *e).run().isEmpty() || e->root < 0)
        return V(Err(kRef));
    const Node& n = e->nodes[size_t(e->root)];
    if (n.kind != Node::Ref && n.kind != Node::Name)
        return V(Err(kRef));
    const Operand o = eval(Frame{e.get(), fr.sheet, fr.row, fr.col}, e->root);
    return o.area ? o : V(Err(kRef));
}

const Expr* calc::Engine::nameExpr(const DefinedName* d)
{
    auto it = names_.find(d);
    if (it == names_.end()) {
        auto e = std::make_unique<Expr>();
        if (!Parser(&wb, d->text, *e).run().isEmpty())
            e.reset();
        it = names_.emplace(d, std::move(e)).first;
    }
    return it->second.get();
}

namespace {

// ---------------------------------------------------------------- the workbook

QString CellName(const Workbook& wb, int sheet, int row, int col)
{
    QString name = wb.sheets()[size_t(sheet)].name;
    static const QRegularExpression plain(QStringLiteral("^[\\w.]+$"), QRegularExpression::UseUnicodePropertiesOption);
    if (!plain.match(name).hasMatch())
        name = QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    return name + QLatin1Char('!') + CellRef(row, col);
}

// "Лист1!A1, Лист1!B2 и ещё 3".
QString CellList(const QStringList& cells)
{
    constexpr int kShown = 10;
    QString out = cells.mid(0, kShown).join(QLatin1String(", "));
    if (cells.size() > kShown)
        out += QStringLiteral(" и ещё %1").arg(cells.size() - kShown);
    return out;
}

}  // namespace

FormulaResult EvaluateFormula(const Workbook& wb, int sheet, int row, int col, const QString& formula,
                              const QDate& today)
{
    Expr e;
    if (QString why = Parser(&wb, formula, e).run(); !why.isEmpty())
        return {std::nullopt, why};
    Engine en(wb, today);
    const Frame fr{&e, sheet, row, col};
    return {ToCell(en.scalar(fr, e.root)), {}};
}

std::optional<CellAddress> NamedCell(const Workbook& wb, const QString& name)
{
    const DefinedName* found = nullptr;
    for (const DefinedName& d : wb.definedNames())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0 && (d.sheet < 0 || d.sheet == wb.activeSheet()))
            if (!found || d.sheet >= 0)
                found = &d;
    if (!found)
        return std::nullopt;
    Expr e;
    if (!Parser(&wb, found->text, e).run().isEmpty() || e.root < 0)
        return std::nullopt;
    const Node& n = e.nodes[size_t(e.root)];
    if (n.kind != Node::Ref || n.sheet == -2)
        return std::nullopt;
    const int sheet = n.sheet >= 0 ? n.sheet : found->sheet >= 0 ? found->sheet : wb.activeSheet();
    return CellAddress{sheet, std::min(n.r1, n.r2), std::min(n.c1, n.c2)};
}

QString MoveFormula(const QString& text, int dr, int dc)
{
    Expr e;
    if (!Parser(nullptr, text, e, true).run().isEmpty())
        return text;
    std::vector<const Node*> refs;
    for (const Node& n : e.nodes)
        if (n.kind == Node::Ref)
            refs.push_back(&n);
    std::sort(refs.begin(), refs.end(), [](const Node* a, const Node* b) { return a->from < b->from; });
    QString out;
    qsizetype at = 0;
    for (const Node* n : refs) {
        out += text.mid(at, n->from - at);
        at = n->to;
        const int r1 = n->absR1 ? n->r1 : n->r1 + dr, r2 = n->absR2 ? n->r2 : n->r2 + dr;
        const int c1 = n->absC1 ? n->c1 : n->c1 + dc, c2 = n->absC2 ? n->c2 : n->c2 + dc;
        if (std::min(r1, r2) < 1 || std::max(r1, r2) > kMaxRow || std::min(c1, c2) < 1 || std::max(c1, c2) > kMaxCol) {
            out += QLatin1String(kRef);
            continue;
        }
        auto col = [](bool abs, int c) { return (abs ? QStringLiteral("$") : QString()) + ColumnName(c); };
        auto row = [](bool abs, int r) { return (abs ? QStringLiteral("$") : QString()) + QString::number(r); };
        const QString written = text.mid(n->from, n->to - n->from);
        if (n->r1 == 1 && n->r2 == kMaxRow && n->absR1 && n->absR2 && !written.contains(QRegularExpression(QStringLiteral("\\d"))))
            out += col(n->absC1, c1) + u':' + col(n->absC2, c2);  // whole columns
        else if (n->c1 == 1 && n->c2 == kMaxCol && n->absC1 && n->absC2 && !written.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            out += row(n->absR1, r1) + u':' + row(n->absR2, r2);  // whole rows
        else if (written.contains(u':'))
            out += col(n->absC1, c1) + row(n->absR1, r1) + u':' + col(n->absC2, c2) + row(n->absR2, r2);
        else
            out += col(n->absC1, c1) + row(n->absR1, r1);
    }
    return out + text.mid(at);
}

// Cells of a sheet by column, then row: what a range holds is found column by column.
using CellIndex = std::map<int, std::map<int, int>>;

// Calls f(value) for the cells of the index inside the area while it returns true.
template <class F>
void ForEachIn(const CellIndex& index, const Area& a, F f)
{
    for (auto col = index.lower_bound(a.c1); col != index.end() && col->first <= a.c2; ++col)
        for (auto row = col->second.lower_bound(a.r1); row != col->second.end() && row->first <= a.r2; ++row)
            if (!f(row->second))
                return;
}

QStringList Recalculate(Workbook& wb, const QDate& today)
{
    Engine en(wb, today);
    const auto& sheets = wb.sheets();

    // Every formula we compute, parsed once per text (a shared group's cells share one).
    std::vector<std::unique_ptr<Expr>> exprs;
    std::vector<Frame> items;
    std::vector<bool> isArray;
    std::vector<std::map<std::pair<int, int>, int>> itemAt(sheets.size());
    std::vector<CellIndex> itemsByColumn(sheets.size());
    QStringList reasons;                                         // why formulas are kept
    std::vector<QStringList> kept, keptReaders;                  // per reason: the cells
    std::vector<CellIndex> keptAt(sheets.size());  // cell → reason
    auto keep = [&](const QString& why, int s, int row, int col) {
        qsizetype k = reasons.indexOf(why);
        if (k < 0) {
            k = reasons.size();
            reasons << why;
            kept.emplace_back();
            keptReaders.emplace_back();
        }
        kept[size_t(k)] << CellName(wb, s, row, col);
        keptAt[size_t(s)][col][row] = int(k);
    };
    for (size_t s = 0; s < sheets.size(); ++s) {
        std::map<int, std::pair<const Expr*, QString>> groups;  // shared index → tree or reason
        for (const auto& [pos, f] : sheets[s].formulas) {
            const auto [row, col] = pos;
            const Expr* expr = nullptr;
            QString why;
            int dr = 0, dc = 0;
            Range spill{row, col, row, col};
            if (f.kind == CellFormula::Array && !f.ref.isEmpty()) {
                const QStringList corners = f.ref.split(u':');
                int r1 = row, c1 = col, r2 = row, c2 = col;
                if (corners.size() == 2 && ParseCellRef(corners[0], r1, c1) && ParseCellRef(corners[1], r2, c2))
                    spill = Range{r1, c1, r2, c2};
            }
            if (f.kind == CellFormula::Other) {
                why = QStringLiteral("таблицы данных не вычисляются");
            } else if (f.kind == CellFormula::Array && spill != Range{row, col, row, col}) {
                why = QStringLiteral("формулы массива на несколько ячеек не вычисляются");
            } else if (f.kind == CellFormula::Shared) {
                auto g = sheets[s].sharedFormulas.find(f.sharedIndex);
                if (g == sheets[s].sharedFormulas.end()) {
                    why = QStringLiteral("нет текста общей формулы");
                } else {
                    auto it = groups.find(f.sharedIndex);
                    if (it == groups.end()) {
                        auto e = std::make_unique<Expr>();
                        QString reason = Parser(&wb, g->second.text, *e).run();
                        it = groups.emplace(f.sharedIndex, std::make_pair(reason.isEmpty() ? e.get() : nullptr, reason)).first;
                        exprs.push_back(std::move(e));
                    }
                    expr = it->second.first;
                    why = it->second.second;
                    dr = row - g->second.row;
                    dc = col - g->second.col;
                }
            } else {
                auto e = std::make_unique<Expr>();
                why = Parser(&wb, f.text, *e).run();
                if (why.isEmpty())
                    expr = e.get();
                exprs.push_back(std::move(e));
            }
            if (!expr) {
                keep(why, int(s), row, col);
                continue;
            }
            itemAt[s][pos] = int(items.size());
            itemsByColumn[s][col][row] = int(items.size());
            items.push_back(Frame{expr, int(s), row, col, dr, dc});
            isArray.push_back(f.kind == CellFormula::Array);
        }
    }

    // Edges from each formula to the formulas that read it; the formulas that read a
    // kept one, each with the first reason it meets.
    const size_t n = items.size();
    std::vector<std::vector<int>> readers(n);
    std::vector<int> waiting(n, 0), keptReason(n, -1);
    for (size_t i = 0; i < n; ++i) {
        std::vector<Area> areas;
        en.areas(items[i], areas);
        std::set<int> deps;
        for (const Area& a : areas) {
            ForEachIn(itemsByColumn[size_t(a.sheet)], a, [&](int item) {
                deps.insert(item);
                return true;
            });
            ForEachIn(keptAt[size_t(a.sheet)], a, [&](int reason) {
                keptReason[i] = reason;
                return false;
            });
        }
        for (int d : deps) {
            readers[size_t(d)].push_back(int(i));
            ++waiting[i];
        }
    }

    // The order: what each formula reads comes first. What is left reads itself
    // through a loop, or reads such a formula.
    std::vector<int> order, ready;
    for (size_t i = 0; i < n; ++i)
        if (waiting[i] == 0)
            ready.push_back(int(i));
    std::vector<bool> ordered(n, false);
    while (!ready.empty()) {
        const int i = ready.back();
        ready.pop_back();
        order.push_back(i);
        ordered[size_t(i)] = true;
        for (int r : readers[size_t(i)])
            if (--waiting[size_t(r)] == 0)
                ready.push_back(r);
    }
    std::vector<int> left;
    for (size_t i = 0; i < n; ++i)
        if (!ordered[i])
            left.push_back(int(i));
    // Peel off the readers nothing else left reads; the rest are the loops.
    std::vector<bool> inLoop(n, false);
    if (!left.empty()) {
        std::vector<int> readersLeft(n, 0), stack, peeled;
        std::vector<std::vector<int>> reads(n);
        for (int i : left)
            for (int r : readers[size_t(i)])
                if (!ordered[size_t(r)]) {
                    ++readersLeft[size_t(i)];
                    reads[size_t(r)].push_back(i);
                }
        for (int i : left)
            if (readersLeft[size_t(i)] == 0)
                stack.push_back(i);
        std::vector<bool> isPeeled(n, false);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            isPeeled[size_t(i)] = true;
            peeled.push_back(i);
            for (int d : reads[size_t(i)])
                if (--readersLeft[size_t(d)] == 0)
                    stack.push_back(d);
        }
        for (int i : left)
            inLoop[size_t(i)] = !isPeeled[size_t(i)];
        // The readers of a loop, after what they read: the loop's cells keep the file's values.
        order.insert(order.end(), peeled.rbegin(), peeled.rend());
    }
    // A formula computed from a kept one is kept too, and so on down its readers.
    for (int i : order)
        if (keptReason[size_t(i)] >= 0)
            for (int r : readers[size_t(i)])
                if (keptReason[size_t(r)] < 0)
                    keptReason[size_t(r)] = keptReason[size_t(i)];

    // A reference found only while computing (INDIRECT, OFFSET) may read a formula
    // not computed yet: it is computed then, and a loop through such references keeps
    // the file's values.
    enum State { Pending, Running, Done, Skipped };
    std::vector<State> state(n, Pending);
    for (size_t i = 0; i < n; ++i)
        if (inLoop[i] || keptReason[i] >= 0)
            state[i] = Skipped;
    std::set<int> dynamicLoop;
    int demandDepth = 0;
    constexpr int kMaxDemandDepth = 64;
    std::function<void(int)> compute = [&](int i) {
        const Frame& fr = items[size_t(i)];
        state[size_t(i)] = Running;
        if (isArray[size_t(i)])
            ++en.arrayMode;
        Value v = en.scalar(fr, fr.expr->root);
        if (isArray[size_t(i)])
            --en.arrayMode;
        if (v.kind == Value::Empty)  // "=A1" of an empty A1 holds 0
            v = Num(0);
        state[size_t(i)] = Done;
        if (!dynamicLoop.count(i))
            en.computed[size_t(fr.sheet)][{fr.row, fr.col}] = v;
    };
    en.demand = [&](int sheet, int row, int col) {
        const auto& at = itemAt[size_t(sheet)];
        const auto it = at.find({row, col});
        if (it == at.end())
            return false;
        const int i = it->second;
        if (state[size_t(i)] == Running)
            dynamicLoop.insert(i);
        if (state[size_t(i)] != Pending || demandDepth >= kMaxDemandDepth)
            return false;
        ++demandDepth;
        compute(i);
        --demandDepth;
        return true;
    };
    // Formula cells stand in the computed values as empty until computed, so that
    // only reading one of them asks for it to be computed.
    for (size_t i = 0; i < n; ++i)
        if (state[i] == Pending)
            en.computed[size_t(items[i].sheet)][{items[i].row, items[i].col}] = Value{};
    for (int i : order)
        if (state[size_t(i)] == Pending)
            compute(i);
    en.demand = nullptr;
    for (auto& sheet : en.computed)
        std::erase_if(sheet, [](const auto& kv) { return kv.second.kind == Value::Empty; });

    QStringList warnings;
    QStringList loop;
    for (size_t i = 0; i < n; ++i)
        if (inLoop[i] || dynamicLoop.count(int(i)))
            loop << CellName(wb, items[i].sheet, items[i].row, items[i].col);
    if (!loop.isEmpty())
        warnings << QStringLiteral("Циклическая ссылка: %1 — эти формулы не вычислены, оставлены значения из файла")
                        .arg(CellList(loop));
    for (size_t i = 0; i < n; ++i)
        if (keptReason[i] >= 0)
            keptReaders[size_t(keptReason[i])] << CellName(wb, items[i].sheet, items[i].row, items[i].col);
    for (qsizetype k = 0; k < reasons.size(); ++k) {
        QString w = QStringLiteral("Формулы не вычислены (%1): %2").arg(reasons[k], CellList(kept[size_t(k)]));
        if (!keptReaders[size_t(k)].isEmpty())
            w += QStringLiteral("; и формулы, вычисляемые из них: %1").arg(CellList(keptReaders[size_t(k)]));
        warnings << w + QStringLiteral(" — оставлены значения из файла");
    }

    for (size_t s = 0; s < sheets.size(); ++s) {
        std::map<std::pair<int, int>, CellValue> values;
        for (const auto& [pos, v] : en.computed[s])
            values[pos] = ToCell(v);
        wb.setFormulaValues(int(s), values);
    }
    return warnings;
}

}  // namespace xlsx
