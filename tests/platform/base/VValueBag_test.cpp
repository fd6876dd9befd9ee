#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/base/VUUID.h"
#include "platform/base/VValueBag.h"

#include "ValueTestStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace ulmo;
using ulmo::testing::UnsizedVectorStream;
using ulmo::testing::VectorStream;

namespace {

VRefPtr<VValueBag> NewBag()
{
	return VRefPtr<VValueBag>::Make();
}

// A copy of inSource, or a new bag read from inSource's stream form (inWritten); null when
// the read fails.
VRefPtr<VValueBag> CopiedOrRead(const VValueBag& inSource, const std::vector<uBYTE>& inWritten, bool inCopied)
{
	auto bag = NewBag();
	if (inCopied) {
		*bag = inSource;
		return bag;
	}
	VectorStream in(inWritten);
	if (in.OpenReading() != VE_OK || bag->ReadFromStream(&in) != VE_OK)
		return {};
	return bag;
}

// The three ways bags are read: a stream that knows its size, one that does not, and the
// memory stream whose bytes are read in place (the bytes must outlive it).
enum class ReadRoad { kSized, kUnsized, kMemory };
constexpr ReadRoad kReadRoads[] = { ReadRoad::kSized, ReadRoad::kUnsized, ReadRoad::kMemory };

std::unique_ptr<VStream> NewReadingStream(ReadRoad inRoad, const std::vector<uBYTE>& inBytes)
{
	switch (inRoad) {
		case ReadRoad::kSized: return std::make_unique<VectorStream>(inBytes);
		case ReadRoad::kUnsized: return std::make_unique<UnsizedVectorStream>(inBytes);
		case ReadRoad::kMemory: break;
	}
	return std::make_unique<VConstPtrStream>(inBytes.data(), inBytes.size());
}

// Same attributes (compared as text, or also by kind) and the same elements, in order.
::testing::AssertionResult SameBag(const VValueBag& a, const VValueBag& b, bool inKinds, const std::string& inWhere = "/")
{
	if (a.GetAttributesCount() != b.GetAttributesCount())
		return ::testing::AssertionFailure() << inWhere << ": " << a.GetAttributesCount() << " attributes against " << b.GetAttributesCount();
	for (VIndex i = 1; i <= a.GetAttributesCount(); ++i) {
		VString name;
		const VValueSingle* va = a.GetNthAttribute(i, &name);
		const VValueSingle* vb = b.GetAttribute(name);
		if (!vb)
			return ::testing::AssertionFailure() << inWhere << ": no attribute " << name.ToUTF8();
		VString ta, tb;
		va->GetString(ta);
		vb->GetString(tb);
		if (ta != tb)
			return ::testing::AssertionFailure() << inWhere << name.ToUTF8() << ": \"" << ta.ToUTF8() << "\" against \"" << tb.ToUTF8() << "\"";
		if (inKinds && va->GetValueKind() != vb->GetValueKind())
			return ::testing::AssertionFailure() << inWhere << name.ToUTF8() << ": kind " << va->GetValueKind() << " against " << vb->GetValueKind();
	}
	if (a.GetElementNamesCount() != b.GetElementNamesCount())
		return ::testing::AssertionFailure() << inWhere << ": element names differ in number";
	for (VIndex n = 1; n <= a.GetElementNamesCount(); ++n) {
		VString na, nb;
		const VBagArray* ea = a.GetNthElementName(n, &na);
		const VBagArray* eb = b.GetNthElementName(n, &nb);
		if (na != nb || ea->GetCount() != eb->GetCount())
			return ::testing::AssertionFailure() << inWhere << ": elements " << na.ToUTF8() << " against " << nb.ToUTF8();
		for (VIndex i = 1; i <= ea->GetCount(); ++i) {
			auto r = SameBag(*ea->GetNth(i), *eb->GetNth(i), inKinds, inWhere + na.ToUTF8() + "[" + std::to_string(i) + "]/");
			if (!r)
				return r;
		}
	}
	return ::testing::AssertionSuccess();
}

// A bag with every kind of value, elements under two names and a nested level.
VRefPtr<VValueBag> SampleBag()
{
	auto bag = NewBag();
	bag->SetBool("flag", true);
	bag->SetByte("byte", -3);
	bag->SetWord("word", 0x1234);
	bag->SetLong("long", -123456);
	bag->SetLong8("long8", 1LL << 40);
	bag->SetReal("real", 0.125);
	bag->SetString("text", VString("quote \" amp & lt < gt > apos ' tab\t nl\n cr\r \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"));
	VTime t;
	t.FromUTCTime(2024, 2, 29, 12, 34, 56, 789);
	bag->SetTime("time", t);
	bag->SetDuration("duration", VDuration(90061001));
	VUUID u;
	u.FromString(VString("0123456789ABCDEF0123456789ABCDEF"));
	bag->SetVUUID("uuid", u);
	VValueBag* table = bag->AddNewElement("table");
	table->SetString("name", VString("People"));
	table->AddNewElement("field")->SetString("name", VString("first"));
	table->AddNewElement("field")->SetString("name", VString("last"));
	bag->AddNewElement("table")->SetString("name", VString("Cities"));
	bag->AddNewElement("comment")->SetCData(VString("some <text> & more"));
	return bag;
}

} // namespace

// --- Paths

TEST(VValueBag, PathKeys)
{
	struct Case {
		const char* path;
		std::vector<std::string> keys;
	};
	const Case cases[] = {
		{ "com.qz/database/cache", { "com.qz", "database", "cache" } },
		{ "/a//b/", { "a", "b" } },
		{ "single", { "single" } },
		{ "", {} },
	};
	for (const Case& c : cases) {
		VValueBag::StKeyPath keys;
		keys.emplace_back("stale");
		VValueBag::GetKeysFromUTF8PathNoCopy(c.path, keys);
		ASSERT_EQ(keys.size(), c.keys.size()) << c.path;
		for (size_t i = 0; i < keys.size(); ++i)
			EXPECT_EQ(keys[i].GetKey(), c.keys[i]) << c.path;
	}
}

TEST(VValueBag, ElementsByPath)
{
	auto bag = NewBag();
	VValueBag::StKeyPath path;
	VValueBag::GetKeysFromUTF8PathNoCopy("com.qz/database/cache", path);
	EXPECT_EQ(bag->GetUniqueElementByPath(path), nullptr);

	VValueBag* cache = bag->GetElementByPathAndCreateIfDontExists(path);
	ASSERT_NE(cache, nullptr);
	cache->SetLong("size", 100);
	// Found again, not made twice.
	EXPECT_EQ(bag->GetElementByPathAndCreateIfDontExists(path), cache);
	EXPECT_EQ(bag->GetUniqueElementByPath(path), cache);
	EXPECT_EQ(bag->GetUniqueElementByPath(VString("com.qz/database/cache")), cache);
	EXPECT_EQ(bag->GetElementsCount("com.qz"), 1);

	// A step with two elements is not unique: neither finds nor makes.
	bag->GetUniqueElement("com.qz")->AddNewElement("database");
	EXPECT_EQ(bag->GetUniqueElementByPath(path), nullptr);
	EXPECT_EQ(bag->GetElementByPathAndCreateIfDontExists(path), nullptr);
	EXPECT_EQ(bag->GetUniqueElement("com.qz")->GetElementsCount("database"), 2);
}

// --- Attributes

