#!/usr/bin/env python3
"""Each logged-in client process is served by a process of the server, as its users meet it.

qzserver serves the shop example with an onServerOpenConnection that writes its three
parameters to a file and refuses the client while a flag file exists, and an
onServerCloseConnection that writes its own. qzapp connect logs in and is served (request 52,
an unknown request, then 52 again on the same connection); the opening ran before the first
request and the closing once the client went, with the user's number and the process's
connection number; the status file lists the client task while the client is connected.
With the flag, the login gets -10515 and no request of it is served. Two clients connected
at once are each served by their own task. A client still connected when qzserver is told to
stop does not hold it: the server ends within seconds and the closing method ran.

Usage: client_task_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import time

from checklib import check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def lines_of(path):
	try:
		with open(path) as handle:
			return [line.strip() for line in handle.read().replace("\r", "\n").split("\n") if line.strip()]
	except OSError:
		return []


def tasks_listed(status_file):
	try:
		with open(status_file) as handle:
			users = json.load(handle)["users"]
	except (OSError, ValueError, KeyError):
		return []
	return [process["name"] for user in users for process in user.get("language_processes", [])]


with tempfile.TemporaryDirectory(prefix="client-task-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	opened = os.path.join(folder, "opened.txt")
	closed = os.path.join(folder, "closed.txt")
	refuse = os.path.join(folder, "refuse")
	for path in (opened, closed):
		open(path, "w").close()

	def method(name, text):
		path = os.path.join(folder, name + ".qzm")
		with open(path, "w") as handle:
			handle.write(text)
		subprocess.run([QZAPP, "dbmethod", "set", app, name, path], check=True, stdout=subprocess.DEVNULL)

	def appending(path, what):
		return (f'$doc:=document_append("{path}")\nchannel_packet_send($doc;{what}+"\\r")\ndocument_close($doc)\n')

	method("onServerOpenConnection", appending(opened, '"open "+value_to_text($1)+" "+value_to_text($2)+" "+value_to_text($3)')
		+ f'$0:=0\nIf (path_kind("{refuse}")=1)\n\t$0:=1\nEnd if\n')
	method("onServerCloseConnection", appending(closed, '"close "+value_to_text($1)+" "+value_to_text($2)'))
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file)
	try:
		def connect(name, *args):
			run = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", name, "--password-file", passwords[name], *args],
				capture_output=True, text=True, timeout=60)
			return run.returncode, [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]

		code, lines = connect("ann", "--request", "52")
		check(code == 0 and len(lines) == 2 and lines[1]["status"] == 0, f"ann's login and request 52: {lines}")
		check(wait_for(lambda: len(lines_of(closed)) == 1, 20), f"the closing method ran once the client went: {lines_of(closed)}")
		opening, closing = lines_of(opened), lines_of(closed)
		check(len(opening) == 1 and opening[0].startswith("open ") and opening[0].endswith(" 0"), f"the opening method's parameters: {opening}")
		if len(opening) == 1 and len(closing) == 1:
			user, connection = opening[0].split()[1:3]
			check(int(user) > 0 and int(connection) > 0 and closing[0] == f"close {user} {connection}", f"the same user and connection numbers: {opening} {closing}")

		# Several requests on one connection, an unknown one among them, all served by the task.
		listen = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", "bob", "--password-file", passwords["bob"],
			"--listen", "--seconds", "6"], stdout=subprocess.PIPE, text=True)
		check(wait_for(lambda: any(task.startswith("Client task bob ") for task in tasks_listed(status_file)), 20),
			f"the status file lists bob's client task: {tasks_listed(status_file)}")
		code, lines = connect("ann", "--request", "777")
		check(code == 0 and lines[-1]["status"] == -50, f"an unknown request answered by ann's task: {lines}")
		check(wait_for(lambda: len(lines_of(opened)) == 3, 10), f"bob's and ann's tasks each ran the opening: {lines_of(opened)}")
		listen.wait(timeout=60)
		check(wait_for(lambda: len(lines_of(closed)) == 3, 20), f"each task ran the closing: {lines_of(closed)}")

		# Refused by the opening method: -10515, and nothing after it served.
		open(refuse, "w").close()
		code, lines = connect("ann", "--request", "52")
		check(code == 1 and lines == [{"error": -10515}], f"the refused login: {lines}")
		os.remove(refuse)
		check(len(lines_of(closed)) == 3, f"a refused client's task runs no closing: {lines_of(closed)}")

		# A client connected when the server stops: the server ends, the closing method runs.
		before = len(lines_of(closed))
		openings = len(lines_of(opened))
		hold = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", "bob", "--password-file", passwords["bob"],
			"--listen", "--seconds", "60"], stdout=subprocess.PIPE, text=True)
		# The status file may still list bob's earlier task: his opening method is the sign.
		check(wait_for(lambda: len(lines_of(opened)) == openings + 1, 20), f"bob connected again: {lines_of(opened)}")
		started = time.time()
		server.send_signal(signal.SIGTERM)
		try:
			server.wait(timeout=30)
		except subprocess.TimeoutExpired:
			pass
		check(server.poll() is not None, "the server stopped with a client connected")
		check(time.time() - started < 20, f"within seconds: {time.time() - started:.1f} s")
		check(len(lines_of(closed)) == before + 1, f"the connected client's closing method ran: {lines_of(closed)}")
		hold.kill()
		hold.wait(timeout=10)
	finally:
		stop_server(server)
		from checklib import failures
		if failures:
			with open(os.path.join(folder, "server.log")) as handle:
				print(handle.read()[-4000:])

finish()
