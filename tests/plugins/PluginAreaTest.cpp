// Plug-in areas as their plug-ins reach them: the change watches of an area's notifier list,
// the area selectors on a form's area (found by reference), and the picture selectors drawing
// into the update in progress.

#include "../forms/descriptions/JSONFormTestSupport.h"

#include "plugins/entry/InlineString.h"
#include "plugins/entry/PluginEntry.h"
#include "plugins/host/VPlugInNotifierList.h"
#include "plugins/host/VPluginAreas.h"

#include "database/access/VDBTableContext.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/entry/FormPluginAreas.h"
#include "forms/entry/saisierec.h"
#include "forms/objects/VFormObject_Plugin.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/memory/MemHandles.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VImage.h"
#include "platform/paint/VPictureCodec.h"
#include "platform/panes/VDragAndDrop.h"
#include "platform/panes/VFrame.h"
#include "platform/panes/VPaneEvent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// A table whose field and selection stamps the test sets.
class StampedTable final : public VDBTableContext_void {
public:
	// The base gets null for both arguments, so the two overridden stamps below are what a watch
	// on this table has to look at.
	StampedTable()
		: VDBTableContext_void(nullptr, nullptr)
	{}
	uLONG GetSelectionStamp() const override { return fSelection; }
	// Field 2 is the one field whose stamp can move; the others answer a constant 0, so a watch on
	// one of them would never see a change. The field watches in these tests are therefore made on
	// field 2.
	uLONG GetFieldStamp(sWORD inField) const override { return inField == 2 ? fField : 0; }
	// Both stamps start at 1 and are raised by hand; a watch reports once its stamp differs from
	// the one it last saw.
	uLONG fSelection = 1;
	uLONG fField = 1;
};

// The running process's number for a test's length.
struct ProcessScope {
	// The exchange stores the new number and hands back the old one in a single step. Scopes that
	// overlap must end in reverse order, or the wrong number is put back.
	explicit ProcessScope(sLONG inNumber)
		: fPrevious(CurrentProcessNumber.exchange(inNumber))
	{}
	~ProcessScope() { CurrentProcessNumber.store(fPrevious); }
	sLONG fPrevious;
};

// Each case builds its own table and list, so no stamp or watch carries over from the case before.
TEST(PluginAreaNotifiers, EachWatchThatSawAChangeGivesItsCodeOnce)
{
	// The watches below are made for process 3. With another process running, CheckAndNotify would
	// report nothing and the cases with a change would fail.
	ProcessScope process(3);
	struct Case {
		const char* fName;
		// Codes may repeat. A list given 7 and 7 holds two watches and reports 7 twice: reports
		// are not merged by code.
		std::vector<int32_t> fCodes; // field watches, in order
		std::vector<int32_t> fRemoved;
		bool fChange;
		std::vector<int32_t> fReported;
	};
	const Case cases[] = {
		{ "two of one code", { 7, 7 }, {}, true, { 7, 7 } },
		{ "nothing changed", { 7, 8 }, {}, false, {} },
		{ "7 removed from 7, 8, 7", { 7, 8, 7 }, { 7 }, true, { 8 } },
		{ "everything removed", { 7, 8 }, { 7, 8 }, true, {} },
		{ "an unknown code removed", { 7, 8 }, { 9 }, true, { 7, 8 } },
	};
	for (const Case& c : cases) {
		VRefPtr<StampedTable> table(new StampedTable, false);
		VPlugInNotifierList list(nullptr, 1);
		for (int32_t code : c.fCodes)
			list.AddNotifier(std::make_unique<PlugInFieldChangeNotifier>(code, 3, table.Get(), 2));
		// Removal goes by code and takes every watch that has it: 7, 8, 7 without 7 leaves just
		// the 8. Removing 9, which no watch has, leaves the list as it was.
		for (int32_t code : c.fRemoved)
			list.RemoveNotifiers(code);
		// The stamp goes from 1 to 2 after the watches were added, so 1 is the state they count as
		// seen.
		if (c.fChange)
			++table->fField;
		// The codes come back in the order the watches were added. This check also takes 2 as the
		// seen stamp, which is why the next one finds nothing.
		EXPECT_EQ(list.CheckAndNotify(nullptr, 1), c.fReported) << c.fName;
		// A change is reported once.
		EXPECT_TRUE(list.CheckAndNotify(nullptr, 1).empty()) << c.fName;
	}
}

// One field watch (code 1) and one selection watch (code 2) share the table, so a single list
// shows how both kinds treat the running process.
TEST(PluginAreaNotifiers, FieldAndSelectionWatchesLookOnlyInTheirProcess)
{
	VRefPtr<StampedTable> table(new StampedTable, false);
	VPlugInNotifierList list(nullptr, 1);
	list.AddNotifier(std::make_unique<PlugInFieldChangeNotifier>(1, 3, table.Get(), 2));
	list.AddNotifier(std::make_unique<PlugInSelChangeNotifier>(2, 3, table.Get()));
	++table->fField;
	++table->fSelection;
	{
		// A check under another process must not mark the changes as seen either: the check under
		// process 3 further down still has to report both.
		ProcessScope other(5);
		EXPECT_TRUE(list.CheckAndNotify(nullptr, 1).empty()) << "process 5 runs";
	}
	ProcessScope own(3);
	EXPECT_EQ(list.CheckAndNotify(nullptr, 1), (std::vector<int32_t>{ 1, 2 })) << "the changes count once their process runs";
	// A refresh makes the present state the seen one, for its code only.
	++table->fField;
	++table->fSelection;
	// Both stamps have moved again, but the refresh covers code 2 alone, so the next check is left
	// with code 1. The result tells whether a watch of that code was found.
	EXPECT_TRUE(list.RefreshNotifiers(2));
	EXPECT_EQ(list.CheckAndNotify(nullptr, 1), (std::vector<int32_t>{ 1 }));
	EXPECT_FALSE(list.RefreshNotifiers(9)) << "no watch of that code";
	// The source list was made with a null routine, so what the copy is seen to keep here is the
	// plug-in number 1, the second constructor argument.
	VPlugInNotifierList copy(list);
	EXPECT_EQ(copy.CountNotifiers(), 0u) << "a copy takes the routine, not the watches";
	EXPECT_EQ(copy.GetPluginNumber(), 1);
}

// The bodies are empty because the tests only need two distinct addresses to compare with the
// routine a list holds.
void FirstRoutine(int32_t, const int32_t*, int32_t) {}
void SecondRoutine(int32_t, const int32_t*, int32_t) {}

