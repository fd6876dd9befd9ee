// The environment's own commands run through qzlang: token kinds, values by their expression's
// text, the connection facts of a process serving no client, the store's sign-in without a
// store, the command kept for its error, the running long operations, the sign-on facts and
// the text wrapped into lines.

#include "MethodRun.h"

#include "support/ShellRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The expected texts are the exact token names, joined with a space after each, the last one
// included. "$a:=1" therefore yields three words and a final space.
TEST(DeveloperCommands, TokenKindsOfATextAndOfAMethod)
{
	// Where nothing is expected the rows assert a text length of 0, so an unknown method shows up
	// as an empty text, just as empty input does.
	qztest::RunMethodCases({
		{ "an assignment of a constant to a local", "$k:=_Qz_TOKENIZE(\"$a:=1\";boolean_false)", { "$k=localvar assigne constante " } },
		{ "a command call with object notation on", "$k:=_Qz_TOKENIZE(\"text_length($s)\";boolean_true)", { "$k=fonction pareng localvar parend " } },
		{ "the empty text has no token", "$k:=_Qz_TOKENIZE(\"\";boolean_false)\n$n:=text_length($k)", { "$n=0" } },
		{ "an unknown method has no tokens", "$k:=_Qz_GET_METHOD_TOKENS(\"NoSuchMethod\")\n$n:=text_length($k)", { "$n=0" } },
	});
}

// The argument is a text that is parsed at run time, so a local can be reached by its name and an
// expression can be computed from its source.
TEST(DeveloperCommands, ValuesByTheTextOfTheirExpression)
{
	// $after copies the local once the write is done, which proves that the caller's own variable
	// changed. Three texts are refused with 48: "1+", "$t:=" and a call left open. The refused
	// write must also leave $t at "kept".
	qztest::RunMethodCases({
		{ "a local read, then written, by its name",
			"$t:=\"abc\"\n$v:=_Qz Get datasource value(\"$t\")\n_Qz SET DATASOURCE VALUE(\"$t\";\"xyz\")\n$after:=$t",
			{ "$v=abc", "$after=xyz" } },
		{ "an expression keeps its value's kind", "$v:=_Qz Get datasource value(\"3+4\")\n$k:=value_type_code($v)", { "$v=7", "$k=1" } },
		{ "the stamp of an expression is 0", "$s:=_Qz Get datasource stamp(\"3+4\")", { "$s=0" } },
		{ "a text that does not parse reads nothing", "$v:=\"kept\"\n$v:=_Qz Get datasource value(\"1+\")\n$e:=<>err", { "$e=48" } },
		{ "nor writes anything", "$t:=\"kept\"\n_Qz SET DATASOURCE VALUE(\"$t:=\";\"x\")\n$e:=<>err\n$after:=$t", { "$e=48", "$after=kept" } },
		{ "an open call is no expression", "$v:=_Qz Get datasource value(\"text_length(\\\"a\\\";\")\n$e:=<>err", { "$e=48" } },
	});
}

TEST(DeveloperCommands, ConnectionStoreAndObsoleteCommands)
{
	// These rows read object properties with a dot and run with --dot; the group below does
	// without it. The process number differs from run to run, so the row compares it with
	// process_current inside the method and expects only True.
	qztest::RunMethodCases({
		{ "a process serving no client",
			"$o:=_Qz Get Connection Infos\n$id:=$o.clientId\n$connection:=$o.clientConnectionId\n$ip:=$o.clientIP\n$ssl:=value_type_code($o.clientIsSSL)\n"
			"$pid:=$o.PID\n$current:=process_current\n$same:=$pid=$current",
			{ "$id=0", "$connection=0", "$ip=", "$ssl=5", "$same=True" } },
	}, "--dot");
	// OK is set to 1 before form_obsolete_926, as otherwise $ok=0 would not show that the command
	// cleared it. The sign-on row adds three texts and expects length 0, which holds only if each
	// of them is empty.
	qztest::RunMethodCases({
		{ "no store to sign in to", "$a:=_Qz_STORE_GetSigned\n$b:=_Qz_STORE_SignIn(\"who\";\"secret\")\n_Qz_STORE_SIGNOUT\n$na:=value_type_code($a)\n$nb:=value_type_code($b)",
			{ "$na=38", "$nb=38", "$a=undefined" } },
		{ "926 leaves its error and clears the success flag", "OK:=1\nform_obsolete_926\n$e:=<>err\n$ok:=OK", { "$e=1412", "$ok=0" } },
		{ "no sign-on", "$login:=sign_on_info_get($domain;$protocol)\n$l:=text_length($login+$domain+$protocol)\n$alone:=sign_on_info_get",
			{ "$l=0", "$alone=" } },
	});
}

