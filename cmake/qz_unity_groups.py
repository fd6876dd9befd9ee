#!/usr/bin/env python3
"""Sorts the sources of one target into unity batches whose sources cannot clash.

Usage: qz_unity_groups.py BATCH_SIZE INCLUDE_DIR... -- SOURCE...
Prints "batch<TAB>source" for every source, in the order given.

In a batch every source sees what the sources before it defined or included. Two sources
clash, and go to different batches, when
  - both define a file-local name (anonymous namespace, static, a namespace-scope constant,
    a function defined with no declaration in a project header, a name a using-declaration
    brings in, a macro) or a type of the same name: redefinitions, or overloads that turn a
    call ambiguous or pick another body;
  - one defines a file-local name that a project header included by the other declares
    (a using-directive of the other source makes the two meet);
  - both see a name from different project headers, neither seeing the other's (helpers
    of the same name in two fixture headers).
The sources follow the code's layout: file-scope definitions start in column 0 and a
namespace ends with a "}" in column 0."""
import os
import re
import sys

KEYWORDS = {
	"const", "constexpr", "consteval", "constinit", "static", "inline", "extern", "void",
	"bool", "char", "int", "long", "short", "unsigned", "signed", "float", "double", "auto",
	"struct", "class", "enum", "union", "typename", "template", "operator", "return", "if",
	"for", "while", "sizeof", "decltype", "noexcept", "override", "final", "thread_local",
	"mutable", "volatile", "friend", "virtual", "explicit", "typedef", "namespace", "using",
	"nodiscard", "maybe_unused", "std",
}
TYPE_DECL = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class)?)\s+(?:\[\[\w+\]\]\s*)?(\w+)")
USING = re.compile(r"^using\s+(\w+)\s*=")
USING_NAME = re.compile(r"^using\s+(?!namespace\b)[\w:]*::(\w+)(?=\s*;)")	# using ns::Name;
TYPEDEF = re.compile(r"^typedef\b.*?(\w+)\s*;")
DEFINE = re.compile(r"^#\s*define\s+(\w+)")
INCLUDE = re.compile(r'^#\s*include\s*"([^"]+)"')
NAMESPACE = re.compile(r"^(?:inline\s+)?namespace\s*([\w:]*)\s*\{")
LITERALS = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|//.*$')
MACRO_CALL = re.compile(r"^[A-Z][A-Z0-9_]*\s*\(")	# TEST(...), INSTANTIATE_TEST_SUITE_P(...)
MEMBER = re.compile(r"\w+\s*::\s*~?\w+\s*$")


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


def declaration(line):
	"""(name, kind) of what a file-scope line declares; kind is "type", "function",
	"constant" or "other"; None when it declares nothing or a member."""
	m = TYPE_DECL.match(line)
	if m:
		if line.rstrip().endswith(";") and "{" not in line:
			return None	# a forward declaration
		return m.group(1), "type"
	m = USING.match(line) or TYPEDEF.match(line)
	if m:
		return m.group(1), "type"
	m = USING_NAME.match(line)
	if m:
		return m.group(1), "imported " + m.group(0)
	if line.startswith(("using ", "template", "extern \"C\"", "static_assert", "friend ")):
		return None
	text = strip_templates(line)
	head = re.split(r"[(=\[{;]", text, 1)[0]
	if MEMBER.search(head):
		return None	# a member's definition
	names = [n for n in re.findall(r"[A-Za-z_]\w*", head) if n not in KEYWORDS]
	if not names or MACRO_CALL.match(line):
		return None
	rest = text[len(head):].lstrip()
	if "operator" in head.split():
		return None
	kind = "function" if rest.startswith("(") else "other"
	if kind == "other" and re.match(r"^(?:static\s+|inline\s+)*(?:constexpr|const)\b", line):
		kind = "constant"
	return names[-1], kind


def signature(line, kind):
	"""(parameters, declaration) of a declaration, normalised so that two declarations of one
	function compare equal; an inline definition is marked as one."""
	text = re.sub(r"\[\[\w+\]\]|\b(?:inline|extern|static|constexpr)\b", " ", line)
	body = " {}" if kind == "function" and not line.rstrip().endswith(";") else ""
	text = text.split("{")[0].rstrip().rstrip(";")
	if kind != "function":
		return "", " ".join(text.split())
	open_at = text.index("(")
	depth, close_at = 0, len(text)
	for i in range(open_at, len(text)):
		depth += {"(": 1, ")": -1}.get(text[i], 0)
		if depth == 0:
			close_at = i
			break
	parameters = []
	for parameter in re.split(r",(?![^<]*>)", text[open_at + 1:close_at]):
		parameter = parameter.split("=")[0].split()
		if len(parameter) > 1 and re.fullmatch(r"\w+", parameter[-1]) and parameter[-1] not in KEYWORDS:
			parameter = parameter[:-1]	# the parameter's name
		parameters.append(" ".join(parameter))
	parameters = ",".join(parameters)
	return parameters, " ".join(text[:open_at].split()) + "(" + parameters + ")" + " ".join(text[close_at + 1:].split()) + body