// A form whose page 1 holds two plug-in areas.
class PluginAreaFormTest : public ::testing::Test {
protected:
	// The readers are registered and the manager is created before the form is built from its
	// JSON. Both areas are on page 1, page 0 being empty, so page 1 is made current before they
	// are looked up.
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		// Area a covers x 20 to 119 and y 30 to 109, which the drop point and the drawing test
		// rely on. Only b has drag and drop settings, so the two areas can be told apart through
		// 546.
		fForm = VRefPtr<VJSONForm>(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(R"({"pages": [{"objects": {}}, {"objects": {
			"a": {"type": "plugin", "pluginAreaKind": "%Some_Area", "left": 20, "top": 30, "width": 100, "height": 80},
			"b": {"type": "plugin", "pluginAreaKind": "%Some_Area", "left": 200, "top": 30, "width": 40, "height": 40, "dragging": "custom", "dropping": "automatic"}}}]})")
																						.Get()),
			false);
		fInfo = VRefPtr<VFormInfo>(fForm->MakeFormInfo(0), false);
		ASSERT_TRUE(fInfo);
		ASSERT_TRUE(fContext.LoadForm(*fInfo, VString(), true, false, 0));
		fContext.SetCurrentPage(1);
		fA = dynamic_cast<VFormObject_Plugin*>(fContext.FindReferencedFormObject(VString("a")));
		fB = dynamic_cast<VFormObject_Plugin*>(fContext.FindReferencedFormObject(VString("b")));
		ASSERT_TRUE(fA && fB);
	}
	void TearDown() override { VI_Manager::Destroy(); }

	// Clearing the whole block with memset leaves no byte undefined, so tests can compare blocks
	// with memcmp and read a 0 as a slot nobody wrote.
	static UnicodeParamBlock Block()
	{
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		return block;
	}
	// The reference is a number carried in a pointer slot, hence the step through intptr_t.
	// Selectors differ in where they look for it: 500, 503, 546, 597 and 715 take it here, 540 to
	// 543 in classic.long1, 661 and 718 in pointer1.
	static void SetAreaOf(UnicodeParamBlock& ioBlock, const VFormObject_Plugin& inArea)
	{
		ioBlock.classic.handle = reinterpret_cast<void*>(intptr_t(inArea.GetAreaReference()));
	}
	// Null covers an area with no attachment as well as one whose attachment is of another type;
	// the tests read it as an area without watches.
	static VPlugInNotifierList* Notifiers(const VFormObject_Plugin* inArea) { return dynamic_cast<VPlugInNotifierList*>(inArea->GetAttachment()); }

	VRefPtr<VJSONForm> fForm;
	VRefPtr<VFormInfo> fInfo;
	// Declared after the form and its info, so it is destroyed before the objects it was loaded
	// from.
	VFormContext fContext{ nullptr, nullptr, nullptr, false };
	VFormObject_Plugin* fA = nullptr;
	VFormObject_Plugin* fB = nullptr;
};

TEST_F(PluginAreaFormTest, AreasAreFoundByTheirReference)
{
	EXPECT_NE(fA->GetAreaReference(), fB->GetAreaReference());
	EXPECT_EQ(fA->GetPluginName(), VString("%Some_Area"));
	// The search goes by reference within the given context. A number no area has, or a null
	// context, gives null.
	EXPECT_EQ(FindPluginArea(&fContext, fB->GetAreaReference()), fB);
	EXPECT_EQ(FindPluginArea(&fContext, fB->GetAreaReference() + 1000), nullptr);
	EXPECT_EQ(FindPluginArea(nullptr, fA->GetAreaReference()), nullptr);
	// Without an area call or a running form, no area is reachable.
	PluginCall call;
	EXPECT_EQ(FindCallPluginArea(call, fA->GetAreaReference()), nullptr);
	// The call object that found nothing a moment ago now finds an area, and it is b although the
	// call in progress is a's. The running call supplies the form to search, not the area to use.
	StPluginAreaCall running(*fA, nullptr);
	EXPECT_EQ(FindCallPluginArea(call, fB->GetAreaReference()), fB) << "the form of the area call in progress";
}

TEST_F(PluginAreaFormTest, VariableWatchesGoToTheNamedAreaWithTheLastRoutine)
{
	// The running call is a's while the selectors name b, so a selector that used the running area
	// instead of the reference would be noticed.
	StPluginAreaCall running(*fA, nullptr);
	// A reference no area has: the block comes back as it was.
	UnicodeParamBlock unknown = Block();
	unknown.classic.handle = reinterpret_cast<void*>(intptr_t(-5));
	unknown.classic.textHandle = reinterpret_cast<void*>(&FirstRoutine);
	unknown.classic.long2 = 7;
	// The name is a length byte followed by its characters without a terminator: 6, then the six
	// letters of vCount.
	unknown.classic.text[0] = 6;
	std::memcpy(unknown.classic.text + 1, "vCount", 6);
	unknown.classic.doubleReals = 1; // as every call through the entry marks the block
	const UnicodeParamBlock before = unknown;
	// For these three selectors an unknown reference is not even reported in the error slot,
	// unlike 542, 597 or 718, which answer -1. Each selector starts from a fresh copy so that one
	// cannot hide what another wrote.
	for (int32_t selector : { 500, 503, 539 }) {
		UnicodeParamBlock block = before;
		(void)PluginCallbackUnicode(selector, &block);
		EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0) << selector;
	}
	// The refused calls attached no list to either area; one appears with the first watch that is
	// accepted.
	EXPECT_EQ(Notifiers(fA), nullptr);
	EXPECT_EQ(Notifiers(fB), nullptr);

	// Two watches of area b: the second routine is the list's.
	for (auto routine : { &FirstRoutine, &SecondRoutine }) {
		// Code 7 and the variable's name are the same in both rounds; only the routine differs.
		// The two watches still count separately.
		UnicodeParamBlock block = before;
		SetAreaOf(block, *fB);
		block.classic.textHandle = reinterpret_cast<void*>(routine);
		(void)PluginCallbackUnicode(500, &block);
		EXPECT_EQ(block.classic.error, 0);
	}
	ASSERT_NE(Notifiers(fB), nullptr);
	EXPECT_EQ(Notifiers(fA), nullptr);
	EXPECT_EQ(Notifiers(fB)->CountNotifiers(), 2u);
	// The routine belongs to the list and not to a watch, so registering the second one replaces
	// the first for both watches.
	EXPECT_EQ(Notifiers(fB)->GetRoutine(), &SecondRoutine);
	// 503 removes the code's watches; the list goes with its last one.
	UnicodeParamBlock remove = Block();
	// The code goes in long1 here, whereas 500 took it in long2. Both watches have code 7, so this
	// one call empties the list and the area loses its attachment.
	SetAreaOf(remove, *fB);
	remove.classic.long1 = 7;
	(void)PluginCallbackUnicode(503, &remove);
	EXPECT_EQ(Notifiers(fB), nullptr);
}

