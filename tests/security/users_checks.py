#!/usr/bin/env python3
"""The users and groups as their users see them, through `qzapp users` and `qz`: a password
set is kept only as a salted hash that perl's crypt (libxcrypt's) verifies, two users with one
password get different hashes, and the structure's bytes never hold the password; a headless
`qz --user` runs onStartup with the right password and exits 1 with "login refused" otherwise;
a structure whose designer has no password starts as the designer, while a login by name of a
user without password is refused. The same users log in to qzserver and to the web server's
guarded pages (a wrong password challenged with Basic); menu items of a group show disabled to
other users. A `qzapp users` killed with SIGKILL at points spread over
an addition's run leaves a structure sqlite3 finds sound, holding every user added before.

  users_checks.py QZ QZAPP QZSERVER
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

QZ, QZAPP, QZSERVER = (os.path.realpath(a) for a in sys.argv[1:4])
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "support"))
from qzcontrol import connect  # noqa: E402
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)
		print("FAIL: " + message)


def app(*args, **kw):
	return subprocess.run([QZAPP] + list(args), capture_output=True, text=True, **kw)


def secret_file(folder, name, text):
	path = os.path.join(folder, name)
	with open(path, "w") as out:
		out.write(text + "\n")
	os.chmod(path, 0o600)
	return path


def serve(command, env):
	"""A server on a free loopback port; its first line says where it listens."""
	return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)


def stop(server):
	server.send_signal(signal.SIGTERM)
	try:
		server.wait(timeout=60)
	except subprocess.TimeoutExpired:
		server.kill()
		server.wait()


def hashes(structure):
	"""The hashes of part 0, read from the part's bytes (the bag form keeps texts in UTF-16)."""
	part = subprocess.run([QZAPP, "res", "get", structure, "PAQz", "0"], capture_output=True).stdout
	found = []
	for start in (0, 1):  # a text may begin at an odd offset
		found += re.findall(r"\$y\$[./A-Za-z0-9$]+", part[start:].decode("utf-16-le", "ignore"))
	return found


