#!/usr/bin/env python3
"""The font commands through qzlang, with the project's fontconfig file, against fc-list: the
family list is fc-list's families by their first names, sorted (the same for kind 1; kind 3
raises 59 and leaves the array); a family's faces are the styles fc-list gives; each family's
number gives its name back, an empty name 0; only the exact name of a TrueType family is one;
the last used fonts keep the installed names only, in their order.

  font_commands_checks.py QZLANG FONTS_CONF
"""
import os
import subprocess
import sys
import tempfile

QZLANG, FONTS = (os.path.realpath(a) for a in sys.argv[1:3])
failures = []


def check(condition, message):
	if not condition:
		failures.append(message)


def fc_list(*args):
	out = subprocess.run(["fc-list", *args], capture_output=True, text=True, env=dict(os.environ, FONTCONFIG_FILE=FONTS), check=True).stdout
	return [line for line in out.split("\n") if line]


def run(method):
	with tempfile.TemporaryDirectory() as work:
		with open(os.path.join(work, "m.qz"), "w") as out:
			out.write('error_method_set("Catch")\n' + method + "\n")
		with open(os.path.join(work, "catch.qz"), "w") as out:
			out.write("<>err:=Error\n")
		done = subprocess.run([QZLANG, "run", "--method", "Catch=" + os.path.join(work, "catch.qz"), os.path.join(work, "m.qz")],
			capture_output=True, text=True, env=dict(os.environ, QZ_FONTCONFIG_FILE=FONTS), timeout=60)
		values = {}
		for line in done.stdout.split("\n"):
			name, _, value = line.partition("=")
			values[name] = value
		return values


def listed(text):
	return text[1:-1].split(";") if text.startswith("[") and text != "[]" else []


families = sorted({line.split(",")[0] for line in fc_list(":", "family")})
styles = sorted({line.split("=", 1)[1].split(",")[0] for line in fc_list("DejaVu Sans", "style")})
numbers = "\n".join(f'$n{i}:=font_number_get("{name}")\n$b{i}:=font_name_get($n{i})' for i, name in enumerate(families))
got = run(f"""font_list_get($all)
font_list_get($active;1)
array_declare_text($kept;1)
$kept{{1}}:="kept"
font_list_get($kept;3)
$keptErr:=<>err
<>err:=0
font_faces_get("DejaVu Sans";$styles;$full)
font_faces_get("No Such Family";$noStyles;$noFull)
$empty:=font_number_get("")
{numbers}
$tt:=_Qz IS FONT DIRECTWRITE("DejaVu Sans")
$lower:=_Qz IS FONT DIRECTWRITE("dejavu sans")
$none:=_Qz IS FONT DIRECTWRITE("No Such Family")
array_declare_text($recent;3)
$recent{{1}}:="DejaVu Serif"
$recent{{2}}:="No Such Family"
$recent{{3}}:="DejaVu Sans Mono"
recent_fonts_set($recent)
$recentOK:=OK
font_list_get($last;2)
array_declare_text($gone;1)
$gone{{1}}:="No Such Family"
recent_fonts_set($gone)
$goneOK:=OK
font_list_get($none2;2)
$real:=5
recent_fonts_set($real)
$realOK:=OK""")

check(listed(got.get("$all", "")) == families, f"the families: {got.get('$all')} against fc-list's {families}")
check(got.get("$active") == got.get("$all"), f"kind 1: {got.get('$active')}")
check(got.get("$keptErr") == "59" and got.get("$kept") == "[kept]", f"kind 3: error {got.get('$keptErr')}, array {got.get('$kept')}")
check(sorted(listed(got.get("$styles", ""))) == styles, f"the faces: {got.get('$styles')} against fc-list's {styles}")
check(listed(got.get("$full", "")) == ["DejaVu Sans " + style for style in listed(got.get("$styles", ""))], f"the full names: {got.get('$full')}")
check(got.get("$noStyles") == "[]" and got.get("$noFull") == "[]", f"no such family: {got.get('$noStyles')} {got.get('$noFull')}")
check(got.get("$empty") == "0", f"an empty name: {got.get('$empty')}")
for i, name in enumerate(families):
	check(got.get(f"$b{i}") == name and got.get(f"$n{i}") not in ("0", "1"), f"{name}: number {got.get(f'$n{i}')} gives {got.get(f'$b{i}')}")
check(len({got.get(f"$n{i}") for i in range(len(families))}) == len(families), "each family has a number of its own")
check((got.get("$tt"), got.get("$lower"), got.get("$none")) == ("True", "False", "False"), f"TrueType names: {got.get('$tt')} {got.get('$lower')} {got.get('$none')}")
check(got.get("$recentOK") == "1" and got.get("$last") == "[DejaVu Serif;DejaVu Sans Mono]", f"the last used: {got.get('$last')}")
check(got.get("$goneOK") == "1" and got.get("$none2") == "[]", f"no installed name: {got.get('$none2')}")
check(got.get("$realOK") == "0", f"a real: OK {got.get('$realOK')}")
for failure in failures:
	print("FAIL:", failure)
print("font_commands_checks:", "all checks passed" if not failures else f"{len(failures)} failures")
sys.exit(1 if failures else 0)
