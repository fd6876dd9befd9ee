// The engine's text readers and the converters of files that name no character set: in an
// application not in Unicode mode those are the Mac set through the process's filter tables.

#include "IEFixture.h"

#include "database/application/VQzDatabase.h"
#include "importexport/engine/VFilteredConverters.h"

namespace {

using namespace ietest;
using namespace ulmo;
using namespace std::string_view_literals;

const FakeStructure kName({ { kIEKindAlpha, 20, "Name" } });

// The host database in or out of Unicode mode while the object lives; the process's filter
// tables put back at the end.
class HostMode {
public:
	// The previous host is read in the initializer list, before the body installs the new one. The
	// mode is set first, so the database is already in it when it becomes the host.
	explicit HostMode(bool inUnicode)
		: fDatabase(nullptr)
		, fPrevious(VQzDatabase::GetHostDatabase())
	{
		fDatabase.SetUnicodeMode(inUnicode);
		VQzDatabase::SetHostDatabase(&fDatabase);
	}
	~HostMode()
	{
		// The old host goes back while fDatabase still exists, as members are destroyed only after
		// this body. The tables become identity tables, not what they were before, so tests may
		// set them freely but should not expect an earlier setting to return.
		VQzDatabase::SetHostDatabase(fPrevious);
		SetImportFilterTable(nullptr, MakeIdentityFilterTable());
		SetExportFilterTable(nullptr, MakeIdentityFilterTable());
	}
	// A copy would put the host and the tables back a second time, and at the wrong moment.
	HostMode(const HostMode&) = delete;
	HostMode& operator=(const HostMode&) = delete;

private:
	VQzDatabase fDatabase;
	VQzDatabase* fPrevious;
};

// Changes one byte of an identity table and leaves the other 255 alone, so a difference in the
// output comes from that byte only.
VCharFilterTable Mapping(uBYTE inFrom, uBYTE inTo)
{
	VCharFilterTable table = MakeIdentityFilterTable();
	table[inFrom] = inTo;
	return table;
}

} // namespace

TEST(FilteredConverters, BytesGoThroughTheTableAfterAndBeforeTheMacSet)
{
	VUniToMacConverter* mac = GetApplicationConverter();
	ASSERT_NE(mac, nullptr);
	const VString text("\xC3\xA9t\xC3\xA9"); // été: é is 0x8E in the Mac set
	std::string bytes;
	// Writing converts to the Mac set first and filters the bytes after it. With an identity table
	// the output is the plain Mac bytes, 8E 74 8E, against which the next converter is compared.
	VFilteredFromUnicodeConverter plain(MakeIdentityFilterTable(), mac, false);
	ASSERT_TRUE(plain.ConvertRealloc(text.GetCPointer(), text.GetLength(), bytes));
	EXPECT_EQ(bytes, "\x8Et\x8E"sv);

	bytes.clear();
	// The table is looked up by the Mac byte, not by the character: both 0x8E become 0x45, which
	// is "E", and the "t" passes unchanged.
	VFilteredFromUnicodeConverter mapped(Mapping(0x8E, 0x45), mac, false);
	ASSERT_TRUE(mapped.ConvertRealloc(text.GetCPointer(), text.GetLength(), bytes));
	EXPECT_EQ(bytes, "EtE"sv);

	// The table is copied: a later change of the caller's table changes nothing.
	VCharFilterTable table = Mapping('a', 'b');
	// Reading goes the other way, filter first and then the Mac set: "a" becomes "b", and 0x8E,
	// unchanged by the table, becomes é. A converter that used the caller's table directly would
	// give "c" here.
	VFilteredToUnicodeConverter reading(table, mac, false);
	table['a'] = 'c';
	VString read;
	ASSERT_TRUE(reading.Convert("a\x8E", 2, read));
	EXPECT_EQ(read.ToUTF8(), "b\xC3\xA9");

	// A buffer too small takes whole characters only, and says how many.
	char small[2];
	VIndex used = 0;
	// The result counts bytes written and "used" counts characters taken from the text. They agree
	// here because each Mac character is one byte; the third character is left for another call.
	EXPECT_EQ(mapped.Convert(text.GetCPointer(), text.GetLength(), &used, small, sizeof(small)), 2u);
	EXPECT_EQ(used, 2);
	EXPECT_EQ(std::string(small, 2), "Et");
}

