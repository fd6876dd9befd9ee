// The SAX commands from outside: documents written by methods read back by xmllint, events
// read by sax_event_next compared with what python3's xml.sax reports for the same fixture
// documents (tests/fixtures/sax), the edge cases of both, and the XML options of a SAX
// document.

#include "language/commands/MethodRun.h"
#include "language/commands/ShippedCatalogTest.h"
#include "values/LanguageArray.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Substitutes every occurrence and resumes the search behind the inserted text, so a replacement
// that itself contains the searched text is not expanded again: a folder path holding "DIR" goes
// in once and the loop still ends. The searched text must not be empty, since an empty one is
// found at every position.
std::string Replace(std::string inText, const std::string& inFrom, const std::string& inTo)
{
	for (size_t at = inText.find(inFrom); at != std::string::npos; at = inText.find(inFrom, at + inTo.size()))
		inText.replace(at, inFrom.size(), inTo);
	return inText;
}

// A method writing DIR/NAME (DIR in the text stands for the folder), run; answers its output.
std::string RunInFolder(const qztest::TempFolder& inFolder, const std::string& inMethod)
{
	// The line feed put in front lets a search for "\n$ok=1\n" also match when that line is the
	// first of the output. Every "DIR" in the method text is replaced, so a method may not use
	// these letters for anything else.
	return "\n" + qztest::RunMethod(Replace(inMethod, "DIR", inFolder.GetPath().string()));
}

// Answers the output alone, which the tests append to a failure message; where the exit status
// counts they call RunTool themselves.
std::string Xmllint(const std::string& inArguments)
{
	return qztest::RunTool("xmllint", inArguments).fOutput;
}

// What xmllint --xpath gives for the expression, without its final line feed.
std::string XPath(const std::string& inPath, const std::string& inExpression)
{
	// Expression and path are both quoted for the shell, since expressions such as
	// string(//item/@k) hold parentheses that it would otherwise interpret.
	std::string value = qztest::RunCommand("xmllint --xpath " + Quote(inExpression) + " " + Quote(inPath)).fOutput;
	// Just one line feed is taken off, so a value that ends in line feeds of its own keeps them.
	if (!value.empty() && value.back() == '\n')
		value.pop_back();
	return value;
}

} // namespace

