// The XSLT commands from methods: files transformed by xslt_transform compared, after
// canonicalisation, with what xsltproc makes of the same fixtures (tests/fixtures/xslt),
// stylesheet parameters, the kept compiled stylesheets, BLOBs, the problems xslt_error_get
// reports, and what a stylesheet or a source may read from outside.

#include "language/commands/MethodRun.h"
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

// Absolute path of a fixture, for the calls that go to xsltproc and the file system directly; text
// of a method uses the FIX placeholder instead.
std::string Fixture(const std::string& inName)
{
	return (fs::path(QZ_FIXTURES_DIR) / "xslt" / inName).string();
}

// Replaces each occurrence from left to right and resumes after the inserted text, so a
// replacement that itself contains inFrom is not replaced again. inFrom must not be empty, since
// an empty text is found at every position.
std::string Replace(std::string inText, const std::string& inFrom, const std::string& inTo)
{
	for (size_t at = inText.find(inFrom); at != std::string::npos; at = inText.find(inFrom, at + inTo.size()))
		inText.replace(at, inFrom.size(), inTo);
	return inText;
}

// The method with DIR standing for the folder and FIX for the fixtures, run; its output.
std::string RunIn(const qztest::TempFolder& inFolder, const std::string& inMethod)
{
	// The newline put in front lets Has find a value on the very first line of the output, as it
	// looks for a line between two newlines.
	return "\n" + qztest::RunMethod(Replace(Replace(inMethod, "DIR", inFolder.GetPath().string()), "FIX", (fs::path(QZ_FIXTURES_DIR) / "xslt").string()));
}

// The same with a catch method that notes whether error -43 was raised (as "<>saw43=1").
std::string RunNotingMissingFiles(const qztest::TempFolder& inFolder, const std::string& inMethod)
{
	// The stream is a temporary, closed at the end of the statement, so the file is complete
	// before the run reads it. The catch method is installed by the first line, ahead of the
	// commands under test.
	std::ofstream(inFolder.Path("m.qz")) << "error_method_set(\"Catch\")\n" << Replace(Replace(inMethod, "DIR", inFolder.GetPath().string()), "FIX", (fs::path(QZ_FIXTURES_DIR) / "xslt").string()) << "\n";
	// Only -43 sets the variable, so an error of another number leaves no saw43 line.
	std::ofstream(inFolder.Path("catch.qz")) << "If (Error=-43)\n<>saw43:=1\nEnd if\n";
	return "\n" + qztest::RunQzlang("run --method Catch=" + Quote(inFolder.Path("catch.qz")) + " " + Quote(inFolder.Path("m.qz")));
}

// Matches a whole line: "$ok=1" is not found in "$ok=10". The output therefore has to begin with a
// newline, as RunIn and RunNotingMissingFiles see to.
bool Has(const std::string& inOutput, const std::string& inLine)
{
	return inOutput.find("\n" + inLine + "\n") != std::string::npos;
}

// Canonical XML evens out differences that carry no meaning, such as attribute order or the form
// of empty elements, so two serialisers can be compared as text. Error output is joined in, so a
// file that cannot be parsed yields xmllint's complaint, which then appears in the failed
// comparison.
std::string Canonical(const std::string& inPath)
{
	qztest::CommandResult result = qztest::RunCommand("xmllint --c14n " + Quote(inPath) + " 2>&1");
	return result.fOutput;
}

// xsltproc's result, canonicalised.
std::string Expected(const qztest::TempFolder& inFolder, const std::string& inStylesheet, const std::string& inSource, const std::string& inOptions = "")
{
	// Each call in a folder overwrites the same expected.xml, which is why the text is returned
	// and not the path. inOptions goes into the command unquoted, so it can hold several options.
	const std::string path = inFolder.Path("expected.xml");
	qztest::RunCommand("xsltproc " + inOptions + " -o " + Quote(path) + " " + Quote(inStylesheet) + " " + Quote(inSource));
	return Canonical(path);
}

} // namespace