TEST(VValueBag, TypedReadersConvertAndKeepDefaults)
{
	auto bag = NewBag();
	bag->SetLong("big", 70000);
	bag->SetString("number", VString("12"));
	bag->SetString("yes", VString("true"));
	bag->SetBool("flag", true);
	bag->SetReal("real", 2.75);

	sWORD w = 0;
	EXPECT_TRUE(bag->GetWord("big", w));
	EXPECT_EQ(w, 4464); // the low 16 bits
	sLONG l = -1;
	EXPECT_TRUE(bag->GetLong("number", l));
	EXPECT_EQ(l, 12);
	bool b = false;
	EXPECT_TRUE(bag->GetBool("yes", b));
	EXPECT_TRUE(b);
	VString s;
	EXPECT_TRUE(bag->GetString("flag", s));
	EXPECT_EQ(s, "true");
	EXPECT_TRUE(bag->GetLong("real", l));
	EXPECT_EQ(l, 2);

	// Absent: outputs untouched, defaults returned.
	l = 77;
	EXPECT_FALSE(bag->GetLong("missing", l));
	EXPECT_EQ(l, 77);
	s = "kept";
	EXPECT_FALSE(bag->GetString("missing", s));
	EXPECT_EQ(s, "kept");
	EXPECT_EQ(bag->GetLongOrDefault("missing", 5), 5);
	EXPECT_EQ(bag->GetLongOrDefault("big", 5), 70000);
	EXPECT_TRUE(bag->GetBoolOrDefault("missing", true));
	EXPECT_FALSE(bag->GetBoolOrDefault("yes", false) == false);
	EXPECT_EQ(bag->GetRealOrDefault("missing", 1.5), 1.5);
	EXPECT_EQ(bag->GetLong8OrDefault("big", 0), 70000);
	EXPECT_EQ(bag->GetStringOrDefault("missing", VString("dflt")), "dflt");
	EXPECT_EQ(bag->GetStringOrDefault("number", VString("dflt")), "12");

	// Into a value of another kind.
	VTime t;
	bag->SetString("when", VString("2024-01-02T03:04:05Z"));
	EXPECT_TRUE(bag->GetTime("when", t));
	EXPECT_EQ(t.GetDay(), 2);
}

TEST(VValueBag, SetReplaceRemoveKeepOrder)
{
	auto bag = NewBag();
	bag->SetLong("a", 1);
	bag->SetLong("b", 2);
	bag->SetLong("c", 3);
	VLong source(5);
	bag->SetAttribute("s", source);
	source.Set(6); // the bag keeps its own copy
	EXPECT_EQ(bag->GetLongOrDefault("s", 0), 5);
	bag->RemoveAttribute("s");
	bag->SetString("b", VString("two")); // replaced in place, whatever the kind
	EXPECT_EQ(bag->GetAttributesCount(), 3);
	VString name;
	EXPECT_EQ(bag->GetNthAttribute(2, &name)->GetValueKind(), VK_STRING);
	EXPECT_EQ(name, "b");
	EXPECT_TRUE(bag->ReplaceAttribute("c", VLong(30)));
	EXPECT_FALSE(bag->ReplaceAttribute("d", VLong(4)));
	EXPECT_FALSE(bag->AttributeExists("d"));
	bag->RemoveAttribute("a");
	EXPECT_EQ(bag->GetAttributesCount(), 2);
	bag->GetNthAttribute(1, &name);
	EXPECT_EQ(name, "b");
	EXPECT_EQ(bag->GetNthAttribute(3, &name), nullptr);
	EXPECT_EQ(bag->GetLongOrDefault("c", 0), 30);
}

// A name's hash is the same made at compile time, from a text or from a stream's bytes, for
// every length the word steps treat apart; names that differ in one byte anywhere differ in
// hash, and short names spread over the low bits the tables and the reader's filter take.
TEST(VValueBag, NameHashesAgreeAndSpread)
{
	static_assert(StPackedDictionaryKey::HashOf("FontName") != StPackedDictionaryKey::HashOf("FontNamf"));
	constexpr uLONG compiled = StPackedDictionaryKey::HashOf("SelectedIconID");
	EXPECT_EQ(compiled, StPackedDictionaryKey(VString("SelectedIconID")).GetHashCode());
	const std::string text = "abcdefghijklmnopqrstuvwxyz0123456789";
	for (size_t length = 0; length <= 33; ++length) {
		SCOPED_TRACE(length);
		const std::string name = text.substr(0, length);
		const uLONG hash = StPackedDictionaryKey(name).GetHashCode();
		EXPECT_EQ(hash, StPackedDictionaryKey(VString(name.c_str())).GetHashCode());
		EXPECT_EQ(hash, StPackedDictionaryKey::HashOf(std::string_view(name)));
		for (size_t at = 0; at < length; ++at) {
			std::string other = name;
			other[at] = char(other[at] ^ 0x20);
			EXPECT_NE(StPackedDictionaryKey::HashOf(other), hash) << "byte " << at;
		}
		if (length > 0) {
			EXPECT_NE(StPackedDictionaryKey::HashOf(name + '\0'), hash) << "a longer name with a zero byte";
		}
	}
	std::vector<int> low(64);
	for (int i = 0; i < 640; ++i)
		++low[StPackedDictionaryKey(("n" + std::to_string(i)).c_str()).GetHashCode() & 63];
	for (size_t slot = 0; slot < low.size(); ++slot)
		EXPECT_GT(low[slot], 0) << "low bits " << slot << " never taken";
}

// Walking the attributes gives each name as kept, its hash as a key's, and the value.
TEST(VValueBag, AttributesWalkedWithTheirNamesAndHashes)
{
	auto bag = NewBag();
	bag->SetLong("FontSize", 12);
	bag->SetString("a rather long attribute name past the in-place room", VString("x"));
	bag->SetLong("FontSize", 14); // replaced in place: still first
	ASSERT_EQ(bag->GetAttributesCount(), 2);
	std::string_view name;
	uLONG hash = 0;
	const VValueSingle* value = bag->GetNthAttributeNamed(1, name, hash);
	ASSERT_NE(value, nullptr);
	EXPECT_EQ(name, "FontSize");
	EXPECT_EQ(hash, StPackedDictionaryKey("FontSize").GetHashCode());
	EXPECT_EQ(value->GetLong(), 14);
	value = bag->GetNthAttributeNamed(2, name, hash);
	ASSERT_NE(value, nullptr);
	EXPECT_EQ(name, "a rather long attribute name past the in-place room");
	EXPECT_EQ(hash, StPackedDictionaryKey(std::string(name)).GetHashCode());
	EXPECT_EQ(bag->GetNthAttributeNamed(0, name, hash), nullptr);
	EXPECT_EQ(bag->GetNthAttributeNamed(3, name, hash), nullptr);
}

// Names whose hashes all land in the last two slots of the smallest table, so that probes
// collide and wrap around its end.
static std::vector<std::string> NamesCrowdingTheTableEnd(size_t inCount)
{
	std::vector<std::string> names;
	for (int i = 0; names.size() < inCount; ++i) {
		std::string name = "n" + std::to_string(i);
		if ((StPackedDictionaryKey(name.c_str()).GetHashCode() & 15) >= 14)
			names.push_back(name);
	}
	return names;
}

