# Workbooks of chart features the package examples leave out or touch lightly:
# a secondary value axis, a date axis by months, charts over formulas, series
# of their own colours, markers and label places, the styles' line widths and
# colours, scatter lines of every kind, smooth lines and series without names.
#   python3 charts.py OUTDIR   (XlsxWriter on PYTHONPATH)
import datetime
import sys

import xlsxwriter

out = sys.argv[1]


def book(name):
    wb = xlsxwriter.Workbook(f"{out}/{name}.xlsx")
    return wb, wb.add_worksheet("Данные")


wb, ws = book("own-chart-secondary")
ws.write_row(0, 0, ["Месяц", "Выручка", "Доля"])
for i, (rev, share) in enumerate([(1200, 0.12), (1850, 0.18), (950, 0.31), (2400, 0.27), (3100, 0.44)]):
    ws.write_row(i + 1, 0, [f"М{i + 1}", rev, share])
col = wb.add_chart({"type": "column"})
col.add_series({"name": "=Данные!$B$1", "categories": "=Данные!$A$2:$A$6", "values": "=Данные!$B$2:$B$6"})
line = wb.add_chart({"type": "line"})
line.add_series({"name": "=Данные!$C$1", "categories": "=Данные!$A$2:$A$6", "values": "=Данные!$C$2:$C$6",
                 "y2_axis": True, "marker": {"type": "diamond", "size": 8}})
col.combine(line)
col.set_title({"name": "Выручка и доля"})
col.set_y2_axis({"num_format": "0%"})
ws.insert_chart("E2", col)
bar = wb.add_chart({"type": "bar"})
bar.add_series({"values": "=Данные!$B$2:$B$6", "categories": "=Данные!$A$2:$A$6"})
bar.add_series({"values": "=Данные!$C$2:$C$6", "y2_axis": True})
ws.insert_chart("E18", bar)
wb.close()

wb, ws = book("own-chart-dates")
dates = [datetime.date(2024, 1, 15), datetime.date(2024, 2, 3), datetime.date(2024, 4, 20),
         datetime.date(2024, 5, 2), datetime.date(2024, 8, 30)]
fmt = wb.add_format({"num_format": "dd.mm.yyyy"})
for i, (d, v) in enumerate(zip(dates, [5, 7, 4, 9, 6])):
    ws.write_datetime(i, 0, datetime.datetime.combine(d, datetime.time()), fmt)
    ws.write(i, 1, v)
ws.set_column(0, 0, 12)
for place, unit, code in [("D2", "months", "mm.yyyy"), ("D18", "days", "dd.mm")]:
    chart = wb.add_chart({"type": "line"})
    chart.add_series({"categories": "=Данные!$A$1:$A$5", "values": "=Данные!$B$1:$B$5"})
    chart.set_x_axis({"date_axis": True, "base_unit": unit, "num_format": code})
    chart.set_legend({"none": True})
    ws.insert_chart(place, chart)
wb.close()

wb, ws = book("own-chart-formulas")
for i in range(6):
    ws.write(i, 0, (i + 1) * 10)
    ws.write_formula(i, 1, f"=A{i + 1}*A{i + 1}/10")
chart = wb.add_chart({"type": "column"})
chart.add_series({"values": "=Данные!$B$1:$B$6", "data_labels": {"value": True}})
ws.insert_chart("D2", chart)
wb.close()

wb, ws = book("own-chart-looks")
ws.write_row(0, 0, ["", "Север", "Юг", "Запад"])
for i, row in enumerate([[14, 9, 6], [18, 12, 8], [11, 15, 10], [21, 13, 12]]):
    ws.write(i + 1, 0, f"Кв{i + 1}")
    ws.write_row(i + 1, 1, row)
chart = wb.add_chart({"type": "column"})
for c, colour, pos in [("B", "#1F4E79", "inside_end"), ("C", "#C55A11", "center"), ("D", "#548235", "outside_end")]:
    chart.add_series({"name": f"=Данные!${c}$1", "categories": "=Данные!$A$2:$A$5",
                      "values": f"=Данные!${c}$2:${c}$5", "fill": {"color": colour},
                      "data_labels": {"value": True, "position": pos}})
chart.set_plotarea({"fill": {"color": "#F2F2F2"}})
ws.insert_chart("F2", chart)
line = wb.add_chart({"type": "line"})
for c, marker, pos in [("B", {"type": "square", "size": 7}, "above"), ("C", {"type": "none"}, "below"),
                       ("D", {"type": "triangle", "size": 9}, "right")]:
    line.add_series({"name": f"=Данные!${c}$1", "categories": "=Данные!$A$2:$A$5",
                     "values": f"=Данные!${c}$2:${c}$5", "marker": marker,
                     "data_labels": {"value": True, "position": pos}})
line.set_style(26)
ws.insert_chart("F18", line)
wb.close()


def quarters(name):
    wb, ws = book(name)
    ws.write_row(0, 0, ["", "Север", "Юг"])
    for i, row in enumerate([[14, 9], [18, 12], [11, 15], [21, 13], [16, 7]]):
        ws.write(i + 1, 0, f"Кв{i + 1}")
        ws.write_row(i + 1, 1, row)
    return wb, ws


# Lines without looks of their own: the style's width and colours, unnamed series.
wb, ws = quarters("own-chart-lines")
for place, style in [("E2", 2), ("E18", 42), ("E34", 26), ("E50", 3)]:
    chart = wb.add_chart({"type": "line"})
    chart.add_series({"categories": "=Данные!$A$2:$A$6", "values": "=Данные!$B$2:$B$6"})
    chart.add_series({"categories": "=Данные!$A$2:$A$6", "values": "=Данные!$C$2:$C$6",
                      "marker": {"type": "automatic"}})
    chart.set_style(style)
    ws.insert_chart(place, chart)
wb.close()

wb, ws = quarters("own-chart-scatter")
for i, sub in enumerate(["marker_only", "straight_with_markers", "straight", "smooth_with_markers", "smooth"]):
    chart = wb.add_chart({"type": "scatter", "subtype": sub})
    chart.add_series({"name": "=Данные!$B$1", "categories": "=Данные!$B$2:$B$6", "values": "=Данные!$C$2:$C$6"})
    chart.set_title({"name": sub})
    ws.insert_chart(f"E{2 + 16 * i}", chart)
wb.close()

wb, ws = quarters("own-chart-smooth")
chart = wb.add_chart({"type": "line"})
chart.add_series({"name": "=Данные!$B$1", "categories": "=Данные!$A$2:$A$6", "values": "=Данные!$B$2:$B$6",
                  "smooth": True})
chart.add_series({"name": "=Данные!$C$1", "categories": "=Данные!$A$2:$A$6", "values": "=Данные!$C$2:$C$6"})
ws.insert_chart("E2", chart)
chart = wb.add_chart({"type": "bar"})
chart.add_series({"values": "=Данные!$B$2:$B$6"})
chart.add_series({"values": "=Данные!$C$2:$C$6"})
ws.insert_chart("E18", chart)
wb.close()
