// The XML DOM commands as methods call them: references that resolve only to handed-out
// nodes of the process's documents, navigation, editing, export checked by xmllint, and the
// reading of XML text into variables of each kind.

#include "language/commands/MethodRun.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using Case = qztest::MethodCase;

} // namespace

// Errors arrive in <>err, which keeps the last one until the method sets it to 0. A case that
// looks at several calls therefore copies <>err to a local variable and clears it before the next
// call. Without that, the -9926 of the refused close through a child would still be there after
// the root's close, where $ok=0 is expected.
TEST(XMLDomCommands, ReferencesAndNavigation)
{
	// The root's own text lies on both sides of b, x before and z after, which gives $v=xz. The y
	// belongs to b and is left out, and the w of the CDATA section comes back through the third
	// parameter. The string ends in a newline because the cases append their next statement
	// straight to it.
	const char* parse = "$r:=xml_parse_variable(\"<a>x<b>y</b>z<![CDATA[w]]></a>\")\n";
	// The strings joined with + are temporaries that live until this whole call has ended, so the
	// pointers from c_str() stay valid while the cases run. A named list that stored only those
	// pointers would outlive the text. In the removal cases, taking out c also ends the reference
	// to g below it, and a document whose root is gone still accepts a comment, $kinds=[2], though
	// it refuses to be closed.
	qztest::RunMethodCases({
		{ "the value is the element's own text, CDATA apart", (std::string(parse) + "xml_element_value_get($r;$v;$c)").c_str(), { "$v=xz", "$c=w" } },
		{ "index 0 gives -9929", (std::string(parse) + "$x:=xml_element_get($r;\"b\";0)").c_str(), { "<>err=-9929" } },
		{ "an unknown name gives -9928", (std::string(parse) + "$x:=xml_element_get($r;\"q\";1)").c_str(), { "<>err=-9928" } },
		{ "lower-case digits never resolve", (std::string(parse) + "$x:=xml_first_child(\"000000010000000a\")").c_str(), { "<>err=-9926" } },
		{ "the no-node reference never resolves", "$x:=xml_first_child(\"0000000000000000\")", { "<>err=-9926" } },
		{ "an invalid path gives -9918", (std::string(parse) + "$x:=xml_element_find($r;\"a/b[0]\")").c_str(), { "<>err=-9918" } },
		{ "a one-segment path finds the child", (std::string(parse) + "$x:=xml_element_find($r;\"b\")\nxml_element_name_get($x;$n)").c_str(), { "$n=b" } },
		{ "an unclosed tag raises -9935 with its line", "$x:=xml_parse_variable(\"<a>\"+text_from_character_code(10)+\"<b></b>\")", { "<>err=-9935" } },
		{ "the root's parent is the document node", (std::string(parse) + "$p:=xml_parent($r)\nxml_child_nodes_get($p;$k;$vals)\n$n:=array_size($k)").c_str(), { "$n=1" } },
		{ "a child's reference does not close the document", (std::string(parse) + "$b:=xml_first_child($r)\nxml_document_close($b)\n$e:=<>err\n<>err:=0\nxml_document_close($r)\n$ok:=<>err\nxml_document_close($r)").c_str(), { "$e=-9926", "$ok=0", "<>err=-9926" } },
		{ "a removed root leaves a document that cannot be closed", "$r:=xml_root_create(\"d\")\n$d:=xml_document_node_get($r)\nxml_element_remove($r)\nxml_document_close($d)\n$e:=<>err\n<>err:=0\n$k:=xml_child_node_append($d;2;\"left\")\nxml_child_nodes_get($d;$kinds;$v)", { "$e=-9926", "$kinds=[2]" } },
		{ "a removed element's reference fails", "$r:=xml_root_create(\"d\")\n$c:=xml_element_create($r;\"c\")\n$g:=xml_element_create($c;\"g\")\nxml_element_remove($c)\nxml_element_name_get($g;$n)", { "<>err=-9926" } },
	});
}

