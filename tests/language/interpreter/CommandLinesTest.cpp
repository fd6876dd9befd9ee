// Generated methods of array and text commands, alone on their lines and inside expressions,
// run by qzlang compiled and through the walk: the same variables, errors (each noted by an
// error method with its line) and exit statuses. Lone variables go by reference or as their
// values, arrays new and old, arguments of every kind, some refused.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class CommandLineGenerator {
public:
	explicit CommandLineGenerator(unsigned inSeed)
		: fRandom(inSeed)
	{}

	std::string Method()
	{
		fLines.clear();
		fDepth = 0;
		fLines.push_back("<>lines:=\"\"");
		fLines.push_back("error_method_set(\"Note error\")");
		fLines.push_back("$n:=0");
		fLines.push_back("$s:=\"\"");
		fLines.push_back("$x:=0");
		fLines.push_back("array_declare_long($a1;2)");
		fLines.push_back("array_declare_long($a2;0)");
		fLines.push_back("array_declare_text($t1;1)");
		for (int count = Pick(6, 14); count > 0; --count)
			Statement();
		std::string text;
		for (const std::string& line : fLines)
			text += line + "\n";
		return text;
	}

private:
	int Pick(int inLow, int inHigh) { return std::uniform_int_distribution<int>(inLow, inHigh)(fRandom); }
	template <size_t N>
	const char* OneOf(const char* const (&inChoices)[N])
	{
		return inChoices[size_t(Pick(0, int(N) - 1))];
	}
	std::string Array() { return OneOf({ "$a1", "$a2", "$a1", "$t1", "$a2", "$a1", "$t1", "$nothing", "$x" }); }
	std::string Expression()
	{
		return OneOf({ "1", "2", "0", "3", "1", "2", "-1", "$n%4", "$x", "\"2\"", "$n%3+1", "array_size($a1)", "text_length($s)%3", "$s", "2.5" });
	}

	void Statement()
	{
		switch (Pick(0, fDepth < 2 ? 19 : 16)) {
			case 0: fLines.push_back("array_declare_long(" + Array() + ";" + Expression() + ")"); break;
			case 1: fLines.push_back("array_declare_text($t1;" + Expression() + ")"); break;
			case 2: fLines.push_back("array_elements_insert(" + Array() + ";" + Expression() + ")"); break;
			case 3: fLines.push_back("array_elements_insert(" + Array() + ";" + Expression() + ";" + Expression() + ")"); break;
			case 4: fLines.push_back("array_elements_delete(" + Array() + ";" + Expression() + ")"); break;
			case 5: fLines.push_back("array_elements_delete(" + Array() + ";array_size(" + Array() + "))"); break;
			case 6: fLines.push_back(Array() + "{" + Expression() + "}:=" + Expression()); break;
			case 7: fLines.push_back("$n:=$n+array_size(" + Array() + ")"); break;
			case 8: fLines.push_back("$s:=$s+value_to_text(array_size(" + Array() + "))+\",\""); break;
			case 9: fLines.push_back("$x:=array_find(" + Array() + ";" + Expression() + ")"); break;
			case 10: fLines.push_back("$x:=value_type_code(" + Array() + ")+value_type_code(" + Expression() + ")"); break;
			case 11: fLines.push_back(std::string("array_sort(") + Array() + OneOf({ ")", ";>)", ";<)" })); break;
			case 12: fLines.push_back("$x:=" + Expression()); break;
			case 13: fLines.push_back(std::string("$s:=$s+") + OneOf({ "\"v\"", "\"v 1\"", "value_to_text($x)" })); break;
			case 14: fLines.push_back("$x:=text_find(\"v\";$s;" + Expression() + ")"); break;
			case 15: fLines.push_back(std::string(OneOf({ "text_uppercase(", "text_length(", "alert_show(" })) + OneOf({ "$s", "$x", "$nothing", "$a1" }) + ")"); break;
			case 16: fLines.push_back(std::string("$n:=$n+text_length(") + OneOf({ "$s", "$x", "$a1" }) + ")"); break;
			case 17:
				fLines.push_back("If (array_size(" + Array() + ")>" + Expression() + ")");
				Block();
				fLines.push_back("End if");
				break;
			default: {
				const std::string counter = "$i" + std::to_string(fDepth);
				fLines.push_back("For (" + counter + ";1;" + OneOf({ "2", "3", "$n%3" }) + ")");
				Block();
				fLines.push_back("End for");
				break;
			}
		}
	}

	void Block()
	{
		++fDepth;
		for (int count = Pick(1, 3); count > 0; --count)
			Statement();
		--fDepth;
	}

	std::mt19937 fRandom;
	std::vector<std::string> fLines;
	int fDepth = 0;
};

} // namespace

