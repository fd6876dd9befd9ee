// The byte-order swapper: templates read from their text (errors refused with their line),
// applied both ways (counts and selectors read in native order), never past the data; the
// resource types' coded layouts; and a store's rows in the foreign order read back swapped.

#include "ResourceTestSupport.h"

#include "resources/ResourceSwapper.h"
#include "resources/VSwapMgr.h"
#include "values/tokens/VQzTokens.h"

#include <string>
#include <vector>

using namespace ulmo;
using namespace restest;

namespace {

using Bytes8 = std::vector<uint8_t>;

// A template has a number after its name, ends at a dot, and can be applied by one below it: Table
// repeats Entry. LF, CR LF and a lone CR each end a line here. An Entry takes 4 bytes, a word, a
// character and one byte up to the next even offset, so a Table of 2 takes 2 + 2 * 4 = 10.
constexpr const char* kTemplates =
	"Pair 3\n"
	"WORD\n"
	"LONG\n"
	".\r\n"
	"Entry 4\r"
	"WORD\n"
	"CHAR\n"
	"PADWORD\n"
	".\n"
	"\n"
	"Table 5\n"
	"WORD Count\n"
	"TABVAR Count Entry\n"
	".\n"
	"Choice 6\n"
	"WORD Selector\n"
	"SWITCH Selector\n"
	"CASE 1\n"
	"LONG\n"
	"ENDCASE\n"
	"CASE 2\n"
	"WORD [2]\n"
	"ENDCASE\n"
	"ENDSWITCH\n"
	".\n"
	"Short 7\n"
	"W [2]\n"
	".\n"
	"Aligned 8\n"
	"CHAR\n"
	"PADLONG\n"
	"LONG\n"
	".\n";

class ByteSwapTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(fTemplates.LoadTemplates(kTemplates), 0); }
	VSwapMgr fTemplates;
};

TEST_F(ByteSwapTest, TemplatesSwapWithinTheirData)
{
	// The expected bytes hold on a little-endian machine. The covered size can exceed the data: 3
	// bytes under Pair report 6, with only the word swapped. A table's count is treated otherwise:
	// 200 entries over 6 bytes end after one, 2 + 4 = 6, with no error. Going back, the count is
	// taken as 2 while still native; read after its swap it would be 512.
	const struct {
		const char* fCase;
		int32_t fTemplate;
		bool fToNative;
		Bytes8 fIn, fOut;
		int32_t fResult, fCovered;
	} cases[] = {
		{ "a word and a long", 3, true, { 0, 1, 0, 0, 0, 2 }, { 1, 0, 2, 0, 0, 0 }, 0, 6 },
		{ "and back", 3, false, { 1, 0, 2, 0, 0, 0 }, { 0, 1, 0, 0, 0, 2 }, 0, 6 },
		{ "3 bytes: the long is left", 3, true, { 0, 1, 0 }, { 1, 0, 0 }, kSwapPastEnd, 6 },
		{ "a table of 2", 5, true, { 0, 2, 0, 10, 'A', 0, 0, 11, 'B', 0 }, { 2, 0, 10, 0, 'A', 0, 11, 0, 'B', 0 }, 0, 10 },
		{ "its count read before the swap going back", 5, false, { 2, 0, 10, 0, 'A', 0, 11, 0, 'B', 0 }, { 0, 2, 0, 10, 'A', 0, 0, 11, 'B', 0 }, 0, 10 },
		{ "a count past the data stops at its end", 5, true, { 0, 200, 0, 10, 'A', 0 }, { 200, 0, 10, 0, 'A', 0 }, 0, 6 },
		{ "a case of the selector", 6, true, { 0, 1, 0, 0, 0, 5 }, { 1, 0, 5, 0, 0, 0 }, 0, 6 },
		{ "the other case", 6, true, { 0, 2, 0, 7, 0, 8 }, { 2, 0, 7, 0, 8, 0 }, 0, 6 },
		{ "a selector no case has", 6, true, { 0, 3, 0xFF, 0xFE }, { 3, 0, 0xFF, 0xFE }, 0, 2 },
		{ "\"W\" read as WORD", 7, true, { 0, 1, 0, 2 }, { 1, 0, 2, 0 }, 0, 4 },
		{ "a long after PADLONG sits at 4", 8, true, { 9, 0, 0, 0, 0, 0, 0, 1 }, { 9, 0, 0, 0, 1, 0, 0, 0 }, 0, 8 },
		{ "no such template", 99, true, { 0, 1 }, { 0, 1 }, kSwapPastEnd, 0 },
	};
	for (const auto& test : cases) {
		Bytes8 data = test.fIn;
		int32_t covered = -1;
		EXPECT_EQ(fTemplates.Swap(test.fTemplate, data.data(), data.size(), test.fToNative, &covered), test.fResult) << test.fCase;
		EXPECT_EQ(data, test.fOut) << test.fCase;
		EXPECT_EQ(covered, test.fCovered) << test.fCase;
	}
}

