// The services classic plug-ins took from the toolbox emulation: the handle they share, event
// records cleared, Mac print information made native, print record handles filled, made,
// disposed of and passed through.

#include "plugins/entry/PluginEntry.h"
#include "plugins/host/PluginUserQuery.h"

#include "printing/PrintRecords.h"
#include "runtime/memory/MemHandles.h"
#include "spellcheck/VSpellCheckerBridge.h"
#include "web/server/VWebServer.h"
#include "web/server/VWebSettings.h"


#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

ClassicParamBlock CallClassic(int32_t inSelector, ClassicParamBlock inBlock = {})
{
	(void)PluginCallbackClassic(inSelector, &inBlock);
	return inBlock;
}

// The bytes of a fixture Mac picture without its 512-byte file header.
std::vector<uint8_t> ReadPict(const char* inName)
{
	std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/pictures/" + inName, std::ios::binary);
	const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	return file.size() > 512 ? std::vector<uint8_t>(file.begin() + 512, file.end()) : std::vector<uint8_t>();
}

MemHandle NewHandleOf(const std::vector<uint8_t>& inBytes)
{
	MemHandle handle = NewMemHandle(int32_t(inBytes.size()));
	if (handle)
		std::memcpy(*handle, inBytes.data(), inBytes.size());
	return handle;
}

std::vector<uint8_t> BytesOf(MemHandle inHandle)
{
	return std::vector<uint8_t>(*inHandle, *inHandle + GetMemHandleSize(inHandle));
}

} // namespace

// One plug-in's shared handle is what another reads, until the plug-ins are loaded again.
TEST(PluginToolbox, TheSharedHandleIsKeptUntilThePluginsReload)
{
	int shared = 0;
	ClassicParamBlock set{};
	set.handle = &shared;
	EXPECT_EQ(CallClassic(183, set).error, 0);
	ClassicParamBlock got = CallClassic(184);
	EXPECT_EQ(got.error, 0);
	EXPECT_EQ(static_cast<void*>(got.handle), &shared);
	ResetSharedPluginHandle();
	EXPECT_EQ(static_cast<void*>(CallClassic(184).handle), nullptr);
}

TEST(PluginToolbox, EventRecordsAndPrintRecordHandles)
{
	unsigned char event[20];
	std::memset(event, 0x5A, sizeof event);
	ClassicParamBlock clear{};
	clear.handle = event;
	clear.byte1 = 7;
	clear = CallClassic(362, clear);
	EXPECT_EQ(clear.error, 0);
	EXPECT_EQ(clear.byte1, 0);
	for (int i = 0; i < 16; ++i)
		EXPECT_EQ(event[i], 0) << i;
	EXPECT_EQ(event[16], 0x5A); // past the record: untouched

	ClassicParamBlock made = CallClassic(694);
	auto record = static_cast<MemHandle>(made.handle);
	ASSERT_NE(record, nullptr);
	ASSERT_EQ(GetMemHandleSize(record), int32_t(kPrintRecordSize));
	for (size_t i = 0; i < kPrintRecordSize; ++i)
		ASSERT_EQ((*record)[i], 0) << i;
	ClassicParamBlock passed = CallClassic(696, made);
	EXPECT_EQ(passed.error, 0);
	EXPECT_EQ(static_cast<void*>(passed.handle), record);
	ClassicParamBlock disposed = CallClassic(695, made);
	EXPECT_EQ(disposed.error, 0);
	EXPECT_EQ(static_cast<void*>(disposed.handle), nullptr);
	EXPECT_EQ(static_cast<void*>(CallClassic(695).handle), nullptr);
}

namespace {

void PutBig(std::vector<uint8_t>& ioBytes, size_t inOffset, uint64_t inValue, size_t inWidth)
{
	for (size_t i = 0; i < inWidth; ++i)
		ioBytes[inOffset + i] = uint8_t(inValue >> (8 * (inWidth - 1 - i)));
}

template <class T>
T Native(const void* inBytes)
{
	T value;
	std::memcpy(&value, inBytes, sizeof value);
	return value;
}

} // namespace