TEST(VValueBag, SmallTablesFindEveryNameThroughCollisionsAndWrapping)
{
	for (size_t count : { 6u, 7u, 8u, 9u }) {
		SCOPED_TRACE(count);
		std::vector<std::string> names = NamesCrowdingTheTableEnd(count + 2);
		const std::vector<std::string> absent(names.end() - 2, names.end());
		names.resize(count);
		auto bag = NewBag();
		for (size_t i = 0; i < count; ++i) {
			bag->SetLong(names[i], sLONG(i + 1));
			bag->AddElement(names[i], NewBag().Get());
		}
		for (size_t i = 0; i < count; ++i) {
			EXPECT_EQ(bag->GetLongOrDefault(names[i], 0), sLONG(i + 1)) << names[i];
			ASSERT_NE(bag->GetElements(names[i]), nullptr) << names[i];
			EXPECT_EQ(bag->GetElements(names[i])->GetCount(), 1) << names[i];
		}
		EXPECT_TRUE(bag->HasAttributeIndex());
		for (const std::string& name : absent) {
			EXPECT_FALSE(bag->AttributeExists(name)) << name;
			EXPECT_EQ(bag->GetElements(name), nullptr) << name;
		}
		// Rebuilt after a removal moved the positions.
		bag->RemoveAttribute(names[0]);
		EXPECT_FALSE(bag->AttributeExists(names[0]));
		for (size_t i = 1; i < count; ++i)
			EXPECT_EQ(bag->GetLongOrDefault(names[i], 0), sLONG(i + 1)) << names[i];
		EXPECT_EQ(bag->HasAttributeIndex(), count - 1 > 5);
	}
}

TEST(VValueBag, LargeBagsGetAnIndexThatStaysRight)
{
	auto bag = NewBag();
	for (int i = 1; i <= 5; ++i)
		bag->SetLong(std::to_string(i), i);
	EXPECT_EQ(bag->GetLongOrDefault("5", 0), 5);
	EXPECT_FALSE(bag->HasAttributeIndex());

	bag->SetLong("6", 6);
	EXPECT_EQ(bag->GetLongOrDefault("6", 0), 6);
	EXPECT_TRUE(bag->HasAttributeIndex());

	// Adding, replacing and removing behind the index.
	for (int i = 7; i <= 40; ++i)
		bag->SetLong(std::to_string(i), i);
	bag->RemoveAttribute("3");
	bag->RemoveAttribute("20");
	bag->SetLong("7", 700);
	for (int i = 1; i <= 40; ++i) {
		sLONG v = -1;
		bool present = i != 3 && i != 20;
		EXPECT_EQ(bag->GetLong(std::to_string(i), v), present) << i;
		if (present) {
			EXPECT_EQ(v, i == 7 ? 700 : i) << i;
		}
	}
	EXPECT_EQ(bag->GetAttributesCount(), 38);
}

// --- Elements

TEST(VValueBag, ManyElementNamesStayFindableBehindTheIndex)
{
	auto bag = NewBag();
	for (int i = 1; i <= 40; ++i)
		bag->AddNewElement(std::to_string(i))->SetLong("n", i);
	bag->AddNewElement("7")->SetLong("n", 77);
	bag->RemoveElements("3");
	EXPECT_TRUE(bag->RemoveNthElement("20", 1));
	bag->ReplaceElement("9", NewBag().Get());
	bag->SortElements("root", { { "root", { "40", "39" } } });
	bag->AddNewElement("41")->SetLong("n", 41);
	EXPECT_EQ(bag->GetElementNamesCount(), 39);
	VString first;
	bag->GetNthElementName(1, &first);
	EXPECT_EQ(first, "40");
	for (int i = 1; i <= 41; ++i) {
		std::string name = std::to_string(i);
		VIndex expected = (i == 3 || i == 20) ? 0
			: i == 7                          ? 2
											  : 1;
		EXPECT_EQ(bag->GetElementsCount(name), expected) << name;
		if (expected && i != 9) {
			EXPECT_EQ(bag->GetNthElement(name, 1)->GetLongOrDefault("n", 0), i) << name;
		}
	}
	EXPECT_FALSE(bag->GetNthElement("9", 1)->AttributeExists("n"));
}

// Bags built by code may nest deeper than any reader accepts: copying, dumping and freeing
// them walk the tree without recursion, and a part still held elsewhere survives its parent.
TEST(VValueBag, DeepBagsBuiltByCodeAreCopiedDumpedAndFreed)
{
	constexpr int kDepth = 100000;
	auto root = NewBag();
	VValueBag* bag = root.Get();
	VRefPtr<VValueBag> middle;
	for (int i = 0; i < kDepth; ++i) {
		bag = bag->AddNewElement("e");
		if (i == kDepth / 2)
			middle = VRefPtr<VValueBag>(bag);
	}
	bag->SetLong("leaf", 7);
	auto depthBelow = [](const VValueBag* inBag) {
		int depth = 0;
		while ((inBag = inBag->GetUniqueElement("e")) != nullptr)
			++depth;
		return depth;
	};

	VRefPtr<VValueBag> copy(root->Clone(), false);
	EXPECT_EQ(depthBelow(copy.Get()), kDepth);
	VValueBag assigned;
	assigned = *copy;
	EXPECT_EQ(depthBelow(&assigned), kDepth);
	assigned = *assigned.GetUniqueElement("e"); // from a bag inside itself
	EXPECT_EQ(depthBelow(&assigned), kDepth - 1);

	VString xml;
	copy->DumpXML(xml, "root", false);
	std::string text = xml.ToUTF8();
	EXPECT_EQ(text.substr(0, 12), "<root><e><e>");
	EXPECT_NE(text.find("<e leaf=\"7\"/></e></e>"), std::string::npos);
	EXPECT_EQ(text.substr(text.size() - 15), "</e></e></root>");

	VectorStream out;
	ASSERT_EQ(out.OpenWriting(), VE_OK);
	EXPECT_EQ(root->WriteToStream(&out), VE_VALUE_CANNOT_BE_SERIALIZED);

	copy = nullptr;
	assigned.Destroy();
	root = nullptr;
	EXPECT_EQ(depthBelow(middle.Get()), kDepth - kDepth / 2 - 1);
}

TEST(VValueBag, CloneIsIndependent)
{
	auto original = SampleBag();
	VRefPtr<VValueBag> clone(original->Clone(), false);
	EXPECT_TRUE(SameBag(*original, *clone, true));

	clone->SetLong("long", 1);
	clone->GetNthElement("table", 1)->SetString("name", VString("Changed"));
	clone->GetNthElement("table", 1)->RemoveElements("field");
	clone->AddNewElement("extra");
	EXPECT_EQ(original->GetLongOrDefault("long", 0), -123456);
	EXPECT_EQ(original->GetNthElement("table", 1)->GetStringOrDefault("name", VString()), "People");
	EXPECT_EQ(original->GetNthElement("table", 1)->GetElementsCount("field"), 2);
	EXPECT_EQ(original->GetElementsCount("extra"), 0);

	// Assignment copies deeply too.
	VValueBag assigned;
	assigned = *original;
	original->GetNthElement("comment", 1)->SetCData(VString("changed"));
	VString text;
	assigned.GetNthElement("comment", 1)->GetCData(text);
	EXPECT_EQ(text, "some <text> & more");
}

// Taking moves everything, the lookup indexes included, and copies no value.
TEST(VValueBag, TakeContentMovesAttributesElementsAndIndexes)
{
	auto source = SampleBag();
	for (int i = 0; i < 20; ++i)
		source->AddNewElement("e" + std::to_string(i))->SetLong("i", i);
	ASSERT_TRUE(source->HasAttributeIndex());
	auto expected = VRefPtr<VValueBag>(source->Clone(), false);
	const VValueSingle* text = source->GetAttribute("text");

	VValueBag taker;
	taker.SetLong("previous", 1);
	taker.AddNewElement("old");
	taker.TakeContent(*source);
	EXPECT_TRUE(source->IsEmpty());
	EXPECT_FALSE(source->HasAttributeIndex());
	EXPECT_TRUE(SameBag(*expected, taker, true));
	EXPECT_TRUE(taker.HasAttributeIndex());
	EXPECT_EQ(taker.GetAttribute("text"), text); // the same value, not a copy
	EXPECT_FALSE(taker.AttributeExists("previous"));
	EXPECT_EQ(taker.GetElementsCount("old"), 0);
	for (int i = 0; i < 20; ++i)
		EXPECT_EQ(taker.GetNthElement("e" + std::to_string(i), 1)->GetLongOrDefault("i", -1), i);
	taker.SetLong("added", 2);
	EXPECT_EQ(taker.GetLongOrDefault("added", 0), 2);

	taker.TakeContent(taker); // taking from itself changes nothing
	EXPECT_EQ(taker.GetLongOrDefault("long", 0), -123456);
	source->SetLong("again", 3); // the emptied bag is usable
	EXPECT_EQ(source->GetLongOrDefault("again", 0), 3);
}

