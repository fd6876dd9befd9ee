"""For the stored-form checks: the application built of a fixture, its stored forms listed in the
project's form list, the chunks of a stored form the program wrote ("MROF":
little-endian, IDs reversed) walked with the standard chunk module, and two run-time records
compared member by member."""

import io
import os
import struct
import subprocess
import warnings


def build_application(qzapp, fixture, folder):
    """The application qzapp builds of the fixture in the folder (its structure file's path), or
    None, its error printed."""
    built = subprocess.run([qzapp, "build", fixture, folder], capture_output=True)
    if built.returncode != 0:
        print(built.stderr.decode())
        return None
    return os.path.join(folder, "Stored.qzbase", "Stored.QzB")


def list_stored_forms(qzapp, app, scratch, forms):
    """Lists the stored forms ((name, FOQz number) pairs) in the project's form list: list 300,
    named by both structure resources. What went wrong, empty when nothing did."""
    problems = []

    def run(*args):
        return subprocess.run([qzapp, *args], capture_output=True)

    for number in ("0", "1"):
        structure = bytearray(run("res", "get", app, "PRQz", number).stdout)
        struct.pack_into("<i", structure, 16, 300)
        with open(scratch, "wb") as f:
            f.write(structure)
        if run("res", "put", app, "PRQz", number, scratch).returncode != 0:
            problems.append("PRQz " + number)
    records = b""
    for name, form_id in forms:
        raw = bytearray(282)
        raw[0] = len(name)
        raw[1:1 + len(name)] = name.encode("mac_roman")
        struct.pack_into("<i", raw, 32, form_id)
        records += bytes(raw)
    with open(scratch, "wb") as f:
        f.write(struct.pack("<iii", len(forms), 1, 1) + records)
    if run("res", "put", app, "TFQz", "300", scratch).returncode != 0:
        problems.append("TFQz 300")
    return problems


def walk_chunks(data, known):
    """What is wrong with the form: a header cut short, a size that leaves its group, an odd
    size not padded, an ID (of a chunk or a group) not among known."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        import chunk
    problems = []

    def walk(stream, end):
        while stream.tell() < end:
            try:
                piece = chunk.Chunk(stream, align=True, bigendian=False)
            except EOFError:
                problems.append("a header cut at %d" % stream.tell())
                return
            name = piece.getname().decode("latin-1")[::-1]
            start, size = stream.tell(), piece.getsize()
            if name not in known:
                problems.append("unknown chunk %r" % name)
            if start + size + (size & 1) > end:
                problems.append("%s runs past its group" % name)
                return
            if size & 1 and start + size < end and data[start + size] != 0:
                problems.append("%s: its odd size is not padded" % name)
            if name == "FORM":
                kind = stream.read(4)[::-1].decode("latin-1")
                if kind not in known:
                    problems.append("unknown group %r" % kind)
                walk(stream, start + size)
            stream.seek(start + size + (size & 1))

    walk(io.BytesIO(data), len(data))
    return problems


def record_differences(first, second, roles=None, path=""):
    """The members where two run-time records (as qzform prints them) differ, member by member
    (of roles only, at the top, when given)."""
    if isinstance(first, dict) and isinstance(second, dict):
        found = []
        for key in sorted(roles if roles is not None else set(first) | set(second)):
            if key not in first and key not in second:
                continue
            if key not in first or key not in second:
                found.append("%s/%s: %r against %r" % (path, key, first.get(key, "<none>"), second.get(key, "<none>")))
            else:
                found += record_differences(first[key], second[key], None, path + "/" + key)
        return found
    return [] if first == second else ["%s: %r against %r" % (path, first, second)]


# The members of run-time records that a stored form's objects and a JSON form's both describe.
TWIN_ROLES = ["name", "recordKind", "flags", "rect", "sizing", "objectType", "valueKind", "events", "methodReference", "textAngle", "shortcut", "scrollbars",
              "variable", "text", "action", "radioGroup", "entryFilter", "detailForm", "listForm", "engine", "picturePath", "tip"]
