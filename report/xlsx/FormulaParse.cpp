// Formula texts read into trees: operators by precedence, references with and
// without sheets, names, array constants and calls of the functions we have.
#include "report/xlsx/FormulaEngine.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace xlsx::calc {

namespace {

// Letters and digits of other scripts count too, so Cyrillic names pass. reference() uses the same
// test to see whether a cell-like run goes on into a longer word.
bool IsNameChar(QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'\\' || ch == u'?'; }

// Recursive descent over one text with i_ as the shared cursor: compare() goes down through the
// operator levels to signedTerm() and primary(), and parentheses and call arguments come back to
// compare(). The methods that build nodes append them to e_.nodes and return the index, or −1.
// Children are added before their parent, so the indexes in args are smaller than the parent's
// own. A −1 normally comes with error_ set; reference() also uses it without an error to say that
// something else stands here.
class Parser {
public:
    // Without a workbook every sheet name is unknown, and with `anyFunction` every
    // function name goes: enough to move references, not to compute.
    Parser(const Workbook* wb, const QString& text, Expr& out, bool anyFunction = false)
        : wb_(wb), s_(text), e_(out), anyFunction_(anyFunction)
    {
        // The sign is stepped over, not cut off, so the from and to of a reference still index the
        // text as it was passed in.
        if (s_.startsWith(u'='))
            i_ = 1;
    }

    // The reason the text is no formula we compute; empty on success.
    QString run()
    {
        e_.root = compare();
        space();
        // Only a finished tree is checked for leftovers: "1 2" reads 1 and stops at the 2. After a
        // failure error_ already holds the reason.
        if (e_.root >= 0 && i_ < s_.size())
            fail(QStringLiteral("непонятный знак «%1»").arg(s_[i_]));
        return error_;
    }

private:
    // May be null; findSheet() then answers −2 for any name.
    const Workbook* wb_;
    QString s_;
    // The caller's tree, filled as parsing goes. After a failure it can hold nodes that belong to
    // nothing, so it must be dropped.
    Expr& e_;
    bool anyFunction_;
    qsizetype i_ = 0;
    QString error_;
    // How many primary() calls are open at the moment; this bounds the parser's own recursion,
    // while depth_ bounds the finished tree.
    int nesting_ = 0;
    // Runs parallel to e_.nodes, so whatever adds or removes a node has to do the same here.
    std::vector<int> depth_;  // tree depth of each node

    // The first reason wins, since later ones would only be consequences of it. Returning −1 lets
    // callers write "return fail(...)" in place of a node index.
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

    // White space before the sign is consumed even when the sign itself does not match. Code that
    // gives meaning to a space must therefore look at it before calling this.
    bool eat(QStringView what)
    {
        space();
        if (QStringView(s_).mid(i_).startsWith(what)) {
            i_ += what.size();
            return true;
        }
        return false;
    }

    // Every node enters the tree here, and the arguments must be valid indexes already. A leaf has
    // depth 1, a parent one more than its deepest argument: in 1+2+3 the first sum has depth 2 and
    // the second 3. Long flat chains are read by a loop and escape the nesting limit, so this
    // check is what stops them from growing a tree of unlimited depth.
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
        // A failed operand passes straight through, so callers can nest calls without testing each
        // one; the reason is already in error_.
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
    // The position in this list is the precedence: level(k) reads its operands with level(k + 1),
    // so moving a row changes how formulas group.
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