TEST(VValueBag, AddedElementsAreSharedAndCyclesRefused)
{
	auto parent = NewBag();
	auto child = NewBag();
	parent->AddElement("child", child.Get());
	EXPECT_EQ(child->GetRefCount(), 2);
	child->SetLong("x", 1);
	EXPECT_EQ(parent->GetUniqueElement("child")->GetLongOrDefault("x", 0), 1);

	// A bag never goes inside itself, directly or further down.
	child->AddElement("loop", parent.Get());
	parent->AddElement("self", parent.Get());
	child->ReplaceElement("loop", parent.Get());
	EXPECT_EQ(child->GetElementsCount("loop"), 0);
	EXPECT_EQ(parent->GetElementsCount("self"), 0);
	parent.Adopt(nullptr);
	EXPECT_EQ(child->GetRefCount(), 1);
}

// The first bag of a name is kept apart from the others: every position must still come out
// in order, whatever is inserted or deleted where.
TEST(VValueBag, BagArraysKeepTheirOrderAtEveryPosition)
{
	auto named = [](const char* inName) {
		auto bag = NewBag();
		bag->SetString("n", VString(inName));
		return bag;
	};
	auto order = [](const VBagArray& inBags) {
		std::string names;
		for (VIndex i = 1; i <= inBags.GetCount(); ++i)
			names += inBags.GetNth(i)->GetStringOrDefault("n", VString("?")).ToUTF8();
		return names;
	};
	struct Step {
		std::function<void(VBagArray&)> fDo;
		const char* fOrder;
	};
	auto a = named("a"), b = named("b"), c = named("c"), d = named("d");
	const std::vector<Step> steps = {
		{ [&](VBagArray& s) { s.Insert(b.Get(), 1); }, "b" },  // into an empty array
		{ [&](VBagArray& s) { s.Insert(a.Get(), 1); }, "ab" }, // before the first
		{ [&](VBagArray& s) { s.AddTail(d.Get()); }, "abd" },
		{ [&](VBagArray& s) { s.Insert(c.Get(), 3); }, "abcd" },
		{ [&](VBagArray& s) { s.Insert(nullptr, 1); }, "abcd" },
		{ [&](VBagArray& s) { s.DeleteNth(1); }, "bcd" }, // the first goes: the second takes its place
		{ [&](VBagArray& s) { s.DeleteNth(2); }, "bd" },
		{ [&](VBagArray& s) { s.DeleteNth(9); }, "bd" },
		{ [&](VBagArray& s) { s.Insert(a.Get(), 99); }, "bda" },
		{ [&](VBagArray& s) { s.DeleteNth(3); }, "bd" },
		{ [&](VBagArray& s) { s.DeleteNth(1); }, "d" },
		{ [&](VBagArray& s) { s.DeleteNth(1); }, "" },
		{ [&](VBagArray& s) { s.AddTail(c.Get()); s.AddTail(a.Get()); }, "ca" },
	};
	auto bags = VRefPtr<VBagArray>::Make();
	for (size_t i = 0; i < steps.size(); ++i) {
		SCOPED_TRACE(i);
		steps[i].fDo(*bags);
		EXPECT_EQ(order(*bags), steps[i].fOrder);
		EXPECT_EQ(bags->GetNth(0), nullptr);
		EXPECT_EQ(bags->GetNth(bags->GetCount() + 1), nullptr);
	}
	VRefPtr<VBagArray> copy(bags->Clone(), false);
	EXPECT_EQ(order(*copy), "ca");
	EXPECT_NE(copy->GetNth(1), c.Get());
	bags->Destroy();
	EXPECT_EQ(bags->GetCount(), 0);
	EXPECT_EQ(c->GetRefCount(), 1);
	EXPECT_EQ(order(*copy), "ca");
}

// A dying bag frees what only it holds, at every level, and nothing another owner holds.
TEST(VValueBag, FreeingKeepsBagsHeldElsewhere)
{
	auto root = NewBag();
	VValueBag* middle = root->AddNewElement("level");
	VValueBag* kept = middle->AddNewElement("level")->AddNewElement("leaf");
	kept->SetLong("x", 7);
	middle->AddNewElement("other");
	VRefPtr<VValueBag> holdKept(kept);
	VRefPtr<VValueBag> holdSibling(root->AddNewElement("sibling"));
	holdSibling->AddNewElement("inner")->SetLong("y", 8);
	root = nullptr;
	EXPECT_EQ(holdKept->GetRefCount(), 1);
	EXPECT_EQ(holdKept->GetLongOrDefault("x", 0), 7);
	EXPECT_EQ(holdSibling->GetRefCount(), 1);
	EXPECT_EQ(holdSibling->GetUniqueElement("inner")->GetLongOrDefault("y", 0), 8);
}

TEST(VValueBag, UniqueElementsAndReplacement)
{
	auto bag = NewBag();
	VValueBag* w1 = bag->AddNewElement("window");
	w1->SetString("name", VString("Main"));
	VValueBag* w2 = bag->AddNewElement("window");
	w2->SetString("name", VString("Tools"));
	bag->AddNewElement("other");
	EXPECT_EQ(bag->GetUniqueElement("window"), nullptr); // two of them
	EXPECT_NE(bag->GetUniqueElement("other"), nullptr);
	EXPECT_EQ(bag->GetUniqueElement("none"), nullptr);

	VRefPtr<VValueBag> found(bag->RetainUniqueElementWithAttribute("window", "name", VString("Tools")), false);
	EXPECT_EQ(found.Get(), w2);
	VRefPtr<VValueBag> byCase(bag->RetainUniqueElementWithAttribute("window", "name", VString("tools")), false);
	EXPECT_EQ(byCase.Get(), nullptr); // exact comparison
	w1->SetString("name", VString("Tools"));
	VRefPtr<VValueBag> twice(bag->RetainUniqueElementWithAttribute("window", "name", VString("Tools")), false);
	EXPECT_EQ(twice.Get(), nullptr);

	// Replacing keeps the name's place among element names.
	auto replacement = NewBag();
	replacement->SetLong("id", 9);
	bag->ReplaceElement("window", replacement.Get());
	EXPECT_EQ(bag->GetElementsCount("window"), 1);
	VString first;
	bag->GetNthElementName(1, &first);
	EXPECT_EQ(first, "window");
	EXPECT_EQ(bag->GetUniqueElement("window"), replacement.Get());
	// Replacing an element by itself keeps it alive.
	bag->ReplaceElement("window", replacement.Get());
	EXPECT_EQ(bag->GetUniqueElement("window")->GetLongOrDefault("id", 0), 9);

	EXPECT_TRUE(bag->RemoveNthElement("other", 1));
	EXPECT_FALSE(bag->RemoveNthElement("other", 1));
	EXPECT_EQ(bag->GetElementNamesCount(), 1);
	bag->ReplaceElement("window", nullptr);
	EXPECT_TRUE(bag->IsEmpty());
}