TEST_F(ByteSwapTest, TemplatesOfTemplatesStopAtTheirDepth)
{
	// Each template applies the one before it: 40 levels.
	std::string text = "Level0 100\nCHAR\n.\n";
	// Each level applies the one defined just before it, once. Template 120 goes through 20 tables
	// to reach the character of template 100, and 139 goes through 39.
	for (int level = 1; level < 40; ++level)
		text += "Level" + std::to_string(level) + " " + std::to_string(100 + level) + "\nTABFIX 1 Level" + std::to_string(level - 1) + "\n.\n";
	VSwapMgr deep;
	ASSERT_EQ(deep.LoadTemplates(text), 0);
	uint8_t byte = 0;
	EXPECT_EQ(deep.Swap(120, &byte, 1, true, nullptr), 0) << "20 levels";
	EXPECT_EQ(deep.Swap(139, &byte, 1, true, nullptr), kSwapPastEnd) << "40 levels";
	// Tables of a template that covers nothing end at once, whatever their count.
	VSwapMgr empty;
	// PADWORD at an even offset adds nothing, so Nothing covers 0 bytes and two billion rounds
	// would never reach the data's end. The WORD after the table must still be swapped, at offset
	// 0.
	ASSERT_EQ(empty.LoadTemplates("Nothing 1\nPADWORD\n.\nMany 2\nTABFIX 2000000000 Nothing\nWORD\n.\n"), 0);
	uint8_t word[2] = { 0, 1 };
	EXPECT_EQ(empty.Swap(2, word, 2, true, nullptr), 0);
	EXPECT_EQ(word[0], 1);
}

TEST_F(ByteSwapTest, FilesThatDoNotReadAreRefusedAtTheirLine)
{
	// "CHAR " and 251 letters make 256 characters, one above the longest line taken. A missing end
	// is told at the last line of the text, 2.
	const struct {
		const char* fCase;
		std::string fText;
		int32_t fLine;
	} cases[] = {
		{ "a line of 256 characters", "Bad 1\nCHAR " + std::string(251, 'x') + "\n.\n", 2 },
		{ "a table of a template not defined", "Bad 1\nTABFIX 2 Missing\n.\n", 2 },
		{ "no end", "Bad 1\nWORD\n", 2 },
		{ "a case outside a switch", "Bad 1\nCASE 1\nENDCASE\n.\n", 2 },
		{ "an item outside a template", "WORD\n", 1 },
		{ "a template inside another", "Bad 1\nInner 2\n.\n.\n", 2 },
		{ "a negative number", "Bad -1\n.\n", 2 },
	};
	for (const auto& test : cases) {
		// A new manager for each case, so that no template of an earlier case can be found by a
		// later one.
		VSwapMgr broken;
		int32_t line = 0;
		EXPECT_EQ(broken.LoadTemplates(test.fText, &line), kSwapSyntaxError) << test.fCase;
		EXPECT_EQ(line, test.fLine) << test.fCase;
	}
	// A word that begins a keyword is that keyword: "T" is TABVAR, not a template's name.
	VSwapMgr named;
	EXPECT_EQ(named.LoadTemplates("T 1\n.\n"), kSwapSyntaxError);
	// 255 characters are a line.
	VSwapMgr longest;
	EXPECT_EQ(longest.LoadTemplates("Bad 1\nCHAR " + std::string(250, 'x') + "\n.\n"), 0);
}