    // Reads one operand of the next tighter level, then folds in operators of this level as long
    // as they follow. For 1+2*3 the level of "+" takes 1, and its right operand comes back from
    // the level of "*" as the whole product.
    int level(size_t k)
    {
        if (k == levels().size())
            return signedTerm();
        int l = level(k + 1);
        for (bool more = true; l >= 0 && more;) {
            more = false;
            for (const auto& [text, op] : levels()[k])
                if (eat(text)) {
                    // The right side is read one level tighter, not at this level; that leaves the
                    // next operator of the same level to this loop and makes 10-4-3 equal
                    // (10-4)-3.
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
        // Signs in the order written; they are applied from the last to the first, so the one
        // nearest the operand ends up innermost.
        std::vector<Op> signs;
        for (;;) {
            if (eat(u"-"))
                signs.push_back(Op::Neg);
            else if (eat(u"+"))
                signs.push_back(Op::Plus);
            else
                break;
            // Each sign becomes a tree level of its own, so a run this long could not fit anyway;
            // stopping here also keeps the vector small.
            if (signs.size() >= size_t(kMaxTreeDepth))
                return fail(QStringLiteral("формула слишком длинная"));
        }
        int n = primary();
        // A space between two references is their intersection.
        while (n >= 0 && e_.nodes[size_t(n)].kind == Node::Ref && i_ < s_.size() && s_[i_] == u' ') {
            // Looks ahead without moving i_: in "A1 + 2" the space is followed by a sign, and the
            // operator loop in level() has to get its turn.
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
        // Percent signs come after the intersection test because eat() would swallow the space
        // that means intersection. They bind closer than the leading signs: -5% is the negation of
        // 5%.
        while (n >= 0 && eat(u"%"))
            n = unary(Op::Percent, n);
        for (auto op = signs.rbegin(); op != signs.rend() && n >= 0; ++op)
            n = unary(*op, n);
        return n;
    }

    int primary()
    {
        // Parentheses and call arguments both recurse through here, so one counter covers them.
        // The early return leaves the counter raised, which does no harm because the error ends
        // the parse.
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
            // Parentheses leave no node behind; the grouping is already in the shape of the tree.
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
            // The error is tested and not the sign of the index, because an unknown sheet is −2
            // and still lets parsing go on.
            if (!error_.isEmpty())
                return -1;
            return afterSheet(sheet);
        }
        // References are tried before numbers and words, since 1:3 starts like a number and A1
        // like a name. When there is none, i_ has not moved and the other readings start from the
        // same place.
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
        // With a double quote as the delimiter, "a""b" gives a"b. On success i_ is just past the
        // closing quote; a text that ends first gives no value.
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

    // One value of an array constant, signs before a number; none on failure.
    std::optional<Value> arrayItem()
    {
        bool negative = false;
        // Each minus flips the flag and a plus leaves it, so --1 is 1. Unlike in signedTerm(), the
        // sign is folded into the value and makes no node.
        while (i_ < s_.size() && (s_[i_] == u'-' || s_[i_] == u'+'))
            negative ^= s_[i_++] == u'-';
        if (i_ >= s_.size())
            return failed(QStringLiteral("нет закрывающей скобки массива"));
        const QChar ch = s_[i_];
        if (ch == u'"') {
            std::optional<QString> text = quoted(u'"');
            if (!text)
                return failed(QStringLiteral("нет закрывающей кавычки"));
            return Str(*text);
        }
        // A number or an error read as the formula's own, then taken back out of the tree.
        if (ch.isDigit() || ch == u'.' || ch == u'#') {
            const int k = ch == u'#' ? errorLiteral() : number();
            if (k < 0)
                return std::nullopt;
            // Copied before the removal, as pop_back() destroys the node. It is the last one
            // because number() and errorLiteral() add exactly one; both vectors shrink together to
            // stay parallel.
            const Node n = e_.nodes[size_t(k)];
            e_.nodes.pop_back();
            depth_.pop_back();
            if (ch == u'#')
                return Value{Value::Error, 0, n.text};
            return Num(negative ? -n.number : n.number);
        }
        if (QStringView(s_).mid(i_, 4).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
            i_ += 4;
            return Boolean(true);
        }
        if (QStringView(s_).mid(i_, 5).compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
            i_ += 5;
            return Boolean(false);
        }
        return failed(QStringLiteral("в массиве констант только числа, тексты, логические значения и ошибки"));
    }

    std::optional<Value> failed(const QString& why)
    {
        fail(why);
        return std::nullopt;
    }

    // {1,2;3,4}: columns apart by commas, rows by semicolons; numbers, texts,
    // booleans and errors only.
    int arrayConstant()
    {
        // Cells are stored row by row in one flat vector. In {1,2;3,4} the first ";" fixes cols at
        // 2, the closing brace finds col at 2 again, and rows ends at 2. An empty {} fails,
        // because arrayItem() finds no value in it.
        ++i_;
        auto m = std::make_shared<Matrix>();
        int col = 0;
        for (;;) {
            space();
            const std::optional<Value> v = arrayItem();
            if (!v)
                return -1;
            // Checked before the push, so the matrix never holds more than kMaxArrayCells values.
            if ((long long)m->cells.size() >= kMaxArrayCells)
                return fail(QStringLiteral("массив констант слишком велик"));
            m->cells.push_back(*v);
            ++col;
            space();
            if (eat(u",")) {
                continue;
            }
            // The first row sets the width; later rows are compared with it, so {1,2;3} is
            // refused.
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
        // Case is ignored when matching, but the node gets the spelling from kErrorCodes, so #n/a
        // and #N/A give the same text.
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
            // The exponent is taken only when a digit follows the "e" and its optional sign;
            // otherwise i_ stays before the "e" and the number ends there.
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

    // Gives the index in the workbook's sheet order, ignoring case, or −2 for an unknown sheet.
    // This differs from the −1 that primaryInner() passes to reference() when no sheet is written.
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
        // Here the quotes enclose a span such as 'Лист1:Лист3'; the unquoted form is refused in
        // identifier().
        if (name->contains(u':'))
            return fail(QStringLiteral("ссылки на несколько листов сразу не поддерживаются"));
        if (name->startsWith(u'['))
            return fail(QStringLiteral("ссылки на другие книги не поддерживаются"));
        return findSheet(*name);
    }

    // Called with i_ just past the "!". The sheet may be −2; it is stored in the node as it is,
    // and parsing goes on.
    int afterSheet(int sheet)
    {
        // A reference that is already broken, such as Лист1!#REF!, becomes a plain error value and
        // the sheet is dropped.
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
    // Reads letters, then digits, either of which may be missing; a missing part stays 0, which
    // tells a column or a row from a cell. p and out change only on success, so the caller can try
    // an end and go on from the old place.
    bool end(qsizetype& p, End& out) const
    {
        qsizetype q = p;
        End e;
        if (q < s_.size() && s_[q] == u'$') {
            e.absCol = true;
            ++q;
        }
        int letters = 0;
        // Up to four letters are read so that a fourth can be noticed and refused. Columns count
        // in base 26 from A = 1: AB is 1*26 + 2 = 28.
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
        // Eight digits at most keep the sum small. If more follow, the next digit is a name
        // character and reference() turns the whole run down.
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
        // Works on p and leaves i_ alone until the reference is certain, so a −1 without an error
        // costs nothing.
        qsizetype p = i_;
        End a, b;
        if (!end(p, a))
            return -1;
        bool range = false;
        if (p < s_.size() && s_[p] == u':') {
            qsizetype q = p + 1;
            // When no valid end follows the colon, p stays before it and the first end stands
            // alone.
            if (end(q, b)) {
                p = q;
                range = true;
            }
        }
        // Also turns down 12.5 and 1E5, whose leading digits look like a row, and AB1!C2, where
        // AB1 is a sheet.
        if (p < s_.size() && (IsNameChar(s_[p]) || s_[p] == u'(' || s_[p] == u'!'))
            return -1;  // a name or a function such as LOG10(
        if (!range)
            b = a;
        const bool cellA = a.row > 0 && a.col > 0, cellB = b.row > 0 && b.col > 0;
        Node n;
        n.kind = Node::Ref;
        n.sheet = sheet;
        if (cellA && cellB) {
            // The corners are kept as written, not sorted: B3:A1 has r1 = 3 and r2 = 1.
            n.r1 = a.row, n.c1 = a.col, n.r2 = b.row, n.c2 = b.col;
            n.absR1 = a.absRow, n.absC1 = a.absCol, n.absR2 = b.absRow, n.absC2 = b.absCol;
        } else if (range && a.row == 0 && b.row == 0) {  // whole columns
            // The rows nobody wrote span the whole sheet and count as absolute.
            n.r1 = 1, n.r2 = kMaxRow, n.c1 = a.col, n.c2 = b.col;
            n.absR1 = n.absR2 = true, n.absC1 = a.absCol, n.absC2 = b.absCol;
        } else if (range && a.col == 0 && b.col == 0) {  // whole rows
            n.c1 = 1, n.c2 = kMaxCol, n.r1 = a.row, n.r2 = b.row;
            n.absC1 = n.absC2 = true, n.absR1 = a.absRow, n.absR2 = b.absRow;
        } else {
            // A lone column or row is no reference: "A" goes on to be read as a name and "12" as a
            // number.
            return -1;
        }
        // A half-open range of the text covering the reference alone; a sheet prefix lies before
        // it.
        n.from = i_;
        n.to = p;
        i_ = p;
        return add(std::move(n));
    }

    // What the word is depends on the sign after it: "!" makes it a sheet, "(" a function, and
    // otherwise it is TRUE, FALSE or a name. Space is allowed before "(" but not before "!".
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
        // The prefixes are stripped in this order, so _xlfn._xlws.SORT becomes SORT.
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
        // A negative index means the function is unknown. With anyFunction_ it stays in the node
        // beside the name, and the argument count below goes unchecked.
        n.fn = FindFunction(name);
        if (n.fn < 0 && !anyFunction_)
            return fail(QStringLiteral("функция %1 не поддерживается").arg(name));
        space();
        if (!eat(u")")) {
            for (;;) {
                space();
                int a;
                // An empty place between commas still counts as an argument: F(1,,2) has three and
                // F(1,) two, while F() was caught above and has none.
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
        if (n.fn >= 0 &&
            (int(n.args.size()) < FunctionAt(n.fn).minArgs || int(n.args.size()) > FunctionAt(n.fn).maxArgs))
            return fail(QStringLiteral("у функции %1 неверное число аргументов").arg(name));
        return add(std::move(n));
    }
};

}  // namespace

// Gives either the whole tree or the first error; a partly filled tree is dropped here. Sheet
// indexes in the tree follow the order of sheets in wb at the time of the call.
Result<Expr> ParseFormula(const Workbook* wb, const QString& text, bool anyFunction)
{
    Expr e;
    if (QString why = Parser(wb, text, e, anyFunction).run(); !why.isEmpty())
        return Error{why};
    return e;
}

}  // namespace xlsx::calc