TEST(FilteredConverters, TheWindowsVariantWritesSeparatorsAsCRLF)
{
	VUniToMacConverter* mac = GetApplicationConverter();
	ASSERT_NE(mac, nullptr);
	VString text("a");
	// U+2028 is the line separator. It becomes a lone CR, or CR LF in the Windows variant, so
	// there the output has more bytes than the text has characters: three characters give four
	// bytes.
	text.AppendUniChar(0x2028);
	text.AppendUniChar('b');
	for (bool windows : { false, true }) {
		std::string bytes;
		VFilteredFromUnicodeConverter converter(MakeIdentityFilterTable(), mac, windows);
		ASSERT_TRUE(converter.ConvertRealloc(text.GetCPointer(), text.GetLength(), bytes));
		EXPECT_EQ(bytes, windows ? "a\r\nb"sv : "a\rb"sv);
	}
}

class IEFilters : public IEFiles {};

TEST_F(IEFilters, AFileWithoutACharacterSetIsMacBytesOutOfUnicodeModeAndUTF8In)
{
	struct Case {
		bool fUnicode;
		bool fMapped;
		std::string_view fBytes;
	};
	// In Unicode mode the missing set means UTF-8, and the same bytes come out with or without a
	// table. Out of it the set is Mac, and the table shows: 8E 74 8E becomes "EtE".
	const Case kCases[] = {
		{ true, false, "\xC3\xA9t\xC3\xA9\r"sv },
		{ true, true, "\xC3\xA9t\xC3\xA9\r"sv }, // Unicode mode reads no filter
		{ false, false, "\x8Et\x8E\r"sv },
		{ false, true, "EtE\r"sv },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(std::string(c.fUnicode ? "unicode" : "not unicode") + (c.fMapped ? ", 0x8E to 0x45" : ""));
		// Lives for one pass, so the table set below is back to identity before the next case. It
		// also has to outlive the export, which needs the mode and the tables.
		HostMode mode(c.fUnicode);
		if (c.fMapped)
			SetExportFilterTable(nullptr, Mapping(0x8E, 0x45));
		auto settings = ExportSettings(kName, kIEFormatText, "names.txt");
		// The empty set is what is being tested, so any that came with the settings is removed.
		// Leaving out the mark lets the file's bytes be compared whole.
		settings->fEncoding.Clear();
		settings->fPlatform = 1;
		settings->fWithBOM = false;
		EXPECT_EQ(Export(*settings, { { Text("\xC3\xA9t\xC3\xA9") } }), c.fBytes);
	}
}

TEST_F(IEFilters, AnImportWithoutACharacterSetReadsThroughTheImportTable)
{
	HostMode mode(false);
	WriteBytes(PathOf("in.txt"), "\x8Et\x8E\rEx\r");
	// Only the import table is set. In the second line "x" is turned into 0x8E before the Mac set
	// makes it é; the first line's 0x8E is not in the changed entry and reads as é on its own.
	SetImportFilterTable(nullptr, Mapping('x', 0x8E));
	IE_Settings reading(0, true, nullptr, &kName);
	reading.fFieldDelimiter = "\t";
	reading.fRecordDelimiter = "\r";
	reading.fEncoding.Clear();
	EXPECT_EQ(Import("in.txt", nullptr, &reading), (std::vector<std::vector<std::string>>{ { "\xC3\xA9t\xC3\xA9" }, { "E\xC3\xA9" } }));
}

