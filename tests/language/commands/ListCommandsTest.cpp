// The hierarchical-list commands as methods call them: numbering, appending and inserting,
// changing items and their sublists, counting and finding among shown items, sorting, arrays,
// parameters, the recorded selection and list BLOBs. Errors are caught by the installed error
// method ("<>err").

#include "language/commands/MethodRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Case = qztest::MethodCase;

// Reads in binary mode and gives the bytes exactly as stored. A file that can't be opened gives an
// empty string rather than an error, so callers assert a minimum size before they look into the
// result.
std::string ReadBytes(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	// The stream buffer iterators skip no white space and don't stop at zero bytes, both of which
	// a list or picture image may hold.
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// The caller must make sure that inOffset + 4 bytes exist, since nothing is checked here. The
// bytes 00 00 01 02 give 258.
uint32_t BigEndianAt(const std::string& inBytes, size_t inOffset)
{
	uint32_t value = 0;
	// The uint8_t cast keeps a byte of 0x80 or more from being sign-extended where char is signed;
	// 0xE9 would otherwise become -23 and set all the higher bits of value.
	for (size_t i = 0; i < 4; ++i)
		value = (value << 8) | uint8_t(inBytes[inOffset + i]);
	return value;
}

} // namespace

// The numbers are compared literally, so adding or moving a list_create in a case shifts them. In
// the copy case the lists are 1 and its sublist 2; the copied sublist takes 3 and the copy itself
// 4. Renaming the copy's item must leave "x" and sublist 2 in the original.
TEST(ListCommands, ListsAndTheirNumbers)
{
	qztest::RunMethodCases({
		{ "numbers follow each other and are never given twice", "$a:=list_create\n$b:=list_create\n$c:=list_create\nlist_clear($a)\n$v:=list_is_valid($a)\n$d:=list_create\n$w:=list_is_valid($b)", { "$a=1", "$b=2", "$c=3", "$v=False", "$d=4", "$w=True" } },
		{ "clearing 0 or an unknown list does nothing", "$a:=list_create\nlist_clear(0)\nlist_clear(99)\n$v:=list_is_valid($a)", { "$v=True" }, { "<>err=-1" } },
		{ "a copy is deep and numbered anew, after the copies of its sublists", "$a:=list_create\n$s:=list_create\nlist_item_append($a;\"x\";1;$s)\nlist_item_append($s;\"y\";2)\n$c:=list_copy($a)\nlist_item_set($c;1;\"x2\";1;-1)\nlist_item_get($a;1;$r;$t;$sub)\n$n:=list_item_count($c;*)\n$z:=list_copy(77)", { "$c=4", "$t=x", "$sub=2", "$n=2", "$z=0" } },
	});
}