TEST(CommandLines, GeneratedMethodsLeaveWhatTheWalkLeaves)
{
	qztest::TempFolder folder("qz-command-lines");
	qztest::WriteFile(folder.Path("note_error.qz"), "<>lines:=<>lines+value_to_text(Error line)+\":\"+value_to_text(Error)+\" \"\n");
	CommandLineGenerator generator(20261220);
	std::string files;
	std::string listing;
	for (int n = 0; n < 60; ++n) {
		const std::string name = "m" + std::to_string(n) + ".qz";
		const std::string text = generator.Method();
		qztest::WriteFile(folder.Path(name), text);
		files += " " + qztest::Quote(name);
		listing += name + ":\n" + text;
	}
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " run" + (inWalk ? " --walk" : "") + " --each --method 'Note error=note_error.qz'" + files + " 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	SCOPED_TRACE(listing);
	ASSERT_NE(walked.fOutput.find("=== exit"), std::string::npos) << walked.fOutput;
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
}

// One command line meeting arguments of other shapes from one run of it to the next (a lone
// variable's kind, an array's kind, a value that converts, an operator): matched again each
// time the shape changes, as the walk matches it.
TEST(CommandLines, ACallSiteMeetingOtherShapesMatchesAgain)
{
	qztest::TempFolder folder("qz-command-shapes");
	qztest::WriteFile(folder.Path("note_error.qz"), "<>lines:=<>lines+value_to_text(Error line)+\":\"+value_to_text(Error)+\" \"\n");
	const char* const methods[] = {
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\narray_declare_long($a;0)\n$s:=\"\"\nFor ($i;1;6)\n  If ($i%3=0)\n    $v:=\"2\"\n  Else\n    If ($i%3=1)\n      $v:=1\n    Else\n      $v:=2.5\n    End if\n  End if\n  array_elements_insert($a;$v)\n  $s:=$s+value_to_text(array_size($a))+\",\"\nEnd for\n",
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\narray_declare_long($a;1)\nFor ($i;1;4)\n  If ($i=3)\n    array_declare_text($a;2)\n  End if\n  array_elements_insert($a;1;$i)\n  $n:=array_size($a)\nEnd for\n",
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\n$n:=0\nFor ($i;1;4)\n  text_length($v)\n  If ($i=1)\n    $v:=\"abc\"\n  Else\n    If ($i=2)\n      array_declare_long($v;1)\n    Else\n      $v:=12\n    End if\n  End if\nEnd for\n",
		"<>lines:=\"\"\nerror_method_set(\"Note error\")\narray_declare_long($a;3)\n$a{1}:=3\n$a{2}:=1\n$a{3}:=2\nFor ($i;1;4)\n  If ($i%2=0)\n    $o:=1\n  Else\n    $o:=\"x\"\n  End if\n  array_sort($a;>)\n  array_elements_delete($a;$o)\n  array_elements_insert($a;1)\n$s:=value_to_text($a{1})+value_to_text(array_size($a))\nEnd for\n",
	};
	std::string files;
	std::string listing;
	for (size_t n = 0; n < std::size(methods); ++n) {
		const std::string name = "s" + std::to_string(n) + ".qz";
		qztest::WriteFile(folder.Path(name), methods[n]);
		files += " " + qztest::Quote(name);
		listing += name + ":\n" + methods[n];
	}
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " run" + (inWalk ? " --walk" : "") + " --each --method 'Note error=note_error.qz'" + files + " 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	SCOPED_TRACE(listing);
	ASSERT_NE(walked.fOutput.find("=== exit"), std::string::npos) << walked.fOutput;
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
	EXPECT_NE(walked.fOutput.find("$s=1,2,2,3,4,4,\n"), std::string::npos) << walked.fOutput;
}

