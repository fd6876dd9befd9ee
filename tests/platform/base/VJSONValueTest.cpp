#include "platform/base/VCompareOptions.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <algorithm>

using namespace ulmo;

namespace {

VJSONValue Parse(const char* inText, sLONG inOptions = JSON_IMPORT_DATES)
{
	VJSONValue v;
	VError err = VJSONImporter::ParseUTF8(inText, v, inOptions);
	EXPECT_EQ(err, VE_OK) << inText;
	return v;
}

std::string Text(const VJSONValue& inValue, sLONG inOptions = 0)
{
	VString s;
	EXPECT_EQ(inValue.Stringify(s, inOptions), VE_OK);
	return s.ToUTF8();
}

} // namespace

TEST(VJSONValue, HoldsEachTypeAndReleasesWhatItHolds)
{
	sLONG objects = VJSONObject::GetInstanceCount();
	sLONG arrays = VJSONArray::GetInstanceCount();
	{
		VRefPtr<VJSONObject> o(new VJSONObject, false);
		VRefPtr<VJSONArray> a(new VJSONArray, false);
		VJSONValue values[] = { VJSONValue(JSON_null), VJSONValue(false), VJSONValue(true), VJSONValue("text"), VJSONValue(1.5), VJSONValue(o.Get()), VJSONValue(a.Get()), VJSONValue(), VJSONValue::MakeDate(86400000) };
		for (int i = 0; i < 9; ++i)
			EXPECT_EQ(values[i].GetType(), JSONType(i));
		EXPECT_EQ(o->GetRefCount(), 2);
		VJSONValue copy = values[5];
		EXPECT_EQ(o->GetRefCount(), 3);
		copy = values[3]; // object released, string shared
		EXPECT_EQ(o->GetRefCount(), 2);
		EXPECT_EQ(copy.GetString(), VString("text"));
		VJSONValue moved = std::move(values[6]);
		EXPECT_TRUE(values[6].IsUndefined());
		EXPECT_EQ(moved.GetArray(), a.Get());
		EXPECT_EQ(a->GetRefCount(), 2);
		// A null object pointer gives null, not an empty object.
		EXPECT_TRUE(VJSONValue(static_cast<VJSONObject*>(nullptr)).IsNull());
	}
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects);
	EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays);
}

// Each thread tallies what it makes and ends on its own: the counts are the sum of them all,
// whichever thread made an instance, ended it, or has ended itself meanwhile.
TEST(VJSONValue, InstanceCountsFollowInstancesAcrossThreads)
{
	const sLONG objects = VJSONObject::GetInstanceCount();
	const sLONG arrays = VJSONArray::GetInstanceCount();
	constexpr int kMade = 1000;
	std::vector<VJSONValue> made;
	// Made by a thread that ends before they do.
	std::thread maker([&made] {
		for (int i = 0; i < kMade; ++i) {
			VRefPtr<VJSONObject> object(VJSONObject::New(1), false);
			VRefPtr<VJSONArray> array(new VJSONArray, false);
			object->SetProperty("items", VJSONValue(array.Get()));
			made.emplace_back(object.Get());
		}
	});
	maker.join();
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects + kMade);
	EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays + kMade);
	// Half ended by a thread still running when they are counted, the rest by this one.
	std::mutex lock;
	std::condition_variable changed;
	bool released = false, counted = false;
	std::thread ender([&] {
		made.resize(kMade / 2);
		std::unique_lock<std::mutex> guard(lock);
		released = true;
		changed.notify_all();
		changed.wait(guard, [&] { return counted; });
	});
	{
		std::unique_lock<std::mutex> guard(lock);
		changed.wait(guard, [&] { return released; });
		EXPECT_EQ(VJSONObject::GetInstanceCount(), objects + kMade / 2);
		EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays + kMade / 2);
		counted = true;
		changed.notify_all();
	}
	ender.join();
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects + kMade / 2);
	made.clear();
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects);
	EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays);
}

TEST(VJSONValue, AssigningAValueItsOwnContainerHoldsIsSafe)
{
	// The only reference to the object is inside the value being overwritten.
	VJSONValue v;
	{
		VRefPtr<VJSONObject> o(new VJSONObject, false);
		o->SetProperty("inner", VJSONValue("kept"));
		v.SetObject(o.Get());
	}
	v = v.GetObject()->GetProperty("inner");
	EXPECT_EQ(v.GetString(), VString("kept"));

	VRefPtr<VJSONArray> a(new VJSONArray, false);
	a->Push(VJSONValue(1.0));
	a->SetNth(0, a->GetNth(0));
	a->Insert(0, a->GetNth(0));
	EXPECT_EQ(a->GetCount(), 2u);
}

TEST(VJSONValue, ReleasingALongChainDoesNotRecurse)
{
	// A list linked through properties and one through arrays, far deeper than the stack
	// would allow if each level were destroyed by the one above it.
	sLONG objects = VJSONObject::GetInstanceCount();
	sLONG arrays = VJSONArray::GetInstanceCount();
	{
		VJSONValue head, nested;
		for (int i = 0; i < 300000; ++i) {
			VRefPtr<VJSONObject> node(new VJSONObject, false);
			node->SetProperty("next", head);
			head.SetObject(node.Get());
			VRefPtr<VJSONArray> level(new VJSONArray, false);
			level->Push(nested);
			nested.SetArray(level.Get());
		}
		EXPECT_EQ(VJSONObject::GetInstanceCount(), objects + 300000);
	}
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects);
	EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays);
}

// Collections of objects holding collections and chains around the depth where releases stop
// nesting and queue: everything freed, whatever the shape.
TEST(VJSONValue, ReleasingWideAndDeepStructuresFreesEverything)
{
	const sLONG objects = VJSONObject::GetInstanceCount();
	const sLONG arrays = VJSONArray::GetInstanceCount();
	for (int depth : { 1, 15, 16, 17, 40 }) {
		SCOPED_TRACE(depth);
		{
			VRefPtr<VJSONArray> top(new VJSONArray, false);
			for (int i = 0; i < 200; ++i) {
				VJSONValue chain(VString("end"));
				for (int d = 0; d < depth; ++d) {
					VRefPtr<VJSONObject> node(VJSONObject::New(2), false);
					node->SetProperty("next", std::move(chain));
					VRefPtr<VJSONArray> list(new VJSONArray, false);
					list->Push(VJSONValue(Real(d)));
					node->SetProperty("list", VJSONValue(list.Get()));
					chain.SetObject(node.Get());
				}
				top->Push(std::move(chain));
			}
			// One element shared with a value that outlives the collection.
			VJSONValue kept = top->GetNth(7);
			top = nullptr;
			EXPECT_EQ(VJSONObject::GetInstanceCount(), objects + depth);
			EXPECT_EQ(Text(kept).substr(0, 8), "{\"next\":");
		}
		EXPECT_EQ(VJSONObject::GetInstanceCount(), objects);
		EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays);
	}
}

