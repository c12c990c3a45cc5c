#include "report/pdf/PdfRender.h"

#include <cairo-pdf.h>

#include "base/WholeFile.h"
#include "report/pdf/PdfFinish.h"
#include "report/pdf/PdfRenderPrivate.h"
#include "report/pdf/ReportFonts.h"

namespace pdf {

using namespace xlsx;

namespace {

cairo_status_t AppendToBuffer(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
    return CAIRO_STATUS_SUCCESS;
}

// Text is laid out for the scale it is drawn at; where the page lies on the paper
// changes nothing in it. Every change of the context has pango lay all text out
// anew, so the layouts of one page stay good for the next of the same scale.
void LayOutAtScale(PangoContext* ctx, double scale)
{
    const PangoMatrix want{scale, 0, 0, scale, 0, 0};
    const PangoMatrix* now = pango_context_get_matrix(ctx);
    if (!now || now->xx != want.xx || now->xy != want.xy || now->yx != want.yx || now->yy != want.yy ||
        now->x0 != want.x0 || now->y0 != want.y0)
        pango_context_set_matrix(ctx, &want);
}

// The context the pages lay their texts out with: the PDF surface's font options over
// ours, so that the plan measures with the very fonts the pages draw with.
Owned<PangoContext> PageContext(cairo_t* cr, const FontUse& fonts)
{
    Owned<PangoContext> ctx = NewContext(fonts);
    pango_cairo_update_context(cr, ctx.get());
    return ctx;
}

std::vector<PagePlan> PlanPagesWith(const Workbook& wb, FontUse& fonts)
{
    const Owned<cairo_surface_t> nowhere(cairo_pdf_surface_create_for_stream(nullptr, nullptr, 595, 842));
    const Owned<cairo_t> cr(cairo_create(nowhere.get()));
    const Owned<PangoContext> ctx = PageContext(cr.get(), fonts);
    LaidTexts laid;
    TextLayouts texts{ctx.get(), fonts, laid};
    const Plan plan = PlanAll(wb, texts);
    std::vector<PagePlan> out;
    if (plan.pages > kMaxPages)
        return out;
    for (const Job& j : plan.jobs)
        for (const auto& [rb, cb] : j.pages.order)
            out.push_back({j.sheet, j.pages.rowBands[rb].first, j.pages.rowBands[rb].second, j.pages.colBands[cb].first,
                           j.pages.colBands[cb].second, j.pages.paperW, j.pages.paperH, j.pages.scale});
    return out;
}

// The length of a page's band of columns (or rows), with the title columns (rows)
// that print before it.
double Span(const std::vector<double>& edges, std::pair<int, int> band, std::pair<int, int> titles)
{
    double size = edges[band.second + 1] - edges[band.first];
    if (TitlesBefore(titles, band.first) && titles.second + 1 < int(edges.size()))
        size += edges[titles.second + 1] - edges[titles.first];
    return size;
}

// Where on the paper a page's cells start: inside the margins, centred when asked.
std::pair<double, double> PageCorner(const Sheet& sh, const SheetPages& sp, int rb, int cb)
{
    const PageSetup& p = sh.page;
    const Geometry& g = sp.geo;
    const double contentW = Span(g.colX, sp.colBands[cb], sh.titleCols) * sp.scale;
    const double contentH = Span(g.rowY, sp.rowBands[rb], sh.titleRows) * sp.scale;
    double x0 = p.left * kPtPerInch, y0 = p.top * kPtPerInch;
    if (p.hCentered)
        x0 += std::max(0.0, (sp.paperW - (p.left + p.right) * kPtPerInch - contentW) / 2);
    if (p.vCentered)
        y0 += std::max(0.0, (sp.paperH - (p.top + p.bottom) * kPtPerInch - contentH) / 2);
    return {x0, y0};
}

// Which page of the document one is, of how many.
struct PageNumber {
    int no = 0, total = 0;
};

// The k-th page of a sheet: its cells at the sheet's scale, then its header and
// footer at the paper's.
void PrintPage(Painter& painter, cairo_surface_t* surface, const Sheet& sh, const SheetPages& sp, size_t k,
               PageNumber n, const RenderOptions& options)
{
    cairo_t* cr = painter.cr;
    const PageSetup& p = sh.page;
    cairo_pdf_surface_set_size(surface, sp.paperW, sp.paperH);
    const auto [rb, cb] = sp.order[k];
    const auto [x0, y0] = PageCorner(sh, sp, rb, cb);
    cairo_save(cr);
    cairo_translate(cr, x0, y0);
    cairo_scale(cr, sp.scale, sp.scale);
    LayOutAtScale(painter.ctx, sp.scale);
    painter.page(sp, rb, cb);
    cairo_restore(cr);
    LayOutAtScale(painter.ctx, 1);

    const bool first = k == 0 && p.differentFirst;
    const bool even = p.differentOddEven && n.no % 2 == 0;
    const HfContext hctx{n.no, n.total, sh.name, painter.wb.fileName(), options.now};
    const double hfScale = p.headerFooterScaled ? sp.scale : 1;
    const HfPage hfPage{&sh, first ? QStringLiteral("FIRST") : even ? QStringLiteral("EVEN") : QString(), hfScale};
    painter.headerFooter(first  ? p.firstHeader
                         : even ? p.evenHeader
                                : p.oddHeader,
                         true, p, sp.paperW, sp.paperH, hctx, hfPage);
    painter.headerFooter(first  ? p.firstFooter
                         : even ? p.evenFooter
                                : p.oddFooter,
                         false, p, sp.paperW, sp.paperH, hctx, hfPage);
    cairo_show_page(cr);
}

// The plan's refusals, or nothing when it prints.
std::optional<Error> Unprintable(const Plan& plan)
{
    // A cell at the sheet's far corner would otherwise make a million empty pages.
    if (plan.pages > kMaxPages)
        return Error{QStringLiteral("Книга дала бы больше %1 страниц: столько не печатается").arg(kMaxPages)};
    if (plan.jobs.empty())
        return Error{QStringLiteral("В книге нет видимых листов с данными для печати")};
    return std::nullopt;
}

void SetMetadata(cairo_surface_t* surface, const RenderOptions& options)
{
    const QString title = options.documentTitle.isEmpty() ? options.outlineTitle : options.documentTitle;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "orglist");
    const QByteArray stamp = options.now.toUTC().toString(Qt::ISODate).toUtf8();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, stamp.constData());
}