// array_size, the array edits, value_to_text of a number and text_length at their edges:
// positions clamped, refused or rounded, counts of 0 and below, arrays of every layout and
// scope, what is no array, numbers of each form of their text. Compiled and walked alike,
// with the results the bodies give.
TEST(CommandLines, ValueAndArrayCommandsAtTheirEdges)
{
	qztest::TempFolder folder("qz-command-edges");
	qztest::WriteFile(folder.Path("note_error.qz"), "<>lines:=<>lines+value_to_text(Error line)+\":\"+value_to_text(Error)+\" \"\n");
	struct Case {
		const char* fText;
		std::vector<std::string> fLines; // lines of the walk's listing
	};
	const Case cases[] = {
		{ "array_declare_long($a;3)\n$a{1}:=1\n$a{2}:=2\n$a{3}:=3\narray_elements_insert($a;0)\narray_elements_insert($a;99;2)\narray_elements_insert($a;2.5)\n"
		  "array_elements_insert($a;1;0)\narray_elements_insert($a;1;-1)\narray_elements_insert($a;-1)\narray_elements_delete($a;0)\narray_elements_delete($a;99)\n"
		  "array_elements_delete($a;1;0)\narray_elements_delete($a;5;99)\n$n:=array_size($a)\n$s:=value_to_text($a{1})+\",\"+value_to_text($a{2})+\",\"+value_to_text($a{3})+\",\"+value_to_text($a{4})\n",
			{ "$n=4", "$s=0,1,0,2", "<>lines=11:59 12:59 13:53 14:53 " } },
		{ "array_declare_boolean($b;2)\narray_elements_insert($b;1;3)\narray_elements_delete($b;2)\n$nb:=array_size($b)\narray_declare_text(vt;1)\narray_elements_insert(vt;1)\nvt{1}:=\"x\"\n"
		  "$nt:=array_size(vt)\narray_declare_long(<>ia;1)\narray_elements_insert(<>ia;1)\n$ni:=array_size(<>ia)\narray_declare_long($d;2;3)\narray_elements_insert($d;1)\n"
		  "array_elements_delete($d;1)\n$nd:=array_size($d)\n$x:=1\n$nx:=array_size($x)\narray_elements_insert($x;1)\narray_elements_delete($x;1)\n$after:=1\n",
			{ "$nb=4", "$nt=2", "$ni=2", "$nd=2", "$after=1", "<>lines=19:52 20:54 21:54 " } },
		{ "$s:=value_to_text(0.5)+\"|\"+value_to_text(-3.25)+\"|\"+value_to_text(1/3)+\"|\"+value_to_text(1e15)+\"|\"+value_to_text(12345678901234)+\"|\"+value_to_text(-7)"
		  "+\"|\"+value_to_text(2147483647)+\"|\"+value_to_text(0)+\"|\"+value_to_text(-0.000125)+\"|\"+value_to_text(1e-20)\n$l:=text_length(\"\")+text_length(\"héllo\")+text_length($s)\n",
			{ "$s=0.5|-3.25|0.3333333333333|1e+15|1.234567890123e+13|-7|2147483647|0|-0.000125|1e-20", "$l=87" } },
	};
	std::string files;
	std::string listing;
	for (size_t n = 0; n < std::size(cases); ++n) {
		const std::string name = "e" + std::to_string(n) + ".qz";
		const std::string text = std::string("<>lines:=\"\"\nerror_method_set(\"Note error\")\n") + cases[n].fText;
		qztest::WriteFile(folder.Path(name), text);
		files += " " + qztest::Quote(name);
		listing += name + ":\n" + text;
	}
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " run" + (inWalk ? " --walk" : "") + " --each --method 'Note error=note_error.qz'" + files + " 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	SCOPED_TRACE(listing);
	ASSERT_NE(walked.fOutput.find("=== exit"), std::string::npos) << walked.fOutput;
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
	for (const Case& c : cases)
		for (const std::string& line : c.fLines)
			EXPECT_NE(walked.fOutput.find(line + "\n"), std::string::npos) << line << "\n" << walked.fOutput;
}

