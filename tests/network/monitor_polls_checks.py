#!/usr/bin/env python3
"""A client kept busy on the server while the administration monitor polls that server.

qzserver serves the shop example with a method "Slices" marked executed_on_server that works
in short slices (busy for one to six ticks, or a process delay as long, in turn) for a few seconds. bob's headless
`qz bob.QzLink` calls it and writes what it answered; meanwhile `qzapp monitor --polls`
polls the server as ann. bob's client keeps its connection through the polls: the call
answers and qz ends cleanly.

Usage: monitor_polls_checks.py QZSERVER QZAPP QZ EXAMPLES/shop
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

from checklib import check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, QZ, SHOP = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

SLICES = """document_text_write("{flags}/in_method";"in")
$n:=0
For ($i;1;120)
	If ($i%2=0)
		process_delay(process_current;1+($i%6))
	Else
		$end:=system_tick_count+1+($i%6)
		While (system_tick_count<$end)
			$x:=$i*2
		End while
	End if
	$n:=$n+1
End for
$0:=$n
"""

START = """$n:=Slices
event_log_write(1;"Slices: "+value_to_text($n))
"""

with tempfile.TemporaryDirectory(prefix="monitor-polls-checks-") as folder:
	source = os.path.join(folder, "src")
	shutil.copytree(SHOP, source)
	os.remove(os.path.join(source, "expected.txt"))
	flags = os.path.join(folder, "flags")
	os.makedirs(flags)
	with open(os.path.join(source, "database", "onStartup.qzm"), "w") as handle:
		handle.write(START)
	with open(os.path.join(source, "methods", "Slices.qzm"), "w") as handle:
		handle.write(SLICES.replace("{flags}", flags))
	structure = os.path.join(source, "structure.xml")
	with open(structure) as handle:
		text = handle.read()
	with open(structure, "w") as handle:
		handle.write(text.replace("</base>", '  <method name="Slices" executed_on_server="true"/>\n</base>'))
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, app, users, status)
	link = os.path.join(folder, "bob.QzLink")
	with open(link, "w") as handle:
		handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
			f'server_database_name="Shop" user_name="bob" password="other" server_certificate_sha256="{pin}"/>\n')
	try:
		environment = dict(os.environ, XDG_CACHE_HOME=os.path.join(folder, "cache-bob"), XDG_STATE_HOME=os.path.join(folder, "state"))
		environment.pop("QZ_DISPLAY", None)
		bob = subprocess.Popen([QZ, link], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=environment)
		check(wait_for(lambda: os.path.exists(os.path.join(flags, "in_method")), 120), "the method starts on the server")
		monitor = subprocess.run([QZAPP, "monitor", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"],
			"--polls", "20", "--interval", "200"], capture_output=True, text=True, timeout=120)
		check(monitor.returncode == 0, f"the monitor polls: {monitor.returncode} {monitor.stderr[-300:]}")
		out, err = bob.communicate(timeout=240)
		check(bob.returncode == 0, f"qz ended with {bob.returncode}: {err[-600:]}")
		check("Slices: 120" in out, f"the method answered through the polls: {out[-300:]} {err[-300:]}")
	finally:
		stop_server(server)

finish()
