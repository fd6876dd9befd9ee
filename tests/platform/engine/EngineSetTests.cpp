// Engine sets: members and capacity at word edges, the algebra against a model of sorted
// numbers, sets to and from selections and ranges, the stream form in both byte orders
// with damaged and oversized counts, bit arrays, and memory failures leaving sets intact.

#include "EngineTestSupport.h"

#include "platform/base/VPtrStream.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzSet.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

using namespace ulmo;

namespace {

using Numbers = std::vector<sLONG>;

// Each test starts with a new database filled by the catalog fixture. Make and Members translate
// between plain number lists and sets, so that expected values can be written as lists.
class EngineSets : public enginetest::NewDatabaseTest {
protected:
	void SetUp() override
	{
		NewDatabaseTest::SetUp();
		qztest::BuildCatalogFixture(fDB.Get());
	}
	// Faults are switched on through static calls, so one left armed by a test would carry over
	// into the next.
	void TearDown() override { DBQzFaults::Disarm(); }

	// Members go in one by one through SetOn, so the capacity ends at the highest number plus one:
	// { 4, 700 } gives 701. Tests that need a wider set call SetCapacity afterwards.
	VRefPtr<CDBQzSet> Make(const Numbers& inNumbers, sLONG inTable = 1)
	{
		VRefPtr<CDBQzSet> set(fDB->GetTable(inTable)->NewSet(), false);
		for (sLONG number : inNumbers)
			EXPECT_EQ(set->SetOn(number, true), VE_OK) << number;
		return set;
	}
	// The numbers come back in ascending order, whatever order they were set in, so results
	// compare directly with sorted lists.
	static Numbers Members(const CDBQzSet& inSet)
	{
		Numbers numbers;
		inSet.GetRecordNumbers(numbers);
		return numbers;
	}
};

TEST_F(EngineSets, MembersAndCapacityAtWordEdges)
{
	// With 64 bits to a word, these are the first and last bits of words 0 and 1, and the first
	// bit of word 2.
	VRefPtr<CDBQzSet> set = Make({ 0, 63, 64, 127, 128 });
	EXPECT_EQ(set->CountRecords(), 5);
	// Capacity counts records, not whole words: 128 + 1 gives 129, not 192.
	EXPECT_EQ(set->GetCapacity(), 129);
	EXPECT_TRUE(set->IsOn(63));
	EXPECT_FALSE(set->IsOn(62));
	EXPECT_FALSE(set->IsOn(-1));
	EXPECT_FALSE(set->IsOn(129));
	// Setting a member again and clearing a non-member change nothing.
	EXPECT_EQ(set->SetOn(64, true), VE_OK);
	// Clearing far past the end must not grow the set, as the capacity check below shows.
	EXPECT_EQ(set->SetOn(5000, false), VE_OK);
	EXPECT_EQ(set->CountRecords(), 5);
	EXPECT_EQ(set->GetCapacity(), 129);
	EXPECT_EQ(set->SetOn(-1, true), VE_DBQZ_INVALID_RECORD_NUMBER);
	EXPECT_EQ(set->SetOn(CDBQzSet::kMaxCapacity, true), VE_DBQZ_INVALID_RECORD_NUMBER);

	struct Case {
		sLONG fFrom;
		sLONG fNext;
	};
	// The search includes its starting number, so 64 finds 64 while 65 moves on to 127. A negative
	// start counts as 0, and a start at or past the capacity finds nothing.
	for (Case c : { Case{ -5, 0 }, Case{ 1, 63 }, Case{ 64, 64 }, Case{ 65, 127 }, Case{ 129, kDBQzNoRecord }, Case{ 1 << 30, kDBQzNoRecord } })
		EXPECT_EQ(set->FindNextOn(c.fFrom), c.fNext) << c.fFrom;

	// The -7 in the fourth slot shows that no more than the three requested numbers are written,
	// although the set has five.
	sLONG buffer[4] = { -7, -7, -7, -7 };
	EXPECT_EQ(set->GetRecordNumbers(buffer, 3), VE_OK);
	EXPECT_EQ(Numbers(buffer, buffer + 4), (Numbers{ 0, 63, 64, -7 }));

	// A smaller capacity drops the members at and past it; Compact trims empty words.
	EXPECT_EQ(set->SetCapacity(64), VE_OK);
	EXPECT_EQ(Members(*set), (Numbers{ 0, 63 }));
	// Growing again must not bring back 64, 127 or 128, so the count stays at 2.
	EXPECT_EQ(set->SetCapacity(1000), VE_OK);
	EXPECT_EQ(set->CountRecords(), 2);
	set->Compact();
	EXPECT_EQ(set->GetCapacity(), 64);
	set->ClearAll();
	EXPECT_EQ(set->CountRecords(), 0);
	set->Compact();
	EXPECT_EQ(set->GetCapacity(), 0);
	EXPECT_EQ(set->FindNextOn(0), kDBQzNoRecord);
}

TEST_F(EngineSets, AlgebraMatchesAModelOfSortedNumbers)
{
	// The fixed seed gives the same rounds on each run, so a failure can be repeated.
	std::mt19937 random(25);
	for (int round = 0; round < 40; ++round) {
		// Sizes that end inside a word, on a word's edge and past the other operand.
		sLONG spanA = sLONG(random() % 300) + 1, spanB = sLONG(random() % 300) + 1;
		// std::set drops repeated draws and keeps the numbers sorted, which the standard set
		// algorithms below require.
		std::set<sLONG> a, b;
		for (int i = 0; i < 60; ++i) {
			a.insert(sLONG(random() % spanA));
			b.insert(sLONG(random() % spanB));
		}
		Numbers va(a.begin(), a.end()), vb(b.begin(), b.end());
		Numbers both, either, less, inverse;
		std::set_intersection(va.begin(), va.end(), vb.begin(), vb.end(), std::back_inserter(both));
		std::set_union(va.begin(), va.end(), vb.begin(), vb.end(), std::back_inserter(either));
		std::set_difference(va.begin(), va.end(), vb.begin(), vb.end(), std::back_inserter(less));
		for (sLONG n = 0; n < spanA; ++n)
			if (!a.count(n))
				inverse.push_back(n);

		VRefPtr<CDBQzSet> x = Make(va), y = Make(vb);
		// Make stops at the highest member, so the capacity is set to the span, which may be
		// shorter or longer than that of y.
		ASSERT_EQ(x->SetCapacity(spanA), VE_OK);
		ASSERT_EQ(x->Intersect(*y), VE_OK);
		EXPECT_EQ(Members(*x), both);
		EXPECT_EQ(x->CountRecords(), sLONG(both.size()));

		// The operations change x in place, so it is rebuilt from va before each one.
		x = Make(va);
		ASSERT_EQ(x->Union(*y), VE_OK);
		EXPECT_EQ(Members(*x), either);
		EXPECT_EQ(x->CountRecords(), sLONG(either.size()));
		EXPECT_GE(x->GetCapacity(), y->GetCapacity());

		x = Make(va);
		x->Subtract(*y);
		EXPECT_EQ(Members(*x), less);
		EXPECT_EQ(x->CountRecords(), sLONG(less.size()));

		x = Make(va);
		// Invert works only within the capacity. With a span of 100 and a highest member of 97,
		// records 98 and 99 would be missing from the result without this call.
		ASSERT_EQ(x->SetCapacity(spanA), VE_OK);
		x->Invert();
		EXPECT_EQ(Members(*x), inverse) << "capacity " << spanA;
		// The count would also reveal bits switched on past the capacity in the last word.
		EXPECT_EQ(x->CountRecords(), sLONG(inverse.size()));

		// The operands stay as they were.
		EXPECT_EQ(Members(*y), vb);
	}
	// Operations with the set itself.
	VRefPtr<CDBQzSet> x = Make({ 1, 2, 3 });
	ASSERT_EQ(x->Union(*x), VE_OK);
	ASSERT_EQ(x->Intersect(*x), VE_OK);
	EXPECT_EQ(Members(*x), (Numbers{ 1, 2, 3 }));
	x->Subtract(*x);
	EXPECT_EQ(x->CountRecords(), 0);
}

TEST_F(EngineSets, SetsOfAnotherTableAreRefused)
{
	VRefPtr<CDBQzSet> x = Make({ 1, 2 }, 1), other = Make({ 2, 3 }, 2);
	EXPECT_EQ(x->Intersect(*other), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(x->Union(*other), VE_DBQZ_INVALID_ARGUMENT);
	EXPECT_EQ(x->CopyFrom(*other), VE_DBQZ_INVALID_ARGUMENT);
	// Both sets hold 2, so an operation that wrongly ran would show here: Intersect would leave {
	// 2 }, and Union would add 3.
	EXPECT_EQ(Members(*x), (Numbers{ 1, 2 }));
}

TEST_F(EngineSets, ClonesAndCopiesAreIndependent)
{
	VRefPtr<CDBQzSet> x = Make({ 4, 700 });
	VError err = VE_OK;
	VRefPtr<CDBQzSet> clone(x->Clone(&err), false);
	ASSERT_TRUE(clone);
	EXPECT_EQ(err, VE_OK);
	EXPECT_EQ(clone->GetCapacity(), x->GetCapacity());
	clone->Remove(4);
	EXPECT_TRUE(x->IsOn(4));

	// The target starts out wider than the source, so the copy must drop 9000 and bring the
	// capacity down to 701.
	VRefPtr<CDBQzSet> copy = Make({ 1, 2, 3, 9000 });
	ASSERT_EQ(copy->CopyFrom(*x), VE_OK);
	EXPECT_EQ(Members(*copy), (Numbers{ 4, 700 }));
	EXPECT_EQ(copy->GetCapacity(), 701);
}

TEST_F(EngineSets, SelectionsAndRangesMakeSetsAndBack)
{
	VRefPtr<CDBQzSelection> selection(fDB->GetTable(1)->NewSelection(), false);
	// The unsorted order and the repeated 3 are deliberate: a set keeps neither, so the selection
	// made back from it is sorted and has one 3.
	selection->SetRecordNumbers({ 9, 3, 70, 3, 5 });
	VError err = VE_OK;
	VRefPtr<CDBQzSet> set(selection->MakeSet(&err), false);
	ASSERT_TRUE(set);
	EXPECT_EQ(Members(*set), (Numbers{ 3, 5, 9, 70 }));
	VRefPtr<CDBQzSelection> back(set->MakeSelection(), false);
	EXPECT_EQ(back->GetRecordNumbers(), (Numbers{ 3, 5, 9, 70 }));

	struct Case {
		sLONG fFirst, fLast;
		Numbers fExpected;
	};
	// Ranges are zero-based positions in the selection, both ends included, not record numbers.
	// Positions 1 to 2 hold 3 and 70.
	const Case cases[] = {
		{ 1, 2, { 3, 70 } },
		{ 2, 1, { 3, 70 } }, // either order
		{ -3, 0, { 9 } }, // cut to the selection
		{ 3, 99, { 3, 5 } },
		{ 7, 9, {} },
	};
	for (const Case& c : cases) {
		// A failure becomes null, which keeps it apart from a range that yields a valid but empty
		// set.
		VRefPtr<CDBQzSet> range = selection->MakeSetFromRange(c.fFirst, c.fLast).ValueOr(nullptr);
		ASSERT_TRUE(range) << c.fFirst;
		EXPECT_EQ(Members(*range), c.fExpected) << c.fFirst << ".." << c.fLast;
	}

	VRefPtr<CDBQzSelection> empty(fDB->GetTable(1)->NewSelection(), false);
	VRefPtr<CDBQzSet> none(empty->MakeSet(&err), false);
	ASSERT_TRUE(none);
	EXPECT_EQ(none->CountRecords(), 0);

	VRefPtr<CDBQzSelection> clone = selection->Clone().ValueOr(nullptr);
	ASSERT_TRUE(clone);
	selection->RemoveRecordAt(0);
	EXPECT_EQ(clone->GetRecordNumbers(), (Numbers{ 9, 3, 70, 3, 5 }));
}

TEST_F(EngineSets, StreamFormRoundTripsInBothByteOrders)
{
	// Record 4095 is the last bit of word 63, so the stream needs exactly 64 words.
	VRefPtr<CDBQzSet> x = Make({ 0, 1, 64, 200, 4095 });
	for (bool swap : { false, true }) {
		VPtrStream stream;
		stream.SetNeedSwap(swap);
		ASSERT_EQ(stream.OpenWriting(), VE_OK);
		ASSERT_EQ(x->WriteToStream(stream), VE_OK);
		ASSERT_EQ(stream.CloseWriting(), VE_OK);
		// A word count, then 64 words.
		ASSERT_EQ(stream.GetDataSize(), VSize(4 + 64 * 8));
		const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
		EXPECT_EQ(swap ? bytes[3] : bytes[0], 64) << swap;
		// The first word holds records 0 and 1: its lowest byte is 3.
		EXPECT_EQ(swap ? bytes[4 + 7] : bytes[4], 3) << swap;

		ASSERT_EQ(stream.OpenReading(), VE_OK);
		// The old member 5 must vanish, since reading replaces the contents instead of adding to
		// them.
		VRefPtr<CDBQzSet> y = Make({ 5 });
		ASSERT_EQ(y->ReadFromStream(stream), VE_OK);
		EXPECT_EQ(Members(*y), Members(*x));
		EXPECT_EQ(y->CountRecords(), 5);
		(void)stream.CloseReading();
	}
}

TEST_F(EngineSets, DamagedStreamsAreRefusedBeforeAnythingIsAllocated)
{
	struct Case {
		const char* fWhat;
		std::vector<uint8_t> fBytes;
		VError fExpected;
	};
	// The counts are stored low byte first. "A word short" announces 2 words, or 16 bytes, but
	// only 8 follow. Two bytes cannot even fill the count, so that case reports the end of the
	// stream instead of bad data.
	const Case cases[] = {
		{ "no count", { 1, 0 }, VE_STREAM_EOF },
		{ "negative count", { 0xFF, 0xFF, 0xFF, 0xFF }, VE_DBQZ_BAD_SET_DATA },
		// 2^31 - 1 words would be 16 GiB: refused, the stream holds 8 bytes.
		{ "huge count", { 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8 }, VE_DBQZ_BAD_SET_DATA },
		{ "a word short", { 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 }, VE_DBQZ_BAD_SET_DATA },
		{ "a truncated word", { 1, 0, 0, 0, 1, 0, 0 }, VE_DBQZ_BAD_SET_DATA },
	};
	for (const Case& c : cases) {
		VConstPtrStream stream(c.fBytes.data(), c.fBytes.size());
		ASSERT_EQ(stream.OpenReading(), VE_OK);
		VRefPtr<CDBQzSet> set = Make({ 7 });
		EXPECT_EQ(set->ReadFromStream(stream), c.fExpected) << c.fWhat;
		EXPECT_EQ(Members(*set), (Numbers{ 7 })) << c.fWhat << ": the set stays as it was";
		(void)stream.CloseReading();
	}
}

TEST_F(EngineSets, BitArraysReadAndWriteMostSignificantFirst)
{
	// The highest bit of each byte is its lowest record: 0x80 is record 0 and 0x01 in the second
	// byte is record 15. Of the third byte only four bits fall within the 20, giving 16 to 19.
	const uint8_t bits[] = { 0x80, 0x01, 0xFF };
	VRefPtr<CDBQzSet> set = Make({ 1000 });
	ASSERT_EQ(set->SetFromBits(bits, 20), VE_OK);
	EXPECT_EQ(Members(*set), (Numbers{ 0, 15, 16, 17, 18, 19 }));
	EXPECT_EQ(set->GetCapacity(), 20);
	// The 0xAA filling shows that the unused low half of the last byte is cleared, giving 0xF0,
	// and not left as it was.
	uint8_t out[3] = { 0xAA, 0xAA, 0xAA };
	set->GetBits(out, 20);
	EXPECT_EQ(out[0], 0x80);
	EXPECT_EQ(out[1], 0x01);
	EXPECT_EQ(out[2], 0xF0);
	EXPECT_EQ(set->SetFromBits(nullptr, 8), VE_DBQZ_INVALID_ARGUMENT);
}

TEST_F(EngineSets, MemoryFailuresLeaveTheSetAsItWas)
{
	VRefPtr<CDBQzSet> set = Make({ 3 });
	VRefPtr<CDBQzSet> wide = Make({ 5000 });
	// Both sets are built before this, since growing them needs memory. The fault stays on through
	// several failing calls until Disarm.
	DBQzFaults::Arm(DBQzFaults::Kind::kMemoryFails, 1, true);
	EXPECT_EQ(set->SetOn(100000, true), VE_DBQZ_MEMORY_FULL);
	EXPECT_EQ(set->Union(*wide), VE_DBQZ_MEMORY_FULL);
	VError err = VE_OK;
	EXPECT_EQ(set->Clone(&err), nullptr);
	EXPECT_EQ(err, VE_DBQZ_MEMORY_FULL);
	EXPECT_EQ(set->MakeSelection(), nullptr);
	// Within the capacity nothing is allocated.
	EXPECT_EQ(set->SetOn(2, true), VE_OK);
	DBQzFaults::Disarm();
	EXPECT_EQ(Members(*set), (Numbers{ 2, 3 }));
	// The failed attempts to reach 100000 and 5000 must not leave a larger capacity behind.
	EXPECT_EQ(set->GetCapacity(), 4);
}

} // namespace
