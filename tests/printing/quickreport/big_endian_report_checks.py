#!/usr/bin/env python3
"""A ".qzqr" file in big-endian IFF order reads as its little-endian original: a cross table
with titles, a display format, break operations and text, a border, page header and footer
texts and an HTML destination, saved by report_save_to_blob in a qzlang run, is copied here
into big-endian order chunk by chunk, each field swapped by the format's table (four-character
codes in reading order, sizes and integers big-endian, strings' UTF-16 units too). qzapp report
dump gives the same JSON for both. A copy whose chunk headers alone are turned does not (the
fields inside are read in the file's order, not the machine's).

  big_endian_report_checks.py QZAPP QZLANG
"""
import os
import struct
import subprocess
import sys
import tempfile

QZAPP, QZLANG = (os.path.realpath(a) for a in sys.argv[1:3])
failures = []

MAKE = """$r:=report_create
report_kind_set($r;2)
report_column_set($r;1;"Year";"";0;60;1;"")
report_column_set($r;2;"City";"";0;-1;0;"###")
report_cell_set($r;3;1;33)
report_cell_set($r;3;2;"Total")
report_text_attribute_set($r;2;1;1+32;4;0x00112233)
report_header_footer_set($r;1;"Left";"Centre \u00e9";"#p";40)
report_header_footer_set($r;2;"";"Foot";"";20)
report_destination_set($r;5;"p.html")
report_save_to_blob($r;$blob)
blob_write_document("report.qzqr";$blob)
"""

# Field layouts: 1, 2 and 4 are integers of that many bytes, "s" a string (32-bit byte count,
# 32-bit encoding, UTF-16 units), "n" a 32-bit byte count and its bytes; a layout may end early.
FONT = [4, 2, 2, 2, 2, "s", 4, 4]
BORDERS = [1, 4] * 6
LAYOUTS = {
	("REPT", "Vers"): [4], ("REPT", "StVr"): [4], ("REPT", "Mrgn"): [4, 4, 4, 4],
	("REPT", "Info"): [4, 4, 4, 1], ("REPT", "Sort"): "16*",
	("Head", "Heit"): [2], ("Head", "Strs"): ["s", "s", "s"], ("Head", "Font"): FONT,
	("Col ", "Tfon"): FONT, ("Col ", "Lfon"): FONT,
	("Col ", "Info"): [2, 1, 1, 1, 1, "s", "s", 1, 1],
	("Col ", "Fild"): [4, 4, 4], ("Col ", "TBrd"): BORDERS, ("Col ", "Brdr"): BORDERS,
	("Brek", "Font"): FONT, ("Brek", "Info"): ["s", 2, 1, 2], ("Brek", "Brdr"): BORDERS,
}
for name in ("Heit", "Strs", "Font"):
	LAYOUTS[("Futr", name)] = LAYOUTS[("Head", name)]


def swap_fields(data, layout):
	"""The fields of the chunk from little-endian to big-endian."""
	out, at = bytearray(), 0
	if layout == "16*":
		return b"".join(data[i:i + 2][::-1] for i in range(0, len(data), 2))
	for field in layout:
		if at >= len(data):
			break
		if field == "s":
			count, encoding = struct.unpack_from("<II", data, at)
			out += struct.pack(">II", count, encoding)
			at += 8
			out += b"".join(data[i:i + 2][::-1] for i in range(at, at + count, 2))
			at += count
		else:
			out += data[at:at + field][::-1]
			at += field
	return bytes(out + data[at:])


def swap_output(data):
	code = struct.unpack_from("<I", data, 0)[0]
	rest = data[4:]
	if code == 2504:
		rest = swap_fields(rest, ["s"])
	return struct.pack(">I", code) + rest


def copy(data, group, fields):
	"""The chunks of a group's body in big-endian order; fields: whether their contents are
	swapped too."""
	out, at = b"", 0
	while at + 8 <= len(data):
		ident = data[at:at + 4][::-1]
		size = struct.unpack_from("<I", data, at + 4)[0]
		body = data[at + 8:at + 8 + size]
		name = ident.decode("latin-1")
		if name in ("FORM", "LIST", "CAT "):
			kind = body[:4][::-1]
			inner = kind + copy(body[4:], kind.decode("latin-1"), fields)
		elif not fields:
			inner = body
		elif name == "Outp":
			inner = swap_output(body)
		elif name == "PRNT":
			raise ValueError("a print record has no layout here")
		elif (group, name) in LAYOUTS:
			inner = swap_fields(body, LAYOUTS[(group, name)])
		else:
			raise ValueError(f"no layout for {group}/{name}")
		out += ident + struct.pack(">I", len(inner)) + inner + (b"\0" if len(inner) % 2 else b"")
		at += 8 + size + (size % 2)
	return out


def dump(path):
	done = subprocess.run([QZAPP, "report", "dump", path], capture_output=True, text=True)
	return done.stdout if done.returncode == 0 else None


with tempfile.TemporaryDirectory() as work:
	method = os.path.join(work, "make.qzm")
	with open(method, "w") as out:
		out.write(MAKE)
	subprocess.run([QZLANG, "run", method], cwd=work, capture_output=True, text=True)
	original = os.path.join(work, "report.qzqr")
	data = open(original, "rb").read() if os.path.exists(original) else b""
	if data[:4] != b"\x80\x1a\x00\x02" or data[4:8] != b"MROF":
		failures.append(f"the saved report's first bytes: {data[:8].hex()}")
	else:
		expected = dump(original)
		if not expected:
			failures.append("the original does not load")
		for name, fields in (("big.qzqr", True), ("headers.qzqr", False)):
			path = os.path.join(work, name)
			with open(path, "wb") as out:
				out.write(data[:4] + copy(data[4:], "", fields))
			got = dump(path)
			if fields and got != expected:
				failures.append(f"the big-endian copy reads {got} instead of {expected}")
			if not fields and got == expected:
				failures.append("a copy with its fields left little-endian reads the same")

for failure in failures:
	print("FAIL:", failure)
print("big_endian_report_checks:", "all checks passed" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
