// The BLOB commands as methods call them: bytes at offsets, texts in their seven formats,
// copies, inserts, deletes and sizes, documents, compression and variable images. Each row is
// an edge case; errors are caught by the installed error method ("<>err").

#include "language/commands/MethodRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Case = qztest::MethodCase;

// A row holds a title, the method text, the lines its output must contain and, optionally, lines
// that must be absent: "four bytes at 6 of ten end the BLOB" wants $o=10 and OK=1 and must not
// show <>err=53.
void RunCases(const std::vector<Case>& inCases)
{
	qztest::RunMethodCases(inCases);
}

std::string Quoted(const std::string& inPath)
{
	return "\"" + inPath + "\"";
}

// Reads a whole file as raw bytes. Binary mode keeps line ends and zero bytes as they are; a file
// that cannot be opened gives an empty string, so the comparison with the expected bytes fails and
// the test goes on.
std::string ReadBytes(const std::string& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Bounds are checked on offset plus width: with ten bytes, a four-byte read at 6 ends at 10 and
// passes, while at 7 it would end at 11 and raises 53. Near the limit the sum itself must not
// wrap: 2147483645+4 is 2147483649, past the largest signed 32-bit value. A successful call moves
// the offset variable past its bytes; a failed one leaves it as it was.
TEST(BlobCommands, NumbersAtOffsets)
{
	// The images show the byte orders: format 1 writes 258 as 0102, format 0 writes 1 as 0100. The
	// 26 bytes of the reals row are ten for 1.5 in format 1 (3fffc0...), eight for -2.25 in format
	// 2 (c002...) and eight for 3 in format 0, which ends in 0840 because its low byte comes
	// first.
	RunCases({
		{ "a write without offset replaces the BLOB", "blob_write_long(1;$b)\nblob_write_long(2;$b)\n$n:=blob_size_get($b)", { "$n=4", "$b=blob(4):02000000" } },
		{ "an offset past the end grows with zeros", "$o:=10\nblob_write_integer(1;$b;0;$o)", { "$b=blob(12):000000000000000000000100", "$o=12" } },
		{ "the star appends, third or fourth", "blob_write_long(1;$b;*)\nblob_write_long(2;$b;1;*)", { "$b=blob(8):0100000000000002" } },
		{ "a negative offset raises 53 and writes at 0", "blob_write_long(7;$b)\n$o:=-3\nblob_write_integer(258;$b;1;$o)", { "<>err=53", "$b=blob(4):01020000", "$o=-3" } },
		{ "a read past the end raises 53 and keeps the offset", "blob_size_set($b;6)\n$o:=4\n$l:=blob_read_long($b;0;$o)", { "<>err=53", "$o=4" } },
		{ "FF FE big-endian is -2", "blob_size_set($b;2;255)\nblob_write_integer(-2;$b;1;*)\n$o:=2\n$i:=blob_read_integer($b;1;$o)", { "$i=-2", "$o=4" } },
		{ "reals in three formats read back", "blob_write_real(1.5;$b;1;*)\nblob_write_real(-2.25;$b;2;*)\nblob_write_real(3;$b;0;*)\n$o:=0\n$x:=blob_read_real($b;1;$o)\n$y:=blob_read_real($b;2;$o)\n$z:=blob_read_real($b;0;$o)",
			{ "$x=1.5", "$y=-2.25", "$z=3", "$o=26", "$b=blob(26):3fffc000000000000000c0020000000000000000000000000840" } },
		{ "an offset near the 32-bit limit raises 53 instead of wrapping", "$o:=2147483646\nblob_write_long(1;$b;0;$o)", { "<>err=53", "$o=2147483646", "$b=blob(0):" } },
		{ "a BLOB parameter of another kind raises 54 for reading", "$x:=3\n$n:=blob_read_long($x)", { "<>err=54" } },
		{ "four bytes at 6 of ten end the BLOB", "blob_size_set($b;10)\n$o:=6\n$l:=blob_read_long($b;0;$o)", { "$o=10", "OK=1" }, { "<>err=53" } },
		{ "four bytes at 7 of ten raise 53", "blob_size_set($b;10)\n$o:=7\n$l:=blob_read_long($b;0;$o)", { "<>err=53", "$o=7", "OK=0" } },
		{ "a read offset near the 32-bit limit raises 53 instead of wrapping", "blob_size_set($b;10)\n$o:=2147483645\n$l:=blob_read_long($b;0;$o)", { "<>err=53", "$o=2147483645" } },
	});
}

// How a text ends depends on its format, and the offset moves over that mark too. "ab" and "cd" in
// format 0 take three bytes apiece with their zero, so two reads end at 6. Format 1 puts one
// length byte before at most 255 characters, hence 256. Format 5 puts four length bytes before the
// two bytes of é, format 6 adds none for ü: 4+2+2=8.
TEST(BlobCommands, Texts)
{
	const char* make300 = "$s:=\"\"\nFor ($i;1;300)\n$s:=$s+\"x\"\nEnd for\n";
	// The strings put together inside the braces are temporaries that live until this call
	// returns, so the pointers from c_str() stay valid while the rows run.
	RunCases({
		{ "format 1 keeps 255 characters", (std::string(make300) + "blob_write_text($s;$b;1)\n$o:=0\n$t:=blob_read_text($b;1;$o)\n$n:=text_length($t)").c_str(), { "$n=255", "$o=256" } },
		{ "format 0 without a zero reads to the end", "blob_write_text(\"abc\";$b;3)\n$o:=0\n$t:=blob_read_text($b;0;$o)", { "$t=abc", "$o=3" } },
		{ "format 0 passes its terminator", "blob_write_text(\"ab\";$b;0)\nblob_write_text(\"cd\";$b;0;*)\n$o:=0\n$t:=blob_read_text($b;0;$o)\n$u:=blob_read_text($b;0;$o)", { "$t=ab", "$u=cd", "$o=6" } },
		{ "format 2 length FF FF is empty and moves 2", "blob_size_set($b;2;255)\n$o:=0\n$t:=blob_read_text($b;2;$o)", { "$t=", "$o=2" } },
		{ "format 5 and 6 are UTF-8", "blob_write_text(\"é\";$b;5)\nblob_write_text(\"ü\";$b;6;*)\n$o:=0\n$t:=blob_read_text($b;5;$o)\n$u:=blob_read_text($b;6;$o)", { "$b=blob(8):00000002c3a9c3bc", "$t=é", "$u=ü", "$o=8" } },
		{ "format 3 reads the length given", "blob_write_text(\"abcdef\";$b;3)\n$o:=1\n$t:=blob_read_text($b;3;$o;2)", { "$t=bc", "$o=3" } },
		{ "format 3 is the Mac character set", "blob_write_text(\"é\";$b;3)", { "$b=blob(1):8e" } },
		{ "a format outside 0 to 6 does nothing", "blob_write_long(1;$b)\nblob_write_text(\"x\";$b;7)", { "$b=blob(4):01000000" } },
		{ "an offset past the end reads nothing", "blob_write_long(1;$b)\n$o:=5\n$t:=blob_read_text($b;0;$o)", { "$t=", "$o=5", "OK=0" } },
		{ "a prefix cut short reads nothing and keeps the offset", "blob_size_set($b;1)\n$o:=0\n$t:=blob_read_text($b;5;$o)", { "$t=", "$o=0" } },
	});
}

// 67305985 is 0x04030201, stored as 01 02 03 04, so a moved byte can be told by its value. Deletes
// are cut to what exists: 5 bytes at 8 of 10 remove 2. An insert at 20 into 10 bytes gives 10 old,
// 10 zero and 3 filler bytes, 23 in all. Copying 4 bytes from 0 to 2 within one BLOB must read the
// source before it is overwritten; a plain forward byte loop would end in 01 02 instead of 03 04.
TEST(BlobCommands, CopyInsertDeleteSize)
{
	// The refused size is a sum: 2000000+2147483000 is 2149483000, above the signed 32-bit limit
	// of 2147483647, and the BLOB must keep its 2000000 bytes.
	RunCases({
		{ "delete 5 at 8 of 10 leaves 8", "blob_size_set($b;10;1)\nblob_delete_bytes($b;8;5)\n$n:=blob_size_get($b)", { "$n=8" } },
		{ "delete inside moves the tail down", "blob_write_long(67305985;$b)\nblob_delete_bytes($b;1;2)", { "$b=blob(2):0104" } },
		{ "delete past the size raises 53", "blob_size_set($b;4)\nblob_delete_bytes($b;5;1)", { "<>err=53", "$b=blob(4):00000000" } },
		{ "insert past the end: zeros then the filler", "blob_size_set($b;10;1)\nblob_insert_bytes($b;20;3;7)", { "$b=blob(23):0101010101010101010100000000000000000000070707" } },
		{ "insert inside moves the rest up", "blob_write_long(67305985;$b)\nblob_insert_bytes($b;2;1;255)", { "$b=blob(5):0102ff0304" } },
		{ "an out-of-range filler raises 53 and counts as 0", "blob_size_set($b;1;9)\nblob_insert_bytes($b;0;1;40000)", { "<>err=53", "$b=blob(2):0009" } },
		{ "a negative insert raises 53", "blob_insert_bytes($b;-1;2)", { "<>err=53" } },
		{ "copy grows the destination with zeros", "blob_write_long(67305985;$s)\nblob_copy_bytes($s;$d;1;2;2)", { "$d=blob(4):00000203", "OK=1" } },
		{ "copy within one BLOB", "blob_write_long(67305985;$s)\nblob_copy_bytes($s;$s;0;2;4)", { "$s=blob(6):010201020304" } },
		{ "copy past the source raises 53", "blob_size_set($s;3)\nblob_copy_bytes($s;$d;2;0;2)", { "<>err=53", "OK=0" } },
		{ "copy of nothing succeeds", "blob_size_set($s;1)\nblob_copy_bytes($s;$d;0;0;0)", { "OK=1" } },
		{ "a negative size is a memory failure", "blob_size_set($b;-1)", { "<>err=-108" } },
		{ "a size past 2 GB is refused, never a crash", "blob_size_set($b;2000000)\nblob_insert_bytes($b;0;2147483000)\n$n:=blob_size_get($b)", { "<>err=53", "$n=2000000" } },
		{ "shrinking keeps the first bytes", "blob_write_long(67305985;$b)\nblob_size_set($b;2)", { "$b=blob(2):0102" } },
	});
}

TEST(BlobCommands, Documents)
{
	qztest::TempFolder folder("qz-blob-documents");
	const std::string data = folder.Path("data.bin");
	{
		// The inner block closes the stream, so the four bytes have left its buffer before a
		// method opens the file.
		std::ofstream out(data, std::ios::binary);
		// The count is given because the bytes hold a zero, at which a C string would end.
		out.write("\x01\x02\x00\xff", 4);
	}
	const std::string saved = folder.Path("saved.bin");
	const std::string empty = folder.Path("empty.bin");
	RunCases({
		{ "a document into a BLOB", ("blob_read_document(" + Quoted(data) + ";$b)").c_str(), { "$b=blob(4):010200ff", "OK=1" } },
		{ "a missing document raises -43", ("blob_read_document(" + Quoted(folder.Path("none")) + ";$b)").c_str(), { "<>err=-43" } },
		{ "a BLOB into a document", ("blob_write_long(258;$b;1)\nblob_write_document(" + Quoted(saved) + ";$b)").c_str(), { "OK=1" } },
		{ "an empty BLOB makes an empty document", ("blob_size_set($b;0)\nblob_write_document(" + Quoted(empty) + ";$b)").c_str(), { "OK=1" } },
		{ "a BLOB parameter of another kind leaves the file alone", ("$x:=1\nblob_write_document(" + Quoted(data) + ";$x)").c_str(), { "$x=1" }, { "OK=1", "<>err=0" } },
		{ "a folder that is not there fails whole", ("blob_write_long(1;$b)\nblob_write_document(" + Quoted(folder.Path("no/such/file")) + ";$b)").c_str(), { "OK=0" } },
	});
	EXPECT_EQ(ReadBytes(saved), std::string("\x00\x00\x01\x02", 4));
	EXPECT_TRUE(std::filesystem::exists(empty));
	EXPECT_EQ(std::filesystem::file_size(empty), 0u);
	// The row that passes a number as the BLOB names this file, so it must still hold the bytes
	// written at the start.
	EXPECT_EQ(ReadBytes(data), std::string("\x01\x02\x00\xff", 4));
	// Counts direct entries, folders included: data.bin, saved.bin and empty.bin make three, so a
	// "no" folder made on the way or a leftover from the failed write would show as a fourth.
	size_t files = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.GetPath()))
		++files;
	EXPECT_EQ(files, 3u) << "no temporary file is left behind";
}

