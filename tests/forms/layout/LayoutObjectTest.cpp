// The layout model: properties by number, layers, scaling, the walk of chains and groups,
// and the property list's tables.

#include "forms/descriptions/FormPropertyLists.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutObjectIterator.h"
#include "forms/layout/VLayoutDocument.h"
#include "platform/base/VFile.h"
#include "runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using namespace ulmo;

namespace {

std::unique_ptr<LayoutObject> Named(const char* inChunk, const char* inName)
{
	std::unique_ptr<LayoutObject> object = NewLayoutObjectForChunk(int32_t((uint32_t(uint8_t(inChunk[0])) << 24) | (uint32_t(uint8_t(inChunk[1])) << 16) | (uint32_t(uint8_t(inChunk[2])) << 8) | uint32_t(uint8_t(inChunk[3]))));
	object->SetName(VString(inName));
	return object;
}

TEST(LayoutObjectAttributes, LayerScaleAndResizing)
{
	std::unique_ptr<LayoutObject> object = Named("RECT", "r");
	object->SetLayer(3);
	object->SetLayer(10);
	EXPECT_EQ(object->GetLayer(), 3);

	object->SetRect(MacRect{ 10, 21, 30, 41 });
	object->ScaleBy(50);
	EXPECT_EQ(object->GetRect(), (MacRect{ 5, 10, 15, 20 }));

	bool relayout = false, refresh = false;
	object->SetResizingOptions(kResizeMoveH);
	VLayoutPropertyValue grow = VLayoutPropertyValue::Choice(2);
	EXPECT_TRUE(object->SetProperty(216, grow, relayout, refresh));
	EXPECT_EQ(object->GetResizingOptions(), kResizeGrowH);
	EXPECT_TRUE(relayout);
	VLayoutPropertyValue none = VLayoutPropertyValue::Choice(1);
	EXPECT_TRUE(object->SetProperty(216, none, relayout, refresh));
	EXPECT_EQ(object->GetResizingOptions(), 0);

	// Moving keeps the size; a right edge left of the left one is refused.
	VLayoutPropertyValue left = VLayoutPropertyValue::Long(100);
	EXPECT_TRUE(object->SetProperty(210, left, relayout, refresh));
	EXPECT_EQ(object->GetRect(), (MacRect{ 5, 100, 15, 110 }));
	VLayoutPropertyValue right = VLayoutPropertyValue::Long(50);
	EXPECT_FALSE(object->SetProperty(212, right, relayout, refresh));
	VLayoutPropertyValue value;
	object->GetProperty(214, value);
	EXPECT_EQ(value.fLong, 10);
	object->GetProperty(999, value);
	EXPECT_EQ(value.fKind, VLayoutPropertyValue::kUndefined);

	// Theme flags are 470 to 483 only, whatever else a theme set holds.
	object->SetThemeFlag(471, true);
	object->SetThemeFlag(500, true);
	EXPECT_TRUE(object->IsThemeFlagSet(471));
	EXPECT_FALSE(object->IsThemeFlagSet(500));
	EXPECT_FALSE(object->IsThemeFlagSet(470));
}

// The scratch room a compilation builds its objects in makes each kind's own class, as the
// heap factory does, and destroys the one before; a chunk that is no object gets none.
TEST(LayoutObjectAttributes, ScratchRoomMakesEachKindsClass)
{
	LayoutObjectScratch scratch;
	for (const LayoutObjectKind& kind : GetLayoutObjectKinds()) {
		std::unique_ptr<LayoutObject> heap = NewLayoutObjectForChunk(kind.fChunkID);
		LayoutObject* placed = scratch.Make(FindLayoutObjectKind(kind.fChunkID));
		ASSERT_TRUE(heap && placed) << kind.fClassName;
		const LayoutObject& placedObject = *placed;
		const LayoutObject& heapObject = *heap;
		EXPECT_EQ(typeid(placedObject), typeid(heapObject)) << kind.fClassName;
		EXPECT_EQ(placed->GetChunkID(), kind.fChunkID);
		EXPECT_EQ(scratch.Get(), placed);
		// A string the object owns goes with it when the next one is made (the sanitizers
		// see a leak otherwise).
		placed->SetName(VString(u"A name long enough to own its characters"));
	}
	EXPECT_EQ(scratch.Make(FindLayoutObjectKind(MakeIFFID("ZZZZ"))), nullptr);
	EXPECT_EQ(scratch.Get(), nullptr);
	scratch.Make(FindLayoutObjectKind(MakeIFFID("TEXT")))->SetName(VString(u"Kept until the room goes"));
}

// Every kind is found by its chunk ID and by nothing else: the chunks a stored form holds
// besides objects, every group ID (the compiling walk leaves groups to whatever finds no
// kind), an ID differing in one byte, zero and negative statuses.
TEST(LayoutObjectAttributes, KindTableFindsExactlyTheKinds)
{
	for (const LayoutObjectKind& kind : GetLayoutObjectKinds()) {
		const LayoutObjectKind* found = FindLayoutObjectKind(kind.fChunkID);
		ASSERT_NE(found, nullptr) << kind.fClassName;
		EXPECT_EQ(found, &kind) << kind.fClassName;
		EXPECT_EQ(FindLayoutObjectKind(kind.fChunkID ^ 0x20), nullptr) << kind.fClassName;
	}
	for (const char* code : { "Vers", "PAG#", "PAGE", "FLAG", "SATT", "GCOL", "WBVW", "draw", "font", "Thm#", "FORM", "LIST", "CAT ", "PROP", "OBJG", "LAYO" })
		EXPECT_EQ(FindLayoutObjectKind(MakeIFFID(*reinterpret_cast<const char(*)[5]>(code))), nullptr) << code;
	for (int32_t id : { 0, -1, -9, int32_t(0x80000000) })
		EXPECT_EQ(FindLayoutObjectKind(id), nullptr) << id;
	EXPECT_EQ(NewLayoutObjectOfKind(nullptr), nullptr);
}

// The kinds' body reader: words and longs in the program's order and in the foreign one, at
// any offset; a number cut by the end of the body fails and leaves the position alone.
TEST(LayoutKindBytes, WordsAndLongsInBothOrders)
{
	const uint8_t bytes[] = { 0x01, 0x82, 0x03, 0x04, 0x05, 0xF6, 0x07, 0x08, 0x09 };
	struct Case {
		bool fSwap;
		int16_t fWord;
		uint32_t fLong;
		int32_t fSecondLong;
		int16_t fSecondWord;
	};
	const Case cases[] = {
		{ false, int16_t(0x8201), 0xF6050403u, int32_t(0x05040382), int16_t(0x07F6) },
		{ true, int16_t(0x0182), 0x030405F6u, int32_t(0x82030405u), int16_t(0xF607) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fSwap ? "foreign order" : "program's order");
		LayoutKindBytesReader in{ std::span<const uint8_t>(bytes), 0, c.fSwap };
		int16_t word = 0;
		uint32_t value = 0;
		ASSERT_TRUE(in.Word(word));
		EXPECT_EQ(word, c.fWord);
		ASSERT_TRUE(in.Long(value));
		EXPECT_EQ(value, c.fLong);
		// Unaligned: from the second byte.
		LayoutKindBytesReader odd{ std::span<const uint8_t>(bytes), 1, c.fSwap };
		int32_t second = 0;
		ASSERT_TRUE(odd.Long(second));
		EXPECT_EQ(second, c.fSecondLong);
		LayoutKindBytesReader late{ std::span<const uint8_t>(bytes), 5, c.fSwap };
		ASSERT_TRUE(late.Word(word));
		EXPECT_EQ(word, c.fSecondWord);
		// Three bytes left: a long fails, a word is read, then one byte is left for nothing.
		LayoutKindBytesReader tail{ std::span<const uint8_t>(bytes), 6, c.fSwap };
		EXPECT_FALSE(tail.Long(value));
		EXPECT_EQ(tail.fAt, 6u);
		EXPECT_TRUE(tail.Word(word));
		EXPECT_FALSE(tail.Word(word));
		EXPECT_EQ(tail.fAt, 8u);
	}
}

// Names and texts made from stored UTF-8 come out as VString::FromUTF8 makes them, whatever
// the length (the widening goes by groups of eight and four bytes) and wherever a byte that is
// not ASCII lies; each text sits in a heap block of its own size, so that a read past either
// end shows under the sanitizers.
TEST(LayoutKindBytes, StoredUTF8ReadsAsFromUTF8)
{
	std::vector<std::string> texts;
	std::string ascii;
	for (int i = 0; i < 300; ++i)
		ascii.push_back(char('A' + i % 26));
	for (size_t length : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 15, 16, 17, 23, 24, 25, 255, 256, 257, 300 })
		texts.push_back(ascii.substr(0, length));
	for (size_t length : { 1, 4, 5, 8, 9, 13, 17 }) {
		for (size_t at = 0; at < length; ++at) {
			std::string text = ascii.substr(0, length);
			texts.push_back(text.substr(0, at) + "\xC3\xA9" + text.substr(at + 1)); // "é"
			texts.push_back(text.substr(0, at) + "\xFF" + text.substr(at + 1)); // ill-formed
		}
	}
	texts.push_back("\xE2\x82"); // a cut sequence
	texts.push_back("Rectangle\xF0\x9F\x98\x80"); // a pair of surrogates
	for (const std::string& text : texts) {
		SCOPED_TRACE(testing::PrintToString(text));
		std::vector<uint8_t> bytes(text.begin(), text.end());
		VString expected;
		expected.FromUTF8(text);
		VString made;
		SetStringFromStoredUTF8(bytes, made);
		EXPECT_EQ(made.View(), expected.View());
		EXPECT_EQ(made.GetLength(), expected.GetLength());
		EXPECT_EQ(made.GetCPointer()[made.GetLength()], 0);
		// A string sharing its buffer with another gets a new one; the other keeps its text.
		VString before("an earlier, longer name");
		VString shared = before;
		SetStringFromStoredUTF8(bytes, shared);
		EXPECT_EQ(shared.View(), expected.View());
		EXPECT_EQ(before.View(), u"an earlier, longer name");
	}
}

