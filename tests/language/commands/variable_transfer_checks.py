#!/usr/bin/env python3
"""Variables with their kinds through documents and the channel, run by qzlang and checked from
outside: the document's records are decoded here by their layout (kind byte, zero byte, body;
big-endian) and documents made here are read back; the channel's tagged blocks are decoded
from a document channel and from the far end of a socat pty pair (hexadecimal there). Lengths
past what a document holds or past 64 MiB give -108 and assign nothing. A record of the shop
example goes through a document channel and comes back as a new record; a receive that fails
leaves a new empty record.

  variable_transfer_checks.py QZLANG QZAPP
"""
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from serialpair import serial_pair  # noqa: E402

QZLANG = os.path.realpath(sys.argv[1])
QZAPP = os.path.realpath(sys.argv[2])
SHOP = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "..", "examples", "shop")
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def run(work, method, env=None):
	"""Runs a method (with an error method keeping the last error in <>err) and answers its
	variables."""
	with open(os.path.join(work, "m.qz"), "w") as out:
		out.write('error_method_set("Catch")\n' + method)
	with open(os.path.join(work, "catch.qz"), "w") as out:
		out.write("<>err:=Error\n")
	done = subprocess.run([QZLANG, "run", "--method", "Catch=" + os.path.join(work, "catch.qz"), os.path.join(work, "m.qz")],
		capture_output=True, text=True, timeout=90, env=env)
	return dict(line.partition("=")[::2] for line in done.stdout.split("\n") if "=" in line)


def extended(data):
	"""An 80-bit extended real, big-endian."""
	exponent = int.from_bytes(data[:2], "big")
	mantissa = int.from_bytes(data[2:10], "big")
	sign = -1 if exponent & 0x8000 else 1
	exponent &= 0x7FFF
	return 0.0 if mantissa == 0 else sign * mantissa * 2.0 ** (exponent - 16383 - 63)


def records(data):
	"""The document's records as (kind, body), up to and with the end record."""
	out, i = [], 0
	fixed = {1: 10, 4: 6, 6: 2, 9: 4, 11: 4}
	while i + 2 <= len(data):
		kind, zero = data[i], data[i + 1]
		i += 2
		if zero != 0:
			raise ValueError(f"no zero byte after kind {kind}")
		if kind == 5:
			out.append((5, b""))
			break
		if kind in fixed:
			body = data[i:i + fixed[kind]]
			i += fixed[kind]
		elif kind == 2:
			length = int.from_bytes(data[i:i + 2], "big")
			body = data[i + 2:i + 2 + length]
			i += 2 + length
		elif kind == 33:
			count = int.from_bytes(data[i:i + 4], "big")
			body = data[i + 4:i + 4 + 2 * count]
			i += 4 + 2 * count
		elif kind in (10, 30, 38, 42):
			length = int.from_bytes(data[i:i + 4], "big")
			body = data[i + 4:i + 4 + length]
			i += 4 + length
		else:
			raise ValueError(f"kind {kind}")
		out.append((kind, body))
	return out


def document_checks():
	"""Six kinds written, decoded here, read back into two and into seven variables."""
	with tempfile.TemporaryDirectory() as work:
		path = os.path.join(work, "v.var")
		got = run(work, f"""$r:=3.25
$t:="héllo"
$d:=!2024-03-01!
text_encode_to_blob("abc";"UTF-8";$b)
$o:=object_create("a";1;"b";"x")
$c:=collection_create(1;"two";3)
document_variables_write("{path}";$r;$t;$d;$b;$o;$c)
$wrote:=OK
document_variables_read("{path}";$two1;$two2)
$readTwo:=OK
$s7:="kept"
document_variables_read("{path}";$a1;$a2;$a3;$a4;$a5;$a6;$s7)
$readSeven:=OK
$a5j:=json_text_from_value($a5)
$a6j:=json_text_from_value($a6)
""")
		data = open(path, "rb").read() if os.path.exists(path) else b""
	check(got.get("$wrote") == "1", f"written: {got}")
	try:
		found = records(data)
	except ValueError as error:
		found = []
		check(False, f"the document does not decode: {error}: {data[:80]}")
	kinds = [kind for kind, _ in found]
	check(kinds == [1, 33, 4, 30, 38, 42, 5], f"the record kinds: {kinds}")
	if kinds == [1, 33, 4, 30, 38, 42, 5]:
		check(extended(found[0][1]) == 3.25, f"the real: {found[0][1].hex()}")
		check(found[1][1].decode("utf-16-be") == "héllo", f"the text: {found[1][1]}")
		check(struct.unpack(">3h", found[2][1]) == (1, 3, 2024), f"the date's fields: {found[2][1].hex()}")
		check(found[3][1] == b"abc", f"the BLOB: {found[3][1]}")
		check(found[4][1][:4] == b"QJSB" and found[5][1][:4] == b"QJSB", "the object and the collection in binary JSON")
	check((got.get("$readTwo"), got.get("$two1"), got.get("$two2")) == ("1", "3.25", "héllo"), f"two variables: {got.get('$two1')} {got.get('$two2')}")
	check(got.get("$readSeven") == "1" and got.get("$s7") == "kept", f"the seventh variable: {got.get('$s7')} OK {got.get('$readSeven')}")
	check((got.get("$a3"), got.get("$a4"), got.get("$a5j"), got.get("$a6j")) == ("2024-03-01", "blob(3):616263", '{"a":1,"b":"x"}', '[1,"two",3]'),
		f"read back: {got.get('$a3')} {got.get('$a4')} {got.get('$a5j')} {got.get('$a6j')}")