// A collection released gives back every reference its elements hold (texts' buffers,
// objects, collections), released alone, from inside other collections, and deeper than
// releases nest; kept values read the same after.
TEST(VJSONValue, ReleasingACollectionGivesBackWhatItsElementsHold)
{
	const sLONG objects = VJSONObject::GetInstanceCount();
	const sLONG arrays = VJSONArray::GetInstanceCount();
	for (int around : { 0, 1, 15, 16, 30 }) {
		SCOPED_TRACE(around);
		VString text("kept text");
		VRefPtr<VJSONObject> kept(VJSONObject::New(1), false);
		kept->SetProperty("k", VJSONValue(Real(1)));
		VRefPtr<VJSONArray> inner(new VJSONArray, false);
		inner->Push(VJSONValue(text));
		{
			VRefPtr<VJSONArray> list(new VJSONArray, false);
			for (int i = 0; i < 3; ++i) {
				list->Push(VJSONValue(text));
				list->Push(VJSONValue(kept.Get()));
				list->Push(VJSONValue(inner.Get()));
				list->Push(VJSONValue(Real(i)));
				list->Push(VJSONValue(VString::Printf("own %d", i)));
				list->Push(VJSONValue(VString()));
			}
			// The list inside that many collections, the outermost held here alone.
			VJSONValue holder(list.Get());
			list = nullptr;
			for (int d = 0; d < around; ++d) {
				VRefPtr<VJSONArray> level(new VJSONArray, false);
				level->Push(VJSONValue(Real(d)));
				level->Push(std::move(holder));
				holder.SetArray(level.Get());
			}
			EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 5);
			EXPECT_EQ(kept->GetRefCount(), 4);
			EXPECT_EQ(inner->GetRefCount(), 4);
		}
		EXPECT_EQ(VString::GetBufferRefCount(text.GetCPointer()), 2); // text and inner's element
		EXPECT_EQ(kept->GetRefCount(), 1);
		EXPECT_EQ(inner->GetRefCount(), 1);
		EXPECT_EQ(Text(VJSONValue(inner.Get())), "[\"kept text\"]");
		EXPECT_EQ(kept->GetProperty("k").GetNumber(), 1);
		EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays + 1);
	}
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects);
	EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays);
}

