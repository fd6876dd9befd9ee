// The engine cache a legacy import runs with, for the memory of the machine.

#include "database/legacy/LegacyDataImport.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(LegacyImportCache, AQuarterOfTheMemoryAbove256MB)
{
	struct Case {
		uLONG8 memory;
		uLONG8 cache; // 0: left as it is
		uLONG8 threshold;
	} cases[] = {
		{ 4294967296ull, 469762047, 10485760 }, // 4 GB counts as 2^31 - 1 bytes
		{ 64ull << 30, 469762047, 10485760 },
		{ 314572800, 0, 0 }, // 300 MB: a quarter of 44 MB is 11 MB
		{ 268435456, 0, 0 },
		{ 268435456 + 4 * 16777216ull, 0, 0 }, // exactly 16 MB
		{ 268435456 + 4 * 16777216ull + 4, 16777217, 838860 },
		{ 0, 0, 0 },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(ImportCacheSize(c.memory), c.cache) << c.memory;
		if (c.cache != 0) {
			EXPECT_EQ(ImportFlushThreshold(c.cache), c.threshold) << c.memory;
		}
	}
}