TEST(VValueBag, SortElementsFollowsTheTable)
{
	auto base = NewBag();
	base->AddNewElement("index");
	base->AddNewElement("base_extra");
	VValueBag* table = base->AddNewElement("table");
	table->AddNewElement("table_extra");
	table->AddNewElement("unknown");
	table->AddNewElement("field")->AddNewElement("field_extra");
	table->GetNthElement("field", 1)->AddNewElement("index_ref");
	base->AddNewElement("relation");
	base->AddNewElement("table");

	const std::vector<VValueBag::StBagElementsOrdering> order = {
		{ "base", { "table", "relation", "index", "base_extra" } },
		{ "table", { "field", "table_extra" } },
		{ "field", { "index_ref", "field_extra" } },
	};
	base->SortElements("base", order);

	auto names = [](const VValueBag* bag) {
		std::string s;
		for (VIndex i = 1; i <= bag->GetElementNamesCount(); ++i) {
			VString n;
			bag->GetNthElementName(i, &n);
			s += n.ToUTF8() + " ";
		}
		return s;
	};
	EXPECT_EQ(names(base.Get()), "table relation index base_extra ");
	EXPECT_EQ(base->GetElementsCount("table"), 2);
	EXPECT_EQ(base->GetNthElement("table", 1), table); // bags of one name keep their order
	EXPECT_EQ(names(table), "field table_extra unknown "); // unlisted names go last
	EXPECT_EQ(names(table->GetNthElement("field", 1)), "index_ref field_extra ");
}

TEST(VValueBag, UnionCloneAddsCopies)
{
	auto errorBag = NewBag();
	errorBag->SetString("action_description", VString("open"));
	errorBag->SetLong("code", 1);
	auto params = NewBag();
	params->SetLong("code", 2);
	params->SetString("file", VString("a.txt"));
	params->AddNewElement("detail")->SetLong("n", 1);

	errorBag->UnionClone(params.Get());
	EXPECT_EQ(errorBag->GetLongOrDefault("code", 0), 2);
	EXPECT_EQ(errorBag->GetStringOrDefault("file", VString()), "a.txt");
	EXPECT_EQ(errorBag->GetStringOrDefault("action_description", VString()), "open");
	ASSERT_EQ(errorBag->GetElementsCount("detail"), 1);
	EXPECT_NE(errorBag->GetNthElement("detail", 1), params->GetNthElement("detail", 1));

	errorBag->UnionClone(errorBag.Get()); // with itself: elements doubled, nothing lost
	EXPECT_EQ(errorBag->GetElementsCount("detail"), 2);
	errorBag->UnionClone(nullptr);
}

// --- Streams

TEST(VValueBag, StreamRoundTripInEitherByteOrder)
{
	auto bag = SampleBag();
	for (bool writeSwapped : { false, true }) {
		for (bool readSwapped : { false, true }) {
			SCOPED_TRACE(std::string("write ") + (writeSwapped ? "swapped" : "native") + ", read " + (readSwapped ? "swapped" : "native"));
			VectorStream out;
			out.SetNeedSwap(writeSwapped);
			EXPECT_EQ(out.OpenWriting(), VE_OK);
			ASSERT_EQ(bag->WriteToStream(&out), VE_OK);
			// The signature reads "GABV" in this machine's order, "VBAG" in the other.
			ASSERT_GE(out.Bytes().size(), 4u);
			EXPECT_EQ(std::string(out.Bytes().begin(), out.Bytes().begin() + 4), writeSwapped ? "VBAG" : "GABV");

			for (ReadRoad road : kReadRoads) {
				std::unique_ptr<VStream> in = NewReadingStream(road, out.Bytes());
				in->SetNeedSwap(readSwapped);
				EXPECT_EQ(in->OpenReading(), VE_OK);
				VValueBag back;
				ASSERT_EQ(back.ReadFromStream(in.get()), VE_OK) << int(road);
				EXPECT_TRUE(SameBag(*bag, back, true)) << int(road);
				EXPECT_EQ(in->NeedSwap(), readSwapped); // the caller's flag is given back
				EXPECT_EQ(in->GetAvailableBytes(), road == ReadRoad::kUnsized ? -1 : 0);
				// Written again, the bag gives the same bytes.
				VectorStream again;
				again.SetNeedSwap(writeSwapped);
				EXPECT_EQ(again.OpenWriting(), VE_OK);
				ASSERT_EQ(back.WriteToStream(&again), VE_OK);
				EXPECT_EQ(again.Bytes(), out.Bytes()) << int(road);
			}
		}
	}
}

// A string of its own class: copies must keep the class.
class TaggedString : public VString {
public:
	using VString::VString;
	VValue* Clone() const override { return new TaggedString(*this); }
};

// Values read from a stream or copied from another bag share one block per bag: they must
// stay where they are while the bag changes, be replaceable by values of any kind, and
// outlive neither their bag nor outlast the bag that takes them over.

// Elements made with room for their attributes, and strings given up to a bag, hold what
// the ordinary roads give: the same values, kinds, order and stream form, a string of its
// own class copied with its class, more attributes than the room and replaced ones alike.
TEST(VValueBag, RoomyElementsAndTakenStringsHoldWhatTheOrdinaryRoadsGive)
{
	for (const size_t room : { 0, 1, 2, 3, 8 }) {
		SCOPED_TRACE("room " + std::to_string(room));
		auto ordinary = NewBag();
		auto roomy = NewBag();
		VValueBag* plain = ordinary->AddNewElement("item");
		VValueBag* made = roomy->AddNewElement("item", room);
		for (VValueBag* bag : { plain, made }) {
			const bool taking = bag == made;
			auto setString = [&](const char* inName, const char* inText) {
				if (taking)
					bag->SetString(inName, VString(inText));
				else {
					const VString text(inText);
					bag->SetString(inName, text);
				}
			};
			setString("a", "first");
			bag->SetLong("b", 7);
			setString("c", "third");
			setString("a", "replaced");
			setString("d", "");
			if (taking)
				bag->SetString("tagged", TaggedString("kept"));
			else
				bag->SetString("tagged", static_cast<const VString&>(TaggedString("kept")));
		}
		EXPECT_TRUE(SameBag(*ordinary, *roomy, true));
		ASSERT_NE(made->GetAttribute("tagged"), nullptr);
		EXPECT_NE(dynamic_cast<const TaggedString*>(made->GetAttribute("tagged")), nullptr) << "a string of its own class keeps it";
		VString text;
		ASSERT_TRUE(made->GetString("a", text));
		EXPECT_EQ(text, "replaced");
		VectorStream a, b;
		ASSERT_EQ(a.OpenWriting(), VE_OK);
		ASSERT_EQ(b.OpenWriting(), VE_OK);
		ASSERT_EQ(ordinary->WriteToStream(&a), VE_OK);
		ASSERT_EQ(roomy->WriteToStream(&b), VE_OK);
		EXPECT_EQ(a.Bytes(), b.Bytes());
		// The element outlives the bag that made it, and its copies and takers hold its values.
		VRefPtr<VValueBag> kept(made);
		roomy = nullptr;
		auto copy = VRefPtr<VValueBag>(kept->Clone(), false);
		VValueBag taker;
		taker.TakeContent(*kept);
		EXPECT_TRUE(SameBag(*copy, taker, true));
		EXPECT_TRUE(SameBag(*plain, taker, true));
	}
}

