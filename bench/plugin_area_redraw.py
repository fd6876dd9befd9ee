#!/usr/bin/env python3
"""1,000 full redraws of a form holding one 400 by 300 "%Sample_Area": headless on the control
channel, a button's method calls Sample_Redraws(1000), for which the sample asks 714 with
draw-at-once 1,000 times and times the loop; each redraw makes the sample draw its 16 by 16 red
PNG scaled over the area (642). Against a plain Cairo program painting the same PNG scaled into
400 by 300 1,000 times. Each side times its own loop, so starting qz and the peer does not
count. Target: within 2x. Exits 1 when the target is missed.
    bench/plugin_area_redraw.py [BUILD_DIR]      (default: build)
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else os.environ.get("BUILD_DIR", ROOT / "build"))
sys.dont_write_bytecode = True
sys.path.insert(0, str(ROOT / "tests" / "support"))
sys.path.insert(0, str(ROOT / "tests" / "plugins"))
import qzcontrol  # noqa: E402
from sample_app import run_sample_app  # noqa: E402

REDRAWS = 1000
TARGET = 2.0

FORM = {
	"windowTitle": "Redraw", "width": 440, "height": 380, "method": "Redraw_form", "events": ["onLoad"],
	"pages": [{"objects": {}}, {"objects": {
		"area": {"type": "plugin", "pluginAreaKind": "%Sample_Area", "left": 20, "top": 20, "width": 400, "height": 300},
		"bRun": {"type": "button", "text": "Run", "left": 20, "top": 340, "width": 60, "height": 24, "method": "On_bRun", "events": ["onClick"]},
		"bCancel": {"type": "button", "text": "Cancel", "action": "cancel", "left": 100, "top": 340, "width": 60, "height": 24}}}]}

METHODS = {
	"Show_redraw": '// The form with the area\n$w:=form_window_open("Forms/Redraw.json";8;40;40)\nform_dialog_show("Forms/Redraw.json")\nevent_log_write(1;"dialog "+value_to_text(OK))\nwindow_close($w)\n',
	"Redraw_form": '// The form is shown\nevent_log_write(1;"loaded")\n',
	"On_bRun": f'// The redraws, timed by the sample\nevent_log_write(1;"redraws "+value_to_text(Sample_Redraws({REDRAWS})))\n',
}

CLIENT = r"""
import json, sys
import qzcontrol
ask = qzcontrol.connect(sys.argv[1]).ask
out = sys.argv[2]
qzcontrol.wait_line(out, "loaded")
w = qzcontrol.until(lambda: [w for w in ask(do="windows")["windows"] if w["title"] == "Redraw" and w["visible"]], bool)[0]
c = w["content"]
# The area has drawn once (the sample knows it) before the run.
shot = out + ".png"
def red():
	assert ask(do="capture", path=shot, window=w["reference"])["ok"]
	frame = w.get("frame", c)
	return qzcontrol.pixel(shot, 220 + c["left"] - frame["left"], 170 + c["top"] - frame["top"]).startswith("srgb(255,0,0")
qzcontrol.until(red, bool)
assert ask(do="click", x=c["left"] + 50, y=c["top"] + 352)["ok"]
line = qzcontrol.wait_line(out, "redraws ")
assert ask(do="click", x=c["left"] + 130, y=c["top"] + 352)["ok"]
qzcontrol.wait_line(out, "dialog ")
print(json.dumps({"microseconds": int(line.split()[1])}))
"""

PEER = r"""
#include <cairo.h>
#include <stdio.h>
#include <time.h>
int main(int argc, char** argv)
{
	cairo_surface_t* png = cairo_image_surface_create_from_png(argv[1]);
	cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
	const int count = atoi(argv[2]);
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	for (int i = 0; i < count; ++i) {
		cairo_t* cr = cairo_create(target);
		cairo_scale(cr, 400.0 / cairo_image_surface_get_width(png), 300.0 / cairo_image_surface_get_height(png));
		cairo_set_source_surface(cr, png, 0, 0);
		cairo_paint(cr);
		cairo_destroy(cr);
		cairo_surface_flush(target);
	}
	clock_gettime(CLOCK_MONOTONIC, &end);
	printf("%ld\n", (long)((end.tv_sec - start.tv_sec) * 1000000 + (end.tv_nsec - start.tv_nsec) / 1000));
	cairo_surface_destroy(target);
	cairo_surface_destroy(png);
	return 0;
}
"""


def sample_png():
	"""The 16 by 16 red PNG the sample draws, read from its source."""
	source = (ROOT / "examples" / "plugins" / "Sample" / "sample.c").read_text()
	body = re.search(r"kRedPNG\[\d+\] = \{(.*?)\};", source, re.S).group(1)
	return bytes(int(value, 16) for value in re.findall(r"0x[0-9A-Fa-f]{2}", body))


def main():
	checks = qzcontrol.Checks()
	with tempfile.TemporaryDirectory() as work:
		png = os.path.join(work, "red.png")
		pathlib.Path(png).write_bytes(sample_png())
		peer = os.path.join(work, "peer")
		flags = subprocess.run(["pkg-config", "--cflags", "--libs", "cairo"], capture_output=True, text=True, check=True).stdout.split()
		subprocess.run(["cc", "-O2", "-x", "c", "-include", "stdlib.h", "-", "-o", peer] + flags, input=PEER, text=True, check=True)
		peer_us = int(subprocess.run([peer, png, str(REDRAWS)], capture_output=True, text=True, check=True).stdout)
		ran = run_sample_app(checks, str(BUILD / "src" / "qz"), str(BUILD / "tools" / "qzapp"), str(ROOT / "tests" / "fixtures" / "formcontext"),
			str(BUILD / "examples" / "plugins" / "Sample"), work, CLIENT, METHODS, '$p:=process_start("Show_redraw";0;"Redraw")', forms={"Redraw": FORM})
		if ran is None or checks.failures:
			print("the run failed:", checks.failures)
			return 1
		qz_us = ran[0]["microseconds"]
	ratio = qz_us / max(peer_us, 1)
	print(f"{REDRAWS} redraws of a 400x300 Sample_Area: qz {qz_us / 1000:.1f} ms, plain Cairo {peer_us / 1000:.1f} ms, ratio {ratio:.2f} (target: within {TARGET})")
	return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
	sys.exit(main())