namespace {

// An engine reading bytes from memory in a character set.
struct MemoryReader {
	explicit MemoryReader(const std::string& inBytes, const char* inEncoding = "UTF-8")
		: fSettings(0, true, nullptr, &kName)
		, fEngine(nullptr, &fSettings)
	{
		fSettings.fEncoding = VString(inEncoding);
		fEngine.OpenInputMemory(inBytes);
	}
	// This member hides the constant of the same name, and it is the one whose address the
	// settings get. The order of the three members matters: the structure is built before the
	// settings that point to it, and the settings before the engine that points to them.
	FakeStructure kName{ { { kIEKindAlpha, 20, "Name" } } };
	IE_Settings fSettings;
	IE fEngine;
};

} // namespace

TEST(TextReaders, ADelimitedFieldKeepsBracedDelimitersOnlyInBraceMode)
{
	// fStop is 0 when the field delimiter ended the value, 1 when the record delimiter did and 2
	// when neither did. A 2 comes with fRead true for the byte limit and with false for the end of
	// the input.
	struct Case {
		std::string_view fBytes;
		const char* fField;
		bool fBraces;
		size_t fMax;
		bool fRead;
		sLONG fStop;
		std::string_view fValue;
	};
	// Depth is counted: in "{x{y,z},w},n" the first "}" closes only the inner brace, so the comma
	// before "w" is still kept. The record delimiter is protected in the same way, as "{a\rb}"
	// shows.
	const Case kCases[] = {
		{ "a{b,c}d,e", ",", true, 100, true, 0, "a{b,c}d" },
		{ "a{b,c}d,e", ",", false, 100, true, 0, "a{b" },
		{ "{x{y,z},w},n", ",", true, 100, true, 0, "{x{y,z},w}" },
		{ "{a,b}\rc", ",", true, 100, true, 1, "{a,b}" },
		{ "{a\rb}\rc", ",", true, 100, true, 1, "{a\rb}" },
		{ "a}b,c", ",", true, 100, true, 0, "a}b" }, // a "}" without its "{" is a character
		// A delimiter holding a brace turns brace mode off.
		{ "a{b}c}d", "}", true, 100, true, 0, "a{b" },
		// The byte limit ends the field, inside braces too.
		{ "abcdef,", ",", false, 3, true, 2, "abc" },
		{ "{abc,def", ",", true, 5, true, 2, "{abc," },
		{ "abc,", ",", false, 0, true, 2, "" },
		// The end of the input: false, with the bytes read.
		{ "ab", ",", false, 100, false, 2, "ab" },
		{ "{a,b", ",", true, 100, false, 2, "{a,b" },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(std::string(c.fBytes) + (c.fBraces ? " in brace mode" : ""));
		MemoryReader reader{ std::string(c.fBytes) };
		std::string value;
		// A value the reader never gives, so a stop left unset is noticed.
		sLONG stop = -1;
		EXPECT_EQ(reader.fEngine.ReadDelimitedField(value, stop, c.fMax, c.fField, "\r", c.fBraces), c.fRead);
		EXPECT_EQ(stop, c.fStop);
		EXPECT_EQ(value, c.fValue);
	}
}

TEST(TextReaders, BracesAreCodeUnitsInUTF16)
{
	const std::string bytes("{\0,\0}\0,\0x\0"sv);
	MemoryReader reader(bytes, "UTF-16LE");
	std::string value;
	sLONG stop = -1;
	// The delimiters are passed already encoded, and the value comes back as bytes of the file's
	// set, braces included. The literals carry their length, since each second byte is zero.
	ASSERT_TRUE(reader.fEngine.ReadDelimitedField(value, stop, 100, std::string(",\0"sv), std::string("\r\0"sv), true));
	EXPECT_EQ(stop, 0);
	EXPECT_EQ(value, "{\0,\0}\0"sv);
	// A 0x7B byte inside a unit is no brace.
	MemoryReader other(std::string("\0{,\0y\0"sv), "UTF-16LE");
	ASSERT_TRUE(other.fEngine.ReadDelimitedField(value, stop, 100, std::string(",\0"sv), std::string("\r\0"sv), true));
	EXPECT_EQ(stop, 0);
	EXPECT_EQ(value, "\0{"sv);
}