// An attribute's name, kind and value are written at once when they are short: the bytes
// must be those of the pieces written one by one, in either byte order, at every length
// around the limits (names to 250 bytes, the value after them) and for values of any kind.
TEST(VValueBag, AttributesWrittenAtOnceGiveThePiecesBytes)
{
	std::vector<std::unique_ptr<VValueSingle>> values;
	values.push_back(std::make_unique<VLong>(-123456));
	values.push_back(std::make_unique<VReal>(0.125));
	values.push_back(std::make_unique<VBoolean>(true));
	values.push_back(std::make_unique<TaggedString>("tagged"));
	for (const size_t length : { 0, 1, 60, 61, 62, 125, 126, 400 })
		values.push_back(std::make_unique<VString>(std::u16string(length, u'\u00e9')));
	for (const bool swapped : { false, true }) {
		for (const size_t nameLength : { 0, 1, 24, 200, 246, 247, 250, 251, 300 }) {
			const std::string name(nameLength, 'n');
			for (const auto& value : values) {
				SCOPED_TRACE(std::string(swapped ? "swapped" : "native") + ", name of " + std::to_string(nameLength) + ", kind " + std::to_string(int(value->GetValueKind())));
				auto bag = NewBag();
				bag->SetAttribute(VValueBag::StKey(std::string_view(name)), *value);
				VectorStream written;
				written.SetNeedSwap(swapped);
				ASSERT_EQ(written.OpenWriting(), VE_OK);
				ASSERT_EQ(bag->WriteToStream(&written), VE_OK);
				VectorStream pieces;
				pieces.SetNeedSwap(swapped);
				ASSERT_EQ(pieces.OpenWriting(), VE_OK);
				pieces.PutLong(sLONG(MakeOsType("VBAG")));
				pieces.PutLong(1);
				pieces.PutLong(sLONG(name.size()));
				pieces.PutData(name.data(), name.size());
				pieces.PutWord(sWORD(value->GetValueKind()));
				ASSERT_EQ(value->WriteToStream(&pieces), VE_OK);
				pieces.PutLong(0);
				EXPECT_EQ(written.Bytes(), pieces.Bytes());
				VectorStream in(written.Bytes());
				in.SetNeedSwap(swapped);
				ASSERT_EQ(in.OpenReading(), VE_OK);
				VValueBag back;
				ASSERT_EQ(back.ReadFromStream(&in), VE_OK);
				EXPECT_TRUE(SameBag(*bag, back, true));
			}
		}
	}
}

TEST(VValueBag, ReadAndCopiedValuesSurviveEdits)
{
	auto source = NewBag();
	for (int i = 0; i < 300; ++i) // more than one block holds
		source->SetLong("n" + std::to_string(i), i);
	source->SetString("text", VString("a shared text"));
	source->SetReal("real", 2.5);
	source->SetVUUID("id", VUUID(true));
	source->AddNewElement("child")->SetString("name", VString("inner"));
	VectorStream out;
	ASSERT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(source->WriteToStream(&out), VE_OK);

	for (bool copied : { false, true }) {
		SCOPED_TRACE(copied ? "copied" : "read");
		auto bag = CopiedOrRead(*source, out.Bytes(), copied);
		ASSERT_TRUE(bag && SameBag(*source, *bag, true));
		const VValueSingle* text = bag->GetAttribute("text");
		const VValueSingle* n7 = bag->GetAttribute("n7");
		for (int i = 0; i < 50; ++i)
			bag->SetLong("more" + std::to_string(i), i);
		bag->RemoveAttribute("n3");
		EXPECT_EQ(bag->GetAttribute("text"), text);
		EXPECT_EQ(bag->GetAttribute("n7"), n7);
		EXPECT_EQ(bag->GetLongOrDefault("n7", -1), 7);

		// Replaced by other kinds, in place and through the typed writers.
		bag->SetString("n7", VString("seven"));
		bag->SetAndAdoptAttribute("n8", new VBlobWithPtr);
		EXPECT_TRUE(bag->ReplaceAttribute("real", VLong(4)));
		EXPECT_EQ(bag->GetStringOrDefault("n7", VString()), VString("seven"));
		EXPECT_EQ(bag->GetAttribute("n8")->GetValueKind(), VK_BLOB);
		EXPECT_EQ(bag->GetAttribute("real")->GetValueKind(), VK_LONG);

		// Another bag takes copies and outlives this one.
		auto other = NewBag();
		other->UnionClone(bag.Get());
		VValueBag assigned;
		assigned = *bag;
		bag = nullptr;
		EXPECT_EQ(other->GetStringOrDefault("text", VString()), VString("a shared text"));
		EXPECT_EQ(other->GetLongOrDefault("n299", -1), 299);
		EXPECT_EQ(assigned.GetLongOrDefault("n299", -1), 299);
		EXPECT_FALSE(assigned.AttributeExists("n3"));
		EXPECT_EQ(other->GetUniqueElement("child")->GetStringOrDefault("name", VString()), VString("inner"));

		// Emptied and filled again.
		assigned.Destroy();
		EXPECT_TRUE(assigned.IsEmpty());
		assigned.SetLong("again", 1);
		EXPECT_EQ(assigned.GetLongOrDefault("again", 0), 1);
	}

	// A value of a class of its own is copied as that class.
	VValueBag tagged;
	tagged.SetAndAdoptAttribute("tag", new TaggedString("t"));
	VValueBag copy(tagged);
	EXPECT_NE(dynamic_cast<const TaggedString*>(copy.GetAttribute("tag")), nullptr);
}

// The child bags a stream or a copy makes keep their values in their own allocation: they
// are edited, emptied, filled again and given up like any bag, and what takes their content
// outlives them.
TEST(VValueBag, ChildrenReadOrCopiedGiveUpTheirValuesSafely)
{
	auto source = NewBag();
	for (int c = 0; c < 3; ++c) {
		VValueBag* child = source->AddNewElement("child");
		child->SetString("name", VString(("child " + std::to_string(c)).c_str()));
		child->SetLong("n", c);
		child->SetVUUID("id", VUUID(true));
		for (int i = 0; i < c * 150; ++i) // the last one more than a block holds
			child->SetLong("k" + std::to_string(i), i);
		child->AddNewElement("inner")->SetString("text", VString("deep"));
	}
	VectorStream out;
	ASSERT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(source->WriteToStream(&out), VE_OK);

	for (bool copied : { false, true }) {
		SCOPED_TRACE(copied ? "copied" : "read");
		auto bag = CopiedOrRead(*source, out.Bytes(), copied);
		ASSERT_TRUE(bag && SameBag(*source, *bag, true));

		// Taken into a bag that outlives the child and the tree.
		VRefPtr<VValueBag> first(bag->GetNthElement("child", 1));
		VValueBag taker;
		taker.SetLong("previous", 1);
		taker.TakeContent(*first);
		EXPECT_TRUE(first->IsEmpty());
		first = nullptr;
		// Edited, emptied and filled again in place.
		VRefPtr<VValueBag> second(bag->GetNthElement("child", 2));
		second->SetString("name", VString("renamed"));
		second->RemoveAttribute("n");
		second->SetLong("added", 5);
		VRefPtr<VValueBag> third(bag->GetNthElement("child", 3));
		third->Destroy();
		third->SetString("name", VString("refilled"));
		third->SetLong("n", 30);
		bag = nullptr;

		EXPECT_FALSE(taker.AttributeExists("previous"));
		EXPECT_TRUE(SameBag(*source->GetNthElement("child", 1), taker, true));
		EXPECT_EQ(taker.GetUniqueElement("inner")->GetStringOrDefault("text", VString()), VString("deep"));
		EXPECT_EQ(second->GetStringOrDefault("name", VString()), VString("renamed"));
		EXPECT_FALSE(second->AttributeExists("n"));
		EXPECT_EQ(second->GetLongOrDefault("added", 0), 5);
		EXPECT_EQ(second->GetLongOrDefault("k149", -1), 149);
		EXPECT_EQ(third->GetAttributesCount(), 2);
		EXPECT_EQ(third->GetStringOrDefault("name", VString()), VString("refilled"));
		EXPECT_EQ(third->GetLongOrDefault("n", 0), 30);
		// A child's copy, and the child taking a copy's content in turn.
		VValueBag copy(*second);
		EXPECT_TRUE(SameBag(*second, copy, true));
		second->TakeContent(*VRefPtr<VValueBag>(third->Clone(), false));
		EXPECT_EQ(second->GetStringOrDefault("name", VString()), VString("refilled"));
		EXPECT_EQ(copy.GetStringOrDefault("name", VString()), VString("renamed"));
	}
}