TEST(LayoutObjectIteration, GroupsAndSelection)
{
	LayoutObjectChain chain;
	chain.push_back(Named("RECT", "a"));
	chain.push_back(Named("GRUP", "g"));
	chain.push_back(Named("OVAL", "b"));
	LayoutObjectChain members;
	members.push_back(Named("LINE", "m1"));
	members.push_back(Named("TEXT", "m2"));
	chain[1]->AdoptMembers(std::move(members));
	LinkLayoutChain(chain);
	auto walk = [&](bool inSelectedOnly, bool inEnterGroups) {
		std::string order;
		LayoutObjectIterator it(chain[0].get(), inSelectedOnly, inEnterGroups, false);
		for (; it.GetCurrent(); it.Next())
			order += it.GetCurrent()->GetName().ToUTF8() + " ";
		return order;
	};
	EXPECT_EQ(walk(false, true), "a g m1 m2 b ");
	EXPECT_EQ(walk(false, false), "a g b ");
	chain[1]->GetMembers()[1]->SetSelected(true);
	chain[2]->SetSelected(true);
	EXPECT_EQ(walk(true, true), "m2 b ");

	// A group at the end of its chain: the walk ends after its last member.
	LayoutObjectIterator tail(chain[1].get(), false, true, false);
	std::string order;
	for (; tail.GetCurrent(); tail.Next())
		order += tail.GetCurrent()->GetName().ToUTF8() + " ";
	EXPECT_EQ(order, "g m1 m2 b ");
	tail.Restart(nullptr);
	EXPECT_EQ(tail.GetCurrent(), nullptr);
}