// Each flag is set on a different area, so the checks show both that it arrives and that the other
// area stays untouched. 597 takes its value in byte1, 718 in long1.
TEST_F(PluginAreaFormTest, TheAreaFlagsAreSetOnTheNamedAreaOnly)
{
	StPluginAreaCall running(*fA, nullptr);
	UnicodeParamBlock block = Block();
	SetAreaOf(block, *fB);
	block.classic.byte1 = 1;
	(void)PluginCallbackUnicode(597, &block);
	EXPECT_EQ(block.classic.error, 0);
	EXPECT_TRUE(fB->GetPluginFlag());
	EXPECT_FALSE(fA->GetPluginFlag());
	// The block is cleared between calls so that nothing written by 597 can pass for an answer of
	// 718.
	block = Block();
	block.pointer1 = reinterpret_cast<void*>(intptr_t(fA->GetAreaReference()));
	block.classic.long1 = 1;
	(void)PluginCallbackUnicode(718, &block);
	EXPECT_EQ(block.classic.error, 0);
	EXPECT_TRUE(fA->GetFlagB());
	EXPECT_FALSE(fB->GetFlagB());
	// No area of that reference: -1 for both.
	block = Block();
	block.classic.handle = reinterpret_cast<void*>(intptr_t(-5));
	(void)PluginCallbackUnicode(597, &block);
	EXPECT_EQ(block.classic.error, -1);
	block = Block();
	block.pointer1 = reinterpret_cast<void*>(intptr_t(-5));
	(void)PluginCallbackUnicode(718, &block);
	EXPECT_EQ(block.classic.error, -1);
}

// The drag and drop flags word (542, 543) stays with its area; 546 reads the area's form settings
// (draggable, automatically, droppable, automatically); 715 writes nothing for an area shown in
// no window; a reference no area has gives -1 and leaves the slots.
TEST_F(PluginAreaFormTest, DragSettingsAndTheWindowSizeOfTheNamedArea)
{
	StPluginAreaCall running(*fA, nullptr);
	UnicodeParamBlock block = Block();
	block.classic.long1 = fB->GetAreaReference();
	// The word is kept whole: 0x15, binary 10101, comes back from 543 as 0x15, with no bits masked
	// off.
	block.classic.long2 = 0x15;
	(void)PluginCallbackUnicode(542, &block);
	EXPECT_EQ(block.classic.error, 0);
	EXPECT_EQ(fB->GetDragFlags(), 0x15);
	EXPECT_EQ(fA->GetDragFlags(), 0);
	// Clearing the block first makes sure the 0x15 read from long2 was fetched from the area and
	// was not left over from 542.
	block = Block();
	block.classic.long1 = fB->GetAreaReference();
	(void)PluginCallbackUnicode(543, &block);
	EXPECT_EQ(block.classic.long2, 0x15);

	const struct {
		const VFormObject_Plugin* fArea;
		// Two pairs, for dragging and then for dropping: whether it is allowed and whether it is
		// automatic. Area b's "custom" dragging gives 1, 0 and its "automatic" dropping 1, 1; area
		// a sets neither and gives four zeros.
		int32_t fOptions[4];
	} kOptions[] = { { fA, { 0, 0, 0, 0 } }, { fB, { 1, 0, 1, 1 } } };
	for (const auto& test : kOptions) {
		block = Block();
		SetAreaOf(block, *test.fArea);
		// The 9s are neither 0 nor 1, so a 0 read afterwards was written by the selector.
		block.classic.long1 = block.classic.long2 = block.classic.long3 = block.classic.long4 = 9;
		(void)PluginCallbackUnicode(546, &block);
		EXPECT_EQ(block.classic.error, 0);
		const int32_t got[4] = { block.classic.long1, block.classic.long2, block.classic.long3, block.classic.long4 };
		EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(test.fOptions))) << got[0] << got[1] << got[2] << got[3];
	}

	// 715 gets the address of these four numbers in textHandle; a 7 that survives shows that the
	// slot was not written.
	int16_t size[4] = { 7, 7, 7, 7 };
	block = Block();
	SetAreaOf(block, *fA);
	block.classic.textHandle = size;
	(void)PluginCallbackUnicode(715, &block);
	EXPECT_EQ(size[2], 7) << "no window shows the form";

	for (int32_t selector : { 542, 543, 546 }) {
		block = Block();
		// The bad reference goes into both slots because 542 and 543 look in long1 and 546 in the
		// handle.
		block.classic.long1 = -5;
		block.classic.handle = reinterpret_cast<void*>(intptr_t(-5));
		block.classic.long2 = 3;
		(void)PluginCallbackUnicode(selector, &block);
		EXPECT_EQ(block.classic.error, -1) << selector;
		EXPECT_EQ(block.classic.long2, 3) << selector;
	}
}