TEST(VJSONValue, StringTextOfEachType)
{
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	a->Push(VJSONValue(1.0));
	a->Push(VJSONValue("x"));
	struct Case {
		VJSONValue value;
		const char* text;
	} cases[] = {
		{ VJSONValue(JSON_null), "null" },
		{ VJSONValue(), "undefined" },
		{ VJSONValue(true), "true" },
		{ VJSONValue(false), "false" },
		{ VJSONValue(3.0), "3" },
		{ VJSONValue(-0.25), "-0.25" },
		{ VJSONValue(1e21), "1e+21" },
		{ VJSONValue("plain \"text\""), "plain \"text\"" },
		{ VJSONValue::MakeDate(VJSONValue::DateFromYMD(2020, 1, 31, 10, 5, 7, 9)), "2020-01-31T10:05:07.009Z" },
		{ VJSONValue(a.Get()), "[1,\"x\"]" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(c.value.GetString().ToUTF8(), c.text);
}

// Texts of every size, the largest handed over in the buffer they were written in (a few
// megabytes): each the same as the text put together piece by piece, and the writer used
// again after each.
TEST(VJSONValue, StringifiedTextsOfEverySize)
{
	for (int count : { 3, 20000, 300000 }) {
		SCOPED_TRACE(count);
		VRefPtr<VJSONArray> a(new VJSONArray, false);
		std::string expected = "[";
		for (int i = 0; i < count; ++i) {
			a->Push(VJSONValue(double(i)));
			a->Push(VJSONValue("ab"));
			expected += (i ? "," : "") + std::to_string(i) + ",\"ab\"";
		}
		expected += "]";
		for (int again = 0; again < 2; ++again)
			EXPECT_EQ(Text(VJSONValue(a.Get())), expected);
	}
}

TEST(VJSONValue, ISODatesReadAndWritten)
{
	struct Case {
		const char* text;
		bool valid;
		sLONG8 ms;
	} cases[] = {
		{ "1970-01-01T00:00:00.000Z", true, 0 },
		{ "2020-01-01", true, VJSONValue::DateFromYMD(2020, 1, 1) },
		{ "2020-02-29T23:59:59Z", true, VJSONValue::DateFromYMD(2020, 2, 29, 23, 59, 59) },
		{ "2020-01-01T01:00:00+01:00", true, VJSONValue::DateFromYMD(2020, 1, 1) },
		{ "2019-12-31T20:30:00.5-03:30", true, VJSONValue::DateFromYMD(2020, 1, 1, 0, 0, 0, 500) },
		{ "1969-12-31T23:59:59.999Z", true, -1 },
		{ "2021-02-29", false, 0 },
		{ "2020-13-01", false, 0 },
		{ "2020-01-01T24:00:00Z", false, 0 },
		{ "2020-01-01T10:00:00Zjunk", false, 0 },
		{ "2020-1-01", false, 0 },
		{ "hello world", false, 0 },
		{ "2020-01-01T10:00:00.Z", false, 0 },
	};
	for (const Case& c : cases) {
		sLONG8 ms = 12345;
		VString text(c.text);
		EXPECT_EQ(VJSONValue::ParseISODate(text.View(), ms), c.valid) << c.text;
		if (c.valid) {
			EXPECT_EQ(ms, c.ms) << c.text;
		}
	}
	// UTC text reads back to the same instant, before 1970 included.
	for (sLONG8 ms : { sLONG8(0), sLONG8(-1), sLONG8(1577836800123), sLONG8(-62135596800000) }) {
		VString text;
		VJSONValue::FormatISODate(ms, false, text);
		sLONG8 back = 0;
		ASSERT_TRUE(VJSONValue::ParseISODate(text.View(), back)) << text.ToUTF8();
		EXPECT_EQ(back, ms);
		// Local text carries its offset, so it reads back to the same instant as well.
		VJSONValue::FormatISODate(ms, true, text);
		ASSERT_TRUE(VJSONValue::ParseISODate(text.View(), back)) << text.ToUTF8();
		EXPECT_EQ(back, ms);
	}
	// The extremes a binary JSON date can carry format without overflowing, local or not.
	for (sLONG8 ms : { std::numeric_limits<sLONG8>::min(), std::numeric_limits<sLONG8>::max() }) {
		for (bool local : { false, true }) {
			VString text;
			VJSONValue::FormatISODate(ms, local, text);
			EXPECT_FALSE(text.IsEmpty());
		}
	}
	// The toolkit's time value holds the same instant.
	VTime time;
	ASSERT_TRUE(time.FromUTCTime(2020, 1, 31, 10, 5, 7, 9));
	VJSONValue fromTime;
	fromTime.SetTime(time);
	EXPECT_EQ(fromTime.GetDateMilliseconds(), VJSONValue::DateFromYMD(2020, 1, 31, 10, 5, 7, 9));
	VTime back;
	ASSERT_TRUE(fromTime.GetTime(back));
	EXPECT_EQ(back.GetStamp(), time.GetStamp());
	fromTime.SetTime(VTime());
	EXPECT_TRUE(fromTime.IsNull());
	EXPECT_FALSE(fromTime.GetTime(back));
	EXPECT_TRUE(back.IsNull());
	sLONG y, m, d;
	EXPECT_TRUE(VJSONValue::MakeDate(VJSONValue::DateFromYMD(2020, 1, 1, 23, 0)).GetDate(y, m, d));
	EXPECT_EQ(y * 10000 + m * 100 + d, 20200101);
	EXPECT_FALSE(VJSONValue(1.0).GetDate(y, m, d));
}

TEST(VJSONValue, CompareOrdersTypesThenValues)
{
	VCompareOptions options;
	VRefPtr<VJSONObject> o(new VJSONObject, false);
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	// Ascending, one per rank.
	std::vector<VJSONValue> ordered = { VJSONValue(), VJSONValue(JSON_null), VJSONValue(false), VJSONValue(true), VJSONValue(-5.0), VJSONValue(2.0), VJSONValue("apple"), VJSONValue("Banana"), VJSONValue::MakeDate(0), VJSONValue(o.Get()), VJSONValue(a.Get()) };
	for (size_t i = 0; i < ordered.size(); ++i) {
		for (size_t j = 0; j < ordered.size(); ++j) {
			CompareResult expected = i < j ? CR_SMALLER : (i > j ? CR_BIGGER : CR_EQUAL);
			EXPECT_EQ(ordered[i].CompareTo(ordered[j], options), expected) << i << " vs " << j;
		}
	}
	// Sorting a shuffled copy gives the order back (a strict weak order).
	std::vector<VJSONValue> shuffled(ordered.rbegin(), ordered.rend());
	std::sort(shuffled.begin(), shuffled.end(), [&](const VJSONValue& x, const VJSONValue& y) { return x.CompareTo(y, options) == CR_SMALLER; });
	for (size_t i = 0; i < ordered.size(); ++i)
		EXPECT_EQ(shuffled[i].CompareTo(ordered[i], options), CR_EQUAL);
}

TEST(VJSONValue, CompareOptionsForTexts)
{
	struct Case {
		const char* a;
		const char* b;
		bool diacritical;
		bool like;
		CompareResult expected;
	} cases[] = {
		{ "abc", "ABC", false, false, CR_EQUAL },
		{ "abc", "ABC", true, false, CR_SMALLER },
		{ "resume", "résumé", false, false, CR_EQUAL },
		{ "resume", "résumé", true, false, CR_SMALLER },
		{ "hello world", "hello@", false, true, CR_EQUAL },
		{ "hello world", "@WORLD", false, true, CR_EQUAL },
		{ "hello world", "@WORLD", true, true, CR_BIGGER },
		{ "hello world", "h@d", false, true, CR_EQUAL },
		{ "hello world", "hello@", false, false, CR_SMALLER }, // no pattern: '@' is a character
		{ "hello", "x@", false, true, CR_SMALLER },
	};
	for (const Case& c : cases) {
		VCompareOptions options;
		options.SetDiacritical(c.diacritical);
		options.SetLike(c.like);
		EXPECT_EQ(VJSONValue(c.a).CompareTo(VJSONValue(c.b), options), c.expected) << c.a << " / " << c.b;
	}
	VCompareOptions withEpsilon;
	withEpsilon.SetEpsilon(0.01);
	EXPECT_EQ(VJSONValue(1.0).CompareTo(VJSONValue(1.005), withEpsilon), CR_EQUAL);
	EXPECT_EQ(VJSONValue(1.0).CompareTo(VJSONValue(1.005), VCompareOptions()), CR_SMALLER);
}

// Texts sharing one buffer: the same length is the same text, a shorter one its prefix; a
// pattern compared with itself matches as any pattern does.
TEST(VJSONValue, TextsOfOneBufferCompareAsTheirUnits)
{
	VString text("abcdef");
	VJSONValue whole(text);
	VJSONValue again(text);
	VJSONValue prefix;
	prefix.AdoptString(text.RetainBuffer(), 3);
	ASSERT_EQ(whole.GetStringView().data(), prefix.GetStringView().data());
	VCompareOptions options;
	options.SetDiacritical(true);
	EXPECT_EQ(whole.CompareTo(again, options), CR_EQUAL);
	EXPECT_EQ(prefix.CompareTo(whole, options), CR_SMALLER);
	EXPECT_EQ(whole.CompareTo(prefix, options), CR_BIGGER);
	VString pattern("a@c");
	VCompareOptions like;
	like.SetLike(true);
	EXPECT_EQ(VJSONValue(pattern).CompareTo(VJSONValue(pattern), like), CR_EQUAL);
	EXPECT_EQ(VJSONValue(VString("abc")).CompareTo(VJSONValue(pattern), like), CR_EQUAL);
}

TEST(VJSONValue, DeepEqualIgnoresPropertyOrderButNotContent)
{
	VCompareOptions options;
	options.SetDiacritical(true);
	struct Case {
		const char* a;
		const char* b;
		bool equal;
	} cases[] = {
		{ R"({"a":1,"b":[1,2,{"c":"x"}]})", R"({"b":[1,2,{"c":"x"}],"a":1})", true },
		{ R"({"a":1})", R"({"a":1,"b":null})", false },
		{ R"({"a":1,"b":undefined})", R"({"a":1,"c":undefined})", false },
		{ R"([1,2,3])", R"([1,3,2])", false },
		{ R"({"a":"X"})", R"({"a":"x"})", false },
		{ R"([true])", R"([false])", false },
		{ R"([[]])", R"([{}])", false },
		{ R"({"d":"2020-01-01T00:00:00Z"})", R"({"d":"2020-01-01"})", true },
		{ R"(null)", R"(null)", true },
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Parse(c.a).DeepEqualTo(Parse(c.b), options), c.equal) << c.a << " / " << c.b;
		EXPECT_EQ(Parse(c.b).DeepEqualTo(Parse(c.a), options), c.equal) << c.b << " / " << c.a;
	}
	// Without diacritics texts compare as the collator says.
	EXPECT_TRUE(Parse(R"({"a":"X"})").DeepEqualTo(Parse(R"({"a":"x"})"), VCompareOptions()));
	// Class names count.
	VJSONValue x = Parse("{}"), y = Parse("{}");
	y.GetObject()->SetClassName("Person");
	EXPECT_FALSE(x.DeepEqualTo(y, options));
}

TEST(VJSONValue, DeepEqualOnSelfReferencingStructuresEnds)
{
	VCompareOptions options;
	VRefPtr<VJSONObject> a(new VJSONObject, false), b(new VJSONObject, false);
	a->SetProperty("n", VJSONValue(1.0));
	b->SetProperty("n", VJSONValue(1.0));
	a->SetProperty("self", VJSONValue(a.Get()));
	b->SetProperty("self", VJSONValue(b.Get()));
	EXPECT_TRUE(VJSONValue(a.Get()).DeepEqualTo(VJSONValue(b.Get()), options));
	b->SetProperty("n", VJSONValue(2.0));
	EXPECT_FALSE(VJSONValue(a.Get()).DeepEqualTo(VJSONValue(b.Get()), options));
	// Break the loops so the objects are freed.
	a->RemoveProperty("self");
	b->RemoveProperty("self");
}

TEST(VJSONObject, KeepsPropertyOrderAndReplacesInPlace)
{
	// Enough properties to use the name index too.
	for (int count : { 3, 40 }) {
		VRefPtr<VJSONObject> o(new VJSONObject, false);
		for (int i = count; i > 0; --i)
			o->SetProperty(VString::Printf("p%d", i), VJSONValue(Real(i)));
		o->SetProperty("p2", VJSONValue("two"));
		ASSERT_EQ(o->GetCount(), count);
		EXPECT_EQ(o->GetNameAt(count - 2), VString("p2"));
		EXPECT_EQ(o->GetProperty("p2").GetString(), VString("two"));
		EXPECT_TRUE(o->RemoveProperty("p3"));
		EXPECT_FALSE(o->RemoveProperty("p3"));
		EXPECT_TRUE(o->GetProperty("p3").IsUndefined());
		EXPECT_EQ(o->GetNameAt(count - 3), VString("p2")); // the rest closed up
		EXPECT_EQ(o->GetProperty("p1").GetNumber(), 1);
		EXPECT_TRUE(o->GetProperty("P1").IsUndefined()); // names are case sensitive
		sLONG status = 1;
		VString name;
		VJSONValue last = o->GetPropertyByIndex(count - 2, status, &name);
		EXPECT_EQ(status, 0);
		EXPECT_EQ(name, VString("p1"));
		status = 1;
		EXPECT_TRUE(o->GetPropertyByIndex(count - 1, status).IsUndefined());
		EXPECT_EQ(status, 1);
		EXPECT_TRUE(o->GetPropertyByIndex(-1, status).IsUndefined());
		EXPECT_EQ(status, 1);
	}
}

// Objects made in one block with room for their properties, of every room, and an object made
// plainly take the same edits: adds past the room, replaced duplicates, removals, clears, the
// name index of big objects; each step compared with a list of names and values kept apart, by
// names in order, lookups and JSON text; then clones.
TEST(VJSONObject, ObjectsMadeWithRoomBehaveAsAnyObject)
{
	const sLONG objects = VJSONObject::GetInstanceCount();
	for (VIndex room : { 0, 1, 3, 8, 64, 65 }) {
		SCOPED_TRACE(room);
		VRefPtr<VJSONObject> plain(new VJSONObject, false);
		VRefPtr<VJSONObject> made(VJSONObject::New(room), false);
		std::vector<std::pair<std::string, std::string>> model; // name, JSON text, in order
		std::mt19937 random(unsigned(room) + 7);
		for (int step = 0; step < 400; ++step) {
			const std::string name = "n" + std::to_string(random() % 20);
			const unsigned what = random() % 16;
			VJSONValue value;
			switch (what % 5) {
				case 0: value = VJSONValue(Real(step)); break;
				case 1: value = VJSONValue(VString::Printf("t%d", step)); break;
				case 2: value = VJSONValue(step % 2 == 0); break;
				case 3: value.SetObject(VRefPtr<VJSONObject>(VJSONObject::New(1), false).Get()); value.GetObject()->SetProperty("in", VJSONValue(Real(step))); break;
				default: value.SetArray(VRefPtr<VJSONArray>(new VJSONArray, false).Get()); value.GetArray()->Push(VJSONValue(name.c_str())); break;
			}
			auto inModel = std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == name; });
			if (what < 11) {
				if (inModel != model.end())
					inModel->second = Text(value);
				else
					model.emplace_back(name, Text(value));
				ASSERT_TRUE(plain->SetProperty(VString(name.c_str()), value));
				ASSERT_TRUE(made->SetProperty(VString(name.c_str()), std::move(value)));
			} else if (what < 15) {
				const bool had = inModel != model.end();
				if (had)
					model.erase(inModel);
				ASSERT_EQ(plain->RemoveProperty(VString(name.c_str())), had);
				ASSERT_EQ(made->RemoveProperty(VString(name.c_str())), had);
			} else if (step % 3 == 0) {
				model.clear();
				ASSERT_TRUE(plain->Clear());
				ASSERT_TRUE(made->Clear());
			}
			for (VJSONObject* o : { plain.Get(), made.Get() }) {
				ASSERT_EQ(size_t(o->GetCount()), model.size());
				for (size_t i = 0; i < model.size(); ++i) {
					ASSERT_EQ(o->GetNameAt(VIndex(i)).ToUTF8(), model[i].first) << step;
					ASSERT_EQ(Text(o->GetValueAt(VIndex(i))), model[i].second) << step;
					ASSERT_EQ(o->FindPropertyIndex(VString(model[i].first.c_str())), sLONG(i));
				}
			}
			ASSERT_EQ(made->FindPropertyIndex(VString("n20")), -1);
			ASSERT_EQ(Text(VJSONValue(made.Get())), Text(VJSONValue(plain.Get()))) << step;
		}
		VJSONCloner cloner;
		VJSONValue clone;
		ASSERT_EQ(cloner.CloneObject(made.Get(), clone), VE_OK);
		EXPECT_NE(clone.GetObject(), made.Get());
		EXPECT_EQ(Text(clone), Text(VJSONValue(plain.Get())));
		clone.GetObject()->SetProperty("n0", VJSONValue("changed"));
		EXPECT_NE(made->GetProperty("n0").GetString(), VString("changed"));
	}
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects);
}