// list_item_insert and list_item_set name an item by its reference, while list_item_get takes a
// position. Inserting "zero" before reference 1 therefore makes it position 1, with reference 5.
TEST(ListCommands, AppendInsertAndSet)
{
	// The opening case counts 3 shown items after "open" goes in with its child, then 4 after
	// "shut", whose child stays hidden because no expansion was asked for. Attaching a list to
	// itself leaves sublist 0, whereas a cycle through a second list is expected to raise -1.
	qztest::RunMethodCases({
		{ "appended items are editable, inserted ones not", "$l:=list_create\nlist_item_append($l;\"one\";1)\nlist_item_insert($l;1;\"zero\";5)\nlist_item_get($l;1;$r;$t)\nlist_item_properties_get($l;5;$e1)\nlist_item_properties_get($l;1;$e2)", { "$r=5", "$t=zero", "$e1=False", "$e2=True" } },
		{ "item reference 0 changes the last top-level item", "$l:=list_create\nlist_item_append($l;\"a\";1)\nlist_item_append($l;\"b\";2)\nlist_item_set($l;0;\"c\";9)\nlist_item_get($l;2;$r;$t)", { "$r=9", "$t=c" } },
		{ "sublist -1 keeps, 0 or none removes", "$a:=list_create\n$b:=list_create\nlist_item_append($a;\"a\";10;$b)\nlist_item_set($a;10;\"a\";11;-1)\nlist_item_get($a;1;$r;$t;$s1)\nlist_item_set($a;11;\"a\";11)\nlist_item_get($a;1;$r;$t;$s2)\nlist_item_set($a;11;\"a\";11;$b)\nlist_item_set($a;11;\"a\";11;0)\nlist_item_get($a;1;$r;$t;$s3)", { "$s1=2", "$s2=0", "$s3=0" } },
		{ "an attached empty sublist reads as none", "$a:=list_create\n$b:=list_create\nlist_item_append($b;\"b\";1)\nlist_item_append($a;\"a\";10;$b;boolean_true)\nlist_item_get($a;1;$r;$t;$s;$x)", { "$s=2", "$x=True" } },
		{ "a list of its own as sublist is ignored", "$a:=list_create\nlist_item_append($a;\"a\";1;$a)\nlist_item_get($a;1;$r;$t;$s)", { "$s=0" }, { "<>err=-1" } },
		{ "a missing list fails", "list_item_append(42;\"a\";1)", { "<>err=-1" } },
		{ "a cycle fails", "$a:=list_create\n$b:=list_create\nlist_item_append($a;\"a\";1;$b)\nlist_item_append($b;\"b\";2;$a)", { "<>err=-1" } },
		{ "insert before an item of a sublist goes into that sublist", "$a:=list_create\n$b:=list_create\nlist_item_append($b;\"b\";2)\nlist_item_append($a;\"a\";1;$b;boolean_true)\nlist_item_insert($a;2;\"new\";3)\nlist_item_get($a;2;$r;$t)\n$p:=list_item_parent($a;3)", { "$r=3", "$t=new", "$p=1" } },
		{ "an inserted item's sublist opens when asked", "$a:=list_create\n$s:=list_create\nlist_item_append($s;\"x\";9)\nlist_item_append($a;\"a\";1)\nlist_item_insert($a;1;\"open\";2;$s;boolean_true)\n$n1:=list_item_count($a)\n$t:=list_create\nlist_item_append($t;\"y\";8)\nlist_item_insert($a;1;\"shut\";3;$t)\n$n2:=list_item_count($a)", { "$n1=3", "$n2=4" } },
		{ "deleting an item", "$a:=list_create\nlist_item_append($a;\"a\";1)\nlist_item_append($a;\"b\";2)\nlist_item_delete($a;1)\n$n:=list_item_count($a)\nlist_item_get($a;1;$r;$t)", { "$n=1", "$t=b" } },
	});
}

