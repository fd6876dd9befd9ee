/*
 * Arms a fault that refuses the nth string buffer, then requests buffers in turn to check which
 * fail, what the fired flag answers and that disarming restores allocation.
 */
#include "platform/base/VString.h"
#include "platform/base/VStringFaults.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

struct StringFaultsOff {
	~StringFaultsOff() { VStringFailNthAllocation(0); }
};

// Each string asks for a buffer of its own once it is written to.
bool AllocateOne(VString& ioString, VIndex inLength)
{
	return ioString.GetCPointerForWrite(inLength) != nullptr;
}

TEST(VStringFaults, TheNthBufferFailsOnceOrForGood)
{
	// The test ends with a fault still armed at 1000; this clears it before later tests make
	// strings.
	StringFaultsOff off;
	struct Row {
		bool persistent;
		bool expected[4];
	};
	const Row rows[] = {
		{ false, { true, true, false, true } },
		{ true, { true, true, false, false } },
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.persistent ? "for good" : "once");
		// Armed at 3, strings[0] and strings[1] get buffers and strings[2] is refused; strings[3]
		// is refused only when persistent.
		VStringFailNthAllocation(3, row.persistent);
		VString strings[4];
		for (int i = 0; i < 4; ++i) {
			EXPECT_EQ(AllocateOne(strings[i], 40 + i), row.expected[i]) << "allocation " << i + 1;
			if (i == 1) {
				EXPECT_FALSE(VStringAllocationFaultFired()) << "not yet";
			}
		}
		EXPECT_TRUE(VStringAllocationFaultFired());
		VStringFailNthAllocation(0);
		EXPECT_TRUE(VStringAllocationFaultFired()) << "still answered once disarmed";
		// strings[2] is the one refused in both rows, so this also shows that a string stays
		// usable after a failed request.
		EXPECT_TRUE(AllocateOne(strings[2], 50)) << "disarmed, buffers are made again";
		strings[2].AppendCString("text");
		EXPECT_EQ(strings[2].ToUTF8(), "text");
	}
	VStringFailNthAllocation(1000);
	EXPECT_FALSE(VStringAllocationFaultFired()) << "arming again clears what the last fault did";
	VString after("after");
	EXPECT_TRUE(AllocateOne(after, 64));
}

} // namespace
