#!/usr/bin/env python3
"""The monitor's web and database figures checked from outside, over a server that serves pages.

qzserver serves the shop, whose server start-up starts the web server on a free loopback port;
`qzapp monitor` mirrors the server as the administrator ann: the web server runs on that port,
its hit count grows by the pages curl asks for, a web process shows once a method ran through
the web, the database's page cache holds more once that method saved and read 3000 records,
the version and the files are named; the monitor request's action 2 stops the web server (curl
is refused, the running figures show "-") and starts it again.

Usage: monitor_services_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "network"))
from checklib import check, finish, make_users, stop_server  # noqa: E402

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def free_port():
	with socket.socket() as probe:
		probe.bind(("127.0.0.1", 0))
		return probe.getsockname()[1]


def curl(url):
	run = subprocess.run(["curl", "-s", "--max-time", "20", "-o", "-", "-w", "\n%{http_code}", url], capture_output=True, text=True)
	body, _, code = run.stdout.rpartition("\n")
	return code, body


with tempfile.TemporaryDirectory(prefix="monitor-services-") as folder:
	web_port = free_port()
	source = os.path.join(folder, "shop")
	shutil.copytree(SHOP, source)
	with open(os.path.join(source, "methods", "Bulk.qzm"), "w") as handle:
		handle.write("// Saves many customers, then reads them all\nFor ($i;1;3000)\n\trecord_create([Customers])\n"
			"\t[Customers]Name:=\"Bulk \"+value_to_text($i)\n\trecord_save([Customers])\nEnd for\n"
			"table_all_records([Customers])\nweb_text_send(value_to_text(table_selection_size([Customers])))\n")
	with open(os.path.join(source, "database", "onServerStartup.qzm"), "w") as handle:
		handle.write(f'web_option_set(15;{web_port})\nweb_option_set(16;"127.0.0.1")\nweb_server_start\n')
	structure = os.path.join(source, "structure.xml")
	with open(structure) as handle:
		text = handle.read()
	end = text.rindex("</")
	with open(structure, "w") as handle:
		handle.write(text[:end] + '  <method name="Bulk" published_web="true"/>\n' + text[end:])
	subprocess.run([QZAPP, "build", source, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	log = open(os.path.join(folder, "server.log"), "w+")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users], stdout=subprocess.PIPE, stderr=log, text=True)
	try:
		port = int(server.stdout.readline().strip().rsplit(":", 1)[1])
		pin = server.stdout.readline().split()[-1]
		login = ["--pin", pin, "--user", "ann", "--password-file", passwords["ann"]]

		def poll(count=3):
			"""The values of the last of count polls (the first ones may come before a tick)."""
			run = subprocess.run([QZAPP, "monitor", f"127.0.0.1:{port}", *login, "--polls", str(count), "--interval", "700"],
				capture_output=True, text=True, timeout=120)
			lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
			return lines[-1]["values"] if lines else {}

		def action(number):
			run = subprocess.run([QZAPP, "connect", f"127.0.0.1:{port}", *login, "--request", "85",
				"--body-hex", struct.pack("<iii", number, 0, 0).hex()], capture_output=True, text=True, timeout=60)
			lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
			return bytes.fromhex(lines[-1].get("body_hex", "")) if lines else None

		check(curl(f"http://127.0.0.1:{web_port}/")[0] == "200", "the web server serves its home page")
		first = poll()
		check(first.get("Moni_W_HTTPInfo_State") == 1, f"the web server runs: {first.get('Moni_W_HTTPInfo_State')}")
		check(first.get("Moni_C_HTTPInfo_Port") == web_port, f"on its port: {first.get('Moni_C_HTTPInfo_Port')} {web_port}")
		check(first.get("Moni_C_HTTPInfo_IP") == "127.0.0.1", f"on its address: {first.get('Moni_C_HTTPInfo_IP')}")
		check(first.get("Moni_W_HTTPInfo_StartingDate") is not None, "with its start time")
		check(re.fullmatch(r"[0-9A-F]{8} build \d+", first.get("Moni_C_Info_Version", "")) is not None, f"the version: {first.get('Moni_C_Info_Version')}")
		check((first.get("Moni_C_SQzInfo_Structure"), first.get("Moni_C_SQzInfo_Data")) == ("Shop.QzB", "Shop.QzD"), "the files")
		check(first.get("Moni_W_SQzInfo_StartingDate") is not None and first.get("Moni_W_SQzInfo_Uptime", 0) >= 1, "the opening and the time since")
		check(first.get("Moni_C_Context_Compiled") == 0, "interpreted code")
		cache = first.get("_Moni_C_SQzInfo_CacheMemory", [])
		check(len(cache) == 2 and 0 < cache[0] < cache[1], f"the page cache, used then total: {cache}")

		for _ in range(5):
			curl(f"http://127.0.0.1:{web_port}/")
		code, body = curl(f"http://127.0.0.1:{web_port}/qzaction/Bulk")
		check(code == "200" and body.strip() == "3000", f"a method run through the web saved and read its records: {code} {body[:80]}")
		second = poll()
		hits = (first.get("Moni_C_HTTPInfo_TotalHTTPHits", 0), second.get("Moni_C_HTTPInfo_TotalHTTPHits", 0))
		check(hits[1] >= hits[0] + 6, f"the hits grow by the pages asked for: {hits}")
		check(re.fullmatch(r"[1-9]\d*/[1-9]\d*", second.get("Moni_C_HTTPInfo_Processes", "")) is not None, f"a web process: {second.get('Moni_C_HTTPInfo_Processes')}")
		later = second.get("_Moni_C_SQzInfo_CacheMemory", [])
		check(len(later) == 2 and len(cache) == 2 and later[0] > cache[0] + 50000, f"the page cache holds the records: {cache} then {later}")

		check(action(2) == struct.pack("<qb", 0, 0), "the web server's switch is answered")
		third = poll()
		check(curl(f"http://127.0.0.1:{web_port}/")[0] == "000", "a stopped web server refuses pages")
		check((third.get("Moni_W_HTTPInfo_State"), third.get("Moni_C_HTTPInfo_Processes"), third.get("Moni_W_HTTPInfo_Uptime")) == (0, "-", 0),
			f"the stopped server's figures: {third.get('Moni_W_HTTPInfo_State')} {third.get('Moni_C_HTTPInfo_Processes')} {third.get('Moni_W_HTTPInfo_Uptime')}")
		check(action(2) == struct.pack("<qb", 0, 0), "and switched again")
		fourth = poll()
		check(fourth.get("Moni_W_HTTPInfo_State") == 1 and curl(f"http://127.0.0.1:{web_port}/")[0] == "200", "it serves again")
	finally:
		stop_server(server)
finish()
