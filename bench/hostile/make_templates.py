#!/usr/bin/env python3
"""Hostile templates made from the shipped one: each replaces or adds one part so
that the workbook holds too much of one thing, or nests without end, or inflates
far beyond its size.
    make_templates.py TEMPLATE OUTPUT_FOLDER [KIND=COUNT ...]
Without kinds it makes every kind at its default count. A kind's file is
OUTPUT_FOLDER/KIND-COUNT.xltx; `deep-*` nest in the part named after the dash."""
import io
import os
import struct
import sys
import zipfile
import zlib

SHEET = "xl/worksheets/sheet1.xml"
NS = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')


def sheet_with(original, data_tail=b"", after_data=b""):
    """The sheet with rows appended to its data and elements after sheetData."""
    head, rest = original.split(b"</sheetData>", 1)
    return head + data_tail + b"</sheetData>" + after_data + rest


def cells(n, per_row=1000):
    """n number cells from row 100 on, beyond the print area."""
    out = io.BytesIO()
    row = 100
    while n > 0:
        k = min(n, per_row)
        out.write(b'<row r="%d">' % row + b"<c><v>1</v></c>" * k + b"</row>")
        n -= k
        row += 1
    return out.getvalue()


def styles_with(original, tag, count, item):
    """styles.xml with `count` copies of `item` in its list `tag`."""
    start = original.index(b"<" + tag)
    end = original.index(b"</" + tag + b">") + len(tag) + 3
    return original[:start] + b'<%s count="%d">' % (tag, count) + item * count + b"</" + tag + b">" + original[end:]


def nested(depth, tag=b"x"):
    return (b"<%s>" % tag) * depth + (b"</%s>" % tag) * depth


def png(width, height):
    """A white picture of the given size, which deflates to almost nothing."""
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    raw = (b"\0" + b"\xff" * (3 * width)) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def with_pictures(p, count, side):
    """`count` pictures of side × side pixels over the printed cells, one media part."""
    anchors = b"".join(b'<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:row>%d</xdr:row></xdr:from>'
                       b'<xdr:to><xdr:col>2</xdr:col><xdr:row>%d</xdr:row></xdr:to><xdr:pic><xdr:blipFill>'
                       b'<a:blip r:embed="i"/></xdr:blipFill></xdr:pic><xdr:clientData/></xdr:twoCellAnchor>'
                       % (i % 80, i % 80 + 3) for i in range(count))
    p["xl/drawings/drawing1.xml"] = (
        b'<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
        b'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
        b'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' + anchors + b"</xdr:wsDr>")
    rel = b'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' \
          b'<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/%s" ' \
          b'Target="%s"/></Relationships>'
    p["xl/drawings/_rels/drawing1.xml.rels"] = rel % (b"i", b"image", b"../media/image1.png")
    p["xl/worksheets/_rels/sheet1.xml.rels"] = rel % (b"d", b"drawing", b"../drawings/drawing1.xml")
    p["xl/media/image1.png"] = png(side, side)
    p[SHEET] = p[SHEET].replace(b"</worksheet>", b'<drawing r:id="d"/></worksheet>')