// The gzip row builds a false stream by hand in 100 zero bytes: 8075 is 1f8b, the mark that opens
// gzip data, and -1 in the last four bytes sets the stated size to ffffffff, which reads back as
// -1. The properties may report that number, but expanding must fail with -10600 and leave the 100
// bytes.
TEST(BlobCommands, Compression)
{
	RunCases({
		{ "254 bytes stay as they are", "blob_size_set($b;254;1)\nblob_compress($b)\n$n:=blob_size_get($b)\nblob_properties_get($b;$k;$e;$c)", { "$n=254", "OK=1", "$k=0", "$e=254", "$c=254" } },
		{ "255 bytes are compressed", "blob_size_set($b;255;1)\nblob_compress($b)\nblob_properties_get($b;$k;$e;$c)\n$small:=($c<255)", { "$k=1", "$e=255", "$small=True", "OK=1" } },
		{ "an already compressed BLOB is left alone", "blob_size_set($b;1000;1)\nblob_compress($b;2)\n$n:=blob_size_get($b)\nblob_compress($b;1)\n$m:=blob_size_get($b)\nblob_compress($b;-1)\n$same:=($m=$n)", { "OK=0", "$same=True" } },
		{ "kind 3 uses kind 1", "blob_size_set($b;1000;1)\nblob_compress($b;3)\nblob_properties_get($b;$k)", { "$k=1" } },
		{ "an unknown gzip kind fails", "blob_size_set($b;1000;1)\nblob_compress($b;-3)\nblob_properties_get($b;$k)", { "OK=0", "$k=0" } },
		{ "gzip fastest reports -2", "blob_size_set($b;1000;1)\nblob_compress($b;-2)\nblob_properties_get($b;$k;$e)", { "$k=-2", "$e=1000" } },
		{ "expanding plain data raises -10600", "blob_size_set($b;1000;1)\nblob_expand($b)\n$n:=blob_size_get($b)", { "<>err=-10600", "$n=1000", "OK=0" } },
		{ "a damaged container raises -10600", "blob_size_set($b;1000;1)\nblob_compress($b;1)\n$o:=30\nblob_write_integer(12345;$b;0;$o)\nblob_expand($b)", { "<>err=-10600", "OK=0" } },
		{ "a gzip stream claiming 4 GB is reported, not trusted", "blob_size_set($b;100)\n$o:=0\nblob_write_integer(8075;$b;1;$o)\nblob_write_integer(2048;$b;1;$o)\n$o:=96\nblob_write_long(-1;$b;0;$o)\nblob_properties_get($b;$k;$e;$c)\nblob_expand($b)\n$n:=blob_size_get($b)", { "$k=0", "$e=-1", "$c=100", "<>err=-10600", "$n=100" } },
		{ "an empty BLOB reports zeros", "blob_size_set($b;0)\nblob_properties_get($b;$k;$e;$c)\nblob_expand($b)", { "$k=0", "$e=0", "$c=0" }, { "<>err=-10600" } },
	});
}

