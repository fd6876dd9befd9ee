#!/usr/bin/env python3
"""1,000 directory_entry_search of one entry by uid over one connection to a slapd of its own,
beside python3-ldap3 doing the same 1,000 searches over one connection in one process
(target: at most its time). Each side times its own loop, so starting qz, python and slapd
does not count. Exits 1 when the target is missed.
    bench/directory_search.py [BUILD_DIR]      (default: build)
"""
import base64
import importlib.util
import os
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("BUILD_DIR", ROOT / "build"))
SEARCHES = 1000

# The test's slapd and application makers, with their LDIF of three people.
spec = importlib.util.spec_from_file_location("directory_checks", ROOT / "tests" / "language" / "commands" / "directory_checks.py")
sys.argv = [sys.argv[0], str(BUILD / "src" / "qz"), str(BUILD / "tools" / "qzapp")]
checks = importlib.util.module_from_spec(spec)
spec.loader.exec_module(checks)

PEER = """import time
from ldap3 import Server, Connection
def main(url, count):
    connection = Connection(Server(url), "cn=admin,dc=example,dc=org", "secret", auto_bind=True)
    start = time.perf_counter()
    for n in range(count):
        connection.search("ou=people,dc=example,dc=org", "(uid=bob)", attributes=["cn", "mail"])
        assert connection.entries[0].cn.value == "Bob"
    print(time.perf_counter() - start)
import sys
main(sys.argv[1], int(sys.argv[2]))
"""


def main():
	with tempfile.TemporaryDirectory() as work:
		slapd = checks.Slapd(os.path.join(work, "slapd"), None)
		try:
			slapd.add(checks.PEOPLE.format(photo=base64.b64encode(checks.PHOTO).decode()))
			method = f'''directory_login("{slapd.url}";"cn=admin,dc=example,dc=org";"secret";1)
array_declare_text($names;2)
$names{{1}}:="cn"
$names{{2}}:="mail"
variable_declare_long($i;$found)
$s:=system_tick_count
For ($i;1;{SEARCHES})
$one:=directory_entry_search("ou=people,dc=example,dc=org";"(uid=bob)";"sub";$names)
If ($one.cn="Bob")
$found:=$found+1
End if
End for
$e:=system_tick_count
event_log_write(1;"searches "+value_to_text($found)+" "+value_to_text($e-$s))
'''
			application = checks.Application(os.path.join(work, "app"), {"Main": method})
			lines = application.run()
			found = [line.split() for line in lines if line.startswith("searches ")]
			if not found or found[0][1] != str(SEARCHES):
				print(f"qz did not search: {lines}")
				return 1
			ours = int(found[0][2]) / 1000.0  # system_tick_count counts milliseconds
			peer = subprocess.run(["/usr/bin/python3", "-c", PEER, slapd.url, str(SEARCHES)], capture_output=True, text=True)
			if peer.returncode != 0:
				print(f"python3-ldap3 did not run: {peer.stderr[-300:]}")
				return 1
			theirs = float(peer.stdout.strip())
		finally:
			slapd.stop()
	ratio = ours / theirs
	print(f"directory_entry_search x{SEARCHES}: {ours * 1000:.0f} ms; python3-ldap3: {theirs * 1000:.0f} ms; ratio {ratio:.2f} (target 1.00)")
	return 0 if ratio <= 1.0 else 1


if __name__ == "__main__":
	sys.exit(main())
