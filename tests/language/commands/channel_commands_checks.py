#!/usr/bin/env python3
"""The serial channel through qzlang over a socat pty pair, port 1 being one end ("[Serial]
1=PATH" of the run's Qz.INI) and this script the other: the port is listed and opens with a
settings word; a packet sent arrives whole; a stop string split across two writes is still
found and what follows it stays for the next read (a count); nothing sent with a time-out of 1
gives -9990 and OK 0 after 1 to 2.5 s; a count of 0 answers at once, also without a time-out; a character set
chosen for sending converts the text; an unknown code raises 29, 11 closes, and a send with
nothing open raises -28. A document channel goes through the same commands.

  channel_commands_checks.py QZLANG
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from serialpair import serial_pair  # noqa: E402

QZLANG = os.path.realpath(sys.argv[1])
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


METHOD = """error_method_set("Catch")
serial_port_list($numbers;$devices)
channel_set(101;27658)
$opened:=OK
channel_packet_send("hello")
$sent:=OK
channel_timeout_set(5)
channel_packet_receive($packet;"STOP")
$received:=OK
channel_packet_receive($rest;3)
channel_timeout_set(1)
$start:=system_current_ticks
channel_packet_receive($none;"STOP")
$timeoutOK:=OK
$timeoutErr:=<>err
$elapsed:=system_current_ticks-$start
<>err:=0
channel_character_set_use("ISO-8859-1")
channel_packet_send("héllo")
channel_character_set_use(*)
variable_declare_blob($blob)
channel_timeout_set(5)
channel_packet_receive($blob;2)
$blobSize:=blob_size_get($blob)
channel_timeout_set(0)
$zeroStart:=system_current_ticks
channel_packet_receive($zero;0)
$zeroOK:=OK
$zeroTicks:=system_current_ticks-$zeroStart
channel_set(2)
$twoOK:=OK
$twoErr:=<>err
<>err:=0
channel_set(11)
$closed:=OK
channel_packet_send("late")
$lateErr:=<>err
"""

def read_bytes(fd, count):
	"""Up to count bytes, as they come within 20 s."""
	got, until = b"", time.time() + 20
	while len(got) < count and time.time() < until:
		if select.select([fd], [], [], 0.2)[0]:
			got += os.read(fd, 100)
	return got


def peer(path, log):
	fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
	try:
		log["hello"] = read_bytes(fd, 5)
		os.write(fd, b"abcST")
		time.sleep(0.4)
		os.write(fd, b"OPdef")
		log["latin"] = read_bytes(fd, 5)
		os.write(fd, b"\x01\x02")
		time.sleep(1)
	finally:
		os.close(fd)


DOCUMENT_METHOD = """error_method_set("Catch")
channel_set(12;"{path}")
$opened:=OK
channel_packet_send("abcSTOPdef")
channel_set(10;"{path}.txt")
$reopened:=OK
channel_packet_receive($packet;"STOP")
$received:=OK
channel_packet_receive($rest;3)
channel_packet_receive($none;"STOP")
$endOK:=OK
$endErr:=<>err
channel_set(11)
$d:=document_open("{path}.txt")
channel_packet_send($d;"XY")
$ownOK:=OK
document_close($d)
channel_set(12;"")
$emptyOK:=OK
"""


def document_checks():
	"""A document channel: made with ".txt" added, written, read back to a stop string and a
	count, its end a failure without an error; a call's own document reference; an empty path
	cancels."""
	with tempfile.TemporaryDirectory() as work:
		base = os.path.join(work, "doc")
		with open(os.path.join(work, "m.qz"), "w") as out:
			out.write(DOCUMENT_METHOD.replace("{path}", base))
		with open(os.path.join(work, "catch.qz"), "w") as out:
			out.write("<>err:=Error\n")
		done = subprocess.run([QZLANG, "run", "--method", "Catch=" + os.path.join(work, "catch.qz"), os.path.join(work, "m.qz")], capture_output=True, text=True, timeout=60)
		got = dict(line.partition("=")[::2] for line in done.stdout.split("\n") if "=" in line)
		written = open(base + ".txt", "rb").read() if os.path.exists(base + ".txt") else b""
	check(got.get("$opened") == "1" and got.get("$reopened") == "1", f"the document channel opened: {got}")
	check((got.get("$received"), got.get("$packet"), got.get("$rest")) == ("1", "abc", "def"), f"read back: {got.get('$packet')} {got.get('$rest')}")
	check(got.get("$endOK") == "0" and got.get("$endErr") is None, f"the document's end: OK {got.get('$endOK')} error {got.get('$endErr')}")
	check(got.get("$ownOK") == "1" and written == b"XYcSTOPdef", f"the document holds {written}")
	check(got.get("$emptyOK") == "0", f"an empty path: OK {got.get('$emptyOK')}")


def main():
	document_checks()
	if not shutil.which("socat"):
		print("skipped the serial port: socat is missing")
		return report()
	with tempfile.TemporaryDirectory() as work, serial_pair(work) as (a, b, config):
		for name, text in (("m.qz", METHOD), ("catch.qz", "<>err:=Error\n")):
			with open(os.path.join(work, name), "w") as out:
				out.write(text)
		log = {}
		thread = threading.Thread(target=peer, args=(b, log))
		thread.start()
		done = subprocess.run([QZLANG, "run", "--method", "Catch=" + os.path.join(work, "catch.qz"), os.path.join(work, "m.qz")],
			capture_output=True, text=True, env=dict(os.environ, XDG_CONFIG_HOME=config), timeout=90)
		thread.join(30)
	got = dict(line.partition("=")[::2] for line in done.stdout.split("\n") if "=" in line)
	check(got.get("$numbers") == "[1]" and got.get("$devices") == f"[{a}]", f"the ports: {got.get('$numbers')} {got.get('$devices')}")
	check(got.get("$opened") == "1" and got.get("$sent") == "1", f"opened and sent: {got}")
	check(log.get("hello") == b"hello", f"the peer read {log.get('hello')}")
	check(got.get("$received") == "1" and got.get("$packet") == "abc", f"the packet before STOP: {got.get('$packet')}")
	check(got.get("$rest") == "def", f"what follows the stop string: {got.get('$rest')}")
	check(got.get("$timeoutOK") == "0" and got.get("$timeoutErr") == "-9990", f"the time-out: OK {got.get('$timeoutOK')} error {got.get('$timeoutErr')}")
	elapsed = int(got.get("$elapsed", "0"))
	check(60 <= elapsed <= 150, f"the time-out came after {elapsed} ticks")
	check(log.get("latin") == "héllo".encode("latin-1"), f"the text in ISO-8859-1: {log.get('latin')}")
	check(got.get("$blobSize") == "2", f"a counted BLOB: {got.get('$blobSize')}")
	check(got.get("$zeroOK") == "1" and int(got.get("$zeroTicks", "999")) < 30, f"a count of 0 without a time-out: OK {got.get('$zeroOK')} after {got.get('$zeroTicks')} ticks")
	check(got.get("$twoOK") == "0" and got.get("$twoErr") == "29", f"code 2: OK {got.get('$twoOK')} error {got.get('$twoErr')}")
	check(got.get("$closed") == "1" and got.get("$lateErr") == "-28", f"closed: OK {got.get('$closed')}, a send after it {got.get('$lateErr')}")
	if failures:
		print(done.stdout, done.stderr)
	return report()


def report():
	for failure in failures:
		print("FAIL:", failure)
	print("channel_commands_checks:", "all checks passed" if not failures else f"{len(failures)} failures")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