TEST(LayoutObjectIteration, DeepGroupsVisitEveryObjectOnce)
{
	// 100 groups nested, each followed by a sibling: more pending siblings than 63.
	LayoutObjectChain chain;
	chain.push_back(Named("RECT", "leaf"));
	int expected = 1;
	for (int depth = 0; depth < 100; ++depth) {
		LayoutObjectChain outer;
		outer.push_back(Named("GRUP", "g"));
		outer.back()->AdoptMembers(std::move(chain));
		outer.push_back(Named("OVAL", "s"));
		chain = std::move(outer);
		expected += 2;
	}
	LinkLayoutChain(chain);
	int count = 0;
	LayoutObject* previous = nullptr;
	for (LayoutObjectIterator it(chain[0].get(), false, true, false); it.GetCurrent(); it.Next()) {
		EXPECT_NE(it.GetCurrent(), previous);
		previous = it.GetCurrent();
		++count;
	}
	EXPECT_EQ(count, expected);
}

// The kinds' names are the shipped English texts of their keys.
class FormPropertyListsTest : public RuntimeServicesTest {};

TEST_F(FormPropertyListsTest, TablesFromTheShippedFile)
{
	ReleasePropertyLists();
	VRefPtr<VFile> file(new VFile(VString(QZ_SOURCE_SHARE_DIR "/PropertyList.json")), false);
	ASSERT_TRUE(LoadPropertyListFileFrom(*file));
	InitPropertyLists();
	ASSERT_TRUE(ArePropertyListsLoaded());
	EXPECT_EQ(GetKindName(1).ToUTF8(), "Rectangle");
	EXPECT_EQ(GetKindName(12).ToUTF8(), "Field");
	EXPECT_TRUE(KindHasPropertyInList(1, 210));
	EXPECT_FALSE(KindHasPropertyInList(1, 230)); // fonts are the editable kinds'
	EXPECT_TRUE(KindHasPropertyInList(12, 230));
	EXPECT_TRUE(KindHasPropertyInList(1001, 170));
	// 220 is listed, yet no kind answers that it has it.
	for (const LayoutObjectKind& kind : GetLayoutObjectKinds()) {
		LayoutObject object(kind);
		EXPECT_EQ(object.HasProperty(220), 0) << kind.fClassName;
	}
	LayoutObject rect(*FindLayoutObjectKind(MakeIFFID("RECT")));
	EXPECT_EQ(rect.HasProperty(210), 1);
	EXPECT_EQ(rect.HasProperty(230), 0);
	VLayoutPropertyValue name;
	rect.GetProperty(200, name);
	EXPECT_EQ(name.fString.ToUTF8(), "Rectangle");
	EXPECT_EQ(GetKindGroupNames().size(), 9u);
	EXPECT_EQ(GetKindGroupNames()[2], (std::vector<VString>{ VString("Static Text"), VString("Group Box") }));
	ReleasePropertyLists();
	EXPECT_FALSE(ArePropertyListsLoaded());
	EXPECT_FALSE(KindHasPropertyInList(1, 210));
}