def crafted_document_checks():
	"""Documents made here: a short text in the Mac character set, a longer kind 2 text keeping only
	its length, lengths past the document or 64 MiB, a record cut short, a kind without a form;
	and what the writer refuses (an array) ends the document after the variables before it."""
	cases = {
		"mac": (b"\x02\x00" + struct.pack(">h", 5) + b"h\x8Ello" + b"\x05\x00", "1", "héllo", "0"),
		"longText": (b"\x02\x00" + b"\x80\x00" + b"\x05\x00", "1", "", "0"),
		"pastEnd": (b"\x1E\x00" + struct.pack(">I", 1000) + b"abc", "0", "kept", "-108"),
		"past64MiB": (b"\x1E\x00" + struct.pack(">I", (64 << 20) + 1) + b"abc", "0", "kept", "-108"),
		"cut": (b"\x01\x00" + b"\x40\x00", "0", "kept", "nonzero"),
		"unknownKind": (b"\x63\x00" + b"\x05\x00", "0", "kept", "nonzero"),
	}
	with tempfile.TemporaryDirectory() as work:
		lines = []
		for name, (data, _, _, _) in cases.items():
			with open(os.path.join(work, name), "wb") as out:
				out.write(data)
			lines.append(f'<>err:=0\n${name}:="kept"\ndocument_variables_read("{os.path.join(work, name)}";${name})\n${name}OK:=OK\n${name}Err:=<>err\n')
		array_path = os.path.join(work, "array.var")
		lines.append(f"""<>err:=0
$n:=7
array_declare_integer($array;2)
variable_declare_integer($i)
$i:=12
document_variables_write("{array_path}";$i;$array;$n)
$arrayOK:=OK
$arrayErr:=<>err
document_variables_read("{array_path}";$backI;$backArray)
$arrayBackOK:=OK
""")
		got = run(work, "".join(lines))
		array_data = open(array_path, "rb").read() if os.path.exists(array_path) else b""
	for name, (_, ok, value, error) in cases.items():
		check(got.get(f"${name}OK") == ok and got.get(f"${name}") == value, f"{name}: OK {got.get(f'${name}OK')}, value {got.get(f'${name}')!r}")
		err = got.get(f"${name}Err")
		check(err == error if error != "nonzero" else err not in (None, "0"), f"{name}: error {err}")
	check(got.get("$arrayOK") == "0" and got.get("$arrayErr") not in (None, "0"), f"an array refused: OK {got.get('$arrayOK')} error {got.get('$arrayErr')}")
	check(array_data == b"\x09\x00" + struct.pack(">i", 12) + b"\x05\x00", f"the integer as a long integer, then the end: {array_data.hex()}")
	check(got.get("$backI") == "12" and got.get("$arrayBackOK") == "1", f"read back: {got.get('$backI')} OK {got.get('$arrayBackOK')}")


def tagged_blocks(data, hex_form):
	"""The channel's tagged blocks as (tag, data)."""
	out, i = [], 0
	while i < len(data):
		tag = data[i]
		width = 4 if tag in (6, 16, 17, 18, 19) else 2
		i += 1
		if hex_form:
			length = int(data[i:i + 2 * width], 16)
			i += 2 * width
			out.append((tag, bytes.fromhex(data[i:i + length].decode())))
		else:
			length = int.from_bytes(data[i:i + width], "big")
			i += width
			out.append((tag, data[i:i + length]))
		i += length
	return out


CHANNEL_METHOD = """$short:="x"*32000
$long:="x"*32001
$n:=42
variable_declare_long($l)
$l:=-5
$h:="héllo"
$w:="ω"
$o:=object_create("k";collection_create(1;2))
$b:=boolean_true
"""


