#!/bin/bash
# Makes the .xls fixtures of the workbook tests and their .xlsx twins, each pair written by one
# spreadsheet program from one source workbook, so that a test can compare every cell of the two.
# A developer's tool, run by hand when the fixtures change (the files are committed):
#
#   apt-get install gnumeric python3-openpyxl     (and libreoffice-calc-nogui for the lo-* pair)
#   bash tests/data/xls/make-fixtures.sh
#
# The source workbooks are written by openpyxl (without formula results); the programs compute the
# formulas when they load them and write the results into both files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'PY'
import datetime, sys
from openpyxl import Workbook
from openpyxl.workbook.defined_name import DefinedName

out = sys.argv[1]

def cells(ws, rows):
    for r, row in enumerate(rows, start=1):
        for c, item in enumerate(row, start=1):
            if item is None:
                continue
            value, fmt = item if isinstance(item, tuple) else (item, None)
            cell = ws.cell(row=r, column=c, value=value)
            if fmt:
                cell.number_format = fmt

# The workbook of most kinds of cells, a named range and a long text.
wb = Workbook()
ws = wb.active
ws.title = "Data"
cells(ws, [
    ["Name", "Amount", "Day", "Share", "Time", "Flag"],
    ["caf\u00e9 \u20ac", (1234.5, "#,##0.00"), (datetime.date(2024, 3, 31), "dd/mm/yyyy"),
     (0.25, "0%"), (datetime.time(12, 30, 15), "hh:mm:ss"), True],
    ["\u65e5\u672c\u8a9e", (-0.125, "0.000"), (datetime.datetime(1900, 3, 1, 18, 45), "yyyy-mm-dd hh:mm"),
     (0.0625, "0.00%"), (1234567.891, "General"), False],
    [("=B2*2", "#,##0.00"), '="a"&"b"', "=B2>1", "=1/0", "=TRUE()", ("=DATE(2100,3,1)", "d mmm yyyy")],
    ["Prices", 1.5, 2.5, 3.5],
] + [[None, r * 1.25, "item %d" % r, r] for r in range(6, 21)] + [
    ["\u00fcber \u20ac " * 1500],
])
wb.defined_names.append(DefinedName("Prices", attr_text="Data!$B$5:$D$20"))
other = wb.create_sheet("Other")
other["B2"] = "second sheet"
dates = wb.create_sheet("Dates")
days = [datetime.date(1900, 1, 1), datetime.date(1900, 2, 28), datetime.date(1900, 3, 1),
        datetime.date(2100, 2, 28), datetime.date(2100, 3, 1), datetime.date(9999, 12, 31)]
days += [datetime.date(y, m, 1) for y in range(1900, 10000, 97) for m in (1, 3, 12)]
for r, day in enumerate(days, start=1):
    dates.cell(row=r, column=1, value=day).number_format = "yyyy-mm-dd"
wb.save(out + "/kinds.xlsx")

# Texts of the Windows code page for the Excel 95 file, which has no Unicode.
wb = Workbook()
ws = wb.active
ws.title = "Old"
cells(ws, [
    ["Name", "Amount", "Day"],
    ["caf\u00e9 \u20ac \u00e6\u00f8\u00e5", (1234.5, "#,##0.00"), (datetime.date(2024, 3, 31), "dd/mm/yyyy")],
    ["plain", 7, (datetime.date(9999, 12, 31), "yyyy-mm-dd")],
])
wb.save(out + "/old.xlsx")
PY

ssconvert -T Gnumeric_Excel:excel_biff8 "$work/kinds.xlsx" "$here/gnumeric-kinds.xls" 2>/dev/null
ssconvert -T Gnumeric_Excel:xlsx2 "$work/kinds.xlsx" "$here/gnumeric-kinds.xlsx" 2>/dev/null
ssconvert -T Gnumeric_Excel:excel_biff7 "$work/old.xlsx" "$here/gnumeric-biff7.xls" 2>/dev/null
ssconvert -T Gnumeric_Excel:xlsx2 "$work/old.xlsx" "$here/gnumeric-biff7.xlsx" 2>/dev/null

if command -v soffice >/dev/null; then
    (cd "$work" && HOME="$work" soffice --headless --convert-to xls:"MS Excel 97" kinds.xlsx >/dev/null &&
        HOME="$work" soffice --headless --convert-to xlsx:"Calc MS Excel 2007 XML" --outdir lo kinds.xlsx >/dev/null)
    cp "$work/kinds.xls" "$here/lo-kinds.xls"
    cp "$work/lo/kinds.xlsx" "$here/lo-kinds.xlsx"
fi
ls -l "$here"
