#!/usr/bin/env python3
"""Seeds for fuzz_workbook from the hostile templates' kinds, small enough to fuzz:
a part of the shipped template replaced (first byte: base 0, the part's index) by
nesting, long lists and odd runs, and whole packages (first byte 255) whose zip
headers lie about sizes. Written into fuzz/corpus/workbook under their SHA-1, as
libFuzzer names what it keeps.
    make_hostile_seeds.py [CORPUS_FOLDER]"""
import hashlib
import io
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "..", "Template_rep", "Template_rep.xltx")
NS = b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'


def part_index(name):
    with zipfile.ZipFile(TEMPLATE) as z:
        return [i.filename for i in z.infolist()].index(name)


def replaced(name, text):
    return bytes([part_index(name)]) + text


def sheet(body):
    return replaced("xl/worksheets/sheet1.xml", b"<worksheet " + NS + b">" + body + b"</worksheet>")


def lying_zip(claimed, real):
    """One part that inflates to `real` bytes while both headers claim `claimed`."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("xl/bomb.xml", date_time=(1980, 1, 1, 0, 0, 0)), b" " * real,
                   compress_type=zipfile.ZIP_DEFLATED)
    data = bytearray(buf.getvalue())
    for sig, at in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        pos = data.find(sig)
        data[pos + at:pos + at + 4] = struct.pack("<I", claimed)
    return bytes([255]) + bytes(data)


def seeds():
    yield sheet(b"<sheetData><row><c>" + b"<c>" * 1500 + b"</c>" * 1500 + b"</c></row></sheetData>")
    yield sheet(b"<sheetData>" + b"<row><c><v>1</v></c></row>" * 150 + b"</sheetData>")
    yield sheet(b"<cols>" + b'<col min="1" max="16384" width="1"/>' * 60 + b"</cols><sheetData/>")
    yield sheet(b"<sheetData/><mergeCells>" + b"".join(b'<mergeCell ref="A%d:D%d"/>' % (i, i + 1) for i in range(1, 90)) +
                b"</mergeCells>")
    yield sheet(b'<sheetData/><conditionalFormatting sqref="' + b" ".join(b"A%d" % i for i in range(1, 200)) +
                b'"><cfRule type="expression" dxfId="0"><formula>1</formula></cfRule>' * 5 + b"</conditionalFormatting>")
    yield sheet(b"<sheetData/><rowBreaks>" + b"".join(b'<brk id="%d"/>' % i for i in range(1, 300)) + b"</rowBreaks>")
    yield replaced("xl/styles.xml", b"<styleSheet " + NS + b"><cellXfs>" + b'<xf fontId="9999" fillId="-1"/>' * 200 +
                   b"</cellXfs></styleSheet>")
    yield replaced("xl/sharedStrings.xml", b"<sst " + NS + b"><si>" + b"<r><rPr><b/></rPr><t/></r>" * 300 +
                   b"</si><si><t>" + b"x" * 2000 + b"</t></si></sst>")
    yield replaced("xl/workbook.xml", b"<workbook " + NS + b"><sheets><sheet name=\"a\" r:id=\"rId1\"/></sheets>"
                   b"<definedNames>" + b"".join(b'<definedName name="n%d">n%d</definedName>' % (i, i + 1)
                                                 for i in range(200)) + b"</definedNames></workbook>")
    yield lying_zip(1000, 200000)
    yield lying_zip(0xFFFFFFF0, 100)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus", "workbook")
    os.makedirs(out, exist_ok=True)
    for s in seeds():
        path = os.path.join(out, hashlib.sha1(s).hexdigest())
        with open(path, "wb") as f:
            f.write(s)
        print(path, len(s))


if __name__ == "__main__":
    main()
