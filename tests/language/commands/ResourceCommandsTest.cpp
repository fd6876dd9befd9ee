// Resource files as methods use them: a file created and written in one qzlang run is
// reopened and read in a second one; names, attribute bits and deletion; the errors of a bad
// type text, an id out of range and a file that is not open; a colour icon read as a picture. "{dir}" in a method stands for a
// scratch folder of the test.

#include "language/commands/MethodRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Case = qztest::MethodCase;

std::string Expand(std::string inText, const std::string& inFolder)
{
	// The search resumes after the inserted folder, so a path that itself held "{dir}" would not
	// be expanded again without end. The 5 is the length of "{dir}".
	for (size_t at = inText.find("{dir}"); at != std::string::npos; at = inText.find("{dir}", at + inFolder.size()))
		inText.replace(at, 5, inFolder);
	return inText;
}

// Whole lines of the output.
void ExpectLines(const std::string& inOutput, const std::vector<std::string>& inLines)
{
	// The newlines on both sides force a match of the whole line. An expected "$zero=" thus stands
	// for an empty value and does not match a line that goes on after the equals sign.
	for (const std::string& line : inLines)
		EXPECT_NE(("\n" + inOutput).find("\n" + line + "\n"), std::string::npos) << line << "\nin:\n" << inOutput;
}

// Writes one of each kind, then closes the file.
const char* const kWriteMethod = R"(
$f:=resource_file_create("{dir}/kinds.rsrc")
$created:=OK
array_declare_text($list;3)
$list{1}:="one"
$list{2}:="été"
$list{3}:=""
string_list_from_array($list;200;$f)
$okList:=OK
resource_text_set(300;"a longer text, no length byte";$f)
resource_string_set(400;"short";$f)
blob_write_long(16909060;$b)
resource_data_set("PICT";500;$b;$f)
resource_picture_get(500;$p;$f)
$okPicture:=OK
resource_picture_set(501;$p;$f)
resource_data_set("ZZZZ";7;$b;$f)
$okData:=OK
resource_file_close($f)
)";

// Reads them back from the file reopened.
const char* const kReadMethod = R"(
$f:=resource_file_open("{dir}/kinds.rsrc")
$opened:=OK
string_list_to_array(200;$back;$f)
$second:=string_list_item_get(200;2;$f)
$zero:=string_list_item_get(200;0;$f)
$zeroOK:=OK
$past:=string_list_item_get(200;4;$f)
$pastOK:=OK
$text:=resource_text_get(300;$f)
$string:=resource_string_get(400;$f)
resource_data_get("PICT";501;$copy;$f)
resource_data_get("ZZZZ";7;$raw;$f)
resource_data_get("ZZZZ";8;$none;$f)
$noneOK:=OK
resource_types_get($types;$f)
resource_ids_get("PICT";$ids;$names;$f)
resource_ids_get("NONE";$noIds;$noNames;$f)
resource_file_close($f)
)";

