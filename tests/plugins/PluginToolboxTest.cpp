// The services classic plug-ins took from the toolbox emulation: the handle they share, event
// records cleared, Mac print information made native, print record handles filled, made,
// disposed of and passed through.

#include "plugins/entry/PluginEntry.h"

#include "printing/PrintRecords.h"
#include "runtime/memory/MemHandles.h"
#include "spellcheck/VSpellCheckerBridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

ClassicParamBlock CallClassic(int32_t inSelector, ClassicParamBlock inBlock = {})
{
	(void)PluginCallbackClassic(inSelector, &inBlock);
	return inBlock;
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
