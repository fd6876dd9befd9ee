#!/usr/bin/env python3
"""The directory commands against a slapd of the test's own (127.0.0.1 and a free port,
dc=example,dc=org and three people added with ldapadd): one entry and all entries as
objects, with the values and the order `ldapsearch -x -LLL` gives; a binary value as Base64;
the "LDQz" errors of each refusal; a wrong password; a password that would travel in clear to
another host refused without StartTLS and accepted over it with a certificate the test
trusts; a relay that holds the answers 2 s while another process keeps running.

  directory_checks.py QZ QZAPP
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

QZ, QZAPP = (os.path.realpath(a) for a in sys.argv[1:3])
SLAPD = shutil.which("slapd") or "/usr/sbin/slapd"
SLAPADD = shutil.which("slapadd") or "/usr/sbin/slapadd"
failures = []
PHOTO = bytes(range(256))  # no UTF-8 text


def check(condition, message):
	if not condition:
		failures.append(message)
		print("FAIL: " + message)


def free_port():
	with socket.socket() as s:
		s.bind(("127.0.0.1", 0))
		return s.getsockname()[1]


def outside_address():
	"""An address of this machine that is not a loopback one, or None."""
	with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
		try:
			s.connect(("192.0.2.1", 9))
			address = s.getsockname()[0]
		except OSError:
			return None
	return None if address.startswith("127.") else address


CONFIG = """dn: cn=config
objectClass: olcGlobal
cn: config
olcPidFile: {work}/slapd.pid
{tls}
dn: cn=module,cn=config
objectClass: olcModuleList
cn: module
olcModulePath: /usr/lib/ldap
olcModuleLoad: back_mdb

dn: cn=schema,cn=config
objectClass: olcSchemaConfig
cn: schema

include: file:///etc/ldap/schema/core.ldif
include: file:///etc/ldap/schema/cosine.ldif
include: file:///etc/ldap/schema/nis.ldif
include: file:///etc/ldap/schema/inetorgperson.ldif

dn: olcDatabase=mdb,cn=config
objectClass: olcDatabaseConfig
objectClass: olcMdbConfig
olcDatabase: mdb
olcSuffix: dc=example,dc=org
olcRootDN: cn=admin,dc=example,dc=org
olcRootPW: secret
olcDbDirectory: {work}/db
"""

PEOPLE = """dn: dc=example,dc=org
objectClass: dcObject
objectClass: organization
o: Example
dc: example

dn: ou=people,dc=example,dc=org
objectClass: organizationalUnit
ou: people

dn: uid=alice,ou=people,dc=example,dc=org
objectClass: inetOrgPerson
uid: alice
cn: Alice
sn: Liddell
mail: a@example.org
mail: alice@example.org
jpegPhoto:: {photo}

dn: uid=bob,ou=people,dc=example,dc=org
objectClass: inetOrgPerson
uid: bob
cn: Bob
sn: Builder
mail: bob@example.org