// Checks one written document in three ways: xmllint must accept it, its bytes must have the
// expected layout, and the values parsed back must equal what the method passed in.
TEST(XMLSaxCommands, WrittenDocumentReadByXmllint)
{
	qztest::TempFolder folder("qz-sax-write");
	const std::string path = folder.Path("w.xml");
	// The method leaves deep, list and root open so that document_close has to end them. Option 1
	// is set to 2 just before the raw element, which makes the text "<i>bold</i>" go out as
	// markup. $ok is taken before the close and so tells of the last sax_element_open.
	const std::string method = R"(
$d:=document_create("DIR/w.xml")
sax_document_start($d;"UTF-8";boolean_true)
sax_processing_instruction_write($d;"render mode=\"list\"")
sax_element_open($d;"root";"a";"x & y < z > \" '";"b";"plain")
sax_comment_write($d;"first child next")
sax_element_open($d;"list";"n";"1";"m";"two")
sax_element_open($d;"item";"k";1.5;"q";-2;"e";"<&>")
sax_characters_write($d;"a<b & \"c\"";*)
sax_element_close($d)
sax_element_open($d;"empty";"z";"0")
sax_element_close($d)
xml_options_set($d;1;2)
sax_element_open($d;"raw")
sax_characters_write($d;"<i>bold</i>")
sax_element_close($d)
sax_element_open($d;"cdata")
sax_cdata_write($d;"if a<b && c>d")
sax_element_close($d)
sax_element_open($d;"deep")
$ok:=OK
document_close($d)
)";
	std::string output = RunInFolder(folder, method);
	EXPECT_NE(output.find("\n$ok=1\n"), std::string::npos) << output;
	// A raised error shows in the output as a line starting with "<>err=", so its absence means
	// that no command of the method failed with an error.
	EXPECT_EQ(output.find("<>err="), std::string::npos) << output;

	// An assertion that ends the test: the byte and value checks below mean little for a file that
	// does not parse.
	ASSERT_EQ(qztest::RunTool("xmllint", "--noout " + Quote(path)).fStatus, 0) << Xmllint("--noout " + Quote(path));
	const std::string bytes = qztest::ReadFile(path);
	// The text stops after "<root " because root's attributes are compared as parsed values
	// further down, whatever form their escapes take. The standalone="yes" comes from the
	// boolean_true given to sax_document_start.
	const std::string head = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<?render mode=\"list\"?>\r\n<root ";
	// substr shortens itself to what is there, so a file that is too short fails the comparison
	// instead of throwing. In the lines expected below, a comment sits one level deeper than an
	// element opened at the same place: directly under root the comment has six spaces and list
	// has three.
	EXPECT_EQ(bytes.substr(0, head.size()), head) << bytes;
	// Every line ends with CR LF.
	for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
		ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a bare line feed at " << at << ":\n" << bytes;
	// Three spaces a level; the elements left open are closed innermost first.
	for (const char* line : { "\r\n      <!--first child next-->\r\n", "\r\n   <list n=\"1\" m=\"two\">\r\n", "\r\n      <item k=\"1.5\" q=\"-2\" e=\"&lt;&amp;&gt;\">a&lt;b &amp; &quot;c&quot;</item>\r\n",
		     "\r\n      <empty z=\"0\"/>\r\n", "\r\n      <raw><i>bold</i></raw>\r\n", "\r\n      <cdata><![CDATA[if a<b && c>d]]></cdata>\r\n", "\r\n      <deep/>\r\n   </list>\r\n</root>\r\n" })
		EXPECT_NE(bytes.find(line), std::string::npos) << line << "\nin:\n" << bytes;

	// These are the strings after the parser has undone the escaping, so they equal the method's
	// arguments. count(//raw/i) being 1 shows that the unescaped text became an element rather
	// than characters.
	const std::vector<std::pair<std::string, std::string>> values = {
		{ "string(/root/@a)", "x & y < z > \" '" },
		{ "string(/root/@b)", "plain" },
		{ "string(//item/@k)", "1.5" },
		{ "string(//item/@e)", "<&>" },
		{ "string(//item)", "a<b & \"c\"" },
		{ "string(//cdata)", "if a<b && c>d" },
		{ "count(//raw/i)", "1" },
	};
	for (const auto& [xpath, expected] : values)
		EXPECT_EQ(XPath(path, xpath), expected) << xpath;
}

