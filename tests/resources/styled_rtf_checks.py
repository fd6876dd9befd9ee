#!/usr/bin/env python3
"""Styled text in RTF from outside: an RTF file read into a variable by a method under qzlang,
"world" made bold by the attribute command and the text written back stays RTF that unrtf
reads as the same words with "world" bold; read again, the bold is kept, and a range half
bold reports bold 2 (mixed).

  styled_rtf_checks.py QZLANG
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
from resource_checks import check, finish  # noqa: E402

QZLANG = sys.argv[1]

METHOD = """$t:=document_text_read("IN")
styled_text_attributes_set($t;7;12;1;1)
document_text_write("OUT";$t)
$again:=document_text_read("OUT")
$b:=-1
styled_text_attributes_get($again;1;12;1;$b)
event_log_write(1;"bold 1-12 "+value_to_text($b))
styled_text_attributes_get($again;7;12;1;$b)
event_log_write(1;"bold 7-12 "+value_to_text($b))
styled_text_attributes_get($again;1;6;1;$b)
event_log_write(1;"bold 1-6 "+value_to_text($b))
event_log_write(1;"plain "+styled_text_plain_get($again))
"""


def unrtf(mode, path):
    return subprocess.run(["unrtf", mode, path], capture_output=True, text=True, timeout=60).stdout


with tempfile.TemporaryDirectory() as folder:
    source, written = os.path.join(folder, "in.rtf"), os.path.join(folder, "out.rtf")
    with open(source, "w") as out:
        out.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard Hello world\\par}")
    method = os.path.join(folder, "Main.qzm")
    with open(method, "w") as out:
        out.write(METHOD.replace("IN", source).replace("OUT", written))
    run = subprocess.run([QZLANG, "run", method], capture_output=True, text=True, timeout=120)
    said = [line for line in run.stdout.splitlines() if line.startswith(("bold ", "plain "))]
    # The paragraph's end stays in the plain text.
    check(said == ["bold 1-12 2", "bold 7-12 1", "bold 1-6 0", "plain Hello world\\r"], f"read back: {said} {run.stderr[-300:]}")
    with open(written, "rb") as kept:
        check(kept.read().lstrip(b"\xef\xbb\xbf").startswith(b"{\\rtf"), "written as RTF")
    words = unrtf("--text", written).split("-----------------")[-1].split()
    check(words == ["Hello", "world"], f"unrtf --text: {words}")
    html = " ".join(unrtf("--html", written).split())
    check("Hello <b>world</b>" in html, f"unrtf --html: {html[-300:]}")
finish()
