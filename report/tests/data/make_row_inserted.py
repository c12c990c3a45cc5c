#!/usr/bin/python3
"""Builds template_row_inserted.xlsx: the shipped template after a user inserted a row
above the table in LibreOffice, which moves the cells' names with the cells.

LibreOffice itself inserts the row (a Basic macro in a throw-away profile) and saves
the book. Needs libreoffice-calc-nogui:

    /usr/bin/python3 report/tests/data/make_row_inserted.py
"""
import os
import shutil
import subprocess
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATE = os.path.join(HERE, "..", "..", "..", "Template_rep", "Template_rep.xltx")
OUT = os.path.join(HERE, "template_row_inserted.xlsx")
ROW = 7  # a row goes in above this one: the heading "Показатели" and all below move down

MACRO = f"""Sub InsertRow(source As String, target As String)
    Dim load(0) As New com.sun.star.beans.PropertyValue
    load(0).Name = "Hidden"
    load(0).Value = True
    doc = StarDesktop.loadComponentFromURL(ConvertToURL(source), "_blank", 0, load())
    doc.Sheets.getByIndex(0).Rows.insertByIndex({ROW - 1}, 1)
    Dim store(0) As New com.sun.star.beans.PropertyValue
    store(0).Name = "FilterName"
    store(0).Value = "Calc MS Excel 2007 XML"
    doc.storeToURL(ConvertToURL(target), store())
    doc.close(True)
End Sub
"""


def main():
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile")
        soffice = ["soffice", "-env:UserInstallation=file://" + profile, "--headless"]
        subprocess.run(soffice + ["--terminate_after_init"], check=True, stderr=subprocess.DEVNULL)
        module = os.path.join(profile, "user", "basic", "Standard", "Module1.xba")
        with open(module, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                    '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">\n'
                    '<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" '
                    f'script:language="StarBasic">{escape(MACRO)}</script:module>')
        source = os.path.join(tmp, "Template_rep.xltx")
        shutil.copyfile(TEMPLATE, source)
        target = os.path.join(tmp, "out.xlsx")
        subprocess.run(soffice + [f'macro:///Standard.Module1.InsertRow("{source}","{target}")'],
                       check=True, stderr=subprocess.DEVNULL)
        shutil.copyfile(target, OUT)
    print(OUT)


if __name__ == "__main__":
    main()
