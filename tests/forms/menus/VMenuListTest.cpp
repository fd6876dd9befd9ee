// The stored menu bar list and the numbers handed out.

#include "forms/menus/VMenuList.h"

#include <gtest/gtest.h>

using namespace ulmo;

TEST(VMenuList, StoredBarListIsCheckedAgainstItsSize)
{
	struct Case {
		std::vector<uBYTE> fBytes;
		bool fSound;
		size_t fCount;
	};
	const Case cases[] = {
		{ {}, false, 0 },
		{ { 0, 0, 0 }, false, 0 }, // below 4 bytes the count is not there
		{ { 0, 0, 0, 0 }, true, 0 },
		{ { 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2 }, false, 0 }, // (12 - 4) / 4 = 2
		{ { 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 9 }, true, 3 },
		{ { 0xFF, 0xFF, 0xFF, 0xFF }, false, 0 },
	};
	for (const Case& c : cases) {
		std::vector<sLONG> numbers{ 42 };
		EXPECT_EQ(ReadMenuBarList(c.fBytes.data(), c.fBytes.size(), numbers), c.fSound) << c.fBytes.size();
		EXPECT_EQ(numbers.size(), c.fCount);
	}
	std::vector<sLONG> numbers;
	const std::vector<uBYTE> written = WriteMenuBarList({ 1, 7 });
	EXPECT_EQ(written.size(), 12u);
	ASSERT_TRUE(ReadMenuBarList(written.data(), written.size(), numbers));
	EXPECT_EQ(numbers, (std::vector<sLONG>{ 1, 7 }));
}

TEST(VMenuList, FreeNumbers)
{
	std::vector<sLONG> used{ 32001, 32000, 32003 };
	EXPECT_EQ(VIdMenuManger::AllocateFreeNumber(used, 32000), 32002);
	EXPECT_EQ(VIdMenuManger::AllocateFreeNumber(used, 32000), 32004) << "a number taken is never given twice";
	std::vector<sLONG> none;
	EXPECT_EQ(VIdMenuManger::AllocateFreeNumber(none, 1), 1);
	// Two lists of one database share the numbers.
	VMenuList first(nullptr);
	VMenuList second(nullptr, first.GetNumbers());
	EXPECT_EQ(first.NewMenuBarNumber(), 1);
	EXPECT_EQ(second.NewMenuBarNumber(), 2);
	EXPECT_EQ(second.NewMenuNumber(), 32000);
}
