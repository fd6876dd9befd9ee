// Byte-order routines over runs of values, and the file kinds of a type list.

#include "forms/context/ByteOrderRoutines.h"

#include "platform/panes/VFileDialogFilter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

TEST(ByteOrderRoutines, RangesAndReads)
{
	int16_t shorts[4] = { 0x0102, 0x0304, 0x0506, 0x0708 };
	EXPECT_EQ(ByteSwapShortRange(shorts + 2, shorts), shorts + 2); // end before first: nothing
	EXPECT_EQ(shorts[2], 0x0506);
	// Three bytes from the first value cover two values.
	EXPECT_EQ(ByteSwapShortRange(shorts, reinterpret_cast<char*>(shorts) + 3), shorts + 2);
	EXPECT_EQ(shorts[0], 0x0201);
	EXPECT_EQ(shorts[1], 0x0403);
	EXPECT_EQ(shorts[2], 0x0506);
	EXPECT_EQ(ByteSwapShortSpan(shorts + 2, shorts + 4), shorts + 4);
	EXPECT_EQ(shorts[3], 0x0807);
	int32_t longs[2] = { 0x01020304, 0x05060708 };
	EXPECT_EQ(ByteSwapLongsTo(longs, 2), longs + 2);
	EXPECT_EQ(longs[0], 0x04030201);
	EXPECT_EQ(ReadSwappedLong(longs), 0x01020304);
	EXPECT_EQ(longs[0], 0x04030201); // memory unchanged
	EXPECT_EQ(ReadSwappedShort(shorts), 0x0102);
}

TEST(ByteOrderRoutines, TypeListsGiveFileKindsOnce)
{
	VFileDialogFilter filter;
	AddFileKindsFromTypeList(filter, "TEXT;*;.pdf;txt;SIXLET;*.*");
	std::vector<std::string> kinds;
	for (const VFileKind& kind : filter.GetFileKinds())
		kinds.push_back(kind.fIdentifier.ToUTF8() + "/" + kind.GetPreferredExtension().ToUTF8());
	EXPECT_EQ(kinds, (std::vector<std::string>{ "public.plain-text/txt", "com.adobe.pdf/pdf", "SIXLET/SIX" }));
}