dn: uid=carol,ou=people,dc=example,dc=org
objectClass: inetOrgPerson
uid: carol
cn: Carol
sn: Singer
"""


class Slapd:
	def __init__(self, work, tls):
		self.work = work
		os.makedirs(os.path.join(work, "db"))
		os.makedirs(os.path.join(work, "slapd.d"))
		tls_lines = ""
		if tls:
			tls_lines = f"olcTLSCertificateFile: {tls[0]}\nolcTLSCertificateKeyFile: {tls[1]}\n"
		with open(os.path.join(work, "config.ldif"), "w") as out:
			out.write(CONFIG.format(work=work, tls=tls_lines))
		subprocess.run([SLAPADD, "-n", "0", "-F", os.path.join(work, "slapd.d"), "-l", os.path.join(work, "config.ldif")], check=True, capture_output=True)
		self.port = free_port()
		self.process = subprocess.Popen([SLAPD, "-d", "0", "-F", os.path.join(work, "slapd.d"), "-h", f"ldap://0.0.0.0:{self.port}/"],
										stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
		self.url = f"ldap://127.0.0.1:{self.port}"
		for _ in range(100):
			if subprocess.run(["ldapsearch", "-x", "-H", self.url, "-b", "", "-s", "base"], capture_output=True).returncode == 0:
				break
			time.sleep(0.1)

	def add(self, ldif):
		path = os.path.join(self.work, "people.ldif")
		with open(path, "w") as out:
			out.write(ldif)
		run = subprocess.run(["ldapadd", "-x", "-H", self.url, "-D", "cn=admin,dc=example,dc=org", "-w", "secret", "-f", path], capture_output=True, text=True)
		check(run.returncode == 0, f"ldapadd {run.stderr}")

	def stop(self):
		self.process.terminate()
		self.process.wait(timeout=20)


def ldapsearch(url, base, filter_, attributes):
	"""The entries ldapsearch -x -LLL gives, as (dn, [(name, value)]) in its order."""
	out = subprocess.run(["ldapsearch", "-x", "-LLL", "-o", "ldif-wrap=no", "-H", url, "-b", base, filter_] + attributes, capture_output=True, text=True).stdout
	entries = []
	for block in out.strip().split("\n\n"):
		lines = [line for line in block.splitlines() if line]
		if lines:
			entries.append((lines[0][4:], [tuple(line.split(": ", 1)) for line in lines[1:]]))
	return entries


def as_object(pairs, all_values):
	result = {}
	for name, value in pairs:
		if name in result:
			if name in all_values:
				result[name] = (result[name] if isinstance(result[name], list) else [result[name]]) + [value]
			continue
		result[name] = value
	return result


class Application:
	def __init__(self, work, methods):
		os.makedirs(work, exist_ok=True)
		src = os.path.join(work, "src")
		os.makedirs(os.path.join(src, "database"))
		os.makedirs(os.path.join(src, "methods"))
		with open(os.path.join(src, "structure.xml"), "w") as out:
			out.write('<base name="Directory"></base>\n')
		methods = dict(methods, Catch="<>err:=Error\n",
					   E='array_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\nerror_stack_to_arrays($codes;$components;$texts)\n$t:=""\nvariable_declare_long($i)\nFor ($i;1;array_size($codes))\n'
						 '$t:=$t+$components{$i}+" "+value_to_text($codes{$i})+" ["+$texts{$i}+"];"\nEnd for\n'
						 'event_log_write(1;$1+" "+$t)\n<>err:=0\n',
					   P="event_log_write(1;$1)\n")
		for name, text in methods.items():
			with open(os.path.join(src, "methods", name + ".qzm"), "w") as out:
				out.write(text)
		with open(os.path.join(src, "database", "onStartup.qzm"), "w") as out:
			out.write('error_method_set("Catch")\nMain\n')
		check(subprocess.run([QZAPP, "build", src, os.path.join(work, "out")], capture_output=True).returncode == 0, "the build")
		self.base = os.path.join(work, "out", "Directory.qzbase")
		self.env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))

	def run(self, extra_env=None):
		run = subprocess.run([QZ, self.base], capture_output=True, text=True, env=dict(self.env, **(extra_env or {})), timeout=120)
		check(run.returncode == 0, f"qz ran {run.returncode} {run.stderr[-400:]}")
		return run.stdout.splitlines()


def values_after(lines, prefix):
	return [line[len(prefix):] for line in lines if line.startswith(prefix)]


def main():
	with tempfile.TemporaryDirectory() as work:
		slapd = Slapd(os.path.join(work, "plain"), None)
		try:
			slapd.add(PEOPLE.format(photo=base64.b64encode(PHOTO).decode()))
			url = slapd.url
			main_method = f'''directory_login("{url}";"cn=admin,dc=example,dc=org";"secret";1)
E("login")
array_declare_text($names;2)
$names{{1}}:="cn"
$names{{2}}:="mail"
array_declare_boolean($flags;2)
$flags{{2}}:=boolean_true
$one:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=alice)";"sub";$names;$flags)
P("one "+json_text_from_value($one))
$bob:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=bob)";"sub";$names;$flags)
P("bob "+json_text_from_value($bob))
array_declare_text($photo;1)
$photo{{1}}:="jpegPhoto"
$pic:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=alice)";"sub";$photo)
P("photo "+json_text_from_value($pic))
directory_entries_search("ou=people,dc=example,dc=org";$all;"(objectClass=person)";"sub")
P("all "+json_text_from_value($all))
$none:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=nobody)";"sub")
P("none "+json_text_from_value($none))
directory_entries_search("ou=people,dc=example,dc=org";$empty;"(uid=nobody)";"sub")
P("empty "+json_text_from_value($empty))
$deep:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=alice)";"deep")
E("deep")
array_declare_boolean($three;3)
$r:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=alice)";"sub";$names;$three)
E("flags")
directory_login("{url}";"cn=admin,dc=example,dc=org";"secret";1)
E("second")
directory_logout
E("logout1")
directory_logout
E("logout2")
$r:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=alice)";"sub")
E("search out")
directory_login("{url}";"cn=admin,dc=example,dc=org";"secret";2)
E("mode2")
directory_login("{url}";"cn=admin,dc=example,dc=org")
E("nopassword")
directory_login("{url}";"cn=admin,dc=example,dc=org";"wrong";1)
E("wrong")
$r:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=alice)";"sub")
E("after wrong")
directory_login("{url}";"cn=admin,dc=example,dc=org";"secret")
E("digest loopback")
'''
			application = Application(os.path.join(work, "app"), {"Main": main_method})
			lines = application.run()
			check(values_after(lines, "login ") == [""], f"the login {lines}")
			expected = as_object(ldapsearch(url, "ou=people,dc=example,dc=org", "(uid=alice)", ["cn", "mail"])[0][1], {"mail"})
			got = [json.loads(v) for v in values_after(lines, "one ")]
			check(got == [expected] and expected == {"cn": "Alice", "mail": ["a@example.org", "alice@example.org"]}, f"one entry {got} against {expected}")
			got = [json.loads(v) for v in values_after(lines, "bob ")]
			check(got == [{"cn": "Bob", "mail": "bob@example.org"}], f"one value flagged all-values stays a text {got}")
			got = [json.loads(v) for v in values_after(lines, "photo ")]
			check(len(got) == 1 and base64.b64decode(got[0].get("jpegPhoto", "")) == PHOTO, f"a binary value as Base64 {got}")
			reference = [as_object(pairs, set()) for _, pairs in ldapsearch(url, "ou=people,dc=example,dc=org", "(objectClass=person)", [])]
			got = [json.loads(v) for v in values_after(lines, "all ")]
			check(len(got) == 1 and [e.get("uid") for e in got[0]] == [e.get("uid") for e in reference] and len(reference) == 3, f"all entries in ldapsearch's order {got} {reference}")
			alice = [e for e in (got[0] if got else []) if e.get("uid") == "alice"]
			check(len(alice) == 1 and alice[0].get("sn") == "Liddell" and alice[0].get("mail") == "a@example.org", f"all attributes, the first value of each {alice}")
			check(values_after(lines, "none ") == ["undefined"], f"no match gives no object {lines}")
			check(values_after(lines, "empty ") == ["[]"], f"no match gives an empty array {lines}")
			for prefix, expected_error in (("deep ", "LDQz 1004 [The scope is none of \"base\", \"one\" and \"sub\": deep]"), ("flags ", "LDQz 1006"), ("second ", "LDQz 1001"), ("logout2 ", "LDQz 1003"), ("search out ", "LDQz 1003"), ("mode2 ", "LDQz 1005 [A login parameter is missing or not valid: digest]"),
										   ("nopassword ", "QzRT 59"), ("wrong ", "LDQz 2049 [Invalid credentials]"), ("after wrong ", "LDQz 1003"),
										   ("digest loopback ", "LDQz 2013 [StartTLS failed, the password was not sent")):
				found = values_after(lines, prefix)
				check(len(found) == 1 and found[0].startswith(expected_error), f"{prefix.strip()}: {found} wants {expected_error!r}")

			# A password for another host goes only over StartTLS: refused by a server without it.
			outside = outside_address()
			check(outside is not None, "an address of this machine other than loopback")
			tls_method = '''directory_login("{url}";"cn=admin,dc=example,dc=org";"secret";{mode})
E("tls login")
$one:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=carol)";"sub")
P("tls one "+json_text_from_value($one))
'''
			if outside:
				refused = Application(os.path.join(work, "refused"), {"Main": tls_method.format(url=f"ldap://{outside}:{slapd.port}", mode=1)}).run()
				check(values_after(refused, "tls login ")[:1] and values_after(refused, "tls login ")[0].startswith("LDQz 2013"), f"no StartTLS, no login to {outside}: {refused}")
				check(not any("Carol" in line for line in refused), f"nothing found without a login {refused}")

			# A relay that holds each connection 2 s: the other processes keep running.
			relay_port = free_port()
			relay = subprocess.Popen(["socat", f"TCP-LISTEN:{relay_port},bind=127.0.0.1,reuseaddr,fork", f"SYSTEM:sleep 2; exec socat - TCP\\:127.0.0.1\\:{slapd.port}"],
									 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
			try:
				time.sleep(0.5)
				held = Application(os.path.join(work, "held"), {"Ticker": 'variable_declare_long($i)\nFor ($i;1;40)\nevent_log_write(1;"tick "+value_to_text(system_tick_count))\nprocess_delay(process_current;6)\nEnd for\n',
																 "Main": f'''$p:=process_start("Ticker";0;"ticker")
process_delay(process_current;2)
$s:=system_tick_count
directory_login("ldap://127.0.0.1:{relay_port}";"cn=admin,dc=example,dc=org";"secret";1)
$e:=system_tick_count
E("held "+value_to_text($s)+" "+value_to_text($e))
process_delay(process_current;60)
'''}).run()
				found = [line.split() for line in held if line.startswith("held ")]
				check(len(found) == 1 and len(found[0]) == 3, f"the held login {held}")
				if len(found) == 1 and len(found[0]) == 3:
					begin, end = int(found[0][1]), int(found[0][2])
					check(end - begin >= 1900, f"the login waited for the relay {end - begin} ms")
					during = [int(line.split()[1]) for line in held if line.startswith("tick ") and begin < int(line.split()[1]) < end]
					check(len(during) >= 12, f"the other process ran {len(during)} times while the login waited")
			finally:
				relay.terminate()
				relay.wait(timeout=10)
		finally:
			slapd.stop()

		# The same over StartTLS with a certificate the test trusts.
		if outside_address():
			outside = outside_address()
			certificate, key = os.path.join(work, "cert.pem"), os.path.join(work, "key.pem")
			made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN={outside}",
								   "-addext", f"subjectAltName=IP:{outside}", "-keyout", key, "-out", certificate], capture_output=True)
			check(made.returncode == 0, f"the certificate {made.stderr[-300:]}")
			secure = Slapd(os.path.join(work, "tls"), (certificate, key))
			try:
				secure.add(PEOPLE.format(photo=base64.b64encode(PHOTO).decode()))
				method = '''directory_login("ldap://{outside}:{port}";"cn=admin,dc=example,dc=org";"secret";1)
E("tls login")
$one:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=carol)";"sub")
P("tls one "+json_text_from_value($one))
'''.format(outside=outside, port=secure.port)
				trusted = Application(os.path.join(work, "trusted"), {"Main": method})
				lines = trusted.run({"LDAPTLS_CACERT": certificate})
				check(values_after(lines, "tls one ") and json.loads(values_after(lines, "tls one ")[0]).get("cn") == "Carol", f"over StartTLS {lines}")
				lines = trusted.run({"LDAPTLS_CACERT": "/nonexistent"})
				check(values_after(lines, "tls login ")[:1] and values_after(lines, "tls login ")[0].startswith("LDQz 2013"), f"a certificate not trusted refuses the login {lines}")
			finally:
				secure.stop()
	if failures:
		print(f"{len(failures)} failures")
		sys.exit(1)
	print("ok")


if __name__ == "__main__":
	main()