// Print information a Mac plug-in stored (big-endian) becomes native: header members and the
// record's words and longs turn, its bytes stay; the record is then read as any other.
TEST(PluginToolbox, MacPrintInformationBecomesNative)
{
	std::vector<uint8_t> info(kPluginPrintInfoSize, 0);
	PutBig(info, 0, 66, 4);
	PutBig(info, 4, 1, 2);
	PutBig(info, 6, 0x01020304, 4);
	PutBig(info, 14, 0x0506, 2);
	PutBig(info, 30, 0x1122334455667788ull, 8);
	PutBig(info, 66 + 0, 3, 2);
	PutBig(info, 66 + kPrintRecordCopies, 4, 2);
	info[66 + 30] = 0x77;
	info[66 + 31] = 0x66;
	PutBig(info, 66 + 70, 0x0A0B0C0D, 4);
	PutBig(info, 66 + 118, 0x0102, 2);
	MemHandle handle = NewMemHandle(int32_t(info.size()));
	std::memcpy(*handle, info.data(), info.size());
	ClassicParamBlock swap{};
	swap.handle = handle;
	swap.long2 = swap.long3 = swap.long4 = 9;
	swap = CallClassic(584, swap);
	EXPECT_EQ(swap.error, 1);
	EXPECT_EQ(swap.long2 | swap.long3 | swap.long4, 0);
	const char* bytes = *handle;
	EXPECT_EQ(Native<int32_t>(bytes), 66);
	EXPECT_EQ(Native<int16_t>(bytes + 4), 1);
	EXPECT_EQ(Native<int32_t>(bytes + 6), 0x01020304);
	EXPECT_EQ(Native<int16_t>(bytes + 14), 0x0506);
	EXPECT_EQ(Native<uint64_t>(bytes + 30), 0x1122334455667788ull);
	const char* record = bytes + 66;
	EXPECT_EQ(Native<int16_t>(record), 3);
	EXPECT_EQ(uint8_t(record[30]), 0x77);
	EXPECT_EQ(uint8_t(record[31]), 0x66);
	EXPECT_EQ(Native<int32_t>(record + 70), 0x0A0B0C0D);
	EXPECT_EQ(Native<int16_t>(record + 118), 0x0102);
	ulmo::uBYTE read[kPrintRecordSize];
	ASSERT_TRUE(PrintRecordFromPluginPrintInfo(handle, read));
	EXPECT_EQ(ReadPrintRecordWord(read, kPrintRecordCopies), 4);

	// Information that is native already (version 1 read as 1): only its offset and version
	// turn, as the plug-in asked.
	ClassicParamBlock again = CallClassic(584, swap);
	EXPECT_EQ(again.error, 1);
	EXPECT_EQ(Native<int32_t>(bytes), 66 << 24);
	EXPECT_EQ(Native<int32_t>(bytes + 6), 0x01020304);
	EXPECT_EQ(CallClassic(584).error, -1);
	DisposeMemHandle(handle);
}

// A plug-in's record filled with the defaults is the record the application makes of them.
TEST(PluginToolbox, ARecordIsFilledWithThePrintersDefaults)
{
	ClassicParamBlock made = CallClassic(694);
	ASSERT_NE(static_cast<void*>(made.handle), nullptr);
	EXPECT_EQ(CallClassic(693, made).error, 0);
	InitDefaultPrintRecord();
	EXPECT_EQ(std::memcmp(*static_cast<MemHandle>(made.handle), *GetCurrentPrintRecord(), kPrintRecordSize), 0);
	(void)CallClassic(695, made);
	ClassicParamBlock shorter{};
	shorter.handle = NewMemHandle(12);
	EXPECT_EQ(CallClassic(693, shorter).error, -1);
	DisposeMemHandle(static_cast<MemHandle>(shorter.handle));
}