// No writer gives a name twice, but a stream may: the name stays in its first place with the
// last value, and the names after it are still found.
TEST(VValueBag, ANameGivenTwiceInAStreamKeepsItsLastValue)
{
	VectorStream out;
	ASSERT_EQ(out.OpenWriting(), VE_OK);
	auto putName = [&out](const std::string& inName) {
		out.PutLong(sLONG(inName.size()));
		(void)out.PutData(inName.data(), inName.size());
	};
	out.PutLong(sLONG(MakeOsType("VBAG")));
	out.PutLong(4);
	putName("a");
	out.PutWord(sWORD(VK_LONG));
	ASSERT_EQ(VLong(1).WriteToStream(&out), VE_OK);
	putName("b");
	out.PutWord(sWORD(VK_LONG));
	ASSERT_EQ(VLong(2).WriteToStream(&out), VE_OK);
	putName("a");
	out.PutWord(sWORD(VK_STRING));
	ASSERT_EQ(VString("x").WriteToStream(&out), VE_OK);
	putName("c");
	out.PutWord(sWORD(VK_LONG));
	ASSERT_EQ(VLong(3).WriteToStream(&out), VE_OK);
	out.PutLong(0);
	ASSERT_EQ(out.CloseWriting(), VE_OK);

	VectorStream in(out.Bytes());
	ASSERT_EQ(in.OpenReading(), VE_OK);
	VValueBag bag;
	ASSERT_EQ(bag.ReadFromStream(&in), VE_OK);
	ASSERT_EQ(bag.GetAttributesCount(), 3);
	VString name;
	const char* const names[] = { "a", "b", "c" };
	for (VIndex i = 1; i <= 3; ++i) {
		ASSERT_NE(bag.GetNthAttribute(i, &name), nullptr);
		EXPECT_EQ(name, VString(names[i - 1]));
	}
	EXPECT_EQ(bag.GetAttribute("a")->GetValueKind(), VK_STRING);
	EXPECT_EQ(bag.GetStringOrDefault("a", VString()), VString("x"));
	EXPECT_EQ(bag.GetLongOrDefault("b", 0), 2);
	EXPECT_EQ(bag.GetLongOrDefault("c", 0), 3);
}

TEST(VValueBag, TruncatedStreamsFailCleanly)
{
	auto bag = SampleBag();
	VectorStream out;
	EXPECT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(bag->WriteToStream(&out), VE_OK);
	const std::vector<uBYTE>& full = out.Bytes();
	for (size_t cut = 0; cut < full.size(); ++cut) {
		for (ReadRoad road : kReadRoads) {
			std::vector<uBYTE> part(full.begin(), full.begin() + cut);
			std::unique_ptr<VStream> in = NewReadingStream(road, part);
			EXPECT_EQ(in->OpenReading(), VE_OK);
			VValueBag back;
			back.SetLong("previous", 1);
			EXPECT_NE(back.ReadFromStream(in.get()), VE_OK) << "cut at " << cut;
			EXPECT_TRUE(back.IsEmpty()) << "cut at " << cut;
		}
	}
}

TEST(VValueBag, CorruptStreamsFailCleanly)
{
	auto put = [](VectorStream& s, std::initializer_list<sLONG> longs) {
		for (sLONG l : longs)
			s.PutLong(l);
	};
	const sLONG sig = sLONG(MakeOsType("VBAG"));
	struct Case {
		const char* what;
		std::function<void(VectorStream&)> write;
	};
	const Case cases[] = {
		{ "bad signature", [&](VectorStream& s) { put(s, { sLONG(MakeOsType("XBAG")), 0, 0 }); } },
		{ "huge attribute count", [&](VectorStream& s) { put(s, { sig, 0x7FFFFFFF, 0 }); } },
		{ "negative attribute count", [&](VectorStream& s) { put(s, { sig, -1, 0 }); } },
		{ "huge name length", [&](VectorStream& s) { put(s, { sig, 1, 0x7FFFFFF0, 0, 0 }); } },
		{ "negative name length", [&](VectorStream& s) { put(s, { sig, 1, -1, 0, 0 }); } },
		{ "name length past 16 MB", [&](VectorStream& s) { put(s, { sig, 1, (1 << 24) + 1, 0, 0 }); } },
		{ "unknown value kind", [&](VectorStream& s) { put(s, { sig, 1, 1 }); s.PutByte('a'); s.PutWord(99); put(s, { 0, 0 }); } },
		{ "picture kind without a maker", [&](VectorStream& s) { put(s, { sig, 1, 1 }); s.PutByte('a'); s.PutWord(VK_IMAGE); put(s, { 0, 0 }); } },
		{ "huge element count", [&](VectorStream& s) { put(s, { sig, 0, 1, 1 }); s.PutByte('e'); put(s, { 0x7FFFFFFF, 0, 0 }); } },
		{ "string longer than the stream", [&](VectorStream& s) { put(s, { sig, 1, 1 }); s.PutByte('a'); s.PutWord(VK_STRING); put(s, { 1000, 0, 0 }); } },
		{ "nested too deep", [&](VectorStream& s) {
			 s.PutLong(sig);
			 for (int i = 0; i < 300; ++i) {
				 put(s, { 0, 1, 1 });
				 s.PutByte('e');
				 s.PutLong(1);
			 }
			 put(s, { 0, 0 });
		 } },
	};
	for (const Case& c : cases) {
		VectorStream out;
		EXPECT_EQ(out.OpenWriting(), VE_OK);
		c.write(out);
		for (ReadRoad road : kReadRoads) {
			std::unique_ptr<VStream> in = NewReadingStream(road, out.Bytes());
			EXPECT_EQ(in->OpenReading(), VE_OK);
			VValueBag back;
			EXPECT_NE(back.ReadFromStream(in.get()), VE_OK) << c.what;
			EXPECT_TRUE(back.IsEmpty()) << c.what;
		}
	}
}

// Names are kept in place up to 24 bytes and in a block beyond: every length must read back
// the same through lookups, the index, removal (names move down), copies, streams and XML.
TEST(VValueBag, AttributeNamesOfEveryLengthStayExact)
{
	const std::vector<std::string> names = {
		"", "a", "Qz_key_string", std::string(15, 'f'), std::string(16, 'g'), "Qz_ToolbarIconID",
		std::string(23, 'h'), std::string(24, 'i'), std::string(25, 'j'), std::string(200, 'k'),
		std::string(24, 'i') + "x", // shares its first 24 bytes with a name held in place
	};
	auto bag = NewBag();
	for (size_t i = 0; i < names.size(); ++i)
		bag->SetLong(names[i], sLONG(i + 1));
	auto check = [&names](const VValueBag& inBag, size_t inSkip, const char* inWhere) {
		SCOPED_TRACE(inWhere);
		size_t position = 0;
		for (size_t i = 0; i < names.size(); ++i) {
			if (i == inSkip) {
				EXPECT_FALSE(inBag.AttributeExists(names[i]));
				continue;
			}
			EXPECT_EQ(inBag.GetLongOrDefault(names[i], 0), sLONG(i + 1)) << names[i].size();
			VString name;
			ASSERT_NE(inBag.GetNthAttribute(VIndex(++position), &name), nullptr);
			EXPECT_EQ(name.ToUTF8(), names[i]);
		}
		EXPECT_FALSE(inBag.AttributeExists(std::string(24, 'i') + "y"));
		EXPECT_FALSE(inBag.AttributeExists(std::string(26, 'j')));
	};
	check(*bag, names.size(), "set");
	EXPECT_TRUE(bag->HasAttributeIndex());

	VRefPtr<VValueBag> copy(bag->Clone(), false);
	check(*copy, names.size(), "copied");

	VectorStream out;
	EXPECT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(bag->WriteToStream(&out), VE_OK);
	for (ReadRoad road : kReadRoads) {
		std::unique_ptr<VStream> in = NewReadingStream(road, out.Bytes());
		EXPECT_EQ(in->OpenReading(), VE_OK);
		VValueBag back;
		ASSERT_EQ(back.ReadFromStream(in.get()), VE_OK);
		check(back, names.size(), "read");
		// Removing moves every later name down one place, long and short alike.
		back.RemoveAttribute(names[1]);
		check(back, 1, "read, then one removed");
	}

	bag->RemoveAttribute(names[1]);
	check(*bag, 1, "removed");
	VValueBag taker;
	taker.TakeContent(*copy);
	check(taker, names.size(), "taken");

	VValueBag named;
	named.SetString(std::string(30, 'n'), VString("v"));
	VString xml;
	named.DumpXML(xml, VString("r"), false);
	EXPECT_NE(xml.ToUTF8().find(std::string(30, 'n') + "=\"v\""), std::string::npos) << xml.ToUTF8();
}

