#!/usr/bin/env python3
"""The users and groups commands as a method sees them, under `qz --user ... --password-file`:
users and groups made, read, renamed and deleted with the errors of each refusal; nested
membership; the current user changed with its password and its own password changed for the
next login; password checks (a stored hash given with the digest flag is no password); bcrypt
hashes that python3-bcrypt accepts and makes; the users exported to a BLOB and imported by a
second application; who may do each. A web process whose URL is not under "/QzSync/" cannot
change its user.

  user_commands_checks.py QZ QZAPP
"""
import json
import os
import re
import select
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
import old_users_block  # noqa: E402

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
# The system's python, which has python3-bcrypt, whatever python runs this script.
SYSTEM_PYTHON = "/usr/bin/python3"
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)
		print("FAIL: " + message)


def app(*args):
	return subprocess.run([QZAPP] + list(args), capture_output=True, text=True)


def secret_file(folder, name, text):
	path = os.path.join(folder, name)
	with open(path, "w") as out:
		out.write(text + "\n")
	os.chmod(path, 0o600)
	return path


def bcrypt(code, *args):
	run = subprocess.run([SYSTEM_PYTHON, "-c", "import bcrypt, sys\n" + code] + list(args), capture_output=True, text=True)
	return run.stdout.strip()


# Printing helpers every method has: P prints a line, E the last error, O the last error and
# OK. Error numbers are 16-bit: 55599 reads -9937, 55557 -9979, 55587 -9949, 55016 -10520.
HELPERS = {
	"Catch": "<>err:=Error\n",
	"P": "event_log_write(1;$1)\n",
	"E": 'event_log_write(1;$1+" err="+value_to_text(<>err))\n<>err:=0\n',
	"O": 'event_log_write(1;$1+" err="+value_to_text(<>err)+" ok="+value_to_text(OK))\n<>err:=0\n',
	"Ids": '$t:=""\nvariable_declare_long($i)\nFor ($i;1;array_size($1->))\n$t:=$t+value_to_text($1->{$i})+","\nEnd for\n$0:=$t\n',
}


class Application:
	"""A built application whose onStartup runs the methods named in the file "steps"."""

	def __init__(self, work, name, methods, settings=None):
		self.work = work
		src = os.path.join(work, name + "-src")
		os.makedirs(os.path.join(src, "database"))
		os.makedirs(os.path.join(src, "methods"))
		if settings:
			with open(os.path.join(src, "settings.QzSettings"), "w") as out:
				out.write(settings)
		with open(os.path.join(src, "structure.xml"), "w") as out:
			out.write(f'<base name="{name}"></base>\n')
		self.steps = os.path.join(work, name + "-steps")
		every = dict(HELPERS, **methods)
		start = 'error_method_set("Catch")\n<>err:=0\n'
		for method in methods:
			start += f'If (path_kind("{self.steps}/{method}")=1)\n{method}\nEnd if\n'
		for method, text in every.items():
			with open(os.path.join(src, "methods", method + ".qzm"), "w") as out:
				out.write(text)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write(start)
		built = app("build", src, os.path.join(work, name + "-out"))
		check(built.returncode == 0, f"the build of {name}: {built.stdout[-600:]} {built.stderr[-600:]}")
		self.base = os.path.join(work, name + "-out", name + ".qzbase")
		self.structure = os.path.join(self.base, name + ".QzB")
		self.env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))

	def run(self, steps, user, password_file):
		os.makedirs(self.steps, exist_ok=True)
		for old in os.listdir(self.steps):
			os.remove(os.path.join(self.steps, old))
		for step in steps:
			open(os.path.join(self.steps, step), "w").close()
		started = time.monotonic()
		run = subprocess.run([QZ, self.base, "--user", user, "--password-file", password_file], capture_output=True, text=True, env=self.env, timeout=120)
		return run, time.monotonic() - started

	def lines(self, steps, user, password_file):
		run, _ = self.run(steps, user, password_file)
		check(run.returncode == 0, f"{steps} as {user} ran: {run.returncode} {run.stderr[-400:]}")
		return run.stdout.splitlines()


def expect(lines, wanted, what):
	for line in wanted:
		check(line in lines, f"{what}: {line!r} not in {lines}")


