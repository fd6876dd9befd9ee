#!/usr/bin/env python3
"""The import and export editors as the runs with the dialog flag open them, played by
`qzapp ie dialog` over the shop: the export editor lists one row per exportable field of
Customers in field order; DIF offers IBM437 alone and disabled; an accepted export writes the
same file as the bag it writes back gives without the editor (cmp), and that bag is the one the
run without editor writes back (xmllint --c14n, the file path aside); an export naming no table
cannot be accepted and writes nothing. A settings file saved and loaded back in one editor
restores the format and rows; the file browsed for is the one written. The import editor maps the columns to the fields
double-clicked in turn, the next column left current, and the records arrive as mapped
(sqlite3); so does a data source's table chosen in the ODBC page. The window the harness
captures shows the field list. No object of the editors' forms lies over another shown with it.

  ie_dialog_checks.py QZAPP SHOP
"""
import json
import os
import re
import sqlite3
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ieshop import dialog as play  # noqa: E402

QZAPP, SHOP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check = checks.check
HEADER = '<?xml version="1.0" encoding="UTF-8"?>'


def write(path, text, mode="w"):
	with open(path, mode) as out:
		out.write(text)
	return path


def dialog(work, app, direction, steps, settings, file=None):
	return play(QZAPP, check, work, app, direction, file, steps, settings)


def canonical(work, xml, name):
	"""The bag as canonical XML, its file path left out."""
	path = write(os.path.join(work, name), HEADER + re.sub(r' file_path="[^"]*"', "", xml))
	return subprocess.run(["xmllint", "--c14n", path], capture_output=True, text=True).stdout


# Objects shown in place of each other: the format popup or its name, the table popup or a
# new table's name, the fields or the forms with the form's preview.
ALTERNATES = {("a_Format", "v_Format"), ("a_Table", "v_TableName"), ("l_Fields", "l_Form")} | {
	("Preview", name) for name in ("b_AddField", "b_AddAll", "b_DelField", "b_DelAll", "b_DefaultFields")}


def overlapping(form):
	"""The pairs of objects shown together on a page of the form (its own and page 0's) that
	lie one over the other in part."""
	with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "share", "dialogs", form + ".json")) as f:
		pages = json.load(f)["pages"]

	def box(o):
		return (o.get("left", 0), o.get("top", 0), o.get("left", 0) + o.get("width", 0), o.get("top", 0) + o.get("height", 0))

	found = []
	for number in range(1, len(pages)):
		shown = list(pages[0]["objects"].items()) + list(pages[number]["objects"].items())
		for i, (name, one) in enumerate(shown):
			for other_name, other in shown[i + 1:]:
				a, b = box(one), box(other)
				if a[0] < b[2] and a[2] > b[0] and a[1] < b[3] and a[3] > b[1] and (name, other_name) not in ALTERNATES and (other_name, name) not in ALTERNATES:
					found.append((number, name, other_name))
	return found