// An element name holding one bag keeps it without an array until one is asked for; the array
// then stays the list's, holding the bag first, whatever is added or removed after.
TEST(VValueBag, OneBagListsBecomeArraysWhenAskedOrGrown)
{
	auto bag = NewBag();
	VValueBag* first = bag->AddNewElement("item");
	first->SetLong("n", 1);
	EXPECT_EQ(bag->GetElementsCount("item"), 1);
	EXPECT_EQ(bag->GetNthElement("item", 1), first);
	EXPECT_EQ(bag->GetNthElement("item", 2), nullptr);
	EXPECT_EQ(bag->GetNthElement("item", 0), nullptr);
	EXPECT_EQ(bag->GetUniqueElement("item"), first);

	// Asked for, the array holds the bag; later additions go to the same array.
	const VBagArray* array = bag->GetElements("item");
	ASSERT_NE(array, nullptr);
	EXPECT_EQ(array->GetCount(), 1);
	EXPECT_EQ(array->GetNth(1), first);
	VValueBag* second = bag->AddNewElement("item");
	EXPECT_EQ(bag->GetElements("item"), array);
	EXPECT_EQ(array->GetCount(), 2);
	EXPECT_EQ(array->GetNth(2), second);
	EXPECT_EQ(bag->GetUniqueElement("item"), nullptr);

	// Grown without being asked: the second bag makes the array.
	VValueBag* a = bag->AddNewElement("other");
	VValueBag* b = bag->AddNewElement("other");
	const VBagArray* others = bag->GetNthElementName(2, nullptr);
	ASSERT_NE(others, nullptr);
	EXPECT_EQ(others->GetCount(), 2);
	EXPECT_EQ(others->GetNth(1), a);
	EXPECT_EQ(others->GetNth(2), b);

	// Removing down to one and to none, on either form.
	EXPECT_TRUE(bag->RemoveNthElement("item", 1));
	EXPECT_EQ(bag->GetNthElement("item", 1), second);
	EXPECT_TRUE(bag->RemoveNthElement("item", 1));
	EXPECT_EQ(bag->GetElementsCount("item"), 0);
	EXPECT_EQ(bag->GetElements("item"), nullptr);
	bag->AddNewElement("single");
	EXPECT_FALSE(bag->RemoveNthElement("single", 2));
	EXPECT_TRUE(bag->RemoveNthElement("single", 1));
	EXPECT_EQ(bag->GetElementNamesCount(), 1); // "other" is left

	// A single bag replaced, and one that was an array replaced by one bag.
	auto replacement = NewBag();
	VRefPtr<VValueBag> holdA(a);
	bag->ReplaceElement("other", replacement.Get());
	EXPECT_EQ(bag->GetElementsCount("other"), 1);
	EXPECT_EQ(holdA->GetRefCount(), 1); // the array let go of it
	EXPECT_EQ(bag->GetElements("other")->GetNth(1), replacement.Get());
	bag->AddElement("other", holdA.Get());
	EXPECT_EQ(bag->GetElementsCount("other"), 2);
	EXPECT_EQ(bag->GetNthElement("other", 2), holdA.Get());
	bag->ReplaceElement("other", replacement.Get()); // by the bag it already holds, from an array
	EXPECT_EQ(bag->GetUniqueElement("other"), replacement.Get());
	EXPECT_EQ(replacement->GetRefCount(), 2);
}

// A list of no bags read from a stream stays a name with no bags and is written back as such;
// lists of one bag and of several read back in order, nested.
TEST(VValueBag, StreamedListsOfNoneOneAndManyBagsRoundTrip)
{
	auto bag = NewBag();
	VValueBag* menu = bag->AddNewElement("Menu");
	for (int i = 1; i <= 3; ++i) {
		VValueBag* item = menu->AddNewElement("MenuItem");
		item->SetLong("n", i);
		item->AddNewElement("CustomData")->SetString("Qz_proc_name", VString("M_" + std::to_string(i)));
	}
	VectorStream out;
	EXPECT_EQ(out.OpenWriting(), VE_OK);
	ASSERT_EQ(bag->WriteToStream(&out), VE_OK);
	// The same bytes with a list "None" of no bags appended to the root: its element count
	// goes from 1 to 2.
	std::vector<uBYTE> bytes = out.Bytes();
	const std::string none = "None";
	const sLONG length = sLONG(none.size()), zero = 0;
	bytes.insert(bytes.end(), reinterpret_cast<const uBYTE*>(&length), reinterpret_cast<const uBYTE*>(&length) + 4);
	bytes.insert(bytes.end(), none.begin(), none.end());
	bytes.insert(bytes.end(), reinterpret_cast<const uBYTE*>(&zero), reinterpret_cast<const uBYTE*>(&zero) + 4);
	// The root's element count follows the signature and its attribute count (0).
	sLONG two = 2;
	std::memcpy(bytes.data() + 8, &two, 4);
	for (ReadRoad road : kReadRoads) {
		std::unique_ptr<VStream> in = NewReadingStream(road, bytes);
		EXPECT_EQ(in->OpenReading(), VE_OK);
		VValueBag back;
		ASSERT_EQ(back.ReadFromStream(in.get()), VE_OK) << int(road);
		ASSERT_EQ(back.GetElementNamesCount(), 2);
		EXPECT_EQ(back.GetElementsCount("None"), 0);
		ASSERT_NE(back.GetElements("None"), nullptr);
		EXPECT_EQ(back.GetElements("None")->GetCount(), 0);
		const VValueBag* readMenu = back.GetUniqueElement("Menu");
		ASSERT_NE(readMenu, nullptr);
		ASSERT_EQ(readMenu->GetElementsCount("MenuItem"), 3);
		for (VIndex i = 1; i <= 3; ++i) {
			const VValueBag* item = readMenu->GetNthElement("MenuItem", i);
			EXPECT_EQ(item->GetLongOrDefault("n", 0), i);
			EXPECT_EQ(item->GetUniqueElement("CustomData")->GetStringOrDefault("Qz_proc_name", VString()), VString("M_" + std::to_string(i)));
		}
		VectorStream again;
		EXPECT_EQ(again.OpenWriting(), VE_OK);
		ASSERT_EQ(back.WriteToStream(&again), VE_OK);
		EXPECT_EQ(again.Bytes(), bytes) << int(road);
	}
}
