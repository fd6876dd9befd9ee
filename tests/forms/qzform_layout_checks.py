#!/usr/bin/env python3
"""Stored forms written as text: for every kind's fixture, qzform layout stores it and qzform
layout --dump prints the same text; qzform copy of it, stored and copied again, gives the same
bytes, whose chunks the standard chunk module walks; --swap stores it in the other byte order
("FORM"), which dumps the same. A member changed in the text changes only itself; a stored form
and a JSON form of the same objects make the same records; text that is no form is refused."""

import copy
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import form_chunks  # noqa: E402
import qzform_batch  # noqa: E402

QZAPP, QZFORM, FIXTURE, LAYOUTS, TWIN, QZLANG = sys.argv[1:7]

KINDS = {"FILD", "VAR ", "TEXT", "GRUP", "GRPB", "PICT", "SPIC", "RECT", "RRCT", "OVAL", "LINE", "GRID", "MULT", "WEBV", "SATT", "Calc", "DfSt", "draw", "font"}
FORM_CHUNKS = {"Vers", "KhPr", "Layr", "Rfor", "Nam#", "FLAG", "PAG#", "PAGE", "WBVW", "Thm#", "FORM", "OBJG", "LAYO"}


def run(*args):
    if args[0] == QZFORM:
        return QZFORM_RUNS.run(*args[1:])
    return subprocess.run(list(args), capture_output=True)


def walk_chunks(data):
    return form_chunks.walk_chunks(data, KINDS | FORM_CHUNKS)


def chunk_ids(chunks):
    for c in chunks:
        yield c["id"]
        yield from chunk_ids(c.get("chunks", []))


