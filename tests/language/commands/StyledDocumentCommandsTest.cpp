// The styled-document commands as methods call them: documents made, ranged, changed through
// ranges, bookmarked and written out. The error method keeps the error stack's codes and
// components in <>stack (" 107/qln1"), so the component's errors show with their signature.

#include "language/commands/MethodRun.h"
#include "support/PDFChecks.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include "platform/scribe/VDocText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qztest::MethodCase;

// <>err is overwritten at each error and keeps the last code, while <>stack grows by a space, the
// code, a slash and the component for each entry. Two errors in one method so read " 107/qln1
// 107/qln1" in the order they came, and an empty <>stack means that none came.
const char kCatch[] = "<>err:=Error\narray_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\n"
					  "error_stack_to_arrays($codes;$components;$texts)\n$s:=\"\"\nFor ($i;1;array_size($codes))\n"
					  "$s:=$s+\" \"+value_to_text($codes{$i})+\"/\"+$components{$i}\nEnd for\n<>stack:=<>stack+$s\n";

// A row whose method is made of pieces.
struct DocumentCase {
	const char* fName;
	std::string fMethod;
	std::vector<std::string> fLines;
	// Lines the output must not hold, such as "<>err=59" where null is expected without an error.
	std::vector<std::string> fAbsent = {};
};

// Each row in one qzlang run --each (object notation read), in the folder given.
void RunDocumentCases(const std::vector<DocumentCase>& inCases, const qztest::TempFolder& inFolder)
{
	std::vector<MethodCase> cases;
	std::vector<std::string> methods;
	// <>stack is an interprocess variable and the rows share one run, so it is cleared first, or a
	// row would show the errors of the rows before it.
	for (const DocumentCase& c : inCases)
		methods.push_back("<>stack:=\"\"\n" + c.fMethod);
	// A second loop because the cases keep pointers into these strings: adding to the vector can
	// move the strings, so no pointer is taken before the last method is in.
	for (size_t i = 0; i < inCases.size(); ++i) {
		const DocumentCase& c = inCases[i];
		cases.push_back({ c.fName, methods[i].c_str(), c.fLines, c.fAbsent });
	}
	qztest::ExpectMethodCases(cases, [&](const std::vector<std::string>& inMethods) {
		// The picture test also uses this file, by this name, as its example of a file that is no
		// picture.
		std::ofstream(inFolder.Path("catch.qz")) << kCatch;
		return qztest::RunQzlang("--dot run --each --method Catch=" + qztest::Quote(inFolder.Path("catch.qz")) + qztest::WriteMethodFiles(inFolder, inMethods));
	});
}

// For rows whose files nobody looks at afterwards; the temporary folder lasts as long as this
// call. Tests that check written files pass a folder of their own.
void RunDocumentCases(const std::vector<DocumentCase>& inCases)
{
	qztest::TempFolder folder("qz-styled-documents");
	RunDocumentCases(inCases, folder);
}

// A 1x1 PNG written as dot.png in the folder; its bytes.
std::string WriteDot(const qztest::TempFolder& inFolder)
{
	static const unsigned char kPNG[] = { 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
		0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00,
		0xc9, 0xfe, 0x92, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82 };
	// The length is given because the bytes contain zeros, and a string made from the pointer
	// alone would end at the first of them.
	const std::string bytes(reinterpret_cast<const char*>(kPNG), sizeof kPNG);
	std::ofstream(inFolder.Path("dot.png"), std::ios::binary) << bytes;
	// Returned so that a test can compare an exported picture with what was put in, byte by byte.
	return bytes;
}

// "Hello world" in $doc.
const std::string kHello = "$doc:=styled_document_create(\"Hello world\")\n";

// pdfimages lists one image in the PDF, on the page, of WriteDot's one pixel.
void ExpectOneDotOnPage(const std::string& inPDF, const std::string& inPage)
{
	// pdfimages -list begins with two lines of heading, so the output from the third line on is
	// one row per image.
	const std::string images = qztest::RunCommand("pdfimages -list " + qztest::Quote(inPDF) + " | tail -n +3").fOutput;
	std::istringstream rows(images);
	std::string page, number, type, width, height;
	// Page, number, type, width and height are the first five columns. With no image there is no
	// row, the reading fails and the check stops here.
	ASSERT_TRUE(rows >> page >> number >> type >> width >> height) << images;
	EXPECT_EQ(page, inPage);
	EXPECT_EQ(width + "x" + height, "1x1");
	// One line end means one row, so a picture drawn a second time, or on another page as well,
	// fails here.
	EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 1) << images;
}

} // namespace

// A range runs from its start up to, but without, its end, counted from 1, and an end of 0 stands
// for the end of the text. In "Hello world" 7 to 12 is "world", a start of -5 counts as 1, so that
// -5 to 3 is "He", and an end before the start gives an empty range.
TEST(StyledDocumentCommands, RangesAndTheirText)
{
	// Element identifiers count from 1 and a paragraph's own positions start again at 1, so 2 to
	// the end of P2 is "wo". In "one", "two", "three" the second paragraph covers 5 to 7: the
	// stretch 6 to 7 touches one element and 2 to 7 touches two. Bad input differs in its outcome:
	// an unknown identifier gives null quietly, a wrong option raises 59, and an object that is no
	// document raises 107.
	RunDocumentCases({
		{ "the text of the whole and of the ends", kHello + "$a:=styled_document_range_text(styled_document_text_range($doc;1;0))\n$b:=styled_document_range_text(styled_document_text_range($doc;0;0))\n"
			"$c:=styled_document_range_text(styled_document_text_range($doc;7;12))\n$d:=styled_document_range_text(styled_document_text_range($doc;-5;3))\n$e:=styled_document_range_text(styled_document_text_range($doc;9;4))\n$f:=styled_document_range_text($doc)",
			{ "$a=Hello world", "$b=", "$c=world", "$d=He", "$e=", "$f=Hello world" } },
		{ "the body and the paragraphs", "$doc:=styled_document_create(\"one\"+text_from_character_code(13)+\"two\")\n$b:=styled_document_range_text(styled_document_body_get($doc))\n"
			"$els:=styled_document_elements_get($doc;0)\n$n:=$els.length\n$p1:=styled_document_range_text(styled_document_element_by_id($doc;\"P1\"))\n"
			"$p2:=styled_document_range_text(styled_document_element_by_id($doc;\"P2\"))\n$in:=styled_document_range_text(styled_document_text_range(styled_document_element_by_id($doc;\"P2\");2;0))",
			{ "$b=one\rtwo", "$n=2", "$p1=one", "$p2=two", "$in=wo" } },
		{ "elements of a stretch", "$doc:=styled_document_create(\"one\"+text_from_character_code(13)+\"two\"+text_from_character_code(13)+\"three\")\n"
			"$n:=styled_document_elements_get(styled_document_text_range($doc;6;7)).length\n$m:=styled_document_elements_get(styled_document_text_range($doc;2;7)).length\n$t:=styled_document_elements_get($doc;4).length",
			{ "$n=1", "$m=2", "$t=0" } },
		{ "rows of a paragraph raise 59 with an empty collection", kHello + "$c:=styled_document_elements_get(styled_document_element_by_id($doc;\"P1\");5)\n$n:=$c.length", { "<>err=59", "<>stack= 59/QzRT" } },
		{ "an unknown identifier gives null", kHello + "$e:=styled_document_element_by_id($doc;\"P9\")", { "$e=undefined", "<>stack=" }, { "<>err=59" } },
		{ "an option outside 0 to 2 raises 59", kHello + "$t:=styled_document_range_text($doc;3)", { "<>err=59" } },
		{ "expressions computed for option 0 and shown as sources for 1", "$t:=\"ab\"\nstyled_text_expression_insert($t;\"1+1\";2;2)\n$doc:=styled_document_create($t)\n$a:=styled_document_range_text($doc)\n$b:=styled_document_range_text($doc;1)\n$c:=styled_document_range_text($doc;2)",
			{ "$a=a2b", "$b=a1+1b", "$c=a b" } },
		{ "an object that is no document", "$x:=object_create\n$t:=styled_document_range_text($x)\n$r:=styled_document_text_range($x;1;2)", { "<>stack= 107/qln1 107/qln1" } },
	});
}

