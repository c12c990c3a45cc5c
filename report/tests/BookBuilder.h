/*
 * Makes whole xlsx packages in memory and opens them with the real reader. BookParts wraps the
 * sheets' XML in the parts a workbook needs and returns them as a plain list, which a test can
 * change; Pack turns the list into the bytes of a package, and OpenParts packs and loads it in one
 * go. Names and XML are pasted in as given, without escaping, so what a test passes has to be well
 * formed unless the damage is its point.
 */
#pragma once
// Small workbooks written part by part, so that each test shows the XML it is about.

#include "report/xlsx/Package.h"
#include "report/xlsx/Workbook.h"
#include "tests/TestPaths.h"

#include <QByteArray>
#include <QString>
#include <vector>

struct TestSheet {
    // Goes into an XML attribute as it is, so an ampersand has to be written as an entity.
    QString name;
    QByteArray body;  // everything inside <worksheet>
    // The sheet's state attribute; the format also knows "hidden" and "veryHidden".
    QByteArray state = "visible";
};

// A cell's s attribute counts into cellXfs: 0 is plain Arial 10; 1 is bold Times New Roman 14 with
// a solid fill and borders, centred, at the top and wrapped; 2 has number format 4; 3 is aligned
// right. Fonts, fills and borders are found by position as well, so new entries belong at the end
// of their lists, or the existing indexes would mean something else.
inline const QByteArray kTestStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts><font><sz val=\"10\"/><name val=\"Arial\"/></font>"
    "<font><b/><sz val=\"14\"/><color theme=\"4\" tint=\"-0.5\"/><name val=\"Times New Roman\"/></font></fonts>"
    "<fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor indexed=\"13\"/></patternFill></fill></fills>"
    "<borders><border/><border><left style=\"thin\"/><right style=\"thin\"/><top style=\"thin\"/>"
    "<bottom style=\"double\"><color rgb=\"FFFF0000\"/></bottom></border></borders>"
    "<cellXfs><xf fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf fontId=\"1\" fillId=\"2\" borderId=\"1\"><alignment horizontal=\"center\" vertical=\"top\" wrapText=\"1\"/></xf>"
    "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment horizontal=\"right\"/></xf></cellXfs>"
    "</styleSheet>";

// Font 1 of the styles takes its colour from here: theme 4 is accent1, 4472C4, which the tint of
// -0.5 then darkens. A change to that accent changes the colour such cells should have.
inline const QByteArray kTestTheme =
    "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
    "<a:clrScheme name=\"T\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
    "<a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1>"
    "<a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2><a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3>"
    "<a:accent4><a:srgbClr val=\"FFC000\"/></a:accent4><a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5>"
    "<a:accent6><a:srgbClr val=\"70AD47\"/></a:accent6><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink>"
    "<a:folHlink><a:srgbClr val=\"954F72\"/></a:folHlink></a:clrScheme></a:themeElements></a:theme>";

// Parts of a workbook; tests may drop or spoil any of them before packing.
inline std::vector<xlsx::Part> BookParts(const std::vector<TestSheet>& sheets, int activeTab = 0,
                                         const QByteArray& definedNames = {}, const QByteArray& sharedStrings = {})
{
    // Only the workbook has a content type of its own, that of a template. The sheets, styles,
    // theme and strings fall under the default for xml, so what they are shows only in the
    // relationships.
    QByteArray types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument."
        "spreadsheetml.template.main+xml\"/></Types>";
    // The ids "s", "t" and "ss" cannot clash with the sheets' "r1", "r2" and so on.
    QByteArray rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"s\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
        "Target=\"styles.xml\"/>"
        "<Relationship Id=\"t\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
        "Target=\"theme/theme1.xml\"/>";
    // The relationship and the part itself, added at the end, hang on the same test, so that
    // neither appears without the other.
    if (!sharedStrings.isEmpty())
        rels += "<Relationship Id=\"ss\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    // The active tab counts from 0 and is written unchecked, so a test can also name a sheet that
    // does not exist.
    QByteArray wb = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                    "<bookViews><workbookView activeTab=\"" +
                    QByteArray::number(activeTab) + "\"/></bookViews><sheets>";
    std::vector<xlsx::Part> parts;
    for (size_t i = 0; i < sheets.size(); ++i) {
        // One number ties a sheet together: the first sheet has sheetId 1, relationship r1 and the
        // file sheet1.xml. The relationship's target and the part's name must stay in step, or the
        // sheet is not found.
        const QByteArray n = QByteArray::number(qulonglong(i) + 1);
        rels += "<Relationship Id=\"r" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/worksheet\" Target=\"worksheets/sheet" +
                n + ".xml\"/>";
        wb += "<sheet name=\"" + sheets[i].name.toUtf8() + "\" sheetId=\"" + n + "\" state=\"" + sheets[i].state +
              "\" r:id=\"r" + n + "\"/>";
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                             sheets[i].body + "</worksheet>"});
    }
    wb += "</sheets>";
    // The schema wants the defined names after the sheets. With none given the element is left out
    // altogether.
    if (!definedNames.isEmpty())
        wb += "<definedNames>" + definedNames + "</definedNames>";
    wb += "</workbook>";
    rels += "</Relationships>";
    // These six go in front of the sheets, so sheet i of the argument is at parts[6 + i], and the
    // shared strings, if there are any, come last. The "r1" in _rels/.rels is no clash with the
    // first sheet's, as ids count only within their own rels file.
    parts.insert(parts.begin(),
                 {{QStringLiteral("[Content_Types].xml"), types},
                  {QStringLiteral("_rels/.rels"),
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                   "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                  {QStringLiteral("xl/workbook.xml"), wb},
                  {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
                  {QStringLiteral("xl/styles.xml"), kTestStyles},
                  {QStringLiteral("xl/theme/theme1.xml"), kTestTheme}});
    if (!sharedStrings.isEmpty())
        parts.push_back(
            {QStringLiteral("xl/sharedStrings.xml"),
             "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + sharedStrings + "</sst>"});
    return parts;
}

inline QByteArray Pack(const std::vector<xlsx::Part>& parts)
{
    QByteArray out;
    xlsx::WritePackage(parts, out);
    return out;
}

// Null means that the reader refused the package. The reason is dropped here, so a test about the
// error itself has to call fromBytes on the packed bytes.
inline std::unique_ptr<xlsx::Workbook> OpenParts(const std::vector<xlsx::Part>& parts)
{
    auto r = xlsx::Workbook::fromBytes(Pack(parts), QStringLiteral("test.xlsx"));
    return r.ok() ? std::move(r.value()) : nullptr;
}

inline QString SourceFile(const char* relative) { return SourcePath(QLatin1String(relative)); }