// Several commands here depend on which sublists are open, and list_item_position changes that.
// Asking for reference 7 opens its parent, so the count goes from 2 to 3 between two identical
// calls; the order of the statements is part of the test.
TEST(ListCommands, CountFindPositionsAndSort)
{
	// The sublist is filled after it was attached, and its items still count: two top-level items
	// plus three make 5, or 2 once item 1 is closed, while * still gives 5. With 1 as third
	// argument find answers the reference, 7; with 0 it answers a position, which is 0 for the
	// item in the closed sublist. The sort must ignore case and accents: by bytes "Pomme" would
	// come before "abricot", and "pêche" would be last.
	qztest::RunMethodCases({
		{ "counts follow the expansion, or every item with *", "$l:=list_create\n$s:=list_create\nlist_item_append($l;\"i1\";1;$s;boolean_true)\nlist_item_append($l;\"i2\";2)\nlist_item_append($s;\"s1\";11)\nlist_item_append($s;\"s2\";12)\nlist_item_append($s;\"s3\";13)\n$n1:=list_item_count($l)\n$n2:=list_item_count($l;*)\nlist_item_set($l;1;\"i1\";1;-1;boolean_false)\n$n3:=list_item_count($l)\n$n4:=list_item_count($l;*)", { "$n1=5", "$n2=5", "$n3=2", "$n4=5" } },
		{ "find with the wildcard, first or all", "$l:=list_create\nlist_item_append($l;\"abc\";1)\nlist_item_append($l;\"x\";2)\nlist_item_append($l;\"abd\";3)\n$f1:=list_item_find($l;\"ab@\";0)\narray_declare_long($a;0)\n$f2:=list_item_find($l;\"ab@\";0;$a)\n$f3:=list_item_find($l;\"zz\";0)", { "$f1=1", "$f2=1", "$a=[1;3]", "$f3=0" } },
		{ "find by reference in sublists", "$l:=list_create\n$s:=list_create\nlist_item_append($l;\"p\";1;$s)\nlist_item_append($s;\"abc\";7)\n$f:=list_item_find($l;\"abc\";1;*)\n$g:=list_item_find($l;\"abc\";0;*)", { "$f=7", "$g=0" } },
		{ "a position opens the path to the item", "$l:=list_create\n$s:=list_create\nlist_item_append($l;\"p\";1;$s)\nlist_item_append($l;\"q\";2)\nlist_item_append($s;\"c\";7)\n$n1:=list_item_count($l)\n$p:=list_item_position($l;7)\n$n2:=list_item_count($l)\n$none:=list_item_position($l;99)", { "$n1=2", "$p=2", "$n2=3", "$none=0" } },
		{ "sorting ascending and descending", "$l:=list_create\nlist_item_append($l;\"pêche\";1)\nlist_item_append($l;\"Pomme\";2)\nlist_item_append($l;\"abricot\";3)\nlist_sort($l)\nlist_item_get($l;1;$r1;$t1)\nlist_item_get($l;3;$r3;$t3)\nlist_sort($l;<)\nlist_item_get($l;1;$r4;$t4)", { "$t1=abricot", "$t3=Pomme", "$t4=Pomme" } },
		{ "arrays to and from lists", "array_declare_text($t;2)\n$t{1}:=\"x\"\n$t{2}:=\"y\"\n$l:=list_create\nlist_fill_from_array($t;$l)\narray_declare_text($back;0)\narray_declare_long($refs;0)\nlist_to_array($l;$back;$refs)\n$e:=list_create\nlist_to_array($e;$back2)\n$n:=array_size($back2)", { "$back=[x;y]", "$refs=[1;2]", "$n=0" } },
	});
}

// A parameter is read into a variable that already has a value of the wanted kind.
// DistantChildrenID is set but must not show up among the listed names.
TEST(ListCommands, ParametersPropertiesAndSelection)
{
	// A row height of 0 keeps the earlier one, hence 30 after the second set. Position 1 with the
	// extra array [2] records only 2 in single selection; once the multiple selection argument is
	// 1, position 1 with [3] records both, and the first is answered. Selecting by reference 20
	// then replaces that selection.
	qztest::RunMethodCases({
		{ "parameters by kind, with the standard action name", "$l:=list_create\nlist_item_append($l;\"a\";1)\nlist_item_parameter_set($l;1;\"n\";42)\nlist_item_parameter_set($l;1;\"t\";\"text\")\nlist_item_parameter_set($l;1;\"Qz_standard_action\";\"copy\")\nlist_item_parameter_set($l;1;\"DistantChildrenID\";3)\n$n:=0\nlist_item_parameter_get($l;1;\"n\";$n)\n$t:=\"\"\nlist_item_parameter_get($l;1;\"t\";$t)\n$s:=\"\"\nlist_item_parameter_get($l;1;\"Qz_standard_action_name\";$s)\narray_declare_text($names;0)\narray_declare_text($values;0)\nlist_item_parameters_get($l;1;$names;$values)", { "$n=42", "$t=text", "$s=copy", "$names=[n;t;Qz_standard_action]", "$values=[42;text;copy]" } },
		{ "numbers read as text are the language's display of them", "$l:=list_create\nlist_item_append($l;\"a\";1)\nlist_item_parameter_set($l;1;\"r\";1/3)\n$t:=\"\"\nlist_item_parameter_get($l;1;\"r\";$t)\narray_declare_text($names;0)\narray_declare_text($values;0)\nlist_item_parameters_get($l;1;$names;$values)", { "$t=0.3333333333333", "$values=[0.3333333333333]" } },
		{ "item properties", "$l:=list_create\nlist_item_append($l;\"a\";1)\nlist_item_properties_set($l;1;boolean_false;1;0;255)\nlist_item_properties_get($l;1;$e;$st;$ic;$co)\nlist_item_font_set($l;1;\"DejaVu Sans\")\n$f:=list_item_font_get($l;1)", { "$e=False", "$st=1", "$co=255", "$f=DejaVu Sans" } },
		{ "list properties and their defaults for no list", "$l:=list_create\nlist_properties_set($l;1;0;30;1;0;1)\nlist_properties_get($l;$a;$i;$h;$nd;$m;$e)\nlist_properties_set($l;2;0;0)\nlist_properties_get($l;$a1;$i1;$h1)\nlist_properties_get(99;$a2;$i2;$h2;$nd2)", { "$a=1", "$h=30", "$nd=1", "$m=0", "$e=1", "$a1=2", "$h1=30", "$a2=2", "$nd2=1" } },
		{ "without multiple selection the last position is recorded", "$l:=list_create\nlist_item_append($l;\"a\";10)\nlist_item_append($l;\"b\";20)\narray_declare_long($more;1)\n$more{1}:=2\nlist_items_select_by_position($l;1;$more)\narray_declare_long($sel;0)\n$first:=list_selected_items_get($l;$sel)", { "$first=2", "$sel=[2]" } },
		{ "the recorded selection", "$l:=list_create\nlist_item_append($l;\"a\";10)\nlist_item_append($l;\"b\";20)\nlist_item_append($l;\"c\";30)\nlist_properties_set($l;2;0;0;0;1)\narray_declare_long($more;1)\n$more{1}:=3\nlist_items_select_by_position($l;1;$more)\narray_declare_long($sel;0)\n$first:=list_selected_items_get($l;$sel)\nlist_items_select_by_reference($l;20)\n$cur:=list_item_font_get($l;*)\n$byref:=list_selected_items_get($l;*)", { "$first=1", "$sel=[1;3]", "$byref=20" } },
	});
}

