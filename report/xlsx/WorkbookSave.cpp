// Saving a workbook: its parts as read, the changed ones written again.
#include "report/xlsx/Workbook.h"
#include "report/xlsx/WorkbookImpl.h"

#include "base/WholeFile.h"

#include <algorithm>
#include <cstring>

namespace xlsx {

// ---------------------------------------------------------------- saving

namespace {

struct StringWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

QByteArray Serialize(const pugi::xml_document& doc)
{
    StringWriter w;
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration);
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") + w.out;
}

// Edits the part named `name` (without case) where `edit` says it changed it.
template <class Edit>
std::optional<Error> EditXml(std::vector<Part>& parts, const QString& name, Edit edit)
{
    for (Part& p : parts) {
        if (p.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        pugi::xml_document doc;
        if (auto e = ParsePart(p, doc))
            return e;
        if (edit(doc))
            p.data = Serialize(doc);
    }
    return std::nullopt;
}

// Removes the children `drop` chooses; whether it removed any.
template <class Drop>
bool RemoveChildren(pugi::xml_node parent, Drop drop)
{
    bool edited = false;
    for (pugi::xml_node o = parent.first_child(); o;) {
        pugi::xml_node next = o.next_sibling();
        if (drop(o)) {
            parent.remove_child(o);
            edited = true;
        }
        o = next;
    }
    return edited;
}

// A template saved as a workbook says so in its content type; a dropped calculation
// chain leaves the list of parts.
std::optional<Error> EditContentTypes(std::vector<Part>& parts, const QString& droppedChain)
{
    return EditXml(parts, QStringLiteral("[Content_Types].xml"), [&](pugi::xml_document& doc) {
        bool edited = false;
        for (pugi::xml_node o = doc.document_element().first_child(); o;) {
            pugi::xml_node next = o.next_sibling();
            const QString ct = AttrText(o, "ContentType");
            const QString part = AttrText(o, "PartName");
            if (!droppedChain.isEmpty() && part.mid(1).compare(droppedChain, Qt::CaseInsensitive) == 0) {
                doc.document_element().remove_child(o);
                edited = true;
            } else if (ct == QLatin1String(kCtTemplate) || ct == QLatin1String(kCtTemplateMacro)) {
                Attr(o, "ContentType").set_value(kCtWorkbook);
                edited = true;
            }
            o = next;
        }
        return edited;
    });
}

// The calculation chain goes, and the workbook's relationship to it.
std::optional<Error> DropCalcChain(std::vector<Part>& parts, const QString& calcChain, const QString& workbookPart)
{
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const Part& p) { return p.name == calcChain; }),
                parts.end());
    return EditXml(parts, RelsPartOf(workbookPart), [&](pugi::xml_document& doc) {
        return RemoveChildren(doc.document_element(), [](pugi::xml_node r) {
            return AttrText(r, "Type").endsWith(QLatin1String("/calcChain"));
        });
    });
}

}  // namespace

Result<QByteArray> Workbook::saveBytes() const
{
    std::vector<Part> parts = d_->parts;
    const QString calcChain = [&] {
        for (const Part& p : parts)
            if (p.name.endsWith(QLatin1String("calcChain.xml"), Qt::CaseInsensitive))
                return p.name;
        return QString();
    }();
    std::map<QString, pugi::xml_document> docs;
    std::set<QString> changed;
    bool formulasOverwritten = false;
    if (auto e = ApplyEdits(*d_, sheets_, docs, changed, formulasOverwritten))
        return *e;
    // Formulas overwritten make the file's order of calculation wrong.
    const bool dropCalcChain = formulasOverwritten && !calcChain.isEmpty();
    for (Part& p : parts) {
        if (changed.contains(p.name))
            p.data = Serialize(docs.at(p.name));
    }
    docs.clear();
    if (auto e = EditContentTypes(parts, dropCalcChain ? calcChain : QString()))
        return *e;
    if (dropCalcChain)
        if (auto e = DropCalcChain(parts, calcChain, d_->workbookPart))
            return *e;
    // [Content_Types].xml first, as readers expect.
    std::stable_partition(parts.begin(), parts.end(),
                          [](const Part& p) { return p.name == QLatin1String("[Content_Types].xml"); });
    QByteArray out;
    if (auto err = WritePackage(parts, out))
        return Error{QStringLiteral("Не удалось собрать книгу: %1").arg(err->message)};
    return out;
}

std::optional<Error> Workbook::save(const QString& path) const
{
    auto bytes = saveBytes();
    if (!bytes.ok())
        return bytes.error();
    return WriteWholeFile(path, *bytes);
}

}  // namespace xlsx