// Writing and reading happen in two separate runs, so the second can get its values only from the
// file on disk and not from anything the first run held in memory.
TEST(ResourceCommands, WrittenFileReadsBackInASecondRun)
{
	qztest::TempFolder folder("qz-resources");
	const std::string dir = folder.GetPath().string();
	std::string written = qztest::RunMethod(Expand(kWriteMethod, dir));
	ExpectLines(written, { "$created=1", "$okList=1", "$okPicture=1", "$okData=1" });
	// An error raised in the method would show as a "<>err=" line, so its absence means that none
	// was raised.
	EXPECT_EQ(written.find("<>err="), std::string::npos) << written;

	// A resource fork as any reader expects it: the data starts at 256, the string list is
	// a big-endian count and packed Pascal strings in the Mac character set.
	std::ifstream in(folder.Path("kinds.rsrc"), std::ios::binary);
	std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_GT(bytes.size(), 256u);
	// The four bytes are 256 in big-endian order. The explicit length is needed because the
	// literal holds zero bytes, at which a plain C string would end.
	EXPECT_EQ(bytes.substr(0, 4), std::string("\0\0\1\0", 4));
	// Eleven bytes: the count 0 3, then 3 and "one", then 3 and "été" with é as the single byte
	// 8e, and a 0 for the empty third string.
	EXPECT_NE(bytes.find(std::string("\0\3\3one\3\x8e" "t\x8e\0", 11)), std::string::npos);

	std::string read = qztest::RunMethod(Expand(kReadMethod, dir));
	// Items 0 and 4 of a list of three fail through OK alone, without raising an error. The long
	// 16909060 is 0x01020304 and is stored low byte first, hence 04030201. PICT 501 has the same
	// bytes as 500, so a picture read and set again is kept as it was. The types come back in the
	// order in which they were first written, and $names holds two empty names, one for each PICT.
	ExpectLines(read, {
		"$opened=1",
		"$back=[one;été;]",
		"$second=été",
		"$zero=", "$zeroOK=0",
		"$past=", "$pastOK=0",
		"$text=a longer text, no length byte",
		"$string=short",
		"$copy=blob(4):04030201",
		"$raw=blob(4):04030201",
		"$noneOK=0",
		"$types=[STR#;TEXT;STR ;PICT;ZZZZ]",
		"$ids=[500;501]",
		"$names=[;]",
		"$noIds=[]",
		"$noNames=[]",
	});
	EXPECT_EQ(read.find("<>err="), std::string::npos) << read;
}

