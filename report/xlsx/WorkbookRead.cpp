// Reading a workbook into plain data.
#include "report/xlsx/Workbook.h"
#include "report/xlsx/WorkbookImpl.h"

#include "base/NativeFile.h"
#include "report/xlsx/Formula.h"
#include "report/xlsx/Limits.h"
#include "report/xlsx/Numbers.h"
#include "report/xlsx/PictureSize.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xlsx {

// ---------------------------------------------------------------- defined names

namespace {

// "'Лист 1'!$A$1:$D$86" (possibly several areas; the first is taken).
std::optional<Range> ParseAreaRef(QString text)
{
    text = text.section(QLatin1Char(','), 0, 0).trimmed();
    const qsizetype bang = text.lastIndexOf(QLatin1Char('!'));
    // The last "!" is the one taken, since a sheet name may itself hold that character while the
    // cell part after it cannot.
    if (bang >= 0)
        text = text.mid(bang + 1);
    const QStringList ends = text.split(QLatin1Char(':'));
    Range r;
    // A single cell becomes a range whose two corners are the same. One piece that is not a cell
    // falls through to the size check below and gives nothing.
    if (ends.size() == 1 && ParseCellRef(ends[0], r.r1, r.c1)) {
        r.r2 = r.r1;
        r.c2 = r.c1;
        return r;
    }
    if (ends.size() != 2)
        return std::nullopt;
    if (ParseCellRef(ends[0], r.r1, r.c1) && ParseCellRef(ends[1], r.r2, r.c2)) {
        // The corners may be written in either order. Sorting them gives r1 <= r2 and c1 <= c2,
        // which PrintTitles and the merge reading count on: "D5:A1" comes out as rows 1 to 5 and
        // columns 1 to 4.
        if (r.r1 > r.r2)
            std::swap(r.r1, r.r2);
        if (r.c1 > r.c2)
            std::swap(r.c1, r.c2);
        return r;
    }
    // Whole rows "$1:$10" or whole columns "$A:$D".
    auto strip = [](QString s) { return s.remove(QLatin1Char('$')); };
    // Rows are tried before columns. "$1:$10" loses its dollar signs, both ends read as numbers,
    // and the result is rows 1 to 10 across columns 1 to kMaxCol. A letter makes toInt fail, which
    // sends "$A:$D" on to the column case.
    bool ok1 = false, ok2 = false;
    int a = strip(ends[0]).toInt(&ok1), b = strip(ends[1]).toInt(&ok2);
    if (ok1 && ok2 && a > 0 && b > 0 && a <= kMaxRow && b <= kMaxRow)
        return Range{std::min(a, b), 1, std::max(a, b), kMaxCol};
    // A bare column is not a cell reference, so a row number is stuck on to let ParseCellRef read
    // it: "$A:$D" becomes "A1" and "D1", giving columns 1 and 4 over rows 1 to kMaxRow. The row it
    // reports is thrown away.
    int ca = 0, cb = 0, dummy = 0;
    if (ParseCellRef(strip(ends[0]) + QLatin1Char('1'), dummy, ca) &&
        ParseCellRef(strip(ends[1]) + QLatin1Char('1'), dummy, cb))
        return Range{1, std::min(ca, cb), kMaxRow, std::max(ca, cb)};
    return std::nullopt;
}

// "Лист1!$1:$3,Лист1!$A:$B": whole rows repeat at the top, whole columns at the left.
void PrintTitles(const QString& text, Sheet& sh)
{
    // The list is split by hand because a quoted sheet name may hold a comma, and a plain split
    // would cut the name in two.
    QStringList areas;
    QString cur;
    bool quoted = false;
    for (QChar ch : text) {
        // An apostrophe inside a quoted name is written twice, so it flips the flag twice and
        // leaves it as it was. The quotes stay in the text, as ParseAreaRef drops all that stands
        // before the "!".
        if (ch == u'\'')
            quoted = !quoted;
        if (ch == u',' && !quoted) {
            areas << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // No comma follows the last area, so it is added after the loop.
    areas << cur;
    for (const QString& a : areas) {
        const std::optional<Range> r = ParseAreaRef(a);
        if (!r)
            continue;
        // An area counts as title rows when it spans the full width but not the full height, and
        // as title columns the other way round. "$1:$3" sets titleRows to 1 and 3. The whole sheet
        // or an ordinary block sets neither, and a later area of the same kind replaces the
        // earlier one.
        if (r->c1 == 1 && r->c2 == kMaxCol && r->r2 < kMaxRow)
            sh.titleRows = {r->r1, r->r2};
        else if (r->r1 == 1 && r->r2 == kMaxRow && r->c2 < kMaxCol)
            sh.titleCols = {r->c1, r->c2};
    }
}

}  // namespace

// ---------------------------------------------------------------- reading

namespace {

// Fills the margins from the element, with what `p` already holds as the fallback, so a sheet
// without the element or without one of its attributes keeps the PageSetup defaults.
void ReadMargins(pugi::xml_node m, PageSetup& p)
{
    if (!m)
        return;
    // The clamp keeps a negative or huge margin out of the page layout, whatever the file says.
    auto margin = [&](const char* n, double dflt) { return std::clamp(AttrDouble(m, n, dflt), 0.0, 49.0); };
    p.left = margin("left", p.left);
    p.right = margin("right", p.right);
    p.top = margin("top", p.top);
    p.bottom = margin("bottom", p.bottom);
    p.header = margin("header", p.header);
    p.footer = margin("footer", p.footer);
}

// With no element the defaults stay. With one, an option it does not mention is switched off.
void ReadPrintOptions(pugi::xml_node o, PageSetup& p)
{
    if (!o)
        return;
    p.hCentered = AttrBool(o, "horizontalCentered", false);
    p.vCentered = AttrBool(o, "verticalCentered", false);
    p.gridLines = AttrBool(o, "gridLines", false);
}

// Without the element all paper settings stay at the PageSetup defaults. Once it is there, a
// missing attribute takes the format's default given at its line.
void ReadPaper(pugi::xml_node s, PageSetup& p)
{
    if (!s)
        return;
    // Without a paper size the sheet prints on the format's default, Letter.
    p.paperSize = AttrInt(s, "paperSize", 1);
    p.landscape = AttrText(s, "orientation") == QLatin1String("landscape");
    // The format allows a print scale of 10 to 400 per cent, so a 5 in the file becomes 10 and a
    // 1000 becomes 400.
    p.scale = std::clamp(AttrInt(s, "scale", 100), 10, 400);
    // Zero is a meaningful value here: it leaves the number of pages in that direction open. So
    // only negative numbers are raised, and a missing attribute means one page.
    p.fitToWidth = std::max(0, AttrInt(s, "fitToWidth", 1));
    p.fitToHeight = std::max(0, AttrInt(s, "fitToHeight", 1));
    p.overThenDown = AttrText(s, "pageOrder") == QLatin1String("overThenDown");
    // The number in the file counts only when its flag is set. Writers may store one without the
    // flag, and then the default stays.
    if (AttrBool(s, "useFirstPageNumber", false))
        p.firstPageNumber = AttrInt(s, "firstPageNumber", 1);
    // Turns a length with its unit into millimetres: "210mm" gives 1 * 210, "21cm" gives 10 * 21 =
    // 210 and "8.5in" gives 25.4 * 8.5 = 215.9. An unknown or missing unit has the factor 0, so
    // the result is 0.
    auto mm = [&](const char* n) {
        std::string_view v = Attr(s, n).value();
        const double f = v.ends_with("mm") ? 1 : v.ends_with("cm") ? 10 : v.ends_with("in") ? 25.4 : 0;
        // The last two characters are the unit. The size test keeps the unsigned subtraction from
        // wrapping round on a text shorter than two characters.
        return f * ReadNumber(v.substr(0, v.size() < 2 ? 0 : v.size() - 2)).value_or(0);
    };
    p.paperWidthMm = mm("paperWidth");
    p.paperHeightMm = mm("paperHeight");
}

// The texts are taken as the raw header and footer codes. A text element that is not there gives a
// null node, whose text is empty, so no checks are needed one by one.
void ReadHeaderFooterCodes(pugi::xml_node hf, PageSetup& p)
{
    if (!hf)
        return;
    p.differentOddEven = AttrBool(hf, "differentOddEven", false);
    p.differentFirst = AttrBool(hf, "differentFirst", false);
    // Unlike the two flags above, this one is on when the attribute is left out, as the format
    // defines it.
    p.headerFooterScaled = AttrBool(hf, "scaleWithDoc", true);
    p.oddHeader = NodeText(Child(hf, "oddHeader"));
    p.oddFooter = NodeText(Child(hf, "oddFooter"));
    p.evenHeader = NodeText(Child(hf, "evenHeader"));
    p.evenFooter = NodeText(Child(hf, "evenFooter"));
    p.firstHeader = NodeText(Child(hf, "firstHeader"));
    p.firstFooter = NodeText(Child(hf, "firstFooter"));
}

// Automatic breaks stored by some writers are honoured like manual ones.
void ReadBreaks(pugi::xml_node list, std::vector<int>& out)
{
    // A break without an id, or with one of zero or less, separates nothing and is dropped.
    ForChildren(list, "brk", [&](pugi::xml_node b) {
        const int id = AttrInt(b, "id", 0);
        if (id > 0)
            out.push_back(id);
    });
    // Sorting has to come first, because std::unique removes only neighbours that are equal. Ids
    // 40, 20, 0, 40 end as 20, 40.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

// The page set-up of a worksheet: fit, margins, centring, paper, headers, breaks.
void ReadPageSetup(pugi::xml_node ws, PageSetup& p)
{
    // Child on a null node gives a null node again, so the lookups can be chained without testing
    // the outer element. The readers called below rely on the same and test their own node where
    // absence matters.
    if (pugi::xml_node pr = Child(Child(ws, "sheetPr"), "pageSetUpPr"))
        p.fitToPage = AttrBool(pr, "fitToPage", false);
    ReadMargins(Child(ws, "pageMargins"), p);
    ReadPrintOptions(Child(ws, "printOptions"), p);
    ReadPaper(Child(ws, "pageSetup"), p);
    ReadHeaderFooterCodes(Child(ws, "headerFooter"), p);
    ReadBreaks(Child(ws, "rowBreaks"), p.rowBreaks);
    ReadBreaks(Child(ws, "colBreaks"), p.colBreaks);
}

// Walks the parsed parts and fills the plain data through references to the workbook's own fields.
// The order in run() matters: the theme is needed for colours, the styles for rich text, the
// strings for cells, and the sheet list for names. It is made by aggregate initialisation, so the
// order of the fields is part of how fromBytes builds it.
struct Reader {
    Workbook::Impl& d;
    Styles& styles;
    std::vector<Sheet>& sheets;
    std::vector<DefinedName>& names;
    int& active;
    // Runs by string index, parallel to `shared`: readSharedStrings appends to both together, and
    // value() uses one index for the two. A plain string has an empty list here.
    std::vector<QList<TextRun>> sharedRich;
    std::vector<QString> shared;
    long long cells = 0, formulas = 0;  // of the sheets read so far
    long long pictureBytes = 0;         // decoded, of the sheets read so far
    // ForChildren can neither stop early nor pass on an error, so callbacks store it here and the
    // code that started the walk must test it afterwards. Forgetting that test lets the reading go
    // on with data past its limit.
    std::optional<Error> failure = {};  // a limit passed inside a walk

    // Counted before anything is made of them, so that a list past its limit takes no memory.
    static std::optional<Error> tooMany(long long count, Limit l)
    {
        // A count equal to the limit is still accepted.
        if (count > MaxOf(l))
            return Error{LimitMessage(l)};
        return std::nullopt;
    }
    // Counts direct child elements only, by local name. A null node has none, so a list the file
    // leaves out counts as 0 and passes the check.
    static long long countChildren(const pugi::xml_node& n, const char* local)
    {
        long long count = 0;
        ForChildren(n, local, [&](pugi::xml_node) { ++count; });
        return count;
    }
    static std::optional<Error> tooMany(const pugi::xml_node& n, const char* local, Limit l)
    {
        return tooMany(countChildren(n, local), l);
    }

    // Reads the workbook from the outside in. The first error ends it, and fromBytes then throws
    // away what was filled so far.
    std::optional<Error> run()
    {
        Result<pugi::xml_node> root = workbookRoot();
        if (!root.ok())
            return root.error();
        std::vector<Relationship> rels;
        if (auto e = d.relationships(d.workbookPart, rels))
            return e;
        // This must come before the sheets: their cells take text from the string table, and their
        // conditional formats take colours from the theme.
        if (auto e = readShared(rels))
            return e;
        // Both lists are counted before the calls below turn them into sheets and names.
        if (auto e = tooMany(Child(*root, "sheets"), "sheet", Limit::Sheets))
            return e;
        if (auto e = tooMany(Child(*root, "definedNames"), "definedName", Limit::Names))
            return e;
        if (auto e = readSheetList(*root, rels))
            return e;
        // Names come after the sheet list, because a name's localSheetId is a position in that
        // list and its print area or titles are written into the sheet found there.
        readNames(*root);
        // A name's formula that is too long is noted inside the walk of readNames and comes to
        // light here.
        if (failure)
            return failure;
        // Hidden sheets are read too: a caller may show them.
        for (Sheet& sh : sheets)
            if (auto e = readSheet(sh))
                return e;
        return std::nullopt;
    }

    // The workbook part, which the package's relationships name.
    Result<pugi::xml_node> workbookRoot()
    {
        if (!d.part(QStringLiteral("[Content_Types].xml")))
            return Error{QStringLiteral("Файл не является книгой Excel: нет части [Content_Types].xml")};
        // An empty part name stands for the package itself: RelsPartOf turns it into
        // "_rels/.rels", and targets resolve from the package's root. If that part is absent the
        // list stays empty, and the test on workbookPart below reports it.
        std::vector<Relationship> rootRels;
        if (auto e = d.relationships(QString(), rootRels))
            return *e;
        // The type is matched by its ending, because the transitional and strict forms of the
        // format use different addresses with the same last segment. If several relationships
        // match, the last one wins.
        for (const Relationship& r : rootRels)
            if (r.type.endsWith(QLatin1String(kRelOfficeDoc)) && !r.external)
                d.workbookPart = r.target;
        if (d.workbookPart.isEmpty())
            return Error{QStringLiteral("Файл не является книгой Excel: не указана основная часть")};
        // The document stays in d.docs, and adding to a std::map does not move its elements. So
        // the node returned here stays valid while other parts are loaded, until fromBytes clears
        // the map.
        pugi::xml_document* wb = nullptr;
        if (auto e = d.load(d.workbookPart, wb))
            return *e;
        pugi::xml_node root = wb->document_element();
        if (!Is(root, "workbook"))
            return Error{QStringLiteral("Файл не является книгой Excel: часть «%1» — не книга").arg(d.workbookPart)};
        return root;
    }

    // What the sheets share: the theme, the styles, the string table.
    std::optional<Error> readShared(const std::vector<Relationship>& rels)
    {
        // Finds the first internal relationship whose type has this ending, or gives an empty name
        // when there is none.
        auto targetOfType = [&](const char* suffix) -> QString {
            for (const Relationship& r : rels)
                if (r.type.endsWith(QLatin1String(suffix)) && !r.external)
                    return r.target;
            return {};
        };
        // The theme goes first, because reading the styles resolves theme colours into plain
        // values at once. A book without a theme part is read all the same, with theme colours
        // left unset.
        if (QString t = targetOfType("/theme"); !t.isEmpty() && d.part(t))
            if (auto e = readTheme(t))
                return e;
        // No styles relationship means the default styles stay. One that names an absent part is
        // an error, raised by load(), unlike the theme and the strings.
        if (QString s = targetOfType("/styles"); !s.isEmpty())
            if (auto e = readStyles(s))
                return e;
        // A missing string table leaves the strings empty, as spreadsheets read it.
        if (QString s = targetOfType("/sharedStrings"); !s.isEmpty() && d.part(s))
            if (auto e = readSharedStrings(s))
                return e;
        return std::nullopt;
    }

    std::optional<Error> readSheetList(pugi::xml_node root, const std::vector<Relationship>& rels)
    {
        // External targets are passed over, as they are not parts of this package. The empty
        // result is caught by the check on the sheets' parts below.
        auto target = [&](const QString& id) -> QString {
            for (const Relationship& r : rels)
                if (r.id == id && !r.external)
                    return r.target;
            return {};
        };
        ForChildren(Child(root, "sheets"), "sheet", [&](pugi::xml_node s) {
            Sheet sh;
            sh.name = AttrText(s, "name");
            const QString state = AttrText(s, "state");
            sh.state = state == QLatin1String("hidden")       ? SheetState::Hidden
                       : state == QLatin1String("veryHidden") ? SheetState::VeryHidden
                                                              : SheetState::Visible;
            // Attributes are matched by local name, so "id" finds the prefixed r:id. The separate
            // sheetId attribute has another local name and is not mistaken for it.
            sh.partName = target(AttrText(s, "id"));
            sheets.push_back(std::move(sh));
        });
        // Beyond refusing an empty book, this keeps the clamp of the active tab valid, since its
        // upper bound is the sheet count less one.
        if (sheets.empty())
            return Error{QStringLiteral("В книге нет ни одного листа")};
        // All sheets are checked for their part here, so a book lacking one is refused before the
        // long work of reading cells begins.
        for (Sheet& sh : sheets) {
            if (sh.partName.isEmpty() || !d.part(sh.partName))
                return Error{QStringLiteral("Нет части листа «%1»").arg(sh.name)};
        }
        // A tab number outside the list is moved to its nearest end: with three sheets, 7 becomes
        // 2. Without a view `active` keeps its initial value.
        if (pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView"))
            active = std::clamp(AttrInt(view, "activeTab", 0), 0, int(sheets.size()) - 1);
        return std::nullopt;
    }

    // Defined names; the print areas and titles among them go to their sheets.
    void readNames(pugi::xml_node root)
    {
        ForChildren(Child(root, "definedNames"), "definedName", [&](pugi::xml_node n) {
            const QString name = AttrText(n, "name");
            const int sheet = AttrInt(n, "localSheetId", -1);
            // A sheet number that points nowhere is stored as -1, the same as a name that belongs
            // to the whole book. With three sheets, localSheetId 5 is kept as -1.
            names.push_back({name, sheet >= 0 && sheet < int(sheets.size()) ? sheet : -1, formulaText(n)});
            // Print areas and titles belong to one sheet, so names without a valid sheet stop
            // here, after they were added to the list.
            if (sheet < 0 || sheet >= int(sheets.size()))
                return;
            // An area that cannot be parsed leaves the sheet without a print area instead of
            // failing the book.
            if (name == QLatin1String("_xlnm.Print_Area"))
                sheets[sheet].printArea = ParseAreaRef(QString::fromUtf8(n.child_value()));
            else if (name == QLatin1String("_xlnm.Print_Titles"))
                PrintTitles(QString::fromUtf8(n.child_value()), sheets[sheet]);
        });
    }

    std::optional<Error> readTheme(const QString& part)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(part, doc))
            return e;
        pugi::xml_node scheme = Child(Child(doc->document_element(), "themeElements"), "clrScheme");
        // Colours are looked up by position in d.theme, so this order is fixed and must match
        // Impl::color, which swaps the first two pairs: theme="0" becomes index 1, lt1.
        static const char* order[] = {"dk1",     "lt1",     "dk2",     "lt2",     "accent1", "accent2",
                                      "accent3", "accent4", "accent5", "accent6", "hlink",   "folHlink"};
        // One value is pushed for each name, black when the theme lacks it. Skipping a missing
        // colour would shift all those after it.
        for (const char* name : order) {
            pugi::xml_node c = Child(scheme, name);
            uint32_t rgb = 0;
            if (pugi::xml_node srgb = Child(c, "srgbClr"))
                rgb = QString::fromUtf8(Attr(srgb, "val").value()).toUInt(nullptr, 16);
            else if (pugi::xml_node sys = Child(c, "sysClr"))
                rgb = QString::fromUtf8(Attr(sys, "lastClr").value()).toUInt(nullptr, 16);
            d.theme.push_back(rgb & 0xFFFFFF);
        }
        return std::nullopt;
    }

    // A name of the file format looked up in its table; names not in it take `otherwise`.
    template <class E, size_t N>
    static E named(const QString& s, const std::pair<const char*, E> (&names)[N], E otherwise)
    {
        // The match is exact, case included, and the first hit is returned. An absent attribute
        // arrives as an empty text and so takes `otherwise`, which lets the callers put the
        // format's default there.
        for (const auto& [n, value] : names)
            if (s == QLatin1String(n))
                return value;
        return otherwise;
    }

    static HAlign hAlign(const QString& s)
    {
        static const std::pair<const char*, HAlign> names[] = {{"left", HAlign::Left},
                                                               {"center", HAlign::Center},
                                                               {"right", HAlign::Right},
                                                               {"fill", HAlign::Fill},
                                                               {"justify", HAlign::Justify},
                                                               {"centerContinuous", HAlign::CenterContinuous},
                                                               {"distributed", HAlign::Distributed}};
        return named(s, names, HAlign::General);
    }

    static VAlign vAlign(const QString& s)
    {
        // Bottom is not in the table, since it is the format's default and comes back for a
        // missing or unknown name as well.
        static const std::pair<const char*, VAlign> names[] = {{"top", VAlign::Top},
                                                               {"center", VAlign::Center},
                                                               {"justify", VAlign::Justify},
                                                               {"distributed", VAlign::Distributed}};
        return named(s, names, VAlign::Bottom);
    }

    static BorderStyle borderStyle(const QString& s)
    {
        static const std::pair<const char*, BorderStyle> names[] = {{"hair", BorderStyle::Hair},
                                                                    {"thin", BorderStyle::Thin},
                                                                    {"medium", BorderStyle::Medium},
                                                                    {"thick", BorderStyle::Thick},
                                                                    {"dashed", BorderStyle::Dashed},
                                                                    {"dotted", BorderStyle::Dotted},
                                                                    {"double", BorderStyle::Double},
                                                                    {"mediumDashed", BorderStyle::MediumDashed},
                                                                    {"dashDot", BorderStyle::DashDot},
                                                                    {"mediumDashDot", BorderStyle::MediumDashDot},
                                                                    {"dashDotDot", BorderStyle::DashDotDot},
                                                                    {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
                                                                    {"slantDashDot", BorderStyle::SlantDashDot}};
        return named(s, names, BorderStyle::None);
    }

    // A pattern prints as its two colours mixed by how much of the cell the pattern
    // covers, as LibreOffice prints it: the foreground black and the background
    // white unless the fill names them.
    Fill patternFill(pugi::xml_node p) const
    {
        static const std::pair<const char*, double> covers[] = {{"solid", 1},
                                                                {"darkGray", 0.75},
                                                                {"mediumGray", 0.5},
                                                                {"lightGray", 0.25},
                                                                {"gray125", 0.125},
                                                                {"gray0625", 0.0625},
                                                                {"darkHorizontal", 0.5},
                                                                {"darkVertical", 0.5},
                                                                {"darkDown", 0.5},
                                                                {"darkUp", 0.5},
                                                                {"darkGrid", 0.5},
                                                                {"darkTrellis", 0.75},
                                                                {"lightHorizontal", 0.25},
                                                                {"lightVertical", 0.25},
                                                                {"lightDown", 0.25},
                                                                {"lightUp", 0.25},
                                                                {"lightGrid", 0.4375},
                                                                {"lightTrellis", 0.375}};
        // A missing, unknown or "none" pattern covers nothing and returns the empty fill below.
        const double cover = named(AttrText(p, "patternType"), covers, 0.0);
        Fill f;
        if (cover <= 0)
            return f;
        const pugi::xml_node fgNode = Child(p, "fgColor"), bgNode = Child(p, "bgColor");
        const Color fg = d.color(fgNode);
        Color bg = d.color(bgNode);
        // The automatic background is the paper's.
        if (!bg.set || AttrInt(bgNode, "indexed", -1) == 64)
            bg = Color{true, 0xFFFFFFFFu};
        f.solid = true;
        // With mediumGray and no colours named, a channel is 0 * 0.5 + 255 * 0.5 = 127.5, rounded
        // to 128, so the cell prints as 0x808080. A solid pattern has a cover of 1 and gives the
        // foreground unchanged, whatever the background.
        f.color = Color{true, MixRgb(fg.set ? fg.argb : 0xFF000000u, bg.argb, cover)};
        return f;
    }

    // A gradient prints as the mean of its first and last colours, as LibreOffice prints it.
    Fill gradientFill(pugi::xml_node g) const
    {
        Color first, last;
        // Stops are taken in the order they are written, not by their positions. One without a
        // usable colour is skipped, and those between the first and last have no effect: white,
        // blue, white prints as white.
        ForChildren(g, "stop", [&](pugi::xml_node stop) {
            const Color c = d.color(Child(stop, "color"));
            if (!c.set)
                return;
            if (!first.set)
                first = c;
            last = c;
        });
        Fill f;
        // With a single coloured stop, first and last are the same and their mean is that colour.
        // With none the fill stays empty.
        if (first.set) {
            f.solid = true;
            f.color = Color{true, MixRgb(first.argb, last.argb, 0.5)};
        }
        return f;
    }

    // `a` over `b` at the share `cover`, opaque.
    static uint32_t MixRgb(uint32_t a, uint32_t b, double cover)
    {
        // The alpha of both inputs is ignored. Red over white at 0.25 keeps red at 255, while
        // green and blue become 0 * 0.25 + 255 * 0.75 = 191.25, rounded to 191: 0xFFFFBFBF.
        uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const double v = ((a >> shift) & 0xFF) * cover + ((b >> shift) & 0xFF) * (1 - cover);
            out |= uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
        }
        return out;
    }

    // One list of the styles part: it replaces the defaults where the part has it,
    // and an empty one leaves one default.
    template <class T, class Make>
    static void readList(pugi::xml_node ss, const char* list, const char* item, std::vector<T>& out, Make make)
    {
        // Cell styles refer to fonts, fills and borders by position, and cells to cell styles
        // likewise. So `make` must give one entry for each item, even for one it cannot make sense
        // of.
        pugi::xml_node n = Child(ss, list);
        if (!n)
            return;
        out.clear();
        ForChildren(n, item, [&](pugi::xml_node x) { out.push_back(make(x)); });
        if (out.empty())
            out.push_back(T{});
    }

    Fill fill(pugi::xml_node n) const
    {
        // A pattern wins over a gradient if both are present; an element with neither gives an
        // empty fill.
        if (pugi::xml_node p = Child(n, "patternFill"))
            return patternFill(p);
        if (pugi::xml_node g = Child(n, "gradientFill"))
            return gradientFill(g);
        return Fill{};
    }

    Border border(pugi::xml_node n) const
    {
        Border b;
        // Reads one side under either of two names: the strict form of the format may say start
        // and end where the other says left and right. Sides with a single name pass it twice. A
        // side that is absent ends with style None and no colour.
        auto side = [&](const char* a, const char* b2, BorderSide& s) {
            pugi::xml_node x = Child(n, a);
            if (!x)
                x = Child(n, b2);
            s.style = borderStyle(AttrText(x, "style"));
            s.color = d.color(Child(x, "color"));
        };
        side("left", "start", b.left);
        side("right", "end", b.right);
        side("top", "top", b.top);
        side("bottom", "bottom", b.bottom);
        // Both diagonals share this one line style; the two flags, which sit on the border element
        // itself, tell which of them are drawn.
        side("diagonal", "diagonal", b.diagonal);
        b.diagonalUp = AttrBool(n, "diagonalUp", false);
        b.diagonalDown = AttrBool(n, "diagonalDown", false);
        return b;
    }

    // The look a conditional format gives: font flags and colour, fill.
    Dxf dxf(pugi::xml_node n) const
    {
        Dxf x;
        if (pugi::xml_node f = Child(n, "font")) {
            // Three outcomes are kept apart: no element means the rule says nothing of the flag,
            // <b/> means on, and <b val="0"/> means off.
            auto flag = [&](const char* name) -> std::optional<bool> {
                pugi::xml_node b = Child(f, name);
                if (!b)
                    return std::nullopt;
                return AttrBool(b, "val", true);
            };
            x.bold = flag("b");
            x.italic = flag("i");
            if (Color c = d.color(Child(f, "color")); c.set)
                x.fontColor = c;
        }
        if (pugi::xml_node p = Child(Child(n, "fill"), "patternFill")) {
            // A rule's solid fill is its background colour; some writers give the foreground.
            Color c = d.color(Child(p, "bgColor"));
            if (!c.set)
                c = d.color(Child(p, "fgColor"));
            // The pattern "none" is tested before the colour, so it wins over colours left in the
            // element and stores an unset one. For other patterns the colour is made opaque, and a
            // fill with no colour at all leaves x.fill alone.
            if (AttrText(p, "patternType") == QLatin1String("none"))
                x.fill = Color{};
            else if (c.set)
                x.fill = Color{true, c.argb | 0xFF000000u};
        }
        return x;
    }

    // Keeps the font, fill, border and number format as the numbers the file gives, without
    // looking them up here. Being static, it can be handed to readList as it is.
    static CellStyle cellStyle(pugi::xml_node x)
    {
        CellStyle c;
        c.font = AttrInt(x, "fontId", 0);
        c.fill = AttrInt(x, "fillId", 0);
        c.border = AttrInt(x, "borderId", 0);
        c.numFmt = AttrInt(x, "numFmtId", 0);
        // Without an alignment element the defaults of CellStyle stand.
        if (pugi::xml_node a = Child(x, "alignment")) {
            c.h = hAlign(AttrText(a, "horizontal"));
            c.v = vAlign(AttrText(a, "vertical"));
            c.wrap = AttrBool(a, "wrapText", false);
            c.shrink = AttrBool(a, "shrinkToFit", false);
            c.indent = std::clamp(AttrInt(a, "indent", 0), 0, 250);
            c.rotation = AttrInt(a, "textRotation", 0);
        }
        return c;
    }

    std::optional<Error> readStyles(const QString& part)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(part, doc))
            return e;
        pugi::xml_node ss = doc->document_element();
        // All the lists are counted before one of them is turned into entries; those the part does
        // not have count as 0.
        for (const auto& [list, item] : {std::pair{"numFmts", "numFmt"},
                                         {"fonts", "font"},
                                         {"fills", "fill"},
                                         {"borders", "border"},
                                         {"dxfs", "dxf"},
                                         {"cellXfs", "xf"}})
            if (auto e = tooMany(Child(ss, list), item, Limit::Styles))
                return e;
        // Number formats are keyed by their id, not by position, so a repeated id takes the last
        // format code.
        ForChildren(Child(ss, "numFmts"), "numFmt",
                    [&](pugi::xml_node n) { styles.numFmts[AttrInt(n, "numFmtId", -1)] = AttrText(n, "formatCode"); });
        // A font starts from an empty Font and inherits nothing from the one before it. Its colour
        // is resolved through the theme here, which is why readTheme must already have run.
        readList(ss, "fonts", "font", styles.fonts, [&](pugi::xml_node n) { return d.font(n, Font{}); });
        readList(ss, "fills", "fill", styles.fills, [&](pugi::xml_node n) { return fill(n); });
        readList(ss, "borders", "border", styles.borders, [&](pugi::xml_node n) { return border(n); });
        // Rules refer to these by position too, but no default entry is added when the list is
        // empty.
        ForChildren(Child(ss, "dxfs"), "dxf", [&](pugi::xml_node n) { styles.dxfs.push_back(dxf(n)); });
        readList(ss, "cellXfs", "xf", styles.cellStyles, cellStyle);
        return std::nullopt;
    }

    // Reads a string item, shared or written in the cell, into its whole text and its formatted
    // runs. Text in a direct "t" has no runs. Too long a text sets `failure`, and the caller has
    // to test it.
    void richText(const pugi::xml_node& si, QString& text, QList<TextRun>& runs)
    {
        if (pugi::xml_node t = Child(si, "t")) {
            text = NodeText(t);
            if (text.size() > MaxOf(Limit::TextLength))
                failure = Error{LimitMessage(Limit::TextLength)};
            return;
        }
        // Only "r" children are joined, so phonetic hints stored beside them stay out of the text.
        ForChildren(si, "r", [&](pugi::xml_node r) {
            TextRun run;
            run.text = NodeText(Child(r, "t"));
            // The run's font starts from the book's first font, so properties that merely say
            // "bold" keep its name and size. That needs the styles read before the strings. A run
            // without properties keeps no font of its own.
            if (pugi::xml_node pr = Child(r, "rPr"))
                run.font = d.font(pr, styles.font(0));
            text += run.text;
            runs.append(run);
        });
        // The number of runs is limited as well, since runs with no text would never make the text
        // longer.
        if (text.size() > MaxOf(Limit::TextLength) || runs.size() > MaxOf(Limit::TextLength))
            failure = Error{LimitMessage(Limit::TextLength)};
        // If no run has a font, the split carries no meaning: "ab" and "cd" become the plain text
        // "abcd" with no runs.
        bool plain = true;
        for (const TextRun& r : runs)
            plain = plain && !r.font;
        if (plain)
            runs.clear();
    }

    std::optional<Error> readSharedStrings(const QString& part)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(part, doc))
            return e;
        if (auto e = tooMany(doc->document_element(), "si", Limit::Texts))
            return e;
        // An entry is added for empty items too, because cells refer to strings by position. After
        // a failure the rest of the walk does nothing, as it cannot be stopped.
        ForChildren(doc->document_element(), "si", [&](pugi::xml_node si) {
            if (failure)
                return;
            QString text;
            QList<TextRun> runs;
            richText(si, text, runs);
            shared.push_back(text);
            sharedRich.push_back(runs);
        });
        // Shared strings are read into cells; the part itself is kept as it is.
        d.docs.erase(part);
        return failure;
    }

    // The root element, not the relationship type, decides what kind of sheet this is. Chart and
    // dialog sheets return early, having no cells to read.
    std::optional<Error> readSheet(Sheet& sh)
    {
        pugi::xml_document* doc = nullptr;
        if (auto e = d.load(sh.partName, doc))
            return e;
        pugi::xml_node ws = doc->document_element();
        if (Is(ws, "chartsheet")) {
            // A sheet of one chart prints it on one page.
            d.notCells.insert(sh.partName);
            sh.page.fitToPage = true;
            sh.page.landscape = AttrText(Child(ws, "pageSetup"), "orientation") == QLatin1String("landscape");
            return readDrawings(ws, sh);
        }
        if (Is(ws, "dialogsheet")) {
            d.notCells.insert(sh.partName);
            ++sh.unprintedDrawings;
            return std::nullopt;
        }
        if (!Is(ws, "worksheet"))
            return Error{QStringLiteral("Часть «%1» не является листом").arg(sh.partName)};

        if (pugi::xml_node fmt = Child(ws, "sheetFormatPr")) {
            // The default row height is 15 points when the file gives none. For the column width
            // below, -1 records that none was given.
            sh.defaultRowHeight = std::clamp(AttrDouble(fmt, "defaultRowHeight", 15), 0.0, kMaxPoints);
            sh.defaultColWidth = AttrDouble(fmt, "defaultColWidth", -1);
            sh.baseColWidth = std::clamp(AttrInt(fmt, "baseColWidth", 8), 0, 255);
        }
        // Comes before the calls below, which build columns, rows, merges and breaks without
        // counting them again.
        if (auto e = sheetLimits(ws))
            return e;
        readColumns(ws, sh);
        readRows(ws, sh);
        // Picks up a text or formula that was too long, noted while the rows were walked. The same
        // test after readConditions does this for the rules' formulas.
        if (failure)
            return failure;
        readMerges(ws, sh);
        ReadPageSetup(ws, sh.page);
        readConditions(ws, sh);
        if (failure)
            return failure;
        ReadHeaderPictures(d, ws, sh);
        return readDrawings(ws, sh);
    }

    // What a sheet holds beyond the limits refuses it before it is read.
    std::optional<Error> sheetLimits(pugi::xml_node ws)
    {
        if (auto e = tooMany(Child(ws, "cols"), "col", Limit::ColumnSpans))
            return e;
        // The two counters are fields and are not reset between sheets, so these limits hold for
        // the whole book: two sheets of 600 cells count as 1200.
        ForChildren(Child(ws, "sheetData"), "row", [&](pugi::xml_node r) {
            ForChildren(r, "c", [&](pugi::xml_node c) {
                ++cells;
                formulas += bool(Child(c, "f"));
            });
        });
        if (auto e = tooMany(cells, Limit::Cells))
            return e;
        if (auto e = tooMany(formulas, Limit::Formulas))
            return e;
        if (auto e = tooMany(Child(ws, "mergeCells"), "mergeCell", Limit::Merges))
            return e;
        for (const char* name : {"rowBreaks", "colBreaks"})
            if (auto e = tooMany(Child(ws, name), "brk", Limit::Breaks))
                return e;
        return tooManyConditions(ws);
    }

    static void readColumns(pugi::xml_node ws, Sheet& sh)
    {
        ForChildren(Child(ws, "cols"), "col", [&](pugi::xml_node c) {
            Sheet::ColSpan span;
            // The bounds are put in order here: `min` is brought into the sheet first and then
            // serves as the lower limit of `max`. So min 5 with max 3 gives the single column 5,
            // and a missing `max` means a span of one column.
            span.min = std::clamp(AttrInt(c, "min", 1), 1, kMaxCol);
            span.max = std::clamp(AttrInt(c, "max", span.min), span.min, kMaxCol);
            // A width of -1 stands for "not given" and is kept apart from 0, which is a real
            // width.
            span.info.width = std::clamp(AttrDouble(c, "width", -1), -1.0, 255.0);
            span.info.hidden = AttrBool(c, "hidden", false);
            span.info.style = AttrInt(c, "style", 0);
            sh.cols.push_back(span);
        });
    }

    void readRows(pugi::xml_node ws, Sheet& sh)
    {
        int lastRow = 0;
        ForChildren(Child(ws, "sheetData"), "row", [&](pugi::xml_node rowNode) {
            // A row may leave out its number and then follows the one before it: after row 5 it is
            // row 6, and at the start row 1.
            const int r = std::clamp(AttrInt(rowNode, "r", lastRow + 1), 1, kMaxRow);
            lastRow = r;
            RowInfo info;
            if (Attr(rowNode, "ht"))
                info.height = std::clamp(AttrDouble(rowNode, "ht", -1), 0.0, kMaxPoints);
            info.hidden = AttrBool(rowNode, "hidden", false);
            info.customHeight = AttrBool(rowNode, "customHeight", false);
            // The style number counts only if customFormat is set; otherwise the row's style stays
            // unset.
            if (AttrBool(rowNode, "customFormat", false))
                info.style = AttrInt(rowNode, "s", 0);
            // Only rows that say something of their own are stored. The test relies on RowInfo
            // starting with a negative height and style, meaning "not given".
            if (info.height >= 0 || info.hidden || info.style >= 0)
                sh.rowInfo[r] = info;
            int lastCol = 0;
            ForChildren(rowNode, "c", [&](pugi::xml_node c) {
                // The row number in the cell's reference is read but not used: the enclosing row
                // decides. A cell marked "B7" inside row 5 lands in row 5, column 2.
                int rr = r, cc = lastCol + 1;
                const QString ref = AttrText(c, "r");
                // A missing reference means the column after the previous cell. After a malformed
                // one `cc` is set again, so that nothing a failed parse may have left in it is
                // used.
                if (!ref.isEmpty() && !ParseCellRef(ref, rr, cc))
                    cc = lastCol + 1;
                // Cells past the last column are dropped without failing the book.
                if (cc > kMaxCol)
                    return;
                lastCol = cc;
                if (failure)
                    return;
                Cell cell;
                cell.style = AttrInt(c, "s", 0);
                cell.value = value(c);
                // A second cell at the same place replaces the first. The formula goes to its own
                // map, so a cell has both the result stored in the file and the formula behind it.
                sh.rows[r][cc] = cell;
                if (pugi::xml_node f = Child(c, "f"))
                    formula(sh, r, cc, f);
            });
        });
    }

    static void readMerges(pugi::xml_node ws, Sheet& sh)
    {
        ForChildren(Child(ws, "mergeCells"), "mergeCell", [&](pugi::xml_node m) {
            // Merges of one cell, such as "B2:B2", join nothing and are left out, as are
            // references that cannot be parsed.
            if (auto r = ParseAreaRef(AttrText(m, "ref")))
                if (r->r1 != r->r2 || r->c1 != r->c2)
                    sh.merges.push_back(*r);
        });
    }

    // ------------------------------------------------------------ conditional formats

    static std::optional<Error> tooManyConditions(const pugi::xml_node& ws)
    {
        long long rules = 0, ranges = 0;
        ForChildren(ws, "conditionalFormatting", [&](pugi::xml_node cf) {
            const long long n = countChildren(cf, "cfRule");
            const char* sqref = Attr(cf, "sqref").value();
            rules += n;
            // Ranges are separated by spaces, so there is one more range than spaces: "A1:A5 C1"
            // holds 2, and with 3 rules in the block that adds 6.
            ranges += n * (std::count(sqref, sqref + std::strlen(sqref), ' ') + 1);  // each rule keeps them all
        });
        if (auto e = tooMany(rules, Limit::CondRules))
            return e;
        return tooMany(ranges, Limit::CondRanges);
    }

    void readConditions(const pugi::xml_node& ws, Sheet& sh)
    {
        static const std::pair<const char*, CondRule::Type> types[] = {
            {"cellIs", CondRule::CellIs},
            {"expression", CondRule::Expression},
            {"containsText", CondRule::ContainsText},
            {"notContainsText", CondRule::NotContainsText},
            {"beginsWith", CondRule::BeginsWith},
            {"endsWith", CondRule::EndsWith},
            {"top10", CondRule::Top10},
            {"aboveAverage", CondRule::AboveAverage},
            {"duplicateValues", CondRule::DuplicateValues},
            {"uniqueValues", CondRule::UniqueValues},
            {"containsBlanks", CondRule::ContainsBlanks},
            {"notContainsBlanks", CondRule::NotContainsBlanks},
            {"containsErrors", CondRule::ContainsErrors},
            {"notContainsErrors", CondRule::NotContainsErrors},
            {"timePeriod", CondRule::TimePeriod}};
        static const std::pair<const char*, CondRule::Op> ops[] = {{"equal", CondRule::Equal},
                                                                   {"notEqual", CondRule::NotEqual},
                                                                   {"greaterThan", CondRule::Greater},
                                                                   {"lessThan", CondRule::Less},
                                                                   {"greaterThanOrEqual", CondRule::GreaterOrEqual},
                                                                   {"lessThanOrEqual", CondRule::LessOrEqual},
                                                                   {"between", CondRule::Between},
                                                                   {"notBetween", CondRule::NotBetween}};
        ForChildren(ws, "conditionalFormatting", [&](pugi::xml_node cf) {
            std::vector<Range> ranges;
            // A reference that cannot be parsed is skipped; the block is dropped only when none of
            // its ranges is left.
            for (const QString& ref : AttrText(cf, "sqref").split(u' ', Qt::SkipEmptyParts))
                if (auto r = ParseAreaRef(ref))
                    ranges.push_back(*r);
            if (ranges.empty())
                return;
            ForChildren(cf, "cfRule", [&](pugi::xml_node rule) {
                // Colour scales, data bars and icon sets are taken here and need no further
                // reading, as they have no dxf and would be dropped by the test at the end.
                if (ReadRuleLook(d, rule, ranges, sh))
                    return;
                CondRule r;
                r.ranges = ranges;
                const QString type = AttrText(rule, "type"), op = AttrText(rule, "operator");
                for (const auto& [name, t] : types)
                    if (type == QLatin1String(name))
                        r.type = t;
                for (const auto& [name, o] : ops)
                    if (op == QLatin1String(name))
                        r.op = o;
                // The position of the rule's look in styles.dxfs; -1 when it has none.
                r.dxf = AttrInt(rule, "dxfId", -1);
                r.priority = AttrInt(rule, "priority", 0);
                r.stopIfTrue = AttrBool(rule, "stopIfTrue", false);
                r.text = AttrText(rule, "text");
                // The fallbacks here and for aboveAverage are the format's meaning of a missing
                // attribute: a plain top10 rule takes ten items, and a plain aboveAverage rule
                // looks above the average, not below.
                r.rank = AttrInt(rule, "rank", 10);
                r.percent = AttrBool(rule, "percent", false);
                r.bottom = AttrBool(rule, "bottom", false);
                r.aboveAverage = AttrBool(rule, "aboveAverage", true);
                r.equalAverage = AttrBool(rule, "equalAverage", false);
                r.stdDev = AttrInt(rule, "stdDev", 0);
                r.timePeriod = AttrText(rule, "timePeriod");
                ForChildren(rule, "formula", [&](pugi::xml_node f) { r.formulas << formulaText(f).trimmed(); });
                // Rules of an unknown kind or without a look have nothing to show and are dropped.
                // The formulas must be collected before this, as `r` is moved from.
                if (r.type != CondRule::Other && r.dxf >= 0)
                    sh.condRules.push_back(std::move(r));
            });
        });
        // A lower priority number comes first. The sort is stable, so rules with equal numbers
        // keep the order of the file: priorities 3, 1, 3 become 1 and then the two 3s as they
        // stood.
        std::stable_sort(sh.condRules.begin(), sh.condRules.end(),
                         [](const CondRule& a, const CondRule& b) { return a.priority < b.priority; });
        std::stable_sort(sh.ruleLooks.begin(), sh.ruleLooks.end(),
                         [](const RuleLook& a, const RuleLook& b) { return a.priority < b.priority; });
    }

    // ------------------------------------------------------------ drawings

    static constexpr double kEmuPerPt = 12700;

    static double Emu(const pugi::xml_node& n, const char* name = nullptr)
    {
        // Reads the named attribute, or the element's own text when no name is given, and turns
        // EMU into points. An inch has 914400 EMU and 72 points, so 25400 gives 2 points. The
        // clamp bounds absurd values before they enter the layout.
        const long long v = name ? Attr(n, name).as_llong(0) : n.text().as_llong(0);
        return double(std::clamp<long long>(v, -(1LL << 40), 1LL << 40)) / kEmuPerPt;
    }

    static Anchor Corner(const pugi::xml_node& n)
    {
        Anchor a;
        // The file counts columns and rows from 0 and the rest of the reader from 1, so 0 becomes
        // 1. Clamping before the addition keeps the result within the sheet.
        a.col = std::clamp(Child(n, "col").text().as_int(0), 0, kMaxCol - 1) + 1;
        a.row = std::clamp(Child(n, "row").text().as_int(0), 0, kMaxRow - 1) + 1;
        a.dx = std::max(0.0, Emu(Child(n, "colOff")));
        a.dy = std::max(0.0, Emu(Child(n, "rowOff")));
        return a;
    }

    // Crop, turn and mirroring of a picture, as its drawing gives them.
    static void pictureLook(const pugi::xml_node& p, Picture& pic)
    {
        const pugi::xml_node crop = Child(Child(p, "blipFill"), "srcRect");
        // Crops are given in thousandths of a per cent, so 25000 becomes a share of 0.25. Negative
        // shares are allowed and put the edge outside the picture. Without the element they are 0.
        auto share = [&](const char* side) { return std::clamp(AttrDouble(crop, side, 0) / 100000, -10.0, 1.0); };
        pic.cropLeft = share("l");
        pic.cropTop = share("t");
        pic.cropRight = share("r");
        pic.cropBottom = share("b");
        const pugi::xml_node xfrm = Child(Child(p, "spPr"), "xfrm");
        // Turns are given in 60000ths of a degree: 5400000 is 90, and 27000000 is 450, reduced to
        // 90. fmod keeps the sign, so a turn the other way stays negative.
        pic.rotation = std::fmod(AttrDouble(xfrm, "rot", 0) / 60000, 360);
        pic.flipH = AttrBool(xfrm, "flipH", false);
        pic.flipV = AttrBool(xfrm, "flipV", false);
    }

    // Goes from the sheet's drawing element by its relationship to the drawing part, and then
    // through its anchors. Unreadable relationships of the sheet fail the book, while trouble with
    // the drawing itself only adds to unprintedDrawings.
    std::optional<Error> readDrawings(const pugi::xml_node& ws, Sheet& sh)
    {
        pugi::xml_node drawing = Child(ws, "drawing");
        if (!drawing)
            return std::nullopt;
        std::vector<Relationship> rels;
        if (auto e = d.relationships(sh.partName, rels))
            return e;
        QString part;
        for (const Relationship& r : rels)
            if (r.id == AttrText(drawing, "id") && !r.external)
                part = r.target;
        pugi::xml_document* doc = nullptr;
        // A drawing that cannot be read leaves the cells printable.
        if (part.isEmpty() || !d.part(part) || d.load(part, doc)) {
            ++sh.unprintedDrawings;
            return std::nullopt;
        }
        std::vector<Relationship> media;
        // Unreadable relationships of the drawing are treated as none: pictures then find no data
        // and are counted as unprinted, while shapes can still be read.
        if (d.relationships(part, media))
            media.clear();
        long long anchors = 0;
        for (pugi::xml_node a = doc->document_element().first_child(); a; a = a.next_sibling())
            anchors += a.type() == pugi::node_element;
        if (auto e = tooMany(anchors, Limit::Pictures))
            return e;
        for (pugi::xml_node a = doc->document_element().first_child(); a; a = a.next_sibling()) {
            if (a.type() != pugi::node_element)
                continue;
            std::optional<Picture> pic = AnchorFrame(a);
            if (!pic)
                continue;
            // The frame is stored whatever the anchor turns out to hold. It has to be copied
            // before the picture branch, which moves `*pic` away.
            sh.frames.push_back(*pic);
            if (pugi::xml_node p = Child(a, "pic")) {
                if (auto e = readPicture(p, media, std::move(*pic), sh))
                    return e;
            } else {
                readOtherDrawing(a, media, *pic, sh);
            }
        }
        d.docs.erase(part);  // the part is kept as it is
        return std::nullopt;
    }

    // Where an anchor puts what it holds; none for what is no anchor.
    static std::optional<Picture> AnchorFrame(const pugi::xml_node& a)
    {
        Picture pic;
        // The anchors differ in what fixes the place: two corners, one corner with a size, or a
        // point with a size. Corners are cells with offsets in points.
        if (Is(a, "twoCellAnchor")) {
            pic.kind = Picture::TwoCell;
            pic.from = Corner(Child(a, "from"));
            pic.to = Corner(Child(a, "to"));
        } else if (Is(a, "oneCellAnchor")) {
            pic.kind = Picture::OneCell;
            pic.from = Corner(Child(a, "from"));
        } else if (Is(a, "absoluteAnchor")) {
            pic.kind = Picture::Absolute;
            pic.x = Emu(Child(a, "pos"), "x");
            pic.y = Emu(Child(a, "pos"), "y");
        } else {
            return std::nullopt;
        }
        // The size is taken when the anchor has one of its own; negative sizes become 0.
        if (pugi::xml_node ext = Child(a, "ext")) {
            pic.width = std::max(0.0, Emu(ext, "cx"));
            pic.height = std::max(0.0, Emu(ext, "cy"));
        }
        return pic;
    }

    // Shapes and groups are drawn, and charts; controls are not.
    void readOtherDrawing(const pugi::xml_node& a, const std::vector<Relationship>& media, const Picture& frame,
                          Sheet& sh)
    {
        pugi::xml_node shape = Child(a, "sp");
        if (!shape)
            shape = Child(a, "cxnSp");
        if (!shape)
            shape = Child(a, "grpSp");
        // Each step of the chain gives a null node if its element is absent, so one test of
        // `chart` at the end covers the whole path.
        const pugi::xml_node chart = Child(Child(Child(Child(a, "graphicFrame"), "graphic"), "graphicData"), "chart");
        if (shape) {
            ReadShape(d, shape, frame, sh);
        } else if (chart) {
            QString target;
            for (const Relationship& r : media)
                if (r.id == AttrText(chart, "id") && !r.external)
                    target = r.target;
            ReadChart(d, target, frame, sh);
        } else {
            // What is neither a shape nor a chart is counted, so that the omission can be told to
            // the user.
            ++sh.unprintedDrawings;
        }
    }

    // A PNG or JPEG picture in its frame; other kinds are not drawn.
    std::optional<Error> readPicture(const pugi::xml_node& p, const std::vector<Relationship>& media, Picture pic,
                                     Sheet& sh)
    {
        const QString id = AttrText(Child(Child(p, "blipFill"), "blip"), "embed");
        const Part* data = nullptr;
        for (const Relationship& r : media)
            if (r.id == id && !r.external)
                data = d.part(r.target);
        // The size test also guards the reading of the first two bytes below.
        if (!data || data->data.size() < 8) {
            ++sh.unprintedDrawings;
            return std::nullopt;
        }
        pic.data = data->data;
        pictureLook(p, pic);
        // The kind is told by the leading bytes, not by the part's name or its declared content
        // type: FF D8 opens a JPEG, and 89 followed by "PNG" opens a PNG.
        pic.jpeg = uchar(pic.data[0]) == 0xFF && uchar(pic.data[1]) == 0xD8;
        const bool png = pic.data.startsWith("\x89PNG");
        if (!pic.jpeg && !png) {
            ++sh.unprintedDrawings;  // EMF, WMF, GIF and the like
            return std::nullopt;
        }
        // Each anchor is drawn from its own decoded copy.
        pictureBytes += PictureBytes(pic.data, pic.jpeg);
        // The sum covers the whole book and counts pictures as decoded, since a small compressed
        // file can unfold into a very large image.
        if (auto e = tooMany(pictureBytes, Limit::PictureBytes))
            return e;
        sh.pictures.push_back(std::move(pic));
        return std::nullopt;
    }

    // A formula's text; a longer one than spreadsheets take fails the reading.
    QString formulaText(const pugi::xml_node& f)
    {
        // The text is returned even when it is too long; the caller finds out only by testing
        // `failure` after its walk.
        QString text = NodeText(f);
        if (text.size() > MaxOf(Limit::FormulaLength))
            failure = Error{LimitMessage(Limit::FormulaLength)};
        return text;
    }

    void formula(Sheet& sh, int r, int c, const pugi::xml_node& f)
    {
        CellFormula cf;
        const QString t = AttrText(f, "t");
        cf.text = formulaText(f);
        // An absent type means an ordinary formula. Kinds not named here, such as data tables, are
        // kept as Other.
        cf.kind = t == QLatin1String("shared")                  ? CellFormula::Shared
                  : t == QLatin1String("array")                 ? CellFormula::Array
                  : t.isEmpty() || t == QLatin1String("normal") ? CellFormula::Normal
                                                                : CellFormula::Other;
        if (cf.kind == CellFormula::Array)
            cf.ref = AttrText(f, "ref");
        if (cf.kind == CellFormula::Shared) {
            cf.sharedIndex = AttrInt(f, "si", -1);
            if (cf.sharedIndex < 0)
                return;
            // In a shared group one cell carries the text and the others only the index. If B2 has
            // "A2*2" with si 0 and B3 has si 0 alone, both are stored in sh.formulas, and the text
            // with its home cell, row 2 and column 2, goes under index 0.
            if (!cf.text.isEmpty())
                sh.sharedFormulas.emplace(cf.sharedIndex, SharedFormula{r, c, cf.text});
        } else if (cf.text.isEmpty()) {
            return;
        }
        sh.formulas[{r, c}] = cf;
    }

    CellValue value(const pugi::xml_node& c)
    {
        CellValue v;
        const QString t = AttrText(c, "t");
        pugi::xml_node vn = Child(c, "v");
        // Tested before the absence of "v", because an inline string keeps its text in an "is"
        // element and has no "v".
        if (t == QLatin1String("inlineStr")) {
            v.kind = CellValue::Text;
            richText(Child(c, "is"), v.text, v.runs);
        } else if (!vn) {
            return v;
        } else if (t == QLatin1String("s")) {
            const int i = vn.text().as_int(-1);
            // An index outside the table, or any index when the book has no string table, leaves
            // the cell empty instead of failing.
            if (i >= 0 && i < int(shared.size())) {
                v.kind = CellValue::Text;
                v.text = shared[i];
                v.runs = sharedRich[i];
            }
        } else if (t == QLatin1String("str") || t == QLatin1String("d")) {  // a date as ISO text; rarely written
            v.kind = CellValue::Text;
            v.text = NodeText(vn);
        } else if (t == QLatin1String("b")) {
            v.kind = CellValue::Bool;
            v.number = vn.text().as_int(0) ? 1 : 0;
        } else if (t == QLatin1String("e")) {
            v.kind = CellValue::ErrorValue;
            v.text = NodeText(vn);
        } else {
            // This branch takes cells with no type as well as those marked as numbers. Content
            // that is not a number leaves the value empty.
            if (const auto x = ReadNumber(vn.child_value())) {
                v.kind = CellValue::Number;
                v.number = *x;
            }
        }
        return v;
    }
};

}  // namespace

