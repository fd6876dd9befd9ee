// Query files to the JSON query: both binary layouts, the line fields and their mapping, the
// structure's say in converting a value, and the lines a hostile file cannot make anyone read
// past; and formula files by their length word.

#include "forms/editors/FormulaEditor.h"
#include "forms/editors/FormulaFiles.h"
#include "forms/editors/QueryFiles.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ulmo;

namespace {

using Bytes = std::vector<uBYTE>;

// Stores the low 16 bits with the high byte first, whatever the host's byte order: 9999 becomes
// 0x27 0x0F and -7 becomes 0xFF 0xF9. The vector must already reach past inAt + 1, since the
// indexing is unchecked.
void PutWord(Bytes& ioBytes, size_t inAt, int inValue)
{
	ioBytes[inAt] = uBYTE(inValue >> 8);
	ioBytes[inAt + 1] = uBYTE(inValue);
}
// Shifts by 24, 16, 8 and 0 in turn, so 42 is written as 00 00 00 2A.
void PutLong(Bytes& ioBytes, size_t inAt, uint32_t inValue)
{
	for (int i = 0; i < 4; ++i)
		ioBytes[inAt + i] = uBYTE(inValue >> (24 - 8 * i));
}

// A 270-byte line in file order.
struct Line {
	// The defaults describe a complete line, a long integer 42 in field 1 of table 1 with no
	// operator, so a test sets only what it is about and expects "42" elsewhere.
	int fField = 1;
	int fTable = 1;
	int fComparison = 1;
	int fOperator = 0;
	// The kind and the payload must be changed together: the payload function decides the bytes,
	// and nothing here checks that they suit the kind.
	uBYTE fKind = lkLongInteger;
	// Fills the cell's payload (bytes from line +8).
	void (*fPayload)(Bytes&, size_t) = [](Bytes& ioBytes, size_t inAt) { PutLong(ioBytes, inAt, 42); };
};

// Builds a file in the current layout: the word 9999, a count word, then 270-byte lines, so line i
// starts at 4 + 270 * i. The additional 12 bytes per line come after all the lines and stay zero.
// Three lines give 4 + 3 * 282 = 850 bytes, the lines themselves ending at 814.
Bytes CurrentFile(const std::vector<Line>& inLines, int inCount = -1)
{
	Bytes bytes(4 + inLines.size() * (270 + 12), 0);
	PutWord(bytes, 0, 9999);
	// A negative inCount stands for the true number of lines, so this parameter can announce too
	// many lines but not a negative count; a test for that writes its bytes by hand.
	PutWord(bytes, 2, inCount < 0 ? int(inLines.size()) : inCount);
	for (size_t i = 0; i < inLines.size(); ++i) {
		const size_t at = 4 + i * 270;
		PutWord(bytes, at, inLines[i].fField);
		PutWord(bytes, at + 2, inLines[i].fTable);
		bytes[at + 4] = uBYTE(inLines[i].fComparison);
		bytes[at + 6] = inLines[i].fKind;
		inLines[i].fPayload(bytes, at + 8);
		// The operator sits behind the payload area, which leaves 258 bytes between offsets 8 and
		// 266 for the value.
		bytes[at + 266] = uBYTE(inLines[i].fOperator);
	}
	return bytes;
}

// The default main table, 3, differs from the lines' default table, 1, so a test can tell a
// substituted table from a stored one.
VRefPtr<VJSONObject> Convert(const Bytes& inBytes, sWORD inMainTable = 3, bool* outNotBinary = nullptr)
{
	return ConvertQueryBytesToJSON(inBytes.data(), inBytes.size(), inMainTable, AnyQueryFileStructure(), outNotBinary);
}

// Gives null for a refused query. The result is used while the query is still referenced; in a
// call such as Lines(Convert(...))->GetCount() the temporary reference lasts until the end of the
// full expression.
VJSONArray* Lines(const VRefPtr<VJSONObject>& inQuery) { return inQuery ? inQuery->GetProperty(VString("lines")).GetArray() : nullptr; }
// The index counts from 0 and nothing is checked, so the query must have been asserted before.
VJSONObject* LineAt(const VRefPtr<VJSONObject>& inQuery, size_t inIndex) { return (*Lines(inQuery))[inIndex].GetObject(); }
std::string OneBox(const VJSONObject* inLine) { return inLine->GetProperty(VString("oneBox")).GetString().ToUTF8(); }

TEST(QueryFilesTest, CurrentLayoutLinesCarryTablesOperatorsAndCriteria)
{
	std::vector<Line> lines(3);
	lines[1].fTable = 0;
	lines[1].fComparison = 3;
	lines[2].fOperator = 2;
	lines[2].fComparison = 9;
	// Starts at true so that the later false proves the conversion wrote the flag.
	bool notBinary = true;
	VRefPtr<VJSONObject> query = Convert(CurrentFile(lines), 3, &notBinary);
	ASSERT_TRUE(query);
	EXPECT_FALSE(notBinary);
	EXPECT_EQ(query->GetProperty(VString("version")).GetNumber(), 1);
	EXPECT_EQ(query->GetProperty(VString("mainTable")).GetNumber(), 3);
	ASSERT_EQ(Lines(query)->GetCount(), 3u);
	// The main table stands for table 0; operator 0 and comparison 9 leave their keys out.
	EXPECT_EQ(LineAt(query, 1)->GetProperty(VString("tableNumber")).GetNumber(), 3);
	EXPECT_FALSE(LineAt(query, 1)->HasProperty(VString("lineOperator")));
	EXPECT_EQ(LineAt(query, 1)->GetProperty(VString("criterion")).GetNumber(), 4);
	EXPECT_EQ(LineAt(query, 2)->GetProperty(VString("lineOperator")).GetNumber(), 2);
	EXPECT_FALSE(LineAt(query, 2)->HasProperty(VString("criterion")));
	EXPECT_EQ(OneBox(LineAt(query, 0)), "42");
}

TEST(QueryFilesTest, ComparisonCodesMapToCriteria)
{
	// Indexed by the comparison code in the file; 0 here means that the line has no "criterion"
	// key. Codes 3 and 4 change places, as do 5 and 6, so a file's 3 is expected as 4 and its 5 as
	// 6.
	const int expected[11] = { 0, 1, 2, 4, 3, 6, 5, 11, 12, 0, 13 };
	std::vector<Line> lines(11);
	for (int code = 0; code <= 10; ++code)
		lines[code].fComparison = code;
	VRefPtr<VJSONObject> query = Convert(CurrentFile(lines));
	ASSERT_TRUE(query);
	for (int code = 0; code <= 10; ++code) {
		SCOPED_TRACE(code);
		const VJSONObject* line = LineAt(query, size_t(code));
		EXPECT_EQ(line->HasProperty(VString("criterion")), expected[code] != 0);
		if (expected[code] != 0) {
			EXPECT_EQ(line->GetProperty(VString("criterion")).GetNumber(), expected[code]);
		}
	}
}

TEST(QueryFilesTest, ValuesOfEachKindConvertFromFileOrder)
{
	std::vector<Line> lines(4);
	lines[0].fKind = lkReal; // 2.5 as an 80-bit extended float
	lines[0].fPayload = [](Bytes& ioBytes, size_t inAt) {
		uBYTE extended[10];
		ConvertDoubleToExtended80(2.5, extended);
		std::memcpy(ioBytes.data() + inAt, extended, 10);
	};
	lines[1].fKind = lkInteger;
	// Stored as 0xFFF9, which must be read as a signed word: unsigned, it would come out as 65529.
	lines[1].fPayload = [](Bytes& ioBytes, size_t inAt) { PutWord(ioBytes, inAt, -7); };
	lines[2].fKind = lkPascalText;
	lines[2].fPayload = [](Bytes& ioBytes, size_t inAt) {
		// One length byte comes first, then the characters, with no terminator.
		ioBytes[inAt] = 4;
		std::memcpy(ioBytes.data() + inAt + 1, "Lyon", 4);
	};
	lines[3].fKind = lkUnicodeText;
	lines[3].fPayload = [](Bytes& ioBytes, size_t inAt) {
		// The count is a four-byte number of 16-bit characters, not of bytes: 2 here announces
		// four bytes of text.
		PutLong(ioBytes, inAt, 2);
		PutWord(ioBytes, inAt + 4, 0x00E9); // é
		PutWord(ioBytes, inAt + 6, 'a');
	};
	VRefPtr<VJSONObject> query = Convert(CurrentFile(lines));
	ASSERT_TRUE(query);
	ASSERT_EQ(Lines(query)->GetCount(), 4u);
	EXPECT_EQ(OneBox(LineAt(query, 0)), "2.5");
	EXPECT_EQ(OneBox(LineAt(query, 1)), "-7");
	EXPECT_EQ(OneBox(LineAt(query, 2)), "Lyon");
	// The literal is split because a hexadecimal escape takes every hex digit that follows, and
	// the "a" would otherwise join \xA9.
	EXPECT_EQ(OneBox(LineAt(query, 3)), "\xC3\xA9" "a");
}

TEST(QueryFilesTest, AValueOfAMissingFieldKeepsItsFileBytes)
{
	// Knows field 1 of table 1 and nothing else, so of two lines with the same payload only the
	// first has a field to convert for.
	class OneField final : public IQueryFileStructure {
	public:
		bool HasTable(sWORD inTable) const override { return inTable == 1; }
		bool HasField(sWORD inTable, sWORD inField) const override { return inTable == 1 && inField == 1; }
	};
	std::vector<Line> lines(2);
	lines[1].fField = 2;
	const Bytes bytes = CurrentFile(lines);
	VRefPtr<VJSONObject> query = ConvertQueryBytesToJSON(bytes.data(), bytes.size(), 1, OneField(), nullptr);
	ASSERT_TRUE(query);
	EXPECT_EQ(OneBox(LineAt(query, 0)), "42");
	// The bytes 00 00 00 2A read unswapped on a little-endian host give 0x2A000000, that is
	// 704643072.
	EXPECT_EQ(OneBox(LineAt(query, 1)), std::to_string(42u << 24)); // still big-endian
}

// The older layout has no 9999 marker: its first word is the count, and lines of 96 bytes follow
// from offset 2. Field, table, comparison, kind and payload keep their offsets within the line,
// but the operator is at 92 instead of 266, leaving 84 bytes of payload.
TEST(QueryFilesTest, OlderLayoutWidensItsLines)
{
	Bytes bytes(2 + 2 * (96 + 12), 0);
	PutWord(bytes, 0, 2);
	for (size_t i = 0; i < 2; ++i) {
		const size_t at = 2 + i * 96;
		PutWord(bytes, at, 1);
		// Table 0 again stands for the main table, here the 2 passed to Convert.
		PutWord(bytes, at + 2, 0);
		bytes[at + 4] = 5;
		bytes[at + 6] = i == 0 ? lkLongInteger : lkPascalText;
		if (i == 0)
			PutLong(bytes, at + 8, 1000);
		else {
			bytes[at + 8] = 3;
			std::memcpy(bytes.data() + at + 9, "abc", 3);
		}
		bytes[at + 92] = 1;
	}
	VRefPtr<VJSONObject> query = Convert(bytes, 2);
	ASSERT_TRUE(query);
	ASSERT_EQ(Lines(query)->GetCount(), 2u);
	EXPECT_EQ(OneBox(LineAt(query, 0)), "1000");
	EXPECT_EQ(OneBox(LineAt(query, 1)), "abc");
	EXPECT_EQ(LineAt(query, 1)->GetProperty(VString("tableNumber")).GetNumber(), 2);
	EXPECT_EQ(LineAt(query, 1)->GetProperty(VString("criterion")).GetNumber(), 6);
	EXPECT_EQ(LineAt(query, 1)->GetProperty(VString("lineOperator")).GetNumber(), 1);
}

TEST(QueryFilesTest, NoLinesGiveAnEmptyArrayAndOtherFilesAreNotBinary)
{
	VRefPtr<VJSONObject> empty = Convert(CurrentFile({}));
	ASSERT_TRUE(empty);
	EXPECT_EQ(Lines(empty)->GetCount(), 0u);
	// Two zero bytes are a whole older file with a count of 0, so they give a query and not a
	// refusal.
	const Bytes olderEmpty = { 0, 0 };
	ASSERT_TRUE(Convert(olderEmpty));
	EXPECT_EQ(Lines(Convert(olderEmpty))->GetCount(), 0u);

	struct Case {
		Bytes fBytes;
		bool fNotBinary;
	};
	// The first word decides the layout. The JSON text's first two characters read as 0x7B22, or
	// 31522, too large for an older count; 0x270F is 9999, so the last case counts as binary
	// although it gives no query.
	const Case cases[] = {
		{ { '{', '"', 'v' }, true }, // a JSON text
		{ { 0, 101 }, true }, // past the older layout's count
		{ { 0xFF, 0xFF }, true }, // a negative count
		{ { 9 }, false }, // too short to say
		{ { 0x27, 0x0F, 0xFF, 0xFF }, false }, // a negative count of current lines is refused
	};
	for (const Case& c : cases) {
		// Set to the opposite of the expected answer, so a flag left unwritten fails the case.
		bool notBinary = !c.fNotBinary;
		EXPECT_FALSE(Convert(c.fBytes, 1, &notBinary));
		EXPECT_EQ(notBinary, c.fNotBinary);
	}
}

TEST(QueryFilesTest, HostileLinesAreDroppedAndCountsEndAtTheLastWholeLine)
{
	// 32767 lines announced, 10 bytes there.
	Bytes shortFile = CurrentFile({});
	PutWord(shortFile, 2, 32767);
	// Only six bytes follow the header, less than one 270-byte line, so the announced count yields
	// an empty array and not a failure.
	shortFile.resize(10, 0xAB);
	VRefPtr<VJSONObject> none = Convert(shortFile);
	ASSERT_TRUE(none);
	EXPECT_EQ(Lines(none)->GetCount(), 0u);

	// The first four lines each hold a value that cannot be taken from a file; the fifth keeps the
	// defaults and must survive alone, moving to index 0.
	std::vector<Line> lines(5);
	lines[0].fKind = lkUnicodeText; // a text of 5,000 characters cannot be in a cell
	lines[0].fPayload = [](Bytes& ioBytes, size_t inAt) { PutLong(ioBytes, inAt, 5000); };
	lines[1].fKind = lkTextHandle; // a handle from a file points nowhere
	lines[1].fPayload = [](Bytes& ioBytes, size_t inAt) { std::memset(ioBytes.data() + inAt, 0x41, 8); };
	lines[2].fKind = lkObject;
	lines[3].fKind = lkPicture;
	Bytes bytes = CurrentFile(lines, 9); // and a count past the lines there
	// Leaves 100 bytes after the fifth line, too few for a sixth, so the count of 9 must stop at
	// five.
	bytes.resize(4 + 5 * 270 + 100);
	VRefPtr<VJSONObject> query = Convert(bytes);
	ASSERT_TRUE(query);
	ASSERT_EQ(Lines(query)->GetCount(), 1u);
	EXPECT_EQ(OneBox(LineAt(query, 0)), "42");

	// An older line's text longer than its payload.
	Bytes older(2 + 96, 0);
	PutWord(older, 0, 1);
	older[2 + 6] = lkPascalText;
	// The length byte claims 200 characters where the payload area has 84 bytes. The line is
	// dropped, yet the query itself is still made.
	older[2 + 8] = 200;
	ASSERT_TRUE(Convert(older));
	EXPECT_EQ(Lines(Convert(older))->GetCount(), 0u);
}

TEST(FormulaFilesTest, AFileIsOneOnlyWhenItsLengthIsTheCountPlusTwo)
{
	// The word says 9 but only 8 characters follow. Adding one makes 11 bytes, 9 + 2, and the same
	// buffer is accepted.
	Bytes nine(10, 'x');
	nine[0] = 0;
	nine[1] = 9;
	EXPECT_FALSE(ReadFormulaFileBytes(nine.data(), nine.size()));
	nine.push_back('y');
	const std::optional<VString> text = ReadFormulaFileBytes(nine.data(), nine.size());
	ASSERT_TRUE(text);
	EXPECT_EQ(text->ToUTF8(), "xxxxxxxxy");
	const Bytes negative = { 0x80, 0x00 };
	EXPECT_FALSE(ReadFormulaFileBytes(negative.data(), negative.size()));
	// One byte cannot hold the length word, so the size passed must be checked before the word is
	// read.
	EXPECT_FALSE(ReadFormulaFileBytes(nine.data(), 1));
	const Bytes empty = { 0, 0 };
	ASSERT_TRUE(ReadFormulaFileBytes(empty.data(), empty.size()));
	EXPECT_TRUE(ReadFormulaFileBytes(empty.data(), empty.size())->IsEmpty());
}

TEST(FormulaFilesTest, FilesOfEveryLengthUpTo40000BytesLoadOnlyAtTheirWordsSize)
{
	// A word of 0x7F7F claims 32639 bytes: only the file of 32641 bytes is a formula file.
	const Bytes bytes(40000, 0x7F);
	std::vector<size_t> loaded;
	// The same buffer is offered at each size from 0 to 40000; the word never changes, so the size
	// alone decides.
	for (size_t size = 0; size <= bytes.size(); ++size)
		if (ReadFormulaFileBytes(bytes.data(), size))
			loaded.push_back(size);
	EXPECT_EQ(loaded, (std::vector<size_t> { 32641 }));
	// Words of 0x8000 and above are negative: no size matches.
	const Bytes high(0x8002, 0x80);
	EXPECT_FALSE(ReadFormulaFileBytes(high.data(), high.size()));
}

TEST(FormulaFilesTest, WrittenBytesReadBackAndPathsTakeTheExtension)
{
	const VString formula("[Customers]Balance>1000");
	const std::optional<Bytes> bytes = MakeFormulaFileBytes(formula);
	ASSERT_TRUE(bytes);
	// The formula has 23 characters, so the file takes 25 bytes and the word's high byte is 0.
	ASSERT_EQ(bytes->size(), size_t(formula.GetLength()) + 2);
	EXPECT_EQ((*bytes)[0], 0);
	EXPECT_EQ((*bytes)[1], formula.GetLength());
	EXPECT_EQ(ReadFormulaFileBytes(bytes->data(), bytes->size())->ToUTF8(), formula.ToUTF8());
	const std::optional<Bytes> none = MakeFormulaFileBytes(VString());
	ASSERT_TRUE(none);
	EXPECT_EQ(*none, (Bytes { 0, 0 }));
	// An existing extension is replaced; a path without one has it appended.
	EXPECT_EQ(FormulaFilePath(VString("/tmp/f.txt")).ToUTF8(), "/tmp/f.qzfr");
	EXPECT_EQ(FormulaFilePath(VString("/tmp/g")).ToUTF8(), "/tmp/g.qzfr");
}

TEST(FormulaFilesTest, TheEditorWritesQzfrFilesAndLoadsOnlyFormulaFiles)
{
	namespace fs = std::filesystem;
	// The process number keeps test runs going on at the same time out of each other's folder.
	const fs::path folder = fs::temp_directory_path() / ("qz_formula_files_" + std::to_string(::getpid()));
	fs::create_directories(folder);
	VString written;
	// The path given ends in .txt, but the file is written under the formula extension, and the
	// third argument receives the path really used.
	ASSERT_TRUE(WriteFormulaFile(VString((folder / "f.txt").string().c_str()), VString("[Customers]Balance>1000"), &written));
	EXPECT_EQ(written.ToUTF8(), (folder / "f.qzfr").string());
	EXPECT_FALSE(fs::exists(folder / "f.txt"));
	std::ifstream in(folder / "f.qzfr", std::ios::binary);
	// The parentheses around the first iterator keep this from being parsed as a function
	// declaration.
	const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	ASSERT_EQ(bytes.size(), 25u);
	// The length is passed explicitly because the leading zero byte would end a C string at once.
	EXPECT_EQ(bytes.substr(0, 2), std::string("\0\x17", 2));
	VString text;
	ASSERT_TRUE(ReadFormulaFile(written, text));
	EXPECT_EQ(text.ToUTF8(), "[Customers]Balance>1000");
	// Rewritten shorter, the file holds the new text only.
	ASSERT_TRUE(WriteFormulaFile(written, VString("1"), nullptr));
	ASSERT_TRUE(ReadFormulaFile(written, text));
	EXPECT_EQ(text.ToUTF8(), "1");

	// The stream is a temporary, closed at the end of its statement, so the bytes are on file
	// before the returned path is read.
	auto put = [&](const char* inName, const std::string& inBytes) {
		std::ofstream(folder / inName, std::ios::binary) << inBytes;
		return VString((folder / inName).string().c_str());
	};
	// A known text shows that a refused file leaves the caller's string untouched.
	text = VString("kept");
	EXPECT_FALSE(ReadFormulaFile(put("ten.qzfr", std::string("\0\x09", 2) + std::string(8, 'x')), text));
	EXPECT_EQ(text.ToUTF8(), "kept");
	EXPECT_TRUE(ReadFormulaFile(put("eleven.qzfr", std::string("\0\x09", 2) + std::string(9, 'x')), text));
	EXPECT_EQ(text.ToUTF8(), "xxxxxxxxx");
	EXPECT_FALSE(ReadFormulaFile(VString((folder / "missing.qzfr").string().c_str()), text));
	fs::remove_all(folder);
}

} // namespace