// Each stylesheet runs over the one catalogue twice, through the command and through xsltproc, and
// the two results must agree once canonical.
TEST(XSLTCommands, FilesTransformedAsXsltprocDoes)
{
	qztest::TempFolder folder("qz-xslt-files");
	for (const char* name : { "identity.xsl", "sort.xsl", "keys.xsl", "modes.xsl", "numbers.xsl", "strings.xsl", "choose.xsl", "construct.xsl", "recurse.xsl", "params.xsl" }) {
		const std::string result = folder.Path("out.xml");
		// All the stylesheets write to out.xml; without the removal, a transformation that wrote
		// nothing would be judged by the result of the one before it.
		fs::remove(result);
		const std::string output = RunIn(folder, std::string("xslt_transform(\"FIX/catalog.xml\";\"FIX/") + name + "\";\"DIR/out.xml\")\n$ok:=OK");
		EXPECT_TRUE(Has(output, "$ok=1")) << name << output;
		ASSERT_TRUE(fs::exists(result)) << name << output;
		const std::string expected = Expected(folder, Fixture(name), Fixture("catalog.xml"));
		ASSERT_FALSE(expected.empty()) << name;
		EXPECT_EQ(Canonical(result), expected) << name;
	}
}

// The first transformation runs with lang alone, the second with lang replaced and min added, all
// in one process.
TEST(XSLTCommands, ParametersStayForLaterTransformations)
{
	qztest::TempFolder folder("qz-xslt-params");
	// Parameter values are XPath expressions, hence the inner quotes: 'fr' is a string, while 20
	// is a number and a bare fr would select elements of that name.
	const std::string method = R"(
xslt_parameter_set("lang";"'fr'")
$p:=OK
xslt_transform("FIX/catalog.xml";"FIX/params.xsl";"DIR/one.xml")
xslt_parameter_set("min";"20")
xslt_parameter_set("lang";"'en'")
xslt_transform("FIX/catalog.xml";"FIX/params.xsl";"DIR/two.xml")
$ok:=OK
)";
	const std::string output = RunIn(folder, method);
	EXPECT_TRUE(Has(output, "$p=1")) << output;
	EXPECT_TRUE(Has(output, "$ok=1")) << output;
	// The shell takes off the double quotes, so xsltproc receives 'fr' with its single quotes, the
	// same expression the method sets.
	EXPECT_EQ(Canonical(folder.Path("one.xml")), Expected(folder, Fixture("params.xsl"), Fixture("catalog.xml"), "--param lang \"'fr'\""));
	// The first parameter set is still in force.
	EXPECT_EQ(Canonical(folder.Path("two.xml")), Expected(folder, Fixture("params.xsl"), Fixture("catalog.xml"), "--param lang \"'en'\" --param min 20"));
	// Guards the two comparisons above: if the parameters made no difference to this stylesheet,
	// both could succeed without showing anything about them.
	EXPECT_NE(Canonical(folder.Path("two.xml")), Canonical(folder.Path("one.xml")));
}

// Four calls on one stylesheet path: a and b before its content changes, c and d after. The fourth
// argument asks for the compiled stylesheet to be kept; d leaves it out, so it covers the call
// without keeping after kept ones.
TEST(XSLTCommands, AKeptStylesheetRewrittenInPlaceIsUsedAtTheNextCall)
{
	qztest::TempFolder folder("qz-xslt-keep");
	const std::string sheet = folder.Path("s.xsl");
	auto write = [&](const char* inElement) {
		std::ofstream(sheet) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><" << inElement << "/></xsl:template></xsl:stylesheet>\n";
	};
	write("first");
	// The method rewrites the stylesheet between two kept calls (a later modification time).
	std::ofstream(folder.Path("second.xsl")) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><second/></xsl:template></xsl:stylesheet>\n";
	// Both files are written within moments of each other and could carry equal times. Five
	// seconds between them make the replacement clearly later, even on a file system with coarse
	// time stamps.
	fs::last_write_time(folder.Path("second.xsl"), fs::last_write_time(sheet) + std::chrono::seconds(5));
	const std::string method = R"(
xslt_transform("FIX/catalog.xml";"DIR/s.xsl";"DIR/a.xml";boolean_true)
$a:=OK
xslt_transform("FIX/catalog.xml";"DIR/s.xsl";"DIR/b.xml";boolean_true)
$b:=OK
)";
	// The old sheet is moved away first, which frees the name s.xsl for the second one. All of it
	// happens within one run, because a new process would start with no kept stylesheet.
	std::string output = RunIn(folder, method + "document_move(\"DIR/s.xsl\";\"DIR/old.xsl\")\ndocument_move(\"DIR/second.xsl\";\"DIR/s.xsl\")\nxslt_transform(\"FIX/catalog.xml\";\"DIR/s.xsl\";\"DIR/c.xml\";boolean_true)\n$c:=OK\nxslt_transform(\"FIX/catalog.xml\";\"DIR/s.xsl\";\"DIR/d.xml\")\n$d:=OK");
	for (const char* line : { "$a=1", "$b=1", "$c=1", "$d=1" })
		EXPECT_TRUE(Has(output, line)) << line << output;
	EXPECT_NE(qztest::ReadFile(folder.Path("a.xml")).find("<first/>"), std::string::npos);
	EXPECT_NE(qztest::ReadFile(folder.Path("b.xml")).find("<first/>"), std::string::npos);
	// A stale compiled stylesheet would still succeed with OK at 1, so only the element written
	// tells which version was used.
	EXPECT_NE(qztest::ReadFile(folder.Path("c.xml")).find("<second/>"), std::string::npos) << qztest::ReadFile(folder.Path("c.xml"));
	EXPECT_NE(qztest::ReadFile(folder.Path("d.xml")).find("<second/>"), std::string::npos);
}

