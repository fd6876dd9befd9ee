#!/usr/bin/env python3
"""Stored forms as a user handles them: the fixture writer makes one form in each byte order,
qzapp res put stores both as "FOQz"; qzform compile prints the same text for both; qzform copy
writes a form that, stored and copied again, gives the same bytes beginning "MROF"; damaged
data makes qzform compile exit 1 (never a crash); a stored form listed in the project's form
list opens in a form context."""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import form_chunks  # noqa: E402
import qzform_batch  # noqa: E402

QZAPP, QZFORM, WRITER, FIXTURE = sys.argv[1:5]


def run(*args):
    if args[0] == QZFORM:
        return QZFORM_RUNS.run(*args[1:])
    return subprocess.run(list(args), capture_output=True)


def write(path, *options):
    subprocess.run([sys.executable, WRITER, path, *options], check=True)


KNOWN_CHUNKS = {"FILD", "VAR ", "TEXT", "GRUP", "GRPB", "PICT", "SPIC", "RECT", "RRCT", "OVAL", "LINE", "GRID", "MULT", "WEBV", "WBVW",
                "SATT", "Calc", "DfSt", "draw", "font", "Vers", "KhPr", "Layr", "Nam#", "FLAG", "PAG#", "PAGE", "FORM", "OBJG", "LAYO"}


def walk_chunks(data):
    return form_chunks.walk_chunks(data, KNOWN_CHUNKS)


