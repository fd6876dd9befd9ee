#!/usr/bin/env python3
"""The server's HTTP command channel checked from outside: `qzapp serve` serves the web
fixture; curl asks "/QzLANGCMD/GetTime" and jq reads "result" (the server's time, within a
few seconds of this machine's) and "gmt_offset" (this machine's offset); "/QzLANGCMD/Other"
and "/QzLANGCMD" alone give 404, and a lower-case path is the same command.

Usage: lang_command_checks.py QZAPP FIXTURES/web/site
"""
import calendar
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from checklib import check, finish, stop_server

QZAPP, SITE = sys.argv[1], sys.argv[2]


def curl(url):
	"""The status code and the body."""
	run = subprocess.run(["curl", "-s", "--max-time", "10", "-w", "\n%{http_code}", url], capture_output=True, text=True)
	body, _, code = run.stdout.rpartition("\n")
	return int(code or 0), body


with tempfile.TemporaryDirectory(prefix="lang-command-checks-") as folder:
	shutil.copytree(SITE, os.path.join(folder, "site"))
	subprocess.run([QZAPP, "build", os.path.join(folder, "site"), os.path.join(folder, "out")], check=True, stdout=subprocess.DEVNULL)
	structure = os.path.join(folder, "out", "Site.qzbase", "Site.QzB")
	server = subprocess.Popen([QZAPP, "serve", structure, "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE, text=True)
	try:
		line = server.stdout.readline().strip()
		check(line.startswith("listening on "), f"qzapp serve: {line!r}")
		base = "http://" + line.split()[-1]
		for path in ("/QzLANGCMD/GetTime", "/qzlangcmd/gettime"):
			code, body = curl(base + path)
			check(code == 200, f"{path}: {code} {body}")
			answer = json.loads(subprocess.run(["jq", "-c", "{result, gmt_offset}"], input=body, capture_output=True, text=True).stdout or "{}")
			result = answer.get("result") or ""
			try:
				seconds = calendar.timegm(time.strptime(result[:19], "%Y-%m-%dT%H:%M:%S"))
			except ValueError:
				seconds = 0
			check(abs(seconds - time.time()) < 30 and result.endswith("Z"), f"the server's time: {result!r}")
			check(answer.get("gmt_offset") == time.localtime().tm_gmtoff, f"the GMT offset: {answer.get('gmt_offset')!r}")
		for path in ("/QzLANGCMD/Other", "/QzLANGCMD", "/QzLANGCMD/GetTime/x"):
			code, _ = curl(base + path)
			check(code == 404, f"{path} gives 404: {code}")
	finally:
		stop_server(server)

finish()