// A name in an attribute pair may be a path: its last step is the attribute, the steps before it
// the element. The first step can be the starting element itself or one of its children, so from s
// both "s/a/b/id" and "a/b/id" reach b. A plain name that follows goes to the element the path
// reached: k lands on b beside id, hence $n=2 there and $z=0 on s.
TEST(XMLDomCommands, DocumentNodesAndTextExport)
{
	// Each kind of node that can stand before the root appears once, so the order of the list can
	// be checked: 10 for the DOCTYPE, 2 for the comment, 3 for the instruction and 11 for the
	// element, whose value is a reference instead of text. The content UTF-16 looks like an
	// encoding name on purpose of the export case: rewriting such names throughout the text would
	// change it.
	const char* parse = "$r:=xml_parse_variable(\"<?xml version=\\\"1.0\\\" encoding=\\\"ISO-8859-1\\\"?><!DOCTYPE a SYSTEM \\\"a.dtd\\\"><!--c--><?pi data?><a><u>UTF-16</u></a>\")\n";
	// Pairs are applied one by one, and an error stops the rest without undoing what came before.
	// With x, a/q/id and y, the x is set on s, the path finds no q and raises -9918, and y is
	// never reached, so $n=1 and $m=0. The arrays behave alike: element c is created and keeps its
	// attribute k although the second name fails.
	qztest::RunMethodCases({
		{ "the document node lists its children in order", (std::string(parse) + "$p:=xml_parent($r)\nxml_child_nodes_get($p;$k;$v)").c_str(),
			{ "$k=[10;2;3;11]", "$v=[a SYSTEM \"a.dtd\";c;pi data;0000000100000001]" } },
		{ "a text export names the document's encoding, content unchanged", (std::string(parse) + "xml_export_to_variable($r;$out)\n$u:=xml_first_child($r)\nxml_export_to_variable($u;$part)").c_str(),
			{ "$out=<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\" ?>", "  <u>UTF-16</u>", "<u>UTF-16</u>" } },
		{ "the DOCTYPE's system identifier", (std::string(parse) + "$s:=xml_information_get($r;2)\n$n:=xml_information_get($r;3)").c_str(), { "$s=a.dtd", "$n=a" } },
		{ "an instruction without data fails with -9760", "$s:=xml_root_create(\"s\")\n$x:=xml_child_node_append($s;3;\"target\")", { "<>err=-9760" } },
		{ "an appended DOCTYPE is the document's", "$s:=xml_root_create(\"s\")\n$x:=xml_child_node_append($s;10;\"s SYSTEM \\\"f.dtd\\\"\")\n$i:=xml_information_get($s;2)", { "$i=f.dtd" } },
		{ "an attribute path names the element that takes it", "$s:=xml_root_create(\"s\")\n$a:=xml_element_create($s;\"s/a/b\")\nxml_attributes_set($s;\"s/a/b/id\";\"7\";\"k\";\"v\")\n$n:=xml_attribute_count($a)\n$z:=xml_attribute_count($s)", { "$n=2", "$z=0" } },
		{ "a path below the element names the element that takes it", "$s:=xml_root_create(\"s\")\n$a:=xml_element_create($s;\"s/a/b\")\nxml_attributes_set($s;\"a/b/id\";\"7\";\"k\";\"v\")\n$ok:=OK\n$n:=xml_attribute_count($a)\n$z:=xml_attribute_count($s)", { "$ok=1", "$n=2", "$z=0" } },
		{ "a path to no element raises -9918 after the pairs before it", "$s:=xml_root_create(\"s\")\n$a:=xml_element_create($s;\"a\")\nxml_attributes_set($s;\"x\";\"1\";\"a/q/id\";\"7\";\"y\";\"2\")\n$ok:=OK\n$n:=xml_attribute_count($s)\n$m:=xml_attribute_count($a)", { "<>err=-9918", "$ok=0", "$n=1", "$m=0" } },
		{ "a name of the arrays with a path to no element raises -9918", "$s:=xml_root_create(\"s\")\narray_declare_text($n;2)\n$n{1}:=\"k\"\n$n{2}:=\"q/k\"\narray_declare_text($v;2)\n$e:=xml_element_create_with_arrays($s;\"c\";$n;$v)\n$c:=xml_attribute_count(xml_first_child($s))", { "<>err=-9918", "$c=1" } },
		{ "a name without value raises -9922 after the first pair", "$s:=xml_root_create(\"s\")\nxml_attributes_set($s;\"a\";\"1\";\"b\")\n$n:=xml_attribute_count($s)", { "<>err=-9922", "$n=1" } },
		{ "insert with an index past the end goes before the first", "$s:=xml_root_create(\"s\")\n$a:=xml_element_create($s;\"a\")\n$b:=xml_element_create($s;\"b\")\n$c:=xml_root_create(\"c\")\n$x:=xml_element_insert($s;$c;5)\n$f:=xml_first_child($s;$name)", { "$name=c" } },
		{ "attributes from a names and a values array", "$s:=xml_root_create(\"s\")\narray_declare_text($n;2)\narray_declare_real($v;2)\n$n{1}:=\"a\"\n$n{2}:=\"b\"\n$v{1}:=1.5\n$v{2}:=-2\n$e:=xml_element_create_with_arrays($s;\"s/list/x\";$n;$v)\nxml_attribute_by_name_get($e;\"a\";$a)\nxml_attribute_by_index_get($e;2;$bn;$bv)\n$z:=xml_element_create_with_arrays($s;\"x\";$v;$n)",
			{ "$a=1.5", "$bn=b", "$bv=-2", "<>err=52" } },
		{ "attributes from time and BLOB arrays", "$s:=xml_root_create(\"s\")\narray_declare_text($n;2)\n$n{1}:=\"a\"\n$n{2}:=\"b\"\narray_declare_time($t;2)\n$t{1}:=?01:30:00?\n$t{2}:=?00:00:05?\narray_declare_blob($b;2)\nblob_write_text(\"hi\";$b{1};3)\n$e:=xml_element_create_with_arrays($s;\"x\";$n;$t)\n$f:=xml_element_create_with_arrays($s;\"y\";$n;$b)\nxml_attribute_by_index_get($e;1;$an;$av)\n$tv:=?00:00:00?\nxml_attribute_by_name_get($e;\"a\";$tv)\nxml_attribute_by_name_get($f;\"a\";$bv)\nxml_attribute_by_name_get($f;\"b\";$bw)",
			{ "$an=a", "$av=01:30:00", "$tv=01:30:00", "$bv=aGk=", "$bw=" }, { "<>err=-9922" } },
		{ "the identifier attribute finds its element", "$s:=xml_root_create(\"s\")\n$a:=xml_element_create($s;\"a\";\"id\";\"k1\")\n$f:=xml_element_find_by_id($s;\"k1\")\nxml_element_name_get($f;$n)", { "$n=a" } },
	});
}

