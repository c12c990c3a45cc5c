// Pictures of a sheet's headers and footers (&G): a VML drawing of one shape per
// place, "LH" for the left of the header to "RF" for the right of the footer, with
// "FIRST" or "EVEN" after it for those pages.
#include "report/xlsx/WorkbookImpl.h"

#include <QRegularExpression>

namespace xlsx {

namespace {

// A length of a VML style ("120pt", "1.5in", "40px", "2cm") in points; 0 when unknown.
double StyleLength(const QString& style, const char* property)
{
    static const QRegularExpression length(QStringLiteral("^\\s*([0-9.]+)\\s*(pt|in|px|cm|mm)?\\s*$"));
    for (const QString& decl : style.split(u';')) {
        const QString name = decl.section(u':', 0, 0).trimmed();
        if (name.compare(QLatin1String(property), Qt::CaseInsensitive) != 0)
            continue;
        const auto m = length.match(decl.section(u':', 1));
        if (!m.hasMatch())
            return 0;
        const double v = m.captured(1).toDouble();
        const QString unit = m.captured(2);
        const double pt = unit == QLatin1String("in")   ? v * 72
                          : unit == QLatin1String("px") ? v * 0.75
                          : unit == QLatin1String("cm") ? v * 72 / 2.54
                          : unit == QLatin1String("mm") ? v * 72 / 25.4
                                                        : v;
        return std::clamp(pt, 0.0, 2000.0);
    }
    return 0;
}

}  // namespace

void ReadHeaderPictures(Workbook::Impl& d, const pugi::xml_node& ws, Sheet& sh)
{
    const pugi::xml_node hf = Child(ws, "legacyDrawingHF");
    if (!hf)
        return;
    std::vector<Relationship> rels;
    if (d.relationships(sh.partName, rels))
        return;
    QString part;
    for (const Relationship& r : rels)
        if (r.id == AttrText(hf, "id") && !r.external)
            part = r.target;
    pugi::xml_document* doc = nullptr;
    if (part.isEmpty() || !d.part(part) || d.load(part, doc)) {
        ++sh.unprintedDrawings;
        return;
    }
    std::vector<Relationship> media;
    if (d.relationships(part, media))
        media.clear();
    ForChildren(doc->document_element(), "shape", [&](pugi::xml_node shape) {
        const QString place = AttrText(shape, "id").toUpper();
        static const QRegularExpression places(QStringLiteral("^[LCR][HF](FIRST|EVEN)?$"));
        if (!places.match(place).hasMatch())
            return;
        const QString id = AttrText(Child(shape, "imagedata"), "relid");
        const Part* data = nullptr;
        for (const Relationship& r : media)
            if (r.id == id && !r.external)
                data = d.part(r.target);
        Picture pic;
        pic.kind = Picture::Absolute;
        const QString style = AttrText(shape, "style");
        pic.width = StyleLength(style, "width");
        pic.height = StyleLength(style, "height");
        if (!data || data->data.size() < 8 || pic.width <= 0 || pic.height <= 0) {
            ++sh.unprintedDrawings;
            return;
        }
        pic.data = data->data;
        pic.jpeg = uchar(pic.data[0]) == 0xFF && uchar(pic.data[1]) == 0xD8;
        if (!pic.jpeg && !pic.data.startsWith("\x89PNG")) {
            ++sh.unprintedDrawings;  // EMF, WMF, GIF and the like
            return;
        }
        sh.headerPictures.emplace_back(place, std::move(pic));
    });
    d.docs.erase(part);  // the part is kept as it is
}

}  // namespace xlsx
