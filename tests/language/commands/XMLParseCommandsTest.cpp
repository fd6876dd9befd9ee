// Parsing with and without validation, as xmllint decides on the same files; and the
// resources a document names: no connection is made and no file outside the document's and
// the resources folders is read, while a DTD missing beside the document is found in the
// database's "Resources" folder.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using qztest::Quote;

// Runs the method text (the error method keeps the last error in <>err) with the folder as
// the current folder, which is the bare database's folder.
std::string RunIn(const qztest::TempFolder& inFolder, const std::string& inMethod, const std::string& inArguments = "")
{
	// Both files are written again on each call, so a test can run several methods in one folder,
	// and its documents stay beside them.
	qztest::WriteFile(inFolder.GetPath() / "catch.qz", "<>err:=Error\n");
	// The error method is installed before the test's own statements, so an error in the first of
	// them is already caught.
	qztest::WriteFile(inFolder.GetPath() / "m.qz", "error_method_set(\"Catch\")\n" + inMethod + "\n");
	// File names in the methods, such as "docs/rel.xml", are relative and resolve from the folder
	// entered here. The arguments are put on the command line unquoted, so a caller that passes
	// some has to quote them. Error output is joined to the normal output, and the exit status is
	// not returned.
	return qztest::RunCommand("cd " + Quote(inFolder.GetPath().string()) + " && " + Quote(QZ_QZLANG_PATH) + " run --method Catch=catch.qz m.qz " + inArguments + " 2>&1").fOutput;
}

// A row describes the same check twice, once for the parse commands and once for xmllint. No
// verdict is stored, because xmllint's exit status supplies it.
struct ParseCase {
	const char* fName;
	const char* fDocument;
	// This must name the same grammar as the xmllint options of the row, or the two sides would
	// judge the document by different rules.
	const char* fGrammar; // parameter 3, "" for none
	const char* fXmllint; // its options before the file
	// Has to be true in a row with a grammar: the flag is the second parameter and is left out
	// when false, which would move the grammar into its place.
	bool fValidate;
};

} // namespace