// The first case also leaves its BLOB on disk, so the cases have to run before the header is
// checked below.
TEST(ListCommands, ListsInBlobs)
{
	qztest::TempFolder folder("qz-lists");
	std::string image = folder.Path("list.bin");
	// OK is copied to $ok straight after the load, so the value tested is the one the load left.
	// The loaded list is number 3, after the two made here, and the count with * covers "été", "b"
	// and "sub".
	std::string saved = "$l:=list_create\nlist_item_append($l;\"été\";1)\n$s:=list_create\nlist_item_append($s;\"sub\";5)\nlist_item_append($l;\"b\";2;$s)\nlist_save_to_blob($l;$b)\nblob_write_document(\"" + image + "\";$b)\n$m:=list_load_from_blob($b)\n$ok:=OK\nlist_item_get($m;1;$r;$t)\n$n:=list_item_count($m;*)";
	// With * each save adds to the BLOB, and each load moves $o past the list it read, so after
	// two loads $o equals the BLOB's size. A refused load leaves the offset at 15. Saving an
	// unknown list empties the ten-byte BLOB and still sets OK to 1.
	qztest::RunMethodCases({
		{ "a saved list loads back", saved.c_str(),
			{ "$m=3", "$ok=1", "$t=été", "$n=3" } },
		{ "two lists in one BLOB, read at offsets", "$a:=list_create\nlist_item_append($a;\"a\";1)\n$b:=list_create\nlist_item_append($b;\"b\";2)\n$b1:=blob_size_get($x)\nlist_save_to_blob($a;$x;*)\nlist_save_to_blob($b;$x;*)\n$o:=0\n$m1:=list_load_from_blob($x;$o)\n$m2:=list_load_from_blob($x;$o)\n$size:=blob_size_get($x)\n$same:=($o=$size)\nlist_item_get($m2;1;$r;$t)", { "$same=True", "$t=b" } },
		{ "an unknown list writes the empty image", "blob_size_set($b;10)\nlist_save_to_blob(99;$b)", { "$b=blob(0):", "OK=1" } },
		{ "an offset past the end is refused", "blob_size_set($b;10)\n$o:=15\n$l:=list_load_from_blob($b;$o)", { "$l=0", "$o=15", "OK=0" } },
		{ "version 2 gives no list", "blob_size_set($b;12)\nblob_write_long(1414677829;$b;0;0)\n$w:=4\nblob_write_long(2;$b;0;$w)\n$l:=list_load_from_blob($b)", { "$l=0", "OK=0" } },
	});
	std::string bytes = ReadBytes(image);
	// Stops the test before the header reads below could run past the end, or the size minus 12
	// wrap around.
	ASSERT_GT(bytes.size(), 12u);
	EXPECT_EQ(bytes.substr(0, 4), "TREE");
	EXPECT_EQ(BigEndianAt(bytes, 4), 1u);
	// The third header field is the length of what follows the 12-byte header: a file of 100 bytes
	// would hold 88 here.
	EXPECT_EQ(BigEndianAt(bytes, 8), bytes.size() - 12);
}