// The kind of value a variable already holds decides how the text is read, so the methods assign
// one before decoding. That first value also differs from the expected result, which shows that
// the variable was really written: "TRUE" is read into a false variable and "yes" into a true one.
TEST(XMLDomCommands, ValuesReadByKind)
{
	// A real is read up to the first character that cannot continue it, so "4-2" gives 4. The
	// time-zone suffix of a date is dropped without shifting the day: 2019-11-20-05:00 stays the
	// 20th. The dates with slashes expect the month first, so 1/2/1999 is the 2nd of January, and
	// they depend on the system's date order.
	qztest::RunMethodCases({
		{ "a comma reads as a decimal point", "$d:=0.5\nxml_value_decode(\"12,5\";$d)", { "$d=12.5" } },
		{ "digits with a minus read as a long", "$i:=1\nxml_value_decode(\"-42\";$i)", { "$i=-42" } },
		{ "a minus inside reads as a real", "$d:=0.5\nxml_value_decode(\"4-2\";$d)", { "$d=4" } },
		{ "30 digits read as a real, not a wrapped integer", "$d:=0.5\nxml_value_decode(\"123456789012345678901234567890\";$d)", { "$d=1.234567890123e+29" } },
		{ "a duration reads as seconds", "$t:=?00:00:01?\nxml_value_decode(\"PT1H30M\";$t)", { "$t=01:30:00" } },
		{ "a date's time-zone suffix is cut", "$d:=!2000-01-01!\nxml_value_decode(\"2019-11-20-05:00\";$d)\n$e:=!2000-01-01!\nxml_value_decode(\"2019-11-20\";$e)", { "$d=2019-11-20", "$e=2019-11-20" } },
		{ "a date attribute reads back", "$s:=xml_root_create(\"s\";\"\";\"d\";!2019-11-20!)\n$d:=!2000-01-01!\nxml_attribute_by_name_get($s;\"d\";$d)\nxml_attribute_by_name_get($s;\"d\";$t)", { "$d=2019-11-20", "$t=2019-11-20" } },
		{ "a date with slashes in the system's order, the year by the century rule", "$d:=!2000-01-01!\nxml_value_decode(\"12/25/24\";$d)\n$e:=!2000-01-01!\nxml_value_decode(\"1/2/1999\";$e)", { "$d=2024-12-25", "$e=1999-01-02" } },
		{ "'TRUE' is true and 'yes' false", "$a:=boolean_false\nxml_value_decode(\"TRUE\";$a)\n$b:=boolean_true\nxml_value_decode(\"yes\";$b)", { "$a=True", "$b=False" } },
	});
}