// The dictionary the spell checker uses, in long3 (not the first long).
TEST(PluginToolbox, TheSpellCheckersDictionaryIsAnswered)
{
	ClassicParamBlock asked{};
	asked.long1 = 77;
	asked.long3 = -5;
	asked = CallClassic(565, asked);
	EXPECT_EQ(asked.error, 0);
	EXPECT_EQ(asked.long1, 77);
	EXPECT_EQ(uint32_t(asked.long3), oldulmo::GetSpellCheckerBridge()->GetDictionaryID());
}

// 700 hands out the bridge through the Unicode entry: one for the program; its operations are
// those the dictionary's answer comes from.
TEST(PluginToolbox, TheSpellCheckersBridgeIsHandedOut)
{
	UnicodeParamBlock first{};
	(void)PluginCallbackUnicode(700, &first);
	EXPECT_EQ(first.classic.error, 0);
	auto* bridge = static_cast<oldulmo::ISpellCheckerBridge*>(first.classic.handle);
	ASSERT_NE(bridge, nullptr);
	EXPECT_EQ(bridge, static_cast<oldulmo::ISpellCheckerBridge*>(oldulmo::GetSpellCheckerBridge()));
	UnicodeParamBlock again{};
	(void)PluginCallbackUnicode(700, &again);
	EXPECT_EQ(static_cast<void*>(again.classic.handle), static_cast<void*>(first.classic.handle));
	EXPECT_EQ(uint32_t(CallClassic(565).long3), bridge->GetDictionaryID());
	EXPECT_FALSE(bridge->IsSpellDialogShown());
}

// 172 starts the web server as a user does and 173 stops it.
TEST(PluginToolbox, TheWebServerStartsAndStops)
{
	VWebServer::Get().Init();
	VWebServer::Get().SetListenOverride("127.0.0.1", 0);
	ASSERT_FALSE(GetWebServerState());
	EXPECT_EQ(CallClassic(172).error, 0);
	EXPECT_TRUE(GetWebServerState());
	EXPECT_EQ(CallClassic(173).error, 0);
	EXPECT_FALSE(GetWebServerState());
	VWebServer::Get().SetListenOverride({}, -1);
	VWebSettings::Get().ResetAll();
}

// 254 makes GIF data of a Mac picture for any target but the other platforms' metafiles and
// QuickTime, which answer no handle and -1; the picture's handle stays as it was.
TEST(PluginToolbox, MacPicturesBecomeGIFData)
{
	const std::vector<uint8_t> pict = ReadPict("rows64.pict");
	ASSERT_FALSE(pict.empty());
	MemHandle handle = NewHandleOf(pict);
	struct Case {
		uint32_t fTarget;
		bool fMade;
	};
	const Case cases[] = { { 0, true }, { ulmo::MakeOsType("GIFf"), true }, { ulmo::MakeOsType("EMF "), false }, { ulmo::MakeOsType("WMF "), false }, { ulmo::MakeOsType("QTIM"), false } };
	for (const Case& c : cases) {
		ClassicParamBlock block{};
		block.handle = handle;
		block.long1 = -5;
		block.long2 = int32_t(c.fTarget);
		block = CallClassic(254, block);
		EXPECT_EQ(block.error, c.fMade ? 0 : -1) << c.fTarget;
		EXPECT_EQ(block.long1, 0) << c.fTarget;
		auto gif = static_cast<MemHandle>(block.textHandle);
		ASSERT_EQ(gif != nullptr, c.fMade) << c.fTarget;
		EXPECT_EQ(BytesOf(handle), pict);
		if (!gif)
			continue;
		const std::vector<uint8_t> bytes = BytesOf(gif);
		// A GIF of the picture's 64 x 12 pixels (its logical screen, little-endian).
		ASSERT_GE(bytes.size(), 10u);
		EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "GIF8");
		EXPECT_EQ(bytes[6] | bytes[7] << 8, 64);
		EXPECT_EQ(bytes[8] | bytes[9] << 8, 12);
		DisposeMemHandle(gif);
	}
	ClassicParamBlock none{};
	none = CallClassic(254, none);
	EXPECT_EQ(static_cast<void*>(none.textHandle), nullptr);
	DisposeMemHandle(handle);
}

