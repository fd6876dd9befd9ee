// Form event names and the "events" property.

#include "JSONFormTestSupport.h"

#include "forms/descriptions/FormEvents.h"

#include <vector>

using namespace ulmo;

namespace {

// Checks that event numbers, event names and the "events" property agree, with an EventSet as the
// common result. Members turns a set back into an ascending list by asking for 0 to 63, so a stray
// member beyond 59 would show as well.
std::vector<int32_t> Members(const EventSet& inSet)
{
	std::vector<int32_t> numbers;
	for (int32_t n = 0; n < 64; ++n)
		if (IsEventInSet(inSet, n))
			numbers.push_back(n);
	return numbers;
}

TEST(FormEvents, ReadsNumbersAndNamesOnlyWhenExact)
{
	struct Case {
		const char* fJSON;
		bool fIsArray;
		std::vector<int32_t> fEvents;
	};
	// An array gives true even when entries in it are dropped, while a lone string or a missing
	// property gives false. 4 and "onClick" name the same event and leave one member. 55 is
	// accepted as a number.
	const Case cases[] = {
		{ R"({"events": [4, "onClick"]})", true, { 4 } },
		{ R"({"events": [4, "onClick", 4.5, 0, 60, "onclick", true, null, {}, []]})", true, { 4 } },
		{ R"({"events": [55]})", true, { 55 } },
		{ R"({"events": [59, "onScroll", -1, 1e300, "onBoundVariableChange"]})", true, { 54, 59 } },
		{ R"({"events": []})", true, {} },
		{ R"({"events": "onClick"})", false, {} },
		{ R"({})", false, {} },
	};
	for (const Case& c : cases) {
		EventSet set;
		EXPECT_EQ(ReadEvents(*ParseObject(c.fJSON), set), c.fIsArray) << c.fJSON;
		EXPECT_EQ(Members(set), c.fEvents) << c.fJSON;
	}
}

TEST(FormEvents, EventFiftyNineIsInTheSecondWord)
{
	EventSet set;
	AddEventToSet(set, 59);
	AddEventToSet(set, 64); // out of the set: ignored
	AddEventToSet(set, -1);
	EXPECT_EQ(set.fWords[0], 0u);
	// 59 is 32 + 27, hence bit 27 of the second word.
	EXPECT_EQ(set.fWords[1], 1u << 27);
	EXPECT_FALSE(IsEventInSet(set, 64));
}

TEST(FormEvents, NamesAndNumbersConvertBothWays)
{
	VString name;
	int named = 0;
	for (int32_t number = 1; number <= 59; ++number) {
		ASSERT_TRUE(GetEventName(number, name)) << number;
		// 55 is a valid number with an empty name, so nothing leads back from it: 58 of the 59
		// convert both ways.
		if (number == 55) {
			EXPECT_TRUE(name.IsEmpty());
			continue;
		}
		int32_t back = 0;
		ASSERT_TRUE(FindEventNumber(name, back)) << name.ToUTF8();
		EXPECT_EQ(back, number);
		++named;
	}
	EXPECT_EQ(named, 58);
	for (int32_t outside : { 0, 60, -3 }) {
		// The preset text proves that a failed lookup clears its output.
		name = "x";
		EXPECT_FALSE(GetEventName(outside, name));
		EXPECT_TRUE(name.IsEmpty());
	}
	int32_t number = 0;
	EXPECT_TRUE(FindEventNumber("onBeginURLLoading", number));
	EXPECT_EQ(number, 47);
	EXPECT_FALSE(FindEventNumber("onload", number));
	EXPECT_FALSE(FindEventNumber("", number));
}

} // namespace
