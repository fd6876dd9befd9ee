// The tag language through web_tags_process, as methods call it: one row a case of the
// language (values, escaping, conditions, loops, code, passes, errors), the output in $o.

#include "language/commands/MethodRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qztest::MethodCase;
using qztest::RunMethodCases;

} // namespace

TEST(WebTagsCommands, ValuesAndEscaping)
{
	const std::vector<MethodCase> cases = {
		{ "a value escaped and raw", "vV:=\"a<b\"\nweb_tags_process(\"[<!--#QzVAR vV-->][<!--#QzHTMLVAR vV-->][<!--QzTEXT vV-->]\";$o)",
			{ "$o=[a&lt;b][a<b][a&lt;b]" } },
		{ "the seven escaped characters", "vV:=\"\\\"%&'<=>\"\nweb_tags_process(\"<!--#QzVAR vV-->\";$o)", { "$o=&quot;&#37;&amp;&#39;&lt;&#61;&gt;" } },
		{ "booleans, reals and numbers", "web_tags_process(\"<!--#QzVAR (1=1)-->,<!--#QzVAR 2.5-->,<!--#QzVAR 2.0-->,<!--#QzVAR 7+1-->\";$o)", { "$o=1,2.5,2,8" } },
		{ "without a web request nothing is a numeric reference", "vV:=\"é~\"\nweb_tags_process(\"<!--#QzVAR vV-->\";$o)", { "$o=é~" } },
		{ "the raw mark is dropped and the rest escaped", "vV:=text_from_character_code(1)+\"<b>\"\nweb_tags_process(\"<!--#QzVAR vV-->\";$o)", { "$o=&lt;b&gt;" } },
		{ "an empty tag stops the pass", "web_tags_process(\"<!--#QzVAR -->x<!--#QzVAR 1-->\";$o)", { "$o=x<!--#QzVAR 1-->" } },
		{ "a formula that does not parse", "web_tags_process(\"<!--#QzVAR 1+-->\";$o)\n$ok:=OK", { "$ok=1" }, { "$o=" } },
		{ "QzEVAL of an assignment writes nothing", "web_tags_process(\"<!--#QzEVAL $x:=4--><!--#QzVAR $x*2-->\";$o)", { "$o=8" } },
		{ "QzCODE runs in the page's frame", "web_tags_process(\"<!--#QzCODE $n:=3\"+text_from_character_code(13)+\"$n:=$n+1--><!--#QzVAR $n-->\";$o)", { "$o=4" } },
		{ "parameters after the output", "web_tags_process(\"<!--#QzVAR $1+$2-->\";$o;40;2)", { "$o=42" } },
		// The parameters' texts and objects are the caller's still: they were released twice.
		{ "text and object parameters stay the caller's", "$t:=\"ab\"\n$d:=object_create(\"y\";collection_create(1))\nweb_tags_process(\"<!--#QzVAR $1-->\";$o;$t;$d)\n$u:=$t+\"c\"",
			{ "$o=ab", "$u=abc", "$d={\"y\":[1]}" } },
		{ "a tag without its end", "web_tags_process(\"ab<!--#QzVAR x\";$o)", { "$o=&lt;!--#QzVAR  ... : A tag is not closed: --&gt; is missing.ab<!--#QzVAR x" } },
		// The tag's text in the error comment is escaped: it cannot end the comment or write markup.
		{ "a script tag naming no published method", "web_tags_process(\"<!--#QzSCRIPT/Nowhere/<b>-->\";$o)",
			{ "$o=&lt;!--#QzSCRIPT/Nowhere/&lt;b&gt;--&gt; : The database method was not found." } },
		{ "an include without a structure folder", "web_tags_process(\"<!--#QzINCLUDE a.html-->\";$o)", { "$o=&lt;!--QzINCLUDE a.html--&gt; : The document could not be opened." } },
		{ "an empty template", "$o:=\"kept\"\nOK:=1\nweb_tags_process(\"\";$o)\n$ok:=OK", { "$o=kept", "$ok=0" } },
		{ "dollar forms are not read by the command", "web_tags_process(\"$QzTEXT(1)\";$o)", { "$o=$QzTEXT(1)" } },
	};
	RunMethodCases(cases);
}