TEST(StyledDocumentCommands, InsertionsMoveTheRangeAsTheModeSays)
{
	// "abc", the range over "b"; "XY" put in by each mode, then the text and the range's text.
	const struct {
		// Mode 0 replaces the range, 1 puts the text before it and 2 after it; option 0 takes the
		// new text into the range and 1 leaves it out. Modes 4, 8 and 16 with option 0 give the
		// same results as modes 0, 1 and 2 with option 1, as the paired rows show.
		int fMode, fOption;
		const char* fText;
		const char* fRange;
	} modes[] = {
		{ 0, 0, "aXYc", "XY" },
		{ 0, 1, "aXYc", "" },
		{ 1, 0, "aXYbc", "XYb" },
		{ 1, 1, "aXYbc", "b" },
		{ 2, 0, "abXYc", "bXY" },
		{ 2, 1, "abXYc", "b" },
		{ 4, 0, "aXYc", "" },
		{ 8, 0, "aXYbc", "b" },
		{ 16, 0, "abXYc", "b" },
	};
	std::vector<DocumentCase> cases;
	// The range's text is printed between brackets, so that an empty one appears as "$s=[]" and
	// can be told from a value that was not set.
	for (const auto& mode : modes)
		cases.push_back({ "insertion mode",
			"$doc:=styled_document_create(\"abc\")\n$r:=styled_document_text_range($doc;2;3)\nstyled_document_text_insert($r;\"XY\";" + std::to_string(mode.fMode) + ";" + std::to_string(mode.fOption)
				+ ")\n$t:=styled_document_range_text($doc)\n$s:=\"[\"+styled_document_range_text($r)+\"]\"",
			{ std::string("$t=") + mode.fText, std::string("$s=[") + mode.fRange + "]" } });
	RunDocumentCases(cases);

	// The paragraph break replaces the space at 6, which is why P2 is "world" without a leading
	// space. Page, column and section breaks each add one position and no paragraph: 11 characters
	// become 14, and "world" moves from 7 to 10. They use mode 4, which leaves the range empty
	// behind the new break, so the next one follows it. A new document can be made from a range,
	// but making one from a whole document raises 106.
	RunDocumentCases({
		{ "mode 3 raises 59 and changes nothing", kHello + "$r:=styled_document_text_range($doc;1;2)\nstyled_document_text_insert($r;\"X\";3)\n$t:=styled_document_range_text($doc)", { "<>err=59" } },
		{ "an option of 2 raises 59", kHello + "$r:=styled_document_text_range($doc;1;2)\nstyled_document_text_insert($r;\"X\";0;2)", { "<>err=59" } },
		{ "the document itself is no range", kHello + "styled_document_text_insert($doc;\"X\";0)\n$t:=styled_document_range_text($doc)", { "<>err=59" } },
		{ "a paragraph break splits the paragraph", kHello + "$r:=styled_document_text_range($doc;6;7)\nstyled_document_break_insert($r;0;0)\n$n:=styled_document_elements_get($doc;1).length\n$p:=styled_document_range_text(styled_document_element_by_id($doc;\"P2\"))",
			{ "$n=2", "$p=world" } },
		{ "page, column and section breaks are one position in the paragraph", kHello + "$r:=styled_document_text_range($doc;6;6)\nstyled_document_break_insert($r;1;4)\nstyled_document_break_insert($r;2;4)\nstyled_document_break_insert($r;3;4)\n"
			"$n:=styled_document_elements_get($doc;1).length\n$l:=text_length(styled_document_range_text($doc))\n$w:=styled_document_range_text(styled_document_text_range($doc;10;0))\nstyled_document_break_insert($r;4;0)",
			{ "$n=1", "$l=14", "$w=world", "<>err=59" } },
		{ "a document appended after a last paragraph that is not empty begins its own", kHello + "$more:=styled_document_create(\"More\")\n$r:=styled_document_text_range($doc;0;0)\nstyled_document_content_insert($r;$more;0)\n"
			"$n:=styled_document_elements_get($doc;1).length\n$p:=styled_document_range_text(styled_document_element_by_id($doc;\"P2\"))\n$s:=styled_document_range_text($r)",
			{ "$n=2", "$p=More", "$s=\rMore" } },
		{ "a document put in the middle", kHello + "$more:=styled_document_create(\"<b>big</b> \")\n$r:=styled_document_text_range($doc;7;7)\nstyled_document_content_insert($r;$more;0)\n$t:=styled_document_range_text($doc)",
			{ "$t=Hello big world" } },
		{ "a range copied into a new document", kHello + "$copy:=styled_document_create(styled_document_text_range($doc;1;6))\n$t:=styled_document_range_text($copy)\n$x:=styled_document_create($doc)",
			{ "$t=Hello", "<>stack= 106/qln1" } },
	});
}

TEST(StyledDocumentCommands, BookmarksFollowTheText)
{
	// "w" is made first and listed second, so the list does not keep the order of making. The two
	// characters put in at 1 move the stretch of "w" from 7 to 9, and it must still read "world".
	// Looking up a removed or unknown name gives null and no error, unlike making a bookmark of
	// the document itself.
	RunDocumentCases({
		{ "made, listed, found, moved by an insertion before it, removed", kHello + "styled_document_bookmark_create(styled_document_text_range($doc;7;12);\"w\")\n"
			"styled_document_bookmark_create(styled_document_text_range($doc;1;6);\"h\")\narray_declare_text($names;0)\nstyled_document_bookmark_names_get($doc;$names)\n$l:=$names{1}+\",\"+$names{2}\n"
			"styled_document_text_insert(styled_document_text_range($doc;1;1);\">>\";0)\n$w:=styled_document_range_text(styled_document_bookmark_range($doc;\"w\"))\n"
			"styled_document_bookmark_remove($doc;\"w\")\n$gone:=styled_document_bookmark_range($doc;\"w\")\nstyled_document_bookmark_names_get($doc;$names)\n$c:=array_size($names)",
			{ "$l=h,w", "$w=world", "$gone=undefined", "$c=1" }, { "<>err=59" } },
		{ "an unknown name gives null without an error", kHello + "$none:=styled_document_bookmark_range($doc;\"none\")", { "$none=undefined", "<>stack=" } },
		{ "a bookmark of the document itself raises 59", kHello + "styled_document_bookmark_create($doc;\"all\")", { "<>err=59" } },
	});
}

TEST(StyledDocumentCommands, FilesWrittenAndReadAgain)
{
	qztest::TempFolder folder("qz-styled-documents");
	const std::string dir = folder.GetPath().string() + "/";
	// Bold text, an entity and a script element in one source: the first has to survive as a
	// style, the second as one character, and the third has to vanish together with its content.
	const std::string make = "$doc:=styled_document_create(\"<b>Bold</b> &amp; more<script>alert(1)</script>\"+text_from_character_code(13)+\"Second\")\n";
	// Without a format number the name's extension decides, and a name without extension becomes a
	// kvq file. With a number the extension is added: 1 gives .mht, 2 gives .htm, and 4 makes
	// "report.txt" into "report.txt.kvq". The refusals come in the order of the calls: three
	// exports whose name or format is not taken (105), an HTML file imported (106), a folder that
	// does not exist (650) and an unknown format for a variable (59).
	RunDocumentCases({
		{ "kvq out and in again", make + "styled_document_export_to_file($doc;\"" + dir + "first\")\n$again:=styled_document_import(\"" + dir + "first.kvq\")\nstyled_document_export_to_file($again;\"" + dir + "second.kvq\")\n"
			"styled_document_export_to_variable($again;$blob)\n$t:=styled_document_range_text(styled_document_create($blob))",
			{ "$t=Bold & more\rSecond" } },
		{ "the extensions each format adds", make + "styled_document_export_to_file($doc;\"" + dir + "report\";1)\nstyled_document_export_to_file($doc;\"" + dir + "report.txt\";4)\nstyled_document_export_to_file($doc;\"" + dir + "page\";2)\n"
			"styled_document_export_to_variable($doc;$text;3)",
			{ "$text=Bold & more\rSecond" } },
		{ "refusals", make + "styled_document_export_to_file($doc;\"" + dir + "r.pdf\";5)\nstyled_document_export_to_file($doc;\"" + dir + "r.doc\")\nstyled_document_export_to_file($doc;\"" + dir + "r.txt\";3)\n"
			"$x:=styled_document_import(\"" + dir + "page.htm\")\nstyled_document_export_to_file($doc;\"" + dir + "no/r.kvq\")\nstyled_document_export_to_variable($doc;$t;7)",
			{ "<>stack= 105/qln1 105/qln1 105/qln1 106/qln1 650/ulmo 59/QzRT" } },
		{ "a BLOB that is no kvq is refused", "blob_write_text(\"{\\\"format\\\":\\\"kvq\\\",\\\"version\\\":2}\";$b;3)\n$d:=styled_document_create($b)", { "<>stack= 106/qln1" } },
	}, folder);
	// The second file was written from the document read out of the first, so equal bytes show
	// that reading loses nothing of what writing stored.
	EXPECT_EQ(qztest::ReadFile(folder.GetPath() / "first.kvq"), qztest::ReadFile(folder.GetPath() / "second.kvq"));
	for (const char* written : { "report.mht", "report.txt.kvq", "page.htm" })
		EXPECT_TRUE(std::filesystem::exists(folder.GetPath() / written)) << written;
	const std::string page = qztest::ReadFile(folder.GetPath() / "page.htm");
	// The ampersand is one character in the document and has to be encoded again on the way out.
	EXPECT_NE(page.find("<p><span style=\"font-weight:bold\">Bold</span> &amp; more</p>"), std::string::npos) << page;
	// Searches the whole page for the word, so neither a tag nor the script's text may remain.
	EXPECT_EQ(page.find("script"), std::string::npos) << page;
	// A refused export must leave no file behind. "r.txt.kvq" is in the list because adding an
	// extension, as format 4 does, would be the wrong answer to "r.txt" with format 3.
	for (const char* refused : { "r.pdf", "r.doc", "r.txt", "r.txt.kvq" })
		EXPECT_FALSE(std::filesystem::exists(folder.GetPath() / refused)) << refused;
}