// A name that holds the buffer of a property's name is that name only at the same length; a
// name's own text changed later gets a buffer of its own and leaves the property's as it was.
// Small objects (searched one by one) and big ones (the name index) alike.
TEST(VJSONObject, NamesSharingBuffersFindTheirOwnProperty)
{
	for (int others : { 0, 20 }) {
		SCOPED_TRACE(others);
		VRefPtr<VJSONObject> o(VJSONObject::New(2), false);
		for (int i = 0; i < others; ++i)
			o->SetProperty(VString::Printf("o%d", i), VJSONValue(Real(i)));
		VString stock("stock");
		ASSERT_TRUE(o->SetProperty(stock, VJSONValue(Real(1))));
		const sLONG at = o->FindPropertyIndex(stock);
		ASSERT_EQ(at, others);
		EXPECT_TRUE(o->GetNameAt(at).HoldsBufferOf(stock.GetCPointer())); // shared, not copied

		// The same buffer read shorter ("sto") and empty: other names.
		VString shorter;
		shorter.AssignBuffer(stock.GetCPointer(), 3);
		VString empty;
		empty.AssignBuffer(stock.GetCPointer(), 0);
		struct Case {
			const VString* name;
			sLONG found; // -1: none
		};
		const VString fresh("stock");
		const VString copy(stock);
		const VString other("stack");
		for (const Case& c : { Case{ &fresh, at }, Case{ &copy, at }, Case{ &shorter, -1 }, Case{ &empty, -1 }, Case{ &other, -1 } })
			EXPECT_EQ(o->FindPropertyIndex(*c.name), c.found) << c.name->ToUTF8();

		// Set by the shorter name: a property of its own; by the copy: the first one replaced.
		ASSERT_TRUE(o->SetProperty(shorter, VJSONValue(Real(2))));
		ASSERT_TRUE(o->SetProperty(copy, VJSONValue(Real(3))));
		ASSERT_TRUE(o->SetProperty(empty, VJSONValue(Real(4))));
		ASSERT_EQ(o->GetCount(), others + 3);
		EXPECT_EQ(o->GetNameAt(at + 1).ToUTF8(), "sto");
		EXPECT_EQ(o->GetNameAt(at + 2).ToUTF8(), "");
		EXPECT_EQ(o->GetProperty("stock").GetNumber(), 3);
		EXPECT_EQ(o->GetProperty("sto").GetNumber(), 2);
		EXPECT_EQ(o->GetProperty(VString()).GetNumber(), 4);

		// The name's source changed in place: the property keeps "stock".
		stock.SetUniChar(3, u'a');
		stock.AppendUniChar(u's');
		EXPECT_EQ(stock.ToUTF8(), "stacks");
		EXPECT_EQ(o->GetNameAt(at).ToUTF8(), "stock");
		EXPECT_EQ(o->FindPropertyIndex(stock), -1);
		EXPECT_EQ(o->FindPropertyIndex(fresh), at);
		ASSERT_TRUE(o->SetProperty(stock, VJSONValue(Real(5))));
		EXPECT_EQ(o->GetProperty("stock").GetNumber(), 3);
		EXPECT_EQ(o->GetProperty("stacks").GetNumber(), 5);

		// Names from parsed JSON set again through the names the object holds: replaced in place.
		VJSONValue parsed = Parse("{\"a\":1,\"ab\":2,\"b\":3}");
		VJSONObject* p = parsed.GetObject();
		ASSERT_NE(p, nullptr);
		for (VIndex i = 0; i < 3; ++i) {
			const VString name = p->GetNameAt(i);
			ASSERT_TRUE(p->SetProperty(name, VJSONValue(Real(10 + i))));
			VString prefix;
			prefix.AssignBuffer(name.GetCPointer(), 1);
			EXPECT_EQ(p->FindPropertyIndex(prefix), name.GetLength() == 1 ? sLONG(i) : 0) << name.ToUTF8();
		}
		EXPECT_EQ(Text(parsed), "{\"a\":10,\"ab\":11,\"b\":12}");
	}
}