def document_channel_checks():
	"""80 to a document channel, decoded here, and 81 reading it back; a length past the document."""
	with tempfile.TemporaryDirectory() as work:
		base = os.path.join(work, "ch")
		bad = os.path.join(work, "bad")
		with open(bad + ".txt", "wb") as out:
			out.write(b"\x07\x00\x04" + struct.pack(">i", 9) + b"\x10" + struct.pack(">I", 100) + b"abc")
		got = run(work, CHANNEL_METHOD + f"""channel_set(12;"{base}")
channel_variables_send($short;$long;$n;$l;$h;$w;$o;$b)
$sent:=OK
channel_set(10;"{base}.txt")
channel_variables_receive($short2;$long2;$n2;$l2;$h2;$w2;$o2;$b2)
$received:=OK
$extra:="kept"
channel_variables_receive($extra)
$extraOK:=OK
channel_set(10;"{bad}.txt")
<>err:=0
$badBlob:="kept"
channel_variables_receive($badLong;$badBlob)
$badOK:=OK
$badErr:=<>err
channel_set(11)
$same:=($short2=$short) & ($long2=$long)
$o2j:=json_text_from_value($o2)
$short:=""
$long:=""
$short2:=""
$long2:=""
""")
		data = open(base + ".txt", "rb").read() if os.path.exists(base + ".txt") else b""
	blocks = tagged_blocks(data, False)
	tags = [tag for tag, _ in blocks]
	check(tags == [4, 17, 2, 7, 4, 17, 18, 5], f"the tags: {tags}")
	if len(blocks) == 8:
		check(len(blocks[0][1]) == 32000 and len(blocks[1][1]) == 32001, "the texts' lengths")
		check(extended(blocks[2][1]) == 42 and blocks[3][1] == struct.pack(">i", -5), f"the numbers: {blocks[2][1].hex()} {blocks[3][1].hex()}")
		check(blocks[4][1] == b"h\x8Ello" and blocks[5][1] == "ω".encode(), f"the texts: {blocks[4][1]} {blocks[5][1]}")
		check(blocks[7][1] == b"\x01", f"the boolean: {blocks[7][1]}")
	check(got.get("$sent") == "1" and got.get("$received") == "1", f"sent and received: {got.get('$sent')} {got.get('$received')}")
	check((got.get("$same"), got.get("$n2"), got.get("$l2"), got.get("$h2"), got.get("$w2"), got.get("$o2j"), got.get("$b2")) == ("True", "42", "-5", "héllo", "ω", '{"k":[1,2]}', "True"),
		f"received: {[got.get(k) for k in ('$same', '$n2', '$l2', '$h2', '$w2', '$o2j', '$b2')]}")
	check(got.get("$extraOK") == "0" and got.get("$extra") == "kept", f"past the end: OK {got.get('$extraOK')} {got.get('$extra')}")
	check((got.get("$badLong"), got.get("$badOK"), got.get("$badErr"), got.get("$badBlob")) == ("9", "0", "-108", "kept"),
		f"a length past the document: {got.get('$badLong')} OK {got.get('$badOK')} error {got.get('$badErr')} {got.get('$badBlob')}")


def read_all(fd, seconds):
	got, until = b"", time.time() + seconds
	while time.time() < until:
		if select.select([fd], [], [], 0.2)[0]:
			got += os.read(fd, 65536)
		elif got:
			until = min(until, time.time() + 0.5)
	return got


def serial_checks():
	"""Over a pty pair the lengths and data go as hexadecimal text; 81 decodes what the peer sends."""
	with tempfile.TemporaryDirectory() as work, serial_pair(work) as (a, b, config):
		log = {}
		def peer():
			fd = os.open(b, os.O_RDWR | os.O_NOCTTY)
			try:
				log["sent"] = read_all(fd, 10)
				os.write(fd, b"\x07" + b"0008" + b"0000002A" + b"\x04" + b"0006" + b"8E6162" + b"\x07" + b"0008" + b"00ZZ0000")
				time.sleep(1)
			finally:
				os.close(fd)

		thread = threading.Thread(target=peer)
		thread.start()
		got = run(work, """channel_set(101;27658)
$opened:=OK
variable_declare_long($l)
$l:=258
$t:="héllo"
channel_variables_send($l;$t)
$sent:=OK
channel_timeout_set(5)
channel_variables_receive($l2;$t2)
$received:=OK
<>err:=0
$bad:="kept"
channel_variables_receive($bad)
$badOK:=OK
$badErr:=<>err
channel_set(11)
""", env=dict(os.environ, XDG_CONFIG_HOME=config))
		thread.join(30)
	check(got.get("$opened") == "1" and got.get("$sent") == "1", f"opened and sent: {got}")
	check(log.get("sent") == b"\x07" + b"0008" + b"00000102" + b"\x04" + b"000A" + b"688E6C6C6F", f"the peer read {log.get('sent')}")
	check((got.get("$received"), got.get("$l2"), got.get("$t2")) == ("1", "42", "éab"), f"received: {got.get('$received')} {got.get('$l2')} {got.get('$t2')}")
	check(got.get("$badOK") == "0" and got.get("$badErr") not in (None, "0") and got.get("$bad") == "kept", f"bad hexadecimal: OK {got.get('$badOK')} error {got.get('$badErr')}")