TEST(StyledDocumentCommands, StyledTextCommandsOnADocument)
{
	// Attribute 1 is bold, and it reads as 2 where the range is partly bold, as from 1 to 8 over
	// "Hello" in bold and " w" in plain. "Hello brave world" has 17 characters, so the expression
	// put in at the end stands at 18 and its content type is 2. A range over two paragraphs gives
	// the styled text of its part of the first: 2 to 7 of "one", "two" gives "ne". A space in a
	// link's address is refused, while "%20" is taken.
	RunDocumentCases({
		{ "attributes set and read, text put in, bookmarks moved", kHello + "styled_document_bookmark_create(styled_document_text_range($doc;7;12);\"w\")\nstyled_text_attributes_set($doc;1;6;1;1)\n"
			"styled_text_attributes_get($doc;1;6;1;$bold)\nstyled_text_attributes_get($doc;1;8;1;$half)\nstyled_text_plain_set($doc;\"big \";7;7)\n$t:=styled_document_range_text($doc)\n"
			"$w:=styled_document_range_text(styled_document_bookmark_range($doc;\"w\"))\n$s:=styled_text_get($doc;1;6)\n$p:=styled_text_plain_get($doc)",
			{ "$bold=1", "$half=2", "$t=Hello big world", "$w=world", "$s=<span style=\"font-weight:bold\">Hello</span>", "$p=Hello big world" } },
		{ "styled text and an expression put in", kHello + "styled_text_set($doc;\"<i>brave</i> \";7;7)\nstyled_text_expression_insert($doc;\"1+1\";0)\n$t:=styled_document_range_text($doc)\n$k:=styled_text_content_type($doc;18;19)",
			{ "$t=Hello brave world2", "$k=2" } },
		{ "options: reading needs a view, setting succeeds", kHello + "$v:=7\nstyled_text_options_get($doc;1;$v)\n$get:=OK\nstyled_text_options_set($doc;1;1)\n$set:=OK",
			{ "$v=7", "$get=0", "$set=1" } },
		{ "styled text of a range gives its first paragraph", "$doc:=styled_document_create(\"one\"+text_from_character_code(13)+\"two\")\n$s:=styled_text_get($doc;2;7)", { "$s=ne" } },
		{ "a link needs an encoded address", kHello + "styled_text_link_insert($doc;\"bad\";\"http://x.org/a b\";1;1)\n$bad:=OK\nstyled_text_link_insert($doc;\"good\";\"http://x.org/a%20b\";1;1)\n$good:=OK\n"
			"styled_text_link_get($doc;$label;$url)", { "$bad=0", "$good=1", "$label=good", "$url=http://x.org/a%20b" } },
		{ "an object that is no document is no target", "$x:=object_create\nstyled_text_plain_set($x;\"a\")\n$ok:=OK", { "$ok=0" } },
	});
}

// The styled text commands' own rules on a document: the style an empty range reports, sizes
// and colours set, expressions computed and frozen without a view,
// and the bounds of plain text cut at its first style run.
TEST(StyledDocumentCommands, TheStyledTextRulesOfADocument)
{
	// Starts and ends with a plus, so it can stand between two quoted texts of a method.
	const std::string cr = "+text_from_character_code(13)+";
	// An empty range reports the character before it: at 6 the bold "o", at 7 the plain space. At
	// a paragraph's start it reports the paragraph's own first character, so 4 in "ab", "cd" gives
	// bold although the paragraph before is plain. "red" reads back as 255 * 65536 = 16711680.
	// Plain text from 1 to 3 is widened to the end of its style run, 1 to 6, while the mixed
	// stretch 5 to 9 is cut there to 5 to 6. An expression not yet computed reads as one space,
	// which the brackets make visible.
	RunDocumentCases({
		{ "attributes: an empty range tells the character before it", kHello + "styled_text_attributes_set($doc;1;6;1;1;6;0;7;\"red\";8;255)\n"
			"styled_text_attributes_get($doc;6;6;1;$before)\nstyled_text_attributes_get($doc;7;7;1;$space)\n"
			"styled_text_attributes_get($doc;1;6;6;$size;7;$color;8;$back;3;$strike)\n"
			"$d:=styled_document_create(\"ab\"" + cr + "\"cd\")\nstyled_text_attributes_set($d;4;6;1;1)\nstyled_text_attributes_get($d;4;4;1;$afterCR)",
			{ "$before=1", "$space=0", "$size=12", "$color=16711680", "$back=255", "$strike=0", "$afterCR=1" } },
		{ "expressions: computed and frozen without a view", kHello + "styled_text_expression_insert($doc;\"1+1\";1;1)\n$t2:=\"[\"+styled_text_plain_get($doc)+\"]\"\nstyled_text_expressions_compute($doc)\n$computed:=OK\n"
			"$t3:=styled_text_plain_get($doc)\n$src:=styled_text_expression_get($doc;1;2)\nstyled_text_expressions_freeze($doc;1;2)\n"
			"$k:=styled_text_content_type($doc;1;2)\n$none:=styled_text_expression_get($doc;1;0)\n$noneOK:=OK\n$t4:=styled_document_range_text($doc)",
			{ "$t2=[ Hello world]", "$computed=1", "$t3=2Hello world", "$src=1+1", "$k=0", "$none=", "$noneOK=0", "$t4=2Hello world" } },
		{ "content type: plain text up to its style run's end, a reference not covered whole", kHello + "styled_text_attributes_set($doc;1;6;1;1)\n"
			"styled_text_link_insert($doc;\"L\";\"http://x.org/\";7;7)\n$plain:=styled_text_content_type($doc;1;3;$ps;$pe)\n"
			"$mixed:=styled_text_content_type($doc;5;9;$ms;$me)\n$link:=styled_text_content_type($doc;7;8;$ls;$le)",
			{ "$plain=0", "$ps=1", "$pe=6", "$mixed=3", "$ms=5", "$me=6", "$link=1", "$ls=7", "$le=8" } },
		{ "a start alone fails, an end of -9999 is the start when setting, the end when reading; computed text without zero-width spaces",
			kHello + "styled_text_plain_set($doc;\"X\";3)\n$alone:=OK\nstyled_text_plain_set($doc;\"big \";7;-9999)\n$set:=OK\n$t:=styled_document_range_text($doc)\n$s:=styled_text_get($doc;11;-9999)\n"
			"$d:=styled_document_create(\"a\"+text_from_character_code(8203)+\"b\")\n$computed:=text_length(styled_text_plain_get($d;1))\n$stored:=text_length(styled_text_plain_get($d))",
			{ "$alone=0", "$set=1", "$t=Hello big world", "$s=world", "$computed=2", "$stored=3" } },
		{ "styled text of a range in a table: no paragraph, none", "$doc:=styled_document_create(\"\")\n$t:=styled_document_table_insert(styled_document_text_range($doc;1;1);0;0;1;2)\n"
			"$s:=styled_text_get($doc;1;2)\n$ok:=OK", { "$s=", "$ok=0" } },
		{ "the page number is the pages' to compute", kHello + "styled_text_expression_insert($doc;\"#page\";0)\n$t:=\"[\"+styled_document_range_text($doc)+\"]\"\n"
			"$p:=\"[\"+styled_text_plain_get($doc;1)+\"]\"\nstyled_text_expressions_compute($doc)\n$c:=\"[\"+styled_text_plain_get($doc)+\"]\"",
			{ "$t=[Hello world ]", "$p=[Hello world ]", "$c=[Hello world ]" } },
		{ "a frozen expression moves the bookmarks after it", kHello + "styled_document_bookmark_create(styled_document_text_range($doc;7;12);\"w\")\n"
			"styled_text_expression_insert($doc;\"10*10\";1;1)\nstyled_text_expressions_compute($doc)\nstyled_text_expressions_freeze($doc)\n"
			"$w:=styled_document_range_text(styled_document_bookmark_range($doc;\"w\"))",
			{ "$w=world" } },
	});
}