// Each case is one method run in a process of its own, with the output lines it must print and
// whether r.xml may exist afterwards.
TEST(XSLTCommands, BlobsKindsAndMissingFiles)
{
	qztest::TempFolder folder("qz-xslt-cases");
	// Neither the template nor the stylesheet element is closed, so parsing fails at the end of
	// the file.
	std::ofstream(folder.Path("broken.xsl")) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">\n";
	// Shared start of the cases on BLOBs: a small source in $src, the identity stylesheet in $xsl
	// and an empty $out.
	const std::string blobs = "blob_size_set($out;0)\nblob_write_text(\"<a><b>x</b></a>\";$src;3)\nblob_read_document(\"FIX/identity.xsl\";$xsl)\n";
	struct Case {
		const char* fName;
		std::string fMethod;
		// Lines that must all occur in the output, in any order; further lines are ignored.
		std::vector<std::string> fLines;
		bool fResultFile; // DIR/r.xml exists afterwards
	};
	// Two cases plant a value first so that a later empty one means something: $out holds "old"
	// before the failing transformation, so a size of 0 shows it was emptied, and $m holds "left"
	// before xslt_error_get, so "$m=" shows it was overwritten. The last case also fails once on
	// purpose, writing to x.xml, to have a problem for the success to clear.
	const std::vector<Case> cases = {
		{ "three BLOBs transform in memory", blobs + "xslt_transform($src;$xsl;$out)\n$ok:=OK\n$text:=blob_read_text($out;3)\n$has:=(text_find(\"<b>x</b>\";$text)>0)", { "$ok=1", "$has=True" }, false },
		{ "an ill-formed source in a BLOB gives an empty result and the parser's message",
			"blob_size_set($out;0)\nblob_write_text(\"<a><b></a>\";$src;3)\nblob_read_document(\"FIX/identity.xsl\";$xsl)\nblob_write_text(\"old\";$out;3)\nxslt_transform($src;$xsl;$out)\n$ok:=OK\n$size:=blob_size_get($out)\nxslt_error_get($m;$l;$c)\n$said:=(text_length($m)>0)",
			{ "$ok=0", "$size=0", "$said=True" }, false },
		{ "a text, a BLOB and a text transform nothing", blobs + "xslt_transform(\"FIX/catalog.xml\";$xsl;\"DIR/r.xml\")\n$ok:=OK\nxslt_error_get($m)\n$said:=(text_length($m)>0)", { "$ok=0", "$said=True" }, false },
		{ "a missing stylesheet raises -43", "xslt_transform(\"FIX/catalog.xml\";\"DIR/none.xsl\";\"DIR/r.xml\")\n$ok:=OK\nxslt_error_get($m)\n$said:=(text_length($m)>0)", { "<>saw43=1", "$ok=0", "$said=True" }, false },
		{ "an ill-formed stylesheet fails with a message",
			"xslt_transform(\"FIX/catalog.xml\";\"DIR/broken.xsl\";\"DIR/r.xml\")\n$ok:=OK\nxslt_error_get($m;$l;$c)\n$said:=(text_length($m)>0)", { "$ok=0", "$said=True" }, false },
		{ "a processor error is reported with its line", "xslt_transform(\"FIX/catalog.xml\";\"FIX/bad_function.xsl\";\"DIR/r.xml\")\n$ok:=OK\nxslt_error_get($m;$l;$c)\n$said:=(text_length($m)>0)\n$lined:=($l>0)",
			{ "$ok=0", "$said=True", "$lined=True" }, false },
		{ "a success clears the last problem", "xslt_transform(\"FIX/catalog.xml\";\"DIR/broken.xsl\";\"DIR/x.xml\")\nxslt_transform(\"FIX/catalog.xml\";\"FIX/identity.xsl\";\"DIR/r.xml\")\n$ok:=OK\n$m:=\"left\"\nxslt_error_get($m;$l)",
			{ "$ok=1", "$m=", "$l=0" }, true },
	};
	for (const Case& c : cases) {
		// The cases share the folder, so a result left by an earlier one has to go before the
		// existence check below can speak for this one.
		fs::remove(folder.Path("r.xml"));
		const std::string output = RunNotingMissingFiles(folder, c.fMethod);
		for (const std::string& line : c.fLines)
			EXPECT_TRUE(Has(output, line)) << c.fName << ": " << line << output;
		EXPECT_EQ(fs::exists(folder.Path("r.xml")), c.fResultFile) << c.fName;
	}
}