TEST(TextReaders, ContainsBraceLooksForEitherBrace)
{
	EXPECT_TRUE(ContainsBrace("a{"));
	EXPECT_TRUE(ContainsBrace("}"));
	EXPECT_FALSE(ContainsBrace("\t\r"));
	EXPECT_FALSE(ContainsBrace(""));
	// Null is accepted and counts as holding no brace, like the empty string.
	EXPECT_FALSE(ContainsBrace(nullptr));
}

TEST_F(IEFilters, TheFirstDataLineOfAUTF8FileKeepsBracedValuesWhole)
{
	struct Case {
		const char* fEncoding;
		size_t fColumns;
	};
	// The bytes are the same for both sets. Read as UTF-8 the first line has the braced value and
	// "x"; in the other set the comma inside the braces splits too, giving three columns.
	for (const Case& c : { Case{ "UTF-8", 2 }, Case{ "windows-1252", 3 } }) {
		SCOPED_TRACE(c.fEncoding);
		WriteBytes(PathOf("braced.txt"), "{\"a\":1,\"b\":2},x\r{\"a\":3},y\r");
		FakeStructure none({});
		IE_Settings settings(0, true, nullptr, &none);
		settings.fFieldDelimiter = ",";
		settings.fRecordDelimiter = "\r";
		settings.fEncoding = VString(c.fEncoding);
		settings.SetFilePath(PathOf("braced.txt"));
		ASSERT_TRUE(settings.CreateImportEngine(false));
		(void)settings.GetEngine()->Analyze();
		EXPECT_EQ(settings.GetImportItems().size(), c.fColumns);
	}
}

TEST_F(IEFilters, TheImportSplitsLinesAsTheAnalysisDoes)
{
	// Braced values hold the comma delimiter; the UTF-8 file keeps them whole in both reads,
	// another set splits them in both.
	struct Case {
		const char* fEncoding;
		std::vector<std::vector<std::string>> fRows;
	};
	// In the second set the first line makes three columns, so the shorter second line is filled
	// up with an empty value. If analysis and import split differently, values would land in the
	// wrong columns.
	const Case kCases[] = {
		{ "UTF-8", { { "{\"a\":1,\"b\":2}", "x" }, { "{\"a\":3}", "y" } } },
		{ "windows-1252", { { "{\"a\":1", "\"b\":2}", "x" }, { "{\"a\":3}", "y", "" } } },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fEncoding);
		WriteBytes(PathOf("braced.txt"), "{\"a\":1,\"b\":2},x\r{\"a\":3},y\r");
		FakeStructure none({});
		IE_Settings settings(0, true, nullptr, &none);
		settings.fFieldDelimiter = ",";
		settings.fRecordDelimiter = "\r";
		settings.fEncoding = VString(c.fEncoding);
		EXPECT_EQ(Import("braced.txt", nullptr, &settings), c.fRows);
		EXPECT_EQ(settings.GetImportItems().size(), c.fRows[0].size());
	}
}