TEST(StyledDocumentCommands, PicturesKeepTheirBytesWhereverTheDocumentGoes)
{
	qztest::TempFolder folder("qz-styled-documents");
	const std::string dir = folder.GetPath().string() + "/";
	const std::string dot = WriteDot(folder);
	// The picture goes in before "world", so it takes position 7 and the text after it starts at
	// 8.
	const std::string make = kHello + "$r:=styled_document_text_range($doc;7;7)\nstyled_document_picture_insert($r;\"" + dir + "dot.png\";0)\n";
	// The picture adds a position but no text, hence the empty brackets. The same document is
	// written as a page, an archive and a kvq file, and the checks below look for the picture's
	// bytes in them.
	RunDocumentCases({
		{ "one position, the range over it, written out and read again", make + "$n:=styled_document_text_range($doc;0;0)\n$s:=\"[\"+styled_document_range_text($r;2)+\"]\"\n"
			"styled_document_export_to_file($doc;\"" + dir + "page.html\")\nstyled_document_export_to_file($doc;\"" + dir + "archive\";1)\n"
			"styled_document_export_to_file($doc;\"" + dir + "first.kvq\")\n$again:=styled_document_import(\"" + dir + "first.kvq\")\nstyled_document_export_to_file($again;\"" + dir + "second.kvq\")\n"
			"$after:=styled_document_range_text(styled_document_text_range($again;8;0))",
			{ "$s=[]", "$after=world", "<>stack=" } },
		{ "a missing file raises 59 and inserts nothing", kHello + "$r:=styled_document_text_range($doc;7;7)\nstyled_document_picture_insert($r;\"" + dir + "none.png\";0)", { "<>err=59" } },
		{ "a file that is no picture raises 59", kHello + "$r:=styled_document_text_range($doc;7;7)\nstyled_document_picture_insert($r;\"" + dir + "catch.qz\";0)", { "<>err=59" } },
	}, folder);
	// The same check of a second writing as for text, here with a picture inside the document.
	EXPECT_EQ(qztest::ReadFile(folder.GetPath() / "first.kvq"), qztest::ReadFile(folder.GetPath() / "second.kvq"));
	const std::string page = qztest::ReadFile(folder.GetPath() / "page.html");
	const size_t img = page.find("<img src=\"page_files/image-");
	ASSERT_NE(img, std::string::npos) << page;
	// 10 is the length of the text from "<img" up to and including the opening quote. The source
	// is what lies between there and the closing quote, a path relative to the page, so it can be
	// opened from the test's folder.
	const std::string source = page.substr(img + 10, page.find('"', img + 10) - img - 10);
	// Compared with the bytes WriteDot returned: the picture must be stored as it was, not drawn
	// and encoded anew.
	EXPECT_EQ(qztest::ReadFile(folder.GetPath() / source), dot) << source;
	// The archive holds the page and the picture, each in base64.
	const std::string archive = qztest::ReadFile(folder.GetPath() / "archive.mht");
	EXPECT_NE(archive.find("Content-Type: multipart/related;"), std::string::npos);
	// In the archive the picture is named without its folder, so the part of the path up to the
	// slash is cut off before the comparison.
	EXPECT_NE(archive.find("Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-Location: " + source.substr(source.find('/') + 1)), std::string::npos) << archive;
}

TEST(StyledDocumentCommands, TablesRowsColumnsAndCells)
{
	qztest::TempFolder folder("qz-styled-documents");
	const std::string dir = folder.GetPath().string() + "/";
	// A 3 by 2 table at the end of "Before", then a row of a text, a real, a boolean and a long.
	const std::string make = "$doc:=styled_document_create(\"Before\")\n$r:=styled_document_text_range($doc;0;0)\n$t:=styled_document_table_insert($r;0;0;3;2)\n"
							 "$rows:=styled_document_table_row_append($t;\"a\";2.5;boolean_true;7)\n";
	// In a range's text a tab separates cells and a line end closes a row, so an empty row of
	// three cells is two tabs and a return. The appended row has four cells although the table has
	// three columns. A range of a column runs from its cell in the first row to its cell in the
	// last, with the cells between them included, and a row count of 20000 is cut to the rows
	// there are. The limits are 100 columns and 1000 rows, where 101 and 1001 raise 113.
	RunDocumentCases({
		{ "inserted, a row appended, listed and read back", make + "$n:=styled_document_elements_get($t;5).length\n$all:=styled_document_elements_get($doc;0).length\n"
			"$new:=styled_document_range_text($rows)\n$last:=styled_document_range_text(styled_document_table_rows_get($t;2;20000))\n"
			"$cell:=styled_document_range_text(styled_document_table_cells_get($t;2;3))\n$col:=styled_document_range_text(styled_document_table_columns_get($t;1;1))\n"
			"$same:=styled_document_range_text(styled_document_element_by_id($doc;\"T1\"))\nstyled_document_export_to_file($doc;\"" + dir + "table.html\")",
			{ "$n=3", "$all=3", "$new=a\t2.5\tTrue\t7\r", "$last=\t\t\ra\t2.5\tTrue\t7\r", "$cell=2.5\t", "$col=\t\t\r\t\t\ra\t", "<>stack=" } },
		{ "sizes and places refused", make + "$big:=styled_document_table_insert($r;0;0;101;1)\n$tall:=styled_document_table_insert($r;0;0;1;1001)\n"
			"$in:=styled_document_table_insert(styled_document_text_range($doc;9;9);0;0;1;1)\n$none:=styled_document_table_rows_get($t;0)\n$few:=styled_document_table_rows_get($t;1;0)\n"
			"$paragraph:=styled_document_table_row_append(styled_document_element_by_id($doc;\"P1\");\"x\")",
			{ "<>stack= 113/qln1 113/qln1 112/qln1 115/qln1 113/qln1 114/qln1" } },
		{ "a table at another table's start goes before it", make + "$at:=styled_document_table_insert(styled_document_text_range($doc;8;8);0;0;1;1)\n$n:=styled_document_elements_get($doc;4).length\n"
			"$first:=styled_document_range_text(styled_document_element_by_id($doc;\"T2\"))",
			{ "$n=2", "<>stack=" } },
		{ "text put after a table begins a paragraph", make + "styled_document_text_insert(styled_document_text_range($doc;0;0);\"After\";0)\n$p:=styled_document_range_text(styled_document_element_by_id($doc;\"P2\"))\n"
			"$n:=styled_document_elements_get($t;5).length",
			{ "$p=After", "$n=3" } },
		{ "an object as a cell value raises 59 and appends nothing", make + "$o:=object_create\n$x:=styled_document_table_row_append($t;\"b\";$o)\n$k:=<>stack\n$n:=styled_document_elements_get($t;5).length",
			{ "$k= 59/QzRT", "$n=3" } },
	}, folder);
	// The page shows both kinds of row: the one appended, with its four values as text, and the
	// first of the table, with three empty cells right after the paragraph.
	const std::string page = qztest::ReadFile(folder.GetPath() / "table.html");
	EXPECT_NE(page.find("<tr><td>a</td><td>2.5</td><td>True</td><td>7</td></tr>"), std::string::npos) << page;
	EXPECT_NE(page.find("<p>Before</p>\n<table>\n<tr><td></td><td></td><td></td></tr>"), std::string::npos) << page;
}

TEST(StyledDocumentCommands, PicturesAnchoredToThePage)
{
	qztest::TempFolder folder("qz-styled-documents");
	const std::string dir = folder.GetPath().string() + "/";
	(void)WriteDot(folder);
	const std::string make = kHello + "$p:=styled_document_anchored_picture_add($doc;\"" + dir + "dot.png\")\n";
	// The picture is an element of the document, F1, but takes no position in the text. It is
	// therefore counted beside the paragraph, while "Hello world" reads as before. Making a range
	// of it and reading its text are both refused, with different errors; <>stack is copied and
	// cleared between the two so that each can be checked alone.
	RunDocumentCases({
		{ "listed after the paragraphs, no text, kept by kvq", make + "$n:=styled_document_elements_get($doc;0).length\n$a:=styled_document_elements_get($doc;200).length\n$t:=styled_document_range_text($doc)\n"
			"styled_document_export_to_variable($doc;$blob)\n$again:=styled_document_create($blob)\n$m:=styled_document_elements_get($again;2).length",
			{ "$n=2", "$a=1", "$t=Hello world", "$m=1", "<>stack=" } },
		{ "it has no text to range or read", make + "$r:=styled_document_text_range($p;1;0)\n$k1:=<>stack\n<>stack:=\"\"\n$t:=styled_document_range_text($p)\n$k2:=<>stack",
			{ "$k1= 59/QzRT", "$k2= 3/ulmo" } },
		{ "a range is no document to anchor to", make + "$q:=styled_document_anchored_picture_add(styled_document_text_range($doc;1;2);\"" + dir + "dot.png\")", { "<>stack= 107/qln1" } },
		{ "a missing file raises 59", kHello + "$q:=styled_document_anchored_picture_add($doc;\"" + dir + "none.png\")\n$n:=styled_document_elements_get($doc;2).length", { "<>err=59" } },
	}, folder);
}