// Names of one length told apart by one unit, at each place (the first, those read four at a
// time, the last four), among few properties: each finds its own, a third none.
TEST(VJSONObject, NamesOfOneLengthToldApartAtEachUnit)
{
	for (size_t length = 1; length <= 11; ++length) {
		for (size_t differs = 0; differs < length; ++differs) {
			SCOPED_TRACE(testing::Message() << length << " units, unit " << differs);
			std::u16string name(length, u'a');
			for (size_t i = 0; i < length; ++i)
				name[i] = char16_t(u'a' + i);
			std::u16string other = name;
			other[differs] = u'Z';
			std::u16string third = name;
			third[differs] = u'Y';
			VRefPtr<VJSONObject> o(VJSONObject::New(3), false);
			ASSERT_TRUE(o->SetProperty(VString(std::u16string_view(other)), VJSONValue(Real(1))));
			ASSERT_TRUE(o->SetProperty(VString(std::u16string_view(name)), VJSONValue(Real(2))));
			ASSERT_TRUE(o->SetProperty(VString(std::u16string_view(name.substr(0, length - 1) + u"!")), VJSONValue(Real(3))));
			EXPECT_EQ(o->FindPropertyIndex(std::u16string_view(other)), 0);
			EXPECT_EQ(o->FindPropertyIndex(std::u16string_view(name)), 1);
			EXPECT_EQ(o->FindPropertyIndex(std::u16string_view(third)), -1);
			EXPECT_EQ(o->FindPropertyIndex(std::u16string_view(name + u"k")), -1);
		}
	}
}

TEST(VJSONObject, TypedReadsAndWrites)
{
	VRefPtr<VJSONObject> o(new VJSONObject, false);
	o->SetPropertyFromDouble("pos", 3.9);
	o->SetPropertyFromDouble("neg", -3.9);
	o->SetPropertyFromDouble("big", 70000);
	o->SetPropertyFromDouble("huge", 1e300);
	o->SetPropertyAsString("text", "3");
	o->SetPropertyAsBool("flag", true);
	o->SetPropertyAsLong("long", -7);
	o->SetPropertyFromShort("short", -2);

	sLONG l = 99;
	EXPECT_TRUE(o->GetPropertyAsLong("pos", l));
	EXPECT_EQ(l, 3);
	EXPECT_TRUE(o->GetPropertyAsLong("neg", l));
	EXPECT_EQ(l, -3);
	EXPECT_TRUE(o->GetPropertyAsLong("huge", l)); // defined, whatever it is
	l = 99;
	EXPECT_FALSE(o->GetPropertyAsLong("text", l));
	EXPECT_EQ(l, 99);
	EXPECT_FALSE(o->GetPropertyAsLong("missing", l));
	sWORD w = 0;
	EXPECT_TRUE(o->GetPropertyAsShort("big", w));
	EXPECT_EQ(w, 4464);
	EXPECT_TRUE(o->GetShortProperty("short", w));
	EXPECT_EQ(w, -2);
	SmallReal f = 0;
	EXPECT_TRUE(o->GetPropertyAsFloat("long", f));
	EXPECT_EQ(f, -7.0f);
	VString s;
	EXPECT_TRUE(o->GetPropertyAsString("text", s));
	EXPECT_EQ(s, VString("3"));
	EXPECT_FALSE(o->GetPropertyAsString("pos", s));
	bool b = false;
	EXPECT_TRUE(o->GetPropertyAsBool("flag", b));
	EXPECT_TRUE(b);
	EXPECT_FALSE(o->GetPropertyAsBool("text", b));
}

