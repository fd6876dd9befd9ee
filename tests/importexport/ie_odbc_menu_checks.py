#!/usr/bin/env python3
"""The File menu's ODBC export and import in qz's design mode, driven through its control channel
(the run of user mode's checks, tests/app/user_mode_run.py, over a temporary ODBC configuration
with the SQLite driver): Export > To ODBC... asks for a data source in the "ODBC Login" dialog,
then opens the export editor over the source chosen;
cancelled, nothing is written into the source (sqlite3 counts its rows). Again, a table chosen in
the editor's drop-down (its list shown by a click, the keys choosing) gives its rows, and the
export writes every customer into it. Import > From ODBC... asks again; a cancelled login opens no
editor and imports nothing.

  ie_odbc_menu_checks.py QZ QZAPP FIXTURE
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "app"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from user_mode_run import run_script  # noqa: E402

DRIVER = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"

CLIENT = r"""
import os, subprocess
report = {}
wait_kind("CUST")
choose("Mode", "Design")
app_window("Customers: 10 000 of 10 000")
choose("File", "Export", "To ODBC...")
login = wait_dialog()
report["login"] = login["title"]
o = wait_objects(login, "bOk")
click(o["bOk"])
def editor():
	found = [d for d in dialogs() if d["title"] == "Export"]
	return found[0] if found else None
e = wait_for(editor, lambda: "no export editor: " + json.dumps(dialogs()))
o = wait_objects(e, "a_TableName")
report["source"] = o.get("v_DataSourceName", {}).get("value")
report["cancel"] = "b_Cancel" in o
click(o["b_Cancel"])
wait_no_dialog()
report["cancelled rows"] = int(subprocess.run(["sqlite3", os.environ["IE_ODBC_SOURCE_FILE"], "SELECT count(*) FROM people;"], capture_output=True, text=True).stdout or -1)
# Again, a table chosen in the editor's drop-down: its columns become rows, fed by the
# fields, and OK exports into it.
choose("File", "Export", "To ODBC...")
login = wait_dialog()
click(wait_objects(login, "bOk")["bOk"])
e = wait_for(editor, lambda: "no export editor: " + json.dumps(dialogs()))
# A click on the drop-down shows its list; Escape closes it and Down chooses the next item,
# the table after the prompt.
click(wait_objects(e, "a_TableName")["a_TableName"])
def shown_list():
	return [w for w in ask(do="windows")["windows"] if w["visible"] and w["layer"] == 100]
wait_for(shown_list, "the drop-down shows no list")
assert ask(do="key", key="Escape")["ok"]
wait_for(lambda: not shown_list(), "the drop-down's list stays")
assert ask(do="key", key="Down")["ok"]
def accepts():
	ok = objects(e).get("b_OK")
	return ok if ok and ok.get("enabled") else None
ok = wait_for(accepts, lambda: "OK stays disabled: " + json.dumps(objects(e).get("a_TableName")))
report["chosen"] = objects(e)["a_TableName"].get("value")
click(ok)
wait_for(lambda: not dialogs(), lambda: "the export stays: " + json.dumps([d["title"] for d in dialogs()]))
# The import from the menu: its login cancelled, no editor opens.
choose("File", "Import", "From ODBC...")
login = wait_dialog()
report["import login"] = login["title"]
click(wait_objects(login, "bCancel")["bCancel"])
wait_no_dialog()
time.sleep(1)
report["after cancel"] = [d["title"] for d in dialogs()]
print(json.dumps(report))
"""


def verify(run, report, check):
	check(report.get("login") == "ODBC Login" and report.get("source") == "shop", f"the login and the export editor over the source chosen {report}")
	check(report.get("cancel") is True and report.get("cancelled rows") == 0, f"the cancelled export wrote into the data source's table: {report}")
	rows = subprocess.run(["sqlite3", DATA_SOURCE, "SELECT count(*), count(name), count(city) FROM people;"], capture_output=True, text=True).stdout
	check(report.get("chosen") == "people" and rows == "10000|10000|10000\n", f"the table chosen in the drop-down {report.get('chosen')}: {rows!r}")
	check(report.get("import login") == "ODBC Login" and report.get("after cancel") == [], f"the import's cancelled login {report}")
	check(run.sql("SELECT count(*) FROM t1;") == "10000", "the cancelled import changed the customers")


def main():
	if not os.path.exists(DRIVER):
		print("ie_odbc_menu_checks: the SQLite ODBC driver is not installed")
		return 0
	with tempfile.TemporaryDirectory() as config:
		with open(os.path.join(config, "odbcinst.ini"), "w") as out:
			out.write(f"[SQLite3]\nDriver={DRIVER}\n")
		with open(os.path.join(config, "odbc.ini"), "w") as out:
			out.write(f"[shop]\nDriver=SQLite3\nDatabase={config}/shop.db\n")
		subprocess.run(["sqlite3", os.path.join(config, "shop.db"), "CREATE TABLE people (name varchar(40), city varchar(40));"], check=True)
		# The driver keeps its catalogue results past its unloading (as ie_odbc_export_checks).
		os.environ.update(ODBCSYSINI=config, ODBCINI=os.path.join(config, "odbc.ini"), ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
		global DATA_SOURCE
		DATA_SOURCE = os.path.join(config, "shop.db")
		os.environ["IE_ODBC_SOURCE_FILE"] = DATA_SOURCE
		return run_script("ie_odbc_menu_checks", CLIENT, verify)


if __name__ == "__main__":
	sys.exit(main())