TEST(StyledDocumentCommands, AttributesByName)
{
	// Two paragraphs, so that an attribute set on the second can be seen not to reach the first.
	const std::string two = "$doc:=styled_document_create(\"one\"+text_from_character_code(13)+\"two\")\n$p2:=styled_document_element_by_id($doc;\"P2\")\n";
	// Set then read back, one name of each value kind, into variables of the matching kinds.
	const struct {
		const char* fName;
		// Lines run before the setting, needed where the value is an array that has to be declared
		// and filled.
		const char* fSetup;
		// Written into the method as it stands, so a text needs its own quotes here.
		const char* fValue;
		const char* fRead; // declares $v, or nothing for an undefined variable
		// A value may come back in the attribute's kind and not as it was given: for text_align
		// 2.4 reads as 2 and true as 1, and a date read into a time variable gives 00:00:00.
		const char* fExpected;
	} kinds[] = {
		{ "text", "", "\"Report\"", "", "$v=Report" },
		{ "margin_left", "", "12.25", "", "$v=12.25" },
		{ "text_align", "", "2.4", "", "$v=2" },
		{ "text_align", "", "boolean_true", "", "$v=1" },
		{ "bold", "", "boolean_true", "", "$v=True" },
		{ "font_size", "", "14.5", "", "$v=14.5" },
		{ "text_color", "", "\"#ff0000\"", "", "$v=#ff0000" },
		{ "tab_stops", "array_declare_real($a;2)\n$a{1}:=1.5\n$a{2}:=3.25\n", "$a", "array_declare_real($v;0)\n", "$v=[1.5;3.25]" },
		{ "tab_stops", "array_declare_long($a;2)\n$a{1}:=1\n$a{2}:=7\n", "$a", "array_declare_real($v;0)\n", "$v=[1;7]" },
		{ "keywords", "array_declare_text($a;2)\n$a{1}:=\"x\"\n$a{2}:=\"y\"\n", "$a", "array_declare_text($v;0)\n", "$v=[x;y]" },
		{ "date_created", "", "!2024-03-05!", "", "$v=2024-03-05" },
		{ "date_modified", "", "!2024-03-05!", "$v:=?00:00:01?\n", "$v=00:00:00" },
		{ "column_count", "", "3", "", "$v=3" },
		{ "page_width", "", "420", "", "$v=420" },
	};
	std::vector<DocumentCase> cases;
	for (const auto& kind : kinds) {
		// The row called "text" is about the document's title and is the one set on the document;
		// the other rows go to the second paragraph. Comparing with a std::string compares the
		// characters and not the two pointers.
		const std::string target = kind.fName == std::string("text") ? "$doc" : "$p2";
		const std::string name = kind.fName == std::string("text") ? "title" : kind.fName;
		// fRead stands between setting and getting, so that $v already has its kind when the value
		// is written into it.
		cases.push_back({ kind.fName, two + kind.fSetup + "styled_document_attributes_set(" + target + ";\"" + name + "\";" + kind.fValue + ")\n" + kind.fRead
			+ "styled_document_attributes_get(" + target + ";\"" + name + "\";$v)", { kind.fExpected, "<>stack=" } });
	}
	RunDocumentCases(cases);

	// Setting checks the names and values of a call first: one unknown name (205) or one value of
	// a wrong kind (203) and the title before it stays empty too. Getting works pair by pair: with
	// a wrong variable in the third pair (201) the first two are already written. An attribute
	// that differs between the paragraphs of a target reads as undefined. Cutting "two" at 6 makes
	// "t" and "wo", and the new P3 keeps the alignment of the paragraph it came from.
	RunDocumentCases({
		{ "paragraph attributes are each paragraph's, and read as undefined where they differ", two + "styled_document_attributes_set($p2;\"text_align\";2)\n"
			"styled_document_attributes_get($doc;\"text_align\";$whole)\nstyled_document_attributes_get(styled_document_element_by_id($doc;\"P1\");\"text_align\";$first)\n"
			"styled_document_attributes_get(styled_document_text_range($doc;5;6);\"text_align\";$range)",
			{ "$first=0", "$range=2", "<>stack=" }, { "$whole=" } },
		{ "a document asked for the width gets its page width, a paragraph its own", two + "styled_document_attributes_set($doc;\"width\";400)\n"
			"styled_document_attributes_get($doc;\"page_width\";$page)\nstyled_document_attributes_get($p2;\"width\";$own)",
			{ "$page=400", "$own=0" } },
		{ "an unknown name among three pairs changes nothing", two + "styled_document_attributes_set($doc;\"title\";\"A\";\"nothing\";1;\"margin_left\";5)\n"
			"styled_document_attributes_get($doc;\"title\";$t;\"margin_left\";$m)",
			{ "$t=", "$m=0", "<>stack= 205/qln1" } },
		{ "a value of the wrong kind changes nothing", two + "styled_document_attributes_set($doc;\"title\";\"A\";\"margin_left\";\"wide\")\nstyled_document_attributes_get($doc;\"title\";$t)",
			{ "$t=", "<>stack= 203/qln1" } },
		{ "a wrong variable kind in the third pair writes the first two", two + "styled_document_attributes_set($doc;\"title\";\"A\";\"margin_left\";5)\n"
			"array_declare_text($k;1)\n$k{1}:=\"w\"\nstyled_document_attributes_set($doc;\"keywords\";$k)\n$third:=\"kept\"\n"
			"styled_document_attributes_get($doc;\"title\";$t;\"margin_left\";$m;\"keywords\";$third)",
			{ "$t=A", "$m=5", "$third=kept", "<>stack= 201/qln1" } },
		{ "a reset brings back the default", two + "styled_document_attributes_set($doc;\"bold\";boolean_true;\"margin_left\";9)\nstyled_document_attributes_reset($doc;\"bold\";\"margin_left\")\n"
			"styled_document_attributes_get($doc;\"bold\";$b;\"margin_left\";$m)",
			{ "$b=False", "$m=0" } },
		{ "queries: set, not set, unknown", two + "styled_document_attributes_set($p2;\"italic\";boolean_true;\"margin_left\";3)\n$i:=styled_document_attribute_query($p2;\"italic\")\n"
			"$m:=styled_document_attribute_query($p2;\"margin_left\")\n$w:=styled_document_attribute_query($doc;\"italic\")\n$u:=styled_document_attribute_query($doc;\"none\")",
			{ "$i=True", "$m=True", "$w=False", "<>stack= 205/qln1" } },
		{ "the document of a range", two + "$r:=styled_document_text_range($doc;5;6)\nstyled_document_attributes_get($r;\"document\";$d)\n$t:=styled_document_range_text($d)",
			{ "$t=one\rtwo" } },
		{ "paragraph attributes follow a paragraph cut in two", two + "styled_document_attributes_set($p2;\"text_align\";2)\n$r:=styled_document_text_range($doc;6;6)\n"
			"styled_document_break_insert($r;0;0)\nstyled_document_attributes_get(styled_document_element_by_id($doc;\"P3\");\"text_align\";$a)",
			{ "$a=2" } },
		{ "attributes of a document object only", "$x:=object_create\nstyled_document_attributes_set($x;\"title\";\"A\")\n$q:=styled_document_attribute_query($x;\"title\")", { "<>stack= 107/qln1 107/qln1" } },
	});
}

TEST(StyledDocumentCommands, AttributesOfPicturesAndAcrossFiles)
{
	qztest::TempFolder folder("qz-styled-documents");
	const std::string dir = folder.GetPath().string() + "/";
	(void)WriteDot(folder);
	// The picture is fetched again by its identifier, F1, the way a method would that did not keep
	// the result of adding it.
	const std::string make = kHello + "styled_document_anchored_picture_add($doc;\"" + dir + "dot.png\")\n$f:=styled_document_element_by_id($doc;\"F1\")\n";
	// The pictures are compared by their data sizes, and $some checks that the size is above zero,
	// since two empty pictures would compare equal as well. The last row sets attributes of the
	// document and of the anchored picture, and reads both kinds from the document that came back
	// from the file.
	RunDocumentCases({
		{ "an anchored picture's attributes and its picture as a data URI", make + "styled_document_attributes_set($f;\"anchor_horizontal\";40.5)\n"
			"styled_document_attributes_get($f;\"anchor_horizontal\";$x;\"image_url\";$url)\n$png:=(text_find(\"data:image/png;base64,iVBOR\";$url)=1)\n"
			"$q:=styled_document_attribute_query($f;\"anchor_horizontal\")",
			{ "$x=40.5", "$png=True", "<>stack= 59/QzRT" } },
		{ "a picture attribute set from a picture and read into one", make + "styled_document_attributes_get($f;\"image\";$pict)\n"
			"styled_document_attributes_set($doc;\"page_background_image\";$pict)\nstyled_document_attributes_get($doc;\"page_background_image\";$back)\n$same:=(picture_data_size($back)=picture_data_size($pict))\n$some:=(picture_data_size($back)>0)",
			{ "$same=True", "$some=True", "<>stack=" } },
		{ "attributes kept through kvq", make + "styled_document_attributes_set($doc;\"title\";\"T\";\"margin_left\";7.5)\nstyled_document_attributes_set($f;\"anchor_vertical\";3)\n"
			"styled_document_export_to_file($doc;\"" + dir + "first.kvq\")\n$again:=styled_document_import(\"" + dir + "first.kvq\")\nstyled_document_export_to_file($again;\"" + dir + "second.kvq\")\n"
			"styled_document_attributes_get($again;\"title\";$t;\"margin_left\";$m)\nstyled_document_attributes_get(styled_document_element_by_id($again;\"F1\");\"anchor_vertical\";$v)",
			{ "$t=T", "$m=7.5", "$v=3" } },
	}, folder);
	// Attributes must be written the same way the second time, so reading them may neither drop
	// one nor add one.
	EXPECT_EQ(qztest::ReadFile(folder.GetPath() / "first.kvq"), qztest::ReadFile(folder.GetPath() / "second.kvq"));
}

namespace {

// "Para 1" to "Para 300" in an A5 document $doc; $at{i} the position where paragraph i starts.
const std::string kThreeHundred = "$t:=\"\"\narray_declare_long($at;300)\n$pos:=1\nFor ($i;1;300)\nIf ($i>1)\n$t:=$t+text_from_character_code(13)\nEnd if\n"
								  "$at{$i}:=$pos\n$t:=$t+\"Para \"+value_to_text($i)\n$pos:=text_length($t)+2\nEnd for\n$doc:=styled_document_create($t)\n"
								  "styled_document_attributes_set($doc;\"page_width\";420;\"page_height\";595)\n";

// The page (from 1) whose text holds the line, 0 for none.
int PageHolding(const std::string& inPDF, int inPages, const std::string& inLine)
{
	for (int page = 1; page <= inPages; ++page) {
		// The same number as first and last page gives that page's text alone. The line end put in
		// front lets the first line of the page match like the others.
		const std::string text = "\n" + qztest::RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + qztest::Quote(inPDF) + " - 2>/dev/null").fOutput;
		// Asking for line ends on both sides finds whole lines, so "Para 1" does not match "Para
		// 10" or "Para 150".
		if (text.find("\n" + inLine + "\n") != std::string::npos)
			return page;
	}
	// 0 differs from the -1 that the test below uses for a value missing in the output, so two
	// failures cannot pass as equal pages.
	return 0;
}

} // namespace