def stored_hashes(structure):
	"""The hashes of part 0, read from the part's bytes (the bag form keeps texts in UTF-16)."""
	part = subprocess.run([QZAPP, "res", "get", structure, "PAQz", "0"], capture_output=True).stdout
	found = []
	for start in (0, 1):
		found += re.findall(r"\$y\$[./A-Za-z0-9$]+", part[start:].decode("utf-16-le", "ignore"))
	return found


USERS = {
	"MakeUsers": '''$id:=user_properties_set(-1;"ann";"";"ann-pass-1";0;!2024-03-01!)
E("new "+value_to_text($id))
user_list_get($names;$ids)
$t:=""
variable_declare_long($i)
For ($i;1;array_size($names))
$t:=$t+$names{$i}+":"+value_to_text($ids{$i})+","
End for
P("list "+$t)
user_properties_get(3;$name;$start;$pw;$logins;$last)
P("props "+$name+"|"+$pw+"|"+value_to_text($logins))
$same:=user_properties_set(3;"ann";"";"*";4;!2024-03-01!)
P("kept "+value_to_text($same)+" "+value_to_text(user_password_validate("ann";"ann-pass-1")))
$second:=user_properties_set(-2;"zed";"";"zed-pass-2";0;!2024-03-01!)
E("second "+value_to_text($second))
$r:=0
$r:=user_properties_set(-1;"";"";"x";0;!2024-03-01!)
E("empty "+value_to_text($r))
$r:=0
$r:=user_properties_set(-1;"ann";"";"x";0;!2024-03-01!)
E("taken "+value_to_text($r))
user_properties_get(77;$name;$start;$pw;$logins;$last)
E("unknown ["+$name+"]")
''',
	"MakeGroups": '''array_declare_long($m;2)
$m{1}:=3
$m{2}:=99
$sales:=group_properties_set(-1;"Sales";3;$m)
group_properties_get($sales;$gn;$go;$gm)
P("sales "+$gn+" "+value_to_text($go)+" "+Ids(->$gm))
P("direct "+value_to_text(user_is_in_group("ann";"Sales")))
array_declare_long($one;1)
$one{1}:=3
$staff:=group_properties_set(-1;"Staff";0;$one)
$one{1}:=$staff
$r:=group_properties_set($sales;"Sales";3;$one)
group_properties_get($sales;$gn;$go;$gm)
P("nested "+value_to_text(user_is_in_group("ann";"Sales"))+" "+Ids(->$gm)+" "+value_to_text(user_is_in_group("zed";"Sales")))
$r:=0
$r:=group_properties_set($sales;"Staff";3;$one)
E("rename taken "+value_to_text($r))
group_list_get($gnames;$gids)
P("groups "+Ids(->$gids))
group_properties_get(15099;$gn;$go;$gm)
E("no group ["+$gn+"] "+value_to_text($go))
user_properties_get(3;$name;$start;$pw;$logins;$last;$groups)
P("ann in "+Ids(->$groups))
''',
	"Deletions": '''user_or_group_delete(2)
E("delete 2")
user_or_group_delete(77)
E("delete 77")
''',
	"Hashes": '''$o:=object_create()
$h:=password_hash_generate("pw";$o)
P("hash "+$h)
P("options "+json_text_from_value($o))
$n:="x"
$n:=password_hash_generate("pw";5)
E("number ["+$n+"]")
$o2:=object_create("cost";40)
$far:="x"
$far:=password_hash_generate("pw";$o2)
E("cost40 ["+$far+"]")
P("current "+current_user_name+" default "+value_to_text(default_user_get))
''',
	"Export": '''variable_declare_blob($b)
users_export_to_blob($b)
O("export")
blob_write_document("{work}/users.blob";$b)
''',
	"BecomeAnn": '''current_user_change("ann";"ann-pass-1")
O("changed "+current_user_name)
$r:=0
$r:=user_properties_set(1;"Designer";"";"*";0;!2024-03-01!)
E("ann sets 1 "+value_to_text($r))
array_declare_long($groups;1)
$groups{1}:=15001
$r:=0
$r:=user_properties_set(3;"ann";"";"*";0;!2024-03-01!;$groups)
E("ann joins "+value_to_text($r))
$r:=user_properties_set(3;"ann";"";"*";0;!2024-03-01!)
E("ann renames "+value_to_text($r))
$r:=0
$r:=group_properties_set(15002;"Staff";3)
E("ann changes her group "+value_to_text($r))
user_or_group_delete(3)
E("ann deletes")
variable_declare_blob($b)
blob_size_set($b;8)
users_export_to_blob($b)
O("ann exports")
users_import_from_blob($b)
O("ann imports")
current_user_password_set("n3w")
O("own password")
''',
	"Digest": '''$hash:=document_text_read("{work}/hash")
P("digest "+value_to_text(user_password_validate("ann";$hash;boolean_true)))
P("plain "+value_to_text(user_password_validate("ann";"ann-pass-1"))+" "+value_to_text(user_password_validate(3;"ann-pass-1"))+" "+value_to_text(user_password_validate("nobody";"ann-pass-1")))
''',
	"WhoAmI": 'P("I am "+current_user_name)\n',
	"WrongTwice": '''current_user_change("Designer";"bad")
O("wrong "+current_user_name)
current_user_change("Designer";"bad")
O("wrong2")
''',
	"WrongThrice": '''$p:=process_start("Ticker";0;"ticker")
current_user_change("zed";"bad")
current_user_change("zed";"bad")
$s:=system_tick_count
current_user_change("zed";"bad")
$e:=system_tick_count
O("third "+value_to_text($s)+" "+value_to_text($e))
process_delay(process_current;30)
''',
	"Ticker": '''variable_declare_long($i)
For ($i;1;140)
event_log_write(1;"tick "+value_to_text(system_tick_count))
process_delay(process_current;6)
End for
''',
	"Update": '''application_update_request
E("update")
''',
	"DeleteAnn": '''user_or_group_delete(3)
E("deleted")
P("gone "+value_to_text(user_or_group_is_deleted(3))+" "+value_to_text(user_or_group_is_deleted(1))+" default "+value_to_text(default_user_get))
group_list_get($gnames;$gids)
$t:=""
variable_declare_long($i)
For ($i;1;array_size($gids))
group_properties_get($gids{$i};$gn;$go;$gm)
$t:=$t+$gn+"="+Ids(->$gm)+";"
End for
P("members "+$t)
''',
}