// Runs a table of short methods, each on a fresh c.xml, and compares lines of the output and then
// the body of the file. A case without output lines is judged by its file alone.
TEST(XMLSaxCommands, WriterEdgeCases)
{
	qztest::TempFolder folder("qz-sax-writer-cases");
	// fName also steers the loop below, which picks out two cases by their names; renaming one of
	// them means changing the comparison there too.
	struct WriterCase {
		const char* fName;
		std::string fMethod; // writes DIR/c.xml
		std::vector<std::string> fLines; // of the output
		std::string fFile; // the file's bytes after the byte order mark and declaration line
	};
	const std::string create = "$d:=document_create(\"DIR/c.xml\")\n";
	// Stands for a file with no bytes at all. An empty fFile is something else: it still demands
	// the byte order mark and the declaration, with nothing after them.
	const std::string kNothingWritten = "(nothing)";
	// Several rows prove a refusal by what is written afterwards. With the options 4;2;1;3 the
	// pair 4;2 would turn indentation off, but 1;3 is refused, and <b/> still comes out on its own
	// line behind three spaces, so the first pair had no effect either. In the escaping row the
	// same "<&>" is escaped by default and, once option 1 is 2, still escaped when the call ends
	// in *, while "<b/>" without the * goes out raw.
	const std::vector<WriterCase> cases = {
		{ "a start tag closed at once ends with />, its attributes kept", create + "sax_element_open($d;\"a\";\"x\";\"1\")\nsax_element_close($d)\ndocument_close($d)", {}, "<a x=\"1\"/>\r\n" },
		{ "without indentation no line break and no indentation", create + "sax_document_start($d;\"UTF-8\";boolean_false;boolean_false)\nsax_element_open($d;\"a\")\nsax_element_open($d;\"b\")\nsax_characters_write($d;\"t\")\nsax_element_close($d)\ndocument_close($d)", {}, "<a><b>t</b></a>" },
		{ "indentation off by the options writes the declaration's line break only", create + "xml_options_set($d;4;2)\nsax_element_open($d;\"a\")\nsax_element_open($d;\"b\")\ndocument_close($d)", {}, "<a><b/></a>" },
		{ "the options read back as set", create + "xml_options_set($d;1;2;4;2;5;2)\nxml_options_get($d;1;$s;4;$i;5;$u;6;$p)\ndocument_close($d)", { "$s=2", "$i=2", "$u=2", "$p=1" }, "" },
		{ "selector 8 is refused for a SAX document", create + "xml_options_set($d;8;1)\n$ok:=OK\nxml_options_get($d;8;$v)\ndocument_close($d)", { "<>err=-9919", "$ok=0" }, "" },
		{ "a bad value in the last pair applies none of the pairs", create + "xml_options_set($d;4;2;1;3)\n$e:=<>err\nsax_element_open($d;\"a\")\nsax_element_open($d;\"b\")\ndocument_close($d)", { "$e=-9919" }, "<a>\r\n   <b/>\r\n</a>\r\n" },
		{ "a trailing array without its values array writes no attribute", create + "array_declare_text($n;1)\n$n{1}:=\"a\"\nsax_element_open_with_arrays($d;\"e\";$n)\n$ok:=OK\ndocument_close($d)", { "$ok=1" }, "<e/>\r\n" },
		{ "an attribute name that is no XML name is refused", create + "sax_element_open($d;\"a\";\"x\\\"=\\\"y\";\"v\";\"k\";\"w\")\n$ok:=OK\ndocument_close($d)", { "<>err=-9918", "$ok=0" }, "<a/>\r\n" },
		{ "an element name that is no XML name writes nothing", create + "sax_element_open($d;\"1a\")\n$ok:=OK\nsax_element_close($d)\n$closed:=OK\ndocument_close($d)", { "<>err=-9918", "$ok=0", "$closed=0" }, "" },
		{ "an empty attribute name", create + "sax_element_open($d;\"a\";\"\";\"v\")\ndocument_close($d)", { "<>err=-9923", "OK=0" }, "<a/>\r\n" },
		{ "characters escaped by the string encoding, raw without it", create + "sax_element_open($d;\"a\")\nsax_characters_write($d;\"<&>\")\nxml_options_set($d;1;2)\nsax_characters_write($d;\"<b/>\")\nsax_characters_write($d;\"<&>\";*)\ndocument_close($d)", {}, "<a>&lt;&amp;&gt;<b/>&lt;&amp;&gt;</a>\r\n" },
		{ "a doctype and a comment at the top", create + "sax_doctype_write($d;\"a SYSTEM \\\"a.dtd\\\"\")\nsax_comment_write($d;\"c\")\nsax_element_open($d;\"a\")\ndocument_close($d)", {}, "<!DOCTYPE a SYSTEM \"a.dtd\">\r\n   <!--c-->\r\n<a/>\r\n" },
		{ "858 on a document already written to", create + "sax_element_open($d;\"a\")\nsax_document_start($d;\"UTF-8\")\n$e:=<>err\ndocument_close($d)", { "$e=-9921" }, "<a/>\r\n" },
		{ "858 with an encoding the library cannot write", create + "sax_document_start($d;\"NO-SUCH-CODE\")\n$e:=<>err\n$ok:=OK\ndocument_close($d)", { "$e=-9919", "$ok=0" }, kNothingWritten },
		{ "closing an element with none open fails without an error", create + "sax_element_close($d)\n$ok:=OK\ndocument_close($d)", { "$ok=0" }, "" },
		{ "a reference of no open document", "sax_element_open(?00:00:07?;\"a\")\n$ok:=OK", { "<>err=-9915", "$ok=0" }, "" },
		{ "a closed document's reference", create + "document_close($d)\nsax_element_open($d;\"a\")\n$ok:=OK\nxml_options_set($d;4;2)\n$e:=<>err", { "<>err=-9915", "$ok=0", "$e=-9915" }, "" },
	};
	for (const WriterCase& c : cases) {
		// Removes the file of the case before, so that a case which writes nothing cannot pass on
		// old bytes. On the first round there is no file, which remove reports without throwing.
		fs::remove(folder.Path("c.xml"));
		std::string output = RunInFolder(folder, c.fMethod);
		// The line feeds on both sides make the whole line match: "$ok=1" is not found in
		// "$ok=10".
		for (const std::string& line : c.fLines)
			EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << c.fName << ": " << line << "\n" << output;
		// These two cases are about references that no longer or never named an open document, so
		// only their output is checked. fName is a char pointer; building a std::string makes this
		// compare the text and not the address.
		if (c.fName == std::string("a reference of no open document") || c.fName == std::string("a closed document's reference"))
			continue;
		const std::string bytes = qztest::ReadFile(folder.Path("c.xml"));
		// Has to come before the declaration check, which an empty file would fail, ending the
		// test and with it the remaining cases.
		if (c.fFile == kNothingWritten) {
			EXPECT_EQ(bytes, "") << c.fName;
			continue;
		}
		// The declaration has no standalone part, neither when the method never calls
		// sax_document_start nor when it passes boolean_false, so one text serves all the cases
		// that get here.
		const std::string declaration = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
		ASSERT_EQ(bytes.substr(0, declaration.size()), declaration) << c.fName << "\n" << bytes;
		size_t body = declaration.size();
		// The line break after the declaration depends on the indentation setting, so it is
		// skipped where present and fFile starts with what follows it.
		if (bytes.compare(body, 2, "\r\n") == 0)
			body += 2;
		EXPECT_EQ(bytes.substr(body), c.fFile) << c.fName;
	}
}