TEST(VJSONObject, Paths)
{
	VRefPtr<VJSONObject> o(new VJSONObject, false);
	EXPECT_TRUE(o->SetPropertyWithPath("a.b.c", VJSONValue(1.0)));
	EXPECT_EQ(o->GetPropertyWithPath("a.b.c").GetNumber(), 1);
	EXPECT_TRUE(o->GetPropertyWithPath("a.b").IsObject());
	EXPECT_TRUE(o->GetPropertyWithPath("a.x.c").IsUndefined());
	EXPECT_TRUE(o->GetPropertyWithPath("a.b.c.d").IsUndefined());
	// A step holding something other than an object is not replaced.
	EXPECT_FALSE(o->SetPropertyWithPath("a.b.c.d", VJSONValue(2.0)));
	EXPECT_EQ(o->GetPropertyWithPath("a.b.c").GetNumber(), 1);
	EXPECT_FALSE(o->SetPropertyWithPath("a..c", VJSONValue(2.0)));
	EXPECT_FALSE(o->SetPropertyWithPath("", VJSONValue(2.0)));
	EXPECT_TRUE(o->SetPropertyWithPath("single", VJSONValue(3.0)));
	EXPECT_EQ(o->GetProperty("single").GetNumber(), 3);
	EXPECT_TRUE(o->GetPropertyWithPath("").IsUndefined());
	EXPECT_TRUE(o->GetPropertyWithPath("a.").IsUndefined());
}

namespace {

// Answers "made" with a fresh object of its own each time: held by nothing but the answer.
class MakingImpl : public IJSONObject {
public:
	JSONImplStatus IJSON_GetProperty(const VJSONObject&, const VString& inName, VJSONValue& outValue) const override
	{
		if (inName != VString("made"))
			return JSON_IMPL_DEFAULT;
		VRefPtr<VJSONObject> made(new VJSONObject, false);
		auto* innerImpl = new MakingImpl;
		VRefPtr<VJSONObject> inner(new VJSONObject(innerImpl), false);
		innerImpl->Release();
		made->SetProperty("inner", VJSONValue(inner.Get()));
		made->SetProperty("n", VJSONValue(7.0));
		outValue.SetObject(made.Get());
		return JSON_IMPL_OK;
	}
};

} // namespace

// Paths through objects an implementation makes on demand: each step's object lives while
// the next step reads it.
TEST(VJSONObject, PathsThroughImplementations)
{
	const sLONG before = VJSONObject::GetInstanceCount();
	{
		auto* impl = new MakingImpl;
		VRefPtr<VJSONObject> o(new VJSONObject(impl), false);
		impl->Release();
		o->SetProperty("own", VJSONValue(1.0));
		EXPECT_EQ(o->GetPropertyWithPath("made.n").GetNumber(), 7);
		EXPECT_EQ(o->GetPropertyWithPath("made.inner.made.n").GetNumber(), 7);
		EXPECT_TRUE(o->GetPropertyWithPath("made.inner.made").IsObject());
		EXPECT_TRUE(o->GetPropertyWithPath("made.missing.n").IsUndefined());
		EXPECT_EQ(o->GetPropertyWithPath("own").GetNumber(), 1);
		EXPECT_TRUE(o->GetPropertyWithPath("own.x").IsUndefined());
	}
	EXPECT_EQ(VJSONObject::GetInstanceCount(), before) << "every object made on the way is released";
}

TEST(VJSONObject, SetPropertiesLastValueWinsAndStampsAdvance)
{
	VRefPtr<VJSONObject> o(new VJSONObject, false);
	o->SetProperties({ { "A", VJSONValue(1.0) }, { "B", VJSONValue(0.0) }, { "A", VJSONValue(2.0) } });
	EXPECT_EQ(o->GetCount(), 2);
	EXPECT_EQ(o->GetProperty("A").GetNumber(), 2);
	uLONG s1 = o->GetPropertyStamp("A");
	EXPECT_NE(s1, 0u);
	o->TouchPropertyStamp("A");
	uLONG s2 = o->GetPropertyStamp("A");
	EXPECT_GT(s2, s1);
	o->SetProperty("A", VJSONValue(3.0));
	EXPECT_GT(o->GetPropertyStamp("A"), s2);
	EXPECT_EQ(o->GetPropertyStamp("missing"), 0u);
}

TEST(VJSONObject, ClassNames)
{
	VRefPtr<VJSONObject> o(new VJSONObject, false);
	EXPECT_EQ(o->getClassName(), VString("Object"));
	EXPECT_TRUE(o->TypeOf("Object"));
	EXPECT_FALSE(o->TypeOf("Person"));
	o->SetClassName("Person");
	EXPECT_EQ(o->getClassName(), VString("Person"));
	EXPECT_TRUE(o->TypeOf("Person"));
	EXPECT_TRUE(o->TypeOf("Object"));
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	EXPECT_EQ(a->getClassName(), VString("Collection"));
	EXPECT_TRUE(a->TypeOf("Collection"));
	EXPECT_FALSE(a->TypeOf("Object"));
}

