#!/usr/bin/env python3
"""Server discovery checked from outside: qzserver publishes "Sales" on a free UDP port;
the 96-byte listing request gets one 96-byte answer (the host name, the kind,
"Sales"); a 95-byte datagram and a request of another kind get nothing; `qzapp connect
--discover` lists ("Sales", the host name, 127.0.0.1); a name holding a TAB is published
with "_". While a shutdown counts down the server takes no new clients and answers no
discovery. On a network without a default route (a namespace of its own, a veth pair on
10.98.0.0/24 and no gateway) `--discover` without an address broadcasts on the subnet and
lists the server at 10.98.0.1.

Usage: discovery_checks.py QZSERVER QZAPP EXAMPLES/shop
"""
import json
import os
import socket
import subprocess
import sys
import tempfile

from checklib import Client, check, finish, make_users, start_server, stop_server, wait_for

QZSERVER, QZAPP, SHOP = sys.argv[1], sys.argv[2], sys.argv[3]
KIND = b"Qz Server II"


def free_udp_port():
	probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
	probe.bind(("127.0.0.1", 0))
	port = probe.getsockname()[1]
	probe.close()
	return port


def field(text):
	return text + b"\0" * (32 - len(text))


def discover_without_a_route():
	"""`--discover` by broadcast in a fresh network namespace whose one subnet has no gateway."""
	script = ("ip link set lo up && ip link add v0 type veth peer name v1 && ip addr add 10.98.0.1/24 dev v0 "
		"&& ip link set v0 up && ip link set v1 up && exec \"$0\" \"$@\"")
	with tempfile.TemporaryDirectory(prefix="discovery-route-") as folder:
		subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
		app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
		users, _ = make_users(folder)
		server_script = (f'"{QZSERVER}" "{app}" --listen 127.0.0.1:0 --users "{users}" --status-file "{folder}/status.json" --publish Sales '
			f'> "{folder}/out" 2> "{folder}/log" & server=$!; '
			f'for i in $(seq 100); do grep -q certificate "{folder}/out" && break; sleep 0.1; done; '
			f'"{QZAPP}" connect --discover 1; status=$?; kill $server; wait $server; exit $status')
		run = subprocess.run(["unshare", "-n", "sh", "-c", script, "sh", "-c", server_script], capture_output=True, text=True, timeout=60)
		listed = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
		check(run.returncode == 0 and listed == [{"name": "Sales", "host": socket.gethostname()[:31], "address": "10.98.0.1"}],
			f"--discover lists the server on a network without a default route: {listed} {run.stderr}")


def ask(port, datagram, silence=2.0, after=0.5):
	"""What comes back to the datagram sent from a port of its own: nothing if silence seconds
	pass without an answer, else the answers until none more comes within after seconds."""
	with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
		sock.bind(("127.0.0.1", 0))
		sock.sendto(datagram, ("127.0.0.1", port))
		answers, wait = b"", silence
		while True:
			sock.settimeout(wait)
			try:
				answers += sock.recv(65536)
			except socket.timeout:
				return answers
			wait = after


with tempfile.TemporaryDirectory(prefix="discovery-checks-") as folder:
	subprocess.run([QZAPP, "build", SHOP, folder], check=True, stdout=subprocess.DEVNULL)
	app = os.path.join(folder, "Shop.qzbase", "Shop.QzB")
	users, passwords = make_users(folder)
	status_file = os.path.join(folder, "status.json")
	host = socket.gethostname().encode()[:31]
	for name, published in (("Sales", b"Sales"), ("Sa\tles", b"Sa_les")):
		port = free_udp_port()
		server, address, _, pin = start_server(QZSERVER, folder, app, users, status_file, "--publish", name, "--discovery-port", str(port))
		try:
			answer = ask(port, field(b"") + field(KIND) + field(b""))
			check(len(answer) == 96, f"a 96-byte answer for {name!r}: {len(answer)}")
			check(answer[:32].rstrip(b"\0") == host and answer[32:64].rstrip(b"\0") == KIND and answer[64:96].rstrip(b"\0") == published,
				f"the answer's fields: {answer!r}")
			check(ask(port, (field(b"") + field(KIND) + field(b""))[:95]) == b"", "a 95-byte datagram is ignored")
			check(ask(port, field(b"") + field(b"Other") + field(b"")) == b"", "another kind is ignored")
			check(ask(port, field(b"\t") + field(KIND) + field(b"Stock")) == b"", "a find of another name is ignored")
			check(len(ask(port, field(b"\t") + field(KIND) + field(published))) == 96, "a find of its name is answered")
			run = subprocess.run([QZAPP, "connect", "--discover", "1", "--discovery-address", f"127.0.0.1:{port}"], capture_output=True, text=True, timeout=30)
			listed = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
			check(run.returncode == 0 and listed == [{"name": published.decode(), "host": host.decode(), "address": "127.0.0.1"}], f"--discover lists the server: {listed} {run.stderr}")
			if published == b"Sales":
				# A shutdown's countdown: no new clients, so no answer to discovery.
				client = Client(QZAPP, address, pin, "ann", passwords["ann"])
				reply = client.tell('shutdown {"timeout": 60, "message": "bye"}')
				check(reply is not None and reply["status"] == 0, f"the shutdown request: {reply}")
				check(wait_for(lambda: ask(port, field(b"") + field(KIND) + field(b"")) == b"", 20), "no discovery answer while the shutdown counts down")
				client.close()
		finally:
			stop_server(server)
	discover_without_a_route()

finish()