TEST(ActivityCommands, NoOperationAndTheParameterForms)
{
	// The arrays start with 2 or 3 elements, so a size of 0 shows that the command emptied them.
	// Sizes are never negative, so the sum of the five is 0 only when each is. One object array or
	// five parallel arrays are accepted; three raise 48.
	qztest::RunMethodCases({
		{ "records: none running",
			"array_declare_object($ops;3)\nlong_operations_get($ops)\n$n:=array_size($ops)", { "$n=0" } },
		{ "parallel arrays emptied, the star of a stand-alone application ignored",
			"array_declare_text($ids;2)\narray_declare_text($starts;2)\narray_declare_long($durations;2)\narray_declare_text($messages;2)\n"
			"array_declare_object($details;2)\nlong_operations_get($ids;$starts;$durations;$messages;$details;*)\n"
			"$n:=array_size($ids)+array_size($starts)+array_size($durations)+array_size($messages)+array_size($details)",
			{ "$n=0" } },
		{ "three arrays are no form", "array_declare_text($a;0)\narray_declare_text($b;0)\narray_declare_long($c;0)\nlong_operations_get($a;$b;$c)\n$e:=<>err",
			{ "$e=48" } },
	});
}

TEST(TextWrapCommands, LinesOfABoxWidth)
{
	// Array elements count from 1. With width -5, "ab cd" is cut down to single characters, so the
	// first line is "a" and the last "d". The final row sets $x to a number first, since a
	// variable without a type would be turned into the array instead of raising 54.
	qztest::RunMethodCases({
		{ "the empty text is one empty line", "text_wrap(\"\";$lines;100)\n$n:=array_size($lines)\n$first:=$lines{1}\n$ok:=OK", { "$n=1", "$first=", "$ok=1" } },
		{ "a variable not typed yet becomes the array; the words that fit 60 points",
			"text_wrap(\"The quick brown fox\";$a;60)\n$n:=array_size($a)\n$first:=$a{1}\n$second:=$a{2}\n$ok:=OK",
			{ "$n=2", "$first=The quick", "$second=brown fox", "$ok=1" } },
		{ "a wide box keeps the text on one line", "text_wrap(\"The quick brown fox\";$lines;2000)\n$n:=array_size($lines)\n$first:=$lines{1}",
			{ "$n=1", "$first=The quick brown fox" } },
		{ "line ends break lines", "text_wrap(\"one\"+text_from_character_code(13)+\"two\";$lines;2000)\n$n:=array_size($lines)\n$second:=$lines{2}", { "$n=2", "$second=two" } },
		{ "a negative width is 0: nothing but what cannot be broken on a line",
			"text_wrap(\"ab cd\";$lines;-5)\n$first:=$lines{1}\n$last:=$lines{array_size($lines)}", { "$first=a", "$last=d" } },
		{ "the lines of styled text keep their styles",
			"text_wrap(\"<span style=\\\"font-weight:bold\\\">bold</span>\"+text_from_character_code(13)+\"plain\";$lines;2000;*)\n$first:=$lines{1}\n$second:=$lines{2}",
			{ "$first=<span style=\"font-weight:bold\">bold</span>", "$second=plain" } },
		{ "a number is no array", "$x:=0\ntext_wrap(\"a\";$x;10)\n$e:=<>err\n$ok:=OK", { "$e=54", "$ok=0" } },
	});
}

// The width qzpanes measures for a text in the standard font (DejaVu Sans 12).
double MeasuredWidth(const std::string& inText)
{
	// The tool is looked up beside the qzlang binary under test, so both must be built into the
	// same folder.
	const std::string qzpanes = (std::filesystem::path(QZ_QZLANG_PATH).parent_path() / "qzpanes").string();
	const std::string output = qztest::RunCommand(qztest::Quote(qzpanes) + " measure 'DejaVu Sans' 12 " + qztest::Quote(inText) + " 2>/dev/null").fOutput;
	// The key with its quotes and colon is 8 characters long, so the number starts at at + 8, and
	// atof stops at the first character that cannot belong to it: "width":57.5, reads as 57.5.
	// Without the key the result is -1, which no real width can be.
	const size_t at = output.find("\"width\":");
	return at == std::string::npos ? -1 : std::atof(output.c_str() + at + 8);
}

// The lines of the 60-point box above are those the measures allow: the first two words fit,
// the third does not.
TEST(TextWrapCommands, TheBoxLinesAreThoseTheMeasuresAllow)
{
	const double two = MeasuredWidth("The quick");
	const double three = MeasuredWidth("The quick brown");
	// This must come before the upper bound and must stop the test: a failed measure gives -1,
	// which would pass as "at most 60".
	ASSERT_GT(two, 0);
	EXPECT_LE(two, 60);
	// The third word has to overflow, or the first line would be longer than the "The quick"
	// expected above. "brown fox" then has to fit, or there would be more than two lines.
	EXPECT_GT(three, 60);
	EXPECT_LE(MeasuredWidth("brown fox"), 60);
}

} // namespace