TEST_F(ByteSwapTest, ProcessTemplatesSetTheErrorFlag)
{
	// These functions work on one set of templates for the whole process, so what is loaded here
	// is still there for tests that run later.
	ASSERT_EQ(LoadByteSwapTemplatesFromText(kTemplates), 0);
	Bytes8 data = { 0, 1, 0 };
	int32_t covered = 0;
	EXPECT_EQ(SwapDataByTemplate(3, data.data(), 0, &covered, data.size()), kSwapPastEnd);
	EXPECT_TRUE(GetSwapError());
	data = { 0, 1, 0, 0, 0, 2 };
	EXPECT_EQ(SwapDataByTemplate(3, data.data(), -1, &covered, data.size()), 0) << "-1 does nothing";
	EXPECT_EQ(data, (Bytes8{ 0, 1, 0, 0, 0, 2 }));
	// A swap that succeeds leaves the flag down, though the short one above raised it. The bytes
	// are now native, which the call to big-endian below needs to bring back the first ones.
	EXPECT_TRUE(SwapByTemplateInDirection(3, true, data.size(), data.data()));
	EXPECT_FALSE(GetSwapError());
	EXPECT_EQ(SwapDataByTemplateToBigEndian(3, data.data(), 0, &covered, data.size()), 0);
	EXPECT_EQ(data, (Bytes8{ 0, 1, 0, 0, 0, 2 }));
	uint32_t value = 0x01020304;
	SwapLongValue(&value);
	EXPECT_EQ(value, 0x04030201u);
	EXPECT_EQ(LoadByteSwapTemplatesFromText("Bad 1\nWORD\n"), kSwapSyntaxError);
	EXPECT_NE(GetSwapMgr()->GetTemplate(3), nullptr) << "a file that does not read leaves the templates";
}

TEST(ResourceSwapperTest, TypesSwapByTheirLayouts)
{
	// WLQz repeats every 6 bytes: a long that is swapped, then 2 bytes that are not, so 16 bytes
	// hold longs at 0, 6 and 12. For clut the word at 6 is the count, 0 here, and the four words
	// after it are still swapped. Cases filled with one repeated byte look the same swapped or
	// not, so they only check whether the size is accepted.
	const struct {
		const char* fCase;
		const char fType[5];
		Bytes8 fIn, fOut;
		bool fKnown;
	} cases[] = {
		{ "WLQz of 16 bytes", "WLQz", { 0, 0, 0, 1, 0, 7, 0, 0, 0, 2, 0, 8, 0, 0, 0, 3 }, { 1, 0, 0, 0, 0, 7, 2, 0, 0, 0, 0, 8, 3, 0, 0, 0 }, true },
		{ "WLQz of 3 bytes", "WLQz", { 1, 2, 3 }, { 1, 2, 3 }, true },
		{ "#GRP", "#GRP", { 0, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4 }, { 1, 0, 2, 0, 3, 0, 0, 0, 4, 0, 0, 0 }, true },
		{ "#GRP not a multiple of 4", "#GRP", { 0, 1, 0, 2, 0, 0, 0, 3, 0, 0 }, { 0, 1, 0, 2, 0, 0, 0, 3, 0, 0 }, false },
		{ "'l' of 8 bytes", "lxyz", { 0, 1, 0, 2, 0, 3, 0, 4 }, { 1, 0, 2, 0, 3, 0, 4, 0 }, true },
		{ "'l' of 14 bytes", "lxyz", Bytes8(14, 7), Bytes8(14, 7), true },
		{ "'l' of 10 bytes", "lxyz", Bytes8(10, 7), Bytes8(10, 7), false },
		{ "a header type of 14 bytes", "QzHE", { 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 4 }, { 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0 }, true },
		{ "the first long", "cook", { 0, 0, 0, 9, 0, 1 }, { 9, 0, 0, 0, 0, 1 }, true },
		{ "all words", "KEYS", { 0, 1, 0, 2, 5 }, { 1, 0, 2, 0, 5 }, true },
		{ "bytes only", "STR ", { 0, 1, 0, 2 }, { 0, 1, 0, 2 }, true },
		{ "QT of 38 bytes", "QTab", Bytes8(38, 0), Bytes8(38, 0), true },
		{ "QT of 30 bytes", "QTab", Bytes8(30, 0), Bytes8(30, 0), false },
		{ "a type of no layout", "TEST", { 0, 1 }, { 0, 1 }, false },
		{ "clut: one entry past the count", "clut", { 0, 0, 0, 1, 0, 2, 0, 0, 0, 5, 0, 6, 0, 7, 0, 8 }, { 1, 0, 0, 0, 2, 0, 0, 0, 5, 0, 6, 0, 7, 0, 8, 0 }, true },
	};
	for (const auto& test : cases) {
		Bytes8 data = test.fIn;
		EXPECT_EQ(SwapResourceData(true, MakeOsType(test.fType), sLONG(data.size()), data.data()), test.fKnown) << test.fCase;
		EXPECT_EQ(data, test.fOut) << test.fCase;
		if (!test.fKnown)
			continue;
		// Back to big-endian: the bytes as they were.
		EXPECT_TRUE(SwapResourceData(false, MakeOsType(test.fType), sLONG(data.size()), data.data())) << test.fCase;
		EXPECT_EQ(data, test.fIn) << test.fCase << ", back";
	}
	// The types of a template the file does not define are refused.
	ASSERT_EQ(LoadByteSwapTemplatesFromText("Other 1\n.\n"), 0);
	Bytes8 fields = { 0, 1 };
	EXPECT_FALSE(SwapResourceData(true, MakeOsType("FIQz"), 2, fields.data()));
	// FIQz depends on template 13. Loading a text replaces the whole set, and the call refused
	// above succeeds once that number is there.
	ASSERT_EQ(LoadByteSwapTemplatesFromText("Fields 13\nWORD\n.\n"), 0);
	EXPECT_TRUE(SwapResourceData(true, MakeOsType("FIQz"), 2, fields.data()));
	EXPECT_EQ(fields, (Bytes8{ 1, 0 }));
}

