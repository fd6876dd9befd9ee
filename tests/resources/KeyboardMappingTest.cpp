/*
 * Writes small keyboard XML files into a temporary folder, loads them through the keyboard mapping
 * reader and checks the packed binary table that results. Keyboard builds the XML, and ReadTable
 * and TextField turn the table's raw bytes back into comparable values, so an expected table is
 * written as plain records. The last test leaves files aside and sets and gets the fields of a
 * mapping object directly.
 */
#include "ResourceTestSupport.h"

#include "platform/base/UnalignedValues.h"
#include "resources/VXmlKeyboardMapping.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// One record unpacked. The defaulted comparison covers every field, so a single check on the
// vectors compares content, count and order.
struct Record {
	std::u16string fName;
	int32_t fID;
	int32_t fDialect;
	std::u16string fDialectName;
	int16_t fMode;
	std::u16string fInputSource;
	bool operator==(const Record&) const = default;
};

// Reads at most kKeyboardTextUnits units, so a field without its zero cannot run into the next
// one; outEnded then comes back false.
std::u16string TextField(const char* inField, bool* outEnded)
{
	const char16_t* units = reinterpret_cast<const char16_t*>(inField);
	std::u16string text;
	size_t i = 0;
	for (; i < size_t(kKeyboardTextUnits) && ReadUnaligned<char16_t>(units + i) != 0; ++i)
		text += ReadUnaligned<char16_t>(units + i);
	*outEnded = i < size_t(kKeyboardTextUnits);
	return text;
}

struct Table {
	int32_t fVersion, fSwitching, fSync, fCount, fRecordSize;
	std::vector<Record> fRecords;
};

// The header is five 32-bit numbers at offsets 0 to 16. The checks here do not stop the test,
// since a function returning a value cannot use the ASSERT macros.
Table ReadTable(MemHandle inTable)
{
	EXPECT_EQ(GetMemHandleSize(inTable), kKeyboardTableSize);
	const char* t = *inTable;
	Table table{ ReadUnaligned<int32_t>(t), ReadUnaligned<int32_t>(t + 4), ReadUnaligned<int32_t>(t + 8), ReadUnaligned<int32_t>(t + 12), ReadUnaligned<int32_t>(t + 16), {} };
	MemHandle records = GetKeyboardMappingRecords(inTable);
	// A table without keyboards has a null records handle, not an empty one.
	EXPECT_EQ(records == nullptr, table.fCount == 0);
	if (records) {
		EXPECT_EQ(GetMemHandleSize(records), table.fCount * kKeyboardRecordSize);
		for (int32_t i = 0; i < table.fCount; ++i) {
			const char* r = *records + i * kKeyboardRecordSize;
			bool ended[3];
			// Offsets are in bytes: a text field takes 510, that is 255 units, so the one starting
			// at 518 ends at 1028, where the mode begins. The numbers at 510 and 514 are not on
			// 4-byte boundaries, hence the unaligned reads.
			table.fRecords.push_back({ TextField(r, &ended[0]), ReadUnaligned<int32_t>(r + 510), ReadUnaligned<int32_t>(r + 514), TextField(r + 518, &ended[1]),
				ReadUnaligned<int16_t>(r + 1028), TextField(r + 1030, &ended[2]) });
			EXPECT_TRUE(ended[0] && ended[1] && ended[2]) << "every text field ends with a zero unit";
		}
	}
	return table;
}

// The keyboard ID is fixed at 7 and two texts derive from the arguments: "1036" and "fr" give the
// names "D1036" and "com.src.fr".
std::string Keyboard(const char* inDialect, const char* inMode, const char* inName)
{
	return std::string("<Keyboard><DialectCode>") + inDialect + "</DialectCode><DialectName>D" + inDialect + "</DialectName><MappingMode>" + inMode
		+ "</MappingMode><KeyboardID>7</KeyboardID><KeyboardName>" + inName + "</KeyboardName><InputSourceID>com.src." + inName + "</InputSourceID></Keyboard>";
}

} // namespace