TEST(StyledDocumentCommands, PagesCountedPlacedAndPrinted)
{
	qztest::TempFolder folder("qz-styled-pages");
	const std::string all = folder.Path("all.pdf"), part = folder.Path("part.pdf"), a4 = folder.Path("a4.pdf");
	// The positions in $at allow ranges by paragraph number. The next start is the text's length
	// plus 2, one for the return and one to step behind it: "Para 1" fills 1 to 6, the return is 7
	// and $at{2} is 8.
	std::string method = kThreeHundred + "$n:=styled_document_page_count($doc)\n";
	// The first and last paragraphs and two between them, each asked for the page it lies on and
	// kept under its own name, as in $p57.
	for (const int paragraph : { 1, 57, 150, 300 })
		method += "$o:=styled_document_range_position(styled_document_element_by_id($doc;\"P" + std::to_string(paragraph) + "\"))\n$p" + std::to_string(paragraph) + ":=$o.page\n";
	// The order of these steps matters. The first print comes before the printer takes the
	// document's page and so goes to A4; the second comes after it and has the document's own
	// size. The range for the third ends at $at{161}-1, the position of the return after paragraph
	// 160, and as an end is not included it covers paragraphs 140 to 160 exactly.
	method += "$first:=styled_document_range_position($doc)\n"
			  "print_option_set(9;2;\"" + a4 + "\")\nstyled_document_print($doc)\n"
			  "styled_document_printer_page_set($doc)\nprint_option_set(9;2;\"" + all + "\")\nstyled_document_print($doc)\n"
			  "print_option_set(9;2;\"" + part + "\")\n$r:=styled_document_text_range($doc;$at{140};$at{161}-1)\nstyled_document_print($r)\n"
			  "$o:=styled_document_range_position(styled_document_element_by_id($doc;\"P140\"))\n$from:=$o.page\n$o:=styled_document_range_position(styled_document_element_by_id($doc;\"P160\"))\n$to:=$o.page\n";
	const std::string output = qztest::RunMethod(method, {}, "--dot");
	// Reads a number out of the variables the run prints, or -1 when the name is not there. The
	// line end in front makes the first variable match too, and shifts the place found by one, so
	// it is already the name's place in the output. For "$n=7" that is 0, and adding the name's
	// length and 1 for the equals sign leads to the 7.
	auto value = [&](const std::string& inName) {
		const size_t at = ("\n" + output).find("\n" + inName + "=");
		return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + inName.size() + 1);
	};
	const int pages = value("$n");
	// One page would make the comparisons of pages below pass without proving anything, and a
	// missing count, read as -1, stops here as well.
	ASSERT_GT(pages, 1) << output;
	const qztest::PDFInfo info = qztest::ReadPDFInfo(all);
	EXPECT_EQ(info.fPages, pages) << output;
	// The file gives the size with decimals and 420 comes out as 419 and a fraction, so the
	// beginning is compared and not the whole text.
	EXPECT_EQ(info.fPageSize.rfind("419.", 0), 0u) << info.fPageSize;
	EXPECT_NE(info.fPageSize.find("x 595."), std::string::npos) << info.fPageSize;
	// Two independent answers are compared: the page the command reports and the page on which the
	// text stands in the printed file.
	for (const int paragraph : { 1, 57, 150, 300 })
		EXPECT_EQ(value("$p" + std::to_string(paragraph)), PageHolding(all, pages, "Para " + std::to_string(paragraph))) << paragraph;
	EXPECT_NE(output.find("$first={\"section\":1,\"page\":1,\"column\":1,\"line\":1,\"position\":1}"), std::string::npos) << output;

	// On A4 paper, before the printer took the document's page, fewer pages.
	EXPECT_LT(qztest::ReadPDFInfo(a4).fPages, pages);
	EXPECT_NE(qztest::ReadPDFInfo(a4).fPageSize.find("595.") , std::string::npos);

	// The range's pages only.
	const int from = value("$from"), to = value("$to");
	// Both the first and the last page are printed, hence the 1 added.
	EXPECT_EQ(qztest::ReadPDFInfo(part).fPages, to - from + 1) << output;
	const std::string printed = "\n" + qztest::ReadPDFText(part);
	// Paragraph 1 lies far before the range, while the range's own first and last paragraphs must
	// be there.
	EXPECT_EQ(printed.find("\nPara 1\n"), std::string::npos);
	EXPECT_NE(printed.find("\nPara 140\n"), std::string::npos);
	EXPECT_NE(printed.find("\nPara 160\n"), std::string::npos);
}

TEST(StyledDocumentCommands, PageCommandsRefuseWhatTheyDoNotTake)
{
	RunDocumentCases({
		{ "metrics: mode 3 is null without an error, the same document compares equal, one more paragraph not",
			kHello + "$m3:=_Qz WRITE Get pages metrics($doc;3)\n$a:=_Qz WRITE Get pages metrics($doc)\n$b:=_Qz WRITE Get pages metrics($doc;1)\n$same:=_Qz WRITE Compare page metrics($a;$b)\n"
					 "styled_document_text_insert(styled_document_text_range($doc;0;0);text_from_character_code(13)+\"more\";0)\n$c:=_Qz WRITE Get pages metrics($doc)\n$other:=_Qz WRITE Compare page metrics($a;$c)\n"
					 "$plain:=_Qz WRITE Compare page metrics(object_create(\"pageMode\";1);object_create(\"pageMode\";1))\n$n:=$a.pages.length",
			{ "$m3=undefined", "$same=True", "$other=False", "$plain=False", "$n=1", "<>stack=" } },
		{ "a page count of a range is 107", kHello + "$n:=styled_document_page_count(styled_document_text_range($doc;1;2))", { "<>stack= 107/qln1" } },
		{ "a position option of 2", kHello + "$p:=styled_document_range_position($doc;2)", { "<>stack= 3/ulmo" } },
		{ "printing with option 2, and an element", kHello + "styled_document_print($doc;2)\nstyled_document_print(styled_document_element_by_id($doc;\"P1\"))", { "<>stack= 3/ulmo 59/QzRT" } },
		{ "the second line of a long paragraph", "$doc:=styled_document_create(\"a\"*2000)\n$p:=styled_document_range_position(styled_document_text_range($doc;200;0))\n$l:=$p.line\n$c:=$p.column",
			{ "$c=1" }, { "$l=1" } },
	});
}

TEST(StyledDocumentCommands, DebugFlagsReachThePrintedPage)
{
	qztest::TempFolder folder("qz-styled-debug");
	const std::string plain = folder.Path("plain.pdf"), framed = folder.Path("framed.pdf");
	// The flag is set between two prints of the same document and set back to 0 at the end, so the
	// two files differ by the flag alone.
	const std::string output = qztest::RunMethod(kHello + "print_option_set(9;2;\"" + plain + "\")\nstyled_document_print($doc)\n_Qz_WRITE DEBUG(1)\n"
		"print_option_set(9;2;\"" + framed + "\")\nstyled_document_print($doc)\n_Qz_WRITE DEBUG(0)\n$done:=1", {}, "--dot");
	// The last statement of the method has run, so both files were printed before they are
	// compared.
	ASSERT_NE(output.find("$done=1"), std::string::npos) << output;
	// The dark pixels of page 1 at 20 dpi: the frames add to the text's.
	auto dark = [](const std::string& inPDF) {
		// A gray PNM image is a short header followed by one byte for each pixel. Counting from
		// the end takes the pixels of an A4 page, 165 by 233 at this resolution, and leaves the
		// header out. Values below 200 count as dark.
		return qztest::RunCommand("pdftoppm -r 20 -gray " + qztest::Quote(inPDF) + " | python3 -c \"import sys; d=sys.stdin.buffer.read(); print(sum(1 for b in d[-(20*595//72)*(20*842//72):] if b < 200))\"").fOutput;
	};
	// The frames are lines, not characters, so the text of the two files has to be the same.
	EXPECT_EQ(qztest::ReadPDFText(plain), qztest::ReadPDFText(framed));
	EXPECT_GT(std::stoi(dark(framed)), std::stoi(dark(plain)));
}