// text_find and text_replace with their optional items and the star, and the other text
// commands that make a text, inside expressions: compiled and walked alike, with what the
// bodies give (the collator's matches without the star, code units with it; errors where
// the syntax refuses an argument).
TEST(CommandLines, TextFindAndReplaceWithAndWithoutTheStar)
{
	qztest::TempFolder folder("qz-command-star");
	qztest::WriteFile(folder.Path("note_error.qz"), "<>lines:=<>lines+value_to_text(Error line)+\":\"+value_to_text(Error)+\" \"\n");
	const std::string text = std::string("<>lines:=\"\"\nerror_method_set(\"Note error\")\n") +
		"$t:=\"Value value VALUE vAlue\"\n"
		"$a:=text_replace($t;\"value\";\"v\")\n"
		"$b:=text_replace($t;\"value\";\"v\";*)\n"
		"$c:=text_replace($t;\"value\";\"v\";2)\n"
		"$d:=text_replace($t;\"VALUE\";\"v\";1;*)\n"
		"$e:=text_replace($t;\"\";\"v\")+\"|\"+text_replace($t;\"value\";\"v\";0)\n"
		"$f:=\"caf\"+text_from_character_code(233)+\" cafe\"\n"
		"$g:=text_replace($f;text_from_character_code(233);\"E\")+\"|\"+text_replace($f;text_from_character_code(233);\"E\";*)\n"
		"$p:=text_find(\"VALUE\";$t;2;$len)\n"
		"$q:=text_find(\"VALUE\";$t;1;$len2;*)\n"
		"$r:=text_find(text_from_character_code(233);\"cafe\"+text_from_character_code(769)+\"s\";1;$len3)\n"
		"$s:=text_find(\"v\";$t;*)\n"
		"$u:=text_find(\"x\";$t;1;$len4)\n"
		"$i:=text_insert(\"abc\";\"X\";2)+text_delete(\"abcdef\";2;3)+text_overwrite(\"abcdef\";\"XY\";5)\n"
		"$n:=0\n"
		"$at:=text_find(\"a\";$t;1;$m;*)\n"
		"While ($at>0)\n"
		"  $n:=$n*100+$at\n"
		"  $at:=text_find(\"a\";$t;$at+$m;$m;*)\n"
		"End while\n"
		"$z:=text_delete(\"abc\";\"x\";1)\n"
		"$y:=text_find(1;$t)\n"
		"$x:=text_replace($t;\"v\")\n"
		"$after:=1\n";
	qztest::WriteFile(folder.Path("star.qz"), text);
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " run" + (inWalk ? " --walk" : "") + " --method 'Note error=note_error.qz' star.qz 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	SCOPED_TRACE(text);
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
	const char* const expected[] = {
		"$a=v v v v",
		"$b=Value v VALUE vAlue",
		"$c=v v VALUE vAlue",
		"$d=Value value v vAlue",
		"$e=Value value VALUE vAlue|Value value VALUE vAlue",
		"$g=cafE cafE|cafE cafe",
		"$p=7",
		"$len=5",
		"$q=13",
		"$len2=5",
		"$r=4",
		"$len3=2",
		"$s=7",
		"$u=0",
		"$len4=0",
		"$i=aXbcaefabcdXY",
		"$n=208",
		"$after=1",
		"<>lines=23:59 24:59 25:59 ",
	};
	for (const char* line : expected)
		EXPECT_NE(walked.fOutput.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << walked.fOutput;
}

// The regular-expression match inside expressions and conditions, writing variables and
// arrays of every scope: compiled and walked alike, with what the body gives (groups from
// element 0, outputs emptied without a match, the walk's errors for what the syntax refuses).
TEST(CommandLines, RegularExpressionMatchWritesItsVariablesOnce)
{
	qztest::TempFolder folder("qz-command-match");
	qztest::WriteFile(folder.Path("note_error.qz"), "<>lines:=<>lines+value_to_text(Error line)+\":\"+value_to_text(Error)+\" \"\n");
	const std::string text = std::string("<>lines:=\"\"\nerror_method_set(\"Note error\")\n") +
		"$count:=0\n"
		"$sum:=0\n"
		"For ($i;1;30)\n"
		"  $line:=\"line \"+value_to_text($i)+\" value \"+value_to_text($i%7)\n"
		"  If (text_regular_expression_match(\"value ([0-3])$\";$line;1;$pos;$len))\n"
		"    $count:=$count+1\n"
		"    $sum:=$sum+$pos+$len\n"
		"  End if\n"
		"End for\n"
		"array_declare_long($ps;0)\n"
		"array_declare_long(<>ls;0)\n"
		"$g:=text_regular_expression_match(\"(a)(x)?(b+)\";\"zabbc\";1;$ps;<>ls) & (array_size($ps)=3)\n"
		"$groups:=value_to_text($ps{0})+\",\"+value_to_text($ps{1})+\",\"+value_to_text($ps{3})+\"/\"+value_to_text(<>ls{3})\n"
		"vp:=-1\n"
		"$h:=text_regular_expression_match(\"c\";\"abc\";1;vp;$l2)\n"
		"$k:=text_regular_expression_match(\"q\";\"abc\";1;$ps) | (array_size($ps)=0)\n"
		"$m:=0\n"
		"$at:=1\n"
		"While (text_regular_expression_match(\"[0-9]+\";\"a12b345c6\";$at;$p2;$l3))\n"
		"  $m:=$m*10+$l3\n"
		"  $at:=$p2+$l3\n"
		"End while\n"
		"$e1:=text_regular_expression_match(\"b\";\"ab\";1;3)\n"
		"$e2:=text_regular_expression_match(\"b\";\"ab\";1;$pos)+1\n"
		"array_declare_text($tx;0)\n"
		"$e3:=text_regular_expression_match(\"b\";\"ab\";1;$tx)\n"
		"$after:=1\n";
	qztest::WriteFile(folder.Path("match.qz"), text);
	auto run = [&](bool inWalk) {
		return qztest::RunCommand("cd " + qztest::Quote(folder.GetPath().string()) + " && " + qztest::Quote(QZ_QZLANG_PATH) + " run" + (inWalk ? " --walk" : "") + " --method 'Note error=note_error.qz' match.qz 2>&1");
	};
	const qztest::CommandResult walked = run(true);
	const qztest::CommandResult compiled = run(false);
	SCOPED_TRACE(text);
	EXPECT_EQ(compiled.fOutput, walked.fOutput);
	EXPECT_EQ(compiled.fStatus, walked.fStatus);
	const char* const expected[] = {
		"$count=18",
		"$sum=282",
		"$g=True",
		"$groups=2,2,3/2",
		"$h=True",
		"$l2=1",
		"$k=True",
		"$m=231",
		"$after=1",
		"<>ls=[1;0;2]",
		"<>lines=25:59 26:15 28:52 ",
	};
	for (const char* line : expected)
		EXPECT_NE(walked.fOutput.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << walked.fOutput;
}