TEST(KeyboardMapping, TheFileFillsTheTableAndItsRecords)
{
	struct Case {
		const char* fName;
		std::string fXML; // empty: no file
		int32_t fVersion, fSwitching, fSync;
		std::vector<Record> fRecords;
	};
	const Record fr{ u"fr", 7, 1036, u"D1036", 1, u"com.src.fr" };
	const Record de{ u"de", 7, 1031, u"D1031", 2, u"com.src.de" };
	// Leaves Mapping and KeyboardMapping open; each case adds its keyboards and the closing tags.
	const std::string header = "<?xml version=\"1.0\"?>\n<KeyboardMapping><Version>3</Version><Enable_Keyboard_Switching>0</Enable_Keyboard_Switching><KeyBoardSync>1</KeyBoardSync><Mapping>";
	// With no file or a malformed one the numbers are -1, 1 and -1; an element that is present
	// replaces just its own number.
	const Case cases[] = {
		{ "no file", "", -1, 1, -1, {} },
		{ "not well formed", "<KeyboardMapping><Version>3</Version>", -1, 1, -1, {} },
		{ "numbers only", "<KeyboardMapping><Version>2</Version></KeyboardMapping>", 2, 1, -1, {} },
		{ "two keyboards", header + Keyboard("1036", "By Name", "fr") + Keyboard("1031", "By ID", "de") + "</Mapping></KeyboardMapping>", 3, 0, 1, { fr, de } },
		{ "an unknown mode is none", header + Keyboard("1036", "by name please", "fr") + "</Mapping></KeyboardMapping>", 3, 0, 1, { { u"fr", 7, 1036, u"D1036", 0, u"com.src.fr" } } },
		{ "an empty second keyboard ends the list", header + Keyboard("1036", "By Name", "fr") + "<Keyboard/>" + Keyboard("1031", "By ID", "de") + "</Mapping></KeyboardMapping>", 3, 0, 1, { fr } },
		{ "an internal subset is allowed", "<!DOCTYPE KeyboardMapping [<!ENTITY v \"5\">]><KeyboardMapping><Version>&v;</Version></KeyboardMapping>", 5, 1, -1, {} },
	};
	qztest::TempFolder folder("qz-keyboard");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		const std::string path = folder.Path("KeyboardMapping.xml");
		// The cases share one path, so the previous file must go or the case without a file would
		// read it.
		std::filesystem::remove(path);
		if (!c.fXML.empty())
			std::ofstream(path) << c.fXML;
		MemHandle table = GetKeyboardMappings(restest::FileAt(path).Get());
		// Even a missing file must give a table, and ReadTable dereferences it.
		ASSERT_NE(table, nullptr);
		Table read = ReadTable(table);
		EXPECT_EQ(read.fVersion, c.fVersion);
		EXPECT_EQ(read.fSwitching, c.fSwitching);
		EXPECT_EQ(read.fSync, c.fSync);
		EXPECT_EQ(read.fCount, int32_t(c.fRecords.size()));
		EXPECT_EQ(read.fRecordSize, c.fRecords.empty() ? 0 : kKeyboardRecordSize);
		EXPECT_EQ(read.fRecords, c.fRecords);
		DisposeKeyboardMappings(table);
	}
}

TEST(KeyboardMapping, LongNamesAreCutAndNoSurrogateIsSplit)
{
	// 253 letters, then a character outside the basic plane: 255 units that do not fit the 254
	// a field holds before its zero.
	std::string name(253, 'k');
	// Four UTF-8 bytes that become two UTF-16 units; keeping the first alone would fill unit 254
	// with half a character, so 253 letters remain.
	name += "\xF0\x9F\x98\x80";
	qztest::TempFolder folder("qz-keyboard");
	const std::string path = folder.Path("KeyboardMapping.xml");
	std::ofstream(path) << "<KeyboardMapping><Mapping><Keyboard><KeyboardName>" << name << "</KeyboardName><DialectName>" << std::string(600, 'd')
						<< "</DialectName></Keyboard></Mapping></KeyboardMapping>";
	MemHandle table = GetKeyboardMappings(restest::FileAt(path).Get());
	Table read = ReadTable(table);
	ASSERT_EQ(read.fRecords.size(), 1u);
	EXPECT_EQ(read.fRecords[0].fName, std::u16string(253, u'k'));
	EXPECT_EQ(read.fRecords[0].fDialectName, std::u16string(254, u'd'));
	DisposeKeyboardMappings(table);
}

TEST(KeyboardMapping, AMappingWritesBackTheTextsItReads)
{
	VXmlKeyboardMapping mapping;
	const char* const texts[] = { "1036", "French", "By ID", "12", "Français", "com.apple.keylayout.French" };
	for (sLONG i = 1; i <= 6; ++i)
		ASSERT_TRUE(mapping.SetFieldValue(i, VString(texts[i - 1])));
	// Reading starts after all six are set, so a field that overwrote another would show.
	for (sLONG i = 1; i <= 6; ++i) {
		VString value;
		ASSERT_TRUE(mapping.GetFieldValue(i, value));
		EXPECT_EQ(value.ToUTF8(), texts[i - 1]) << i;
	}
	VString name;
	// Fields count from 1 to 6, so 7 and 0 are the nearest numbers outside.
	EXPECT_FALSE(mapping.GetFieldName(7, name));
	EXPECT_FALSE(mapping.SetFieldValue(0, VString("x")));
	std::unique_ptr<VXmlComplexNode> clone(mapping.Clone());
	VString cloned;
	ASSERT_TRUE(clone->GetFieldValue(5, cloned));
	EXPECT_TRUE(cloned.IsEmpty()) << "a clone is a new, empty mapping";
}