def main():
    failures = []

    def check(condition, text):
        if not condition:
            failures.append(text)

    with tempfile.TemporaryDirectory() as folder:
        app = form_chunks.build_application(QZAPP, FIXTURE, folder)
        if app is None:
            return 1
        little, big = os.path.join(folder, "little.bin"), os.path.join(folder, "big.bin")
        write(little)
        write(big, "--big")
        with open(little, "rb") as f:
            check(f.read(4) == b"MROF", "the program's order begins MROF")
        with open(big, "rb") as f:
            check(f.read(4) == b"FORM", "the other order begins FORM")
        for number, path in ((1, little), (2, big)):
            put = run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            check(put.returncode == 0, "res put %d: %s" % (number, put.stderr.decode()))
        one, two = run(QZFORM, "compile", app, "1"), run(QZFORM, "compile", app, "2")
        check(one.returncode == 0 and two.returncode == 0, "compile: %s %s" % (one.stderr.decode(), two.stderr.decode()))
        check(one.stdout == two.stdout and b'"windowTitle": "Stored form"' in one.stdout, "both orders compile to the same text")

        # Round trip: copy, store again, copy again.
        first, second = os.path.join(folder, "first.bin"), os.path.join(folder, "second.bin")
        check(run(QZFORM, "copy", app, "1", first).returncode == 0, "copy 1")
        check(run(QZAPP, "res", "put", app, "FOQz", "3", first).returncode == 0, "res put 3")
        check(run(QZFORM, "copy", app, "3", second).returncode == 0, "copy 3")
        with open(first, "rb") as a, open(second, "rb") as b:
            bytes_a, bytes_b = a.read(), b.read()
        check(bytes_a == bytes_b and bytes_a[:4] == b"MROF", "the copies are the same bytes, beginning MROF")
        # Every kind of the basic form knows its layout: the other order is written back too.
        check(run(QZFORM, "copy", app, "2", os.path.join(folder, "from-big.bin")).returncode == 0, "the other order is copied")
        # Kept bytes of the other order are not written back.
        kept = os.path.join(folder, "kept.bin")
        write(kept, "--case", "kept", "--big")
        run(QZAPP, "res", "put", app, "FOQz", "55", kept)
        refused = run(QZFORM, "copy", app, "55", os.path.join(folder, "refused.bin"))
        check(refused.returncode == 1 and not os.path.exists(os.path.join(folder, "refused.bin")), "a foreign form is not copied")

        # Drawn shapes read their chunks in either order: the same records, written back.
        shapes = {}
        for number, options in ((50, ()), (51, ("--big",))):
            path = os.path.join(folder, "shapes%d.bin" % number)
            write(path, "--case", "shapes", *options)
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            shapes[number] = run(QZFORM, "compile", app, str(number))
        check(shapes[50].returncode == 0 and shapes[50].stdout == shapes[51].stdout, "shapes compile alike in both orders")
        try:
            records = json.loads(shapes[50].stdout)["records"][1]
            check([r["recordKind"] for r in records] == [2, 3, 4, 6, 19, 5, 20, 11], "shape record kinds: %s" % [r["recordKind"] for r in records])
            check([r["name"] for r in records] == ["Box", "Rounded", "Ring", "Slope", "Cells", "Label", "Frame", "Inner"], "shape names")
            check(records[7]["detailForm"] == "Detail" and records[7]["listForm"] == "", "the page subform shows its detail form")
            check(records[5]["text"] == "Caf\u00e9 \u2713" and records[6]["text"] == "Options", "texts and titles read as UTF-16")
            check(records[3]["rect"] == [130, 80, 230, 130] and records[3]["lineDirection"] == 1, "the line is normalised, drawn from bottom-left")
            check(records[3]["drawing"]["lineMode"] == 3 and records[2]["border"] == 1, "dotted line dashed; an oval without border framed")
        except (ValueError, KeyError, IndexError) as error:
            check(False, "shape records: %s" % error)
        copied = os.path.join(folder, "shapes-copy.bin")
        check(run(QZFORM, "copy", app, "51", copied).returncode == 0, "shapes of the other order are written back")
        run(QZAPP, "res", "put", app, "FOQz", "52", copied)
        check(run(QZFORM, "compile", app, "52").stdout == shapes[50].stdout, "the copied shapes compile alike")

        # A web area in either order: the same record, bound to its variable.
        webs = []
        for number, options in ((53, ()), (54, ("--big",))):
            path = os.path.join(folder, "web%d.bin" % number)
            write(path, "--case", "web", *options)
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            webs.append(run(QZFORM, "compile", app, str(number)))
        check(webs[0].returncode == 0 and webs[0].stdout == webs[1].stdout, "web areas compile alike in both orders")
        try:
            web = json.loads(webs[0].stdout)["records"][1][0]
            check(web["recordKind"] == 23 and web["variable"] == "vWeb" and web["rect"] == [10, 10, 300, 200], "the web area's record: %s" % web.get("variable"))
        except (ValueError, KeyError, IndexError) as error:
            check(False, "web area record: %s" % error)

        # A field's entry control in either order: the same record; written back as read.
        entries = []
        for number, options in ((56, ()), (57, ("--big",))):
            path = os.path.join(folder, "entry%d.bin" % number)
            write(path, "--case", "entry", *options)
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            entries.append(run(QZFORM, "compile", app, str(number)))
        check(entries[0].returncode == 0 and entries[0].stdout == entries[1].stdout, "entry controls compile alike in both orders")
        try:
            entry = json.loads(entries[0].stdout)["records"][1][0]["entryControl"]
            check(entry["enterable"] is False and entry["min"] == {"kind": 1, "value": 2.5} and entry["max"]["kind"] == 5, "the field's entry control: %s" % entry)
        except (ValueError, KeyError, IndexError) as error:
            check(False, "entry control record: %s" % error)
        copied = os.path.join(folder, "entry-copy.bin")
        check(run(QZFORM, "copy", app, "56", copied).returncode == 0, "copy 56")
        with open(os.path.join(folder, "entry56.bin"), "rb") as a, open(copied, "rb") as b:
            original, copy = a.read(), b.read()
        satt = original.find(b"TTAS")
        check(satt > 0 and original[satt:satt + 62] in copy, "the entry control chunk is written back as read")

        # Fields and variables stored to their last member, in either order: the same records,
        # holding their tip, filter, rotation, shortcut and action; copied twice to the same bytes.
        later = []
        for number, options in ((58, ()), (59, ("--big",))):
            path = os.path.join(folder, "later%d.bin" % number)
            write(path, "--case", "later-members", *options)
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            later.append(run(QZFORM, "compile", app, str(number)))
        check(later[0].returncode == 0 and later[0].stdout == later[1].stdout, "later members compile alike in both orders")
        try:
            field, button = json.loads(later[0].stdout)["records"][1]
            for record in (field, button):
                check(record["tip"] == {"number": -1, "text": "Hi"} and record["entryFilter"] == "&9" and record["textAngle"] == 90, "%s: %s" % (record["name"], record))
            check(button["action"] == "cancel" and button["shortcut"] == {"key": "K", "code": 75, "modifiers": 256}, "the button's action and shortcut: %s" % button)
        except (ValueError, KeyError, IndexError) as error:
            check(False, "later member records: %s" % error)
        copies = []
        for number, source in ((60, "59"), (61, "60")):
            copied = os.path.join(folder, "later-copy%d.bin" % number)
            check(run(QZFORM, "copy", app, source, copied).returncode == 0, "copy " + source)
            run(QZAPP, "res", "put", app, "FOQz", str(number), copied)
            with open(copied, "rb") as f:
                copies.append(f.read())
        check(copies[0] == copies[1] and copies[0][:4] == b"MROF", "later members copied twice give the same bytes")
        check(run(QZFORM, "compile", app, "61").stdout == later[0].stdout, "the copy compiles as the original")
        check(not walk_chunks(copies[0]), "the copy's chunks: %s" % walk_chunks(copies[0]))
        hostile = os.path.join(folder, "hostile.bin")
        write(hostile, "--case", "hostile-members")
        run(QZAPP, "res", "put", app, "FOQz", "62", hostile)
        check(run(QZFORM, "compile", app, "62").returncode == 1, "a string counting past its chunk is refused")

        # Variables drawn as their widgets: the button its title, the tab control one tab for
        # its variable (an empty choice list), the plug-in area its placeholder picture and variable.
        drawn = os.path.join(folder, "drawn.bin")
        write(drawn, "--case", "variables-drawn")
        run(QZAPP, "res", "put", app, "FOQz", "65", drawn)
        png = os.path.join(folder, "drawn.png")
        rendered = run(QZFORM, "render", app, "65", png, "--picture")
        check(rendered.returncode == 0, "the variables render: %s" % rendered.stderr.decode())
        # The pixels through ImageMagick: 8-bit RGB rows.
        width = int(run("identify", "-format", "%w", png).stdout or b"0")
        pixels = run("convert", png, "-depth", "8", "rgb:-").stdout

        def pixel(x, y):
            at = 3 * (y * width + x)
            return tuple(pixels[at:at + 3])

        def dark(left, top, right, bottom):
            return sum(1 for x in range(left, right) for y in range(top, bottom) if sum(pixel(x, y)) < 300)

        if width == 230 and len(pixels) == 230 * 230 * 3:
            check(dark(30, 13, 90, 30) > 10, "the button shows its title")
            check(dark(12, 42, 60, 60) > 10, "the tab shows its variable")
            red, green, blue = pixel(15, 135)
            check(blue > 128 and red < 128, "the plug-in area's placeholder mark: %s" % str((red, green, blue)))
            check(pixel(19, 140) == (255, 255, 255), "the placeholder picture's plug over its mark: %s" % str(pixel(19, 140)))
            check(dark(32, 132, 120, 150) > 10, "the plug-in area shows its variable")
        else:
            check(False, "the picture is 230 by 230: %d, %d bytes" % (width, len(pixels)))

        # Older binary descriptions in either byte order: the field and the variable make their
        # records; a record cut short leaves its page without objects.
        for number, case, order in ((63, "older", ()), (64, "older-cut", ()), (67, "older", ("--big",)), (68, "older-cut", ("--big",))):
            path = os.path.join(folder, case + "%d.bin" % number)
            write(path, "--case", case, *order)
            label = case + "".join(" " + o for o in order)
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            result = run(QZFORM, "compile", app, str(number))
            check(result.returncode == 0, "%s compiles: %s" % (label, result.stderr.decode()))
            try:
                records = json.loads(result.stdout)["records"][1]
                if case == "older":
                    check([r["recordKind"] for r in records] == [9, 9] and records[0]["variable"] == "[Items]ID" and records[1]["variable"] == "vOK" and records[1]["action"] == "cancel", label + " records: %s" % records)
                    check(records[0]["entryFilter"] == "&9" and records[0]["entryControl"]["enterable"] is False and records[0]["tip"]["number"] == 5, "the older field: %s" % records[0])
                    # Its JSON twin makes the same records (but for the tip number, which a JSON
                    # form cannot give, and a button's entry filter, which it does not take).
                    twin = run(QZFORM, "dump", os.path.join(FIXTURE, "..", "twin", "older.json"), "--project", FIXTURE)
                    roles = [r for r in form_chunks.TWIN_ROLES if r not in ("tip", "entryFilter")] + ["format"]
                    for stored_record, json_record in zip(records, json.loads(twin.stdout)["records"][1]):
                        found = form_chunks.record_differences(stored_record, json_record, roles)
                        check(not found, "the older %s against its twin: %s" % (stored_record["name"], found))
                    check(json.loads(twin.stdout)["records"][1][0]["entryFilter"] == records[0]["entryFilter"], "the twins' field filter")
                else:
                    check(records == [], label + ": %s" % records)
            except (ValueError, KeyError, IndexError, TypeError) as error:
                check(False, "%s records: %s" % (label, error))

        # An older description whose field object names a missing table: the field is dropped,
        # no one is asked (nothing waits, nothing is printed), the variable stays.
        path = os.path.join(folder, "older-missing.bin")
        write(path, "--case", "older-missing")
        run(QZAPP, "res", "put", app, "FOQz", "66", path)
        try:
            result = subprocess.run([QZFORM, "compile", app, "66"], capture_output=True, timeout=60)
            records = json.loads(result.stdout or b"{}").get("records", [[], []])[1]
            check(result.returncode == 0 and result.stderr == b"", "older-missing compiles quietly: %d %s" % (result.returncode, result.stderr.decode()))
            check([r["recordKind"] for r in records] == [9] and records[0]["variable"] == "vOK", "the missing field is dropped: %s" % records)
        except subprocess.TimeoutExpired:
            check(False, "compiling an older form naming a missing table waits")

        # Damaged data: exit 1, never a signal.
        cases = ["page-before-count", "page-past-last", "flag-count", "long-inherited", "orphan-column", "past-end", "nested"]
        for number, case in enumerate(cases, start=10):
            path = os.path.join(folder, case + ".bin")
            write(path, "--case", case)
            check(run(QZAPP, "res", "put", app, "FOQz", str(number), path).returncode == 0, "res put " + case)
            result = run(QZFORM, "compile", app, str(number))
            check(result.returncode == 1, "%s: compile exits %d" % (case, result.returncode))

        # A "FLAG" ending after its strings, and a "Vers" of version 5 alone, compile.
        for number, case in ((20, "flag-strings"), (21, "vers5")):
            path = os.path.join(folder, case + ".bin")
            write(path, "--case", case)
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            result = run(QZFORM, "compile", app, str(number))
            check(result.returncode == 0, "%s compiles: %s" % (case, result.stderr.decode()))
            if case == "vers5":
                check("Caf\u00e9".encode() in result.stdout, "version 5 reads Pascal strings")

        # Pictures, measured by ImageMagick's identify.
        def measure(number, case, *options):
            path = os.path.join(folder, case + ".bin")
            write(path, "--case", case)
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
            png = os.path.join(folder, case + ".png")
            drawn = run(QZFORM, "render", app, str(number), png, "--picture", *options)
            if drawn.returncode != 0:
                return "render failed: " + drawn.stderr.decode()
            return run("identify", "-format", "%w %h", png).stdout.decode()

        check(measure(30, "span").startswith("4100 "), "an automatic size spanning 100 to 5100 is 4100 wide")
        check(measure(31, "selection", "--selection", "Rectangle1,Oval1", "--margin", "-5") == "80 70", "the selection with margin -5 is 80 by 70")
        check(measure(32, "fixed") == "300 20", "width 300 and height -20 measure 300 by 20")
        check(measure(33, "empty") == "640 480", "an empty automatic-size form is 640 by 480")
        only = os.path.join(folder, "only-page-0.png")
        check(measure(34, "only-page-0", "--page", "0") == "40 30", "only page 0: the bounds of its objects")
        stats = run("identify", "-format", "%[fx:maxima.a]", only).stdout.decode()
        check(stats.strip() in ("0", "0.0"), "a form with only page 0 draws nothing: %s" % stats)

        # Listed in the project's form list (list 300, named by the structure resource), the
        # stored form opens in a form context with its objects as placeholders.
        scratch = os.path.join(folder, "scratch.bin")
        listed = form_chunks.list_stored_forms(QZAPP, app, scratch, [("Stored", 1), ("A", 40), ("B", 41), ("OlderLow", 63), ("OlderHigh", 67)])
        check(not listed, "the form list: %s" % listed)
        context = run(QZFORM, "context", "--app", app, "Stored")
        described = json.loads(context.stdout or b"{}")
        names = [entry["name"] for entry in described.get("objects", [])]
        check(context.returncode == 0 and names == ["Rectangle1", "Text1", "Group1", "Oval1", "Line1", "Variable1"],
              "the stored form runs: %s %s" % (context.stdout[:300], context.stderr.decode()))
        check(described.get("extent") == {"width": 400, "height": 300}, "its size: %s" % described.get("extent"))
        # Older binary descriptions of either order open at run time too: the field and the
        # variable, where they were drawn.
        for name in ("OlderLow", "OlderHigh"):
            context = run(QZFORM, "context", "--app", app, name)
            described = json.loads(context.stdout or b"{}")
            objects = [(entry.get("name"), entry.get("page")) for entry in described.get("objects", [])]
            check(context.returncode == 0 and len(objects) == 2 and all(page == 1 for _, page in objects), "%s runs: %s %s" % (name, context.stdout[:300], context.stderr.decode()))

        # A inherits B, which inherits A: the picture joins B once and ends.
        for number, inherited, left in ((40, "B", 10), (41, "A", 500)):
            path = os.path.join(folder, "inherit%d.bin" % number)
            write(path, "--case", "inheriting", "--inherited", inherited, "--left", str(left))
            run(QZAPP, "res", "put", app, "FOQz", str(number), path)
        # Loaded into a context, A shows B's objects on every page (page 0), and B's inheriting
        # A again ends there.
        inheriting = run(QZFORM, "context", "--app", app, "A")
        described = json.loads(inheriting.stdout or b"{}")
        pages = [entry["page"] for entry in described.get("objects", [])]
        check(inheriting.returncode == 0 and pages == [0, 1], "A's objects: B's on page 0, its own on page 1: %s %s" % (inheriting.stdout[:300], inheriting.stderr.decode()))
        for point, found in (("505,15", "B's object"), ("15,15", "A's own object")):
            hit = json.loads(run(QZFORM, "context", "--app", app, "A", "--at", point).stdout or b"{}").get("hit")
            check(hit is not None, "%s at %s" % (found, point))
        png = os.path.join(folder, "inherit.png")
        try:
            drawn = subprocess.run([QZFORM, "render", app, "40", png, "--picture"], capture_output=True, timeout=60)
            check(drawn.returncode == 0, "the inheriting form renders: %s" % drawn.stderr.decode())
            check(run("identify", "-format", "%w %h", png).stdout.decode() == "510 20", "the inherited form's objects joined once")
        except subprocess.TimeoutExpired:
            check(False, "forms inheriting each other render without end")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    # qzform's commands run in one batch, each as its own program would run.
    with qzform_batch.QzformBatch(QZFORM) as QZFORM_RUNS:
        sys.exit(main())