// 562 holds the component size of a direct-pixel map to 8: 1 when it was larger, 0 when it was
// not or there is no handle.
TEST(PluginToolbox, DirectPixelComponentsAreHeldToEightBits)
{
	std::vector<uint8_t> pict = ReadPict("rows64.pict");
	// The direct-bits opcode at 52; its pixel map's component size 38 bytes further, after the
	// pixel size (32) and the component count (3).
	ASSERT_GT(pict.size(), 92u);
	ASSERT_EQ(pict[52], 0x00);
	ASSERT_EQ(pict[53], 0x9A);
	ASSERT_EQ(pict[87], 32);
	ASSERT_EQ(pict[89], 3);
	ASSERT_EQ(pict[91], 8);
	std::vector<uint8_t> sixteen = pict;
	sixteen[91] = 16;
	std::vector<uint8_t> capped = sixteen;
	capped[91] = 8;
	struct Case {
		const std::vector<uint8_t>* fGiven;
		int16_t fAnswer;
		const std::vector<uint8_t>* fAfter;
	};
	const Case cases[] = { { &pict, 0, &pict }, { &sixteen, 1, &capped } };
	for (const Case& c : cases) {
		MemHandle handle = NewHandleOf(*c.fGiven);
		ClassicParamBlock block{};
		block.handle = handle;
		block = CallClassic(562, block);
		EXPECT_EQ(block.error, c.fAnswer);
		EXPECT_EQ(BytesOf(handle), *c.fAfter);
		DisposeMemHandle(handle);
	}
	EXPECT_EQ(CallClassic(562).error, 0);
}

// 400 answers the application's current user; a tool without one answers no user.
TEST(PluginToolbox, TheCurrentUserIsTheApplications)
{
	class Users : public IPluginUserQuery {
	public:
		ulmo::sLONG GetCurrentUserNumber() override { return 7; }
	} users;
	{
		ulmo::StServiceInstaller<IPluginUserQuery> installed(PluginUserQuerySlot(), &users);
		ClassicParamBlock block{};
		block.long1 = -5;
		block = CallClassic(400, block);
		EXPECT_EQ(block.error, 0);
		EXPECT_EQ(block.long1, 7);
	}
	VNoPluginUserQuery none;
	ulmo::StServiceInstaller<IPluginUserQuery> installed(PluginUserQuerySlot(), &none);
	EXPECT_EQ(CallClassic(400).long1, 0);
}