TEST(FormPropertyLists, HighestPropertyID)
{
	EXPECT_EQ(GetHighestPropertyID(nullptr, VString("propertyIDs")), OP_Last);
}

} // namespace

#include "database/application/FormServices.h"
#include "forms/layout/VCurrentForm.h"

namespace {

TEST(CurrentForm, DesignationAndStamp)
{
	VCurrentForm form(static_cast<VQzDatabase*>(nullptr));
	EXPECT_FALSE(form.IsDefined());
	EXPECT_EQ(form.GetFormInfo(), nullptr); // no database
	sLONG id = 12;
	VString name("Entry");
	form.SetForm(&id, &name);
	EXPECT_TRUE(form.IsDefined());
	EXPECT_EQ(form.GetFormName().ToUTF8(), "Entry");
	EXPECT_EQ(form.GetStamp(), 1u);
	VRefPtr<VFormInfo> info(new VFormInfo, false);
	info->fID = 40;
	form.SetFromFormInfo(info.Get());
	EXPECT_EQ(form.GetFormID(), 40);
	EXPECT_TRUE(form.GetFormName().IsEmpty());
	VCurrentForm copy(form);
	EXPECT_EQ(copy.GetStamp(), 0u);
	EXPECT_EQ(copy.GetFormID(), 40);
	VCurrentForm other(static_cast<VQzDatabase*>(nullptr));
	other.AssignIfSameTable(form);
	EXPECT_EQ(other.GetFormID(), 40);
	EXPECT_EQ(other.GetStamp(), 1u);
	form.SetForm(nullptr, &name);
	EXPECT_FALSE(form.IsDefined());
	EXPECT_TRUE(form.GetFormName().IsEmpty());
}

} // namespace

#include "forms/layout/VUndoLayout.h"

namespace {

// Moves a counter, so that the history's order shows.
class CounterCommand : public VLayoutCommand {
public:
	CounterCommand(std::string& ioLog, int inValue) : fLog(ioLog), fValue(inValue) {}
	void Undo(VLayoutDocument&) override { fLog += "u" + std::to_string(fValue); }
	void Redo(VLayoutDocument&) override { fLog += "r" + std::to_string(fValue); }

private:
	std::string& fLog;
	int fValue;
};

TEST(UndoLayout, GroupsUndoneAndRedoneInOrder)
{
	VLayoutDocument document(nullptr, 0);
	VUndoLayout undo;
	std::string log;
	EXPECT_EQ(undo.AddCommand(std::make_unique<CounterCommand>(log, 0)), nullptr); // no group
	undo.BeginGroup(12);
	undo.SetGroupName(VString("Move"));
	undo.AddCommand(std::make_unique<CounterCommand>(log, 1));
	EXPECT_NE(undo.AddCommand(std::make_unique<CounterCommand>(log, 2)), nullptr);
	undo.MarkSaved();
	undo.BeginGroup(13);
	undo.AddCommand(std::make_unique<CounterCommand>(log, 3));
	EXPECT_EQ(undo.GetTopActionCode(), 13);
	ASSERT_TRUE(undo.Undo(document));
	ASSERT_TRUE(undo.Undo(document));
	EXPECT_EQ(log, "u3u2u1");
	ASSERT_TRUE(undo.Redo(document));
	EXPECT_EQ(log, "u3u2u1r1r2");
	EXPECT_EQ(undo.GetTopGroupName()->ToUTF8(), "Move");
	// A new group drops the redo history.
	undo.BeginGroup(14);
	EXPECT_EQ(undo.CountRedoGroups(), 0u);
	undo.AddCommand(std::make_unique<CounterCommand>(log, 4));
	log.clear();
	undo.RevertToSavedMark(document);
	EXPECT_EQ(log, "u4");
	EXPECT_EQ(undo.CountUndoGroups(), 1u);
	undo.Undo(document);
	log.clear();
	undo.RevertToSavedMark(document);
	EXPECT_EQ(log, "r1r2");
}

} // namespace