// Every document is parsed twice, from its file and from its text, and both results are held
// against xmllint's verdict on the file.
TEST(XMLParseCommands, AcceptsAndRejectsAsXmllint)
{
	qztest::TempFolder folder("qz-xml-parse");
	const auto& dir = folder.GetPath();
	qztest::WriteFile(dir / "dtd_ok.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [ <!ELEMENT a (b)> <!ELEMENT b (#PCDATA)> ]>\n<a><b>x</b></a>\n");
	qztest::WriteFile(dir / "dtd_bad.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE a [ <!ELEMENT a (b)> <!ELEMENT b (#PCDATA)> ]>\n<a><c/></a>\n");
	qztest::WriteFile(dir / "ext.dtd", "<!ELEMENT a (b)>\n<!ELEMENT b (#PCDATA)>\n");
	// No elsewhere.dtd is written to the folder, so only the grammar passed as a parameter can
	// supply the declarations for these two documents.
	qztest::WriteFile(dir / "named_ok.xml", "<!DOCTYPE a SYSTEM \"elsewhere.dtd\">\n<a><b>x</b></a>\n");
	qztest::WriteFile(dir / "named_bad.xml", "<!DOCTYPE a SYSTEM \"elsewhere.dtd\">\n<a><c/></a>\n");
	qztest::WriteFile(dir / "plain_ok.xml", "<a><b>x</b></a>\n");
	qztest::WriteFile(dir / "plain_bad.xml", "<a><c/></a>\n");
	qztest::WriteFile(dir / "unclosed.xml", "<a>\n<b>\n</a>\n");
	const std::string schema = "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
							   "<xs:element name=\"a\"><xs:complexType><xs:sequence><xs:element name=\"b\" type=\"xs:string\"/></xs:sequence></xs:complexType></xs:element></xs:schema>\n";
	qztest::WriteFile(dir / "s.xsd", schema);
	// The content is the same as in s.xsd, so the extension is the only thing that can make the
	// difference in the last check.
	qztest::WriteFile(dir / "s.txt", schema);

	const ParseCase cases[] = {
		{ "well formed", "plain_ok.xml", "", "", false },
		{ "unclosed tag", "unclosed.xml", "", "", false },
		{ "valid by its internal DTD", "dtd_ok.xml", "", "--valid", true },
		{ "invalid by its internal DTD", "dtd_bad.xml", "", "--valid", true },
		{ "valid by the DTD given", "named_ok.xml", "ext.dtd", "--dtdvalid ext.dtd", true },
		{ "invalid by the DTD given", "named_bad.xml", "ext.dtd", "--dtdvalid ext.dtd", true },
		{ "valid by the schema given", "plain_ok.xml", "s.xsd", "--schema s.xsd", true },
		{ "invalid by the schema given", "plain_bad.xml", "s.xsd", "--schema s.xsd", true },
	};
	for (const ParseCase& c : cases) {
		SCOPED_TRACE(c.fName);
		// For "valid by the DTD given" this builds
		// xml_parse_source("named_ok.xml";boolean_true;"ext.dtd"), followed by the same parameters
		// for xml_parse_variable on the text of the file. The first row, with neither flag nor
		// grammar, gives just xml_parse_source("plain_ok.xml").
		std::string method = std::string("$r:=xml_parse_source(\"") + c.fDocument + "\"" + (c.fValidate ? ";boolean_true" : "") + (*c.fGrammar ? std::string(";\"") + c.fGrammar + "\"" : std::string()) + ")\n"
			+ "$text:=xml_parse_variable(document_text_read(\"" + c.fDocument + "\")" + (c.fValidate ? ";boolean_true" : "") + (*c.fGrammar ? std::string(";\"") + c.fGrammar + "\"" : std::string()) + ")\n";
		std::string output = RunIn(folder, method);
		// <>err is printed only once the error method has set it, so its absence means that both
		// parses succeeded.
		bool accepted = output.find("<>err=") == std::string::npos;
		bool reference = accepted ? output.find("$r=0000000") != std::string::npos : true;
		int lint = qztest::RunCommand("cd " + Quote(dir.string()) + " && xmllint --noout " + c.fXmllint + " " + c.fDocument + " >/dev/null 2>&1").fStatus;
		EXPECT_EQ(accepted, lint == 0) << output;
		EXPECT_TRUE(reference) << output;
		if (!accepted) {
			EXPECT_NE(output.find("<>err=-9935"), std::string::npos) << output;
		}
	}

	// A ".txt" grammar is neither DTD nor schema: validation stays on without a grammar.
	std::string txt = RunIn(folder, "$r:=xml_parse_source(\"plain_ok.xml\";boolean_true;\"s.txt\")");
	// plain_ok.xml fits the schema and passed with s.xsd, but it has no DTD of its own, so
	// validating it without a usable grammar fails.
	EXPECT_NE(txt.find("<>err=-9935"), std::string::npos) << txt;
}