Result<std::unique_ptr<Workbook>> Workbook::fromBytes(const QByteArray& package, const QString& fileName)
{
    std::unique_ptr<Workbook> wb(new Workbook);
    wb->fileName_ = fileName;
    // A package past its size limit keeps its own message, since calling it "not an Excel book"
    // would mislead the user.
    if (auto e = ReadPackage(package, wb->d_->parts))
        return e->message.startsWith(kMsgTooLarge)
                   ? *e
                   : Error{QStringLiteral("Файл не является книгой Excel: %1").arg(e->message)};
    // Styles and names are filled through references while still held here, and are handed to the
    // workbook only once the whole reading has succeeded.
    auto styles = std::make_shared<Styles>();
    auto names = std::make_shared<std::vector<DefinedName>>();
    // The values go to the Reader's fields in their order of declaration: the two empty braces are
    // sharedRich and shared, and the counters and `failure` keep their own initial values. A field
    // added or moved in Reader must be matched here.
    Reader reader{*wb->d_, *styles, wb->sheets_, *names, wb->active_, {}, {}};
    const std::optional<Error> e = reader.run();
    // What is read is in the plain data now: the parts' trees go, a save makes them again.
    wb->d_->docs.clear();
    // On an error the half-filled workbook is destroyed with `wb`, so the caller gets the message
    // and no partial book.
    if (e)
        return *e;
    wb->styles_ = std::move(styles);
    wb->names_ = std::move(names);
    return wb;
}

Result<std::unique_ptr<Workbook>> Workbook::open(const QString& path)
{
    RegularFile f;  // a FIFO of that name is refused, not waited on
    if (const auto why = f.open(NativePathOf(path)))
        return Error{QStringLiteral("Не удалось открыть файл «%1»: %2").arg(path, *why)};
    // The size is checked before the bytes are read, so that an oversized file takes no memory.
    if (f.size() > MaxOf(Limit::PackageBytes))
        return Error{QStringLiteral("Файл «%1» слишком велик для книги").arg(path)};
    QByteArray bytes;
    if (const auto why = f.read(f.size(), bytes))
        return Error{QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(path, *why)};
    auto r = fromBytes(bytes, QFileInfo(path).fileName());
    // The error is given the bare file name in front, while errors of opening and reading name the
    // full path.
    if (!r.ok())
        return Error{QStringLiteral("«%1»: %2").arg(QFileInfo(path).fileName(), r.error().message)};
    return r;
}

}  // namespace xlsx
