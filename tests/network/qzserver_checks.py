#!/usr/bin/env python3
"""qzserver and qzapp connect checked from outside, as a user runs them.

The shop example, its onServerStartup set to one that writes a file is served on 127.0.0.1 and a free port;
a python3 ssl client reads the 72-byte base info in the clear, writes the 12-byte first
packet and finds the printed certificate after the TLS handshake; a peer of the older
protocol gets the switch packet and the close; a body announced as 4 GiB before login gets
-108 and a close while the server's resident size stays; qzapp connect logs in, is refused a
wrong password, and another certificate or one without a pin or CA (the cause said on
standard error), meets the gate, and sees a second login of the same
peer id and user shut the first down; a client killed with -9 leaves the status file.

Usage: qzserver_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import hashlib
import json
import os
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import uuid

from checklib import check, finish, make_users, read_exactly, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]


def resident_kb(pid):
	with open(f"/proc/{pid}/status") as status:
		for line in status:
			if line.startswith("VmRSS:"):
				return int(line.split()[1])
	return 0


def users_in(status_file):
	try:
		with open(status_file) as handle:
			return sorted(user["name"] for user in json.load(handle)["users"])
	except (OSError, ValueError):
		return None


with tempfile.TemporaryDirectory(prefix="qzserver-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	started = os.path.join(folder, "started.txt")
	method = os.path.join(folder, "startup.qzm")
	with open(method, "w") as handle:
		handle.write(f'$doc:=document_create("{started}")\nchannel_packet_send($doc;"server started")\ndocument_close($doc)\n')
	subprocess.run([QZAPP, "dbmethod", "set", app, "onServerStartup", method], check=True, stdout=subprocess.DEVNULL)
	users, passwords = make_users(folder, (("wrong", "nope"),))
	status_file = os.path.join(folder, "status.json")
	log = open(os.path.join(folder, "server.log"), "w+")
	server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users, "--status-file", status_file],
		stdout=subprocess.PIPE, stderr=log, text=True)
	try:
		listening = server.stdout.readline().strip()
		check(listening.startswith("listening on 127.0.0.1:"), f"listening line: {listening!r}")
		port = int(listening.rsplit(":", 1)[1])
		pin = server.stdout.readline().split()[-1]
		check(len(pin) == 64, "the certificate's SHA-256 printed")
		check(wait_for(lambda: os.path.exists(started)), "onServerStartup ran")
		key = os.path.join(folder, "Shop.qzbase", "Server Identity", "key.pem")
		check(os.stat(key).st_mode & 0o777 == 0o600, "the key is the owner's only")
		address = f"127.0.0.1:{port}"

		# The base info in the clear, then TLS with the installation's certificate.
		raw = socket.create_connection(("127.0.0.1", port))
		base = read_exactly(raw, 72)
		check(base[:4] == struct.pack(">I", 72) and base[9:19] == b"Disconnect", "the 72-byte base info")
		raw.sendall(b"\0" * 12)
		context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
		context.check_hostname = False
		context.verify_mode = ssl.CERT_NONE
		tls = context.wrap_socket(raw, server_hostname="127.0.0.1")
		check(hashlib.sha256(tls.getpeercert(True)).hexdigest() == pin, "the per-install certificate")
		check(tls.version() in ("TLSv1.3", "TLSv1.2"), f"TLS version {tls.version()}")
		# A body announced as 4 GiB before login: -108, a close, and no growth.
		before = resident_kb(server.pid)
		block = b"CUID" + struct.pack(">I", 32) + uuid.uuid4().hex.upper().encode() + uuid.uuid4().hex.upper().encode()
		tls.sendall(block + struct.pack("<hI", 13, 0xFFFFFFFF))
		reply = read_exactly(tls, 6)
		check(len(reply) == 6 and struct.unpack("<hI", reply) == (-108, 0), f"-108 for 4 GiB: {reply.hex()}")
		check(tls.recv(1) == b"", "closed after the -108")
		tls.close()
		check(resident_kb(server.pid) - before < 10 * 1024, "resident size grew by under 10 MB")

		# The older protocol's first byte: the switch packet, then the close.
		legacy = socket.create_connection(("127.0.0.1", port))
		read_exactly(legacy, 72)
		legacy.sendall(b"\x01" + b"\0" * 11)
		answer = read_exactly(legacy, 64)
		check(answer[:18] == bytes.fromhex("030000010000000601020304" "09b500000000") and struct.unpack("<h", answer[12:14])[0] == -19191,
			f"the switch packet: {answer[:18].hex()}")
		legacy.close()

		def connect(*args):
			run = subprocess.run([QZAPP, "connect", address, "--pin", pin, *args], capture_output=True, text=True, timeout=60)
			return run.returncode, [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]

		code, lines = connect("--user", "ann", "--password-file", passwords["ann"], "--request", "52")
		check(code == 0 and lines[0]["min_client_version"] == 0xF0011700 and lines[0]["database_name"] == "Shop"
			and lines[0]["small_endian"] is True and len(lines[0]["server_user_uuid"]) == 32, f"the answer bag: {lines}")
		check(lines[1]["status"] == 0, "request 52 after login")
		code, lines = connect("--user", "ann", "--password-file", passwords["wrong"])
		check(code == 1 and lines == [{"error": -9978}], f"a wrong password: {lines}")
		# Builds the server does not work with are refused before the login; the server offers
		# no upgrade ("max_base_version" 0): -10004.
		for version, base, expected in (("F0011700", "0", None), ("F0011701", "0", None), ("00001700", "0", -10004), ("F0021700", "0", -10004),
				("F0011600", "0", -10004), ("F0011700", "5", -10004)):
			code, lines = connect("--user", "ann", "--password-file", passwords["ann"], "--client-version", version, "--base-version", base)
			if expected is None:
				check(code == 0 and lines[0]["max_client_version"] == 0xF0011700 and "max_base_version" not in lines[0] and "engine_signature" not in lines[0],
					f"client {version} served: {lines}")
			else:
				check(code == 1 and lines == [{"error": expected}], f"client {version} of base {base} refused: {lines}")
		for request, expected in ((777, -50), (20000, -50)):
			code, lines = connect("--user", "ann", "--password-file", passwords["ann"], "--request", str(request))
			check(lines[-1]["status"] == expected, f"request {request} after login: {lines[-1]}")
		for request, body, expected in ((10001, "", -54), (1, "", -54), (8, "", -54), (19, "", -54), (40, "", -54), (10000, "", -54),
				(58, "03000000", -54), (15, "", -54), (58, "10000000" "01000000" "7800" "00", -1)):
			code, lines = connect("--no-login", "--request", str(request), *(["--body-hex", body] if body else []))
			check(lines and lines[-1]["status"] == expected, f"request {request} before login: {lines}")
		run = subprocess.run([QZAPP, "connect", address, "--pin", ("ff" if pin[:2].lower() == "00" else "00") + pin[2:], "--user", "ann", "--password-file", passwords["ann"]],
			capture_output=True, text=True, timeout=60)
		check(run.returncode == 1 and json.loads(run.stdout)["error"] == -10002, f"another certificate refused: {run.stdout}")
		check("the server's certificate does not match the --pin given" in run.stderr, f"the refusal's cause said: {run.stderr!r}")
		run = subprocess.run([QZAPP, "connect", address, "--user", "ann", "--password-file", passwords["ann"]], capture_output=True, text=True, timeout=60)
		check(run.returncode == 1 and json.loads(run.stdout)["error"] == -10002 and "no --pin or --ca was given" in run.stderr,
			f"a certificate without a pin or CA refused, the cause said: {run.stdout} {run.stderr!r}")

		# The same peer id and user: the first is shut down; another user with it: both stay.
		first = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"],
			"--peer-id", "P-1", "--listen", "--seconds", "20"], stdout=subprocess.PIPE, text=True)
		# The login's line first: the status file may still list an earlier client of ann's.
		logged = first.stdout.readline()
		check(wait_for(lambda: users_in(status_file) == ["ann"]), f"the first user in the status file: {logged}")
		bob = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", "bob", "--password-file", passwords["bob"],
			"--peer-id", "P-1", "--listen", "--seconds", "20"], stdout=subprocess.PIPE, text=True)
		logged = bob.stdout.readline()
		check(wait_for(lambda: users_in(status_file) == ["ann", "bob"]), f"another user with the peer id: both stay: {logged}")
		second = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"],
			"--peer-id", "P-1"], capture_output=True, text=True, timeout=60)
		out, _ = first.communicate(timeout=30)
		boxes = [json.loads(line) for line in out.splitlines()]
		check(any(message.get("kind") == "server_shutdown" and message.get("shutdown_now") is True and isinstance(message.get("user_count"), int) for box in boxes for message in box["messages"]),
			f"the first client told to shut down: {boxes}")
		log.flush()
		log.seek(0)
		check("collision between users (ann) and (bob): both stay" in log.read(), "the collision is logged")

		# A client killed with -9 leaves the status file.
		check(wait_for(lambda: users_in(status_file) == ["bob"]), f"bob left alone: {users_in(status_file)}")
		os.kill(bob.pid, signal.SIGKILL)
		bob.wait()
		check(wait_for(lambda: users_in(status_file) == []), "the killed client's user detached")
		code, lines = connect("--user", "ann", "--password-file", passwords["ann"], "--request", "52")
		check(code == 0 and lines[-1]["status"] == 0, "the server still serves others")
		log.seek(0)
		check("secret" not in log.read(), "no password in the log")
	finally:
		stop_server(server)

finish()