TEST(BlobCommands, GzipMadeByTheTool)
{
	qztest::TempFolder folder("qz-blob-gzip");
	const std::string plain = folder.Path("plain.txt");
	{
		std::ofstream out(plain, std::ios::binary);
		for (int i = 0; i < 2000; ++i)
			out << "line " << i << " of the sample\n";
	}
	// Taken after the stream above is closed; earlier, bytes still in its buffer would be missing
	// from the size.
	const auto plainSize = std::to_string(std::filesystem::file_size(plain));
	// Both ends of gzip's levels are used because its header notes the slowest and the fastest
	// one, the difference the rows expect as kinds -1 and -2. ASSERT ends the test here if a
	// command fails, since the rows need both files.
	ASSERT_EQ(std::system(("gzip -9 -c " + plain + " > " + plain + ".9.gz && gzip -1 -c " + plain + " > " + plain + ".1.gz").c_str()), 0);
	const std::string out = folder.Path("ours.gz");
	RunCases({
		{ "gzip -9 is kind -1 with its size", ("blob_read_document(" + Quoted(plain + ".9.gz") + ";$b)\nblob_properties_get($b;$k;$e)\nblob_expand($b)\n$n:=blob_size_get($b)").c_str(), { "$k=-1", "$e=" + plainSize, "$n=" + plainSize, "OK=1" } },
		{ "gzip -1 is kind -2", ("blob_read_document(" + Quoted(plain + ".1.gz") + ";$b)\nblob_properties_get($b;$k;$e)").c_str(), { "$k=-2", "$e=" + plainSize } },
		{ "what blob_compress writes is gzip data", ("blob_read_document(" + Quoted(plain) + ";$b)\nblob_compress($b;-1)\nblob_write_document(" + Quoted(out) + ";$b)").c_str(), { "OK=1" } },
	});
	// The integrity test stands apart from the comparison below, because a pipeline returns the
	// status of its last command and so reports what cmp found.
	EXPECT_EQ(std::system(("gunzip -t " + out).c_str()), 0);
	EXPECT_EQ(std::system(("gunzip -c " + out + " | cmp -s - " + plain).c_str()), 0);
}

