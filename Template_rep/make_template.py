#!/usr/bin/env python3
"""Builds Template_rep.xltx, the report form "ОРГЛИСТ", from the table below.

Writes the readable parts into src/ and zips them, [Content_Types].xml first,
with fixed time stamps, so the same table always gives the same file:

    python3 Template_rep/make_template.py [FOLDER]

FOLDER (default: beside this script) receives src/ and Template_rep.xltx.
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

# ---------------------------------------------------------------- styles
# Fonts: 0 the Normal style's, 1 bold, 2 title, 3 caption, 4 name, 5 small, 6 italic, 7 text.
# Column widths count digits of the Normal font. At 9.5 pt an Arial digit is 7.04 pixels
# at 96 dpi, so Excel's whole-pixel columns and LibreOffice's exact ones agree.
FONTS = [
    '<font><sz val="9.5"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
    '<font><b/><sz val="10"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
    '<font><b/><sz val="16"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
    '<font><i/><sz val="8"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
    '<font><b/><sz val="12"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
    '<font><sz val="9"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
    '<font><i/><sz val="9"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
    '<font><sz val="10"/><name val="Arial"/><family val="2"/><charset val="204"/></font>',
]
FILLS = [
    '<fill><patternFill patternType="none"/></fill>',
    '<fill><patternFill patternType="gray125"/></fill>',
    '<fill><patternFill patternType="solid"><fgColor rgb="FFEDEDED"/><bgColor indexed="64"/></patternFill></fill>',
    '<fill><patternFill patternType="solid"><fgColor rgb="FFD9D9D9"/><bgColor indexed="64"/></patternFill></fill>',
]
THIN = '<color rgb="FF000000"/>'
BORDERS = [
    '<border><left/><right/><top/><bottom/><diagonal/></border>',
    f'<border><left style="thin">{THIN}</left><right style="thin">{THIN}</right>'
    f'<top style="thin">{THIN}</top><bottom style="thin">{THIN}</bottom><diagonal/></border>',
    f'<border><left/><right/><top/><bottom style="thin">{THIN}</bottom><diagonal/></border>',
    f'<border><left/><right/><top/><bottom style="medium">{THIN}</bottom><diagonal/></border>',
]


def xf(font=7, fill=0, border=0, h=None, v="center", wrap=False, numfmt=0, indent=0):
    align = []
    if h:
        align.append(f'horizontal="{h}"')
    if v:
        align.append(f'vertical="{v}"')
    if wrap:
        align.append('wrapText="1"')
    if indent:
        align.append(f'indent="{indent}"')
    attrs = (f'numFmtId="{numfmt}" fontId="{font}" fillId="{fill}" borderId="{border}" xfId="0"'
             + (' applyNumberFormat="1"' if numfmt else '')
             + (' applyFont="1"' if font else '') + (' applyFill="1"' if fill else '')
             + (' applyBorder="1"' if border else '') + ' applyAlignment="1"')
    return f'<xf {attrs}><alignment {" ".join(align)}/></xf>'


STYLES = {
    "default": xf(v=None),
    "title": xf(font=2, h="center"),
    "name": xf(font=4, border=3, h="center", wrap=True),
    "caption": xf(font=3, h="center", v="top"),
    "period": xf(font=1, h="center"),
    "subtitle": xf(font=1, h="center", wrap=True),
    "thead": xf(font=1, fill=3, border=1, h="center", wrap=True),
    "heading": xf(font=1, fill=2, border=1, h="left", indent=1),
    "num": xf(border=1, h="center"),
    "label": xf(border=1, h="left", wrap=True),
    "value": xf(border=1, h="center"),
    "valuenum": xf(border=1, h="center", numfmt=1),
    "class": xf(font=1, border=1, h="center", wrap=True),
    "group": xf(border=1, h="center", wrap=True),
    "text": xf(v="bottom"),
    "boldtext": xf(font=1, v="bottom"),
    "legend": xf(font=5, v="bottom"),
    "note": xf(font=6, v="bottom"),
    "line": xf(border=2, h="center", v="bottom"),
    "under": xf(font=3, h="center", v="top"),
}
STYLE_ID = {name: i for i, name in enumerate(STYLES)}

# ---------------------------------------------------------------- the form
# Each row: (row number, height in points or None, [(column, text, style)], merges)
ROWS = []
MERGES = []


def row(r, cells, height=None, merge=None):
    ROWS.append((r, height, cells))
    if merge:
        MERGES.extend(merge if isinstance(merge, list) else [merge])


def label_row(r, no, text, value_style="value", height=None):
    row(r, [("A", no, "num"), ("B", text, "label"), ("C", None, "label"), ("D", None, value_style)],
        height=height, merge=f"B{r}:C{r}")


def heading(r, text):
    row(r, [("A", text, "heading"), ("B", None, "heading"), ("C", None, "heading"), ("D", None, "heading")],
        height=15, merge=f"A{r}:D{r}")


row(1, [("A", "ОРГЛИСТ", "title")], height=24, merge="A1:D1")
row(2, [("A", None, "name"), ("B", None, "name"), ("C", None, "name"), ("D", None, "name")],
    height=33, merge="A2:D2")
row(3, [("A", "(организационно-правовая форма и наименование организации)", "caption")], merge="A3:D3")
row(4, [("A", None, "period")], height=15, merge="A4:D4")
row(5, [("A", "Сведения о состоянии условий и охраны труда в организации", "subtitle")],
    height=21, merge="A5:D5")
row(6, [("A", "№ п/п", "thead"), ("B", "Наименование показателя", "thead"), ("C", None, "thead"),
        ("D", "Значение", "thead")], height=27, merge="B6:C6")
heading(7, "Показатели")
label_row(8, "1", "Среднесписочная численность работников, чел.")
label_row(9, "2", "Численность пострадавших с утратой трудоспособности на 1 рабочий день и более, чел.",
          height=25.5)
label_row(10, "3", "в том числе со смертельным исходом, чел.")
label_row(11, "4", "Количество человеко-дней нетрудоспособности у пострадавших")
label_row(12, "5", "Затраты на мероприятия по охране труда, тыс. руб.")
heading(13, "Состояние охраны труда")
label_row(14, "6", "Коллективный договор заключен")
label_row(15, "7", "Мероприятия по улучшению условий и охраны труда запланированы")
label_row(16, "8", "Руководство организации прошло обучение и проверку знаний по охране труда",
          height=25.5)
label_row(17, "9", "Комиссия по охране труда создана")
label_row(18, "10", "Служба охраны труда создана")
label_row(19, "11", "Кабинет охраны труда действует")
label_row(20, "12", "Специальная оценка условий труда завершена")
label_row(21, "", "дата приказа о завершении специальной оценки")
label_row(22, "13", "Государственная экспертиза условий труда проведена")
label_row(23, "", "дата заключения экспертизы")
heading(24, "Условия труда по результатам специальной оценки")
row(25, [("A", "Классы условий труда:", "note")])
LEGEND = [
    "1 — оптимальные условия труда",
    "2 — допустимые условия труда",
    "3.1 — вредные условия труда 1 степени",
    "3.2 — вредные условия труда 2 степени",
    "3.3 — вредные условия труда 3 степени",
    "3.4 — вредные условия труда 4 степени",
    "4 — опасные условия труда",
]
for i, text in enumerate(LEGEND):
    row(26 + i, [("B", text, "legend")], height=12)
row(33, [("A", "Класс 3 в таблице — сумма подклассов 3.1–3.4.", "note")], height=15)
row(34, [("A", "Класс", "thead"), ("B", "Период", "thead"), ("C", "Показатель", "thead"),
         ("D", "Количество", "thead")], height=15)
PEOPLE = [
    "Количество рабочих мест",
    "Численность работников, занятых на них",
    "в том числе женщин",
    "в том числе лиц моложе 18 лет",
    "в том числе инвалидов",
]
r = 35
for cls in ["1", "2", "3", "4"]:
    top = r
    for group in ["ВСЕГО", "В ОТЧЕТНОМ ПЕРИОДЕ"]:
        gtop = r
        for i, text in enumerate(PEOPLE):
            cells = [("A", cls if r == top else None, "class"),
                     ("B", group if r == gtop else None, "group"),
                     ("C", text, "label"),
                     ("D", None, "valuenum" if cls == "3" else "value")]
            row(r, cells)
            r += 1
        MERGES.append(f"B{gtop}:B{r - 1}")
    MERGES.append(f"A{top}:A{r - 1}")
assert r == 75
row(75, [("A", "Обучено по охране труда, чел.", "heading"), ("B", None, "heading"),
         ("C", None, "heading"), ("D", None, "value")], height=15, merge="A75:C75")
row(78, [("A", "Руководитель организации", "text"), ("C", None, "line"), ("D", None, "line")], height=18)
row(79, [("C", "(подпись)", "under"), ("D", "(Ф.И.О.)", "under")])
row(81, [("A", "М.П.", "text")])
row(84, [("A", None, "text")])
row(86, [("A", None, "text")])

COLS = [(1, 7.7109375), (2, 24.7109375), (3, 44.7109375), (4, 15.7109375)]
PRINT_AREA = "$A$1:$D$86"
ROW_BREAK_AFTER = 33  # the class table starts page 2

# The hidden sheet: which field fills which cell, for whoever edits the form.
FIELDS = [
    ("A2", "Ed_opf, Ed_name"), ("A4", "EdYear, RGrpPeriod"), ("D8", "Edsrsp"), ("D9", "Ed1den"),
    ("D10", "Ed1den_Dead"), ("D11", "Eddney"), ("D12", "EdSredstv"), ("D14", "RGRpDog"),
    ("D15", "RGrpUlutshenie"), ("D16", "RGrpAttRuk"), ("D17", "RGrpKomissia"), ("D18", "RGrpSot"),
    ("D19", "RGrpKabOT"), ("D20", "RGrpOcenka"), ("D21", "DTPrikaza"), ("D22", "RGrpExpertiza"),
    ("D23", "DTZaklExp"), ("D35:D44", "класс 1"), ("D45:D54", "класс 2"), ("D55:D64", "классы 3.1–3.4, сумма"),
    ("D65:D74", "класс 4"), ("D75", "EdEduc"), ("A84", "Ed_isp_fio, Ed_isp_tlf"), ("A86", "дата заполнения"),
]

# The names of the cells the program fills: a user who inserts rows keeps them right,
# since spreadsheet programs move names with their cells.
NAMES = [
    ("A2", "ОРГ_НАЗВАНИЕ"), ("A4", "ПЕРИОД_ОТЧЕТА"), ("D8", "СРЕДНЕСПИСОЧНАЯ_ЧИСЛЕННОСТЬ"),
    ("D9", "ПОСТРАДАВШИЕ"), ("D10", "ПОСТРАДАВШИЕ_СМЕРТЕЛЬНО"), ("D11", "ДНИ_НЕТРУДОСПОСОБНОСТИ"),
    ("D12", "ЗАТРАТЫ_НА_ОХРАНУ_ТРУДА"), ("D14", "КОЛЛЕКТИВНЫЙ_ДОГОВОР"), ("D15", "МЕРОПРИЯТИЯ_ЗАПЛАНИРОВАНЫ"),
    ("D16", "РУКОВОДСТВО_ОБУЧЕНО"), ("D17", "КОМИССИЯ_СОЗДАНА"), ("D18", "СЛУЖБА_ОТ_СОЗДАНА"),
    ("D19", "КАБИНЕТ_ОТ_ДЕЙСТВУЕТ"), ("D20", "СОУТ_ЗАВЕРШЕНА"), ("D21", "СОУТ_ДАТА_ПРИКАЗА"),
    ("D22", "ЭКСПЕРТИЗА_ПРОВЕДЕНА"), ("D23", "ЭКСПЕРТИЗА_ДАТА_ЗАКЛЮЧЕНИЯ"),
]
_r = 35
for _cls in "1234":
    for _col in ["ВСЕГО", "ПЕРИОД"]:
        for _what in ["МЕСТА", "РАБОТНИКИ", "ЖЕНЩИНЫ", "ДО18", "ИНВАЛИДЫ"]:
            NAMES.append((f"D{_r}", f"КЛ{_cls}_{_col}_{_what}"))
            _r += 1
NAMES += [("D75", "ОБУЧЕНО_ПО_ОХРАНЕ_ТРУДА"), ("A84", "ИСПОЛНИТЕЛЬ"), ("A86", "ДАТА_ЗАПОЛНЕНИЯ")]


def absolute(ref):
    col = ref.rstrip("0123456789")
    return f"${col}${ref[len(col):]}"


# ---------------------------------------------------------------- parts
strings = []


def sst(text):
    if text not in strings:
        strings.append(text)
    return strings.index(text)


def cell_xml(ref, text, style):
    s = STYLE_ID[style]
    if text is None:
        return f'<c r="{ref}" s="{s}"/>'
    return f'<c r="{ref}" s="{s}" t="s"><v>{sst(text)}</v></c>'


def sheet1():
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
           '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">',
           '<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>',
           '<dimension ref="A1:D86"/>',
           '<sheetViews><sheetView tabSelected="1" workbookViewId="0">'
           '<selection activeCell="A2" sqref="A2:D2"/></sheetView></sheetViews>',
           '<sheetFormatPr defaultRowHeight="12.75"/>',
           '<cols>']
    for c, w in COLS:
        out.append(f'<col min="{c}" max="{c}" width="{w}" customWidth="1"/>')
    out.append('</cols><sheetData>')
    for r, height, cells in ROWS:
        ht = f' ht="{height}" customHeight="1"' if height else ''
        out.append(f'<row r="{r}"{ht}>')
        for col, text, style in cells:
            out.append(cell_xml(f"{col}{r}", text, style))
        out.append('</row>')
    out.append('</sheetData>')
    out.append(f'<mergeCells count="{len(MERGES)}">')
    out.extend(f'<mergeCell ref="{m}"/>' for m in MERGES)
    out.append('</mergeCells>')
    out.append('<printOptions horizontalCentered="1"/>')
    out.append('<pageMargins left="0.78740157480315" right="0.39370078740157" top="0.59055118110236" '
               'bottom="0.78740157480315" header="0.31496062992126" footer="0.39370078740157"/>')
    out.append('<pageSetup paperSize="9" fitToHeight="0" orientation="portrait"/>')
    out.append('<headerFooter><oddFooter>&amp;C&amp;8Страница &amp;P из &amp;N</oddFooter></headerFooter>')
    out.append(f'<rowBreaks count="1" manualBreakCount="1"><brk id="{ROW_BREAK_AFTER}" max="16383" man="1"/>'
               '</rowBreaks>')
    out.append('</worksheet>')
    return "\n".join(out)


def sheet2():
    out = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
           '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
           'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">',
           '<sheetViews><sheetView workbookViewId="0"/></sheetViews>',
           '<sheetFormatPr defaultRowHeight="12.75"/>',
           '<cols><col min="1" max="1" width="12.7109375" customWidth="1"/>'
           '<col min="2" max="2" width="40.7109375" customWidth="1"/></cols>',
           '<sheetData>',
           '<row r="1">' + cell_xml("A1", "Служебный лист: в документ для распечатки не выводится", "boldtext")
           + '</row>',
           '<row r="3">' + cell_xml("A3", "Ячейка", "thead") + cell_xml("B3", "Поле окна", "thead") + '</row>']
    for i, (ref, field) in enumerate(FIELDS):
        r = 4 + i
        out.append(f'<row r="{r}">' + cell_xml(f"A{r}", ref, "value") + cell_xml(f"B{r}", field, "label")
                   + '</row>')
    out.append('</sheetData>')
    out.append('<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>')
    out.append('<pageSetup paperSize="9" orientation="portrait"/>')
    out.append('<headerFooter><oddFooter>&amp;C&amp;8Страница &amp;P из &amp;N</oddFooter></headerFooter>')
    out.append('</worksheet>')
    return "\n".join(out)


def styles():
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
        '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">',
                f'<fonts count="{len(FONTS)}">' + "".join(FONTS) + '</fonts>',
        f'<fills count="{len(FILLS)}">' + "".join(FILLS) + '</fills>',
        f'<borders count="{len(BORDERS)}">' + "".join(BORDERS) + '</borders>',
        '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>',
        f'<cellXfs count="{len(STYLES)}">' + "".join(STYLES.values()) + '</cellXfs>',
        '<cellStyles count="1"><cellStyle name="Обычный" xfId="0" builtinId="0"/></cellStyles>',
        '<dxfs count="0"/><tableStyles count="0"/>',
        '</styleSheet>'])


def workbook():
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">',
        '<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="16000" windowHeight="10000" activeTab="0"/>'
        '</bookViews>',
        '<sheets><sheet name="ОРГЛИСТ" sheetId="1" r:id="rId1"/>'
        '<sheet name="Поля" sheetId="2" state="hidden" r:id="rId2"/></sheets>',
        '<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">'
        f"'ОРГЛИСТ'!{PRINT_AREA}</definedName>"
        + "".join(f"<definedName name=\"{name}\">'ОРГЛИСТ'!{absolute(ref)}</definedName>"
                  for ref, name in sorted(NAMES, key=lambda n: n[1]))
        + '</definedNames>',
        '<calcPr calcId="191029"/>',
        '</workbook>'])


def shared_strings():
    items = "".join(f'<si><t xml:space="preserve">{escape(s)}</t></si>' for s in strings)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            f'count="{len(strings)}" uniqueCount="{len(strings)}">{items}</sst>')


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>
</Relationships>"""