// Method code of one line (a command token and the end), in the machine's order and as the
// Mac-era versions stored it.
Bytes8 NativeMethodCode()
{
	// The line's length, 22, counts the 16-byte buffer header and the 6 bytes of tokens, but not
	// the 12 bytes it ends.
	return { 'E', 'V', 'S', 'R', 'O', 'I', 13, 0, 0xFF, 0xFF, 22, 0, // signature, version, -1 lines, the line's length
		1, 2, 6, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, // buffer header: its token length at 2
		1, 0, 0x9B, 0x02, 8, 0 }; // command 667, the end
}

Bytes8 BigEndianMethodCode()
{
	// Words and longs are reversed, the signature as three words ("VE" to "EV"), while 7 to 12,
	// and the 1, 0 and 8, 0 around the command, stay as they are. 0x029B is 667.
	return { 'V', 'E', 'R', 'S', 'I', 'O', 0, 13, 0xFF, 0xFF, 0, 22, 2, 1, 0, 6, 6, 5, 4, 3, 7, 8, 9, 10, 11, 12, 14, 13, 1, 0, 0x02, 0x9B, 8, 0 };
}

TEST(ResourceSwapperTest, MethodCodeSwapsWholeOrNotAtAll)
{
	for (const ResType type : { MakeOsType("CCQz"), MakeOsType("ccqz") }) {
		SCOPED_TRACE(type);
		Bytes8 code = BigEndianMethodCode();
		ASSERT_TRUE(SwapResourceData(true, type, sLONG(code.size()), code.data()));
		EXPECT_EQ(code, NativeMethodCode());
		VQzTokens* tokens = MakeTokensFromStream(code.data(), int32_t(code.size()));
		ASSERT_NE(tokens, nullptr) << "the reader takes the swapped code";
		EXPECT_EQ(tokens->GetCount(), 1);
		tokens->Release();
		ASSERT_TRUE(SwapResourceData(false, type, sLONG(code.size()), code.data()));
		EXPECT_EQ(code, BigEndianMethodCode()) << "back to the stored order";
	}
	// Cut anywhere, or a line longer than the code: refused with its bytes as they were.
	Bytes8 longer = BigEndianMethodCode();
	// Byte 11 is the low byte of the line's length in big-endian order: 40 is claimed where 22
	// bytes follow.
	longer[11] = 40;
	std::vector<Bytes8> damaged = { longer };
	const Bytes8 whole = BigEndianMethodCode();
	// The cuts leave nothing, part of the first 12 bytes, those 12 with no line, and 2 of the 6
	// token bytes (30 - 28).
	for (size_t cut : { size_t(0), size_t(9), size_t(12), size_t(30) })
		damaged.emplace_back(whole.begin(), whole.begin() + long(cut));
	for (Bytes8& code : damaged) {
		SCOPED_TRACE(code.size());
		const Bytes8 before = code;
		EXPECT_FALSE(SwapMethodCode(true, code.size(), code.data()));
		EXPECT_TRUE(GetSwapError());
		EXPECT_EQ(code, before);
	}
}