def main():
	# No object of the editors lies partly under another shown with it (the mode list's second
	# item under the field area, the import's Booleans popup over the first line).
	for form in ("Export", "Import"):
		covered = overlapping(form)
		check(not covered, f"{form}: objects over each other {covered}")
	with tempfile.TemporaryDirectory() as work:
		built = subprocess.run([QZAPP, "build", SHOP, work], capture_output=True, text=True)
		check(built.returncode == 0, f"shop build: {built.stderr}")
		app = os.path.join(work, "Shop.qzbase", "Shop.QzB")
		data = os.path.join(work, "Shop.qzbase", "Shop.QzD")
		# Three customers, their names and emails.
		seed = write(os.path.join(work, "seed.txt"), "Ada\tada@example.com\rBrian\tbrian@example.com\rChloe\tchloe@example.com\r")
		seeding = write(os.path.join(work, "seed.xml"), HEADER + '<settings-import-export table_no="1"><text_settings delimiter_field="9" delimiter_record="13"/>'
			'<field table_no="1" field_no="2"/><field table_no="1" field_no="3"/></settings-import-export>')
		seeded = subprocess.run([QZAPP, "ie", "import", app, seed, "--settings", seeding], capture_output=True, text=True)
		check(seeded.returncode == 0, f"seed import: {seeded.stderr}")

		everything = write(os.path.join(work, "all.xml"), HEADER + '<settings-import-export table_no="1" all_records="true"/>')
		out = os.path.join(work, "dialog.txt")
		report = dialog(work, app, "export", [
			{"print": {"enabled": ["b_OK"], "visible": ["ck_BOM"], "long": ["v_SelRec"]}},
			{"choose": ["a_Format", 3]},
			{"print": {"array": ["a_Encode"], "enabled": ["a_Encode"]}},
			{"choose": ["a_Format", 1]},
			{"capture": os.path.join(work, "export.png")},
			{"click": "b_OK"}], everything, out)
		prints = report.get("prints", [{}, {}])
		titles = [row["title"] for row in prints[0].get("rows", [])]
		check(titles == ["ID", "Name", "Email", "Since", "Active", "Notes"], f"export rows {titles}")
		check(prints[0].get("enabled b_OK") and prints[0].get("visible ck_BOM") and prints[0].get("v_SelRec") == 3, f"export editor opened {prints[0]}")
		check(prints[1].get("a_Encode", {}).get("items") == ["IBM437"] and prints[1].get("enabled a_Encode") is False, f"DIF encodings {prints[1]}")
		check(report.get("accepted") and report.get("ok") and report.get("file") == out, f"export accepted {report.get('accepted')} {report.get('ok')} {report.get('error')}")
		check(os.path.getsize(os.path.join(work, "export.png")) > 1000, "no capture of the export editor")

		# The same bag without the editor: the same file, the same bag back.
		again = os.path.join(work, "again.txt")
		back = write(os.path.join(work, "back.xml"), HEADER + report.get("settings", ""))
		plain = subprocess.run([QZAPP, "ie", "export", app, "1", again, "--settings", back], capture_output=True, text=True)
		check(plain.returncode == 0, f"export without the editor: {plain.stderr}")
		check(subprocess.run(["cmp", out, again]).returncode == 0, "the editor's export differs from the run of its bag")
		plain_bag = plain.stdout.split("\n", 1)[1] if "\n" in plain.stdout else ""
		check(canonical(work, report.get("settings", ""), "a.xml") == canonical(work, plain_bag, "b.xml"), f"bags differ: {report.get('settings')} {plain_bag}")

		# A settings file saved, the format changed, the file loaded: the text export again,
		# into the file browsed for.
		saved = os.path.join(work, "saved.xml")
		browsed = os.path.join(work, "browsed.txt")
		report = dialog(work, app, "export", [
			{"answerFile": saved}, {"click": "b_Save"}, {"choose": ["a_Format", 3]},
			{"answerFile": saved}, {"click": "b_Load"},
			{"answerFile": browsed}, {"click": "b_Browse"},
			{"print": {"text": ["v_FileName"], "array": ["a_Format"]}}, {"click": "b_OK"}], everything, out)
		seen = report.get("prints", [{}])[0]
		check(seen.get("a_Format", {}).get("current") == 1 and len(seen.get("rows", [])) == 6 and seen.get("v_FileName") == browsed, f"loaded settings {seen}")
		with open(browsed, "rb") as written:
			lines = written.read().split(b"\r\n")
		check(report.get("ok") and lines[0] == b"\xef\xbb\xbf1\tAda\tada@example.com\t\t\t" and len(lines) == 4, f"the browsed file {report.get('file')} {lines}")
		lint = subprocess.run(["xmllint", "--noout", saved], capture_output=True, text=True)
		check(lint.returncode == 0 and open(saved).readline() == HEADER + "\n", f"the settings file {lint.stderr}")

		# No table: OK stays disabled, the click does nothing and nothing is written.
		none = write(os.path.join(work, "none.xml"), HEADER + '<settings-import-export all_records="true"/>')
		nothing = os.path.join(work, "nothing.txt")
		report = dialog(work, app, "export", [{"print": {"enabled": ["b_OK"]}}, {"click": "b_OK"}], none, nothing)
		check(report.get("prints", [{}])[0].get("enabled b_OK") is False and not report.get("accepted") and not report.get("ok"), f"export of no table {report}")
		check(not os.path.exists(nothing), "an export of no table wrote a file")

		# Import: the fields double-clicked take the columns in turn.
		incoming = write(os.path.join(work, "in.txt"), "Dan\tdan@example.com\tnote d\t7\r\nEve\teve@example.com\tnote e\t8\r\n")
		reading = write(os.path.join(work, "in.xml"), HEADER + '<settings-import-export table_no="1"><text_settings delimiter_field="9" delimiter_record="13 10"/></settings-import-export>')
		report = dialog(work, app, "import", [
			{"click": "b_DelAll"},
			{"doubleClick": ["l_Fields", 2]}, {"doubleClick": ["l_Fields", 3]}, {"doubleClick": ["l_Fields", 6]},
			{"print": {"enabled": ["b_OK"]}},
			{"click": "b_OK"}], reading, incoming)
		seen = report.get("prints", [{}])[0]
		check([row["field"] for row in seen.get("rows", [])] == [2, 3, 6, 0] and seen.get("current row") == 4, f"import rows {seen}")
		# Each row shows the field its column goes to, the last one that it goes to none.
		names = [(row.get("name"), row.get("tip")) for row in seen.get("rows", [])]
		check(names == [("Name", "[Customers]Name (60)"), ("Email", "[Customers]Email (80)"), ("Notes", "[Customers]Notes"), ("Not imported", "Not imported")], f"import row names {names}")
		check(report.get("accepted") and report.get("ok"), f"import accepted {report}")
		with sqlite3.connect(data) as db:
			rows = db.execute("select f2, f3, f6 from t1 where f2 in ('Dan', 'Eve') order by f1").fetchall()
		check(rows == [("Dan", "dan@example.com", "note d"), ("Eve", "eve@example.com", "note e")], f"imported rows {rows}")
		# A table of a data source (the SQLite ODBC driver, when installed): the editor lists the
		# source's tables after the prompt, the one chosen gives the rows, mapped here by hand.
		driver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"
		if os.path.exists(driver):
			write(os.path.join(work, "odbcinst.ini"), f"[SQLite3]\nDriver={driver}\n")
			write(os.path.join(work, "odbc.ini"), f"[src]\nDriver=SQLite3\nDatabase={work}/src.db\n")
			with sqlite3.connect(os.path.join(work, "src.db")) as db:
				db.executescript("CREATE TABLE people (name varchar(40), email varchar(80)); INSERT INTO people VALUES ('Zed', 'zed@example.com'), ('Yan', 'yan@example.com');")
			# The SQLite ODBC driver keeps its catalogue results past its unloading: a leak of
			# the driver's own that the sanitizer build would report (as odbc_listbox_checks).
			os.environ.update(ODBCSYSINI=work, ODBCINI=os.path.join(work, "odbc.ini"), ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
			script = write(os.path.join(work, "script.json"), json.dumps([
				{"print": {"array": ["a_TableName"], "text": ["v_DataSourceName"], "enabled": ["b_OK"]}},
				{"choose": ["a_TableName", 2]}, {"assign": [1, 2]}, {"assign": [2, 3]}, {"click": "b_OK"}]))
			run = subprocess.run([QZAPP, "ie", "dialog", app, "import-odbc", "src", "--settings", reading, "--script", script], capture_output=True, text=True, timeout=120)
			report = json.loads(run.stdout) if run.returncode == 0 else {}
			seen = report.get("prints", [{}])[0]
			check(seen.get("a_TableName", {}).get("items") == ["Please select a table", "people"] and seen.get("v_DataSourceName") == "src" and seen.get("page") == 7
				and seen.get("enabled b_OK") is False, f"the data source's page {seen} {run.stderr}")
			check(report.get("ok") and 'table_name="people"' in report.get("settings", ""), f"the data source import {report}")
			with sqlite3.connect(data) as db:
				rows = db.execute("select f2, f3 from t1 where f2 in ('Zed', 'Yan') order by f1").fetchall()
			check(rows == [("Zed", "zed@example.com"), ("Yan", "yan@example.com")], f"rows from the data source {rows}")
	return checks.report("ie_dialog_checks")


if __name__ == "__main__":
	sys.exit(main())