// Areas that run, as a plug-in would: at a drop it reads the drag's scrap through 631 and the
// text through 622, in the area call of the drop.
struct DroppingAreas : VNoFormPluginAreas {
	// One entry is added for each drop, "(nothing)" included, so the size also tells how many
	// drops reached the plug-in.
	std::vector<std::string> fDropped;
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override
	{
		if (ioEvent.fWhat != VFormObject_Plugin::kDrop)
			return true;
		// At a drop the event's message holds the drag's address; at a key event the same field
		// holds the key.
		auto* drag = reinterpret_cast<VDragAndDrop*>(ioEvent.fMessage);
		// Naming the drag here is what lets 631 accept it. Outside this scope the same pointer is
		// refused with -1.
		StPluginAreaCall drop(ioArea, nullptr, drag);
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		block.pointer1 = drag;
		(void)PluginCallbackUnicode(631, &block);
		// The kind is passed as UTF-16 units. The ten characters of text/plain are widened one by
		// one, and the units cleared beforehand end the string.
		std::memset(&block.uniText1, 0, sizeof block.uniText1);
		for (size_t i = 0; i < 10; ++i)
			block.uniText1[i] = uint16_t("text/plain"[i]);
		// 631 answers the scrap in pointer2 while 622 expects it in pointer1, so it has to be
		// moved across between the two calls.
		block.pointer1 = block.pointer2;
		(void)PluginCallbackUnicode(622, &block);
		// The handle is the caller's to dispose of, so the bytes are copied out first. Their
		// number comes from the handle's size, not from a terminator.
		auto handle = static_cast<MemHandle>(block.classic.handle);
		fDropped.push_back(handle ? std::string(*handle, *handle + GetMemHandleSize(handle)) : std::string("(nothing)"));
		if (handle)
			DisposeMemHandle(handle);
		return true;
	}
	void CheckAreaWatches(VFormObject_Plugin&) override {}
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

// 540 with the kinds as a text array cell.
int16_t SetAcceptedKinds(const VFormObject_Plugin& inArea, const std::vector<const char*>& inKinds)
{
	// Array elements are numbered from 1, hence i + 1. The array has to outlive the selector call
	// because the block holds only its address. Callers keep an area call open, through which 540
	// finds the area by its reference.
	StLanguageValue array;
	LanguageValue& cell = array.Get();
	EXPECT_EQ(InitStringArrayValue(cell, int32_t(inKinds.size())), 0);
	for (size_t i = 0; i < inKinds.size(); ++i)
		EXPECT_EQ(SetTextArrayElement(cell, int32_t(i + 1), VString(inKinds[i])), 0);
	UnicodeParamBlock block;
	std::memset(&block, 0, sizeof block);
	block.classic.long1 = inArea.GetAreaReference();
	// List 1 holds the kinds the area accepts, list 2 those it offers.
	block.classic.long2 = 1;
	block.classic.handle = &cell;
	(void)PluginCallbackUnicode(540, &block);
	return block.classic.error;
}

// 541's array, read back.
std::vector<std::string> GetAcceptedKinds(const VFormObject_Plugin& inArea, int32_t inList)
{
	// The cell starts without an array and 541 fills it in. A list that was never set reads back
	// with size 0 and gives an empty vector.
	StLanguageValue array;
	UnicodeParamBlock block;
	std::memset(&block, 0, sizeof block);
	block.classic.long1 = inArea.GetAreaReference();
	block.classic.long2 = inList;
	block.classic.handle = &array.Get();
	(void)PluginCallbackUnicode(541, &block);
	EXPECT_EQ(block.classic.error, 0);
	std::vector<std::string> kinds;
	for (int32_t i = 1; i <= GetLanguageArraySize(array.Get()); ++i) {
		VString kind;
		EXPECT_EQ(GetTextArrayElement(array.Get(), i, kind), 0);
		kinds.push_back(kind.ToUTF8());
	}
	return kinds;
}

// The areas object lives on this test's stack, so the previous one goes back into the slot before
// the test ends.
TEST_F(PluginAreaFormTest, DropsOfAcceptedKindsReachThePluginWithTheirData)
{
	DroppingAreas areas;
	IFormPluginAreas* previous = FormPluginAreasSlot().Install(&areas);
	PluginAreaEvent init;
	ASSERT_TRUE(fA->SendAreaEvent(init)) << "the area runs";
	VRefPtr<VDragAndDrop> drag(new VDragAndDrop, false);
	drag->GetScrap()->SetText(VString("sample"));
	// The point lies inside area a, which spans 20 to 119 across and 30 to 109 down.
	const VMouseEvent at{ { 30, 40 } };
	// The effect goes in as the proposed one and comes out as what the drop did.
	sLONG effect = kDragEffectCopy;
	EXPECT_FALSE(fA->DoCanAcceptDrag(at, drag.Get())) << "no kinds set: every drop refused";
	{
		StPluginAreaCall running(*fA, nullptr);
		EXPECT_EQ(SetAcceptedKinds(*fA, { "com.example.other" }), 0);
		EXPECT_FALSE(fA->DoCanAcceptDrag(at, drag.Get())) << "a kind the drag does not hold";
		// 540 replaces the list instead of adding to it: after this second call 541 reads two
		// kinds, not three.
		EXPECT_EQ(SetAcceptedKinds(*fA, { "com.example.other", "text/plain" }), 0);
		EXPECT_TRUE(fA->DoCanAcceptDrag(at, drag.Get()));
		EXPECT_EQ(GetAcceptedKinds(*fA, 1), (std::vector<std::string>{ "com.example.other", "text/plain" })) << "541 reads them back";
		EXPECT_TRUE(GetAcceptedKinds(*fA, 2).empty()) << "areas offer nothing";
		EXPECT_FALSE(fB->DoCanAcceptDrag(at, drag.Get())) << "the other area keeps its own kinds";
	}
	// The area call above has ended; the drop opens its own in SendAreaEvent. As this plug-in sets
	// no action, the proposed copy stands.
	fA->DoReceiveDrag(at, drag.Get(), effect);
	EXPECT_EQ(effect, kDragEffectCopy);
	EXPECT_EQ(areas.fDropped, (std::vector<std::string>{ "sample" }));
	// Outside the drop, the drag's scrap is no scrap a plug-in may name.
	UnicodeParamBlock block;
	std::memset(&block, 0, sizeof block);
	block.pointer1 = drag.Get();
	(void)PluginCallbackUnicode(631, &block);
	// Read out of the packed block: a reference to its member would be misaligned.
	void* const scrap = block.pointer2;
	EXPECT_EQ(scrap, nullptr);
	EXPECT_EQ(block.classic.error, -1);
	{
		StPluginAreaCall running(*fA, nullptr);
		// An array of no elements is a valid argument: 540 answers 0 and the area is left
		// accepting nothing.
		EXPECT_EQ(SetAcceptedKinds(*fA, {}), 0);
	}
	effect = kDragEffectCopy;
	// The refused drop changes the effect to none and never reaches the plug-in, so the record of
	// drops still has its single entry.
	fA->DoReceiveDrag(at, drag.Get(), effect);
	EXPECT_EQ(effect, kDragEffectNone) << "an empty list refuses every drop";
	EXPECT_EQ(areas.fDropped.size(), 1u);
	FormPluginAreasSlot().Install(previous);
}

// An area that, at a drop, reads the drag's action (633), sets it to 7 (634: kept as 3), reads
// it again, then leaves the action it was made with.
struct ActingAreas : VNoFormPluginAreas {
	// The test sets this before each drop; it is the last action the plug-in sets before
	// returning.
	int32_t fLeave = 0;
	std::vector<int32_t> fRead;
	bool SendAreaEvent(VFormObject_Plugin& ioArea, PluginAreaEvent& ioEvent) override
	{
		if (ioEvent.fWhat != VFormObject_Plugin::kDrop)
			return true;
		auto* drag = reinterpret_cast<VDragAndDrop*>(ioEvent.fMessage);
		StPluginAreaCall drop(ioArea, nullptr, drag);
		// Each call gets a cleared block. long2 carries the action both ways: 634 takes it from
		// there and 633 answers it there.
		const auto call = [drag](int32_t inSelector, int32_t inLong2) {
			UnicodeParamBlock block;
			std::memset(&block, 0, sizeof block);
			block.pointer1 = drag;
			block.classic.long2 = inLong2;
			(void)PluginCallbackUnicode(inSelector, &block);
			EXPECT_EQ(block.classic.error, 0) << inSelector;
			return block.classic.long2;
		};
		fRead.push_back(call(633, 0));
		(void)call(634, 7);
		// This reads what 634 kept of 7, that is 7 & 3 = 3. The 634 that follows overwrites it, so
		// the last action set decides the drop's effect.
		fRead.push_back(call(633, 0));
		(void)call(634, fLeave);
		return true;
	}
	void CheckAreaWatches(VFormObject_Plugin&) override {}
	bool EditInWholeWindow(saisierec&, VFormObject*) override { return false; }
};

// The action a plug-in leaves at a drop (634, masked with 3) is the drop's effect; outside a
// drop there is no action to set.
TEST_F(PluginAreaFormTest, TheActionThePluginLeavesIsTheDropsEffect)
{
	ActingAreas areas;
	IFormPluginAreas* previous = FormPluginAreasSlot().Install(&areas);
	PluginAreaEvent init;
	ASSERT_TRUE(fA->SendAreaEvent(init));
	{
		StPluginAreaCall running(*fA, nullptr);
		ASSERT_EQ(SetAcceptedKinds(*fA, { "text/plain" }), 0);
	}
	VRefPtr<VDragAndDrop> drag(new VDragAndDrop, false);
	drag->GetScrap()->SetText(VString("sample"));
	const VMouseEvent at{ { 30, 40 } };
	struct Case {
		int32_t fLeave;
		sLONG fEffect;
	};
	// 6 is binary 110 and 6 & 3 = 2, which comes out as a copy. An action of 0 cancels the effect
	// although the drop was delivered.
	for (const Case& c : { Case{ kDragEffectMove, kDragEffectMove }, Case{ 0, kDragEffectNone }, Case{ 6, kDragEffectCopy } }) {
		areas.fLeave = c.fLeave;
		areas.fRead.clear();
		// The effect is set afresh for each case because the drop overwrites it; the plug-in's
		// first 633 must read this proposed copy.
		sLONG effect = kDragEffectCopy;
		fA->DoReceiveDrag(at, drag.Get(), effect);
		EXPECT_EQ(effect, c.fEffect) << c.fLeave;
		EXPECT_EQ(areas.fRead, (std::vector<int32_t>{ kDragEffectCopy, 3 })) << "the proposed effect, then 7 masked";
	}
	UnicodeParamBlock block = Block();
	block.pointer1 = drag.Get();
	block.classic.long2 = 1;
	(void)PluginCallbackUnicode(634, &block);
	EXPECT_EQ(block.classic.error, -1);
	FormPluginAreasSlot().Install(previous);
}

// Later tests compare stored, exported and described data with these bytes, so a PNG that was
// re-encoded differently on the way would show up.
std::vector<uBYTE> RedPNG(sLONG inSide)
{
	VRefPtr<VImage> image = VImage::CreateFilled(inSide, inSide, VColor::FromRGB(0xFF0000));
	std::vector<uBYTE> bytes;
	EXPECT_EQ(VPictureCodec::GetPNGCodec().Encode(*image, bytes), 0);
	return bytes;
}

// A picture of the plug-in's, made by 617.
void* NewPicture(const std::vector<uBYTE>& inBytes)
{
	// 617 takes the bytes in pointer1 and their count in long1. The caller owns the picture and
	// ends it with 620. An empty vector passes a count of 0 and gives a picture without data,
	// which 640 can fill later.
	UnicodeParamBlock block;
	std::memset(&block, 0, sizeof block);
	block.pointer1 = const_cast<uBYTE*>(inBytes.data());
	block.classic.long1 = int32_t(inBytes.size());
	(void)PluginCallbackUnicode(617, &block);
	return block.picture;
}

void DeletePicture(void* inPicture)
{
	UnicodeParamBlock block;
	std::memset(&block, 0, sizeof block);
	block.picture = inPicture;
	(void)PluginCallbackUnicode(620, &block);
}

TEST_F(PluginAreaFormTest, PicturesDrawOnlyIntoTheUpdateInProgress)
{
	const std::vector<uBYTE> png = RedPNG(16);
	void* picture = NewPicture(png);
	ASSERT_NE(picture, nullptr);
	UnicodeParamBlock size = Block();
	size.picture = picture;
	(void)PluginCallbackUnicode(641, &size);
	EXPECT_EQ(std::make_pair(size.classic.long1, size.classic.long2), std::make_pair(16, 16));

	VRefPtr<VImage> image = VImage::CreateFilled(200, 150, VColor::FromRGB(0xFFFFFF));
	// Both contexts are usable for drawing; only the first is handed to the area call, so refusing
	// the other depends on which context it is.
	VImageGraphicContext drawing(*image);
	VRefPtr<VImage> otherImage = VImage::CreateFilled(10, 10, VColor::FromRGB(0xFFFFFF));
	VImageGraphicContext other(*otherImage);
	// The last two numbers are a width and a height, not a right and a bottom edge. The 16 by 16
	// picture is stretched over x 20 to 119 and y 30 to 109.
	auto draw = [&](void* inContext, void* inPicture) {
		UnicodeParamBlock block = Block();
		block.picture = inPicture;
		block.pointer1 = inContext;
		block.classic.long1 = 20;
		block.classic.long2 = 30;
		block.classic.long3 = 100;
		block.classic.long4 = 80;
		(void)PluginCallbackUnicode(642, &block);
		return block.classic.error;
	};
	EXPECT_EQ(draw(&drawing, picture), -1) << "no update in progress";
	{
		// The second argument is the context of the update; while this scope lives, 642 accepts
		// that one and no other.
		StPluginAreaCall update(*fA, &drawing);
		EXPECT_EQ(draw(&other, picture), -1) << "a context that is not the update's";
		// The selector has to recognise a picture by its address before reading through it, since
		// this address leads to a plain int.
		int decoy = 0;
		EXPECT_EQ(draw(&drawing, &decoy), -1) << "an address no picture selector made";
		// The pixel lies within the target rectangle and is checked before the accepted call
		// paints it red; afterwards it would prove nothing.
		EXPECT_EQ(image->GetPixel(70, 70), VColor::FromRGB(0xFFFFFF)) << "the refused calls drew nothing";
		EXPECT_EQ(draw(&drawing, picture), 0);
	}
	// The first and last pixels of the rectangle, 20 + 100 - 1 = 119 and 30 + 80 - 1 = 109, are
	// red. The neighbours at 19, 120 and 110 stay white, so the edges are exact.
	EXPECT_EQ(image->GetPixel(20, 30), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(image->GetPixel(119, 109), VColor::FromRGB(0xFF0000));
	EXPECT_EQ(image->GetPixel(19, 70), VColor::FromRGB(0xFFFFFF));
	EXPECT_EQ(image->GetPixel(120, 70), VColor::FromRGB(0xFFFFFF));
	EXPECT_EQ(image->GetPixel(70, 110), VColor::FromRGB(0xFFFFFF));
	DeletePicture(picture);
	// Deleted, it is no picture any more: its size is refused, and deleting it again is harmless.
	size = Block();
	size.picture = picture;
	(void)PluginCallbackUnicode(641, &size);
	EXPECT_EQ(size.classic.error, -1);
	DeletePicture(picture);
}

// No form or area call is set up here: unlike drawing with 642, these picture selectors need none.
TEST(PluginPictures, ConversionsExportsAndCopies)
{
	const std::vector<uBYTE> png = RedPNG(16);
	void* picture = NewPicture(png);
	// Each block starts cleared and names the first picture; calls on another picture overwrite
	// that slot.
	auto block = [picture]() {
		UnicodeParamBlock made;
		std::memset(&made, 0, sizeof made);
		made.picture = picture;
		return made;
	};
	// 639 then 640: the bytes kept read back into another picture give the same PNG.
	UnicodeParamBlock kept = block();
	(void)PluginCallbackUnicode(639, &kept);
	auto handle = static_cast<MemHandle>(kept.classic.handle);
	ASSERT_NE(handle, nullptr);
	const std::vector<uBYTE> stored(*handle, *handle + GetMemHandleSize(handle));
	EXPECT_EQ(stored, png);
	void* second = NewPicture({});
	UnicodeParamBlock read = block();
	read.picture = second;
	// 640 reads straight from the handle's memory, so the handle may be disposed of only after the
	// call.
	read.pointer1 = *handle;
	read.classic.long1 = GetMemHandleSize(handle);
	(void)PluginCallbackUnicode(640, &read);
	EXPECT_EQ(read.classic.error, 0);
	DisposeMemHandle(handle);

	// The process number in the name keeps test runs going on at the same time out of each other's
	// files.
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz-plugin-pictures-" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	struct Export {
		const char* fCodec;
		void* fPicture;
		const char* fFile;
		// 668 gives its answer in long1, so that slot is compared and not the error slot.
		int32_t fAnswer;
		std::vector<uBYTE> fStart;
	};
	// A codec can be named by MIME type or by extension. An unknown codec and an empty path give
	// -1, a null picture gives -50. The second picture must write the whole original PNG, which
	// also shows that 640 stored its bytes unchanged. The last file has to open with 512 zero
	// bytes.
	const Export exports[] = {
		{ "image/jpeg", picture, "a.jpg", 0, { 0xFF, 0xD8 } },
		{ ".png", second, "b.png", 0, { png.begin(), png.end() } },
		{ "image/x-nothing", picture, "c.bin", -1, {} },
		{ "image/png", nullptr, "d.png", -50, {} },
		{ "image/png", picture, "", -1, {} },
		{ "com.apple.pict", picture, "e.pict", 0, std::vector<uBYTE>(512, 0) },
	};
	for (const Export& e : exports) {
		UnicodeParamBlock out = block();
		out.picture = e.fPicture;
		for (size_t i = 0; e.fCodec[i]; ++i)
			out.uniText2[i] = uint16_t(e.fCodec[i]);
		// An empty file name stays an empty path; joined to the folder it would name the folder
		// itself. Each real path first gets an older file, so a successful export has to replace
		// it.
		const std::string path = *e.fFile ? (folder / e.fFile).string() : std::string();
		if (!path.empty())
			std::ofstream(path) << "an older file";
		// The inline string needs its own release, and only after the selector has read the path.
		ASSERT_TRUE(FillInlineString(out.uniString, VString(path.c_str())));
		(void)PluginCallbackUnicode(668, &out);
		ReleaseInlineString(out.uniString);
		EXPECT_EQ(out.classic.long1, e.fAnswer) << e.fCodec << " " << e.fFile;
		if (e.fAnswer != 0)
			continue;
		std::ifstream in(path, std::ios::binary);
		// The extra parentheses keep this from being parsed as a function declaration. Binary mode
		// above keeps the bytes unconverted where text mode would change them.
		const std::vector<uBYTE> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		// The length is asserted first because std::equal would otherwise read past the end of a
		// file that is too short.
		ASSERT_GE(written.size(), e.fStart.size()) << e.fFile;
		EXPECT_TRUE(std::equal(e.fStart.begin(), e.fStart.end(), written.begin())) << e.fFile << " replaced by the picture";
	}
	std::filesystem::remove_all(folder);

	// Windows' objects: nothing to convert to.
	for (int32_t selector : { 618, 619 }) {
		UnicodeParamBlock windows = block();
		// The slot starts out non-null, so a null afterwards was written by the selector.
		windows.classic.handle = &windows;
		(void)PluginCallbackUnicode(selector, &windows);
		void* const handle = windows.classic.handle;
		EXPECT_EQ(handle, nullptr) << selector;
		EXPECT_EQ(windows.classic.error, -1) << selector;
	}
	// 645 shares, 654 with long1 copies: both are pictures of their own, of the same size.
	for (int32_t selector : { 645, 654 }) {
		UnicodeParamBlock copy = block();
		copy.classic.long1 = 1;
		(void)PluginCallbackUnicode(selector, &copy);
		void* const copied = copy.picture;
		// A different address means a picture of its own, even where the data is shared, so each
		// one has to be deleted separately.
		ASSERT_NE(copied, picture) << selector;
		UnicodeParamBlock size = block();
		size.picture = copy.picture;
		(void)PluginCallbackUnicode(641, &size);
		EXPECT_EQ(std::make_pair(size.classic.long1, size.classic.long2), std::make_pair(16, 16)) << selector;
		DeletePicture(copy.picture);
	}
	DeletePicture(second);
	DeletePicture(picture);
}

// 643 gives Mac picture data as a handle and nothing for other data; 644 makes a picture of
// such a handle, whose data is the handle's; without a handle an empty one.
// 671 describes a picture's data by its codec's extensions and MIME type and gives its bytes:
// the PNG's own, a JPEG's own; no picture, or a data number it has not, gives -1 and nothing.
// 647 keeps bytes with a plug-in's picture, 648 gives them in a new handle (empty without
// any, or without a picture); both copies take them along; deleting the picture drops them.
TEST(PluginPictures, ExtraDataStaysWithThePictureAndItsCopies)
{
	void* picture = NewPicture(RedPNG(4));
	ASSERT_NE(picture, nullptr);
	// "(none)" stands for a null handle and the empty string for a handle of size 0, so the checks
	// against "" also prove that a handle was given.
	const auto extra = [](void* inPicture) {
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		block.picture = inPicture;
		(void)PluginCallbackUnicode(648, &block);
		EXPECT_EQ(block.classic.error, 0);
		auto handle = static_cast<MemHandle>(block.classic.handle);
		const std::string bytes = handle ? std::string(*handle, *handle + GetMemHandleSize(handle)) : std::string("(none)");
		if (handle)
			DisposeMemHandle(handle);
		return bytes;
	};
	const auto set = [](void* inPicture, const char* inBytes, int32_t inCount) {
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		block.picture = inPicture;
		block.pointer1 = const_cast<char*>(inBytes);
		block.classic.long1 = inCount;
		(void)PluginCallbackUnicode(647, &block);
		return block.classic.error;
	};
	EXPECT_EQ(extra(picture), "");
	EXPECT_EQ(set(picture, "notes", 5), 0);
	EXPECT_EQ(extra(picture), "notes");
	EXPECT_EQ(extra(nullptr), "") << "no picture: an empty handle";
	// A missing picture gives -50; bad bytes for a real picture, a null address with a count of 3
	// or a negative count, give -1.
	EXPECT_EQ(set(nullptr, "x", 1), -50);
	EXPECT_EQ(set(picture, nullptr, 3), -1);
	EXPECT_EQ(set(picture, "x", -1), -1);
	EXPECT_EQ(extra(picture), "notes") << "refused calls leave it";
	for (int32_t full : { 0, 1 }) {
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		block.picture = picture;
		block.classic.long1 = full;
		(void)PluginCallbackUnicode(full ? 654 : 645, &block);
		void* copy = block.picture;
		EXPECT_EQ(extra(copy), "notes") << full;
		// A null address is accepted when the count is 0, and clears the data. Doing this on the
		// copy must leave the original's notes alone, even with 645, which shares the picture.
		EXPECT_EQ(set(copy, nullptr, 0), 0);
		EXPECT_EQ(extra(copy), "");
		DeletePicture(copy);
	}
	EXPECT_EQ(extra(picture), "notes") << "a copy's change is its own";
	DeletePicture(picture);
	EXPECT_EQ(extra(picture), "") << "a deleted picture is no picture";
}

// The JPEG case shows that format and bytes come from the picture's stored data: it is neither
// described as PNG nor re-encoded.
TEST(PluginPictures, TheFormatOfAPicturesDataAndItsBytes)
{
	std::vector<uBYTE> jpeg;
	ASSERT_EQ(VPictureCodec::GetJPEGCodec().Encode(*VImage::CreateFilled(8, 8, VColor::FromRGB(0x00FF00)), jpeg), 0);
	struct Case {
		std::vector<uBYTE> fBytes;
		int32_t fNumber;
		int16_t fError;
		const char* fDescription;
	};
	// The description joins the codec's extensions and its MIME type with semicolons. Data numbers
	// count from 1, so a picture with one representation answers number 1 and refuses number 2.
	const Case cases[] = {
		{ RedPNG(16), 1, 0, ".png;image/png" },
		{ jpeg, 1, 0, ".jpg;.jpeg;image/jpeg" },
		{ RedPNG(16), 2, -1, "" },
		{ {}, 1, -1, "" },
	};
	for (const Case& c : cases) {
		// The case without bytes tests a null picture, not an empty one made by 617.
		void* picture = c.fBytes.empty() ? nullptr : NewPicture(c.fBytes);
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		block.picture = picture;
		block.classic.long1 = c.fNumber;
		// The plug-in supplies this handle. A successful call resizes it to the data's length; a
		// refused one leaves its 3 bytes, which the size check below looks for.
		MemHandle handle = NewMemHandle(3);
		block.classic.handle = handle;
		(void)PluginCallbackUnicode(671, &block);
		EXPECT_EQ(block.classic.error, c.fError) << c.fDescription;
		EXPECT_EQ(InlineStringToString(block.uniString).ToUTF8(), c.fDescription);
		// The data address is read through the handle after the call, because resizing may have
		// moved the block.
		const std::vector<uBYTE> held(reinterpret_cast<const uBYTE*>(*handle), reinterpret_cast<const uBYTE*>(*handle) + GetMemHandleSize(handle));
		EXPECT_EQ(held.size(), c.fError == 0 ? c.fBytes.size() : 3u) << c.fDescription;
		if (c.fError == 0) {
			EXPECT_EQ(held, c.fBytes) << "the stored bytes, unchanged";
		}
		ReleaseInlineString(block.uniString);
		DisposeMemHandle(handle);
		if (picture)
			DeletePicture(picture);
	}
}

TEST(PluginPictures, MacPicturesGoToHandlesAndBack)
{
	// The file's picture, without its 512-byte file header.
	std::ifstream in(std::string(QZ_FIXTURES_DIR) + "/pictures/rows64.pict", std::ios::binary);
	const std::vector<uBYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// Guards the begin() + 512 below, which would run past the end of a shorter file.
	ASSERT_GT(file.size(), 512u);
	const std::vector<uBYTE> pict(file.begin() + 512, file.end());
	void* mac = NewPicture(pict);
	void* png = NewPicture(RedPNG(16));
	const auto macHandle = [](void* inPicture) {
		UnicodeParamBlock block;
		std::memset(&block, 0, sizeof block);
		block.picture = inPicture;
		// A non-null value beforehand makes a null result the selector's own answer.
		block.classic.handle = &block;
		(void)PluginCallbackUnicode(643, &block);
		return static_cast<MemHandle>(block.classic.handle);
	};
	const auto bytesOf = [](MemHandle inHandle) { return std::vector<uBYTE>(*inHandle, *inHandle + GetMemHandleSize(inHandle)); };
	// Data in another format is not converted: a valid PNG picture gives null just as no picture
	// does.
	EXPECT_EQ(macHandle(png), nullptr);
	EXPECT_EQ(macHandle(nullptr), nullptr);
	MemHandle handle = macHandle(mac);
	ASSERT_NE(handle, nullptr);
	EXPECT_EQ(bytesOf(handle), pict);

	UnicodeParamBlock made;
	std::memset(&made, 0, sizeof made);
	made.classic.handle = handle;
	(void)PluginCallbackUnicode(644, &made);
	ASSERT_NE(static_cast<void*>(made.picture), nullptr);
	EXPECT_EQ(bytesOf(handle), pict) << "the handle stays the plug-in's";
	DisposeMemHandle(handle);
	// The first handle has been disposed of by now, so these bytes come from a copy the new
	// picture keeps.
	MemHandle again = macHandle(made.picture);
	ASSERT_NE(again, nullptr);
	EXPECT_EQ(bytesOf(again), pict);
	DisposeMemHandle(again);

	// The handle slot is null here. 644 still makes a picture that must be deleted, but it holds
	// no Mac data for 643 to give back.
	UnicodeParamBlock empty;
	std::memset(&empty, 0, sizeof empty);
	(void)PluginCallbackUnicode(644, &empty);
	ASSERT_NE(static_cast<void*>(empty.picture), nullptr);
	EXPECT_EQ(macHandle(empty.picture), nullptr);
	for (void* picture : { mac, png, made.picture, empty.picture })
		DeletePicture(picture);
}

} // namespace

