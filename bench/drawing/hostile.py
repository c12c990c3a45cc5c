#!/usr/bin/env python3
"""Workbooks whose drawings would cost without limits: a chart of 1,000,000 points, a
path of 1,000,000 segments, a picture that says it is 30,000 x 30,000 pixels, a broken
JPEG and a broken PNG, a chart whose references point at nothing, groups nested 1,000
deep, 20,000 shapes.

    hostile.py OUTDIR
"""
import os
import struct
import sys
import zipfile
import zlib

NS = ('xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def png_header(w, h):
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00" * 1000)) + chunk(b"IEND", b""))


def anchor(inner, col=1, row=1):
    return (f'<xdr:twoCellAnchor><xdr:from><xdr:col>{col}</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>{row}'
            f'</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>{col + 3}</xdr:col><xdr:colOff>0'
            f'</xdr:colOff><xdr:row>{row + 5}</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>{inner}'
            '<xdr:clientData/></xdr:twoCellAnchor>')


def rect(n=2):
    return (f'<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="{n}" name="s"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>'
            '<a:prstGeom prst="rect"/><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill></xdr:spPr></xdr:sp>')


def pic():
    return ('<xdr:pic><xdr:nvPicPr><xdr:cNvPr id="1" name="p"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>'
            '<a:blip r:embed="m0"/></xdr:blipFill><xdr:spPr/></xdr:pic>')


def book(path, anchors, media=None, extra=()):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="r1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   f'xmlns:r="{REL}"><sheets><sheet name="Лист1" sheetId="1" r:id="s1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   f'relationships"><Relationship Id="s1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
                   '</Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
                   f'2006/main" xmlns:r="{REL}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Текст</t>'
                   '</is></c></row></sheetData><drawing r:id="d1"/></worksheet>')
        z.writestr("xl/worksheets/_rels/sheet1.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/'
                   f'package/2006/relationships"><Relationship Id="d1" Type="{REL}/drawing" '
                   'Target="../drawings/drawing1.xml"/></Relationships>')
        z.writestr("xl/drawings/drawing1.xml", f"<xdr:wsDr {NS}>" + "".join(anchors) + "</xdr:wsDr>")
        rels = ""
        if media is not None:
            rels += f'<Relationship Id="m0" Type="{REL}/image" Target="../media/image1.bin"/>'
            z.writestr("xl/media/image1.bin", media)
        for name, rid, data in extra:
            rels += f'<Relationship Id="{rid}" Type="{REL}/chart" Target="../charts/{name}"/>'
            z.writestr(f"xl/charts/{name}", data)
        z.writestr("xl/drawings/_rels/drawing1.xml.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels +
                   '</Relationships>')


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    points = "".join(f'<c:pt idx="{i}"><c:v>{i}</c:v></c:pt>' for i in range(1_000_000))
    chart = ('<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea>'
             f'<c:barChart><c:ser><c:val><c:numRef><c:numCache>{points}</c:numCache></c:numRef></c:val></c:ser>'
             '</c:barChart></c:plotArea></c:chart></c:chartSpace>')
    frame = ('<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="2" name="c"/><xdr:cNvGraphicFramePr/>'
             '</xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/'
             'drawingml/2006/chart"><c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
             'r:id="c1"/></a:graphicData></a:graphic></xdr:graphicFrame>')
    book(f"{out}/chart-1e6-points.xlsx", [anchor(frame)], extra=[("chart1.xml", "c1", chart)])
    path = "".join(f'<a:lnTo><a:pt x="{i % 100}" y="{i % 37}"/></a:lnTo>' for i in range(1_000_000))
    shape = ('<xdr:sp><xdr:nvSpPr><xdr:cNvPr id="3" name="p"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:custGeom>'
             f'<a:pathLst><a:path w="100" h="100">{path}</a:path></a:pathLst></a:custGeom></xdr:spPr></xdr:sp>')
    book(f"{out}/path-1e6-segments.xlsx", [anchor(shape)])
    book(f"{out}/picture-30000-square.xlsx", [anchor(pic())], media=png_header(30000, 30000))
    book(f"{out}/broken-jpeg.xlsx", [anchor(pic())], media=b"\xff\xd8\xff\xc0\x00\x11\x08\x75\x30\x75\x30" + b"\x00" * 64)
    book(f"{out}/broken-png.xlsx", [anchor(pic())], media=png_header(640, 480)[:60] + b"\x00" * 40)
    # References to a sheet that is not there, to cells past the last row, to a name.
    refs = "".join(f'<c:ser><c:idx val="{i}"/><c:cat><c:strRef><c:f>{f}</c:f></c:strRef></c:cat><c:val><c:numRef>'
                   f'<c:f>{f}</c:f></c:numRef></c:val></c:ser>'
                   for i, f in enumerate(["'Нет листа'!$A$1:$A$9", "Лист1!$A$1048570:$A$1048576", "Имя", "#REF!"]))
    dangling = ('<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart><c:plotArea>'
                f'<c:lineChart>{refs}</c:lineChart></c:plotArea><c:legend/></c:chart></c:chartSpace>')
    book(f"{out}/chart-dangling-refs.xlsx", [anchor(frame)], extra=[("chart1.xml", "c1", dangling)])
    nested = rect()
    for _ in range(1000):
        nested = ('<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id="5" name="g"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr>'
                  f'<xdr:grpSpPr/>{nested}</xdr:grpSp>')
    book(f"{out}/groups-1000-deep.xlsx", [anchor(nested)])
    book(f"{out}/shapes-20000.xlsx", [anchor(rect(i), col=1 + i % 50, row=1 + (i // 50) * 6) for i in range(20000)])


if __name__ == "__main__":
    main()