// The exported files are judged by xmllint and by their raw bytes, not by reading them back with
// the commands under test, so an error shared by export and parse cannot hide itself.
TEST(XMLDomCommands, BuiltDocumentExportsAsXmllintReadsIt)
{
	qztest::TempFolder folder("qz-xml-dom");
	std::string file = folder.Path("out.xml");
	std::string part = folder.Path("part.xml");
	// The path "doc/list/entry[2]" creates what is missing on the way, list and two entries, which
	// the count of 2 confirms below. $m starts in a second document and is appended to the first.
	// The two arguments after the text reach the method as $1 and $2.
	std::string output = qztest::RunMethod(
		"$r:=xml_root_create(\"doc\")\n"
		"$c:=xml_element_create($r;\"item\";\"id\";\"1\")\n"
		"$l:=xml_element_create($r;\"doc/list/entry[2]\")\n"
		"xml_element_value_set($c;\"hello\")\n"
		"$k:=xml_child_node_append($r;2;\"note\")\n"
		"$s:=xml_root_create(\"other\")\n"
		"$m:=xml_element_create($s;\"moved\")\n"
		"$a:=xml_element_append($r;$m;1)\n"
		"xml_element_name_get($m;$gone)\n"
		"xml_export_to_file($r;$1)\n"
		"xml_export_to_file($c;$2)\n",
		{ file, part });
	// Reading the name through $m is the step that fails: once its element has been appended to
	// the other document, the old reference no longer resolves. Nothing resets <>err afterwards,
	// so the error is still shown at the end.
	EXPECT_NE(output.find("<>err=-9926"), std::string::npos) << output;
	std::ifstream in(file, std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), {});
	// Searching backwards from position 0 can match only at the very start, so this checks that
	// the file begins with the UTF-8 byte order mark directly followed by the declaration. The
	// file was opened as binary to keep these bytes as they are.
	EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF<?xml", 0), 0u) << bytes;
	EXPECT_EQ(bytes.find("\n\n"), std::string::npos) << "indented without blank lines: " << bytes;
	EXPECT_EQ(qztest::RunCommand("xmllint --noout " + qztest::Quote(file) + " 2>&1").fStatus, 0);
	EXPECT_EQ(qztest::RunCommand("xmllint --xpath 'count(/doc/list/entry)' " + qztest::Quote(file)).fOutput, "2\n");
	EXPECT_EQ(qztest::RunCommand("xmllint --xpath 'string(/doc/item)' " + qztest::Quote(file)).fOutput, "hello\n");
	EXPECT_EQ(qztest::RunCommand("xmllint --xpath 'count(/doc/moved)' " + qztest::Quote(file)).fOutput, "1\n");
	std::ifstream partIn(part, std::ios::binary);
	std::string partBytes((std::istreambuf_iterator<char>(partIn)), {});
	// Exporting an element below the root writes that element alone, without the XML declaration
	// that the whole document gets.
	EXPECT_EQ(partBytes.find("<?xml"), std::string::npos) << partBytes;
}