WORKBOOK_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>"""

CORE = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>ОРГЛИСТ</dc:title>
<dc:subject>Сведения о состоянии условий и охраны труда</dc:subject>
<dc:creator>orglist</dc:creator>
<dcterms:created xsi:type="dcterms:W3CDTF">2024-01-01T00:00:00Z</dcterms:created>
</cp:coreProperties>"""

APP = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">
<Application>orglist</Application>
</Properties>"""


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else HERE
    src = os.path.join(folder, "src")
    out = os.path.join(folder, "Template_rep.xltx")
    parts = {}
    # Sheets first: they collect the shared strings.
    parts["xl/worksheets/sheet1.xml"] = sheet1()
    parts["xl/worksheets/sheet2.xml"] = sheet2()
    parts["xl/sharedStrings.xml"] = shared_strings()
    parts["xl/styles.xml"] = styles()
    parts["xl/workbook.xml"] = workbook()
    parts["xl/_rels/workbook.xml.rels"] = WORKBOOK_RELS
    parts["docProps/core.xml"] = CORE
    parts["docProps/app.xml"] = APP
    parts["_rels/.rels"] = ROOT_RELS
    parts["[Content_Types].xml"] = CONTENT_TYPES
    order = ["[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml",
             "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/sharedStrings.xml",
             "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"]
    for name in order:
        path = os.path.join(src, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(parts[name])
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name in order:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, parts[name].encode("utf-8"))
    print(out)


if __name__ == "__main__":
    main()