TEST(StyledDocumentCommands, AnchoredPicturesPrintOnTheirPage)
{
	qztest::TempFolder folder("qz-styled-anchored");
	const std::string dir = folder.GetPath().string() + "/";
	(void)WriteDot(folder);
	const std::string pdf = folder.Path("anchored.pdf");
	const std::string output = qztest::RunMethod(kHello + "styled_document_break_insert(styled_document_text_range($doc;0;0);1;0)\n"
		"styled_document_anchored_picture_add($doc;\"" + dir + "dot.png\")\n$f:=styled_document_element_by_id($doc;\"F1\")\n"
		"styled_document_attributes_set($f;\"anchor_page\";2;\"anchor_horizontal\";100;\"anchor_vertical\";200;\"width\";50;\"image_height\";40)\n"
		"$o:=styled_document_range_position($f)\n$page:=$o.page\n$line:=$o.line\n$n:=styled_document_page_count($doc)\n"
		"print_option_set(9;2;\"" + pdf + "\")\nstyled_document_print($doc)", {}, "--dot");
	// The line end is part of the text sought, so that 2 does not match the start of a longer
	// number.
	EXPECT_NE(output.find("$page=2\n"), std::string::npos) << output;
	EXPECT_NE(output.find("$line=0\n"), std::string::npos) << output;
	EXPECT_NE(output.find("$n=2\n"), std::string::npos) << output;
	// pdfimages lists one image, on page 2, of the picture's one pixel.
	ExpectOneDotOnPage(pdf, "2");
}

namespace {

// A kvq file of the document made by inMake, for methods to import.
template <class Make>
std::string WriteKvqFile(const qztest::TempFolder& inFolder, const char* inName, Make inMake)
{
	// Built through the document class and not by commands, so that a test can have headers,
	// footers and paging expressions ready before its method starts.
	VDocText document;
	inMake(document);
	const std::string path = inFolder.Path(inName);
	// Opened as binary so that no byte is changed, and closed at the end of the statement, before
	// the path is handed to a method.
	std::ofstream(path, std::ios::binary) << document.WriteKvq();
	return path;
}

} // namespace

TEST(StyledDocumentCommands, HeadersAndFootersOfSections)
{
	qztest::TempFolder folder("qz-styled-headers");
	// Two sections ("two" and "three" cut by a section break); section 1 has a general and a
	// left pages' header and a footer, section 2 a general header of two paragraphs.
	const std::string path = WriteKvqFile(folder, "parts.kvq", [](VDocText& ioDocument) {
		// The section break is one character inside the second paragraph, so P2 starts in section
		// 1 and ends in section 2. "two" covers 5 to 7, the break is 8, and "three" starts at 9;
		// the range 10 to 11 in the rows below therefore lies in section 2.
		ioDocument.ReplaceText(0, 0, ulmo::VString(u"one\rtwo\x1Cthree"));
		// The first value is true for a footer, the second is the section counted from 0, and the
		// third is 0 for the general part and 2 for left pages. The commands count sections from
		// 1, so the part made with section 1 here is "Header2.0" in the methods.
		ioDocument.MakePagePart({ false, 0, 0 })->ReplaceText(0, 0, ulmo::VString("general one"));
		ioDocument.MakePagePart({ false, 0, 2 })->ReplaceText(0, 0, ulmo::VString("left one"));
		ioDocument.MakePagePart({ true, 0, 0 })->ReplaceText(0, 0, ulmo::VString("foot one"));
		ioDocument.MakePagePart({ false, 1, 0 })->ReplaceText(0, 0, ulmo::VString(u"first two\rsecond two"));
	});
	const std::string open = "$doc:=styled_document_import(\"" + path + "\")\n";
	// Section 1 has a left header, so asking for its header without a kind, or for the general
	// one, gives null. A paragraph or range of the body still finds that general header through
	// the section it starts in. Identifiers inside a header are the header's identifier, a slash
	// and the paragraph's, while a plain "P1" remains the body's. The mark added to <>stack shows
	// that the page break raised 111 and that the paragraph break after it raised nothing.
	RunDocumentCases({
		{ "a section's general header stands for it only while it has no left one",
			open + "$h:=styled_document_header_get($doc;1)\n$left:=styled_document_range_text(styled_document_header_get($doc;1;2))\n"
				   "$general:=styled_document_header_get($doc;1;0)\n$first:=styled_document_header_get($doc;1;1)",
			{ "$h=undefined", "$left=left one", "$general=undefined", "$first=undefined", "<>stack=" } },
		{ "a header's paragraphs are its own",
			open + "$h:=styled_document_header_get($doc;2)\n$second:=styled_document_range_text(styled_document_elements_get($h;1)[1])\n"
				   "$n:=styled_document_elements_get($h;1).length\n$same:=styled_document_range_text(styled_document_element_by_id($doc;\"Header2.0/P1\"))\n"
				   "$none:=styled_document_element_by_id($doc;\"Header2.0/P3\")\n$whole:=styled_document_range_text(styled_document_element_by_id($doc;\"Header2.0\"))\n"
				   "$body:=styled_document_range_text(styled_document_element_by_id($doc;\"P1\"))",
			{ "$second=second two", "$n=2", "$same=first two", "$none=undefined", "$whole=first two\rsecond two", "$body=one", "<>stack=" } },
		{ "a paragraph or range gives the header and footer of the section it lies in",
			open + "$one:=styled_document_range_text(styled_document_header_get(styled_document_element_by_id($doc;\"P2\")))\n"
				   "$two:=styled_document_range_text(styled_document_elements_get(styled_document_header_get(styled_document_text_range($doc;10;11));1)[0])\n"
				   "$foot:=styled_document_range_text(styled_document_footer_get(styled_document_element_by_id($doc;\"P1\")))\n"
				   "$nofoot:=styled_document_footer_get(styled_document_text_range($doc;10;11))\n"
				   "$inside:=styled_document_range_text(styled_document_elements_get(styled_document_header_get(styled_document_element_by_id($doc;\"Header2.0/P2\"));1)[1])",
			{ "$one=general one", "$two=first two", "$foot=foot one", "$nofoot=undefined", "$inside=second two", "<>stack=" } },
		{ "parameters a target does not take",
			open + "$a:=styled_document_header_get(styled_document_element_by_id($doc;\"P1\");1)\n$b:=styled_document_footer_get($doc;0)\n"
				   "$c:=styled_document_header_get($doc;1;4)\n$d:=styled_document_header_get($doc;9)",
			{ "$d=undefined", "<>stack= 59/QzRT 59/QzRT 59/QzRT" } },
		{ "a header takes paragraph breaks only",
			open + "$h:=styled_document_header_get($doc;1;2)\nstyled_document_break_insert(styled_document_text_range($h;5;5);1;0)\n$after:=styled_document_range_text($h)\n"
				   "<>stack:=<>stack+\" |\"\nstyled_document_break_insert(styled_document_text_range($h;5;5);0;0)\n$n:=styled_document_elements_get($h;1).length\n"
				   "$body:=styled_document_elements_get($doc;1).length",
			{ "$after=left one", "$n=2", "$body=2", "<>stack= 111/qln1 |" } },
		{ "bookmarks name stretches of the body only",
			open + "$h:=styled_document_header_get($doc;1;2)\nstyled_document_bookmark_create(styled_document_text_range($h;1;4);\"head\")\n"
				   "array_declare_text($names;0)\nstyled_document_bookmark_names_get($doc;$names)\n$c:=array_size($names)",
			{ "$c=0", "<>stack= 110/qln1" } },
		{ "a header paragraph lies on its line of the header, on the section's first page",
			open + "$o:=styled_document_range_position(styled_document_element_by_id($doc;\"Header2.0/P2\"))\n"
				   "$s:=$o.section\n$l:=$o.line\n$p:=$o.page\n$n:=styled_document_page_count($doc)",
			{ "$s=2", "$l=2", "$p=1", "$n=2", "<>stack=" } },
	});
}

TEST(StyledDocumentCommands, HeadersAndFootersPrintOnEveryPage)
{
	qztest::TempFolder folder("qz-styled-header-pages");
	// 300 short paragraphs on a small page, enough for several pages. A return goes before each
	// paragraph but the first, so there is no empty one at either end.
	const std::string plain = WriteKvqFile(folder, "plain.kvq", [](VDocText& ioDocument) {
		std::u16string text;
		for (int i = 1; i <= 300; ++i)
			text += (i > 1 ? u"\r" : u"") + std::u16string(ulmo::VString("Para " + std::to_string(i)).View());
		ioDocument.ReplaceText(0, 0, ulmo::VString(std::u16string_view(text)));
		// The width belongs to the document as a whole and the height to its first section, so
		// they are set in two places.
		ioDocument.GetDocumentAttributes()[kDocAttrPageWidth] = 420.0;
		ioDocument.GetSectionAttributes().Get(0)[kDocAttrPageHeight] = 595.0;
	});
	std::string kvq;
	{
		// The inner block closes the file as soon as its bytes are in the string.
		std::ifstream in(plain, std::ios::binary);
		kvq.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	const std::string headed = WriteKvqFile(folder, "headed.kvq", [&](VDocText& ioDocument) {
		// The second document starts as a copy of the first, read from its bytes, so a different
		// page count could come from the header and footer alone. The ASSERT leaves this function
		// and not the whole test.
		ASSERT_TRUE(ioDocument.ReadKvq(kvq));
		ioDocument.MakePagePart({ false, 0, 0 })->ReplaceText(0, 0, ulmo::VString("HEAD"));
		ioDocument.MakePagePart({ true, 0, 0 })->ReplaceText(0, 0, ulmo::VString("FOOT"));
	});
	const std::string pdf = folder.Path("headed.pdf");
	// Both documents are counted in the same run. The printer takes the page of the document
	// before the print, or the pages on paper would not match the count.
	const std::string output = qztest::RunMethod("$plain:=styled_document_page_count(styled_document_import(\"" + plain + "\"))\n$doc:=styled_document_import(\"" + headed
			+ "\")\n$n:=styled_document_page_count($doc)\nstyled_document_printer_page_set($doc)\nprint_option_set(9;2;\"" + pdf + "\")\nstyled_document_print($doc)\n$done:=1",
		{}, "--dot");
	ASSERT_NE(output.find("$done=1"), std::string::npos) << output;
	const size_t at = output.find("$n=");
	ASSERT_NE(at, std::string::npos) << output;
	// 3 is the length of "$n=".
	const int pages = std::atoi(output.c_str() + at + 3);
	ASSERT_GT(pages, 1) << output;
	// The header and footer take no room of the body's.
	EXPECT_NE(output.find("$plain=" + std::to_string(pages) + "\n"), std::string::npos) << output;
	// The printed file must have as many pages as the command counted.
	EXPECT_EQ(qztest::ReadPDFInfo(pdf).fPages, pages);
	for (int page = 1; page <= pages; ++page) {
		const std::string text = qztest::RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + qztest::Quote(pdf) + " - 2>/dev/null").fOutput;
		// Found at 0 means that the page's text begins with the header. The first 40 characters go
		// into the message to show what stood there instead.
		EXPECT_EQ(text.rfind("HEAD\n", 0), 0u) << "page " << page << ": " << text.substr(0, 40);
		// The footer has to be a line of its own on the page, with text before it.
		EXPECT_NE(text.find("\nFOOT\n"), std::string::npos) << "page " << page;
	}
}