TEST(ResourceCommands, NamesPropertiesAndDeletion)
{
	qztest::TempFolder folder("qz-resources");
	const std::string dir = folder.GetPath().string();
	// The file is closed and reopened before the name and the attribute bits are read, so they
	// must have reached the disk. The last part opens it once more to show that the deletion was
	// kept too.
	std::string output = qztest::RunMethod(Expand(R"(
$f:=resource_file_create("{dir}/edit.rsrc")
resource_string_set(128;"x";$f)
resource_name_set("STR ";128;"première";$f)
$nameOK:=OK
resource_properties_set("STR ";128;32;$f)
resource_file_close($f)
$f:=resource_file_open("{dir}/edit.rsrc")
$name:=resource_name_get("STR ";128;$f)
$bits:=resource_properties_get("STR ";128;$f)
$missingName:=resource_name_get("STR ";129;$f)
$missingOK:=OK
$missingBits:=resource_properties_get("STR ";129;$f)
resource_delete("STR ";128;$f)
$deleteOK:=OK
resource_ids_get("STR ";$ids;$names;$f)
resource_delete("STR ";128;$f)
$againOK:=OK
resource_file_close($f)
$f:=resource_file_create("{dir}/edit.rsrc")
$reopenedOK:=OK
$after:=resource_string_get(128;$f)
$afterOK:=OK
resource_file_close($f)
)", dir));
	// Resource 129 does not exist and 128 is deleted twice. Both give OK=0 with no error raised,
	// which the check after this one relies on.
	ExpectLines(output, {
		"$nameOK=1",
		"$name=première",
		"$bits=32",
		"$missingName=", "$missingOK=0", "$missingBits=0",
		"$deleteOK=1", "$ids=[]", "$names=[]", "$againOK=0",
		// Creating over an existing file opens it.
		"$reopenedOK=1", "$after=", "$afterOK=0",
	});
	EXPECT_EQ(output.find("<>err="), std::string::npos) << output;
}

// A 4 by 2 colour icon of depth 2 (its mask leaves out two pixels).
const char kIconHex[] =
	"00000000800200000000000200040000000000000000000000000000000000000002000000000000000000000000"
	"000000000000000000020000000000020004000000000002000000000002000400000000e0007000f0f0f0f00000"
	"00000000000300000000000000000001ffff0000000000020000ffff0000000300000000ffff1b00e400";

TEST(ResourceCommands, ColorIconsArePictures)
{
	qztest::TempFolder folder("qz-resources");
	const std::string hex = kIconHex;
	std::string icon;
	// Each pair of hex digits becomes one byte, for example "ff" becomes 255. The bytes go through
	// a file because the method loads them with blob_read_document.
	for (size_t n = 0; n + 1 < hex.size(); n += 2)
		icon.push_back(char(std::stoi(hex.substr(n, 2), nullptr, 16)));
	std::ofstream(folder.Path("icon.bin"), std::ios::binary) << icon;
	std::string output = qztest::RunMethod(Expand("blob_read_document(\"{dir}/icon.bin\";$b)\n"
												  "$f:=resource_file_create(\"{dir}/icons.rsrc\")\n"
												  "resource_data_set(\"cicn\";9;$b;$f)\n"
												  "resource_icon_get(9;$p;$f)\n$ok:=OK\n"
												  "resource_icon_get(10;$none;$f)\n$noneOK:=OK\n"
												  "blob_write_long(7;$bad)\nresource_data_set(\"cicn\";11;$bad;$f)\n"
												  "resource_icon_get(11;$damaged;$f)\n$damagedOK:=OK\n"
												  "resource_file_close($f)",
		folder.GetPath().string()));
	// The picture prints only as its kind. Icon 10 does not exist and icon 11 is four bytes long,
	// too short for an icon; both fail through OK without raising an error.
	ExpectLines(output, { "$ok=1", "$p=<kind 10>", "$noneOK=0", "$damagedOK=0" });
	EXPECT_EQ(output.find("<>err="), std::string::npos) << output;
}

// A 2 by 1 picture of two black pixels (a one-bit bit map); its mask leaves out the second.
const char kPictHex[] = "0000000000000001000211019000020000000000010002000000000001000200000000000100020000c000ff";

TEST(ResourceCommands, PicturesWithTheirMaskArePictures)
{
	qztest::TempFolder folder("qz-resources");
	const std::string hex = kPictHex;
	std::string pict;
	for (size_t n = 0; n + 1 < hex.size(); n += 2)
		pict.push_back(char(std::stoi(hex.substr(n, 2), nullptr, 16)));
	std::string mask = pict;
	// The picture ends in the bytes c0 00 ff, so the third from the end holds the pixels of its
	// only row. There c0 has the first two bits set, for two black pixels; 80 has just the first,
	// so the mask leaves out the second pixel.
	mask[mask.size() - 3] = char(0x80);
	std::ofstream(folder.Path("pict.bin"), std::ios::binary) << pict;
	std::ofstream(folder.Path("mask.bin"), std::ios::binary) << mask;
	// PICT 6 has a MASK with the same ID and PICT 7 has none. Each is read as a picture and stored
	// under a new ID, which lets the test look at the bytes the picture was made of.
	std::string output = qztest::RunMethod(Expand("blob_read_document(\"{dir}/pict.bin\";$pict)\nblob_read_document(\"{dir}/mask.bin\";$mask)\n"
												  "$f:=resource_file_create(\"{dir}/picts.rsrc\")\n"
												  "resource_data_set(\"PICT\";6;$pict;$f)\nresource_data_set(\"MASK\";6;$mask;$f)\nresource_data_set(\"PICT\";7;$pict;$f)\n"
												  "resource_picture_get(6;$p;$f)\n$ok:=OK\nresource_picture_set(8;$p;$f)\nresource_data_get(\"PICT\";8;$masked;$f)\n"
												  "resource_picture_get(7;$q;$f)\nresource_picture_set(9;$q;$f)\nresource_data_get(\"PICT\";9;$plain;$f)\n"
												  "resource_file_close($f)",
		folder.GetPath().string()));
	// The comparison is by text, so kPictHex has to stay in lower case, as blobs are printed.
	ExpectLines(output, { "$ok=1", std::string("$plain=blob(44):") + kPictHex });
	// With its mask the picture is made a PNG (with alpha); alone it stays as stored.
	const size_t masked = output.find("$masked=blob(");
	ASSERT_NE(masked, std::string::npos) << output;
	// The 16 digits after the colon are the eight bytes of the PNG signature.
	EXPECT_EQ(output.compare(output.find(':', masked) + 1, 16, "89504e470d0a1a0a"), 0) << output;
	EXPECT_EQ(output.find("<>err="), std::string::npos) << output;
}

TEST(ResourceCommands, Errors)
{
	qztest::TempFolder folder("qz-resources");
	const std::string dir = folder.GetPath().string();
	// A type of three characters sets OK to 0 but must not raise the 53 that an id of 40000 does.
	// In the long list only element 32000 is filled, so $last shows that the cut comes after it
	// and not before. $n and $last are taken before $b is emptied, and the emptied arrays keep
	// thousands of elements out of the printed output.
	std::vector<Case> cases = {
		{ "a type of three characters does nothing", "$f:=resource_file_create(\"{dir}/e1.rsrc\")\nblob_write_long(1;$b)\nresource_data_set(\"STR\";1;$b;$f)\n$setOK:=OK\nresource_data_get(\"STR\";1;$got;$f)\n$getOK:=OK\nresource_types_get($t;$f)\nresource_file_close($f)",
			{ "$setOK=0", "$getOK=0", "$t=[]" }, { "<>err=53" } },
		{ "an id out of range raises 53", "$f:=resource_file_create(\"{dir}/e2.rsrc\")\nresource_string_set(40000;\"x\";$f)\n$ok:=OK\nresource_types_get($t;$f)\nresource_file_close($f)",
			{ "<>err=53", "$ok=0", "$t=[]" } },
		{ "a closed file raises -38", "$f:=resource_file_create(\"{dir}/e3.rsrc\")\nresource_file_close($f)\n$s:=resource_string_get(1;$f)\n$ok:=OK",
			{ "<>err=-38", "$ok=0" } },
		{ "opening a missing file fails with 0", "$f:=resource_file_open(\"{dir}/missing.rsrc\")\n$ok:=OK",
			{ "<>err=-43", "$ok=0" } },
		{ "opening a file that is no resource file raises its error", "blob_write_text(\"not resources\";$b;3)\nblob_write_document(\"{dir}/plain.txt\";$b)\n$f:=resource_file_open(\"{dir}/plain.txt\")\n$ok:=OK",
			{ "<>err=-199", "$ok=0" } },
		{ "an empty name asks no dialog here: 0, success false", "$f:=resource_file_create(\"\")\n$ok:=OK", { "$ok=0", "$f=00:00:00" }, { "<>err=-38" } },
		{ "a list of 40000 strings keeps the first 32000", "$f:=resource_file_create(\"{dir}/e4.rsrc\")\narray_declare_text($a;40000)\n$a{32000}:=\"last\"\nstring_list_from_array($a;1;$f)\narray_declare_text($a;0)\nstring_list_to_array(1;$b;$f)\n$n:=array_size($b)\n$last:=$b{32000}\narray_declare_text($b;0)\nresource_file_close($f)",
			{ "$n=32000", "$last=last" } },
		{ "writing with no file open fails with -193", "resource_string_set(1;\"x\")\n$ok:=OK", { "<>err=-193", "$ok=0" } },
		{ "string lists without a file come from the localization", "$t:=string_list_item_get(32000;1)\n$ok:=OK", { "$t=", "$ok=0" } },
	};
	// fMethod is a bare pointer, so the expanded texts need an owner that lives until the cases
	// have run.
	std::vector<std::string> texts;
	for (const Case& c : cases)
		texts.push_back(Expand(c.fMethod, dir));
	// The pointers are taken in a second loop, once texts has its final size: a push_back can move
	// the strings and leave earlier c_str() pointers dangling.
	for (size_t i = 0; i < cases.size(); ++i)
		cases[i].fMethod = texts[i].c_str();
	qztest::RunMethodCases(cases);
}

} // namespace