// 616 describes the key of the area call in progress: its character, the modifiers and the
// key's code; any other event, or no call, answers byte1 0 and leaves the rest.
TEST_F(PluginAreaFormTest, TheKeyOfTheAreaCallIsDescribed)
{
	struct Case {
		uint32_t fKey;
		uint32_t fModifiers;
		int32_t fCharacter;
		int32_t fCode;
	};
	// A letter's code is its capital, so 'a' gives 'A'. '@' has a character but no code, hence -1;
	// arrows and page keys have a code but character 0. Function keys count up from 158: the
	// twelfth is 158 + 11 = 169, and the next one is out of range and gives -1.
	const Case cases[] = {
		{ 'a', kShiftKey, 'a', 'A' },
		{ '5', kAltKey | kControlKey, '5', '5' },
		{ '@', 0, '@', -1 },
		{ 8, 0, 8, 149 },
		{ 127, 0, 127, 150 },
		{ kKeyLeftArrow, 0, 0, 142 },
		{ kKeyPageDown, 0, 0, 141 },
		{ kFirstFunctionKey, 0, 0, 158 },
		{ kFirstFunctionKey + 11, 0, 0, 169 },
		{ kFirstFunctionKey + 12, 0, 0, -1 },
	};
	for (const Case& c : cases) {
		PluginAreaEvent key;
		key.fWhat = VFormObject_Plugin::kKeyDown;
		key.fMessage = intptr_t(c.fKey);
		key.fModifiers = c.fModifiers;
		// The fourth argument is the event 616 describes; it must stay alive as long as this
		// scope.
		StPluginAreaCall running(*fA, nullptr, nullptr, &key);
		UnicodeParamBlock block = Block();
		(void)PluginCallbackUnicode(616, &block);
		EXPECT_EQ(block.classic.byte1, 1) << c.fKey;
		EXPECT_EQ(block.classic.long1, c.fCharacter) << c.fKey;
		// The modifiers are answered as 0 or 1 in the order Alt, Control, Shift. Shift alone gives
		// 0, 0, 1 and Alt with Control gives 1, 1, 0.
		EXPECT_EQ(block.classic.long2, (c.fModifiers & kAltKey) ? 1 : 0) << c.fKey;
		EXPECT_EQ(block.classic.long3, (c.fModifiers & kControlKey) ? 1 : 0) << c.fKey;
		EXPECT_EQ(block.classic.long4, (c.fModifiers & kShiftKey) ? 1 : 0) << c.fKey;
		EXPECT_EQ(block.classic.long5, c.fCode) << c.fKey;
	}
	PluginAreaEvent click;
	click.fWhat = VFormObject_Plugin::kMouseDown;
	for (bool inCall : { false, true }) {
		// Held by pointer because one round runs without an area call. The other round's call ends
		// with the loop body.
		std::unique_ptr<StPluginAreaCall> running(inCall ? new StPluginAreaCall(*fA, nullptr, nullptr, &click) : nullptr);
		UnicodeParamBlock block = Block();
		// Values no answer would give: byte1 must be reset to 0, while the 77 in long1 has to
		// survive.
		block.classic.byte1 = 9;
		block.classic.long1 = 77;
		(void)PluginCallbackUnicode(616, &block);
		EXPECT_EQ(block.classic.byte1, 0) << inCall;
		EXPECT_EQ(block.classic.long1, 77) << inCall;
	}
}

