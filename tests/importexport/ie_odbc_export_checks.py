#!/usr/bin/env python3
"""The export editor into a table of an ODBC data source (the SQLite ODBC driver), played by
`qzapp ie dialog ... export-odbc`: the data source's page lists its tables after the prompt
(only the prompt for a source without tables); the table chosen gives one row per column,
fed by default by the fields in list order (a table of more columns than fields leaves the
last ones unfed); a row fed by another field writes it into its column (read with sqlite3);
a character column's tip ends with its size; OK stays disabled until a table is chosen.

  ie_odbc_export_checks.py QZAPP SHOP
"""
import os
import sqlite3
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ieshop import HEADER, dialog as play, seeded_shop, write  # noqa: E402

QZAPP, SHOP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check = checks.check
DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"


def main():
	if not os.path.exists(DRIVER):
		print("ie_odbc_export_checks: the SQLite ODBC driver is not installed")
		return 0
	with tempfile.TemporaryDirectory() as work:
		app = seeded_shop(QZAPP, SHOP, work, check)

		write(os.path.join(work, "odbcinst.ini"), f"[SQLite3]\nDriver={DRIVER}\n")
		write(os.path.join(work, "odbc.ini"), f"[dst]\nDriver=SQLite3\nDatabase={work}/dst.db\n[empty]\nDriver=SQLite3\nDatabase={work}/empty.db\n")
		with sqlite3.connect(os.path.join(work, "dst.db")) as db:
			db.executescript("CREATE TABLE people (name varchar(40), email varchar(80));"
				"CREATE TABLE wide (c1 text, c2 text, c3 text, c4 text, c5 text, c6 text, c7 text, c8 text);")
		sqlite3.connect(os.path.join(work, "empty.db")).close()
		# The driver keeps its catalogue results past its unloading (as ie_dialog_checks).
		os.environ.update(ODBCSYSINI=work, ODBCINI=os.path.join(work, "odbc.ini"), ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
		customers = write(os.path.join(work, "c.xml"), HEADER + '<settings-import-export table_no="1" all_records="true"/>')

		report = play(QZAPP, check, work, app, "export-odbc", "empty", [{"print": {"array": ["a_TableName"], "enabled": ["b_OK"], "visible": ["a_Format", "v_Format", "a_Platform"]}}], customers)
		seen = report.get("prints", [{}])[0]
		check(seen.get("a_TableName", {}).get("items") == ["Please select a table"] and seen.get("enabled b_OK") is False, f"a source without tables {seen}")
		# A data source's table has no file format or platform to choose.
		check([seen.get(f"visible {name}") for name in ("a_Format", "v_Format", "a_Platform")] == [False, False, False], f"the file format controls on the data source's page {seen}")

		report = play(QZAPP, check, work, app, "export-odbc", "dst", [
			{"print": {"array": ["a_TableName"], "enabled": ["b_OK"], "text": ["v_DataSourceName"]}},
			{"choose": ["a_TableName", 3]}, {"print": {"enabled": ["b_OK"]}},
			{"choose": ["a_TableName", 2]}, {"assign": [1, 2]}, {"assign": [2, 3]},
			{"print": {"enabled": ["b_OK"]}}, {"click": "b_OK"}], customers)
		prints = report.get("prints", [{}, {}, {}])
		check(prints[0].get("a_TableName", {}).get("items") == ["Please select a table", "people", "wide"] and prints[0].get("enabled b_OK") is False
			and prints[0].get("v_DataSourceName") == "dst" and prints[0].get("page") == 7, f"the data source's page {prints[0]}")
		wide = [row["field"] for row in prints[1].get("rows", [])]
		check(wide == [1, 2, 3, 4, 5, 6, 0, 0] and prints[1].get("enabled b_OK"), f"default fields of a wider table {prints[1].get('rows')}")
		icons = [row.get("icon") for row in prints[1].get("rows", [])]
		check(icons[6:] == [-1, -1] and all(icon == row["kind"] for icon, row in zip(icons[:6], prints[1].get("rows", []))), f"a fed column shows its kind's icon, an unfed one none {icons}")
		rows = prints[2].get("rows", [])
		check([row["field"] for row in rows] == [2, 3] and [row.get("column") for row in rows] == ["name", "email"] and [row.get("column tip") for row in rows] == ["name (40)", "email (80)"],
			f"the rows of people {rows}")
		check(report.get("accepted") and report.get("ok") and 'table_name="people"' in report.get("settings", ""), f"the export accepted {report.get('ok')} {report.get('error')}")
		with sqlite3.connect(os.path.join(work, "dst.db")) as db:
			written = db.execute("select name, email from people order by name").fetchall()
		check(written == [("Ada", "ada@example.com"), ("Brian", "brian@example.com")], f"rows written into the data source {written}")
	return checks.report("ie_odbc_export_checks")


if __name__ == "__main__":
	sys.exit(main())
