#!/usr/bin/env python3
"""Single sign-on by Kerberos checked from outside, as a user runs it.

A realm of its own (kdb5_util create in a temporary folder, krb5kdc on a free port, alice and
the service qz/localhost with its keytab) and the shop example served by qzserver --sign-on
with KRB5_KTNAME pointing at that keytab. After kinit alice, qzapp connect logs in as ann and
its answer says alice of QZ.TEST by Kerberos; the status file shows the session's sign-on;
without a ticket, and toward a principal the realm does not know, the same login is refused
(-9978) though the password is right. The server's log holds no token.

Usage: sign_on_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile

from checklib import check, finish, make_users, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]

if not all(shutil.which(tool) for tool in ("krb5kdc", "kdb5_util", "kadmin.local", "kinit", "kdestroy")):
	print("skipped: the Kerberos tools are missing")
	sys.exit(0)


def free_port():
	with socket.socket() as probe:
		probe.bind(("127.0.0.1", 0))
		return probe.getsockname()[1]


def make_realm(folder):
	port = free_port()
	with open(os.path.join(folder, "krb5.conf"), "w") as conf:
		conf.write("[libdefaults]\n default_realm = QZ.TEST\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n"
			f"[realms]\n QZ.TEST = {{\n  kdc = 127.0.0.1:{port}\n }}\n[domain_realm]\n localhost = QZ.TEST\n")
	with open(os.path.join(folder, "kdc.conf"), "w") as conf:
		conf.write(f"[kdcdefaults]\n kdc_listen = 127.0.0.1:{port}\n kdc_tcp_listen = 127.0.0.1:{port}\n"
			f"[realms]\n QZ.TEST = {{\n  database_name = {folder}/principal\n  key_stash_file = {folder}/stash\n  acl_file = {folder}/kadm5.acl\n }}\n")
	env = dict(os.environ, KRB5_CONFIG=f"{folder}/krb5.conf", KRB5_KDC_PROFILE=f"{folder}/kdc.conf", KRB5CCNAME=f"FILE:{folder}/ccache")
	quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "env": env, "check": True}
	subprocess.run(["kdb5_util", "create", "-s", "-r", "QZ.TEST", "-P", "master-secret"], **quiet)
	subprocess.run(["kadmin.local", "-q", "addprinc -pw alice-secret alice"], **quiet)
	subprocess.run(["kadmin.local", "-q", "addprinc -randkey qz/localhost"], **quiet)
	subprocess.run(["kadmin.local", "-q", f"ktadd -k {folder}/qz.keytab qz/localhost"], **quiet)
	subprocess.run(["krb5kdc", "-P", f"{folder}/kdc.pid"], **quiet)
	return env


def kinit(env):
	return subprocess.run(["kinit", "alice"], input="alice-secret\n", text=True, env=env, capture_output=True).returncode == 0


with tempfile.TemporaryDirectory(prefix="sign-on-checks-") as folder:
	env = make_realm(folder)
	kdc = None
	try:
		check(wait_for(lambda: kinit(env)), "alice's ticket from the realm's KDC")
		with open(os.path.join(folder, "kdc.pid")) as pid:
			kdc = int(pid.read().strip())
		subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
		app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
		users, passwords = make_users(folder)
		status_file = os.path.join(folder, "status.json")
		log_path = os.path.join(folder, "server.log")
		log = open(log_path, "w+")
		server_env = dict(env, KRB5_KTNAME=f"FILE:{folder}/qz.keytab")
		server = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users, "--status-file", status_file,
			"--sign-on", "qz/localhost@QZ.TEST"], stdout=subprocess.PIPE, stderr=log, text=True, env=server_env)
		try:
			listening = server.stdout.readline().strip()
			check(listening.startswith("listening on 127.0.0.1:"), f"listening line: {listening!r}")
			address = "127.0.0.1:" + listening.rsplit(":", 1)[1]
			pin = server.stdout.readline().split()[-1]

			def connect(*args, client_env=env):
				run = subprocess.run([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"], *args],
					capture_output=True, text=True, timeout=60, env=client_env)
				return run.returncode, [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]

			code, lines = connect("--request", "52")
			check(code == 0 and lines and lines[0].get("sso_authenticate") is True and lines[0].get("sso_spn") == "qz/localhost@QZ.TEST",
				f"the server asks for the sign-on: {lines}")
			check(lines and lines[0].get("sso_login") == "alice" and lines[0].get("sso_domain") == "QZ.TEST" and lines[0].get("sso_kerberos") is True,
				f"alice of QZ.TEST by Kerberos: {lines}")
			check(len(lines) > 1 and lines[1].get("status") == 0, f"a request after the login: {lines}")

			listener = subprocess.Popen([QZAPP, "connect", address, "--pin", pin, "--user", "ann", "--password-file", passwords["ann"],
				"--listen", "--seconds", "20"], stdout=subprocess.DEVNULL, env=env)

			def signed_on():
				try:
					with open(status_file) as handle:
						return [user.get("sign_on") for user in json.load(handle)["users"] if user["state"] == "session"] == ["alice@QZ.TEST"]
				except (OSError, ValueError, KeyError):
					return False
			check(wait_for(signed_on), "the status file shows the session's sign-on")
			listener.terminate()
			listener.wait(timeout=30)

			code, lines = connect(client_env=dict(env, KRB5CCNAME=f"FILE:{folder}/no-ticket"))
			check(code == 1 and lines == [{"error": -9978}], f"no ticket, the right password: refused: {lines}")

		finally:
			stop_server(server)
		# A server toward a principal its keytab lacks: the handshake fails, so does the login.
		other = subprocess.Popen([QZSERVER, app, "--listen", "127.0.0.1:0", "--users", users, "--sign-on", "qz/nowhere@QZ.TEST"],
			stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=server_env)
		try:
			listening = other.stdout.readline().strip()
			check(listening.startswith("listening on 127.0.0.1:"), f"the second server listens: {listening!r}")
			other_address = "127.0.0.1:" + listening.rsplit(":", 1)[-1]
			other_pin = other.stdout.readline().split()[-1]
			run = subprocess.run([QZAPP, "connect", other_address, "--pin", other_pin, "--user", "ann", "--password-file", passwords["ann"]],
				capture_output=True, text=True, timeout=60, env=env)
			check(run.returncode == 1 and '{"error":-9978}' in run.stdout, f"an unknown principal: refused: {run.stdout!r}")
		finally:
			stop_server(other)
		log.seek(0)
		text = log.read()
		check("sign-on, client authenticated as (alice@QZ.TEST)" in text, "the server logs who signed on")
		check("YII" not in text and "oYI" not in text, "no token in the server's log")
	finally:
		if kdc:
			os.kill(kdc, 15)

finish()