// 661 with long1 not 0 makes the area its record entry's current object; 0 changes nothing,
// and an area the call does not reach gives -1.
TEST_F(PluginAreaFormTest, AnAreaBecomesTheCurrentObjectOfItsEntry)
{
	// The entry works on the fixture's context and, being local, is destroyed before it. 661 needs
	// a started entry whose current object it can change.
	saisierec entry(&fContext);
	entry.StartEntry();
	StPluginAreaCall running(*fA, nullptr);
	// With a null area the plain reference is used, which lets the test name one that does not
	// exist.
	const auto call = [](const VFormObject_Plugin* inArea, int32_t inReference, int32_t inLong1) {
		UnicodeParamBlock block = Block();
		block.pointer1 = reinterpret_cast<void*>(intptr_t(inArea ? inArea->GetAreaReference() : inReference));
		block.classic.long1 = inLong1;
		(void)PluginCallbackUnicode(661, &block);
		return block.classic.error;
	};
	// Taken after the entry has started, so the call with long1 0 is compared with whatever object
	// starting made current.
	const VFormObject* first = entry.GetCurrentObject();
	EXPECT_EQ(call(fB, 0, 0), 0);
	EXPECT_EQ(entry.GetCurrentObject(), first);
	EXPECT_EQ(call(fB, 0, 1), 0);
	EXPECT_EQ(entry.GetCurrentObject(), fB);
	EXPECT_EQ(call(nullptr, fB->GetAreaReference() + 1000, 1), -1);
	// The refused call must not clear the current object: b, set by the call before it, stays.
	EXPECT_EQ(entry.GetCurrentObject(), fB);
	EXPECT_EQ(call(fA, 0, 1), 0);
	EXPECT_EQ(entry.GetCurrentObject(), fA);
}