// A stylesheet reading a file through document() or an external entity, and a source reading one
// through an external entity, read nothing, unless the process's XML options allow external entities.
TEST(XSLTCommands, OutsideFilesAreReadOnlyWhenTheOptionsAllowIt)
{
	// The same two transformations run twice, first with the default options and then after a
	// change of them. In out.xml, element d shows what document() read and e what the source's
	// entity read; in sheet.xml, f shows the stylesheet's entity.
	qztest::TempFolder folder("qz-xslt-outside");
	// The two files hold different texts, so a result tells which of them was read: the one ending
	// in 1 through document(), the one ending in 2 through an entity.
	std::ofstream(folder.Path("secret.xml")) << "<s>TOPSECRET-1</s>\n";
	std::ofstream(folder.Path("secret.txt")) << "TOPSECRET-2";
	std::ofstream(folder.Path("reader.xsl")) << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><r><d><xsl:value-of select=\"document('"
											 << folder.Path("secret.xml") << "')/s\"/></d><e><xsl:value-of select=\"/r\"/></e></r></xsl:template></xsl:stylesheet>\n";
	std::ofstream(folder.Path("entity.xml")) << "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e SYSTEM \"" << folder.Path("secret.txt") << "\">]>\n<r>&e;</r>\n";
	std::ofstream(folder.Path("entity.xsl")) << "<?xml version=\"1.0\"?>\n<!DOCTYPE xsl:stylesheet [<!ENTITY e SYSTEM \"" << folder.Path("secret.txt")
											 << "\">]>\n<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><f>&e;</f></xsl:template></xsl:stylesheet>\n";
	const std::string transform = "xslt_transform(\"DIR/entity.xml\";\"DIR/reader.xsl\";\"DIR/out.xml\")\nxslt_transform(\"DIR/entity.xml\";\"DIR/entity.xsl\";\"DIR/sheet.xml\")\n";
	// The option is set on a tree that the transformations never use; it is expected to hold for
	// the whole process and so to reach them.
	const std::string allow = "$o:=xml_root_create(\"o\")\nxml_options_set($o;7;1)\n";

	fs::remove(folder.Path("out.xml"));
	// The method's output is not looked at here; the files written are the evidence.
	RunIn(folder, transform);
	const std::string closed = qztest::ReadFile(folder.Path("out.xml"));
	EXPECT_EQ(closed.find("TOPSECRET"), std::string::npos) << closed;
	const std::string closedSheet = qztest::ReadFile(folder.Path("sheet.xml"));
	EXPECT_EQ(closedSheet.find("TOPSECRET"), std::string::npos) << closedSheet;
	// Both ran, reading nothing.
	EXPECT_NE(closed.find("<d/><e/>"), std::string::npos) << closed;
	// The empty element matters as much as the missing text: a transformation that produced no
	// content at all would also contain none of it.
	EXPECT_NE(closedSheet.find("<f/>"), std::string::npos) << closedSheet;

	// Both results of the first run are removed, so what is read below can only come from the
	// second.
	fs::remove(folder.Path("out.xml"));
	fs::remove(folder.Path("sheet.xml"));
	// OK is read once, after the second transformation; the first is judged by the content of
	// out.xml.
	const std::string output = RunIn(folder, allow + transform + "$ok:=OK");
	const std::string open = qztest::ReadFile(folder.Path("out.xml"));
	EXPECT_TRUE(Has(output, "$ok=1")) << output;
	EXPECT_NE(open.find("<d>TOPSECRET-1</d>"), std::string::npos) << open;
	EXPECT_NE(open.find("<e>TOPSECRET-2</e>"), std::string::npos) << open;
	EXPECT_NE(qztest::ReadFile(folder.Path("sheet.xml")).find("<f>TOPSECRET-2</f>"), std::string::npos) << qztest::ReadFile(folder.Path("sheet.xml"));
}