// The BLOB holds 12 bytes, a multiple of 3, so its base64 form is 16 characters without padding.
// That is why the result coded in place is shown as blob(16), and why decoding brings back
// blob(12).
TEST(XMLDomCommands, Base64OfBlobs)
{
	// The same bytes as the method's BLOB, through the system's base64.
	std::string expected = qztest::RunCommand("printf 'hello, w\\232rld' | base64 -w0").fOutput;
	// If the shell command failed, the expected text would shrink to a bare "$t=", which says
	// nothing about the encoding, so the test stops here. The octal \232 given to printf is byte
	// 9a, the one the method's BLOB holds for the letter ö, as the hex dumps below show.
	ASSERT_FALSE(expected.empty());
	qztest::RunMethodCases({
		{ "encoded into a text, then decoded back", "blob_write_text(\"hello, w\u00f6rld\";$b;3)\n$t:=\"\"\nblob_base64_encode($b;$t)\n$e:=$b\nblob_size_set($e;0)\nblob_base64_decode($t;$e)",
			{ "$t=" + expected, "$e=blob(12):68656c6c6f2c20779a726c64" } },
		{ "coded in place both ways", "blob_write_text(\"hello, w\u00f6rld\";$b;3)\n$c:=$b\nblob_base64_encode($c)\n$d:=$c\nblob_base64_decode($d)",
			{ "$c=blob(16):614756736247387349486561636d786b", "$d=blob(12):68656c6c6f2c20779a726c64" } },
		{ "a text where a BLOB is wanted raises 54", "$t:=\"x\"\nblob_base64_encode($t)", { "<>err=54" } },
		{ "a text that is not base64 becomes its bytes and a zero", "$e:=$b\nblob_size_set($e;1)\nblob_base64_decode(\"**\";$e)", { "$e=blob(3):2a2a00" } },
	});
}

