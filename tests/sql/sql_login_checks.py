#!/usr/bin/env python3
"""Logins to the local SQL engine naming a user, from a method of an application run by
`qz --user Designer --password-file`: the user's right password opens a session whose
statement runs (its row loaded), a wrong password, a name no user has and a user without a
password are refused with 1006 and leave no session.

  sql_login_checks.py QZ QZAPP
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import qzcontrol  # noqa: E402

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
checks = qzcontrol.Checks()
check = checks.check


METHODS = {
	# The codes and components of the error stack.
	"Catch": "array_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\nerror_stack_to_arrays($codes;$components;$texts)\n"
			 "<>err:=\"\"\nFor ($i;1;array_size($codes))\n<>err:=<>err+value_to_text($codes{$i})+\"/\"+$components{$i}+\" \"\nEnd for\n",
	# A login, its statement and its row: said as "login USER ok=.. err=.. row=..".
	"Try": """<>err:=""
sql_data_source_login(";DBQz_SQL_LOCAL;";$1;$2)
$ok:=OK
$e:=<>err
<>err:=""
$row:=-1
If ($ok=1)
sql_statement_run("SELECT 41 + 1";$row)
sql_rows_load(1)
End if
event_log_write(1;"login "+$1+" ok="+value_to_text($ok)+" err="+$e+" row="+value_to_text($row))
sql_data_source_logout
""",
}
START = """error_method_set("Catch")
$id:=user_properties_set(-1;"clerk";"";"right horse";0;!2024-03-01!)
$id:=user_properties_set(-1;"blank";"";"";0;!2024-03-01!)
Try("clerk";"right horse")
Try("clerk";"wrong horse")
Try("nobody";"right horse")
Try("blank";"")
"""

with tempfile.TemporaryDirectory(prefix="qz-sql-login-") as work:
	src = os.path.join(work, "src")
	os.makedirs(os.path.join(src, "database"))
	os.makedirs(os.path.join(src, "methods"))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write('<base name="Logins"></base>\n')
	for name, text in METHODS.items():
		with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
			out.write(text)
	with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
		out.write(START)
	check(qzcontrol.build_app(QZAPP, src, os.path.join(work, "out")), "the build")
	base = os.path.join(work, "out", "Logins.qzbase")
	designer = os.path.join(work, "designer")
	with open(designer, "w") as out:
		out.write("design pw\n")
	os.chmod(designer, 0o600)
	stored = subprocess.run([QZAPP, "users", os.path.join(base, "Logins.QzB"), "passwd", "1", "--password-file", designer], capture_output=True, text=True)
	check(stored.returncode == 0, "the designer's password: " + stored.stderr)
	env = dict(qzcontrol.run_env(work), HOME=work)
	run = subprocess.run([QZ, base, "--user", "Designer", "--password-file", designer], capture_output=True, text=True, env=env, timeout=120)
	check(run.returncode == 0, f"qz ran: {run.returncode} {run.stderr[-400:]}")
	said = [line for line in run.stdout.splitlines() if line.startswith("login ")]
	check(said == [
		"login clerk ok=1 err= row=42",
		"login clerk ok=0 err=1006/SQCO  row=-1",
		"login nobody ok=0 err=1006/SQCO  row=-1",
		"login blank ok=0 err=1006/SQCO  row=-1",
	], f"the logins: {said}\n{run.stdout[-800:]}")

sys.exit(checks.report("sql_login_checks"))