// Reading goes by a shared offset: four images appended with * are read back in the same order,
// and $end is true only if the reads used exactly the bytes written. An image that cannot be read,
// through another tag, a cut to 10 bytes or an offset at the end, gives OK=0, and $v keeps its 5
// where it was set.
TEST(BlobCommands, VariableImagesAndLists)
{
	RunCases({
		{ "an image without offset replaces the BLOB", "blob_size_set($b;100)\nblob_write_variable(7;$b)\n$n:=blob_size_get($b)\nblob_read_variable($b;$v)", { "$v=7", "OK=1" }, { "$n=100" } },
		{ "images of many kinds read back", "$r:=2.5\n$t:=\"héllo\"\n$d:=!2024-02-29!\nblob_write_variable($r;$b;*)\nblob_write_variable($t;$b;*)\nblob_write_variable($d;$b;*)\n$v:=(1=1)\nblob_write_variable($v;$b;*)\n$o:=0\nblob_read_variable($b;$r2;$o)\nblob_read_variable($b;$t2;$o)\nblob_read_variable($b;$d2;$o)\nblob_read_variable($b;$f;$o)\n$end:=($o=blob_size_get($b))",
			{ "$r2=2.5", "$t2=héllo", "$d2=2024-02-29", "$f=True", "$end=True" } },
		{ "the image starts with its tag", "blob_write_variable(1;$b)\n$o:=0\n$t:=blob_read_text($b;3;$o;4)", { "$t=RVLB" } },
		{ "another tag leaves the variable alone", "$v:=5\nblob_write_long(1;$b)\nblob_write_long(2;$b;0;*)\nblob_read_variable($b;$v)", { "$v=5", "OK=0" }, { "<>err=54" } },
		{ "a cut image leaves the variable alone", "$v:=5\nblob_write_variable(\"a longer text\";$b)\nblob_size_set($b;10)\nblob_read_variable($b;$v)", { "$v=5", "OK=0" } },
		{ "an offset at the end reads nothing", "blob_write_variable(1;$b)\n$o:=blob_size_get($b)\nblob_read_variable($b;$v;$o)", { "OK=0" } },
		{ "an unknown list writes the empty image", "blob_size_set($b;10)\nlist_save_to_blob(99;$b)", { "$b=blob(0):", "OK=1" } },
		{ "no list loads, and an offset past the end is refused", "blob_size_set($b;10)\n$o:=15\n$l:=list_load_from_blob($b;$o)", { "$l=0", "$o=15", "OK=0" } },
	});
}