// The outline: the title, and under it each sheet at its first page.
void AddOutline(cairo_surface_t* surface, const Workbook& wb, const Plan& plan, const std::vector<int>& firstPages,
                const RenderOptions& options)
{
    const int top = cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT,
                                                  options.outlineTitle.toUtf8().constData(), "page=1",
                                                  CAIRO_PDF_OUTLINE_FLAG_OPEN);
    for (size_t i = 0; i < plan.jobs.size(); ++i) {
        const QByteArray link = "page=" + QByteArray::number(firstPages[i]);
        cairo_pdf_surface_add_outline(surface, top, wb.sheets()[plan.jobs[i].sheet].name.toUtf8().constData(),
                                      link.constData(), cairo_pdf_outline_flags_t(0));
    }
}

Result<QByteArray> RenderPdfWith(const Workbook& wb, const RenderOptions& options, QStringList* warnings,
                                 FontUse& fonts)
{
    // The surface first, its page size set page by page, for the plan's context.
    QByteArray raw;
    Owned<cairo_surface_t> ownedSurface(cairo_pdf_surface_create_for_stream(AppendToBuffer, &raw, 595, 842));
    cairo_surface_t* surface = ownedSurface.get();
    Owned<cairo_t> ownedCr(cairo_create(surface));
    // The thread's kept context is as a new one would be: every PDF surface gives the
    // same font options, and each report ends at the scale it started at.
    Owned<PangoContext> ownedCtx;
    LaidTexts ownLaid;
    ThreadLayouts::Kept* kept = ThreadLayouts::of(fonts.fixed);
    if (kept && !kept->ctx)
        kept->ctx = PageContext(ownedCr.get(), fonts);
    else if (!kept)
        ownedCtx = PageContext(ownedCr.get(), fonts);
    PangoContext* ctx = kept ? kept->ctx.get() : ownedCtx.get();
    LayOutAtScale(ctx, 1);
    TextLayouts texts{ctx, fonts, kept ? kept->laid : ownLaid};
    const Plan plan = PlanAll(wb, texts);
    if (auto refused = Unprintable(plan))
        return *refused;
    if (warnings)
        for (const Job& j : plan.jobs)
            if (const int n = wb.sheets()[j.sheet].unprintedDrawings)
                warnings->append(QStringLiteral("Лист «%1»: диаграммы, фигуры и другие рисунки не печатаются (%2)")
                                     .arg(wb.sheets()[j.sheet].name)
                                     .arg(n));
    SetMetadata(surface, options);

    const FormulaEvaluator evaluate = options.evaluate ? options.evaluate : RuleEvaluator(options.now);
    Painter painter{ownedCr.get(), ctx, texts, wb, wb.styles(), plan.mdw, evaluate, {}, {}, {}, {}};
    PageNumber n{0, int(plan.pages)};
    std::vector<int> firstPages;
    for (const Job& j : plan.jobs) {
        firstPages.push_back(n.no + 1);
        for (size_t k = 0; k < j.pages.order.size(); ++k) {
            ++n.no;
            PrintPage(painter, surface, wb.sheets()[j.sheet], j.pages, k, n, options);
        }
    }
    if (warnings)
        for (const auto& [sheet, count] : painter.unreadablePictures)
            warnings->append(QStringLiteral("Лист «%1»: рисунки, которые не удалось прочитать, не печатаются (%2)")
                                 .arg(wb.sheets()[sheet].name)
                                 .arg(count));
    AddOutline(surface, wb, plan, firstPages, options);

    ownedCr.reset();  // before the surface is finished
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    ownedSurface.reset();
    if (status != CAIRO_STATUS_SUCCESS)
        return Error{
            QStringLiteral("Ошибка построения PDF: %1").arg(QString::fromUtf8(cairo_status_to_string(status)))};
    // A cairo whose file layout the finisher does not know still gave a whole PDF:
    // printed without the outline shown is better than not printed.
    auto finished = pdf::Finish(raw);
    return finished.ok() ? finished : Result<QByteArray>(std::move(raw));
}