// A form list of one form: count, current input and output form, then the 282-byte record with
// its id at 32 and its type at 88; the numbers in the order given.
std::string FormList(bool inBigEndian)
{
	std::string block(12 + 282, '\0');
	// Values are placed by shifts, so the block does not depend on the machine's order: in
	// big-endian form the lowest byte of a 4-byte 1 goes to offset 3, otherwise to 0.
	auto put = [&](size_t inAt, uint32_t inValue, size_t inWidth) {
		for (size_t b = 0; b < inWidth; ++b)
			block[inAt + (inBigEndian ? inWidth - 1 - b : b)] = char((inValue >> (8 * b)) & 0xFF);
	};
	put(0, 1, 4);
	put(4, 1, 4);
	put(12 + 32, 7001, 4);
	put(12 + 88, 2, 2);
	// A length byte and 4 letters replace 5 zeros, so the block keeps its 294 bytes.
	block.replace(12, 5, "\4Main");
	return block;
}

class SwappedStoreTest : public StoreFixture {};

TEST_F(SwappedStoreTest, RowsInTheForeignOrderReadBackSwapped)
{
	CPseudoResDBQz* store = MakeAndOpen();
	ASSERT_NE(store, nullptr);
	const std::string big("\0\0\0\1\0\7\0\0\0\2", 10);
	ASSERT_EQ(Add(store, MakeOsType("WLQz"), 1, big), 0);
	ASSERT_EQ(Add(store, MakeOsType("TEST"), 1, "abcd"), 0);
	const Bytes8 code = BigEndianMethodCode();
	ASSERT_EQ(Add(store, MakeOsType("CCQz"), 1, std::string(code.begin(), code.end())), 0);
	ASSERT_EQ(Add(store, MakeOsType("TFQz"), 1, FormList(true)), 0);
	store->CloseAndDelete(true);
	// The bytes added above are already big-endian, but it is f4 at 0 that makes the reopened
	// store swap them. The change is made while the store is closed.
	ASSERT_EQ(RunSQLite3(Path(), "UPDATE t1 SET f4 = 0;"), "");
	store = Open();
	ASSERT_NE(store, nullptr);
	int16_t err = 0;
	EXPECT_EQ(Bytes(store->GetResource(MakeOsType("WLQz"), 1, &err)), std::string("\1\0\0\0\0\7\2\0\0\0", 10));
	EXPECT_EQ(store->GetResource(MakeOsType("TEST"), 1, &err), nullptr) << "no known layout: refused";
	const Bytes8 native = NativeMethodCode();
	EXPECT_EQ(Bytes(store->GetResource(MakeOsType("CCQz"), 1, &err)), std::string(native.begin(), native.end())) << "method code in the machine's order";
	EXPECT_EQ(Bytes(store->GetResource(MakeOsType("TFQz"), 1, &err)), FormList(false)) << "a form list by the forms' layout";
	store->CloseAndDelete(true);
}

} // namespace

// The form list header follows template 135: the file's when the process holds it (here one
// that keeps the two numbers after the count as bytes), else the program's own three numbers.
TEST(ResourceSwapperTest, FormListHeadersSwapByTemplate135)
{
	const Bytes8 bigEndian = { 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0xAA };
	// Takes away any template 135 an earlier test left in the process, so that the built-in three
	// numbers are what is tested.
	ASSERT_EQ(LoadByteSwapTemplatesFromText("Other 1\n.\n"), 0);
	Bytes8 data = bigEndian;
	EXPECT_TRUE(SwapFormListHeader(true, data.data(), data.size()));
	EXPECT_EQ(data, (Bytes8{ 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0xAA })) << "the byte after the header is not the header's";
	EXPECT_TRUE(SwapFormListHeader(false, data.data(), data.size()));
	EXPECT_EQ(data, bigEndian);
	// 11 bytes are one short of the 12-byte header, so it is refused with none of its numbers
	// changed.
	Bytes8 shortHeader(bigEndian.begin(), bigEndian.begin() + 11);
	EXPECT_FALSE(SwapFormListHeader(true, shortHeader.data(), shortHeader.size()));
	EXPECT_EQ(shortHeader, Bytes8(bigEndian.begin(), bigEndian.begin() + 11));

	// This template covers the same 12 bytes but swaps only the count, so the 5 and the 6 keep
	// their big-endian bytes.
	ASSERT_EQ(LoadByteSwapTemplatesFromText("FormListHeader 135\nLONG Count\nCHAR [8]\n.\n"), 0);
	data = bigEndian;
	EXPECT_TRUE(SwapFormListHeader(true, data.data(), data.size()));
	EXPECT_EQ(data, (Bytes8{ 2, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 6, 0xAA }));
	// Removes 135 again, or form list headers swapped later in this process would keep those two
	// numbers unswapped.
	ASSERT_EQ(LoadByteSwapTemplatesFromText("Other 1\n.\n"), 0);
}