TEST(StyledDocumentCommands, InlinePicturesPrintInTheirLine)
{
	qztest::TempFolder folder("qz-styled-inline");
	const std::string dir = folder.GetPath().string() + "/";
	(void)WriteDot(folder);
	const std::string pdf = folder.Path("inline.pdf");
	// The picture goes in at 7, between the space and "world", and must not push the document onto
	// a second page.
	const std::string output = qztest::RunMethod(kHello + "styled_document_picture_insert(styled_document_text_range($doc;7;7);\"" + dir + "dot.png\";0)\n"
		"$n:=styled_document_page_count($doc)\nprint_option_set(9;2;\"" + pdf + "\")\nstyled_document_print($doc)", {}, "--dot");
	EXPECT_NE(output.find("$n=1\n"), std::string::npos) << output;
	// pdfimages lists the picture's one pixel, on page 1, beside the text.
	ExpectOneDotOnPage(pdf, "1");
	// The text after the picture has to be printed too and not be lost behind it.
	EXPECT_NE(qztest::ReadPDFText(pdf).find("world"), std::string::npos);
}

TEST(StyledDocumentCommands, PagingExpressionsShowEachPagesNumber)
{
	qztest::TempFolder folder("qz-styled-paging");
	// Three pages; the footer "Page N of M"; section 2 (page 3) numbered from 10.
	const std::string path = WriteKvqFile(folder, "paged.kvq", [](VDocText& ioDocument) {
		// The form feed begins page 2 and the section break page 3. The literal is split after the
		// break's code so that the escape ends there.
		ioDocument.ReplaceText(0, 0, ulmo::VString(u"one\ftwo\x1C" u"three"));
		ioDocument.GetSectionAttributes().Get(1)[61] = 10.0;
		VSpanTextContent footer;
		// The text is 9 characters long, with two spaces after "Page": the page count goes to the
		// end, at offset 9, and the page number between the two spaces, at 5. The later one is put
		// in first, since putting it in behind does not move offset 5.
		footer.ReplaceWithText(0, 0, ulmo::VString("Page  of "));
		footer.ReplaceWithSpanRef(9, 9, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Expression, ulmo::VString(std::u16string_view(kDocPagingPageCount))));
		footer.ReplaceWithSpanRef(5, 5, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Expression, ulmo::VString(std::u16string_view(kDocPagingPageNumber))));
		// Both sections get a footer of their own with the same content; the third page is in the
		// second section.
		for (const size_t section : { 0u, 1u })
			ioDocument.MakePagePart({ true, section, 0 })->ReplaceWithContent(0, 0, footer.GetParagraph());
	});
	const std::string pdf = folder.Path("paged.pdf");
	const std::string output = qztest::RunMethod("$doc:=styled_document_import(\"" + path + "\")\nprint_option_set(9;2;\"" + pdf + "\")\nstyled_document_print($doc)\n$done:=1", {}, "--dot");
	ASSERT_NE(output.find("$done=1"), std::string::npos) << output;
	// An ASSERT, as the loop below reads the pages one by one and its messages would say little if
	// the count were wrong.
	ASSERT_EQ(qztest::ReadPDFInfo(pdf).fPages, 3);
	// The restarted numbering changes the page's number and not the total: the third page shows
	// 10, and the count stays at 3.
	const char* const expected[] = { "Page 1 of 3", "Page 2 of 3", "Page 10 of 3" };
	for (int page = 1; page <= 3; ++page) {
		const std::string text = qztest::RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + qztest::Quote(pdf) + " - 2>/dev/null").fOutput;
		EXPECT_NE(text.find(expected[page - 1]), std::string::npos) << "page " << page << ": " << text;
	}
}

// Counting and printing pages computes a document's expressions first (the page number and
// count aside, which each page shows).
TEST(StyledDocumentCommands, PagesShowTheExpressionsComputed)
{
	qztest::TempFolder folder("qz-styled-computed");
	const std::string pdf = folder.Path("total.pdf");
	// The expression reads as one space until it is computed, so "Total " shows two spaces before
	// the closing bracket. Counting the pages writes the result into the document, and the plain
	// text read afterwards has 42. The second document is neither computed nor counted by the
	// method, so the 5 in its printed file comes from printing alone.
	const std::string output = qztest::RunMethod("$doc:=styled_document_create(\"Total \")\nstyled_text_expression_insert($doc;\"6*7\";0)\n"
		"$before:=\"[\"+styled_text_plain_get($doc)+\"]\"\n$n:=styled_document_page_count($doc)\n$after:=styled_text_plain_get($doc)\n"
		"$p:=styled_document_create(\"Sum \")\nstyled_text_expression_insert($p;\"2+3\";0)\nprint_option_set(9;2;\"" + pdf + "\")\nstyled_document_print($p)",
		{}, "--dot");
	EXPECT_NE(output.find("$before=[Total  ]\n"), std::string::npos) << output;
	EXPECT_NE(output.find("$n=1\n"), std::string::npos) << output;
	EXPECT_NE(output.find("$after=Total 42\n"), std::string::npos) << output;
	const std::string text = qztest::RunCommand("pdftotext " + qztest::Quote(pdf) + " - 2>/dev/null").fOutput;
	EXPECT_NE(text.find("Sum 5"), std::string::npos) << text;
}

TEST(StyledDocumentCommands, PagingExpressionsInTheBodyShowThePageTheyStandOn)
{
	qztest::TempFolder folder("qz-styled-body-paging");
	// "on N of M" at the end of each of three pages; section 2 (page 3) numbered from 10, so
	// its value is wider than the one the text held.
	const std::string path = WriteKvqFile(folder, "body.kvq", [](VDocText& ioDocument) {
		// Each page's text has two spaces after "on", a gap for the number, and one after "of",
		// where the count follows.
		ioDocument.ReplaceText(0, 0, ulmo::VString(u"one on  of \ftwo on  of \x1C" u"three on  of "));
		// The changes are made to this local copy of the body and reach the document through
		// SetBody below.
		VSpanTextContent body = ioDocument.GetBody();
		// The offsets count from 0 and go from the last to the first, so that what is put in does
		// not move the places still to come. The three texts start at 0, 12 and 24. In the first,
		// 7 lies between the two spaces and 11 just before the form feed; 19 and 23, then 33 and
		// 37, are the same places in the other two.
		for (const ulmo::sLONG at : { 37, 33, 23, 19, 11, 7 })
			body.ReplaceWithSpanRef(at, at, ulmo::VSpanTextRef(ulmo::kSpanTextRef_Expression, ulmo::VString(std::u16string_view(at == 37 || at == 23 || at == 11 ? kDocPagingPageCount : kDocPagingPageNumber))));
		ioDocument.SetBody(body);
		ioDocument.GetSectionAttributes().Get(1)[61] = 10.0;
	});
	const std::string pdf = folder.Path("body.pdf");
	// The pages are counted after the print, so the count is also seen to hold once the paging
	// values have been shown.
	const std::string output = qztest::RunMethod("$doc:=styled_document_import(\"" + path + "\")\nprint_option_set(9;2;\"" + pdf + "\")\nstyled_document_print($doc)\n"
		"$n:=styled_document_page_count($doc)", {}, "--dot");
	EXPECT_NE(output.find("$n=3\n"), std::string::npos) << output;
	ASSERT_EQ(qztest::ReadPDFInfo(pdf).fPages, 3);
	// On the third page the number needs two characters where the others need one, and the words
	// around it must still be complete and in order.
	const char* const expected[] = { "one on 1 of 3", "two on 2 of 3", "three on 10 of 3" };
	for (int page = 1; page <= 3; ++page) {
		const std::string text = qztest::RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + qztest::Quote(pdf) + " - 2>/dev/null").fOutput;
		EXPECT_NE(text.find(expected[page - 1]), std::string::npos) << "page " << page << ": " << text;
	}
}
