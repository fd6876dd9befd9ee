/*
 * Checks conversion between Mac-encoded bytes and Unicode text, from the built-in Roman set
 * through table files loaded at run time to Pascal strings, memory handles and text cells. The
 * table tests build a file image in memory, write it to a temporary folder registered as the
 * converter table folder, and then ask for a converter by script number. That folder, the
 * application converter and the non-Roman flag are process-wide settings, so a test that changes
 * one must put it back before it ends. Expected values are written out by hand or read from
 * fixtures.
 */
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "values/TextCells.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "runtime/text/MacText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace {

// A file that cannot be opened yields an empty string rather than an error, so the caller has to
// check the size, as the round-trip test does with its 256-byte assertion.
std::string ReadFixture(const char* inName)
{
	std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/text/" + inName, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length comes from the handle, not from a terminator, so zero bytes inside the text survive
// the copy.
std::string HandleBytesOf(MemHandle inHandle)
{
	return std::string(*inHandle, size_t(GetMemHandleSize(inHandle)));
}

// The whole Mac Roman set against an independent decoding of the same bytes.
TEST(MacRoman, FixtureRoundTrips)
{
	std::string bytes = ReadFixture("macroman-all.bin");
	std::string expected = ReadFixture("macroman-all.utf8");
	ASSERT_EQ(bytes.size(), 256u);
	VString text;
	ASSERT_TRUE(CopyMacTextToString(bytes.data(), 256, text));
	EXPECT_EQ(text.GetLength(), 256);
	EXPECT_EQ(text.ToUTF8(), expected);
	MemHandle h = nullptr;
	ASSERT_EQ(NewMacTextHandleFromString(text, &h), 0);
	EXPECT_EQ(HandleBytesOf(h), bytes);
	DisposeMemHandle(h);
	// The converter advances both pointers it is given, so it gets separate variables and `back`
	// still covers the whole output.
	const UniChar* source = text.GetCPointer();
	std::string back(256, '\0');
	auto* dest = reinterpret_cast<uBYTE*>(back.data());
	ASSERT_TRUE(ConvertUnicodeToMac(GetApplicationConverter(), source, dest, dest + 256, 256));
	EXPECT_EQ(back, bytes);
}

// --- Table files

struct TableFolder {
	std::filesystem::path fPath;
	// The process id keeps parallel runs apart, and the counter separates folders within one run,
	// which matters because FileChoice has two alive at once.
	TableFolder()
	{
		fPath = std::filesystem::temp_directory_path() / ("qz-ucvt-" + std::to_string(::getpid()) + "-" + std::to_string(++sCounter));
		std::filesystem::create_directories(fPath);
		SetConverterTableFolder(fPath);
	}
	// The setting is cleared before the folder is deleted, so it does not point at a missing path.
	// It goes back to empty, not to the folder that was set before.
	~TableFolder()
	{
		SetConverterTableFolder({});
		std::filesystem::remove_all(fPath);
	}
	void Write(const std::string& inName, const std::vector<uBYTE>& inBytes) const
	{
		std::ofstream out(fPath / inName, std::ios::binary);
		out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
	}
	static inline int sCounter = 0;
};

// Overwrites two bytes in place, high byte first; the vector must already reach inAt + 1.
void PutBE16(std::vector<uBYTE>& ioBytes, size_t inAt, uint16_t inValue)
{
	ioBytes[inAt] = uBYTE(inValue >> 8);
	ioBytes[inAt + 1] = uBYTE(inValue);
}

void PutBE32(std::vector<uBYTE>& ioBytes, size_t inAt, uint32_t inValue)
{
	PutBE16(ioBytes, inAt, uint16_t(inValue >> 16));
	PutBE16(ioBytes, inAt + 2, uint16_t(inValue));
}

// A one-byte table for a script: the Roman tables with 'A' read as 'Z' and 'Q' unmapped.
std::vector<uBYTE> OneByteTable(int32_t inScript)
{
	std::vector<uBYTE> file = BuildRomanTableFile();
	PutBE32(file, 8, uint32_t(inScript));
	// A 44-byte file header and a 12-byte table header come first, then two bytes per character
	// code: the entry for 'A' (65) is at 56 + 130 = 186.
	size_t to = 44 + 12;
	PutBE16(file, to + 2 * 'A', 'Z');
	// The reverse table follows the 512-byte body and its own 12-byte header, with one byte per
	// entry: 'Q' (81) is at 580 + 81 = 661. Zero there means unmapped.
	size_t from = 44 + 12 + 512 + 12;
	file[from + 'Q'] = 0;
	return file;
}

// A two-byte table: 0x81 is a lead byte, 0x81 0x40 is U+4E00; U+2022 is a one-byte 0xA5.
std::vector<uBYTE> TwoByteTable(int32_t inScript)
{
	const size_t toBody = 256 + 256 + 65536 * 2, fromBody = 65536 * 2;
	// The forward body holds 256 lead-byte flags, another 256 bytes and 65536 two-byte entries, so
	// entries start 512 bytes in. With the headers, `from` is 44 + 12 + 131584 = 131640.
	const size_t to = 44, from = to + 12 + toBody;
	std::vector<uBYTE> file(from + 12 + fromBody, 0);
	PutBE32(file, 0, 0x55435654);
	PutBE32(file, 8, uint32_t(inScript));
	PutBE32(file, 12, uint32_t(to));
	PutBE32(file, 16, uint32_t(from));
	PutBE32(file, 20, uint32_t(to));
	PutBE32(file, 24, uint32_t(from));
	PutBE16(file, from + 8, 2);
	file[to + 12 + 0x81] = 1;
	PutBE16(file, to + 12 + 512 + 2 * 0x8140, 0x4E00);
	PutBE16(file, to + 12 + 512 + 2 * 0xA5, 0x2022);
	PutBE16(file, from + 12 + 2 * 0x4E00, 0x8140);
	PutBE16(file, from + 12 + 2 * 0x2022, 0xA5);
	return file;
}

TEST(ConverterTables, OneByteTablesMapEveryByte)
{
	TableFolder folder;
	// The script number is stored inside the file, so the file name need not mention it.
	folder.Write("custom.ucvt", OneByteTable(77));
	VRefPtr<VUniToMacConverter> converter(NewUniToMacConverter(77), false);
	ASSERT_TRUE(converter);
	EXPECT_FALSE(converter->IsTwoByte());
	EXPECT_EQ(ConvertMacCharToUnicode(converter.Get(), 0x41), u'Z') << "bytes below 0x80 go through the table too";
	// A zero entry alone cannot tell an unmapped character from a real NUL: 'Q' must become '?',
	// while U+0000 must stay 0.
	const UniChar units[] = { u'Q', 0, u'B' };
	const UniChar* source = units;
	uBYTE out[3];
	uBYTE* dest = out;
	ASSERT_TRUE(ConvertUnicodeToMac(converter.Get(), source, dest, out + 3, 3));
	EXPECT_EQ(out[0], '?');
	EXPECT_EQ(out[1], 0);
	EXPECT_EQ(out[2], 'B');
	EXPECT_EQ(NewUniToMacConverter(78), nullptr) << "no file for the script";
}

TEST(ConverterTables, FileChoice)
{
	TableFolder folder;
	std::vector<uBYTE> plain = OneByteTable(60);
	std::vector<uBYTE> windows = OneByteTable(60);
	PutBE16(windows, 44 + 12 + 2 * 'A', 'W');
	folder.Write("a_plain.ucvt", plain);
	folder.Write("win_table.ucvt", windows);
	folder.Write("z_other_script.ucvt", OneByteTable(61));
	VRefPtr<VUniToMacConverter> converter(NewUniToMacConverter(60), false);
	ASSERT_TRUE(converter);
	EXPECT_EQ(ConvertMacCharToUnicode(converter.Get(), 'A'), u'W') << "the \"win_\" file wins";

	// Registering the second folder replaces the first, so the "win_" file is out of reach for the
	// next lookup.
	TableFolder second;
	second.Write("b.ucvt", windows);
	second.Write("a.ucvt", plain);
	VRefPtr<VUniToMacConverter> first(NewUniToMacConverter(60), false);
	ASSERT_TRUE(first);
	EXPECT_EQ(ConvertMacCharToUnicode(first.Get(), 'A'), u'Z') << "without a prefixed file, the first";
}

TEST(ConverterTables, CorruptFilesAreRefused)
{
	TableFolder folder;
	std::vector<uBYTE> file = TwoByteTable(90);
	file.resize(file.size() - 1); // one byte short of the last table
	folder.Write("short.ucvt", file);
	EXPECT_EQ(NewUniToMacConverter(90), nullptr);
	std::vector<uBYTE> offsets = OneByteTable(91);
	PutBE32(offsets, 16, 0x7FFFFFF0); // a table offset far past the end
	folder.Write("offsets.ucvt", offsets);
	EXPECT_EQ(NewUniToMacConverter(91), nullptr);
	folder.Write("tiny.ucvt", std::vector<uBYTE>{ 'U', 'C', 'V', 'T' });
	EXPECT_EQ(NewUniToMacConverter(92), nullptr);
}

TEST(ConverterTables, TwoByteScripts)
{
	TableFolder folder;
	folder.Write("cjk.ucvt", TwoByteTable(1));
	VRefPtr<VUniToMacConverter> converter(NewUniToMacConverter(1), false);
	ASSERT_TRUE(converter);
	ASSERT_TRUE(converter->IsTwoByte());
	// Five bytes give four units: 'a', the pair 0x81 0x40, 0xA5, and the unpaired 0x81. The table
	// has a zero entry for 'a', yet it must still come out as 'a'.
	const uBYTE bytes[] = { 'a', 0x81, 0x40, 0xA5, 0x81 };
	const uBYTE* source = bytes;
	UniChar units[8];
	UniChar* dest = units;
	ASSERT_TRUE(ConvertMacCharsToUnicode(converter.Get(), source, dest, units + 8, 5));
	ASSERT_EQ(dest - units, 4) << "a lead byte at the very end is read alone, never past the source";
	EXPECT_EQ(units[0], u'a');
	EXPECT_EQ(units[1], 0x4E00);
	EXPECT_EQ(units[2], 0x2022);
	EXPECT_EQ(ConvertMacCharToUnicode(converter.Get(), 0x81), 0);

	const UniChar text[] = { u'x', 0x4E00 };
	const UniChar* from = text;
	// 'x' fills one of the two bytes, leaving one for a character that needs two. Both pointers
	// must stop just after the last character converted in full.
	uBYTE out[2];
	uBYTE* to = out;
	EXPECT_FALSE(ConvertUnicodeToMac(converter.Get(), from, to, out + 2, 2)) << "the two-byte character does not fit";
	EXPECT_EQ(from, text + 1);
	EXPECT_EQ(to, out + 1);

	const UniChar separators[] = { 0x2028, 0x2029 };
	from = separators;
	to = out;
	ASSERT_TRUE(ConvertUnicodeToMac(converter.Get(), from, to, out + 2, 2));
	EXPECT_EQ(out[0], 0x0D);
	EXPECT_EQ(out[1], 0x0D);
	from = separators;
	to = out;
	uBYTE crlf[3];
	to = crlf;
	EXPECT_FALSE(ConvertUnicodeToMacSecondary(converter.Get(), from, to, crlf + 3, 2));
	EXPECT_EQ(to - crlf, 2) << "CR LF written once; the second does not fit in one byte";
	EXPECT_EQ(crlf[1], 0x0A);

	// With the two-byte script as the application's, cuts keep whole characters.
	VUniToMacConverter* previous = GetApplicationConverter();
	// The calls below take no converter argument and depend on these two settings. The checks are
	// EXPECT, not ASSERT, so a failure still reaches the lines that restore them.
	SetApplicationConverter(converter.Get());
	SetNonRomanScript(true);
	// A plain cut to two bytes would keep 'a' and half of 0x81 0x40, so the length must drop to 1.
	uBYTE pascal[] = { 4, 'a', 0x81, 0x40, 'b' };
	CutPascalString(pascal, 2);
	EXPECT_EQ(pascal[0], 1);
	const uBYTE lead[] = { 0x81, 0x40 };
	EXPECT_EQ(GetMacCharCode(lead, 2), 0x8140u);
	EXPECT_EQ(GetMacCharCode(lead, 1), 0u);
	SetNonRomanScript(false);
	SetApplicationConverter(previous);
}

// --- Pascal strings and handles

TEST(MacText, PascalAndHandleLimits)
{
	VString longText;
	longText.AppendUniCharRepeat(u'e', 300);
	// One byte holds the length, which leaves room for 255 characters.
	uBYTE pascal[256];
	CopyStringToPascal(longText, pascal, 256);
	EXPECT_EQ(pascal[0], 255);
	CopyStringToPascal(VString(), pascal, 256);
	EXPECT_EQ(pascal[0], 0);
	CopyStringToPascal(longText, pascal, 1000); // a size beyond 256 is taken as 256
	EXPECT_EQ(pascal[0], 255);

	// Starting from a non-null dummy value shows that empty text really sets the handle to null.
	MemHandle h = reinterpret_cast<MemHandle>(1);
	EXPECT_EQ(NewMacTextHandleFromString(VString(), &h), 0);
	EXPECT_EQ(h, nullptr);
	VString huge;
	huge.AppendUniCharRepeat(u'x', 40000);
	ASSERT_EQ(NewMacTextHandleFromString(huge, &h), 0);
	EXPECT_EQ(GetMemHandleSize(h), 32000);
	EXPECT_EQ(SetMacTextHandleFromString(huge, 32000, nullptr), -3);
	// The size passed is one more than the text that can be kept, so 32000 gives 31999 bytes,
	// whereas a new handle holds the full 32000.
	ASSERT_EQ(SetMacTextHandleFromString(huge, 32000, h), 0);
	EXPECT_EQ(GetMemHandleSize(h), 31999);
	ASSERT_EQ(SetMacTextHandleFromString(VString(), 32000, h), 0);
	EXPECT_EQ(GetMemHandleSize(h), 0);
	DisposeMemHandle(h);

	uBYTE roman[] = { 5, 'h', 'e', 'l', 'l', 'o' };
	CutPascalString(roman, 3);
	EXPECT_EQ(roman[0], 3);
	EXPECT_EQ(GetMacCharCode(roman + 1, 3), uint32_t('h'));
	EXPECT_EQ(GetMacCharCode(roman + 1, 0), 0u);
}

TEST(MacText, CompareMatchesTheCollator)
{
	// The strings differ in their last character alone, so a comparison that stopped early would
	// call them equal. In the results, 2 means the first text is smaller, 1 that it is greater and
	// 0 that they match.
	std::string a(600, 'a'), b(600, 'a');
	b[599] = 'b';
	VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	VString sa(a.c_str()), sb(b.c_str());
	CompareResult direct = collator->CompareString(sa.View(), sb.View(), true);
	EXPECT_EQ(direct, CR_SMALLER);
	EXPECT_EQ(CompareMacTexts(a.data(), b.data(), 600, 600, false), 2);
	EXPECT_EQ(CompareMacTexts(b.data(), a.data(), 600, 600, false), 1);
	EXPECT_EQ(CompareMacTexts("abc", "abc", 3, 3, false), 0);
	EXPECT_EQ(CompareMacTexts("Apple", "a@", 5, 2, true), 0) << "pattern mode ignores case and matches the wildcard";
	EXPECT_EQ(CompareMacTexts("Apple", "a@", 5, 2, false), 1);
}

TEST(MacText, TextCellsLike)
{
	auto handleCell = [](const char* inText) {
		LanguageValue cell;
		cell.fKind = lkTextHandle;
		std::memset(cell.fPayload, 0, 10);
		// Null text leaves the payload zeroed, giving a text cell with no handle.
		if (inText) {
			MemHandle h = NewMemHandle(int32_t(std::strlen(inText)));
			std::memcpy(*h, inText, std::strlen(inText));
			SetTextHandlePayload(h, CellBytes(cell) + kTextLengthOffset);
		}
		return cell;
	};
	LanguageValue none = handleCell(nullptr), wild = handleCell("@@"), x = handleCell("x"), pattern = handleCell("x@");
	LanguageValue number;
	number.fKind = lkLongInteger;
	// A cell without a handle counts as empty text: it matches "@@" and sorts before "x".
	EXPECT_EQ(CompareTextCellsLike(none, wild), 0);
	EXPECT_EQ(CompareTextCellsLike(none, x), 2);
	EXPECT_EQ(CompareTextCellsLike(x, none), 1);
	EXPECT_EQ(CompareTextCellsLike(x, pattern), 0);
	EXPECT_EQ(CompareTextCellsLike(number, x), 2);
	EXPECT_TRUE(IsEmptyOrWildcardText(wild));
	EXPECT_FALSE(IsEmptyOrWildcardText(x));
	// `number` holds no handle, so it is left out of the clean-up.
	for (LanguageValue* cell : { &none, &wild, &x, &pattern })
		ClearLanguageValue(*cell);
}

} // namespace