// Passes attributes to sax_element_open_with_arrays as a pair of arrays, as single names and
// values, as a mixture of both, and not at all.
TEST(XMLSaxCommands, ElementWithArraysAndPairsFromAMethod)
{
	qztest::TempFolder folder("qz-sax-921-method");
	const std::string path = folder.Path("m.xml");
	// Nesting decides the paths used below: pairs opens inside root and mixed inside pairs. The
	// single close ends mixed, so none becomes a child of pairs. Each $okN is read right after its
	// own call, before the next command can change OK.
	const std::string method = R"(
array_declare_text($n;2)
$n{1}:="a"
$n{2}:="b"
array_declare_text($v;2)
$v{1}:="1"
$v{2}:="x & \"y\""
$d:=document_create("DIR/m.xml")
sax_element_open_with_arrays($d;"root";$n;$v)
$ok1:=OK
sax_element_open_with_arrays($d;"pairs";"p";"<p>";"q";2)
$ok2:=OK
sax_element_open_with_arrays($d;"mixed";"c";"3";$n;$v;"d";"4")
$ok3:=OK
sax_element_close($d)
sax_element_open_with_arrays($d;"none")
$ok4:=OK
document_close($d)
)";
	const std::string output = RunInFolder(folder, method);
	for (const char* line : { "$ok1=1", "$ok2=1", "$ok3=1", "$ok4=1" })
		EXPECT_NE(output.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << output;
	EXPECT_EQ(output.find("<>err="), std::string::npos) << output;
	ASSERT_EQ(qztest::RunTool("xmllint", "--noout " + Quote(path)).fStatus, 0) << qztest::ReadFile(path);
	// mixed has four attributes: c and d from the single pairs, and a and b from the arrays
	// between them. The count would reveal one lost or written twice, and for none it shows that
	// no attribute was left over from earlier calls.
	const std::vector<std::pair<std::string, std::string>> values = {
		{ "string(/root/@a)", "1" },
		{ "string(/root/@b)", "x & \"y\"" },
		{ "string(/root/pairs/@p)", "<p>" },
		{ "string(/root/pairs/@q)", "2" },
		{ "string(//mixed/@c)", "3" },
		{ "string(//mixed/@b)", "x & \"y\"" },
		{ "string(//mixed/@d)", "4" },
		{ "count(//mixed/@*)", "4" },
		{ "count(/root/pairs/none/@*)", "0" },
	};
	for (const auto& [xpath, expected] : values)
		EXPECT_EQ(XPath(path, xpath), expected) << xpath << "\n" << qztest::ReadFile(path);
}