def web_guard_check(work):
	"""The connection method of a served application changes its user with the right password:
	refused, as the URL is not a synchronisation request."""
	src = os.path.join(work, "web-src")
	os.makedirs(os.path.join(src, "database"))
	with open(os.path.join(src, "structure.xml"), "w") as out:
		out.write('<base name="Web"></base>\n')
	with open(os.path.join(src, "database", "onWebConnection.qzm"), "w") as out:
		out.write('current_user_change("ann";"ann-pass-1")\nweb_text_send(value_to_text(OK)+" "+current_user_name)\n')
	built = app("build", src, os.path.join(work, "web-out"))
	check(built.returncode == 0, f"the web application's build: {built.stdout[-400:]} {built.stderr[-400:]}")
	structure = os.path.join(work, "web-out", "Web.qzbase", "Web.QzB")
	check(app("users", structure, "add-user", "ann").returncode == 0, "ann added")
	check(app("users", structure, "passwd", "3", "--password-file", secret_file(work, "web-pw", "ann-pass-1")).returncode == 0, "ann's password")
	env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "web-config"))
	server = subprocess.Popen([QZAPP, "serve", structure, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True, env=env)
	try:
		line = server.stdout.readline() if select.select([server.stdout], [], [], 20)[0] else ""
		check(line.startswith("listening on "), f"qzapp serve said {line!r}")
		if line.startswith("listening on "):
			port = line.strip().rpartition(":")[2]
			answer = subprocess.run(["curl", "-s", "-m", "20", f"http://127.0.0.1:{port}/qzscript/change"], capture_output=True, text=True)
			check(answer.stdout.startswith("0 ") and "ann" not in answer.stdout, f"a web process changed its user: {answer.stdout!r}")
	finally:
		server.terminate()
		server.wait(20)


def main():
	with tempfile.TemporaryDirectory() as work:
		web_guard_check(work)
		methods = {name: text.replace("{work}", work) for name, text in USERS.items()}
		pw = secret_file(work, "pw", "Designer-pw")
		python_hash = bcrypt("print(bcrypt.hashpw(b'pw', bcrypt.gensalt(12, b'2b')).decode())")
		check(python_hash.startswith("$2b$12$"), f"python3-bcrypt made {python_hash}")
		methods["PythonHash"] = (f'P("python "+value_to_text(password_hash_verify("pw";"{python_hash}"))'
								 f'+" "+value_to_text(password_hash_verify("wrong";"{python_hash}")))\n')
		# The preference's default user is ann, who is made next.
		first = Application(work, "Users", methods, '<preferences><com.qz><interface><user default_user="3"/></interface></com.qz></preferences>')
		check(app("users", first.structure, "passwd", "1", "--password-file", pw).returncode == 0, "the designer's password")

		lines = first.lines(["MakeUsers"], "Designer", pw)
		expect(lines, ["new 3 err=0", "list Designer:1,Administrator:2,ann:3,", "props ann||0", "kept 3 True", "second -11 err=0",
					   "empty 0 err=-9979", "taken 0 err=-9979", "unknown [] err=-9979"], "users")
		lines = first.lines(["MakeGroups"], "Designer", pw)
		expect(lines, ["sales Sales 3 3,", "direct True", "nested True 15002, False", "rename taken 0 err=-9979",
					   "groups 15001,15002,", "no group [] 0 err=-9979", "ann in 15001,15002,"], "groups")
		lines = first.lines(["Deletions", "Hashes", "PythonHash", "Export"], "Designer", pw)
		# A number where the options go is refused by the command's signature before it runs.
		expect(lines, ["delete 2 err=-9937", "delete 77 err=-9979", "number [x] err=59", "cost40 [x] err=59",
					   "python True False", "current Designer default 3", "export err=0 ok=1"], "deletions, hashes and export")
		made = [line[5:] for line in lines if line.startswith("hash ")]
		check(len(made) == 1 and made[0].startswith("$2y$10$") and len(made[0]) == 60, f"a $2y$10$ hash {made}")
		if made:
			check(bcrypt("print(bcrypt.checkpw(b'pw', sys.argv[1].encode()))", made[0]) == "True", "python3-bcrypt accepts the hash made")
			check(bcrypt("print(bcrypt.checkpw(b'px', sys.argv[1].encode()))", made[0]) == "False", "python3-bcrypt refuses another password")
		options = [json.loads(line[8:]) for line in lines if line.startswith("options ")]
		check(options == [{"algorithm": "bcrypt", "cost": 10}], f"the options completed in place {options}")
		blob = open(os.path.join(work, "users.blob"), "rb").read()
		check(blob[:4] == b"GABV", f"the export is a bag stream {blob[:8]}")
		for password in ("ann-pass-1", "zed-pass-2", "Designer-pw"):
			check(password.encode("utf-16-le") not in blob and password.encode() not in blob, f"the export holds no clear password {password}")

		# A stored hash given with the digest flag is no password; names, ids and no such user.
		hashes = stored_hashes(first.structure)
		check(len(hashes) == 2, f"the first store's two passwords stored as hashes {hashes}")
		for stored in hashes:
			with open(os.path.join(work, "hash"), "w") as out:
				out.write(stored)
			lines = first.lines(["Digest"], "Designer", pw)
			expect(lines, ["digest False", "plain True True False"], f"the stored hash {stored} with the digest flag")
		# As ann: refused changes, then her own password for the next login.
		lines = first.lines(["BecomeAnn"], "Designer", pw)
		expect(lines, ["changed ann err=0 ok=1", "ann sets 1 0 err=-9937", "ann joins 0 err=-9937", "ann renames 3 err=0",
					   "ann changes her group 0 err=-9937", "ann deletes err=-10520", "ann exports err=-9949 ok=0",
					   "ann imports err=-9949 ok=0", "own password err=0 ok=1"], "as ann")
		expect(first.lines(["WhoAmI"], "ann", secret_file(work, "n3w", "n3w")), ["I am ann"], "ann logs in with her new password")
		# The update request is answered without an error for every user; only the designer's
		# and the administrator's post the application command.
		for user, password in (("ann", "n3w"), ("Designer", None)):
			expect(first.lines(["Update"], user, secret_file(work, "n3w", "n3w") if password else pw), ["update err=0"], f"the update request as {user}")
		run, _ = first.run(["WhoAmI"], "ann", secret_file(work, "ann-pass-1", "ann-pass-1"))
		check(run.returncode == 1 and "I am ann" not in run.stdout, "the old password no longer logs in")

		# A wrong password: -9978 and OK 0; the user stays. (Not ann's: with her old password's
		# refusal just before, a second of hers would be the third failure within 10 s, which waits.)
		lines = first.lines(["WrongTwice"], "Designer", pw)
		expect(lines, ["wrong Designer err=-9978 ok=0", "wrong2 err=-9978 ok=0"], "wrong passwords")

		# The third failure within 10 s waits 10 s, while another process keeps running.
		lines = first.lines(["WrongThrice"], "Designer", pw)
		third = [line.split() for line in lines if line.startswith("third ")]
		check(len(third) == 1 and third[0][3:] == ["err=-9978", "ok=0"], f"the third failure {third}")
		if len(third) == 1:
			begin, end = int(third[0][1]), int(third[0][2])
			check(end - begin >= 9900, f"the third failure waited {end - begin} ms")
			ticks = [int(line.split()[1]) for line in lines if line.startswith("tick ")]
			during = [t for t in ticks if begin < t < end]
			check(len(during) >= 50, f"the other process ran {len(during)} times during the wait")

		# The export imported by a second application.
		names = 'variable_declare_long($i)\n$t:=""\nFor ($i;1;array_size($1->))\n$t:=$t+$1->{$i}+","\nEnd for\n$0:=$t\n'
		old_import = f'''blob_read_document($1;$b)
users_import_from_blob($b)
O($2)
user_list_get($names;$ids)
group_list_get($gnames;$gids)
P($2+" users "+Ids(->$ids)+" "+Names(->$names)+" groups "+Ids(->$gids)+" "+Names(->$gnames))
'''
		importer = Application(work, "Other", {"Names": names, "OldImport": old_import,
			"ImportOld": f'OldImport("{work}/old_users";"old")\n', "ImportCut": f'OldImport("{work}/old_cut";"cut")\n',
			"Import": f'''blob_read_document("{work}/users.blob";$b)
users_import_from_blob($b)
O("import")
blob_size_set($b;4)
users_import_from_blob($b)
O("short")
user_list_get($names;$ids)
group_list_get($gnames;$gids)
P("users "+Ids(->$ids)+" groups "+Ids(->$gids))
'''})
		check(app("users", importer.structure, "passwd", "1", "--password-file", pw).returncode == 0, "the importer's designer")
		lines = importer.lines(["Import"], "Designer", pw)
		expect(lines, ["import err=0 ok=1", "short err=0 ok=0", "users 1,2,-11, groups "], "the import")
		# An older users-and-groups file (old_users_block.py's, its groups holding the designer
		# and the administrator): its users and groups become the second provider's, taken
		# names made unique; its password opens as a salted hash. A block cut short is refused
		# and the provider it would replace kept.
		older = old_users_block.writers_block(members=(1, 2))
		with open(os.path.join(work, "old_users"), "wb") as out:
			out.write(older)
		with open(os.path.join(work, "old_cut"), "wb") as out:
			out.write(older[:-3])
		converted = "old users 1,2,-12,-13,-14, Designer,Administrator,ann,#3,ann#1, groups -15001,-15002,-15003,-15004,-15005, Sales,Staff,Web,#4,Ops,"
		expect(importer.lines(["ImportOld"], "Designer", pw), ["old err=0 ok=1", converted], "the older file's import")
		expect(importer.lines(["ImportCut"], "Designer", pw), ["cut err=0 ok=0", converted.replace("old", "cut", 1)], "a cut older file")
		run, _ = importer.run([], "ann", secret_file(work, "secret.pw", "secret"))
		check(run.returncode == 0, f"the older file's ann logs in with her password: {run.returncode} {run.stderr[-300:]}")
		check(b"secret" not in open(importer.structure, "rb").read(), "the older password is kept in clear")

		# Deleting ann takes her out of every group.
		lines = first.lines(["DeleteAnn"], "Designer", pw)
		expect(lines, ["deleted err=0", "gone True False default 0", "members Sales=15002,;Staff=;"], "deleting ann")
	if failures:
		print(f"{len(failures)} failures")
		sys.exit(1)
	print("ok")


if __name__ == "__main__":
	main()