// A class name, a name index and a shared group are kept apart from the properties: each comes
// and goes with the others and with properties crossing the room and the index's threshold,
// on objects of every room.
TEST(VJSONObject, ClassNamesIndexesAndGroupsComeAndGoWithProperties)
{
	const sLONG objects = VJSONObject::GetInstanceCount();
	for (VIndex room : { 0, 2, 64 }) {
		SCOPED_TRACE(room);
		VRefPtr<VJSONObject> o(VJSONObject::New(room), false);
		o->SetClassName(VString());
		EXPECT_EQ(o->getClassName(), VString("Object"));
		for (int i = 0; i < 30; ++i)
			ASSERT_TRUE(o->SetProperty(VString::Printf("p%d", i), VJSONValue(Real(i))));
		o->SetClassName("Order");
		for (int i = 29; i >= 2; --i)
			ASSERT_TRUE(o->RemoveProperty(VString::Printf("p%d", i)));
		EXPECT_EQ(o->getClassName(), VString("Order"));
		EXPECT_EQ(o->FindPropertyIndex(VString("p1")), 1);
		EXPECT_EQ(o->FindPropertyIndex(VString("p2")), -1);
		for (int i = 0; i < 20; ++i)
			ASSERT_TRUE(o->SetProperty(VString::Printf("q%d", i), VJSONValue(VString::Printf("v%d", i))));
		EXPECT_EQ(o->FindPropertyIndex(VString("q19")), 21);
		EXPECT_EQ(o->GetProperty(VString("q7")).GetString(), VString("v7"));
		EXPECT_FALSE(o->IsShared());
		o->SetStorage(nullptr);
		EXPECT_FALSE(o->IsShared());

		VJSONCloner cloner;
		VJSONValue clone;
		ASSERT_EQ(cloner.CloneObject(o.Get(), clone), VE_OK);
		EXPECT_EQ(clone.GetObject()->GetOwnClassName(), VString("Order"));
		EXPECT_EQ(Text(clone), Text(VJSONValue(o.Get())));

		ASSERT_TRUE(o->Clear());
		EXPECT_EQ(o->getClassName(), VString("Order")) << "a class name outlives the properties";
		ASSERT_TRUE(o->SetProperty(VString("p0"), VJSONValue(Real(5))));
		EXPECT_EQ(o->FindPropertyIndex(VString("p0")), 0);
		o->SetClassName(VString());
		EXPECT_EQ(o->getClassName(), VString("Object"));
		EXPECT_EQ(o->GetOwnClassName(), VString());
	}
	// A shared object with a class name and a name index: the group still rules every change.
	VRefPtr<VJSONObject> shared(VJSONObject::NewShared(), false);
	shared->SetClassName("Stock");
	EXPECT_FALSE(shared->SetProperty(VString("a"), VJSONValue(Real(1)))) << "outside Use";
	shared->Use();
	for (int i = 0; i < 15; ++i)
		ASSERT_TRUE(shared->SetProperty(VString::Printf("s%d", i), VJSONValue(Real(i))));
	VRefPtr<VJSONObject> plain(VJSONObject::New(2), false);
	EXPECT_FALSE(shared->SetProperty(VString("plain"), VJSONValue(plain.Get())));
	EXPECT_TRUE(shared->EndUse());
	EXPECT_FALSE(shared->SetProperty(VString("s0"), VJSONValue(Real(9))));
	EXPECT_TRUE(shared->IsShared());
	EXPECT_EQ(shared->getClassName(), VString("Stock"));
	EXPECT_EQ(shared->FindPropertyIndex(VString("s14")), 14);
	EXPECT_EQ(shared->GetProperty(VString("s0")).GetNumber(), 0);
	shared = nullptr;
	plain = nullptr;
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objects);
}

namespace {

// A native object: "name" comes from code, the rest from the object's own properties.
class NamedImpl : public IJSONObject {
public:
	JSONImplStatus IJSON_GetProperty(const VJSONObject&, const VString& inName, VJSONValue& outValue) const override
	{
		if (inName != VString("name"))
			return JSON_IMPL_DEFAULT;
		outValue.SetString("native");
		return JSON_IMPL_OK;
	}
	JSONImplStatus IJSON_SetProperty(VJSONObject&, const VString& inName, const VJSONValue&, VError& outError) override
	{
		if (inName != VString("name"))
			return JSON_IMPL_DEFAULT;
		outError = VE_INVALID_PARAMETER;
		return JSON_IMPL_ERROR;
	}
	bool IJSON_IsEmpty(const VJSONObject&) const override { return false; }
	void IJSON_GetPropertyNames(const VJSONObject&, std::vector<VString>& outNames) const override { outNames.push_back("name"); }
	bool IJSON_GetDescription(const VJSONObject&, VString& outDescription) const override
	{
		outDescription = "<<Native>>";
		return true;
	}
	VString IJSON_GetClassName(const VJSONObject&) const override { return "Function"; }
};

} // namespace

TEST(VJSONObject, NativeImplementationProvidesProperties)
{
	VRefPtr<IJSONObject> impl(new NamedImpl, false);
	VRefPtr<VJSONObject> o(new VJSONObject(impl.Get()), false);
	EXPECT_FALSE(o->IsEmpty());
	EXPECT_EQ(o->GetProperty("name").GetString(), VString("native"));
	EXPECT_FALSE(o->SetProperty("name", VJSONValue("other")));
	EXPECT_TRUE(o->SetProperty("extra", VJSONValue(1.0)));
	EXPECT_EQ(o->getClassName(), VString("Function"));
	VString description;
	o->GetDescription(description);
	EXPECT_EQ(description, VString("<<Native>>"));
	std::vector<std::string> seen;
	for (VJSONPropertyConstIterator it(o.Get()); it.IsValid(); it.Next())
		seen.push_back(it.GetName().ToUTF8() + "=" + it.GetValue().GetString().ToUTF8());
	EXPECT_EQ(seen, (std::vector<std::string>{ "name=native", "extra=1" }));
	EXPECT_EQ(Text(VJSONValue(o.Get())), R"({"name":"native","extra":1})");
}

// An element moved in: at the end it is appended, past it the collection grows with nulls, over
// a value that holds it the old value lives until the new one is in place; a shared collection
// outside Use refuses it, unchanged.
TEST(VJSONArray, ElementsMovedIn)
{
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	EXPECT_TRUE(a->SetNth(0, VJSONValue("a")));
	EXPECT_TRUE(a->SetNth(1, VJSONValue(2.0)));
	EXPECT_TRUE(a->SetNth(3, VJSONValue(true)));
	EXPECT_EQ(Text(VJSONValue(a.Get())), R"(["a",2,null,true])");
	{
		VRefPtr<VJSONObject> o(new VJSONObject, false);
		o->SetProperty("inner", VJSONValue("kept"));
		EXPECT_TRUE(a->SetNth(2, VJSONValue(o.Get())));
	}
	VJSONValue inner = a->GetNth(2).GetObject()->GetProperty("inner");
	EXPECT_TRUE(a->SetNth(2, std::move(inner))); // the object that held it goes
	EXPECT_EQ(Text(VJSONValue(a.Get())), R"(["a",2,"kept",true])");
	VRefPtr<VJSONArray> shared(VJSONArray::NewShared(), false);
	EXPECT_FALSE(shared->SetNth(0, VJSONValue(1.0)));
	EXPECT_EQ(shared->GetCount(), 0u);
	EXPECT_FALSE(a->SetNth(VJSONArray::kMaxCount, VJSONValue(1.0)));
	EXPECT_EQ(a->GetCount(), 4u);
}