// Checks the encoding at two levels: the first bytes on disk, then the accented text and attribute
// as xmllint decodes them.
TEST(XMLSaxCommands, UTF16DocumentReadByXmllint)
{
	qztest::TempFolder folder("qz-sax-utf16");
	const std::string path = folder.Path("u.xml");
	RunInFolder(folder, "$d:=document_create(\"DIR/u.xml\")\nsax_document_start($d;\"UTF-16\")\nsax_element_open($d;\"mot\";\"sens\";\"\u00e9t\u00e9\")\nsax_characters_write($d;\"\u00e2me & c\u0153ur\")\ndocument_close($d)");
	const std::string bytes = qztest::ReadFile(path);
	// Four bytes are needed for the comparison of the byte order mark and the first character.
	ASSERT_GE(bytes.size(), 4u);
	// Little-endian order: the mark FF FE, then "<" as 3C 00. The length 4 has to be given because
	// the last byte is zero, where a string built from the bare literal would stop.
	EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
	EXPECT_EQ(qztest::RunTool("xmllint", "--noout " + Quote(path)).fStatus, 0) << Xmllint("--noout " + Quote(path));
	EXPECT_EQ(XPath(path, "string(/mot)"), "\u00e2me & c\u0153ur");
	EXPECT_EQ(XPath(path, "string(/mot/@sens)"), "\u00e9t\u00e9");
}

namespace {

// The events of a document as tokens: S:prefix:name a=v..., E:prefix:name, T:text (character
// data and CDATA, line feeds as "~", neighbours merged), P:target:data; each after a "|".
std::string MergeTexts(const std::string& inTokens)
{
	// Two parsers may cut the same run of characters at different places, so both token lists pass
	// through here before they are compared: "|T:ab|T:c|E::x" becomes "|T:abc|E::x".
	std::string merged;
	bool lastText = false;
	size_t start = 0;
	while (start < inTokens.size()) {
		// start is on the bar that opens the token, so the search for the next bar begins one
		// further on. Without the + 1 it would find the same bar and the loop would not advance.
		size_t end = inTokens.find('|', start + 1);
		std::string token = inTokens.substr(start, end == std::string::npos ? std::string::npos : end - start);
		bool text = token.rfind("|T:", 0) == 0;
		// When the token before was text too, the three characters "|T:" are dropped and the rest
		// joins the text already there.
		merged += text && lastText ? token.substr(3) : token;
		lastText = text;
		start = end == std::string::npos ? inTokens.size() : end;
	}
	return merged;
}

// The reference side of the comparison. xml.sax leaves namespace processing off by default, so
// names arrive as written and split cuts them at the first colon; a name without one gets an empty
// prefix. Attributes are given by their local part alone. A ContentHandler is told of no comments
// and gets CDATA as ordinary characters, which is why the token format has neither.
const char* const kPythonEvents = R"(
import sys, xml.sax
class H(xml.sax.ContentHandler):
    def __init__(self):
        self.out = []
    def split(self, q):
        return q.split(':', 1) if ':' in q else ['', q]
    def startElement(self, name, attrs):
        p, l = self.split(name)
        self.out.append('S:%s:%s' % (p, l) + ''.join(' %s=%s' % (self.split(a)[1], attrs[a]) for a in attrs.getNames()))
    def endElement(self, name):
        p, l = self.split(name)
        self.out.append('E:%s:%s' % (p, l))
    def characters(self, text):
        self.out.append('T:' + text.replace('\n', '~'))
    def processingInstruction(self, target, data):
        self.out.append('P:%s:%s' % (target, data))
h = H()
xml.sax.parse(sys.argv[1], h)
sys.stdout.write(''.join('|' + t for t in h.out))
)";

// Builds the same tokens from sax_event_next: <mot genre="f">école</mot> gives "|S::mot
// genre=f|T:école|E::mot". Events with no branch, such as 1 and 2, add nothing. Event 9 ends the
// loop, and the limit on $n ends it should 9 not come. The arrays are declared anew for each start
// tag, and line feeds become "~" because LineOf reads a value from a single line.
const char* const kEventLoop = R"(
$d:=document_open("PATH")
$out:=""
$k:=0
$n:=0
$name:=""
$prefix:=""
While (($k#9) & ($n<100000))
  $k:=sax_event_next($d)
  $n:=$n+1
  Case of
  : ($k=4)
    array_declare_text($an;0)
    array_declare_text($av;0)
    sax_element_start_get($d;$name;$prefix;$an;$av)
    $tok:="S:"+$prefix+":"+$name
    For ($i;1;array_size($an))
      $tok:=$tok+" "+$an{$i}+"="+$av{$i}
    End for
    $out:=$out+"|"+$tok
  : ($k=5)
    sax_element_start_get($d;$name;$prefix)
    $out:=$out+"|E:"+$prefix+":"+$name
  : (($k=6) | ($k=7))
    $t:=""
    If ($k=6)
      sax_characters_get($d;$t)
    Else
      sax_cdata_get($d;$t)
    End if
    $out:=$out+"|T:"+text_replace($t;text_from_character_code(10);"~")
  : ($k=3)
    $pt:=""
    $pd:=""
    sax_processing_instruction_get($d;$pt;$pd)
    $out:=$out+"|P:"+$pt+":"+$pd
  End case
End while
$ok:=OK
document_close($d)
)";

// Answers what follows the prefix on the first line that begins with it. The output must start
// with a line feed for its first line to count. In "\n$ok=1\n" with the prefix "$ok=", at is 0 and
// end is 6, so one character from position 5 is taken: "1". A missing line and an empty value both
// give an empty string.
std::string LineOf(const std::string& inOutput, const std::string& inPrefix)
{
	size_t at = inOutput.find("\n" + inPrefix);
	if (at == std::string::npos)
		return std::string();
	size_t end = inOutput.find('\n', at + 1);
	return inOutput.substr(at + 1 + inPrefix.size(), end == std::string::npos ? std::string::npos : end - at - 1 - inPrefix.size());
}

} // namespace

