#!/usr/bin/env python3
"""Data sources of expressions through `qzform source`: object properties, the "length" and
"__LockerID" of collections, the lenient writes of option 0x8, the formula of nested
properties, and what the builder makes of variables, pointers and other expressions.

  qzform_source_checks.py QZFORM
"""
import json
import sys

import qzform_batch

QZFORM = sys.argv[1]

METHOD = "\n".join([
	'o:=object_create("a";5;"f";boolean_true;"n";7;"in";object_create("x";1))',
	'c:=collection_create(10;20;30)',
	'variable_declare_object(nul)',
	'variable_declare_collection(nulc)',
	't:="text"',
	'p:=pointer_from_name("o")',
	'k:=3',
	'sc:=shared_collection_create(1;2)',
	'variable_declare_pointer(np)',
	'$0:=object_create("r";2)',
])


def probe(expression, write=None, flags=None):
	command = ["source", METHOD, expression]
	if write is not None:
		command += ["--write", write]
	if flags is not None:
		command += ["--flags", flags]
	run = qzform_batch.shared(QZFORM).run(*command, text=True)
	try:
		return json.loads(run.stdout)
	except json.JSONDecodeError:
		return {"exit": run.returncode, "stdout": run.stdout, "stderr": run.stderr}


failures = []


def check(what, actual, expected):
	if actual != expected:
		failures.append(f"{what}: expected {expected!r}, got {actual!r}")


# expression, [write, flags], the members the answer must have
READS = [
	("o.a", {"status": 0, "kind": 1, "value": 5}),
	("o.in.x", {"status": 0, "value": 1}),
	("o.nope", {"status": -1, "kind": 5}),
	("nul.p", {"status": -1, "kind": 5}),
	("c.length", {"status": 0, "kind": 9, "value": 3}),
	("nulc.length", {"status": 0, "kind": 9, "value": 0}),
	("t.length", {"status": -2, "kind": 5}),
	("c.__LockerID", {"status": 0, "kind": 9, "value": 0}),
	("k", {"status": 0, "value": 3}),
	("p->", {"status": 0, "value": {"a": 5, "f": True, "n": 7, "in": {"x": 1}}}),
	("p->.a", {"status": 0, "value": 5}),
	("k+1", {"status": 0, "value": 4}),
	("np->", {"status": -1, "kind": 5}),
	("$0.r", {"status": 0, "value": 2}),
	("(k+1).a", {"status": 0, "kind": 5}),
]
for expression, expected in READS:
	answer = probe(expression)
	for key, value in expected.items():
		check(f"{expression} {key}", answer.get(key), value)
	if "value" not in expected:
		check(f"{expression} has no value", "value" in answer, False)

# expression, written JSON, flags, the property's JSON afterwards, the write's status
WRITES = [
	("o.f", "1", "0x8", True, 0),
	("o.f", "0", "0x8", False, 0),
	("o.f", "2", "0x8", 2, 0),
	("o.n", "true", "0x8", 1, 0),
	("o.f", "1", "0x4", 1, 0),
	("p->.a", '"b"', None, "b", 0),
]
for expression, written, flags, value, status in WRITES:
	answer = probe(expression, written, flags)
	name = expression.split(".")[-1]
	check(f"{expression} := {written} [{flags}] write", answer.get("write"), status)
	check(f"{expression} := {written} [{flags}] stored", answer.get("variables", {}).get("o", {}).get(name), value)

# A write through a variable holding a null object makes one with just the property.
answer = probe("nul.p", "8")
check("nul.p := 8 write", answer.get("write"), 0)
check("nul.p := 8 variable", answer.get("variables", {}).get("nul"), {"p": 8})
check("nul.p := 8 read back", answer.get("value"), 8)
# An undefined value writes nothing and succeeds.
answer = probe("o.a", "")
check("o.a := undefined write", answer.get("write"), 0)
check("o.a := undefined kept", answer.get("variables", {}).get("o", {}).get("a"), 5)

# Only storage is writable: an expression's source refuses.
answer = probe("k+1", "5")
check("k+1 := 5 write", answer.get("write"), -6)
check("k+1 := 5 k kept", answer.get("variables", {}).get("k"), 3)

# The formula of a property of a property ends with both names as attribute tokens.
answer = probe("o.in.x")
formula = answer.get("formula") or {}
check("o.in.x formula kinds end", (formula.get("kinds") or [])[-2:], [41, 41])
check("o.in.x formula text", formula.get("text", "").replace(" ", "").endswith(".in.x"), True)

# A shared collection's locker has an id.
answer = probe("sc.__LockerID")
check("sc.__LockerID status", answer.get("status"), 0)
check("sc.__LockerID is an id", answer.get("value") not in (None, 0), True)

# An expression that cannot be evaluated reads as undefined.
answer = probe("o.")
check("o. status", answer.get("status"), 0)
check("o. has no value", "value" in answer, False)

# A pointer that designates nothing refuses writes; a pointer's formula ends with "->".
answer = probe("np->", "1")
check("np-> := 1 write", answer.get("write"), -6)
check("p->.a formula kinds", (probe("p->.a").get("formula") or {}).get("kinds"), [9, 28, 41])
# Before a property, what is neither a reference nor a call makes the whole an expression.
check("(k+1).a formula kinds", (probe("(k+1).a").get("formula") or {}).get("kinds"), [4, 9, 0, 2, 5, 41])

if failures:
	print("\n".join(failures))
	sys.exit(1)
print(f"{len(READS) + len(WRITES) + 8} source checks passed")
