#!/usr/bin/env python3
"""Prints a workbook as JSON for the tests: per sheet its name, frozen cell, filter range, column
widths and every cell (type, value, link). Exit status 3 when openpyxl is missing."""
import json
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in book.worksheets:
        rows = []
        for row in sheet.iter_rows():
            cells = []
            for cell in row:
                cells.append({
                    "type": "empty" if cell.value is None
                    else {"s": "text", "n": "number", "f": "formula"}.get(cell.data_type, cell.data_type),
                    "value": cell.value,
                    "link": cell.hyperlink.target if cell.hyperlink is not None else None,
                })
            rows.append(cells)
        widths = {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.width}
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "filter": sheet.auto_filter.ref,
            "widths": widths,
            "rows": rows,
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


main()