TEST(XMLParseCommands, ProblemsKeepTheirLine)
{
	qztest::TempFolder folder("qz-xml-problem");
	// A warning-free parse keeps no problem; a parse that fails registers nothing.
	std::string output = RunIn(folder,
		"$r:=xml_parse_variable(\"<a><b/></a>\")\n"
		"$m:=\"x\"\n$l:=7\n$c:=7\nxml_parse_error_get($r;$m;$l;$c)\n"
		"$bad:=\"0000000000000000\"\n"
		"xml_parse_error_get($bad;$m2)\n");
	EXPECT_NE(output.find("$l=0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("$m=\n"), std::string::npos) << output;
	EXPECT_NE(output.find("<>err=-9927"), std::string::npos) << output;
}

// A local socket that never accepts stands in for the remote server, and a file of the machine for
// a local secret: a connection would wait in the socket's queue, and a read would put the file's
// content into the output.
TEST(XMLParseCommands, NamedResourcesAreNotFetched)
{
	qztest::TempFolder folder("qz-xml-resources");
	int listener = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(listener, 0);
	sockaddr_in address {};
	// The port stays 0 from the initialization, so the system picks a free one at bind, and
	// getsockname then reads it back for the document's URL.
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	// Listening is needed for the check further down: the system completes a connection into the
	// queue even though accept is never called.
	ASSERT_EQ(listen(listener, 4), 0);
	ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
	const std::string port = std::to_string(ntohs(address.sin_port));

	std::ifstream hostFile("/etc/hostname");
	std::string hostname;
	std::getline(hostFile, hostname);
	qztest::WriteFile(folder.GetPath() / "outside.xml",
		"<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"http://127.0.0.1:" + port + "/a.dtd\" [\n"
		"<!ELEMENT a (#PCDATA)>\n<!ENTITY x SYSTEM \"file:///etc/hostname\">\n]>\n<a>[&x;]</a>\n");
	std::string output = RunIn(folder,
		"$r:=xml_parse_source(\"outside.xml\")\n"
		"xml_element_value_get($r;$plain)\n"
		"$s:=xml_parse_source(\"outside.xml\";boolean_true)\n"
		"xml_element_value_get($s;$valid)\n");
	// The brackets mark where the entity stood. Nothing between them means that the reference was
	// replaced by nothing while the text around it was kept.
	EXPECT_NE(output.find("$plain=[]"), std::string::npos) << output;
	// Searching for an empty string succeeds at position 0, so without this condition a machine
	// with an empty host name would fail the test.
	if (!hostname.empty()) {
		EXPECT_EQ(output.find(hostname), std::string::npos) << output;
	}
	// The socket becomes readable when a connection is waiting. The timeout of 0 asks for the
	// present state only, which is enough because the parser's run has already ended.
	pollfd waiting { listener, POLLIN, 0 };
	EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the parser connected to the server";
	close(listener);

	// An entity of no known scheme is an error; entity expansion is bounded.
	qztest::WriteFile(folder.GetPath() / "scheme.xml", "<!DOCTYPE a [<!ENTITY x SYSTEM \"gopher://h/x\">]>\n<a>&x;</a>\n");
	std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"ha\">";
	// Each entity refers ten times to the one before it, so l1 stands for 10 copies of "ha" and l9
	// for a thousand million, about 2 GB from a document of a few hundred bytes.
	for (int i = 1; i <= 9; ++i)
		laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string("&l") + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";\">";
	laughs += "]>\n<a>&l9;</a>\n";
	qztest::WriteFile(folder.GetPath() / "laughs.xml", laughs);
	// The first error is saved and <>err cleared between the parses, so $e2 can come only from the
	// second document.
	std::string refused = RunIn(folder, "$r:=xml_parse_source(\"scheme.xml\")\n$e1:=<>err\n<>err:=0\n$s:=xml_parse_source(\"laughs.xml\")\n$e2:=<>err");
	EXPECT_NE(refused.find("$e1=-9935"), std::string::npos) << refused;
	EXPECT_NE(refused.find("$e2=-9935"), std::string::npos) << refused;

	// Validating, a relative DTD missing beside the document comes from "Resources".
	std::filesystem::create_directories(folder.GetPath() / "docs");
	std::filesystem::create_directories(folder.GetPath() / "Resources");
	qztest::WriteFile(folder.GetPath() / "docs" / "rel.xml", "<!DOCTYPE a SYSTEM \"rel.dtd\">\n<a><b>x</b></a>\n");
	qztest::WriteFile(folder.GetPath() / "Resources" / "rel.dtd", "<!ELEMENT a (b)>\n<!ELEMENT b (#PCDATA)>\n");
	// In a URL the # would start a fragment and %20 would mean a space, so treating the name as
	// one would look for a different file.
	qztest::WriteFile(folder.GetPath() / "docs" / "a #1%20.xml", "<!DOCTYPE a SYSTEM \"rel.dtd\">\n<a><b>y</b></a>\n");
	// Neither document has a rel.dtd beside it in docs, so the counts of 1 and the absence of
	// errors depend on the copy in "Resources".
	std::string found = RunIn(folder, "$r:=xml_parse_source(\"docs/rel.xml\";boolean_true)\n$n:=xml_element_count($r;\"b\")\n$s:=xml_parse_source(\"docs/a #1%20.xml\";boolean_true)\n$m:=xml_element_count($s;\"b\")");
	EXPECT_NE(found.find("$m=1"), std::string::npos) << "a file name that a URL would read otherwise: " << found;
	EXPECT_NE(found.find("$n=1"), std::string::npos) << found;
	EXPECT_EQ(found.find("<>err="), std::string::npos) << found;
}

TEST(XMLParseCommands, NestingBoundedAsXmllint)
{
	// Trees deeper than the bound would be serialized, cloned and released by recursion.
	qztest::TempFolder folder("qz-xml-depth");
	// 257 and 258 lie on either side of the bound, and 100000 is deep enough to exhaust the stack
	// if anything went down the tree by recursion without it.
	for (int depth : { 257, 258, 100000 }) {
		std::string name = "d" + std::to_string(depth) + ".xml";
		std::string text;
		for (int i = 0; i < depth; ++i)
			text += "<a>";
		for (int i = 0; i < depth; ++i)
			text += "</a>";
		qztest::WriteFile(folder.GetPath() / name, text);
		bool accepted = qztest::RunCommand("xmllint --noout " + Quote(folder.Path(name)) + " 2>/dev/null").fStatus == 0;
		// This pins the bound of the installed xmllint itself; a build with another limit fails
		// here and not only in the comparison below.
		EXPECT_EQ(accepted, depth == 257) << depth;
		// <>err is cleared after the first parse, so $k gathers the errors of the export, the
		// second parse and the search. $k=0 means that all three went through. The documents are
		// large, hence the messages cut to 400 characters.
		std::string output = RunIn(folder, "<>err:=0\n$r:=xml_parse_source(\"" + name + "\")\n$e:=<>err\n<>err:=0\n$t:=\"\"\nxml_export_to_variable($r;$t)\n$s:=xml_parse_variable($t)\nxml_element_find($s;\"a/a/a/a/a/a/a/a\")\n$k:=<>err\n");
		EXPECT_NE(output.find(accepted ? "$e=0\n" : "$e=-9935\n"), std::string::npos) << output.substr(0, 400);
		// An accepted tree is exported whole and parses again.
		if (accepted) {
			EXPECT_NE(output.find("$k=0\n"), std::string::npos) << output.substr(0, 400);
		}
	}
}

TEST(XMLParseCommands, EntityAmplificationIsBoundedInBytes)
{
	// One entity of 100 KB referenced 100,000 times: 20 GB of text from a 400 KB document,
	// refused by its bytes long before the library's count of expansions.
	qztest::TempFolder folder("qz-xml-amplified");
	std::string text = "<!DOCTYPE a [<!ENTITY e \"" + std::string(100000, 'x') + "\">]>\n<a>";
	for (int i = 0; i < 100000; ++i)
		text += "&e;";
	qztest::WriteFile(folder.GetPath() / "amplified.xml", text + "</a>\n");
	// The code -9935 stands for parse failures of many kinds, so the error stack is read too: its
	// text shows that the expansion was the reason. The arrays are declared first to receive it.
	std::string output = RunIn(folder, "$r:=xml_parse_source(\"amplified.xml\")\n$e:=<>err\narray_declare_long($codes;0)\narray_declare_text($parts;0)\narray_declare_text($texts;0)\nerror_stack_to_arrays($codes;$parts;$texts)\n");
	EXPECT_NE(output.find("$e=-9935"), std::string::npos) << output.substr(0, 400);
	EXPECT_NE(output.find("Excessive entity expansion"), std::string::npos) << output.substr(0, 400);
}

TEST(XMLParseCommands, TheDepthProblemSaysWhereTheElementIs)
{
	// One element a line: the 258th start tag, on line 258, is the one refused.
	qztest::TempFolder folder("qz-xml-depth-line");
	std::string text;
	for (int i = 0; i < 258; ++i)
		text += "<a>\n";
	// The end tags need no lines of their own, since the refusal comes at a start tag before them.
	for (int i = 0; i < 258; ++i)
		text += "</a>";
	qztest::WriteFile(folder.GetPath() / "deep.xml", text);
	std::string output = RunIn(folder, "$r:=xml_parse_source(\"deep.xml\")\n$e:=<>err\narray_declare_long($codes;0)\narray_declare_text($parts;0)\narray_declare_text($texts;0)\nerror_stack_to_arrays($codes;$parts;$texts)\n");
	EXPECT_NE(output.find("$e=-9935"), std::string::npos) << output;
	const size_t at = output.find("Excessive depth");
	ASSERT_NE(at, std::string::npos) << output;
	// Searching from the message onwards keeps a 258 printed earlier in the output from counting.
	// The " 4." expected next is the column just behind the three characters of <a>.
	EXPECT_NE(output.find("258", at), std::string::npos) << output.substr(at, 200);
	EXPECT_NE(output.find(" 4.", at), std::string::npos) << output.substr(at, 200);
}

TEST(XMLParseCommands, TreesBuiltByCommandsStayWithinTheBound)
{
	// The bound of a parse holds for elements made, appended and inserted by commands too.
	qztest::TempFolder folder("qz-xml-built-depth");
	// The root is level 1 and the loop adds 256 more, so $e stands at level 257 and a child of it
	// would be the 258th. The path p/q/r starts at the root and ends at level 4, so it fits. The
	// tree s/t/u is three levels high: below $e it would reach 260 and is refused, below $r it
	// reaches 4. It is used again after both refusals, which must therefore leave it whole.
	std::string output = RunIn(folder,
		"$r:=xml_root_create(\"a\")\n$e:=$r\n"
		"For ($i;1;256)\n$e:=xml_element_create($e;\"b\")\nEnd for\n"
		"<>err:=0\n$x:=xml_element_create($e;\"c\")\n$made:=<>err\n"
		"<>err:=0\n$y:=xml_element_create_with_arrays($e;\"c\")\n$arrays:=<>err\n"
		"<>err:=0\n$z:=xml_element_create($r;\"p/q/r\")\n$path:=<>err\n"
		"$s:=xml_root_create(\"s\")\n$t:=xml_element_create($s;\"t\")\n$u:=xml_element_create($t;\"u\")\n"
		"<>err:=0\n$w:=xml_element_append($e;$s)\n$append:=<>err\n"
		"<>err:=0\n$v:=xml_element_insert($e;$s;1)\n$insert:=<>err\n"
		"<>err:=0\n$u:=xml_element_append($r;$s)\n$fits:=<>err\n"
		"xml_export_to_variable($r;$text)\n$again:=xml_parse_variable($text)\n$parsed:=<>err\n");
	// The newline at the end of each expected text keeps a value from matching as the mere
	// beginning of a longer one. $parsed=0 also covers the export, since <>err is not cleared
	// after the last append.
	for (const char* expected : { "$made=-9925\n", "$arrays=-9925\n", "$path=0\n", "$append=-9760\n", "$insert=-9760\n", "$fits=0\n", "$parsed=0\n" })
		EXPECT_NE(output.find(expected), std::string::npos) << expected << " in " << output.substr(0, 600);
}