def main():
    failures = []

    def check(condition, text):
        if not condition:
            failures.append(text)

    with tempfile.TemporaryDirectory() as folder:
        app = form_chunks.build_application(QZAPP, FIXTURE, folder)
        if app is None:
            return 1

        def store(number, text, *options):
            path = os.path.join(folder, "layout%d.json" % number)
            with open(path, "w") as f:
                json.dump(text, f)
            return run(QZFORM, "layout", path, app, str(number), *options)

        def dump(number):
            result = run(QZFORM, "layout", "--dump", app, str(number))
            try:
                return json.loads(result.stdout) if result.returncode == 0 else result.stderr.decode()
            except ValueError as error:
                return str(error)

        def stored_bytes(number):
            return run(QZAPP, "res", "get", app, "FOQz", str(number)).stdout

        names = sorted(name for name in os.listdir(LAYOUTS) if name.endswith(".json"))
        seen = set()
        number = 100
        for name in names:
            with open(os.path.join(LAYOUTS, name)) as f:
                text = json.load(f)
            kind = name[:-5]
            number += 10
            seen |= set(chunk_ids(text["chunks"]))
            stored = store(number, text)
            check(stored.returncode == 0, "%s: layout: %s" % (kind, stored.stderr.decode()))
            dumped = dump(number)
            check(dumped == text, "%s: the dump differs from the text: %s" % (kind, json.dumps(dumped)[:400]))
            check(stored_bytes(number)[:4] == b"MROF", "%s: stored in the program's order" % kind)

            # Copied, stored again and copied again: the same bytes, chunks that fit.
            first, second = os.path.join(folder, kind + "-1.bin"), os.path.join(folder, kind + "-2.bin")
            check(run(QZFORM, "copy", app, str(number), first).returncode == 0, "%s: copy" % kind)
            check(run(QZAPP, "res", "put", app, "FOQz", str(number + 1), first).returncode == 0, "%s: put the copy" % kind)
            check(run(QZFORM, "copy", app, str(number + 1), second).returncode == 0, "%s: copy of the copy" % kind)
            with open(first, "rb") as a, open(second, "rb") as b:
                bytes_a, bytes_b = a.read(), b.read()
            check(bytes_a == bytes_b, "%s: the copies differ" % kind)
            problems = walk_chunks(bytes_a)
            check(not problems, "%s: %s" % (kind, problems))

            # The other byte order: "FORM", the same text (entry controls and formulas too).
            swapped = store(number + 2, text, "--swap")
            check(not any("bytes" in c for c in text["chunks"]), "%s: a chunk kept as bytes" % kind)
            check(swapped.returncode == 0, "%s: layout --swap: %s" % (kind, swapped.stderr.decode()))
            check(stored_bytes(number + 2)[:4] == b"FORM", "%s: --swap stores FORM" % kind)
            check(dump(number + 2) == text, "%s: the other order dumps differently" % kind)
            compiled = [run(QZFORM, "compile", app, str(n)).stdout for n in (number, number + 2)]
            check(compiled[0] and compiled[0] == compiled[1], "%s: both orders compile alike" % kind)

        missing = {"FILD", "VAR ", "TEXT", "GRUP", "GRPB", "PICT", "SPIC", "RECT", "RRCT", "OVAL", "LINE", "GRID", "MULT", "WEBV", "SATT", "Calc", "DfSt", "draw", "font"} - seen
        check(not missing, "kinds without a fixture: %s" % sorted(missing))

        # A field's help tip and strings stay when another member changes, and through a copy.
        with open(os.path.join(LAYOUTS, "field.json")) as f:
            field_text = json.load(f)
        changed = copy.deepcopy(field_text)
        field = next(c for c in changed["chunks"] if c["id"] == "FILD")
        kept = {role: field[role] for role in ("tip", "entryFilter", "secondString", "thirdString")}
        field["rect"] = [field["rect"][0] + 5, field["rect"][1], field["rect"][2] + 5, field["rect"][3]]
        check(store(300, changed).returncode == 0, "the changed field is stored")
        copied = os.path.join(folder, "changed.bin")
        run(QZFORM, "copy", app, "300", copied)
        run(QZAPP, "res", "put", app, "FOQz", "301", copied)
        for n in (300, 301):
            text = dump(n)
            try:
                again = next(c for c in text["chunks"] if c["id"] == "FILD")
                check(again["rect"] == field["rect"] and all(again[role] == value for role, value in kept.items()), "form %d: the field's tip and strings: %s" % (n, again))
            except (TypeError, StopIteration, KeyError) as error:
                check(False, "form %d: %s %s" % (n, error, text))

        # Variables changed in the text, compiled: a name ending "sa#" keeps a scrollable area,
        # a plug-in named "!x" makes a component area, kind 5 reads as 26, and a chunk ending
        # after the painter reads with the kind's default events (and other later members').
        with open(os.path.join(LAYOUTS, "variable.json")) as f:
            variable_text = json.load(f)

        def variable_record(number, change):
            text = copy.deepcopy(variable_text)
            chunk = next(c for c in text["chunks"] if c["id"] == "VAR ")
            change(chunk)
            if store(number, text).returncode != 0:
                return None
            try:
                return json.loads(run(QZFORM, "compile", app, str(number)).stdout)["records"][1][0]
            except (ValueError, KeyError, IndexError):
                return None

        def cut_after_painter(chunk):
            roles = list(chunk)
            for role in roles[roles.index("painterVariant") + 1:]:
                del chunk[role]

        cases = [
            ("a scrollable area named x sa#", lambda c: c.update(kind=6, name="x sa#"), {"recordKind": 9, "objectType": 6, "name": "x sa#"}),
            ("a plug-in area of the plug-in !x", lambda c: c.update(kind=11, displayFormat="!x"), {"recordKind": 24, "engine": "!x"}),
            ("a variable of kind 5", lambda c: c.update(kind=5), {"recordKind": 9, "objectType": 26}),
            ("a button cut after its painter", cut_after_painter, {"recordKind": 9, "objectType": 2, "events": ["onLoad", "onClick"], "name": "Variable1"}),
            ("a check box cut after its painter", lambda c: (c.update(kind=4), cut_after_painter(c)), {"objectType": 4, "valueKind": 9, "events": ["onLoad", "onClick"]}),
            ("an input cut after its painter", lambda c: (c.update(kind=0), cut_after_painter(c)), {"objectType": 0, "events": ["onLoad", "onDataChange"]}),
        ]
        for n, (case, change, expected) in enumerate(cases, start=330):
            record = variable_record(n, change)
            check(record is not None and all(record.get(key) == value for key, value in expected.items()), "%s: %s" % (case, record))

        # The drawing and font chunks before a variable or a field are its drawing and font:
        # stored and dumped back before it, copied, and in its record (line mode 3, the
        # automatic fill -2, the font "Arial").
        with open(os.path.join(LAYOUTS, "shapes.json")) as f:
            own_drawing = [c for c in json.load(f)["chunks"] if c["id"] == "draw"][1]
        # The bag of a font named "Arial", as the program writes it.
        arial = {"id": "font", "bag": "47414256020000000700000076657273696f6e04000200000009000000666f6e745f6e616d650a00"
                 "05000000" + "Arial".encode("utf-16-le").hex() + "00000000"}
        for n, (fixture, ident) in enumerate((("variable.json", "VAR "), ("field.json", "FILD")), start=370):
            with open(os.path.join(LAYOUTS, fixture)) as f:
                text = json.load(f)
            at = next(i for i, c in enumerate(text["chunks"]) if c["id"] == ident)
            text["chunks"][at:at] = [arial, own_drawing]
            stored_ok = store(n, text).returncode == 0
            dumped = dump(n)
            check(stored_ok and dumped == text, "%s after a drawing: dumped as stored: %s" % (ident, json.dumps(dumped)[:300]))
            copied = os.path.join(folder, "drawn%d.bin" % n)
            check(run(QZFORM, "copy", app, str(n), copied).returncode == 0 and run(QZAPP, "res", "put", app, "FOQz", str(n + 10), copied).returncode == 0 and dump(n + 10) == text,
                  "%s after a drawing: copied with it" % ident)
            try:
                record = json.loads(run(QZFORM, "compile", app, str(n)).stdout)["records"][1][0]
                drawing = record["drawing"]
                check(drawing["lineMode"] == 3 and drawing["fillColor"] == -2, "%s after a drawing: its record's drawing %s" % (ident, drawing))
                check(record["font"]["name"] == "Arial", "%s after a font: its record's font %s" % (ident, record["font"]))
            except (ValueError, KeyError, IndexError) as error:
                check(False, "%s after a drawing: %s" % (ident, error))

        # A field and an input variable draw in their drawing's colours: a red fill shows in the
        # form picture (just inside the border's corner, clear of the text).
        head_drawing = next(c for c in variable_text["chunks"] if c["id"] == "draw")
        red_drawing = dict(head_drawing, bag=head_drawing["bag"][::-1].replace("ffffffff", "ff0000ff", 1)[::-1])
        for n, (fixture, ident) in enumerate((("variable.json", "VAR "), ("field.json", "FILD")), start=390):
            with open(os.path.join(LAYOUTS, fixture)) as f:
                text = json.load(f)
            at = next(i for i, c in enumerate(text["chunks"]) if c["id"] == ident)
            text["chunks"][at].update({"kind": 0} if ident == "VAR " else {})
            text["chunks"].insert(at, red_drawing)
            png = os.path.join(folder, "red%d.png" % n)
            top, left, bottom, right = text["chunks"][at + 1]["rect"]
            drawn = store(n, text).returncode == 0 and run(QZFORM, "render", app, str(n), png, "--picture").returncode == 0
            pixel = run("convert", png, "-format", "%%[pixel:p{%d,%d}]" % (right - 4, bottom - 4), "info:").stdout.decode() if drawn else ""
            check(pixel in ("srgb(255,0,0)", "srgba(255,0,0,1)"), "%s with a red fill: drawn %s" % (ident, pixel))

        # Pictures of a field object, with the application's structure: the field's name when
        # the structure has it, only the background and border when its table is missing.
        field_rect = field_text and next(c for c in field_text["chunks"] if c["id"] == "FILD")["rect"]

        def field_picture(number, table):
            text = copy.deepcopy(field_text)
            next(c for c in text["chunks"] if c["id"] == "FILD")["table"] = table
            store(number, text)
            png = os.path.join(folder, "field%d.png" % number)
            if run(QZFORM, "render", app, str(number), png, "--picture").returncode != 0:
                return None
            width = int(run("identify", "-format", "%w", png).stdout or b"0")
            return width, run("convert", png, "-depth", "8", "rgb:-").stdout

        top, left, bottom, right = field_rect
        for n, table, inside in ((340, 1, True), (341, 9, False)):
            picture = field_picture(n, table)
            if picture is None:
                check(False, "the field of table %d renders" % table)
                continue
            width, pixels = picture

            def dark(x, y):
                at = 3 * (y * width + x)
                return sum(pixels[at:at + 3]) < 300
            border = sum(1 for x in range(left, right) if dark(x, top)) + sum(1 for y in range(top, bottom) if dark(left, y))
            text = sum(1 for x in range(left + 2, right - 2) for y in range(top + 2, bottom - 2) if dark(x, y))
            check(border > (right - left), "table %d: the border is drawn (%d)" % (table, border))
            check((text > 10) == inside, "table %d: %d dark pixels inside" % (table, text))

        # A stored form and a JSON form of the same 30 objects (variables of 22 kinds, an
        # expression, shapes, texts, a subform and a web area) make the same records; the
        # routine that compares them finds a member changed.
        with open(os.path.join(TWIN, "stored.json")) as f:
            twin_text = json.load(f)
        check(store(350, twin_text).returncode == 0, "the stored twin is stored")
        try:
            stored_records = json.loads(run(QZFORM, "compile", app, "350").stdout)["records"][1]
            json_records = json.loads(run(QZFORM, "dump", os.path.join(TWIN, "form.json")).stdout)["records"][1]
            check(len(stored_records) == len(json_records) == 30, "the twins' records: %d %d" % (len(stored_records), len(json_records)))
            for a, b in zip(stored_records, json_records):
                found = form_chunks.record_differences(a, b, form_chunks.TWIN_ROLES)
                check(not found, "%s: %s" % (a.get("name"), found))
            changed = copy.deepcopy(stored_records[0])
            changed["events"] = ["onLoad"]
            changed["tip"] = {"number": 5, "text": ""}
            check(form_chunks.record_differences(changed, json_records[0], form_chunks.TWIN_ROLES) == ["/events: ['onLoad'] against ['onClick']", "/tip: {'number': 5, 'text': ''} against '<none>'"],
                  "the routine names what differs: %s" % form_chunks.record_differences(changed, json_records[0], form_chunks.TWIN_ROLES))
        except (ValueError, KeyError, IndexError) as error:
            check(False, "the twins: %s" % error)

        # Bytes of no known layout (an area that keeps its chunk) are stored in the program's
        # order, refused in the other; nothing stored then. A plug-in area's data ("DfPr") is
        # kept as it is in either order, an object method's code ("CCQz") turned: both swap.
        with open(os.path.join(LAYOUTS, "shapes.json")) as f:
            kept_text = json.load(f)
        at = next(i for i, c in enumerate(kept_text["chunks"]) if c["id"] == "RECT")
        area = {"id": "QUIL", "bytes": "0000000014001400" + "0001" + "000000000000" + "0000" + "abcd"}
        kept_text["chunks"].insert(at + 1, area)
        stored_ok = store(360, kept_text).returncode == 0
        dumped = dump(360)
        check(stored_ok and dumped == kept_text, "a kept area is stored: %s" % json.dumps(dumped)[:300])
        check(store(361, kept_text, "--swap").returncode == 1 and stored_bytes(361) == b"", "bytes of no known layout are not swapped")
        kept_text["chunks"].remove(area)
        kept_text["chunks"].insert(at + 1, {"id": "DfPr", "data": "01020304"})
        # A method's code as the program stores it, after the shape as its bytes: the dump
        # gives its tokens, which store the same bytes in the program's order and swap.
        method_text = os.path.join(folder, "method.txt")
        with open(method_text, "w") as f:
            f.write("vA:=vB+1\n")
        run(QZAPP, "method", "put", app, "m1", method_text)
        listed = run(QZAPP, "res", "list", app).stdout.decode().splitlines()
        code_id = next((line.split("\t")[1] for line in listed if line.startswith("CCQz\t")), None)
        code = run(QZAPP, "res", "get", app, "CCQz", code_id).stdout if code_id else b""
        check(len(code) > 10, "a method's code: %r" % listed)
        kept_text["chunks"].insert(at + 2, {"id": "CCQz", "bytes": code.hex()})
        check(store(366, kept_text).returncode == 0, "the kept chunks are stored")
        dumped = dump(366)
        try:
            chunk = next(c for c in dumped["chunks"] if c["id"] == "CCQz")
            check("tokens" in chunk and "bytes" not in chunk, "the code as its tokens: %s" % chunk)
            check(next(c for c in dumped["chunks"] if c["id"] == "DfPr") == {"id": "DfPr", "data": "01020304"}, "the plug-in data kept")
        except (TypeError, StopIteration) as error:
            check(False, "the kept chunks: %s %s" % (error, dumped))
        check(store(367, dumped, "--swap").returncode == 0 and stored_bytes(367)[:4] == b"FORM" and dump(367) == dumped, "the kept chunks swap")
        check(store(368, dumped).returncode == 0 and code in stored_bytes(368), "the tokens store the program's bytes")

        # A formula: the variable of the compiled record, in either order; given by its tokens
        # (high byte first) it stores the same bytes.
        with open(os.path.join(LAYOUTS, "calc.json")) as f:
            calc_text = json.load(f)
        for n, options in ((362, ()), (363, ("--swap",))):
            store(n, calc_text, *options)
            try:
                record = json.loads(run(QZFORM, "compile", app, str(n)).stdout)["records"][1][0]
                check(record.get("variable") == "vA+(2*vB)", "the formula's record %s: %s" % (options, record))
            except (ValueError, KeyError, IndexError) as error:
                check(False, "the formula's record: %s" % error)
        big = stored_bytes(363)
        formula = next(c for c in calc_text["chunks"] if c["id"] == "Calc")["formula"]
        at = big.find(b"Calc")
        size = int.from_bytes(big[at + 4:at + 8], "big") if at >= 0 else 0
        tokens_text = copy.deepcopy(calc_text)
        next(c for c in tokens_text["chunks"] if c["id"] == "Calc")["formula"] = {"tokens": big[at + 8:at + 8 + size].hex()}
        check(at >= 0 and store(364, tokens_text).returncode == 0 and stored_bytes(364) == stored_bytes(362), "a formula by its tokens stores the same bytes (%s)" % formula)
        broken = copy.deepcopy(calc_text)
        next(c for c in broken["chunks"] if c["id"] == "Calc")["formula"] = {"tokens": "00ff"}
        check(store(365, broken).returncode == 1 and stored_bytes(365) == b"", "tokens that are no formula are refused")

        # The variables the objects declare, in their order: a process and an interprocess
        # variable (named without "<>"), a variable naming a field (kind 0, the object's name),
        # a field by its "[Table]Field" with its numbers, a web area (category 8).
        declared = copy.deepcopy(variable_text)
        button = next(c for c in declared["chunks"] if c["id"] == "VAR ")
        others = [dict(copy.deepcopy(button), name=name, variable=source, kind=0) for name, source in (("Shared", "<>vShared"), ("Bound", "[Items]ID"))]
        with open(os.path.join(LAYOUTS, "field.json")) as f:
            others.append(next(c for c in json.load(f)["chunks"] if c["id"] == "FILD"))
        with open(os.path.join(LAYOUTS, "webarea.json")) as f:
            others += [c for c in json.load(f)["chunks"] if c["id"] in ("WEBV", "WBVW")]
        at = declared["chunks"].index(button) + 1
        declared["chunks"][at:at] = others
        check(store(370, declared).returncode == 0, "the form of declared variables is stored")
        listed = run(QZFORM, "variables", app, "370")
        try:
            got = [(v["index"], v["kind"], v["name"], v["table"], v["field"], v["category"], v["object"], v["icon"]) for v in json.loads(listed.stdout)]
        except (ValueError, KeyError) as error:
            got = str(error) + listed.stderr.decode()
        check(got == [(1, 1, "vOK", 0, 0, 0, "OK", 17), (2, 2, "vShared", 0, 0, 0, "Shared", 16), (3, 0, "Bound", 0, 0, 0, "Bound", 16),
                      (4, 0, "[Items]ID", 1, 1, 0, "", 0), (5, 1, "vWeb", 0, 0, 8, "Web", 16)], "the declared variables: %s" % (got,))

        # Display mode 1 of a form picture (the application's own localization beside its
        # structure): a static text and a group box show their reference's localized text, a
        # "<?" text the field's name; mode 0 shows them as they are stored. A page subform
        # whose form is not found says so.
        local_folder = os.path.join(folder, "localized")
        os.mkdir(local_folder)
        local_app = form_chunks.build_application(QZAPP, FIXTURE, local_folder)
        if local_app is not None:
            strings = os.path.join(os.path.dirname(local_app), "Resources", "en.lproj")
            os.makedirs(strings, exist_ok=True)
            with open(os.path.join(strings, "app.xlf"), "w") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">'
                        '<file original="app" datatype="plaintext" source-language="en"><body>'
                        '<trans-unit id="Greeting" resname="Greeting"><source>Good day</source></trans-unit></body></file></xliff>\n')
            with open(os.path.join(LAYOUTS, "texts.json")) as f:
                texts_text = json.load(f)

            def texts_picture(number, shown, mode):
                text = copy.deepcopy(texts_text)
                for c in text["chunks"]:
                    if c["id"] in ("TEXT", "GRPB"):
                        c["text"] = shown
                path = os.path.join(folder, "texts%d.json" % number)
                with open(path, "w") as f:
                    json.dump(text, f)
                png = os.path.join(folder, "texts%d.png" % number)
                if run(QZFORM, "layout", path, local_app, str(number)).returncode != 0:
                    return None
                if run(QZFORM, "render", local_app, str(number), png, "--picture", "--display-mode", str(mode)).returncode != 0:
                    return None
                return run("convert", png, "-depth", "8", "rgb:-").stdout

            for n, (stored, mode, like) in enumerate(((":xliff:Greeting", 1, "Good day"), ("<?[Items]ID>", 1, "ID"), (":xliff:Greeting", 0, ":xliff:Greeting")), start=400):
                shown, expected = texts_picture(n, stored, mode), texts_picture(n + 10, like, 0)
                check(shown and shown == expected, "%s in display mode %d draws as %s" % (stored, mode, like))
            check(texts_picture(420, ":xliff:Greeting", 0) != texts_picture(421, "Good day", 0), "the reference and its text draw apart")
            check(run(QZFORM, "render", local_app, "400", os.path.join(folder, "bad.png"), "--picture", "--display-mode", "3").returncode == 2, "display mode 3 is refused")

            with open(os.path.join(LAYOUTS, "subform.json")) as f:
                subform_text = json.load(f)
            area = next(c for c in subform_text["chunks"] if c["id"] == "MULT")
            area.update(rect=[20, 10, 100, 200], flags=128, verticalBar=0, detailForm="Nowhere")
            path = os.path.join(folder, "subform430.json")
            with open(path, "w") as f:
                json.dump(subform_text, f)
            png = os.path.join(folder, "subform430.png")
            drawn = run(QZFORM, "layout", path, local_app, "430").returncode == 0 and run(QZFORM, "render", local_app, "430", png, "--picture").returncode == 0
            pixels = run("convert", png, "-crop", "170x60+20+30", "-depth", "8", "gray:-").stdout if drawn else b""
            check(sum(1 for p in pixels if p < 100) > 20, "a page subform of a missing form says so (%d dark pixels)" % sum(1 for p in pixels if p < 100))

            # List subforms: the form "List" of table 1's form list (the shapes) is drawn; a
            # form that list lacks, or no table, is said instead.
            scratch = os.path.join(folder, "scratch.bin")
            for number in ("0", "1"):
                structure = bytearray(run(QZAPP, "res", "get", local_app, "PRQz", number).stdout)
                struct.pack_into("<i", structure, 94 + 20, 301)
                with open(scratch, "wb") as f:
                    f.write(structure)
                run(QZAPP, "res", "put", local_app, "PRQz", number, scratch)
            record = bytearray(282)
            record[0] = 4
            record[1:5] = b"List"
            struct.pack_into("<i", record, 32, 440)
            with open(scratch, "wb") as f:
                f.write(struct.pack("<iii", 1, 1, 1) + bytes(record))
            run(QZAPP, "res", "put", local_app, "TFQz", "301", scratch)
            with open(os.path.join(LAYOUTS, "shapes.json")) as f:
                shapes_path = os.path.join(folder, "shapes440.json")
                with open(shapes_path, "w") as out:
                    out.write(f.read())
            check(run(QZFORM, "layout", shapes_path, local_app, "440").returncode == 0, "the shown form is stored")
            inside = {}
            for n, (table, list_form) in ((441, (-1, "List")), (442, (-1, "Missing")), (443, (0, "List"))):
                area.update(flags=0, table=table, listForm=list_form, detailForm="")
                path = os.path.join(folder, "subform%d.json" % n)
                with open(path, "w") as f:
                    json.dump(subform_text, f)
                png = os.path.join(folder, "subform%d.png" % n)
                drawn = run(QZFORM, "layout", path, local_app, str(n)).returncode == 0 and run(QZFORM, "render", local_app, str(n), png, "--picture").returncode == 0
                inside[n] = run("convert", png, "-crop", "170x60+20+30", "-depth", "8", "gray:-").stdout if drawn else b""
                check(sum(1 for p in inside[n] if p < 100) > 20, "list subform %d draws something inside" % n)
            check(len({inside[441], inside[442], inside[443]}) == 3, "the shown form and the two messages differ")
            # A page subform that fits its form: its compiled rectangle takes the width of the
            # form's objects (the shapes end at 230) and a height of whole rows of 30 below the
            # header limit 20 (the detail limit is 50), at least 50 - 20 + 59 (80, 89 and 40 give
            # 80, 180 gives 170); without the fit flag, or for a form the project lacks, it
            # keeps its own.
            project = bytearray(282)
            project[0] = 5
            project[1:6] = b"Shown"
            struct.pack_into("<i", project, 32, 440)
            struct.pack_into("<hh", project, 236 + 2, 20, 50)
            with open(scratch, "wb") as f:
                f.write(struct.pack("<iii", 1, 1, 1) + bytes(project))
            run(QZAPP, "res", "put", local_app, "TFQz", "300", scratch)
            for number in ("0", "1"):
                structure = bytearray(run(QZAPP, "res", "get", local_app, "PRQz", number).stdout)
                struct.pack_into("<i", structure, 16, 300)
                with open(scratch, "wb") as f:
                    f.write(structure)
                run(QZAPP, "res", "put", local_app, "PRQz", number, scratch)
            # (The records give a rectangle as left, top, right, bottom.)
            for n, (rect, fit, shown, expected) in enumerate((([20, 10, 100, 200], 1, "Shown", [10, 20, 240, 100]), ([20, 10, 60, 100], 1, "Shown", [10, 20, 240, 100]),
                                                              ([20, 10, 200, 100], 1, "Shown", [10, 20, 240, 190]), ([20, 10, 100, 200], 0, "Shown", [10, 20, 200, 100]),
                                                              ([20, 10, 100, 200], 1, "Nowhere", [10, 20, 200, 100])), start=450):
                area.update(flags=128, table=0, listForm="", detailForm=shown, fit=fit, rect=rect)
                path = os.path.join(folder, "subform%d.json" % n)
                with open(path, "w") as f:
                    json.dump(subform_text, f)
                got = None
                if run(QZFORM, "layout", path, local_app, str(n)).returncode == 0:
                    try:
                        got = next(r for r in json.loads(run(QZFORM, "compile", local_app, str(n)).stdout)["records"][1] if r.get("name") == area["name"])["rect"]
                    except (ValueError, KeyError, IndexError, StopIteration) as error:
                        got = str(error)
                check(got == expected, "a subform of %s, fit %d, at %s compiles at %s: %s" % (shown, fit, rect, expected, got))

            # The shown form's rectangle: its left edge at 10 + 10 across, from 20 + 10 down.
            column = run("convert", os.path.join(folder, "subform441.png"), "-crop", "1x30+20+35", "-depth", "8", "gray:-").stdout
            check(column and max(column) < 160, "the shown form's rectangle inside the subform: %r" % column)

        # A library picture draws the picture of the application's picture library (a red PNG
        # stored by a method), and a number the library lacks its white placeholder framed in
        # black; the records compile as kind 21.
        with open(os.path.join(LAYOUTS, "pictures.json")) as f:
            pictures_text = json.load(f)
        red = os.path.join(folder, "red.png")
        with open(red, "wb") as f:
            f.write(bytes.fromhex(next(c for c in pictures_text["chunks"] if c["id"] == "PICT")["picture"]))
        method = os.path.join(folder, "library.txt")
        with open(method, "w") as f:
            f.write('picture_file_read("%s";$p)\npicture_library_set($p;0;"Stars")\n' % red)
        run(QZAPP, "method", "put", app, "StoreLibrary", method)
        stored = run(QZLANG, "run", "--writable", "--structure", app, "StoreLibrary")
        check(stored.returncode == 0 and b"OK=1" in stored.stdout, "the library picture is stored: %s" % stored.stdout.decode())
        for n, number, inside, edge in ((460, 1, "255,0,0", "255,0,0"), (461, 9, "255,255,255", "0,0,0")):
            text = copy.deepcopy(pictures_text)
            library = next(c for c in text["chunks"] if c["id"] == "SPIC")
            library["libraryNumber"] = number
            top, left, bottom, right = library["rect"]
            png = os.path.join(folder, "library%d.png" % n)
            drawn = store(n, text).returncode == 0 and run(QZFORM, "render", app, str(n), png, "--picture").returncode == 0
            probe = "%%[pixel:p{%d,%d}] %%[pixel:p{%d,%d}]" % ((left + right) // 2, (top + bottom) // 2, left, (top + bottom) // 2)
            pixels = run("convert", png, "-format", probe, "info:").stdout.decode() if drawn else ""
            check(pixels == "srgba(%s,1) srgba(%s,1)" % (inside, edge) or pixels == "srgb(%s) srgb(%s)" % (inside, edge), "library picture %d: %s" % (number, pixels))
            if number == 9 and drawn:
                # The placeholder says so in red.
                crop = "%dx%d+%d+%d" % (right - left, bottom - top, left, top)
                histogram = run("convert", png, "-crop", crop, "-format", "%c", "histogram:info:").stdout.decode()
                reds = sum(int(m.group(1)) for m in re.finditer(r"(\d+): \(255,(\d+),\2,255\)", histogram) if int(m.group(2)) < 64)
                check(reds > 10, "the missing library picture's placeholder text in red (%d red pixels)" % reds)
            try:
                kinds = [r["recordKind"] for r in json.loads(run(QZFORM, "compile", app, str(n)).stdout)["records"][1]]
            except (ValueError, KeyError, IndexError) as error:
                kinds = str(error)
            check(kinds == [10, 21], "library picture %d compiles to %s" % (number, kinds))

        # Text that is no form: refused, nothing stored.
        for n, (case, text) in enumerate((("a member of the wrong kind", {"chunks": [{"id": "PAG#", "lastPage": "one"}]}),
                                          ("a member after one left out", {"chunks": [{"id": "Vers", "version": 6, "stringFlags": 15}]}),
                                          ("a chunk ID of three characters", {"chunks": [{"id": "PAG", "bytes": ""}]}),
                                          ("no chunks", {"objects": []})), start=310):
            result = store(n, text)
            check(result.returncode == 1 and stored_bytes(n) == b"", "%s: exits %d" % (case, result.returncode))

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    # qzform's commands run in one batch, each as its own program would run.
    with qzform_batch.QzformBatch(QZFORM) as QZFORM_RUNS:
        sys.exit(main())