// Comparing the full base64 text with the original shows that a picture decoded from bytes keeps
// those bytes: drawing and writing it again could give a different file with the same look.
TEST(XMLDomCommands, PicturesAsBase64)
{
	// A 2 x 2 PNG: a red column and a blue one.
	const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8AAQv8ZYAwAQ84H+VjtZqAAAAAASUVORK5CYII=";
	// $p is declared as a picture first, since the kind of the receiving variable decides what the
	// decoded bytes become.
	const std::string decode = "variable_declare_picture($p)\nblob_base64_decode(\"" + png + "\";$p)\n";
	// The text in $u starts as "x" in the last case, so the empty result comes from encoding the
	// cleared picture and not from a variable that was left alone.
	qztest::RunMethodCases({
		{ "a picture in an element reads back as the same bytes",
			(decode + "$r:=xml_root_create(\"d\")\nxml_element_value_set($r;$p)\nxml_element_value_get($r;$t)\nvariable_declare_picture($q)\nxml_element_value_get($r;$q)\n$u:=\"\"\nblob_base64_encode($q;$u)").c_str(),
			{ "$t=" + png, "$u=" + png } },
		{ "a picture attribute reads back as the same bytes",
			(decode + "$r:=xml_root_create(\"d\";\"\";\"pic\";$p)\nvariable_declare_picture($q)\nxml_attribute_by_name_get($r;\"pic\";$q)\n$u:=\"\"\nblob_base64_encode($q;$u)").c_str(),
			{ "$u=" + png } },
		{ "a picture array's element as an attribute reads back",
			(decode + "array_declare_text($n;1)\n$n{1}:=\"pic\"\narray_declare_picture($a;1)\n$a{1}:=$p\n$r:=xml_root_create(\"d\")\n$e:=xml_element_create_with_arrays($r;\"x\";$n;$a)\nxml_attribute_by_name_get($e;\"pic\";$t)").c_str(),
			{ "$t=" + png } },
		{ "text that is not base64 clears the picture", (decode + "blob_base64_decode(\"**\";$p)\n$u:=\"x\"\nblob_base64_encode($p;$u)").c_str(), { "$u=" } },
	});

	// A composed picture has no bytes of its own: it is drawn and written as PNG.
	std::string output = qztest::RunMethod(decode + "$c:=$p+$p\n$w:=\"\"\n$ok:=blob_base64_encode($c;$w)\n");
	// The leading newline makes the match start at the beginning of a line. The four characters of
	// "\n$w=" are then skipped, and the value runs to the next newline. Should none follow, the
	// computed length is larger than what is left and substr stops at the end.
	size_t at = output.find("\n$w=");
	ASSERT_NE(at, std::string::npos) << output;
	std::string base64 = output.substr(at + 4, output.find('\n', at + 4) - at - 4);
	qztest::TempFolder folder("qz-xml-picture");
	std::string file = folder.Path("c.png");
	// The status is that of base64 -d, the last command of the pipe, so text that is not valid
	// base64 ends the test before the checks of the file.
	ASSERT_EQ(qztest::RunCommand("printf %s " + qztest::Quote(base64) + " | base64 -d > " + qztest::Quote(file)).fStatus, 0);
	EXPECT_EQ(qztest::RunCommand("pngcheck -q " + qztest::Quote(file)).fStatus, 0) << base64;
	// Width and height from IHDR, and the rightmost column blue as the second part draws it.
	const char* check =
		"import sys,zlib,struct\n"
		"d=open(sys.argv[1],'rb').read()\n"
		"w,h,bits,kind=struct.unpack('>IIBB',d[16:26])\n"
		"p=8;idat=b''\n"
		"while p<len(d):\n"
		" n=struct.unpack('>I',d[p:p+4])[0];t=d[p+4:p+8]\n"
		" if t==b'IDAT': idat+=d[p+8:p+8+n]\n"
		" p+=12+n\n"
		"raw=zlib.decompress(idat);bpp=4 if kind==6 else 3\n"
		"f=raw[0];row=bytearray(raw[1:1+w*bpp])\n"
		"for i in range(len(row)):\n"
		" a=row[i-bpp] if i>=bpp else 0\n"
		" row[i]=(row[i]+(a if f in (1,4) else a//2 if f==3 else 0))&255\n"
		"print(w,h,tuple(row[:3]),tuple(row[(w-1)*bpp:(w-1)*bpp+3]))\n";
	// The script undoes the filter of the first row only. With no row above it, the upper
	// neighbour counts as 0, so filter 2 changes nothing, 3 adds half the left pixel and 4 acts
	// like 1. That is enough to read the first and last pixel.
	std::string script = folder.Path("check.py");
	{
		// The inner block closes the stream, and so flushes the script to disk, before python3
		// reads it.
		std::ofstream out(script);
		out << check;
	}
	// Two pictures of 2 x 2 joined by + stand side by side, which gives 4 x 2. The first pixel is
	// the red of the left picture and the last one the blue of the right; had the second not been
	// drawn, the last pixel would not be blue.
	EXPECT_EQ(qztest::RunCommand("python3 " + qztest::Quote(script) + " " + qztest::Quote(file)).fOutput, "4 2 (255, 0, 0) (0, 0, 255)\n") << base64;
}
