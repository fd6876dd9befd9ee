"""What the checks of qzserver and its clients share: the failures kept and reported, the
users of the shop's password file, the server started and stopped as a user does it, and a
client driven through its control lines."""
import json
import os
import select
import signal
import subprocess
import sys
import time

failures = []


def check(condition, what):
	if not condition:
		failures.append(what)
		print("FAIL:", what)


def make_users(folder, extra=(), more_users=()):
	"""ann (the designer, user 1), bob (the administrator, user 2) and more_users' (name,
	password) pairs after them in a password file only the owner reads, and a file holding each
	password (and each of extra's (name, password) pairs)."""
	users = os.path.join(folder, "users")
	subprocess.run(["htpasswd", "-bcB", users, "ann", "secret"], check=True, stderr=subprocess.DEVNULL)
	for name, text in (("bob", "other"), *more_users):
		subprocess.run(["htpasswd", "-bB", users, name, text], check=True, stderr=subprocess.DEVNULL)
	os.chmod(users, 0o600)
	passwords = {}
	for name, text in (("ann", "secret"), ("bob", "other"), *more_users, *extra):
		passwords[name] = os.path.join(folder, name + ".pw")
		with open(passwords[name], "w") as handle:
			handle.write(text + "\n")
	return users, passwords


def stop_server(server):
	"""SIGTERM, and a clean exit within 30 seconds."""
	server.send_signal(signal.SIGTERM)
	try:
		status = server.wait(timeout=30)
	except subprocess.TimeoutExpired:
		server.kill()
		status = -1
	check(status == 0, f"a clean stop: {status}")


def wait_for(predicate, seconds=10.0):
	deadline = time.time() + seconds
	while time.time() < deadline:
		if predicate():
			return True
		time.sleep(0.05)
	return False


def read_exactly(sock, count):
	data = b""
	while len(data) < count:
		chunk = sock.recv(count - len(data))
		if not chunk:
			break
		data += chunk
	return data


def status_users(status_file):
	try:
		with open(status_file) as handle:
			return json.load(handle)["users"]
	except (OSError, ValueError, KeyError):
		return []


class Client:
	"""qzapp connect --control, one JSON line an answer (pushed boxes skipped)."""

	def __init__(self, qzapp, address, pin, user, password_file, extra=()):
		self.process = subprocess.Popen([qzapp, "connect", address, "--pin", pin, "--user", user, "--password-file", password_file, "--control", *extra],
			stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
		self.boxes = []
		self.answer = self.next_line()

	def read_line(self, deadline):
		"""The next JSON line before the deadline, or None."""
		ready, _, _ = select.select([self.process.stdout], [], [], max(0.0, deadline - time.time()))
		line = self.process.stdout.readline() if ready else ""
		return json.loads(line) if line else None

	def next_line(self, seconds=30):
		"""The next answer; the pushed boxes before it are kept."""
		deadline = time.time() + seconds
		while time.time() < deadline:
			data = self.read_line(deadline)
			if data is None:
				break
			if "stamp" not in data:
				return data
			self.boxes.append(data)
		return None

	def pushed_bags(self, seconds=0.0):
		"""Every bag pushed so far, after reading what comes within the seconds."""
		deadline = time.time() + seconds
		while (data := self.read_line(deadline)) is not None:
			if "stamp" in data:
				self.boxes.append(data)
		return [bag for box in self.boxes for bag in box["messages"] if bag]

	def tell(self, line):
		self.process.stdin.write(line + "\n")
		self.process.stdin.flush()
		return self.next_line()

	def close(self):
		try:
			self.process.stdin.close()
			self.process.wait(timeout=30)
		except (OSError, subprocess.TimeoutExpired):
			self.process.kill()


def start_server(qzserver, folder, app, users, status_file, *extra):
	"""qzserver on a free loopback port, its log in FOLDER/server.log: the process, the
	address, the port and the certificate's pin."""
	log = open(os.path.join(folder, "server.log"), "a")
	server = subprocess.Popen([qzserver, app, "--listen", "127.0.0.1:0", "--users", users, "--status-file", status_file, *extra],
		stdout=subprocess.PIPE, stderr=log, text=True)
	listening = server.stdout.readline().strip()
	check(listening.startswith("listening on 127.0.0.1:"), f"listening line: {listening!r}")
	port = int(listening.rsplit(":", 1)[1])
	pin = server.stdout.readline().split()[-1]
	return server, f"127.0.0.1:{port}", port, pin


def write_links(folder, address, pin, names):
	"""A link file to the shop on the server for each user name: their paths by name."""
	links = {}
	for name in names:
		links[name] = os.path.join(folder, name + ".QzLink")
		with open(links[name], "w") as handle:
			handle.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<database_shortcut is_remote="true" server_path="{address}" '
				f'server_database_name="Shop" user_name="{name}" server_certificate_sha256="{pin}"/>\n')
	return links


def finish():
	print(f"{0 if failures else 1} passed, {len(failures)} failed")
	sys.exit(1 if failures else 0)
