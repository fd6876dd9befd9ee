/*
 * Checks iteration over JSON arrays and objects through one iterator type, then property setting
 * on a value that may not be an object yet. Bounds are judged by the text a full walk collects,
 * while the change test steps one value at a time around edits to the array.
 */
#include "platform/base/VJSONAlter.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONIter.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Advances the caller's iterator until NextValue returns false, so each walk needs a fresh
// iterator.
std::string Walk(VJSONIter& ioIter)
{
	std::string seen;
	VJSONValue v;
	while (ioIter.NextValue(v))
		seen += v.GetString().ToUTF8() + ";";
	return seen;
}

} // namespace

TEST(VJSONIter, WalksArraysAndObjectsWithinTheirBounds)
{
	VJSONValue list, object;
	ASSERT_EQ(VJSONImporter::ParseUTF8("[10,11,12,13,14]", list), VE_OK);
	ASSERT_EQ(VJSONImporter::ParseUTF8(R"({"z":"a","y":"b","x":"c"})", object), VE_OK);
	// The end is exclusive and ignored when toEnd is true: 2, 0, true yields "12;13;14;", while 1,
	// 3, false yields "11;12;". A begin of -5 starts at 0, and an end of 100 stops at the last
	// element.
	struct Case {
		sLONG begin;
		sLONG end;
		bool toEnd;
		const char* arrayWalk;
		const char* objectWalk;
	} cases[] = {
		{ 0, 0, true, "10;11;12;13;14;", "a;b;c;" },
		{ 2, 0, true, "12;13;14;", "c;" },
		{ 1, 3, false, "11;12;", "b;c;" },
		{ 0, 100, false, "10;11;12;13;14;", "a;b;c;" },
		{ -5, 1, false, "10;", "a;" },
		{ 3, 2, false, "", "" },
		{ 9, 0, true, "", "" },
	};
	for (const Case& c : cases) {
		VRefPtr<VJSONIter> overArray(new VJSONIter(list.GetArray(), c.begin, c.end, c.toEnd), false);
		EXPECT_EQ(Walk(*overArray), c.arrayWalk) << c.begin << ".." << c.end;
		VRefPtr<VJSONIter> overObject(new VJSONIter(object.GetObject(), c.begin, c.end, c.toEnd), false);
		EXPECT_EQ(Walk(*overObject), c.objectWalk) << c.begin << ".." << c.end;
	}
}

TEST(VJSONIter, SeesChangesAndLivesInAnObject)
{
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	a->Push(VJSONValue(1.0));
	VRefPtr<VJSONIter> iter(new VJSONIter(a.Get(), 0, 0, true), false);
	// Held by an object value, as the language keeps it.
	VRefPtr<VJSONObject> holder(new VJSONObject(iter.Get()), false);
	EXPECT_TRUE(iter->IsAtStart());
	VJSONValue v;
	ASSERT_TRUE(iter->NextValue(v));
	EXPECT_FALSE(iter->IsAtStart());
	// The index is that of the value just returned, not the next one.
	EXPECT_EQ(iter->GetIndex(), 0);
	a->Push(VJSONValue(2.0)); // appended during the walk: still visited
	ASSERT_TRUE(iter->NextValue(v));
	EXPECT_EQ(v.GetNumber(), 2);
	a->Clear();
	EXPECT_FALSE(iter->NextValue(v));
	// No property was set on the holder; the iterator inside makes it non-empty.
	EXPECT_FALSE(holder->IsEmpty());
}

TEST(VJSONAlter, MakesTheValueAnObjectWhenNeeded)
{
	VJSONValue v(5.0);
	EXPECT_TRUE(VJSONAlter::SetProperty(v, "result", VJSONValue(false)));
	ASSERT_TRUE(v.IsObject());
	VJSONObject* first = v.GetObject();
	EXPECT_TRUE(VJSONAlter::SetProperty(v, "value", VJSONValue("a")));
	EXPECT_EQ(v.GetObject(), first); // an object stays the same object
	EXPECT_EQ(v.GetObject()->GetCount(), 2);
}