RECORD_METHOD = """error_method_set("Catch")
record_create([Customers])
[Customers]Name:="Ann"
[Customers]Email:="ann@example.org"
[Customers]Since:=!2024-03-01!
channel_set(12;"{base}")
record_send([Customers])
$sent:=OK
channel_set(11)
record_create([Customers])
[Customers]Name:="Other"
channel_set(10;"{base}.txt")
record_receive([Customers])
$received:=OK
$name:=[Customers]Name
$email:=[Customers]Email
$since:=[Customers]Since
[Customers]Name:="Left"
record_receive([Customers])
$endOK:=OK
$endName:=[Customers]Name
channel_set(11)
<>err:=0
channel_set(10;"{bad}.txt")
[Customers]Name:="Left"
record_receive([Customers])
$badOK:=OK
$badErr:=<>err
$badName:=[Customers]Name
channel_set(11)
channel_set(10;"{short}.txt")
[Customers]Name:="Left"
record_receive([Customers])
$shortOK:=OK
$shortName:=[Customers]Name
channel_set(11)
"""


def record_checks():
	"""A record sent to a document channel and received back; an announced size past the
	document and an image too short to be one leave a new empty record."""
	with tempfile.TemporaryDirectory() as work:
		source = os.path.join(work, "shop")
		shutil.copytree(SHOP, source)
		base, bad, short = (os.path.join(work, name) for name in ("rec", "bad", "short"))
		with open(bad + ".txt", "wb") as out:
			out.write(struct.pack(">I", 5000) + b"\x02\x00\x00\x00")
		with open(short + ".txt", "wb") as out:
			out.write(struct.pack(">I", 2) + b"\x02\x00")
		with open(os.path.join(source, "methods", "RecordChannel.qzm"), "w") as out:
			out.write(RECORD_METHOD.replace("{base}", base).replace("{bad}", bad).replace("{short}", short))
		with open(os.path.join(source, "methods", "Catch.qzm"), "w") as out:
			out.write("<>err:=Error\n")
		built = subprocess.run([QZAPP, "build", source, os.path.join(work, "out")], capture_output=True, text=True)
		check(built.returncode == 0, f"the shop's build: {built.stdout[-400:]} {built.stderr[-400:]}")
		done = subprocess.run([QZLANG, "run", "--writable", "--structure", os.path.join(work, "out", "Shop.qzbase", "Shop.QzB"), "RecordChannel"],
			capture_output=True, text=True, timeout=90, cwd=work)
		got = dict(line.partition("=")[::2] for line in done.stdout.split("\n") if "=" in line)
		data = open(base + ".txt", "rb").read() if os.path.exists(base + ".txt") else b""
	check(len(data) > 4 and int.from_bytes(data[:4], "big") == len(data) - 4, f"the record announced by its size: {data[:8].hex()} of {len(data)}")
	check((got.get("$sent"), got.get("$received"), got.get("$name"), got.get("$email"), got.get("$since")) == ("1", "1", "Ann", "ann@example.org", "2024-03-01"),
		f"the record came back: {got}")
	check((got.get("$endOK"), got.get("$endName")) == ("0", ""), f"past the document's end: OK {got.get('$endOK')} name {got.get('$endName')!r}")
	check((got.get("$badOK"), got.get("$badErr"), got.get("$badName")) == ("0", "-108", ""), f"a size past the document: OK {got.get('$badOK')} error {got.get('$badErr')} name {got.get('$badName')!r}")
	check((got.get("$shortOK"), got.get("$shortName")) == ("0", ""), f"a short image: OK {got.get('$shortOK')} name {got.get('$shortName')!r}")


def main():
	document_checks()
	record_checks()
	crafted_document_checks()
	document_channel_checks()
	if shutil.which("socat"):
		serial_checks()
	else:
		print("skipped the serial port: socat is missing")
	for failure in failures:
		print("FAIL:", failure)
	print("variable_transfer_checks:", "all checks passed" if not failures else f"{len(failures)} failures")
	return 1 if failures else 0


if __name__ == "__main__":
	sys.exit(main())