thread_local ThreadLayouts* threadLayouts = nullptr;  // not a thread_local object: see ThreadLayouts

}  // namespace

ThreadLayouts::ThreadLayouts() : kept_(std::make_unique<Kept[]>(2))
{
    if (!threadLayouts)
        threadLayouts = this;
}

ThreadLayouts::~ThreadLayouts()
{
    if (threadLayouts == this)
        threadLayouts = nullptr;
}

ThreadLayouts::Kept* ThreadLayouts::of(bool fixed)
{
    return threadLayouts ? &threadLayouts->kept_[fixed ? 1 : 0] : nullptr;
}

// Lays out with the fixed fonts when they are preferred and have every family the
// workbook asks for; otherwise again with the system's.
template <class F>
auto WithReportFonts(F layOut)
{
    if (ReportFontsPreferred()) {
        FontUse fixed{.fixed = true};
        auto out = layOut(fixed);
        if (!fixed.familyMissing)
            return out;
    }
    FontUse system;
    return layOut(system);
}

std::vector<PagePlan> PlanPages(const Workbook& wb)
{
    return WithReportFonts([&](FontUse& fonts) { return PlanPagesWith(wb, fonts); });
}

Result<QByteArray> RenderPdf(const Workbook& wb, const RenderOptions& options, QStringList* warnings)
{
    QStringList told;  // from the attempt that is kept
    auto out = WithReportFonts([&](FontUse& fonts) {
        told.clear();
        auto pdf = RenderPdfWith(wb, options, warnings ? &told : nullptr, fonts);
        // Kept layouts only of families the fixed fonts have: one that lacks them must
        // tell its report so, whichever report laid it out first.
        if (fonts.familyMissing)
            if (ThreadLayouts::Kept* kept = ThreadLayouts::of(fonts.fixed))
                kept->laid.layouts.clear();
        return pdf;
    });
    if (warnings)
        *warnings += told;
    return out;
}

std::optional<Error> WritePdf(const Workbook& wb, const QString& path, const RenderOptions& options,
                              QStringList* warnings)
{
    auto bytes = RenderPdf(wb, options, warnings);
    if (!bytes.ok())
        return bytes.error();
    return WriteWholeFile(path, *bytes);
}

}  // namespace pdf
