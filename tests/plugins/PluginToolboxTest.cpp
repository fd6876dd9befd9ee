// The services classic plug-ins took from the toolbox emulation: the handle they share, event
// records cleared, print record handles made, disposed of and passed through.

#include "plugins/entry/PluginEntry.h"

#include "printing/PrintRecords.h"
#include "runtime/memory/MemHandles.h"

#include <gtest/gtest.h>

#include <cstring>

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
	EXPECT_EQ(got.handle, &shared);
	ResetSharedPluginHandle();
	EXPECT_EQ(CallClassic(184).handle, nullptr);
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
	EXPECT_EQ(passed.handle, record);
	ClassicParamBlock disposed = CallClassic(695, made);
	EXPECT_EQ(disposed.error, 0);
	EXPECT_EQ(disposed.handle, nullptr);
	EXPECT_EQ(CallClassic(695).handle, nullptr);
}