// Nested entities make a document of a few lines stand for an enormous text: a1 is ten times a0,
// a2 a hundred times, and a9 a billion times. The transformation has to end with OK at 0 and leave
// no result file.
TEST(XSLTCommands, EntityExpansionIsBounded)
{
	qztest::TempFolder folder("qz-xslt-laughs");
	std::ofstream laughs(folder.Path("laughs.xml"));
	laughs << "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY a0 \"hahahahahahahahahaha\">\n";
	// Entity i consists of ten references to entity i - 1; for i = 1 that is "&a0;" ten times
	// over.
	for (int i = 1; i < 10; ++i)
		laughs << "<!ENTITY a" << i << " \"" << std::string() << [&] { std::string s; for (int k = 0; k < 10; ++k) s += "&a" + std::to_string(i - 1) + ";"; return s; }() << "\">\n";
	laughs << "]>\n<r>&a9;</r>\n";
	// Closed by hand because the stream is still in scope during the run; otherwise part of the
	// text could still sit in its buffer.
	laughs.close();
	const std::string output = RunIn(folder, "xslt_transform(\"DIR/laughs.xml\";\"FIX/identity.xsl\";\"DIR/out.xml\")\n$ok:=OK");
	EXPECT_TRUE(Has(output, "$ok=0")) << output;
	EXPECT_FALSE(fs::exists(folder.Path("out.xml")));
}

// Paths reach the transformer whole: a result path past 255 bytes with characters outside
// ASCII lands where it names.
TEST(XSLTCommands, LongPathsOutsideAsciiStayWhole)
{
	qztest::TempFolder folder("qz-xslt-paths");
	// The escapes are UTF-8 bytes, two for each accented letter. The folder names come to 96 and
	// 93 bytes and the result's name to 94, so with two separators the path has 285 bytes below
	// the temporary folder, while each single name stays within the usual limit of 255.
	const fs::path deep = fs::path(folder.GetPath()) / (std::string(90, 'a') + "-\xC3\xA9t\xC3\xA9") / (std::string(90, 'b') + "-\xC3\xBC");
	fs::create_directories(deep);
	fs::copy_file(Fixture("catalog.xml"), deep / "s\xC3\xA9.xml");
	fs::copy_file(Fixture("choose.xsl"), deep / "t\xC3\xA9.xsl");
	const std::string result = (deep / (std::string(80, 'c') + "-r\xC3\xA9sultat.xml")).string();
	// Checks the premise: with a shorter path the test would succeed without trying the length at
	// all.
	ASSERT_GT(result.size(), 255u);
	const std::string output = RunIn(folder, "xslt_transform(\"" + (deep / "s\xC3\xA9.xml").string() + "\";\"" + (deep / "t\xC3\xA9.xsl").string() + "\";\"" + result + "\";boolean_true)\n$ok:=OK");
	EXPECT_TRUE(Has(output, "$ok=1")) << output;
	ASSERT_TRUE(fs::exists(result)) << output;
	// The inputs in the deep folder are copies of these fixtures, so xsltproc can work from the
	// short paths.
	EXPECT_EQ(Canonical(result), Expected(folder, Fixture("choose.xsl"), Fixture("catalog.xml")));
}

