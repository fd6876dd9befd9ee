// The stack a started process asks for: the type's for 0 and for a negative size (which would
// pass as a huge unsigned size), at least 16384 bytes otherwise.

#include "language/commands/ProcessCommands.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ProcessStackSize, SmallSizesAreRaisedAndNegativeOnesTakeTheDefault)
{
	const struct {
		ulmo::sLONG fAsked;
		ulmo::sLONG fGiven;
	} cases[] = {
		{ 0, 0 },
		{ 100, 16384 },
		{ 16383, 16384 },
		{ 16384, 16384 },
		{ 200000, 200000 },
		{ -1, 0 },
		{ std::numeric_limits<ulmo::sLONG>::min(), 0 },
		{ std::numeric_limits<ulmo::sLONG>::max(), std::numeric_limits<ulmo::sLONG>::max() },
	};
	for (const auto& c : cases)
		EXPECT_EQ(NewProcessStackSize(c.fAsked), c.fGiven) << c.fAsked;
}

} // namespace
