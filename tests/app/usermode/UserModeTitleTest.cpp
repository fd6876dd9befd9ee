// The title of user mode's application window: the counts grouped by thousands, the text of
// each state, and when the table's records are counted again.

#include "app/usermode/UserModeTitle.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

std::string Text(const VString& inText)
{
	return inText.ToUTF8();
}

TEST(UserModeTitle, CountsAreGroupedByThousands)
{
	struct Case {
		sLONG count;
		const char* shown;
	} const cases[] = {
		{ 0, "0" },
		{ 7, "7" },
		{ 999, "999" },
		{ 1000, "1 000" },
		{ 10000, "10 000" },
		{ 1234567, "1 234 567" },
		{ 2147483647, "2 147 483 647" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Text(FormatUserModeCount(nullptr, c.count)), c.shown) << c.count;
}

TEST(UserModeTitle, EachStateShowsItsText)
{
	UserModeTitleInput input;
	input.fTableName = VString("Customers");
	input.fHasTable = true;
	input.fListCount = 2500;
	input.fTotal = 10000;
	input.fLocalized = [](sLONG inList, sLONG inIndex) { return VString::Printf("<%d,%d>", int(inList), int(inIndex)); };
	struct Case {
		EUserModeState state;
		bool hasTable;
		const char* title; // null: the title is left as it is
	} const cases[] = {
		{ EUserModeState::kList, true, "Customers<121,1>2 500<27,8>10 000" },
		{ EUserModeState::kRecord, true, "<33,9>Customers" },
		{ EUserModeState::kSpecialList, true, "<121,1>Customers" },
		{ EUserModeState::kNoContext, true, "Customers" },
		{ EUserModeState::kNoContext, false, "<33,5>" },
		{ EUserModeState::kOutside, true, nullptr },
	};
	for (const Case& c : cases) {
		input.fState = c.state;
		input.fHasTable = c.hasTable;
		VString title("kept");
		const bool built = BuildUserModeTitle(nullptr, input, title);
		EXPECT_EQ(built, c.title != nullptr) << int(c.state);
		EXPECT_EQ(Text(title), c.title ? c.title : "kept") << int(c.state);
	}
}

TEST(UserModeTitle, TheTableIsCountedWhenTheKeptCountCannotHold)
{
	int counted = 0;
	auto count = [&counted]() {
		++counted;
		return sLONG(42);
	};
	struct Case {
		sLONG kept;
		sLONG list;
		bool force;
		bool off;
		sLONG result;
		int counts;
	} const cases[] = {
		{ -1, 0, false, false, 42, 1 }, // never counted
		{ 40, 10, true, false, 42, 1 }, // forced
		{ 40, 41, false, false, 42, 1 }, // the selection outgrew it
		{ 40, 40, false, false, 40, 0 }, // still holds
		{ -1, 50, true, true, -1, 0 }, // counting switched off
	};
	for (const Case& c : cases) {
		counted = 0;
		EXPECT_EQ(RefreshUserModeTotal(c.kept, c.list, c.force, c.off, count), c.result) << c.kept << " " << c.list;
		EXPECT_EQ(counted, c.counts) << c.kept << " " << c.list;
	}
}

} // namespace