class Parsed:
	def __init__(self):
		self.local = set()	# file-local names and types a source defines
		self.declared = {}	# name -> (parameters, declaration) a header declares at namespace scope
		self.defined = set()	# functions a source defines with external linkage
		self.includes = []
		self.imports = {}	# name -> the using-declaration that brings it in


def parse(path):
	result = Parsed()
	try:
		lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
	except OSError:
		return result
	depth = 0	# open braces
	namespaces = []	# (depth inside, anonymous) of the open namespaces
	in_comment = False
	for line in lines:
		if in_comment:
			if "*/" in line:
				in_comment = False
			continue
		m = INCLUDE.match(line)
		if m:
			result.includes.append(m.group(1))
			continue
		m = DEFINE.match(line)
		if m:
			result.local.add(m.group(1))
			continue
		at_file_scope = depth == (namespaces[-1][0] if namespaces else 0)
		opened = None
		if at_file_scope and line and line[0] not in " \t#/{}*)":
			m = NAMESPACE.match(line)
			if m:
				opened = not m.group(1)
			else:
				anonymous = any(a for _, a in namespaces)
				static = line.startswith("static ")
				found = declaration(line[7:] if static else line)
				if found:
					name, kind = found
					result.declared.setdefault(name, set()).add(signature(line[7:] if static else line, kind))
					if kind.startswith("imported"):
						result.imports[name] = kind
					if kind in ("type", "constant") or kind.startswith("imported") or anonymous or static:
						result.local.add(name)
					elif kind == "function" and not line.rstrip().endswith(";"):
						result.defined.add(name)
		code = LITERALS.sub("", line)
		if "/*" in code and "*/" not in code[code.index("/*"):]:
			in_comment = True
			code = code[:code.index("/*")]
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
	return result


class Tree:
	def __init__(self, include_dirs):
		self.include_dirs = include_dirs
		self.parsed = {}
		self.headers = {}
		self.resolved = {}

	def get(self, path):
		if path not in self.parsed:
			self.parsed[path] = parse(path)
		return self.parsed[path]

	def resolve(self, including, name):
		key = (os.path.dirname(including), name)
		if key not in self.resolved:
			self.resolved[key] = None	# a system or third-party header
			for base in [key[0]] + self.include_dirs:
				candidate = os.path.normpath(os.path.join(base, name))
				if os.path.isfile(candidate):
					self.resolved[key] = candidate
					break
		return self.resolved[key]

	def project_headers(self, path):
		"""Every project header a file includes, directly or not."""
		if path in self.headers:
			return self.headers[path]
		self.headers[path] = set()	# include cycles end here
		found = set()
		for name in self.get(path).includes:
			header = self.resolve(path, name)
			if header and header not in found:
				found.add(header)
				found |= self.project_headers(header)
		self.headers[path] = found
		return found


class Source:
	def __init__(self, tree, path):
		parsed = tree.get(path)
		self.path = path
		self.headers = tree.project_headers(path)
		# Name -> the headers that declare it, and its signatures there.
		self.seen = {}
		self.signatures = {}
		for header in self.headers:
			parsed_header = tree.get(header)
			for name in parsed_header.declared.keys() | parsed_header.local:
				self.seen.setdefault(name, set()).add(header)
			for name, signatures in parsed_header.declared.items():
				self.signatures.setdefault(name, set()).update(signatures)
		# A function defined here that a header declares is that header's, not local.
		self.local = parsed.local | {n for n in parsed.defined if n not in self.seen}
		self.imports = parsed.imports


def clash(a, b):
	for name in a.local & b.local:
		if a.imports.get(name, 1) != b.imports.get(name, 2):
			return True	# the same using-declaration twice is no clash
	for x, y in ((a, b), (b, a)):
		for name in x.local & y.seen.keys():
			if name not in x.seen or not (y.seen[name] <= x.seen[name]):
				return True
	# Two headers that declare one name with the same parameters and differently (or define it
	# twice) meet only in a batch.
	for name in a.signatures.keys() & b.signatures.keys():
		if not ((a.seen[name] - b.seen[name]) and (b.seen[name] - a.seen[name])):
			continue
		mine = dict(a.signatures[name] - b.signatures[name])
		for parameters, declaration in b.signatures[name] - a.signatures[name]:
			if parameters in mine:
				return True
	return False


def main():
	args = sys.argv[1:]
	split = args.index("--")
	size = max(int(args[0]), 1)
	tree = Tree([os.path.normpath(d) for d in args[1:split]])
	batches = []	# lists of Source
	for path in args[split + 1:]:
		source = Source(tree, path)
		for number, batch in enumerate(batches):
			if len(batch) < size and not any(clash(source, other) for other in batch):
				batch.append(source)
				break
		else:
			number = len(batches)
			batches.append([source])
		print(f"{number}\t{path}")


if __name__ == "__main__":
	main()