// The extension functions format as the language does; a text that is no XML date-time ends the
// run, and the engine works for the next command.
TEST(XSLTCommands, ExtensionFunctionsUseTheLanguagesFormats)
{
	qztest::TempFolder folder("qz-xslt-extensions");
	// The expected texts are made by value_to_text in the same run, so they follow whatever
	// formats the system has. Parameters stay in force, so "when" has to be set again before the
	// third call.
	const std::string method = R"(
xslt_transform("FIX/catalog.xml";"FIX/extensions.xsl";"DIR/a.txt")
$a:=OK
$want:=value_to_text(1234.5;"###,##0.00")+"|"+value_to_text(-7;"0000")+"|"+value_to_text(!2024-03-09!;7)+"|Zebra Days"
xslt_parameter_set("when";"'not a date'")
xslt_transform("FIX/catalog.xml";"FIX/extensions.xsl";"DIR/b.txt")
$b:=OK
xslt_error_get($m)
$said:=(text_length($m)>0)
xslt_parameter_set("when";"'2001-12-31T00:00:00Z'")
xslt_transform("FIX/catalog.xml";"FIX/extensions.xsl";"DIR/c.txt")
$c:=OK
$want2:=value_to_text(!2001-12-31!;7)
)";
	const std::string output = RunIn(folder, method);
	for (const char* line : { "$a=1", "$b=0", "$said=True", "$c=1" })
		EXPECT_TRUE(Has(output, line)) << line << output;
	// The equals sign keeps this from finding $want2.
	const size_t at = output.find("\n$want=");
	ASSERT_NE(at, std::string::npos) << output;
	// The marker is 7 characters long with its newline, and the value runs to the next newline,
	// searched from at + 1 so as to pass over the marker's own. With at = 0 and a value of 5
	// characters, the newline is at 12 and the length is 12 - 0 - 7 = 5.
	const std::string want = output.substr(at + 7, output.find('\n', at + 1) - at - 7);
	EXPECT_EQ(qztest::ReadFile(folder.Path("a.txt")), want);
	EXPECT_FALSE(fs::exists(folder.Path("b.txt")));
	const size_t at2 = output.find("\n$want2=");
	ASSERT_NE(at2, std::string::npos) << output;
	const std::string date = output.substr(at2 + 8, output.find('\n', at2 + 1) - at2 - 8);
	// The date is one field between bars, so only that field is compared; the bars rule out a
	// match inside a longer text.
	EXPECT_NE(qztest::ReadFile(folder.Path("c.txt")).find("|" + date + "|"), std::string::npos) << qztest::ReadFile(folder.Path("c.txt")) << " " << date;
}

// Formats are written with a period and commas; where the system's separators differ, the
// format's are replaced by them before it is applied (which the language's own formats leave
// to the writer of the format).
TEST(XSLTCommands, NumberFormatsTakeTheSystemSeparators)
{
	qztest::TempFolder folder("qz-xslt-separators");
	const char* previous = getenv("LC_ALL");
	// Copied, because the pointer from getenv may no longer be valid once setenv has changed the
	// variable.
	const std::string kept = previous ? previous : "";
	setenv("LC_ALL", "de_DE.UTF-8", 1);
	const std::string output = RunIn(folder, "xslt_transform(\"FIX/catalog.xml\";\"FIX/extensions.xsl\";\"DIR/a.txt\")\n$ok:=OK\n$display:=value_to_text(1234.5;\"###,##0.00\")");
	// Restored before any check, so the other tests get their own locale back. A variable that was
	// absent is removed again and not set to an empty text, which is a different state.
	if (previous)
		setenv("LC_ALL", kept.c_str(), 1);
	else
		unsetenv("LC_ALL");
	EXPECT_TRUE(Has(output, "$ok=1")) << output;
	// The language's own display formats follow the same setting.
	EXPECT_TRUE(Has(output, "$display=1.234,50")) << output;
	const std::string text = qztest::ReadFile(folder.Path("a.txt"));
	// The first field is the number 1234.5 under the format "###,##0.00": the comma becomes a
	// period and the period a comma, giving 1.234,50.
	EXPECT_EQ(text.substr(0, text.find('|')), "1.234,50") << text;
}
