#!/usr/bin/env python3
"""Report files of the older binary format, written here from the format's own table (all
integers big-endian: an 834-byte header, then per column its record and one 112-byte record per
break level), read by qzapp report dump. A version-0 body stands alone (no prefix) and its
column records have 174 bytes, without bytes 132 to 151 of the 194 a later version has behind
the prefix 80 1A 00 05; both give the same columns, sorts, header and hidden rows. The header's
value at 22 keeps each column's hidden and repeat bytes only while it is negative. A header
that announces more than 1,000 columns, and a body cut short, fail the load.

  older_report_checks.py QZAPP
"""
import json
import os
import struct
import subprocess
import sys
import tempfile

QZAPP = os.path.realpath(sys.argv[1])
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def put16(block, offset, value):
	block[offset:offset + 2] = struct.pack(">h", value)


def put_pascal(block, offset, text):
	data = text.encode("mac_roman")
	block[offset] = len(data)
	block[offset + 1:offset + 1 + len(data)] = data


def older_report(version, keep_flags=True, columns=(("Who", 1, True, False), ("Town", 2, False, True)), count=None):
	"""The body of a list report of table 1: per column (title, field, hidden, repeated), two
	break levels, the second titled "Total"; sorted by column 2 descending; the header's centre
	text "Centre", its height 40, the left margin 12; the detail row and the grand total hidden."""
	header = bytearray(834)
	put16(header, 0, 40)
	put16(header, 2, 30)
	put16(header, 4, 12)
	put16(header, 6, 8)
	put16(header, 22, -1 if keep_flags else 0)
	put16(header, 28, len(columns) if count is None else count)
	put_pascal(header, 196, "Centre")
	put_pascal(header, 524, "Pied \u00e9")
	put16(header, 610, -2)
	put16(header, 650, 1)
	header[698] = 0x02 | 0x08  # bit 1 the detail row, bit (2 + 1) the grand total
	put16(header, 704, 2)
	put16(header, 706, 1)
	body = bytes(header)
	for title, field, hidden, repeated in columns:
		record = bytearray(194)
		put_pascal(record, 0, title)
		record[114] = 1  # a field
		record[115] = 1  # automatic width
		put16(record, 152, 0)  # the report's table
		put16(record, 154, field)
		record[190] = 1 if repeated else 0
		record[191] = 1 if hidden else 0
		body += bytes(record[:132] + record[152:]) if version == 0 else bytes(record)
		for level in range(2):
			cell = bytearray(112)
			put_pascal(cell, 0, "Total" if level == 1 else "")
			body += bytes(cell)
	return body if version == 0 else b"\x80\x1a" + struct.pack(">h", version) + body


def dump(work, name, data):
	path = os.path.join(work, name)
	with open(path, "wb") as out:
		out.write(data)
	done = subprocess.run([QZAPP, "report", "dump", path], capture_output=True, text=True)
	return json.loads(done.stdout) if done.returncode == 0 else None


def summary(document):
	return {
		"kind": document["kind"],
		"table": document["table"],
		"sorts": document["sorts"],
		"header": (document["header"]["height"], document["header"]["texts"]),
		"footer": (document["footer"]["height"], document["footer"]["texts"]),
		"margins": document["margins"],
		"columns": [(c["title"], c["source"]["field"], c["hidden"], c["repeat"], c["titleHidden"], c["detailHidden"], [(b["text"], b["hidden"]) for b in c["breaks"]]) for c in document["columns"]],
	}


EXPECTED = {
	"kind": 0,
	"table": 1,
	"sorts": [-2],
	"header": (40, ["", "Centre", ""]),
	"footer": (30, ["", "", "Pied \u00e9"]),
	"margins": [12, 0, 8, 0],  # left, top, right, bottom: an older file has no top or bottom margin
	"columns": [
		("Who", 1, 1, 0, 0, 1, [("", 0), ("Total", 1)]),
		("Town", 2, 0, 1, 0, 1, [("", 0), ("Total", 1)]),
	],
}

with tempfile.TemporaryDirectory() as work:
	for version in (0, 5):
		document = dump(work, f"v{version}.qzqr", older_report(version))
		check(document is not None, f"version {version}: the load failed")
		if document:
			got = summary(document)
			check(got == EXPECTED, f"version {version}: {got}")

	# The value at 22 not negative: every column's hidden and repeat bytes are cleared.
	document = dump(work, "cleared.qzqr", older_report(5, keep_flags=False))
	check(document is not None and [(c["hidden"], c["repeat"]) for c in document["columns"]] == [(0, 0), (0, 0)], f"flags kept: {document and document['columns']}")

	refused = {
		"more than 1,000 columns": older_report(0, count=1001),
		"a column record cut short": older_report(5)[:834 + 4 + 100],
		"a break record missing": older_report(0)[:-112],
		"a header cut short": older_report(0)[:600],
	}
	for name, data in refused.items():
		check(dump(work, name.replace(" ", "_") + ".qzqr", data) is None, f"{name}: loaded")

for failure in failures:
	print("FAIL:", failure)
print("older_report_checks:", "all checks passed" if not failures else f"{len(failures)} failed")
sys.exit(1 if failures else 0)
