#!/usr/bin/python3
"""Builds number_formats.tsv: values in number formats as LibreOffice shows them.

Each case is a cell holding the value in the format and a TEXT() of the value with
the same code; LibreOffice opens the book under ru_RU, computes it and writes the
cells as shown (csv), which the tests compare with ours. Needs python3-openpyxl and
libreoffice-calc-nogui:

    /usr/bin/python3 report/tests/data/make_number_formats.py
"""
import csv
import os
import subprocess
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "number_formats.tsv")

# 45356 is Tuesday 5 March 2024, 45417 Sunday 5 May 2024.
CASES = [
    # currency and locale tags
    (1234.5, "#,##0.00\\ [$₽-419]"), (-1234.5, "#,##0.00\\ [$₽-419]"), (1234.5, "[$₽-419]#,##0.00"),
    (1234.5, "#,##0.00 [$₽-419];[Red]-#,##0.00 [$₽-419]"), (-1234.5, "#,##0.00 [$₽-419];[Red]-#,##0.00 [$₽-419]"),
    (1234.5, "[$-419]#,##0.00"), (1234.5, "#,##0.00 [$€-407]"), (1234.5, "[$$-409]#,##0.00"),
    (-1234.5, "[$$-409]#,##0.00"), (45356, "[$-409]dddd, mmmm d, yyyy"), (45356, "[$-409]mmm d"),
    (45356, "[$-419]d mmmm yyyy"), (45356, "[$-407]d. mmmm yyyy"),
    # Russian month and day names in their cases
    (45356, "d mmmm"), (45356, "d mmmm yyyy"), (45356, 'd mmmm yyyy "г."'), (45356, "mmmm yyyy"),
    (45356, "mmmm"), (45356, "mmm"), (45356, "d mmm yyyy"), (45356, "mmmmm"), (45356, "dddd"), (45356, "ddd"),
    (45356, "dddd, d mmmm"), (45356, "dd.mm.yyyy"), (45356, "dd/mm/yy"), (45417, "d mmmm"), (45417, "mmm"),
    (45417, "mmmm yyyy"), (45417, "dddd"), (45417, "d mmm yyyy"), (45417, "mmm yyyy"), (45600, "d mmm"),
    (45356, "[$-409]dd/mm/yyyy"), (45356, "dd\\/mm"), (45356.75, "dd.mm.yyyy hh:mm"), (45356.75, "h:mm AM/PM"),
    # fractions
    (1.25, "# ?/?"), (-1.25, "# ?/?"), (3.14159, "# ??/??"), (0.5, "?/8"), (0.3, "# ?/8"), (5, "# ?/?"),
    (0, "# ?/?"), (2.75, "?/?"), (0.001, "# ?/?"),
    # scientific, any sign and exponent width
    (123456, "0.00E+00"), (-123456, "0.00E+00"), (0.000123, "0.00E+00"), (0.000123, "0.0E-0"),
    (123456, "0.0E-0"), (123456, "##0.0E+0"), (1, "0.00E+000"), (1.5e100, "0.00E+00"), (-0.000123, "0.00E-00"),
    # the fourth (text) section and @
    ("слово", '0;-0;0;"<"@">"'), ("слово", "@"), ("слово", '"№ "@'), ("слово", "0.00"), (5, "@"),
    (-5, '0;-0;"ноль";"<"@">"'), (0, '0;-0;"ноль";"<"@">"'),
    # fill and space characters
    (5, "0_)"), (-5, "0_);(0)"), (5, "*-0"), (5, "0*-"), (1234.5, "#,##0.00 [$₽-419]*-"), (5, "_(0_)"), (5, "#,##0.00_);[Red](#,##0.00)"), (-5, "#,##0.00_);[Red](#,##0.00)"),
    # elapsed times
    (1.5, "[h]:mm:ss"), (0.0625, "[mm]:ss"), (1.75, "[h]:mm"), (0.5, "[ss]"), (2.25, "[h]"),
    (0.0000115740740740741, "[h]:mm:ss"), (1.5, "h:mm:ss"),
    # conditions with colours
    (-5, "[Red][<0]0;[Blue]0"), (5, "[Red][<0]0;[Blue]0"), (50, '[<100]"мало";"много"'),
    (150, '[<100]"мало";"много"'), (-5, "[<100]0;0"), (-5, "[<=-1]0;0"), (-5, "[>0]0;[<0]0"),
    (-5, '[<0]"минус "0;0'), (-5, "[>=0]0;0"), (-5, "[<0]0"),
    (-5, "[<=0]0;0"), (-5, "[<0]0;[>0]0"), (-5, "[<-1]0;0"), (-5, "[>0]0;[<=0]0"), (-5, "[>0]0;[<-1]0;0"), (-1234.5, "#,##0.00;[Red]-#,##0.00"), (1500, '[>=1000]#,##0,"K";0'),
    (500, '[>=1000]#,##0,"K";0'),
    # separators of the locale
    (1234567.89, "#,##0.00"), (1234567.89, "0.00"), (1234567.89, "General"), (0.5, "0%"), (0.125, "0.0%"),
    (1234567, "#,##0,"), (1234567, "#,##0.0,,"), (-0.4, "0"), (0.5, "#.##"), (12, "000.0"),
]


def main():
    wb = openpyxl.Workbook()
    sh = wb.active
    for i, (value, code) in enumerate(CASES, start=1):
        sh.cell(i, 1, value)
        sh.cell(i, 2, code).data_type = "s"
        sh.cell(i, 3, value).number_format = code
        sh.cell(i, 4, f"=TEXT(A{i},B{i})")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "formats.xlsx")
        wb.save(src)
        profile = "file://" + os.path.join(tmp, "profile")
        # Tab-separated, UTF-8, the cells as shown.
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true", "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="ru_RU.UTF-8"))
        with open(os.path.join(tmp, "formats.csv"), encoding="utf-8", newline="") as f:
            shown = list(csv.reader(f, delimiter="\t", quotechar='"'))
    with open(OUT, "w", encoding="utf-8", newline="") as out:
        out.write("# value\tcode\tthe cell as LibreOffice shows it\tTEXT(value, code) in LibreOffice; "
                  "locale ru_RU; made by make_number_formats.py\n")
        for (value, code), row in zip(CASES, shown):
            kind = "t" if isinstance(value, str) else "n"
            out.write("\t".join([kind + ":" + (value if kind == "t" else repr(value)), code, row[2], row[3]]) + "\n")
    print(OUT)


if __name__ == "__main__":
    main()
