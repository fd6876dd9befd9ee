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
	explicit HostMode(bool inUnicode)
		: fDatabase(nullptr)
		, fPrevious(VQzDatabase::GetHostDatabase())
	{
		fDatabase.SetUnicodeMode(inUnicode);
		VQzDatabase::SetHostDatabase(&fDatabase);
	}
	~HostMode()
	{
		VQzDatabase::SetHostDatabase(fPrevious);
		SetImportFilterTable(MakeIdentityFilterTable());
		SetExportFilterTable(MakeIdentityFilterTable());
	}
	HostMode(const HostMode&) = delete;
	HostMode& operator=(const HostMode&) = delete;

private:
	VQzDatabase fDatabase;
	VQzDatabase* fPrevious;
};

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
	VFilteredFromUnicodeConverter plain(MakeIdentityFilterTable(), mac, false);
	ASSERT_TRUE(plain.ConvertRealloc(text.GetCPointer(), text.GetLength(), bytes));
	EXPECT_EQ(bytes, "\x8Et\x8E"sv);

	bytes.clear();
	VFilteredFromUnicodeConverter mapped(Mapping(0x8E, 0x45), mac, false);
	ASSERT_TRUE(mapped.ConvertRealloc(text.GetCPointer(), text.GetLength(), bytes));
	EXPECT_EQ(bytes, "EtE"sv);

	// The table is copied: a later change of the caller's table changes nothing.
	VCharFilterTable table = Mapping('a', 'b');
	VFilteredToUnicodeConverter reading(table, mac, false);
	table['a'] = 'c';
	VString read;
	ASSERT_TRUE(reading.Convert("a\x8E", 2, read));
	EXPECT_EQ(read.ToUTF8(), "b\xC3\xA9");

	// A buffer too small takes whole characters only, and says how many.
	char small[2];
	VIndex used = 0;
	EXPECT_EQ(mapped.Convert(text.GetCPointer(), text.GetLength(), &used, small, sizeof(small)), 2u);
	EXPECT_EQ(used, 2);
	EXPECT_EQ(std::string(small, 2), "Et");
}

TEST(FilteredConverters, TheWindowsVariantWritesSeparatorsAsCRLF)
{
	VUniToMacConverter* mac = GetApplicationConverter();
	ASSERT_NE(mac, nullptr);
	VString text("a");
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
	const Case kCases[] = {
		{ true, false, "\xC3\xA9t\xC3\xA9\r"sv },
		{ true, true, "\xC3\xA9t\xC3\xA9\r"sv }, // Unicode mode reads no filter
		{ false, false, "\x8Et\x8E\r"sv },
		{ false, true, "EtE\r"sv },
	};
	for (const Case& c : kCases) {
		SCOPED_TRACE(std::string(c.fUnicode ? "unicode" : "not unicode") + (c.fMapped ? ", 0x8E to 0x45" : ""));
		HostMode mode(c.fUnicode);
		if (c.fMapped)
			SetExportFilterTable(Mapping(0x8E, 0x45));
		auto settings = ExportSettings(kName, kIEFormatText, "names.txt");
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
	SetImportFilterTable(Mapping('x', 0x8E));
	IE_Settings reading(0, true, nullptr, &kName);
	reading.fFieldDelimiter = "\t";
	reading.fRecordDelimiter = "\r";
	reading.fEncoding.Clear();
	EXPECT_EQ(Import("in.txt", nullptr, &reading), (std::vector<std::vector<std::string>>{ { "\xC3\xA9t\xC3\xA9" }, { "E\xC3\xA9" } }));
}