def main():
	with tempfile.TemporaryDirectory() as work:
		src = os.path.join(work, "src")
		os.makedirs(os.path.join(src, "database"))
		with open(os.path.join(src, "structure.xml"), "w") as out:
			out.write('<base name="Users"></base>\n')
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('event_log_write(1;"started")\n')
		check(app("build", src, os.path.join(work, "out")).returncode == 0, "the build")
		base = os.path.join(work, "out", "Users.qzbase")
		structure = os.path.join(base, "Users.QzB")
		env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))

		# Without a password the designer starts; a login by name without password is refused.
		plain = subprocess.run([QZ, base], capture_output=True, text=True, env=env, timeout=60)
		check(plain.returncode == 0 and "started" in plain.stdout, f"the designer without password starts {plain.returncode} {plain.stderr}")
		admin = subprocess.run([QZ, base, "--user", "Administrator"], capture_output=True, text=True, env=env, timeout=60)
		check(admin.returncode == 1 and "login refused" in admin.stderr and "started" not in admin.stdout, f"no password, no login by name {admin.stderr}")

		# Passwords as salted hashes.
		password = "Corr3ct-horse"
		pw = secret_file(work, "pw", password)
		check(app("users", structure, "add-user", "ann").stdout.strip() == "3", "ann is user 3")
		for user in ("1", "3"):
			check(app("users", structure, "passwd", user, "--password-file", pw).returncode == 0, f"passwd {user}")
		found = hashes(structure)
		check(len(found) == 2 and found[0] != found[1], f"two users with one password get different hashes {found}")
		for h in found:
			verified = subprocess.run(["perl", "-e", 'print crypt($ARGV[0],$ARGV[1]) eq $ARGV[1] ? "ok" : "no"', password, h], capture_output=True, text=True).stdout
			check(verified == "ok", f"perl's crypt verifies {h}: {verified}")
		raw = open(structure, "rb").read()
		for encoding in ("utf-8", "utf-16-le", "utf-16-be"):
			check(password.encode(encoding) not in raw, f"the structure holds the password ({encoding})")
		listed = json.loads(app("users", structure, "list").stdout)
		check([u["has_password"] for u in listed["users"]] == [True, False, True], f"has_password {listed}")
		check("password" not in json.dumps(listed).replace("has_password", ""), "the list shows no hash")

		# Headless logins.
		right = subprocess.run([QZ, base, "--user", "Designer", "--password-file", pw], capture_output=True, text=True, env=env, timeout=60)
		check(right.returncode == 0 and "started" in right.stdout, f"the right password starts {right.returncode} {right.stderr}")
		wrong = subprocess.run([QZ, base, "--user", "ann", "--password-file", secret_file(work, "bad", "nope")], capture_output=True, text=True, env=env, timeout=60)
		check(wrong.returncode == 1 and "login refused" in wrong.stderr and "started" not in wrong.stdout, f"a wrong password {wrong.returncode} {wrong.stderr}")
		os.chmod(pw, 0o644)
		shared = subprocess.run([QZ, base, "--user", "Designer", "--password-file", pw], capture_output=True, text=True, env=env, timeout=60)
		check(shared.returncode == 1 and "started" not in shared.stdout, "a password file others may read is not read")
		os.chmod(pw, 0o600)

		# The same users log in to the server (no password file named) and to the web
		# server's guarded pages; a user without password is refused there too.
		bad = os.path.join(work, "bad")
		server = serve([QZSERVER, structure, "--listen", "127.0.0.1:0"], env)
		address = server.stdout.readline().split()[-1]
		pin = server.stdout.readline().split()[-1]
		def server_login(user, password_file):
			return subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", user, "--password-file", password_file, "--request", "52"],
								  capture_output=True, text=True, env=env, timeout=60).returncode
		check(server_login("ann", pw) == 0 and server_login("Designer", pw) == 0, "the structure's users log in to the server")
		check(server_login("ann", bad) == 1 and server_login("Administrator", pw) == 1 and server_login("nobody", pw) == 1, "the server refuses a wrong password, a user without password and an unknown name")
		stop(server)
		web = serve([QZAPP, "serve", structure, "--listen", "127.0.0.1:0"], env)
		stats = "http://127.0.0.1:" + web.stdout.readline().strip().rsplit(":", 1)[1] + "/qzstats"
		def page(*args):
			return subprocess.run(["curl", "-s", "--max-time", "30", "-D", "-", "-o", "/dev/null", *args, stats], capture_output=True, text=True).stdout
		check(page("-u", "Designer:" + password).startswith("HTTP/1.1 200"), "the designer opens the guarded page")
		refused = page("-u", "Designer:wrong")
		check(refused.startswith("HTTP/1.1 401") and 'WWW-Authenticate: Basic realm="Users"' in refused, f"a wrong password is challenged with Basic: {refused}")
		stop(web)

		# A method whose attributes give it to "Sales" runs for a member of "Staff" inside
		# "Sales" and raises the access error (-9991) for another user; the designer sets them.
		guarded = os.path.join(work, "guarded")
		os.makedirs(os.path.join(guarded, "database"))
		os.makedirs(os.path.join(guarded, "methods"))
		with open(os.path.join(guarded, "structure.xml"), "w") as out:
			out.write('<base name="Guard"></base>\n')
		with open(os.path.join(guarded, "methods", "Guarded.qzm"), "w") as out:
			out.write("$0:=7\n")
		with open(os.path.join(guarded, "methods", "Catch.qzm"), "w") as out:
			out.write("<>err:=Error\n")
		with open(os.path.join(guarded, "database", "onStartup.qzm"), "w") as out:
			out.write('error_method_set("Catch")\n<>err:=0\n'
					  'If (path_kind("' + os.path.join(work, "doset") + '")=1)\n'
					  'method_code_set("Guarded";"  //%attributes = {\\"access\\":\\"Sales\\"} comment added and reserved by Qz."+text_from_character_code(13)+"$0:=7")\n'
					  'End if\n'
					  '$r:=Guarded\nevent_log_write(1;"call "+value_to_text(<>err)+" "+value_to_text($r))\n')
		# File's Orders and the whole Sales menu are for "Sales" (15001, made below).
		with open(os.path.join(guarded, "menus.xml"), "w") as out:
			out.write('<menus><MenuBar CustomDataLong="0"><CustomData Qz_id="1" Qz_resource_id="1" DistantName="Main"/>'
					  '<MenuItem String="File"><CustomData DistantChildrenID="32001"/></MenuItem>'
					  '<MenuItem String="Sales"><CustomData DistantChildrenID="32002" Qz_access_group="15001"/></MenuItem></MenuBar>'
					  '<Menu CustomDataLong="0"><CustomData DistantID="32001" DistantName="File"/>'
					  '<MenuItem String="Orders"><CustomData Qz_standard_action_name="quit" Qz_access_group="15001"/></MenuItem>'
					  '<MenuItem String="Open"><CustomData Qz_standard_action_name="quit"/></MenuItem></Menu>'
					  '<Menu CustomDataLong="0"><CustomData DistantID="32002" DistantName="Sales"/>'
					  '<MenuItem String="Report"><CustomData Qz_standard_action_name="quit"/></MenuItem></Menu></menus>\n')
		check(app("build", guarded, os.path.join(work, "gout")).returncode == 0, "the guarded build")
		gbase = os.path.join(work, "gout", "Guard.qzbase")
		gstructure = os.path.join(gbase, "Guard.QzB")
		os.chmod(pw, 0o600)
		for args in (["add-user", "ann"], ["add-user", "bob"], ["add-group", "Sales"], ["add-group", "Staff"], ["member", "15001", "15002"], ["member", "15002", "3"],
					 ["passwd", "1", "--password-file", pw], ["passwd", "3", "--password-file", pw], ["passwd", "4", "--password-file", pw]):
			check(app("users", gstructure, *args).returncode == 0, f"users {args}")
		def guarded_call(user):
			run = subprocess.run([QZ, gbase, "--user", user, "--password-file", pw], capture_output=True, text=True, env=env, timeout=60)
			return [line for line in run.stdout.splitlines() if line.startswith("call ")]
		open(os.path.join(work, "doset"), "w").close()
		check(guarded_call("Designer") == ["call 0 7"], "the designer sets the method's access group and runs it")
		os.remove(os.path.join(work, "doset"))
		check(guarded_call("ann") == ["call 0 7"], "a member of a group inside the access group runs the method")
		check(guarded_call("bob") == ["call -9991 "], "another user gets the access error")

		# The bar as each user sees it on the control channel: a member of "Staff" inside
		# "Sales" may choose Sales' items, another user sees them disabled.
		def shown_bar(user):
			channel = os.path.join(work, "c.sock")
			if os.path.exists(channel):
				os.remove(channel)
			run = subprocess.Popen([QZ, gbase, "--user", user, "--password-file", pw], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
								   env=dict(env, QZ_CONTROL=channel))
			try:
				ask = connect(channel).ask
				# The bar shows once the start has installed it.
				for _ in range(1200):
					bar = ask(do="menubar")["menus"]
					if bar:
						break
					time.sleep(0.05)
				ask(do="quit")
			finally:
				# The quit ends it; a run that did not hear it is stopped, never left behind.
				try:
					run.wait(timeout=60)
				except subprocess.TimeoutExpired:
					stop(run)
			return {m["text"]: (m["enabled"], [(i["text"], i["enabled"]) for i in m["items"]]) for m in bar}
		member = shown_bar("ann")
		check(member.get("File") == (True, [("Orders", True), ("Open", True)]) and member.get("Sales") == (True, [("Report", True)]), f"the member's bar {member}")
		other = shown_bar("bob")
		check(other.get("File") == (True, [("Orders", False), ("Open", True)]) and other.get("Sales", (None,))[0] is False, f"another user's bar {other}")

		# Killed at points spread over an addition's run, each after more users were added: the
		# structure stays sound and keeps every user added before.
		def add(name):
			return subprocess.run([QZAPP, "users", structure, "add-user", name], capture_output=True, text=True).returncode == 0

		def kept_names():
			return {u["name"] for u in json.loads(app("users", structure, "list").stdout)["users"]}

		added = []
		started = time.monotonic()
		for n in range(40):
			if add(f"u{n}"):
				added.append(f"u{n}")
		one_add = (time.monotonic() - started) / 40
		for k in range(1, 10):
			for n in range(5):
				name = f"k{k}u{n}"
				if add(name):
					added.append(name)
			proc = subprocess.Popen([QZAPP, "users", structure, "add-user", f"victim{k}"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
			time.sleep(one_add * k / 10)
			proc.send_signal(signal.SIGKILL)
			proc.wait()
			integrity = subprocess.run(["sqlite3", structure, "PRAGMA integrity_check"], capture_output=True, text=True).stdout.strip()
			check(integrity == "ok", f"integrity after a kill at {k}/10 of an addition: {integrity}")
			kept = kept_names()
			missing = [name for name in added if name not in kept]
			check(not missing, f"every user added before a kill at {k}/10 is kept: missing {missing[:5]}")
	print("users_checks: " + ("ok" if not failures else f"{len(failures)} failed"))
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