// An item's icon given as a picture or through a pointer to a picture variable, read back
// whole; an unknown item reads as no picture. The picture's image is written the way
// blob_write_variable writes a picture variable.
TEST(ListCommands, ItemIconsFromAPictureOrThroughAPointer)
{
	qztest::TempFolder folder("qz-list-icons");
	const std::string empty = folder.Path("empty.bin");
	// An undefined picture is saved first to learn the form of its image, so the test needn't
	// spell out the leading bytes itself.
	qztest::RunMethod("variable_declare_picture($p)\nblob_write_variable($p;$b)\nblob_write_document(\"" + empty + "\";$b)");
	const std::string emptyImage = ReadBytes(empty);
	ASSERT_GE(emptyImage.size(), 4u);
	// The image built below relies on the last four bytes being the length of the picture data,
	// zero for an empty picture. If that layout changes, the test stops here instead of failing on
	// the comparisons.
	ASSERT_EQ(emptyImage.substr(emptyImage.size() - 4), std::string(4, '\0'));
	const std::string data = "icon bytes";
	std::string image = emptyImage.substr(0, emptyImage.size() - 4);
	// Replaces the zero length with the real one, lowest byte first, unlike the list header: 10
	// bytes of data give 0A 00 00 00.
	for (int shift = 0; shift < 32; shift += 8)
		image += char((data.size() >> shift) & 0xFF);
	image += data;
	const std::string source = folder.Path("icon.bin");
	// The temporary stream is closed at the end of this statement, so the file is complete before
	// the method reads it.
	std::ofstream(source, std::ios::binary) << image;
	// Item 1 gets the picture itself and item 2 a pointer to it. Reference 7 is not in the list,
	// and setting its icon must pass without an error.
	std::string method = "blob_read_document(\"" + source + "\";$b)\nblob_read_variable($b;$p)\n"
		"$l:=list_create\nlist_item_append($l;\"a\";1)\nlist_item_append($l;\"b\";2)\n"
		"list_item_icon_set($l;1;$p)\nlist_item_icon_set($l;2;->$p)\nlist_item_icon_set($l;7;$p)\n";
	for (const char* name : { "q1", "q2", "q3" })
		method += std::string("variable_declare_picture($") + name + ")\n";
	// Reference 9 doesn't exist either, so $q3 must come back as the empty picture.
	method += "list_item_icon_get($l;1;$q1)\nlist_item_icon_get($l;2;$q2)\nlist_item_icon_get($l;9;$q3)\n";
	// Each result BLOB starts as a copy of $b, which gives it its type, and is then emptied so
	// that its file holds just the one picture's image.
	for (const char* name : { "q1", "q2", "q3" })
		method += std::string("$") + name + "b:=$b\nblob_size_set($" + name + "b;0)\nblob_write_variable($" + name + ";$" + name + "b)\nblob_write_document(\"" + folder.Path(name) + "\";$" + name + "b)\n";
	const std::string output = qztest::RunMethod(method);
	EXPECT_EQ(output.find("<>err"), std::string::npos) << output;
	// Whole images are compared, so a lost or changed byte of the header, length or data shows up.
	EXPECT_EQ(ReadBytes(folder.Path("q1")), image) << output;
	EXPECT_EQ(ReadBytes(folder.Path("q2")), image) << output;
	EXPECT_EQ(ReadBytes(folder.Path("q3")), emptyImage) << output;
}