TEST_F(IEFilters, ALineFeedInsideAValueReadsBack)
{
	// With CR or CR LF record ends a value's line feed is no delimiter: it is the value's.
	for (sLONG platform : { 1, 2 }) {
		SCOPED_TRACE(platform);
		auto settings = ExportSettings(kName, 0, "lines.txt");
		settings->fPlatform = platform;
		settings->fEncoding = VString("UTF-8");
		settings->fWithBOM = false;
		settings->fRecordDelimiter = platform == 1 ? "\r" : "\r\n";
		const std::string bytes = Export(*settings, { { Text("one\ntwo") }, { Text("three") } });
		EXPECT_EQ(bytes, platform == 1 ? "one\ntwo\rthree\r"sv : "one\ntwo\r\nthree\r\n"sv);
		// With no fields in the structure the columns come from the file itself, so the analysis
		// has to leave the line feed alone as well as the import.
		FakeStructure none({});
		IE_Settings reading(0, true, nullptr, &none);
		reading.fFieldDelimiter = "\t";
		reading.fRecordDelimiter = settings->fRecordDelimiter;
		reading.fPlatform = platform;
		reading.fEncoding = VString("UTF-8");
		EXPECT_EQ(Import("lines.txt", nullptr, &reading), (std::vector<std::vector<std::string>>{ { "one\ntwo" }, { "three" } }));
	}
}

TEST(TextReaders, AFixedFieldEndsAtTwoPaddingBytesAndTakesTheRestOfThePadding)
{
	struct Read {
		bool fRead;
		sLONG fStop;
		std::string_view fValue;
	};
	struct Case {
		std::string_view fBytes;
		char fPad;
		size_t fWidth;
		// Successive reads of one input show where the reader stands after each value, which a
		// single read could not.
		std::vector<Read> fReads; // successive reads
	};
	// In the first row two blanks end the value and the reader then takes the other two as well,
	// so the next read begins at "cd". With width 4 the value stops at "ab  " with stop 2, and the
	// blanks left over form a value of their own, with stop 0, before "cd".
	const Case kCases[] = {
		{ "ab    cd\r", ' ', 255, { { true, 0, "ab    " }, { true, 1, "cd" } } },
		{ "ab**x", '*', 255, { { true, 0, "ab**" }, { false, 2, "x" } } },
		{ "a b\r", ' ', 255, { { true, 1, "a b" } } }, // one padding byte is part of the value
		// The width comes first; the padding run then goes no further than the width.
		{ "ab    cd", ' ', 4, { { true, 2, "ab  " }, { true, 0, "  " }, { false, 2, "cd" } } },
		{ "ab      cd", ' ', 4, { { true, 2, "ab  " }, { true, 0, "    " }, { false, 2, "cd" } } },
		{ "abcdefg", ' ', 3, { { true, 2, "abc" }, { true, 2, "def" }, { false, 2, "g" } } },
		{ "ab\tcd\r", ' ', 255, { { true, 0, "ab" }, { true, 1, "cd" } } },
		// Line feeds are dropped; the LF of a CR LF is read over.
		{ "a\nb\r\nc", ' ', 255, { { true, 1, "ab" }, { false, 2, "c" } } },
		{ "abc", ' ', 0, { { true, 2, "" }, { false, 2, "abc" } } },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(std::string(c.fBytes));
		MemoryReader reader{ std::string(c.fBytes) };
		reader.fSettings.fPaddingAlpha = uBYTE(c.fPad);
		size_t width = c.fWidth;
		for (const Read& r : c.fReads) {
			std::string value;
			sLONG stop = -1;
			EXPECT_EQ(reader.fEngine.ReadFixedField(value, stop, width, "\t", "\r"), r.fRead);
			EXPECT_EQ(stop, r.fStop);
			EXPECT_EQ(value, r.fValue);
			// Width 0 is used for one read only. It takes nothing from the input, as the "abc" row
			// shows, so repeating it would never reach the text.
			width = width == 0 ? 255 : width;
		}
	}
}

