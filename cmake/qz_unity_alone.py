#!/usr/bin/env python3
"""Prints, one a line, the sources of one target that must compile on their own in a unity
build: those defining a file-local name (anonymous namespace, static, macro) that an earlier
source of the target also defines. The sources follow the code's layout: file-scope
definitions start in column 0 and an anonymous namespace ends with a "}" in column 0."""
import re
import sys

KEYWORDS = {
	"const", "constexpr", "static", "inline", "extern", "void", "bool", "char", "int", "long",
	"short", "unsigned", "signed", "float", "double", "auto", "struct", "class", "enum", "union",
	"typename", "template", "operator", "return", "if", "for", "while", "sizeof", "decltype",
	"noexcept", "override", "final", "thread_local", "mutable", "volatile",
}
TYPE_DECL = re.compile(r"^(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)")
USING = re.compile(r"^using\s+(\w+)\s*=")
DEFINE = re.compile(r"^#\s*define\s+(\w+)")


def strip_templates(text):
	out, depth = [], 0
	for ch in text:
		if ch == "<":
			depth += 1
		elif ch == ">" and depth:
			depth -= 1
		elif depth == 0:
			out.append(ch)
	return "".join(out)


def declared_name(line):
	m = TYPE_DECL.match(line) or USING.match(line)
	if m:
		return m.group(1)
	head = re.split(r"[(=\[{;]", strip_templates(line), 1)[0]
	names = [n for n in re.findall(r"[A-Za-z_]\w*", head) if n not in KEYWORDS]
	return names[-1] if names else None


LITERALS = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|//.*$')


def local_names(path):
	names = set()
	depth = 0	# open braces
	namespaces = []	# (depth inside, anonymous) of the open namespaces
	try:
		lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
	except OSError:
		return names
	for line in lines:
		m = DEFINE.match(line)
		if m:
			names.add(m.group(1))
			continue
		at_file_scope = depth == (namespaces[-1][0] if namespaces else 0)
		opened = None
		if at_file_scope and line and line[0] not in " \t#/{}*":
			m = re.match(r"^namespace\s*(\w*)\s*\{", line)
			if m:
				opened = not m.group(1)
			else:
				anonymous = any(a for _, a in namespaces)
				static = line.startswith("static ")
				name = declared_name(line[7:] if static else line)
				# Types defined in a source collide whatever their namespace; functions and
				# constants when they are file-local.
				defines_type = TYPE_DECL.match(line) and not line.rstrip().endswith(";")
				if name and (anonymous or static or defines_type):
					names.add(name)
		code = LITERALS.sub("", line)
		for ch in code:
			if ch == "{":
				depth += 1
				if opened is not None:
					namespaces.append((depth, opened))
					opened = None
			elif ch == "}":
				if namespaces and depth == namespaces[-1][0]:
					namespaces.pop()
				depth = max(depth - 1, 0)
	return names


def main():
	seen = set()
	for path in sys.argv[1:]:
		names = local_names(path)
		if names & seen:
			print(path)
		else:
			seen |= names


main()