TEST(WebTagsCommands, ConditionsAndLoops)
{
	const std::vector<MethodCase> cases = {
		{ "the first true branch", "web_tags_process(\"<!--#QzIF (1=2)-->a<!--#QzELSEIF (1=1)-->b<!--#QzELSE-->c<!--#QzENDIF-->\";$o)", { "$o=b" } },
		{ "else", "web_tags_process(\"a<!--#QzIF (1=2)-->b<!--#QzELSE-->c<!--#QzENDIF-->d\";$o)", { "$o=acd" } },
		{ "spaces before the end of the IF tag", "web_tags_process(\"a<!--#QzIF (1=1)   -->b<!--#QzELSE-->c<!--#QzENDIF-->d\";$o)", { "$o=abd" } },
		{ "a condition that is no boolean", "web_tags_process(\"<!--#QzIF 5-->a<!--#QzENDIF-->\";$o)", { "$o=&lt;!--QzIF 5--&gt; : A Boolean was expected." } },
		{ "nested conditions", "web_tags_process(\"<!--#QzIF (1=1)--><!--#QzIF (1=2)-->x<!--#QzELSE-->y<!--#QzENDIF-->z<!--#QzENDIF-->\";$o)", { "$o=yz" } },
		{ "a loop over an array", "array_declare_text(aT;3)\naT{1}:=\"p\"\naT{2}:=\"q\"\naT{3}:=\"r\"\nweb_tags_process(\"<!--#QzLOOP aT-->[<!--#QzVAR aT{aT}-->]<!--#QzENDLOOP-->\";$o)",
			{ "$o=[p][q][r]" } },
		// Elements of text arrays indexed by a variable are read where the array is kept; what
		// they write is what the evaluator writes.
		{ "text elements indexed by variables", "array_declare_text(aT;3)\naT{1}:=\"a<\"\naT{2}:=\"b&\"\naT{3}:=\"c\"\narray_declare_long(aI;3)\naI:=2\narray_declare_long(aZ;2)\nweb_tags_process(\"<!--#QzVAR aT{aI}-->,<!--#QzHTMLVAR aT{aI}-->,<!--#QzTEXT aT{aI}-->,[<!--#QzVAR aT{aZ}-->]\";$o)",
			{ "$o=b&amp;,b&,b&amp;,[]" } },
		{ "an index past the text array's end", "array_declare_text(aT;3)\narray_declare_long(aL;10)\naL:=7\nweb_tags_process(\"[<!--#QzVAR aT{aL}-->]\";$o)", { "$o=[&lt;!--#QzVAR aT{aL}--&gt; : Error 53]" } },
		{ "elements of other arrays", "array_declare_long(aL;3)\naL{2}:=42\naL:=2\narray_declare_real(aR;2)\naR{1}:=2.5\naR:=1\nweb_tags_process(\"<!--#QzVAR aL{aL}-->,<!--#QzVAR aR{aR}-->\";$o)", { "$o=42,2.5" } },
		{ "an array loop whose body removes elements", "array_declare_text(aT;4)\nweb_tags_process(\"<!--#QzLOOP aT-->[<!--#QzVAR aT--><!--#QzCODE array_elements_delete(aT;1)-->]<!--#QzENDLOOP-->\";$o)",
			{ "$o=[1][2]" } },
		// The current element is a 32-bit number: a loop goes on past element 32,767.
		{ "a loop over an array past 32,767 elements", "array_declare_long(aL;40000)\nweb_tags_process(\"<!--#QzLOOP aL--><!--#QzIF (aL>39998)-->[<!--#QzVAR aL-->]<!--#QzENDIF--><!--#QzENDLOOP-->\";$o)\n$c:=aL\narray_declare_long(aL;0)",
			{ "$o=[39999][40000]", "$c=40000" } },
		// Bodies of values only are scanned once for all iterations; what they write is what
		// the scan of each iteration writes, errors, other forms and marks included.
		{ "a body of values", "array_declare_text(aT;2)\naT{1}:=\"a<\"\naT{2}:=\"b\"\nweb_tags_process(\"<!--#QzLOOP aT--><tr a=1><!--#QzVAR aT--> <!--QzVAR aT{aT}-->|<!--#QzHTMLVAR aT{aT}  -->|<!-- c --><!--#QzTEXT aT{aT}--></tr><!--#QzENDLOOP-->.\";$o)",
			{ "$o=<tr a=1>1 a&lt;|a<|<!-- c -->a&lt;</tr><tr a=1>2 b|b|<!-- c -->b</tr>." } },
		{ "a body whose value fails", "array_declare_text(aT;2)\narray_declare_long(aL;9)\naL:=7\nweb_tags_process(\"<!--#QzLOOP aT-->[<!--#QzVAR aT{aL}-->|<!--#QzVAR aT-->]<!--#QzENDLOOP-->\";$o)",
			{ "$o=[&lt;!--#QzVAR aT{aL}--&gt; : Error 53|1][&lt;!--#QzVAR aT{aL}--&gt; : Error 53|2]" } },
		{ "a body with an empty value tag", "array_declare_text(aT;2)\nweb_tags_process(\"<!--#QzLOOP aT-->[<!--#QzVAR aT--><!--#QzVAR -->x<!--#QzVAR aT-->]<!--#QzENDLOOP-->\";$o)", { "$o=[1x2][2x2]" } },
		{ "a body with an unterminated value tag", "array_declare_text(aT;2)\nweb_tags_process(\"<!--#QzLOOP aT-->[<!--#QzVAR aT--><!--#QzVAR aT]<!--#QzENDLOOP-->\";$o)", { "$o=&lt;!--#QzVAR  ... : A tag is not closed: --&gt; is missing.[1&lt;!--#QzVAR  ... : A tag is not closed: --&gt; is missing.<!--#QzVAR aT][2&lt;!--#QzVAR  ... : A tag is not closed: --&gt; is missing.<!--#QzVAR aT]" } },
		{ "a loop over a local array of the page", "web_tags_process(\"<!--#QzCODE array_declare_long($a;3)--><!--#QzLOOP $a--><!--#QzVAR $a--><!--#QzENDLOOP-->\";$o)", { "$o=123" } },
		{ "a loop over a boolean", "vI:=0\nweb_tags_process(\"<!--#QzLOOP (vI<3)--><!--#QzEVAL vI:=vI+1--><!--#QzVAR vI--><!--#QzENDLOOP-->\";$o)", { "$o=123" } },
		{ "a condition around a loop", "vI:=0\nweb_tags_process(\"<!--#QzIF (1=2)-->n<!--#QzELSE--><!--#QzLOOP (vI<2)-->y<!--#QzEVAL vI:=vI+1--><!--#QzENDLOOP--><!--#QzENDIF-->.\";$o)", { "$o=yy." } },
		// Blocks nest at most 256 deep: deeper fails the run instead of the process's stack.
		{ "blocks nested too deep", "$t:=\"\"\nFor ($i;1;300)\n$t:=\"<!--#QzIF (1=1)-->\"+$t+\"<!--#QzENDIF-->\"\nEnd for\n$o:=\"kept\"\nweb_tags_process($t+\"x\";$o)\n$ok:=OK", { "$o=kept", "$ok=0" } },
		{ "blocks nested within the bound", "$t:=\"\"\nFor ($i;1;100)\n$t:=\"<!--#QzIF (1=1)-->\"+$t+\"<!--#QzENDIF-->\"\nEnd for\nweb_tags_process($t+\"x\";$o)\n$ok:=OK", { "$o=x", "$ok=1" } },
		{ "an unclosed loop", "web_tags_process(\"a<!--#QzLOOP x-->b<!--#QzVAR 1-->\";$o)", { "$o=a&lt;!--QzLOOP x--&gt; : A block is not closed: QzENDLOOP is missing.b1" } },
	};
	RunMethodCases(cases);
}

