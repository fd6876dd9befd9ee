#!/usr/bin/env python3
"""The request log checked from outside: the shop example's onServerStartup sets database
parameter 45 to 5; qzserver then logs each request its clients send to "Logs" beside the
structure. python3's csv module reads both files with a TAB delimiter: the requests file's
header line and 'srvQ' lines with the codes `qzapp connect` sent, the process-info file's line
before its process's first request line, and a task name holding a TAB and CR LF written with
spaces. Parameter 45 read back by the server answers 5.

Usage: request_log_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import csv
import os
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]

HEADER = ["sequence_number", "time", "systemID", "component", "process_info_index", "request", "bytes_in", "bytes_out", "duration", "task_kind"]


def rows(path):
	with open(path, newline="") as handle:
		return list(csv.reader(handle, delimiter="\t", quoting=csv.QUOTE_NONE))


with tempfile.TemporaryDirectory(prefix="request-log-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	base = os.path.join(folder, "Shop.qzbase")
	app = os.path.join(base, "Shop.QzB")
	answer = os.path.join(folder, "answer.txt")
	method = os.path.join(folder, "startup.qzm")
	with open(method, "w") as handle:
		handle.write("database_parameter_set(45;5)\n"
			f'$doc:=document_create("{answer}")\nchannel_packet_send($doc;value_to_text(database_parameter_get(45)))\ndocument_close($doc)\n')
	subprocess.run([QZAPP, "dbmethod", "set", app, "onServerStartup", method], check=True, stdout=subprocess.DEVNULL)
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	server, address, port, pin = start_server(QZSERVER, folder, app, users, status_file)
	try:
		check(wait_for(lambda: os.path.exists(answer) and os.path.getsize(answer) > 0), "onServerStartup ran")
		with open(answer) as handle:
			text = handle.read()
			check(text.strip() == "5", f"parameter 45 reads 5 back: {text!r}")
		run = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"], "--task-name", "Task\tWith\r\nBreaks", "--request", "52"],
			capture_output=True, text=True, timeout=60)
		check(run.returncode == 0, f"qzapp connect: {run.stdout} {run.stderr}")
	finally:
		stop_server(server)

	logs = os.path.join(base, "Logs")
	requests_file = os.path.join(logs, "QzRequestsLog_5.txt")
	process_file = os.path.join(logs, "QzRequestsLog_ProcessInfo_5.txt")
	check(os.path.isfile(requests_file) and os.path.isfile(process_file), f"both files in Logs: {os.listdir(logs) if os.path.isdir(logs) else None}")
	requests = rows(requests_file)
	processes = rows(process_file)
	check(requests[1][0].startswith("5 nth log opened on "), f"the log's number in its second line: {requests[1]}")
	check(requests[2] == HEADER, f"the header line: {requests[2]}")
	lines = requests[3:]
	check(all(len(line) == 10 and line[3] == "'srvQ'" for line in lines), f"every request line has its ten columns: {lines}")
	check([line[5] for line in lines] == ["13", "14", "52"], f"the codes sent: {[line[5] for line in lines]}")
	check(len(processes) == 3 and len(processes[2]) == 15, f"one process line: {processes}")
	if len(processes) == 3 and len(processes[2]) == 15 and len(lines) == 3:
		process = processes[2]
		first = next(line for line in lines if line[4] == process[2])
		check(int(process[0]) < int(first[0]), "the process line comes before its first request line")
		check(process[7] == '"Task With  Breaks"', f"the task name with spaces: {process[7]}")
		check(process[12] == '"ann"' and process[10] == "127.0.0.1", f"the user and the address: {process}")

finish()