TEST_F(IEFilters, AFixedWidthFilesColumnsEndAtTheirPadding)
{
	// Lines of the same length after a title make a fixed-width file; a single blank stays in
	// a value.
	std::string bytes = "Title\n";
	for (int i = 0; i < 150; ++i)
		bytes += "ab cd   12  xyz\n";
	WriteBytes(PathOf("fixed.dat"), bytes);
	FakeStructure none({});
	IE_Settings settings(0, true, nullptr, &none);
	settings.fRecordDelimiter = "\r";
	settings.SetFilePath(PathOf("fixed.dat"));
	ASSERT_TRUE(settings.CreateImportEngine(false));
	ASSERT_EQ(settings.GetEngine()->GetFormat(), kIEFormatFixedText);
	(void)settings.GetEngine()->Analyze();
	std::vector<sWORD> widths;
	for (auto& item : settings.GetImportItems())
		widths.push_back(item->GetWidth());
	// Padding belongs to the column before it: "ab cd" and three blanks make 8, "12" and two make
	// 4, and "xyz" makes 3, together the line's 15 characters. The single blank in "ab cd" doesn't
	// split it.
	EXPECT_EQ(widths, (std::vector<sWORD>{ 8, 4, 3 }));
}

TEST(TextReaders, ACharacterIsOneCodeUnitInTheByteOrderOfTheSet)
{
	struct Case {
		const char* fEncoding;
		std::string_view fBytes;
		uLONG fUnit;
		size_t fSize;
	};
	// The UTF-8 row gives only 0xC3, the first byte of é: the unit is not the whole character. For
	// the wider sets the bytes are put together in the set's order, so 00 01 F6 00 and 00 F6 01 00
	// both give 0x1F600.
	const Case kCases[] = {
		{ "UTF-8", "\xC3\xA9"sv, 0xC3, 1 },
		{ "UTF-16BE", "\x00\xE9"sv, 0xE9, 2 },
		{ "UTF-16LE", "\xE9\x00"sv, 0xE9, 2 },
		{ "UTF-32BE", "\x00\x01\xF6\x00"sv, 0x1F600, 4 },
		{ "UTF-32LE", "\x00\xF6\x01\x00"sv, 0x1F600, 4 },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(c.fEncoding);
		MemoryReader reader(std::string(c.fBytes), c.fEncoding);
		uLONG unit = 0;
		size_t size = 0;
		ASSERT_TRUE(reader.fEngine.ReadChar(unit, size));
		EXPECT_EQ(unit, c.fUnit);
		EXPECT_EQ(size, c.fSize);
	}
	// One byte is half a UTF-16 unit: the read fails instead of making a unit from what there is.
	MemoryReader half(std::string("\x00"sv), "UTF-16BE");
	uLONG unit = 0;
	size_t size = 0;
	EXPECT_FALSE(half.fEngine.ReadChar(unit, size));
}

TEST(TextReaders, AFieldAfterACRLFRecordEndDoesNotBeginWithTheLF)
{
	for (const char* encoding : { "UTF-8", "UTF-16LE" }) {
		SCOPED_TRACE(encoding);
		const bool wide = std::string(encoding) == "UTF-16LE";
		// Widens ASCII text to UTF-16LE by adding a zero byte after each character, so the input,
		// the delimiters and the expected values stay in one encoding.
		auto encode = [&](std::string_view inText) {
			std::string bytes;
			for (char ch : inText) {
				bytes += ch;
				if (wide)
					bytes += '\0';
			}
			return bytes;
		};
		MemoryReader reader(encode("a\r\nb\r\n"), encoding);
		std::string value;
		sLONG stop = -1;
		for (const char* expected : { "a", "b" }) {
			ASSERT_TRUE(reader.fEngine.ReadDelimitedField(value, stop, 100, encode(","), encode("\r"), false));
			EXPECT_EQ(stop, 1);
			EXPECT_EQ(value, encode(expected));
			// The record delimiter is the CR alone, so its LF is still unread. Without this call
			// the second value would be "\nb". In UTF-16LE it has to pass two bytes, not one.
			reader.fEngine.SkipLineFeed();
		}
		EXPECT_FALSE(reader.fEngine.ReadDelimitedField(value, stop, 100, encode(","), encode("\r"), false));
		// The failed read at the end also empties the value, which still held "b" from the read
		// before.
		EXPECT_EQ(value, "");
	}
}