// 673 converts a Mac or UTF-16 text into a character set, 674 bytes of a character set into
// a composed Mac or UTF-16 text: the bytes written and their count, or -1 with the destination
// and its count left for an unknown character set or a destination too small.
TEST(PluginToolbox, TextsGoToAndFromCharacterSets)
{
	constexpr int16_t kLatin1 = 11;
	constexpr int16_t kUTF8 = 7;
	const int32_t ut16 = int32_t(ulmo::MakeOsType("UT16"));
	const std::u16string accented = u"é€";
	struct Case {
		int32_t fSelector;
		std::string fSource;
		int32_t fForm;
		int16_t fCharSet;
		int32_t fCapacity;
		int16_t fError;
		std::string fWritten;
	};
	const std::string accentedBytes(reinterpret_cast<const char*>(accented.data()), accented.size() * 2);
	const Case cases[] = {
		{ 673, "caf\x8e", 0, kLatin1, 16, 0, "caf\xe9" },
		{ 673, accentedBytes, ut16, kUTF8, 16, 0, "\xc3\xa9\xe2\x82\xac" },
		{ 673, "caf\x8e", 0, 999, 16, -1, "" },
		{ 673, "caf\x8e", 0, kLatin1, 3, -1, "" },
		{ 674, "caf\xe9", 0, kLatin1, 16, 0, "caf\x8e" },
		{ 674, "e\xcc\x81", ut16, kUTF8, 16, 0, std::string("\xe9\x00", 2) }, // composed: one unit
		{ 674, "caf\xe9", 0, kLatin1, 3, -1, "" },
		{ 674, "abc", 0, 999, 16, -1, "" },
	};
	for (const Case& c : cases) {
		std::vector<char> destination(16, '#');
		ClassicParamBlock block{};
		block.textHandle = const_cast<char*>(c.fSource.data());
		block.long2 = int32_t(c.fSource.size());
		block.long3 = c.fForm;
		block.short1 = c.fCharSet;
		block.handle = destination.data();
		block.long5 = c.fCapacity;
		block = CallClassic(c.fSelector, block);
		EXPECT_EQ(block.error, c.fError) << c.fSelector << " " << c.fCharSet << " " << c.fCapacity;
		EXPECT_EQ(block.long5, c.fError == 0 ? int32_t(c.fWritten.size()) : c.fCapacity) << c.fSelector;
		const std::string expected = c.fWritten + std::string(16 - c.fWritten.size(), '#');
		EXPECT_EQ(std::string(destination.begin(), destination.end()), expected) << c.fSelector << " " << c.fCharSet << " " << c.fCapacity;
	}
}

// 401 writes the six formatting routines (48 bytes, nothing past them), which work on Pascal
// texts in Mac characters: a date written and read back, a time both ways, a number mask.
TEST(PluginToolbox, TheFormattingRoutinesWorkOnPascalTexts)
{
	unsigned char table[sizeof(QzFormattingRoutines) + 8];
	std::memset(table, 0x5A, sizeof table);
	ClassicParamBlock block{};
	block.textHandle = table;
	ASSERT_EQ(CallClassic(401, block).error, 0);
	EXPECT_EQ(table[sizeof(QzFormattingRoutines)], 0x5A);
	QzFormattingRoutines routines;
	std::memcpy(&routines, table, sizeof routines);
	ASSERT_TRUE(routines.parseDate && routines.formatDate && routines.formatTime && routines.parseTime && routines.applyFormat && routines.applyNumberFormat);

	const auto text = [](const uint8_t* inPascal) { return std::string(reinterpret_cast<const char*>(inPascal) + 1, inPascal[0]); };
	const auto pascal = [](const std::string& inText) {
		std::vector<uint8_t> bytes(256, 0);
		bytes[0] = uint8_t(inText.size());
		std::memcpy(bytes.data() + 1, inText.data(), inText.size());
		return bytes;
	};
	const int16_t date[3] = { 3, 1, 2027 };
	uint8_t written[81] = {};
	routines.formatDate(date, written, 0);
	ASSERT_GT(written[0], 0);
	int16_t read[3] = { -1, -1, -1 };
	routines.parseDate(written, read);
	EXPECT_EQ(std::vector<int16_t>(read, read + 3), std::vector<int16_t>(date, date + 3)) << text(written);

	routines.formatTime(3725, written, 0);
	EXPECT_EQ(text(written), "01:02:05");
	int32_t seconds = -1;
	routines.parseTime(pascal("02:00:30").data(), &seconds);
	EXPECT_EQ(seconds, 7230);

	std::vector<uint8_t> number = pascal("5551234");
	routines.applyNumberFormat(number.data(), pascal("###-####").data());
	EXPECT_EQ(text(number.data()), "555-1234");
	std::vector<uint8_t> value = pascal("1234.5");
	routines.applyFormat(value.data(), pascal("###0.00").data());
	EXPECT_EQ(text(value.data()), "1234.50");
}