// Runs the Python script and the event loop over the same document and expects equal token lists,
// for four fixture files and one UTF-16 document.
TEST(XMLSaxCommands, EventsAsPythonReportsThem)
{
	qztest::TempFolder folder("qz-sax-read");
	// The stream is a temporary, so it is flushed and closed at the end of this statement, before
	// python3 reads the script.
	std::ofstream(folder.Path("events.py")) << kPythonEvents;
	// A UTF-16 document, made here: the fixture folders hold only UTF-8 texts.
	const std::u16string utf16 = u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<mots langue=\"fr\"><mot genre=\"f\">\u00e9cole</mot><mot>\u00e2me</mot></mots>\n";
	std::string bytes;
	// Writes the low byte of each unit first, whatever the byte order of the machine. The leading
	// U+FEFF thus becomes FF FE, the mark that tells a parser of little-endian UTF-16.
	for (char16_t unit : utf16) {
		bytes += char(unit & 0xFF);
		bytes += char(unit >> 8);
	}
	qztest::WriteFile(folder.Path("utf16.xml"), bytes);
	for (const char* name : { "catalog.xml", "prefixes.xml", "empties.xml", "long.xml", "utf16.xml" }) {
		const std::string path = name == std::string("utf16.xml") ? folder.Path(name) : (fs::path(QZ_FIXTURES_DIR) / "sax" / name).string();
		qztest::CommandResult python = qztest::RunCommand("python3 " + Quote(folder.Path("events.py")) + " " + Quote(path));
		ASSERT_EQ(python.fStatus, 0) << name;
		// LineOf gives an empty string when there is no $out line, and two empty lists would
		// compare equal; this rules that out.
		ASSERT_FALSE(python.fOutput.empty()) << name;
		// The text uses PATH for a whole path instead of DIR, so RunInFolder does not fit and the
		// leading line feed that LineOf needs is added here.
		std::string output = "\n" + qztest::RunMethod(Replace(kEventLoop, "PATH", path));
		EXPECT_EQ(LineOf(output, "$ok="), "1") << name << output;
		EXPECT_EQ(MergeTexts(LineOf(output, "$out=")), MergeTexts(python.fOutput)) << name;
	}
}

