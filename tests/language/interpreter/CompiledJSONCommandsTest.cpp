// JSON texts of values and values of JSON texts made by compiled lines, against the walk: in the
// method run and in a callee called again and again (on no frame of its own), values of every
// plain kind, objects, collections, arrays and pointers written plainly and laid out, texts read
// back whole or as a kind, a kind that names none and texts that are no JSON, with the errors
// at the walk's lines.

#include "WalkAgreement.h"

#include <sstream>

namespace {

using qztest::CalledMethod;
using qztest::CommandResult;
using qztest::EdgeCase;
using qztest::ExpectWalkAndCompiledAgree;
using qztest::Quote;
using qztest::RunCommand;
using qztest::TempFolder;
using qztest::WriteFile;

const std::vector<CalledMethod> kCallees = {
	// The text of a value and the value of that text, each in a local.
	{ "round_trip", "$j:=json_text_from_value($1)\n$v:=json_text_to_value($j)\n$0:=$j+\"|\"+json_text_from_value($v)+\"|\"+value_to_text(value_type_code($v))\n" },
	// Laid out with the star.
	{ "laid_out", "$j:=json_text_from_value($1;*)\n$0:=value_to_text(text_length($j))+\":\"+text_substring($j;1;3)\n" },
	// A text read as the kind the second argument names (a kind that names none is an error).
	{ "as_kind", "$v:=json_text_to_value($1;$2)\n$0:=value_to_text(value_type_code($v))+\"=\"+json_text_from_value($v)\n" },
	// A pointer to the callee's own local, alone and in an object.
	{ "own_pointer", "$x:=$1\n$q:=->$x\n$0:=json_text_from_value($q)+json_text_from_value(object_create(\"p\";$q))\n" },
};

// The lines of the callees qzlang leaves to the walk, as "method line: reason".
std::vector<std::string> WalkedCalleeLines()
{
	TempFolder folder("qz-json-commands-walked");
	std::string called;
	std::string main = "$o:=object_create(\"a\";1)\n$s:=\"\"\n";
	for (const CalledMethod& method : kCallees) {
		WriteFile(folder.Path(method.fName + ".qz"), method.fText);
		called += " --method " + Quote(method.fName + "=" + method.fName + ".qz");
	}
	main += "$s:=round_trip($o)+laid_out($o)+as_kind(\"[1]\";42)+own_pointer(1)\n$t:=json_text_from_value($o)\n$p:=json_text_to_value($t)\n";
	WriteFile(folder.Path("main.qz"), main);
	const CommandResult run = RunCommand("cd " + Quote(folder.GetPath().string()) + " && " + Quote(QZ_QZLANG_PATH) + " run --walked" + called + " main.qz 2>&1");
	std::vector<std::string> walked;
	std::istringstream lines(run.fOutput);
	for (std::string line; std::getline(lines, line);)
		if (line.find(".qz: walked ") != std::string::npos)
			walked.push_back(line);
	return walked;
}

TEST(CompiledJSONCommands, TheirLinesAreCompiled)
{
	EXPECT_EQ(WalkedCalleeLines(), std::vector<std::string>{});
}

// Each kind through a callee, turn after turn: the text, the value read back, its kind.
TEST(CompiledJSONCommands, TextsOfValuesAndBackAgreeWithTheWalk)
{
	const char* const kinds =
		"$o:=object_create(\"n\";1.5;\"t\";\"x\\\"y\";\"b\";boolean_true)\n$c:=collection_create(1;\"two\";$o)\n"
		"array_declare_text($at;2)\n$at{1}:=\"p\"\n$at{2}:=\"q\"\narray_declare_long($al;3)\n$al{3}:=7\n$p:=->$o\n$d:=date_add(!2024-02-29!;0;0;1)\n";
	const std::vector<EdgeCase> cases = {
		{ qztest::Made(std::string(kinds) + "$s:=\"\"\nFor ($i;1;12)\n  Case of\n    : ($i=1)\n      $v:=$o\n    : ($i=2)\n      $v:=$c\n    : ($i=3)\n      $v:=\"text\"\n"
											 "    : ($i=4)\n      $v:=-12\n    : ($i=5)\n      $v:=0.25\n    : ($i=6)\n      $v:=boolean_false\n    : ($i=7)\n      $v:=$d\n"
											 "    : ($i=8)\n      $v:=?01:02:03?\n    : ($i=9)\n      $v:=$p\n    : ($i=10)\n      $v:=$undefined\n    : ($i=11)\n      $v:=object_create\n"
											 "    Else\n      $v:=collection_create\n  End case\n  $s:=$s+round_trip($v)+\";\"\nEnd for\n"
											 "$a:=round_trip($at)+round_trip($al)+laid_out($o)+laid_out($c)+laid_out(3)\n$q:=\"\"\nFor ($i;1;3)\n  $q:=$q+own_pointer($i)+\";\"\nEnd for\n"),
			{ "$q=1{\"p\":1};2{\"p\":2};3{\"p\":3};", "<>lines=" } },
		// Texts read back as a kind, as their own kind, or that are no JSON; a kind that names
		// none: the error at the callee's line, each turn.
		{ "$s:=\"\"\nFor ($i;1;2)\n  $s:=$s+as_kind(\"[1,2]\";42)+as_kind(\"{\\\"k\\\":[true]}\";38)+as_kind(\"12\";12)+as_kind(\"\\\"t\\\"\";2)+as_kind(\"nope\";12)+as_kind(\"\";38)+\";\"\n"
		  "  $s:=$s+as_kind(\"1\";99)+\";\"\nEnd for\n$after:=1\n",
			{ "$s=42=[1,2]38={\"k\":[true]}1=122=\"t\"5=null5=null;5=null;42=[1,2]38={\"k\":[true]}1=122=\"t\"5=null5=null;5=null;", "<>lines=1:-1 1:-1 1:53 1:-1 1:-1 1:53 " } },
		// In the method run: a value's text and the value of a text, of their own lines and inside
		// other expressions.
		{ "$o:=object_create(\"k\";collection_create(1;2))\n$t:=json_text_from_value($o)\n$v:=json_text_to_value($t)\n$n:=text_length(json_text_from_value($v;*))\n"
		  "$w:=json_text_to_value(\"[\"+$t+\"]\")\n$k:=value_type_code(json_text_to_value(\"x\"))\n$e:=json_text_to_value($t;-1)\n$after:=1\n",
			{ "$t={\"k\":[1,2]}", "$after=1" } },
	};
	ExpectWalkAndCompiledAgree("qz-json-commands", cases, kCallees);
}

} // namespace