def make(parts, kind, count):
    p = dict(parts)
    if kind == "cells":
        p[SHEET] = sheet_with(p[SHEET], cells(count))
    elif kind == "column":
        # One cell a row: the most rows for the cells, which copies share row by row.
        p[SHEET] = sheet_with(p[SHEET], cells(count, per_row=1))
    elif kind == "formulas":
        # A chain: each cell adds one to the one above it.
        p[SHEET] = sheet_with(p[SHEET], b"".join(b'<row r="%d"><c r="A%d"><f>A%d+1</f></c></row>' % (100 + i, 100 + i, 99 + i)
                                                 for i in range(count)))
    elif kind == "rows":
        p[SHEET] = sheet_with(p[SHEET], b"".join(b'<row r="%d" ht="20" customHeight="1"/>' % (100 + i)
                                                 for i in range(count)))
    elif kind == "cols":
        cols = b"".join(b'<col min="%d" max="%d" width="9"/>' % (5 + i % 16000, 5 + i % 16000) for i in range(count))
        p[SHEET] = p[SHEET].replace(b"</cols>", cols + b"</cols>", 1)
    elif kind == "merges":
        merges = b"".join(b'<mergeCell ref="A%d:B%d"/>' % (100 + i, 100 + i) for i in range(count))
        p[SHEET] = sheet_with(p[SHEET], after_data=b"<mergeCells>" + merges + b"</mergeCells>")
    elif kind == "condcells":
        # Rules over every printed cell, each a formula to compute for each cell.
        rules = b"".join(b'<cfRule type="expression" dxfId="0" priority="%d"><formula>MOD(ROW()+%d,7)=0</formula>'
                         b"</cfRule>" % (i + 1, i) for i in range(count))
        p[SHEET] = sheet_with(p[SHEET], after_data=b'<conditionalFormatting sqref="A1:D86">' + rules +
                              b"</conditionalFormatting>")
    elif kind == "pages":
        # A cell every few rows down to `count` pages, the print area removed.
        p[SHEET] = sheet_with(p[SHEET], b"".join(b'<row r="%d"><c r="D%d"><v>1</v></c></row>' % (r, r)
                                                 for r in range(100, 100 + count * 60, 60)))
        p["xl/workbook.xml"] = p["xl/workbook.xml"].replace(b"_xlnm.Print_Area", b"unused_area")
    elif kind == "condrules":
        rules = b"".join(b'<cfRule type="cellIs" dxfId="0" priority="%d" operator="equal"><formula>%d</formula>'
                         b"</cfRule>" % (i + 1, i) for i in range(count))
        p[SHEET] = sheet_with(p[SHEET], after_data=b'<conditionalFormatting sqref="D8">' + rules +
                              b"</conditionalFormatting>")
    elif kind == "breaks":
        brks = b"".join(b'<brk id="%d" max="16383" man="1"/>' % (100 + i) for i in range(count))
        p[SHEET] = p[SHEET].replace(b"</rowBreaks>", brks + b"</rowBreaks>", 1)
    elif kind == "xfs":
        p["xl/styles.xml"] = styles_with(p["xl/styles.xml"], b"cellXfs", count, b'<xf fontId="0" fillId="0" borderId="0"/>')
    elif kind == "fonts":
        p["xl/styles.xml"] = styles_with(p["xl/styles.xml"], b"fonts", count, b'<font><sz val="10"/><name val="Arial"/></font>')
    elif kind == "strings":
        p["xl/sharedStrings.xml"] = (b'<?xml version="1.0" encoding="UTF-8"?><sst ' + NS.encode() + b">" +
                                     b"<si><t>x</t></si>" * count + b"</sst>")
    elif kind == "longtext":
        p[SHEET] = sheet_with(p[SHEET], b'<row r="100"><c t="inlineStr"><is><t>' + b"x" * count + b"</t></is></c></row>")
    elif kind == "names":
        names = b"".join(b"<definedName name=\"n%d\">'\xd0\x9e\xd0\xa0\xd0\x93\xd0\x9b\xd0\x98\xd0\xa1\xd0\xa2'!$A$1</definedName>" % i
                         for i in range(count))
        p["xl/workbook.xml"] = p["xl/workbook.xml"].replace(b"</definedNames>", names + b"</definedNames>", 1)
    elif kind == "elements":
        # Markup that holds nothing: empty elements the reader skips.
        p[SHEET] = p[SHEET].replace(b"</worksheet>", b"<x/>" * count + b"</worksheet>")
    elif kind == "pictures":
        with_pictures(p, count, 2000)
    elif kind == "picture":
        # One picture of `count` pixels, about square.
        side = int(count ** 0.5)
        with_pictures(p, 1, side)
    elif kind == "bomb":
        # One part that inflates to `count` megabytes of spaces.
        p["xl/bomb.xml"] = b" " * (count << 20)
    elif kind.startswith("deep-"):
        name = {"sheet": SHEET, "styles": "xl/styles.xml", "strings": "xl/sharedStrings.xml",
                "workbook": "xl/workbook.xml", "rels": "xl/_rels/workbook.xml.rels",
                "types": "[Content_Types].xml"}[kind[5:]]
        text = p[name]
        at = text.rindex(b"</")
        p[name] = text[:at] + nested(count) + text[at:]
    else:
        raise SystemExit(f"unknown kind {kind}")
    return p


DEFAULTS = {
    "cells": 4_000_000, "condcells": 10_000, "pages": 6000, "column": 1_000_000, "formulas": 400_000, "rows": 2_000_000, "cols": 1_000_000, "merges": 1_000_000, "condrules": 200_000,
    "breaks": 100_000, "xfs": 1_000_000, "fonts": 1_000_000, "strings": 4_000_000, "longtext": 10_000_000,
    "names": 1_000_000, "elements": 10_000_000, "bomb": 2048, "pictures": 1000, "picture": 100_000_000,
    "deep-sheet": 1_000_000, "deep-styles": 1_000_000, "deep-strings": 1_000_000,
    "deep-workbook": 1_000_000, "deep-rels": 1_000_000, "deep-types": 1_000_000,
}


def main():
    template, out, *kinds = sys.argv[1:]
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(template) as z:
        parts = [(i.filename, z.read(i)) for i in z.infolist()]
    wanted = [k.split("=") for k in kinds] or [(k, v) for k, v in DEFAULTS.items()]
    for kind, count in wanted:
        count = int(count)
        p = make(parts, kind, count)
        path = os.path.join(out, f"{kind}-{count}.xltx")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
            for name, data in p.items():
                z.writestr(name, data)
        print(path)


if __name__ == "__main__":
    main()