// Reads small documents made in the folder, and checks the event numbers, the values fetched and
// the errors.
TEST(XMLSaxCommands, ReadingEdgeCases)
{
	qztest::TempFolder folder("qz-sax-read-cases");
	qztest::WriteFile(folder.Path("empty.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><r/>");
	// Comment, CDATA and text follow one another directly, so the events after the start tag are
	// 2, 7 and 6 with nothing between them.
	qztest::WriteFile(folder.Path("comment.xml"), "<r><!--note--><![CDATA[cd]]>text</r>");
	qztest::WriteFile(folder.Path("bad.xml"), "<r><a>one</b></r>");
	qztest::WriteFile(folder.Path("secret.txt"), "TOP-SECRET-CONTENT");
	// The entity x refers to the text file written just above, so that file's content in the
	// output shows whether the reader opened it.
	qztest::WriteFile(folder.Path("external.xml"), "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + folder.Path("secret.txt") + "\">]>\n<r>before &x; after</r>");
	const std::string open = "$d:=document_open(\"DIR/";
	struct ReadCase {
		const char* fName;
		std::string fMethod;
		std::vector<std::string> fLines;
		// The default lets the rows that forbid nothing leave this list out.
		std::vector<std::string> fAbsent = {};
	};
	// In the ill-formed document "11101" is one OK for each call: 1 for the start of r, the start
	// of a and the text "one", 0 for the wrong end tag, and 1 for the final 9. The loop gets past
	// the failure because $k still holds 6. In "before  after" both spaces around the entity
	// remain and nothing stands between them. The last row sets option 7 on a separate document,
	// $o, before the SAX document is opened, and it applies there all the same.
	const std::vector<ReadCase> cases = {
		{ "a declaration and an empty root: 1 4 5 9, then 9 with success", open + "empty.xml\")\n$a:=sax_event_next($d)\n$ver:=\"\"\n$alone:=boolean_false\nsax_declaration_get($d;$enc;$ver;$alone)\n$b:=sax_event_next($d)\n$c:=sax_event_next($d)\n$e:=sax_event_next($d)\n$f:=sax_event_next($d)\n$ok:=OK",
			{ "$a=1", "$enc=UTF-8", "$ver=1.0", "$alone=True", "$b=4", "$c=5", "$e=9", "$f=9", "$ok=1" } },
		{ "an end of element read by the start-of-element command", open + "empty.xml\")\n$a:=sax_event_next($d)\n$b:=sax_event_next($d)\n$c:=sax_event_next($d)\n$n:=\"\"\n$p:=\"x\"\n$t:=\"x\"\nsax_element_start_get($d;$n;$p;$t)", { "$c=5", "$n=r", "$p=", "$t=" } },
		{ "the characters command skips a comment, then finds none", open + "comment.xml\")\n$a:=sax_event_next($d)\n$b:=sax_event_next($d)\n$t:=\"\"\nsax_characters_get($d;$t)\n$ok:=OK\nsax_characters_get($d;$t)\n$e:=<>err\n$fail:=OK",
			{ "$a=4", "$b=2", "$t=", "$ok=0", "$e=-9920", "$fail=0" } },
		{ "CDATA and text are separate events", open + "comment.xml\")\n$a:=sax_event_next($d)\n$b:=sax_event_next($d)\n$c:=sax_event_next($d)\n$t:=\"\"\nsax_cdata_get($d;$t)\n$e:=sax_event_next($d)\n$u:=\"\"\nsax_characters_get($d;$u)",
			{ "$c=7", "$t=cd", "$e=6", "$u=text" } },
		// The failing call's line ends at its error: its 9 is not assigned, the next call's is.
		{ "an ill-formed document ends with the fatal error and success false, then 9", open + "bad.xml\")\n$k:=0\n$n:=0\n$seen:=\"\"\nWhile (($k#9) & ($n<50))\n$k:=sax_event_next($d)\n$seen:=$seen+value_to_text(OK)\n$n:=$n+1\nEnd while\n$e:=<>err",
			{ "$k=9", "$seen=11101", "$e=-9934" } },
		{ "a reference of no open document", "$k:=sax_event_next(?00:00:09?)\n$ok:=OK\nsax_characters_get(?00:00:09?;$t)", { "$ok=0", "<>err=-9915" } },
		{ "an external entity reads no file", open + "external.xml\")\n$all:=\"\"\n$k:=0\n$n:=0\nWhile (($k#9) & ($n<50))\n$k:=sax_event_next($d)\n$n:=$n+1\nIf ($k=6)\n$t:=\"\"\nsax_characters_get($d;$t)\n$all:=$all+$t\nEnd if\nEnd while",
			{ "$k=9", "$all=before  after" }, { "TOP-SECRET-CONTENT" } },
		{ "the process's permission reads it", "$o:=xml_root_create(\"o\")\nxml_options_set($o;7;1)\n" + open + "external.xml\")\n$all:=\"\"\n$k:=0\n$n:=0\nWhile (($k#9) & ($n<50))\n$k:=sax_event_next($d)\n$n:=$n+1\nIf ($k=6)\n$t:=\"\"\nsax_characters_get($d;$t)\n$all:=$all+$t\nEnd if\nEnd while",
			{ "$all=before TOP-SECRET-CONTENT after" } },
	};
	for (const ReadCase& c : cases) {
		std::string output = RunInFolder(folder, c.fMethod);
		for (const std::string& line : c.fLines)
			EXPECT_NE(output.find("\n" + line + "\n"), std::string::npos) << c.fName << ": " << line << "\n" << output;
		// Looks through the whole output and not just $all, so the text may not turn up in any
		// other variable or message either.
		for (const std::string& absent : c.fAbsent)
			EXPECT_EQ(output.find(absent), std::string::npos) << c.fName << ": " << absent << "\n" << output;
	}
}

namespace {

// Command 921 called with hand-made call blocks: names arrays longer than their values and
// names that are no XML names.
class SaxArrayBodies : public ShippedCatalogTest {
protected:
	// Builds a text array under the given variable name and answers that variable, ready for use
	// as a parameter in a call block.
	LanguageValue& TextArray(const std::string& inName, const std::vector<std::string>& inTexts)
	{
		LanguageValue array;
		// EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
		// a function that answers a reference.
		EXPECT_EQ(MakeLanguageArrayValue(array, lkUnicodeTextArray, 0, int32_t(inTexts.size())), kLvOK);
		for (size_t i = 0; i < inTexts.size(); ++i) {
			ulmo::VString text;
			text.FromUTF8(inTexts[i]);
			// The elements of a language array count from 1, hence i + 1.
			SetTextArrayElement(array, int32_t(i + 1), text);
		}
		LanguageValue& reference = Var(inName, array);
		// The local value is cleared by hand once Var has been given it; the caller goes on with
		// the reference that Var answered.
		ClearLanguageValue(array);
		return reference;
	}

	// Creates the document, opens element "e" with the parameters after the name, closes the
	// document; answers its bytes after the declaration line and the errors raised.
	std::string Write(std::vector<LanguageValue*> inAttributes, std::vector<int32_t>& outErrors)
	{
		const std::string path = fFolder.Path("a.xml");
		Run(266, { &Text(path.c_str()) });
		// The reference is copied out of fResult before the next Run, as both 921 and 267 need it
		// as a parameter.
		const int32_t reference = CellGet<int32_t>(&fResult, kValueOffset);
		std::vector<LanguageValue*> parameters = { &Time(reference), &Text("e") };
		parameters.insert(parameters.end(), inAttributes.begin(), inAttributes.end());
		Run(921, parameters);
		// The errors are taken before 267 runs, so they include none from this closing of the
		// document.
		outErrors = TakeErrors();
		Run(267, { &Time(reference) });
		const std::string bytes = qztest::ReadFile(path);
		// The four characters "?>\r\n" end the declaration, hence body + 4. Without them the whole
		// content is answered, and the failed comparison shows it.
		const size_t body = bytes.find("?>\r\n");
		return body == std::string::npos ? bytes : bytes.substr(body + 4);
	}

	// Made anew for each test, as the fixture is. Within a test every Write uses the same a.xml,
	// one after the other.
	qztest::TempFolder fFolder{ "qz-sax-921" };
};

} // namespace

// Each Write replaces errors as well as the file, so every expectation concerns the call just
// before it.
TEST_F(SaxArrayBodies, AttributesFromPairsOfArraysAndOfValues)
{
	std::vector<int32_t> errors;
	EXPECT_EQ(Write({ &TextArray("n", { "a", "b" }), &TextArray("v", { "1", "<&\"" }), &Text("c"), &Text("3") }, errors), "<e a=\"1\" b=\"&lt;&amp;&quot;\" c=\"3\"/>\r\n");
	EXPECT_TRUE(errors.empty());

	// A names array longer than its values: what both hold is written, then -9922.
	EXPECT_EQ(Write({ &TextArray("n3", { "a", "b", "c" }), &TextArray("v2", { "1", "2" }) }, errors), "<e a=\"1\" b=\"2\"/>\r\n");
	// Comparing the whole vector demands exactly one error. The name c, which has no value to go
	// with it, is missing from the element, while a and b are still written.
	EXPECT_EQ(errors, std::vector<int32_t>{ -9922 });

	// A name in an array that is no XML name.
	EXPECT_EQ(Write({ &TextArray("bad", { "a b" }), &TextArray("bv", { "1" }) }, errors), "<e/>\r\n");
	// A refused attribute name costs the attribute but not the element: <e/> is written, unlike
	// with a refused element name, which writes nothing.
	EXPECT_EQ(errors, std::vector<int32_t>{ -9918 });
}