TEST(WebTagsCommands, PassesKeepWhatTagsWrote)
{
	const std::vector<MethodCase> cases = {
		// A value holding tags is written as it is: no later pass runs it.
		{ "a stored tag is not run", "vV:=\"<!--#QzVAR 1+1-->\"\nweb_tags_process(\"<!--#QzHTMLVAR vV-->\";$o)", { "$o=<!--#QzVAR 1+1-->" } },
		{ "stored code is not run", "vV:=\"<!--#QzCODE vZ:=1-->\"\nweb_tags_process(\"<!--#QzHTML vV--><!--#QzVAR value_is_undefined(vZ)-->\";$o)", { "$o=<!--#QzCODE vZ:=1-->1" } },
		// The page's own text that a pass left unprocessed is still done in the next.
		{ "the page's rest is processed in the next pass", "web_tags_process(\"<!--#QzVAR 1--><!--#QzVAR -->x<!--#QzVAR 2-->\";$o)", { "$o=1x2" } },
		// A value that writes nothing joins the text around it into a tag of the next pass.
		{ "a tag joined in a pass runs in the next", "vE:=\"\"\nweb_tags_process(\"<!--#Qz<!--#QzVAR vE-->VAR 1+1-->\";$o)", { "$o=2" } },
	};
	RunMethodCases(cases);
}

// The legacy conversions: texts kept as they are in Unicode mode; Mac bytes through the
// 'ISO ' tables when the web character set is ISO-8859-1.
TEST(WebTagsCommands, LegacyWebCharSetConversions)
{
	const std::string method = "$e:=text_from_character_code(233)\n$u:=text_mac_to_web_charset($e)\nweb_option_set(17;\"ISO-8859-1\")\n$a:=text_mac_to_web_charset($e)\n$b:=text_web_charset_to_mac($a)\n$same:=($b=$e)";
	std::string unicode = "\n" + qztest::RunMethod(method);
	EXPECT_NE(unicode.find("\n$a=\xC3\xA9\n"), std::string::npos) << unicode;
	// In Mac mode code 233 is the Mac byte E9, "È": kept while the web set is UTF-8; through
	// the table the ISO byte C8 of "È", which read as Mac Roman is "»"; and back.
	std::string mac = "\n" + qztest::RunMethod(method, {}, "--mac");
	EXPECT_NE(mac.find("\n$u=\xC3\x88\n"), std::string::npos) << mac;
	EXPECT_NE(mac.find("\n$a=\xC2\xBB\n"), std::string::npos) << mac;
	EXPECT_NE(mac.find("\n$same=True\n"), std::string::npos) << mac;
}