// A collection's class name and shared group are kept apart from its elements: a class name
// alone admits every value, a group still rules every change.
TEST(VJSONArray, ClassNamesAndGroupsComeAndGo)
{
	const sLONG arrays = VJSONArray::GetInstanceCount();
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	a->SetClassName(VString());
	EXPECT_EQ(a->getClassName(), VString("Collection"));
	a->SetClassName("Lines");
	EXPECT_EQ(a->getClassName(), VString("Lines"));
	EXPECT_TRUE(a->TypeOf("Lines"));
	VRefPtr<VJSONObject> plain(VJSONObject::New(1), false);
	EXPECT_TRUE(a->Push(VJSONValue(plain.Get())));
	EXPECT_TRUE(a->Insert(0, VJSONValue(Real(1))));
	EXPECT_TRUE(a->SetNth(3, VJSONValue("t")));
	EXPECT_TRUE(a->IsWritable());
	a->SetStorage(nullptr);
	EXPECT_FALSE(a->IsShared());
	VJSONCloner cloner;
	VJSONValue clone;
	ASSERT_EQ(cloner.CloneArray(a.Get(), clone), VE_OK);
	EXPECT_EQ(clone.GetArray()->GetOwnClassName(), VString("Lines"));
	EXPECT_EQ(Text(clone), Text(VJSONValue(a.Get())));
	a->SetClassName(VString());
	EXPECT_EQ(a->getClassName(), VString("Collection"));
	EXPECT_EQ(a->GetOwnClassName(), VString());

	VRefPtr<VJSONArray> shared(VJSONArray::NewShared(), false);
	shared->SetClassName("Queue");
	EXPECT_FALSE(shared->Push(VJSONValue(Real(1)))) << "outside Use";
	shared->Use();
	EXPECT_TRUE(shared->Push(VJSONValue(Real(1))));
	EXPECT_FALSE(shared->Push(VJSONValue(plain.Get()))) << "a plain object in a shared collection";
	EXPECT_TRUE(shared->EndUse());
	EXPECT_TRUE(shared->IsShared());
	EXPECT_EQ(shared->getClassName(), VString("Queue"));
	EXPECT_EQ(shared->GetCount(), 1u);
	shared = nullptr;
	a = nullptr;
	clone.SetNull();
	EXPECT_EQ(VJSONArray::GetInstanceCount(), arrays);
}

TEST(VJSONArray, ResizeInsertRemove)
{
	VRefPtr<VJSONArray> a(new VJSONArray, false);
	EXPECT_TRUE(a->Resize(3));
	EXPECT_TRUE(a->GetNth(2).IsNull());
	EXPECT_TRUE(a->GetNth(3).IsUndefined()); // past the end
	EXPECT_TRUE(a->Resize(5, JSON_undefined));
	EXPECT_TRUE(a->GetNth(4).IsUndefined());
	EXPECT_EQ(a->GetCount(), 5u);
	// A negative size handed over as unsigned is refused, not allocated.
	EXPECT_FALSE(a->Resize(VSize(-1)));
	EXPECT_FALSE(a->Resize(VSize(sLONG(-3))));
	EXPECT_EQ(a->GetCount(), 5u);
	EXPECT_TRUE(a->SetNth(7, VJSONValue(7.0))); // grows with nulls
	EXPECT_EQ(a->GetCount(), 8u);
	EXPECT_TRUE(a->GetNth(6).IsNull());
	a->Insert(0, VJSONValue("first"));
	a->Insert(100, VJSONValue("last"));
	EXPECT_EQ(a->GetNth(0).GetString(), VString("first"));
	EXPECT_EQ(a->GetNth(9).GetString(), VString("last"));
	a->Remove(1, 7);
	EXPECT_EQ(Text(VJSONValue(a.Get())), R"(["first",7,"last"])");
	a->Remove(2, 100);
	a->Remove(5, 1);
	EXPECT_EQ(a->GetCount(), 2u);
	EXPECT_TRUE(a->Resize(1));
	EXPECT_EQ(Text(VJSONValue(a.Get())), R"(["first"])");
}

// Random inserts and removes of every kind of value, a few or many at a time, at the front, the
// middle and the end, against a model: each value in its place once, texts and objects released
// exactly when the array lets them go, an element inserted again beside itself.
TEST(VJSONArray, InsertsAndRemovesKeepEachValueOnce)
{
	const sLONG objectsBefore = VJSONObject::GetInstanceCount();
	std::mt19937 random(64);
	std::vector<std::string> model;
	{
		VRefPtr<VJSONArray> a(new VJSONArray, false);
		int made = 0;
		for (int step = 0; step < 3000; ++step) {
			const size_t size = model.size();
			const int action = std::uniform_int_distribution<int>(0, 9)(random);
			const size_t at = std::uniform_int_distribution<size_t>(0, size + 1)(random);
			if (action < 5 || size == 0) {
				VJSONValue value;
				std::string text;
				switch (++made % 4) {
					case 0: text = "t" + std::to_string(made); value.SetString(VString(text.c_str())); break;
					case 1: text = std::to_string(made); value = VJSONValue(sLONG(made)); break;
					case 2: {
						VRefPtr<VJSONObject> o(new VJSONObject, false);
						text = "{\"k\":" + std::to_string(made) + "}";
						o->SetProperty("k", VJSONValue(sLONG(made)));
						value = VJSONValue(o.Get());
						break;
					}
					default: text = "null"; value.SetNull(); break;
				}
				ASSERT_TRUE(a->Insert(at, value));
				model.insert(model.begin() + std::ptrdiff_t(std::min(at, size)), text.front() == 't' ? "\"" + text + "\"" : text);
			} else if (action < 7) {
				// An element inserted again: the copy shares it, the array stays sound.
				const size_t from = at % size;
				ASSERT_TRUE(a->Insert(at, a->GetNth(from)));
				model.insert(model.begin() + std::ptrdiff_t(std::min(at, size)), model[from]);
			} else {
				const size_t count = action == 9 ? std::uniform_int_distribution<size_t>(1, 30)(random) : std::uniform_int_distribution<size_t>(1, 3)(random);
				ASSERT_TRUE(a->Remove(at, count));
				if (at < size)
					model.erase(model.begin() + std::ptrdiff_t(at), model.begin() + std::ptrdiff_t(std::min(size, at + count)));
			}
			if (step % 100 == 0 || step == 2999) {
				std::string expected = "[";
				for (size_t i = 0; i < model.size(); ++i)
					expected += (i ? "," : "") + model[i];
				ASSERT_EQ(Text(VJSONValue(a.Get())), expected + "]") << step;
			}
		}
		EXPECT_GT(VJSONObject::GetInstanceCount(), objectsBefore);
		ASSERT_TRUE(a->Remove(0, a->GetCount()));
		EXPECT_EQ(a->GetCount(), 0u);
		EXPECT_EQ(VJSONObject::GetInstanceCount(), objectsBefore);
	}
	EXPECT_EQ(VJSONObject::GetInstanceCount(), objectsBefore);
}
