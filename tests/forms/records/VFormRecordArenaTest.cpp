// Records made in an arena scope: their strings come from the arena, each holds it, and the
// arena goes with the last of them whatever the order of disposal.

#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"
#include "forms/records/VTipRef.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "platform/base/VValueBag.h"
#include "widgets/hierlist/VTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace ulmo;

namespace {

TEST(VFormRecordArenaTest, RecordsOfAScopeComeFromItsArena)
{
	const int64_t before = VFormRecordArena::CountLiveArenas();
	MemHandle form = nullptr;
	MemHandle object = nullptr;
	MemHandle outside = NewObjectDescriptionRecord(kRecordKindShape);
	{
		VFormRecordArenaScope scope;
		form = NewRuntimeFormRecord(1);
		object = NewObjectDescriptionRecord(kRecordKindStaticText);
		ASSERT_TRUE(form && object);
		EXPECT_EQ(GetRecordArena(form), scope.GetArena());
		EXPECT_EQ(GetRecordArena(object), scope.GetArena());
		{
			// A nested scope has its own arena; the outer one comes back after it.
			VFormRecordArenaScope inner;
			MemHandle nested = NewDescriptionRecord(kRecordKindShape, int32_t(sizeof(RecordHeader)));
			EXPECT_EQ(GetRecordArena(nested), inner.GetArena());
			DisposeDescriptionRecord(nested);
		}
		EXPECT_EQ(VFormRecordArena::GetCurrent(), scope.GetArena());
	}
	EXPECT_EQ(VFormRecordArena::GetCurrent(), nullptr);
	EXPECT_FALSE(IsArenaRecord(outside));
	EXPECT_EQ(GetRecordArena(outside), nullptr);
	// The parts and name work as any record's.
	ObjectDescriptionRecord* record = GetObjectRecord(object);
	ASSERT_NE(record, nullptr);
	ASSERT_NE(record->fParts, nullptr);
	record->fParts->fText = VString("A text long enough to own a buffer of its own");
	*record->fHeader.fName = VString("Text1");
	EXPECT_EQ(record->fHorizontalScrollbar, -1);
	EXPECT_EQ(record->fHeader.fFlags & 0x07, 0);
	PageEntry* page = GetFormPage(form, 1);
	page->fFirst = page->fLast = object;
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before + 1);
	DisposeFormHeaderRecord(form);
	DisposeDescriptionRecord(outside);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
}

TEST(VFormRecordArenaTest, ARecordOutlivesItsFormHeader)
{
	const int64_t before = VFormRecordArena::CountLiveArenas();
	MemHandle form = nullptr;
	std::vector<MemHandle> records;
	{
		VFormRecordArenaScope scope;
		form = NewRuntimeFormRecord(0);
		// More records than one block holds.
		for (int i = 0; i < 400; ++i)
			records.push_back(NewObjectDescriptionRecord(kRecordKindVariable));
		EXPECT_GT(scope.GetArena()->CountBlocks(), 1u);
	}
	for (size_t i = 0; i < records.size(); ++i)
		*GetRecordHeader(records[i])->fName = VString("Variable") + VString(std::u16string(i % 7 + 1, u'x'));
	DisposeFormHeaderRecord(form);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before + 1);
	// Every record still reads its own name after the header went.
	for (size_t i = 0; i < records.size(); ++i)
		EXPECT_EQ(GetRecordHeader(records[i])->fName->GetLength(), VIndex(8 + i % 7 + 1));
	for (MemHandle h : records)
		DisposeDescriptionRecord(h);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
}

// A chain disposed at once gives each arena back the references of its records, whatever the
// order the arenas' records come in and with plain records among them; an arena still held by
// a record out of the chain stays until that record goes.
TEST(VFormRecordArenaTest, AChainOfSeveralArenasGivesBackEachOnesReferences)
{
	const int64_t before = VFormRecordArena::CountLiveArenas();
	std::vector<MemHandle> first, second;
	{
		VFormRecordArenaScope scope;
		for (int i = 0; i < 4; ++i)
			first.push_back(NewObjectDescriptionRecord(kRecordKindShape));
	}
	{
		VFormRecordArenaScope scope;
		for (int i = 0; i < 2; ++i)
			second.push_back(NewObjectDescriptionRecord(kRecordKindOval));
	}
	MemHandle plain = NewObjectDescriptionRecord(kRecordKindStaticText);
	ASSERT_TRUE(plain && GetRecordArena(first[0]) && GetRecordArena(second[0]));
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before + 2);
	// first 0, first 1, plain, second 0, first 2, second 1; first 3 stays out of the chain.
	const std::vector<MemHandle> chain = { first[0], first[1], plain, second[0], first[2], second[1] };
	for (size_t i = 0; i + 1 < chain.size(); ++i)
		GetRecordHeader(chain[i])->fNext = chain[i + 1];
	for (size_t i = 0; i < chain.size(); ++i)
		*GetRecordHeader(chain[i])->fName = VString("Object") + VString(std::u16string(i + 1, u'x'));
	DisposeRecordChain(chain.front());
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before + 1);
	EXPECT_NE(GetRecordArena(first[3]), nullptr);
	*GetRecordHeader(first[3])->fName = VString("Rectangle4");
	EXPECT_EQ(*GetRecordHeader(first[3])->fName, VString("Rectangle4"));
	DisposeRecordChain(first[3]);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
}

// A part made for a record compiled now lies in its arena and is destroyed with the record;
// one made for a record outside its compilation, or of no arena, is allocated on its own.
TEST(VFormRecordArenaTest, PartsOfACompiledRecordComeFromItsArena)
{
	const int64_t before = VFormRecordArena::CountLiveArenas();
	VLayoutObjectFontSpec font(VString(u"A font name long enough to own its characters"), 14, 0, 3, 0, 0);
	MemHandle compiled = nullptr;
	{
		VFormRecordArenaScope scope;
		compiled = NewObjectDescriptionRecord(kRecordKindStaticText);
		ObjectDescriptionRecord& record = *GetObjectRecord(compiled);
		record.fParts->fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(compiled, font);
		record.fParts->fDrawingSpec = MakeRecordPart<VLayoutObjectDrawingSpec>(compiled);
		EXPECT_TRUE(record.fParts->fFontSpec.IsInArena());
		EXPECT_TRUE(record.fParts->fDrawingSpec.IsInArena());
		// A record of no arena, made in the scope, takes its own.
		MemHandle plain = NewMemHandleFilled(int32_t(sizeof(RecordHeader)), 0);
		EXPECT_FALSE(MakeRecordPart<VLayoutObjectDrawingSpec>(plain).get_deleter().fInArena);
		DisposeMemHandle(plain);
		// A record made before the last one still takes the arena's; while another compilation
		// is current, a record of this one takes its own parts and no name room.
		MemHandle later = NewObjectDescriptionRecord(kRecordKindStaticText);
		ASSERT_NE(later, nullptr);
		EXPECT_TRUE(MakeRecordPart<VLayoutObjectDrawingSpec>(compiled).get_deleter().fInArena);
		EXPECT_NE(NewRecordNameRoom(compiled, 3), nullptr);
		{
			VFormRecordArenaScope inner;
			EXPECT_FALSE(MakeRecordPart<VLayoutObjectDrawingSpec>(later).get_deleter().fInArena);
			EXPECT_EQ(NewRecordNameRoom(later, 3), nullptr);
			MemHandle own = NewObjectDescriptionRecord(kRecordKindStaticText);
			EXPECT_TRUE(MakeRecordPart<VLayoutObjectDrawingSpec>(own).get_deleter().fInArena);
			EXPECT_FALSE(MakeRecordPart<VLayoutObjectDrawingSpec>(later).get_deleter().fInArena);
			DisposeDescriptionRecord(own);
		}
		EXPECT_TRUE(MakeRecordPart<VLayoutObjectDrawingSpec>(later).get_deleter().fInArena);
		DisposeDescriptionRecord(later);
	}
	ObjectDescriptionRecord& record = *GetObjectRecord(compiled);
	EXPECT_EQ(record.fParts->fFontSpec->GetFontName(), font.GetFontName());
	EXPECT_EQ(record.fParts->fFontSpec->fSize, 14);
	// After its compilation the record's new parts are its own; the arena's stay until the end.
	record.fParts->fDrawingSpec = MakeRecordPart<VLayoutObjectDrawingSpec>(compiled);
	EXPECT_FALSE(record.fParts->fDrawingSpec.IsInArena());
	record.fParts->fDrawingSpec.Mutable()->SetLineWidth(3);
	// A part made as before still takes its place.
	record.fParts->fFontSpec = std::make_unique<VLayoutObjectFontSpec>();
	EXPECT_FALSE(record.fParts->fFontSpec.IsInArena());
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before + 1);
	DisposeDescriptionRecord(compiled);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
}

// A part of the arena holding a shared name gives its reference back whenever its record goes:
// replaced, with its record alone, or with the form's whole chain; a drawing part, which holds
// nothing, goes with it.
TEST(VFormRecordArenaTest, PartsOfTheArenaGiveBackWhatTheyHoldWithTheirRecord)
{
	const int64_t before = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	const VLayoutObjectFontSpec font(VString(u"A font name long enough to own its characters"), 10, 0, 0, -1, 0);
	const UniChar* buffer = font.GetFontName().GetCPointer();
	ASSERT_EQ(VString::GetBufferRefCount(buffer), 1);
	MemHandle form = nullptr;
	MemHandle alone = nullptr;
	{
		VFormRecordArenaScope scope;
		form = NewRuntimeFormRecord(1);
		MemHandle last = nullptr;
		for (int i = 0; i < 5; ++i) {
			MemHandle h = NewObjectDescriptionRecord(kRecordKindStaticText);
			ASSERT_NE(h, nullptr);
			ObjectDescriptionRecord& record = NewObjectRecordFields(h);
			record.fParts->fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(h, font);
			record.fParts->fDrawingSpec = MakeRecordPart<VLayoutObjectDrawingSpec>(h);
			record.fParts->fDrawingSpec.Mutable()->SetLineWidth(int16_t(i));
			if (last)
				GetRecordHeader(last)->fNext = h;
			else
				GetFormPage(form, 1)->fFirst = h;
			GetFormPage(form, 1)->fLast = last = h;
		}
		alone = NewObjectDescriptionRecord(kRecordKindStaticText);
		ObjectDescriptionRecord& record = NewObjectRecordFields(alone);
		record.fParts->fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(alone, font);
		EXPECT_EQ(VString::GetBufferRefCount(buffer), 7);
		// Replaced while its form compiles: the first part's reference goes at once.
		record.fParts->fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(alone, font);
		EXPECT_EQ(VString::GetBufferRefCount(buffer), 7);
	}
	EXPECT_EQ(GetObjectRecord(GetFormPage(form, 1)->fLast)->fParts->fDrawingSpec->GetLineWidth(), 4);
	DisposeDescriptionRecord(alone);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), 6);
	DisposeFormHeaderRecord(form);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), 1);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
	EXPECT_EQ(EmuLiveHandleCount(), handles);
}

// The records of one compilation share equal settings: one copy of the arena per distinct
// settings, equal in every member (a font's number and a null name too), kept until the arena
// goes whatever the order of disposal; a change to one record's settings is its own.
TEST(VFormRecordArenaTest, EqualSettingsOfACompilationAreSharedAndChangedApart)
{
	const int64_t before = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	const VLayoutObjectFontSpec font(VString(u"A font name long enough to own its characters"), 10, 0, 0, -1, 0);
	const UniChar* buffer = font.GetFontName().GetCPointer();
	VLayoutObjectFontSpec numbered = font;
	numbered.fFontNumber = 3;
	VLayoutObjectFontSpec nullName = VLayoutObjectFontSpec();
	nullName.fName.SetNull(true);
	VLayoutObjectDrawingSpec thick;
	thick.SetLineWidth(3);
	// The references the test's fonts hold to the name's buffer.
	const int32_t held = VString::GetBufferRefCount(buffer);
	ASSERT_EQ(held, 2);
	// The font each record takes, and whether it shares the one of the record before it.
	struct Case {
		const VLayoutObjectFontSpec* fFont;
		const VLayoutObjectDrawingSpec* fDrawing;
		bool fSharesFontWithPrevious;
	};
	const VLayoutObjectDrawingSpec plain;
	const VLayoutObjectFontSpec empty;
	const Case cases[] = {
		{ &font, &plain, false },
		{ &font, &plain, true },
		{ &numbered, &thick, false }, // == leaves the number out
		{ &font, &plain, false }, // the first one's again
		{ &empty, &plain, false },
		{ &nullName, &thick, false }, // == takes a null name as empty
		{ &empty, &thick, false },
	};
	std::vector<MemHandle> records;
	MemHandle outside = NewObjectDescriptionRecord(kRecordKindShape);
	int32_t shared = 0;
	{
		VFormRecordArenaScope scope;
		for (const Case& c : cases) {
			MemHandle h = NewObjectDescriptionRecord(kRecordKindStaticText);
			ASSERT_NE(h, nullptr);
			ObjectDescriptionRecord& record = NewObjectRecordFields(h);
			record.fParts->fFontSpec = ShareRecordSettings(h, *c.fFont);
			record.fParts->fDrawingSpec = ShareRecordSettings(h, *c.fDrawing);
			EXPECT_TRUE(record.fParts->fFontSpec.IsShared() && record.fParts->fDrawingSpec.IsShared());
			EXPECT_TRUE(record.fParts->fFontSpec->IsSameAs(*c.fFont));
			EXPECT_TRUE(record.fParts->fDrawingSpec->IsEqual(*c.fDrawing));
			if (!records.empty()) {
				EXPECT_EQ(record.fParts->fFontSpec.get() == GetObjectRecord(records.back())->fParts->fFontSpec.get(), c.fSharesFontWithPrevious);
			}
			records.push_back(h);
		}
		// One font for the first, second and fourth records, one drawing for each line width.
		EXPECT_EQ(GetObjectRecord(records[0])->fParts->fFontSpec.get(), GetObjectRecord(records[3])->fParts->fFontSpec.get());
		EXPECT_EQ(GetObjectRecord(records[2])->fParts->fDrawingSpec.get(), GetObjectRecord(records[6])->fParts->fDrawingSpec.get());
		shared = scope.GetArena()->CountSharedSettings();
		EXPECT_EQ(shared, 4 + 2);
		// The arena's copies of the two fonts of that name.
		EXPECT_EQ(VString::GetBufferRefCount(buffer), held + 2);
		// A record of no compilation takes its own.
		ObjectDescriptionRecord& other = NewObjectRecordFields(outside);
		other.fParts->fFontSpec = ShareRecordSettings(outside, font);
		EXPECT_FALSE(other.fParts->fFontSpec.IsShared());
		EXPECT_EQ(VString::GetBufferRefCount(buffer), held + 3);
	}
	// A change made after the compilation is the record's alone.
	ObjectDescriptionParts& changed = *GetObjectRecord(records[1])->fParts;
	changed.fFontSpec.Mutable()->fSize = 24;
	changed.fDrawingSpec.Mutable()->SetLineWidth(7);
	EXPECT_FALSE(changed.fFontSpec.IsShared() || changed.fDrawingSpec.IsShared());
	EXPECT_EQ(changed.fFontSpec->fSize, 24);
	EXPECT_EQ(GetObjectRecord(records[0])->fParts->fFontSpec->fSize, 10);
	EXPECT_EQ(GetObjectRecord(records[0])->fParts->fDrawingSpec->GetLineWidth(), 1);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), held + 4);
	// The records go in any order; the shared settings with the last of them.
	for (size_t i : { size_t(3), size_t(0), size_t(6), size_t(1), size_t(2), size_t(5) })
		DisposeDescriptionRecord(records[i]);
	EXPECT_EQ(GetObjectRecord(records[4])->fParts->fFontSpec->fSize, 12);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before + 1);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), held + 3);
	DisposeDescriptionRecord(records[4]);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), held + 1);
	DisposeDescriptionRecord(outside);
	EXPECT_EQ(VString::GetBufferRefCount(buffer), held);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
	EXPECT_EQ(EmuLiveHandleCount(), handles);
}

// Each part a record owns, set alone, is given back with the record on every road: made in a
// compilation or outside one, disposed alone or in its form's chain, and resized first (its
// bytes moved out of their room, the record still of its layout). What each part holds is
// shared with the test, so that its count shows the part's teardown.
TEST(VFormRecordArenaTest, EachPartGoesWithItsRecordOnEveryRoad)
{
	const VString text(u"A text long enough to own the characters it holds");
	const UniChar* chars = text.GetCPointer();
	const VLayoutObjectFontSpec font(text, 10, 0, 0, -1, 0);
	const VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Make();
	const VRefPtr<VTipRef> tip = VRefPtr<VTipRef>::Make(0, 0, 0, text);
	const VRefPtr<VTree> tree = VRefPtr<VTree>::Make();
	struct Part {
		const char* fName;
		void (*fSet)(MemHandle, ObjectDescriptionParts&, const VString&, const VLayoutObjectFontSpec&, const VRefPtr<VValueBag>&, const VRefPtr<VTipRef>&, const VRefPtr<VTree>&);
		int32_t fTextReferences; // the text's references the part adds
	};
	const Part kParts[] = {
		{ "variable", [](MemHandle, ObjectDescriptionParts& p, const VString& t, auto&, auto&, auto&, auto&) { p.fVariableName = t; }, 1 },
		{ "text", [](MemHandle, ObjectDescriptionParts& p, const VString& t, auto&, auto&, auto&, auto&) { p.fText = t; }, 1 },
		{ "font", [](MemHandle h, ObjectDescriptionParts& p, const VString&, const VLayoutObjectFontSpec& f, auto&, auto&, auto&) { p.fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(h, f); }, 1 },
		{ "drawing and font", [](MemHandle h, ObjectDescriptionParts& p, const VString&, const VLayoutObjectFontSpec& f, auto&, auto&, auto&) {
			 p.fDrawingSpec = MakeRecordPart<VLayoutObjectDrawingSpec>(h);
			 p.fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(h, f);
		 },
			1 },
		{ "format", [](MemHandle, ObjectDescriptionParts& p, const VString& t, auto&, auto&, auto&, auto&) {
			 p.fFormat = std::make_unique<FormatField>();
			 p.fFormat->fText = t;
		 },
			1 },
		{ "action", [](MemHandle, ObjectDescriptionParts& p, const VString& t, auto&, auto&, auto&, auto&) { p.SetAction(t); }, 1 },
		{ "bag", [](MemHandle, ObjectDescriptionParts& p, const VString&, auto&, const VRefPtr<VValueBag>& b, auto&, auto&) { p.fBag = b; }, 0 },
		{ "tip", [](MemHandle, ObjectDescriptionParts& p, const VString&, auto&, auto&, const VRefPtr<VTipRef>& t, auto&) { p.SetTip(t); }, 0 },
		{ "lists", [](MemHandle, ObjectDescriptionParts& p, const VString&, auto&, auto&, auto&, const VRefPtr<VTree>& t) { p.GetListsToChange().push_back(t); }, 0 },
		{ "texts and lists emptied", [](MemHandle, ObjectDescriptionParts& p, const VString& t, auto&, auto&, auto&, const VRefPtr<VTree>& l) {
			 p.SetEngineName(t);
			 p.GetListsToChange().push_back(l);
			 p.GetListsToChange().clear();
		 },
			1 },
	};
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	const int32_t textCount = VString::GetBufferRefCount(chars);
	for (const Part& part : kParts) {
		for (const bool compiled : { false, true }) {
			for (const bool inChain : { false, true }) {
				for (const bool grown : { false, true }) {
					SCOPED_TRACE(std::string(part.fName) + (compiled ? " compiled" : " plain") + (inChain ? " in a chain" : " alone") + (grown ? " grown" : ""));
					MemHandle form = nullptr;
					MemHandle record = nullptr;
					{
						std::optional<VFormRecordArenaScope> scope;
						if (compiled)
							scope.emplace();
						form = NewRuntimeFormRecord(1);
						record = NewObjectDescriptionRecord(kRecordKindStaticText);
						ASSERT_TRUE(form && record);
						EXPECT_EQ(IsArenaRecord(record), compiled);
						MemHandle other = NewObjectDescriptionRecord(kRecordKindShape);
						ASSERT_NE(other, nullptr);
						GetRecordHeader(record)->fNext = other;
						GetFormPage(form, 1)->fFirst = record;
						GetFormPage(form, 1)->fLast = other;
						ObjectDescriptionRecord* fields = GetObjectRecord(record);
						ASSERT_NE(fields, nullptr);
						part.fSet(record, *fields->fParts, text, font, bag, tip, tree);
						fields->fBorder = 7;
					}
					EXPECT_EQ(VString::GetBufferRefCount(chars), textCount + part.fTextReferences);
					const int32_t others = bag->GetRefCount() + tip->GetRefCount() + tree->GetRefCount();
					EXPECT_GE(others, 3);
					if (grown) {
						ASSERT_EQ(SetMemHandleSizeFilled(record, 4096, 0), 0);
						ObjectDescriptionRecord* fields = GetObjectRecord(record);
						ASSERT_NE(fields, nullptr);
						EXPECT_EQ(fields->fBorder, 7);
						EXPECT_EQ(fields->fHorizontalScrollbar, -1);
						ASSERT_NE(fields->fParts, nullptr);
					}
					if (!inChain) {
						GetFormPage(form, 1)->fFirst = GetRecordHeader(record)->fNext;
						DisposeDescriptionRecord(record);
					}
					DisposeFormHeaderRecord(form);
					EXPECT_EQ(VString::GetBufferRefCount(chars), textCount);
					EXPECT_EQ(bag->GetRefCount() + tip->GetRefCount() + tree->GetRefCount(), 3);
					EXPECT_EQ(EmuLiveHandleCount(), handles);
					EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
				}
			}
		}
	}
}

// A record of an arena disposed a second time (its arena still held by another record) gives
// the memory layer's error and gives nothing back again: the arena and the other record stay.
TEST(VFormRecordArenaTest, ARecordDisposedTwiceLeavesItsArenaAlone)
{
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	MemHandle kept = nullptr;
	{
		VFormRecordArenaScope scope;
		MemHandle twice = NewObjectDescriptionRecord(kRecordKindStaticText);
		kept = NewObjectDescriptionRecord(kRecordKindStaticText);
		ASSERT_TRUE(twice && kept);
		SetRecordName(kept, u"Kept", 4);
		DisposeDescriptionRecord(twice);
		EXPECT_EQ(LastMemError, 0);
		DisposeDescriptionRecord(twice);
		EXPECT_EQ(LastMemError, memWZErr);
	}
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas + 1);
	EXPECT_EQ(*GetRecordHeader(kept)->fName, VString("Kept"));
	DisposeDescriptionRecord(kept);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
	EXPECT_EQ(EmuLiveHandleCount(), handles);
}

// Only a record made with the object layout answers it: a bare record of the same size or
// larger does not, in a compilation or outside one.
TEST(VFormRecordArenaTest, OnlyRecordsMadeWithTheObjectLayoutHaveIt)
{
	for (const bool compiled : { false, true }) {
		std::optional<VFormRecordArenaScope> scope;
		if (compiled)
			scope.emplace();
		MemHandle bare = NewDescriptionRecord(kRecordKindShape, int32_t(sizeof(ObjectDescriptionRecord)));
		MemHandle large = NewDescriptionRecord(kRecordKindShape, int32_t(sizeof(ObjectDescriptionRecord)) + 64);
		MemHandle object = NewObjectDescriptionRecord(kRecordKindShape);
		ASSERT_TRUE(bare && large && object);
		EXPECT_EQ(GetObjectRecord(bare), nullptr) << compiled;
		EXPECT_EQ(GetObjectRecord(large), nullptr) << compiled;
		ASSERT_NE(GetObjectRecord(object), nullptr) << compiled;
		EXPECT_EQ(GetObjectRecord(nullptr), nullptr);
		for (MemHandle h : { bare, large, object })
			DisposeDescriptionRecord(h);
	}
}

// The shared block of an arena gone serves the next arena of the thread (a form compiled
// again takes its memory back); a block of its own is not kept.
TEST(VFormRecordArenaTest, TheBlocksOfAnArenaGoneServeTheNext)
{
	void* shared = nullptr;
	{
		VFormRecordArenaScope scope;
		shared = scope.GetArena()->Allocate(24);
		ASSERT_NE(scope.GetArena()->Allocate(100 * 1024), nullptr);
	}
	VFormRecordArenaScope next;
	EXPECT_EQ(next.GetArena()->Allocate(24), shared);
	EXPECT_EQ(next.GetArena()->CountBlocks(), 1u);
}

TEST(VFormRecordArenaTest, ALargeRequestTakesABlockOfItsOwn)
{
	VFormRecordArenaScope scope;
	VFormRecordArena& arena = *scope.GetArena();
	void* small = arena.Allocate(24);
	void* large = arena.Allocate(40 * 1024);
	void* next = arena.Allocate(24);
	ASSERT_TRUE(small && large && next);
	EXPECT_EQ(arena.CountBlocks(), 2u);
	// The small ones share the first block.
	EXPECT_EQ(static_cast<char*>(next) - static_cast<char*>(small), ptrdiff_t(alignof(std::max_align_t) * 2));
	EXPECT_EQ(reinterpret_cast<uintptr_t>(large) % alignof(std::max_align_t), 0u);
}

// A record's handle, name and parts share one arena request: a handle refused in a scope
// leaves no handle, no record strings and no arena behind, and a handle grown out of its room
// is disposed of as any other.
TEST(VFormRecordArenaTest, ARefusedOrGrownHandleInAScopeLeavesNothing)
{
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	{
		VFormRecordArenaScope scope;
		EmuFailNthAllocation(1);
		EXPECT_EQ(NewObjectDescriptionRecord(kRecordKindShape), nullptr);
		EXPECT_TRUE(EmuAllocationFaultFired());
		EmuFailNthAllocation(0);
		EXPECT_EQ(LastMemError, memFullErr);
		EXPECT_EQ(EmuLiveHandleCount(), handles);

		MemHandle grown = NewDescriptionRecord(kRecordKindShape, int32_t(sizeof(RecordHeader)));
		ASSERT_NE(grown, nullptr);
		EXPECT_EQ(LastMemError, 0);
		EXPECT_TRUE(IsArenaRecord(grown));
		*GetRecordHeader(grown)->fName = VString("A name long enough to own a buffer of its own");
		ASSERT_EQ(SetMemHandleSizeFilled(grown, 4096, 0), 0);
		EXPECT_EQ(GetRecordArena(grown), scope.GetArena());
		EXPECT_EQ(*GetRecordHeader(grown)->fName, VString("A name long enough to own a buffer of its own"));
		DisposeDescriptionRecord(grown);
	}
	EXPECT_EQ(EmuLiveHandleCount(), handles);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
}

// The handles of the records a scope places are counted live at once on their own thread and
// on every thread once the scope ends, whatever road made them: the current block's, a new
// block's, with an allocation budget set (counted one by one) or refused; each made sets the
// memory error back to none, and the parts made for it lie in the arena.
TEST(VFormRecordArenaTest, HandlesPlacedInAScopeCountOnEveryThreadOnceItEnds)
{
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	std::vector<MemHandle> made;
	std::vector<int> miscounted;
	std::vector<int> errorsLeft;
	std::vector<int> partsApart;
	bool refused = false;
	std::thread worker([&] {
		VFormRecordArenaScope scope;
		for (int i = 0; i < 400; ++i) {
			if (i == 100)
				EmuSetAllocationBudget(1000);
			if (i == 110)
				EmuSetAllocationBudget(-1);
			if (i == 150)
				EmuFailNthAllocation(1);
			UniChar* room = nullptr;
			MemHandle h = i % 3 != 0 ? NewObjectDescriptionRecordWithNameRoom(kRecordKindShape, 3, room) : NewObjectDescriptionRecord(kRecordKindVariable);
			if (i == 150) {
				EmuFailNthAllocation(0);
				refused = h == nullptr && LastMemError == memFullErr;
				continue;
			}
			if (!h)
				break;
			if (room) {
				std::copy_n(u"Obj", 3, room);
				SetRecordNameInRoom(h, room, 3);
			}
			if (LastMemError != 0)
				errorsLeft.push_back(i);
			// The record's parts come from the arena too, a block filled or not.
			ObjectDescriptionParts& parts = *GetObjectRecord(h)->fParts;
			parts.fDrawingSpec = MakeRecordPart<VLayoutObjectDrawingSpec>(h);
			parts.fFontSpec = MakeRecordPart<VLayoutObjectFontSpec>(h, VString(u"A font name long enough to own its characters"), uint16_t(12), uint16_t(0), 0, -1, 0);
			if (!parts.fDrawingSpec.IsInArena() || !parts.fFontSpec.IsInArena())
				partsApart.push_back(i);
			made.push_back(h);
			if (EmuLiveHandleCount() != handles + int64_t(made.size()))
				miscounted.push_back(i);
		}
	});
	worker.join();
	EXPECT_TRUE(refused);
	ASSERT_EQ(made.size(), 399u);
	EXPECT_EQ(miscounted, std::vector<int>());
	EXPECT_EQ(errorsLeft, std::vector<int>());
	EXPECT_EQ(partsApart, std::vector<int>());
	EXPECT_EQ(EmuLiveHandleCount(), handles + 399);
	EXPECT_EQ(*GetRecordHeader(made[1])->fName, VString("Obj"));
	for (size_t i = 0; i + 1 < made.size(); ++i)
		GetRecordHeader(made[i])->fNext = made[i + 1];
	DisposeRecordChain(made.front());
	EXPECT_EQ(EmuLiveHandleCount(), handles);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
}

// A form's chain disposed at once, longer than one batch of handles: records resized out of
// the arena, a record taken out of the chain and kept past the form (then disposed alone) and a
// plain record among them; every handle goes, the arena with the last record.
TEST(VFormRecordArenaTest, AFormsRecordsDisposedAtOnceLeaveTheOnesKept)
{
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	MemHandle form = nullptr;
	MemHandle kept = nullptr;
	std::vector<MemHandle> chain;
	{
		VFormRecordArenaScope scope;
		form = NewRuntimeFormRecord(1);
		ASSERT_NE(form, nullptr);
		for (int i = 0; i < 300; ++i) {
			const bool small = i % 50 == 7;
			MemHandle h = small ? NewDescriptionRecord(kRecordKindShape, int32_t(sizeof(RecordHeader))) : NewObjectDescriptionRecord(i % 2 ? kRecordKindVariable : kRecordKindStaticText);
			ASSERT_NE(h, nullptr);
			const std::u16string name = u"Object" + std::u16string(size_t(i % 9 + 1), u'x');
			SetRecordName(h, name.data(), VIndex(name.size()));
			if (small)
				ASSERT_EQ(SetMemHandleSizeFilled(h, 2048, 3), 0);
			else
				GetObjectRecord(h)->fParts->fText = VString("A text long enough to own a buffer of its own");
			chain.push_back(h);
		}
		kept = chain[150];
	}
	chain.insert(chain.begin() + 40, NewObjectDescriptionRecord(kRecordKindShape));
	ASSERT_FALSE(IsArenaRecord(chain[40]));
	chain.erase(std::find(chain.begin(), chain.end(), kept));
	for (size_t i = 0; i + 1 < chain.size(); ++i)
		GetRecordHeader(chain[i])->fNext = chain[i + 1];
	PageEntry* page = GetFormPage(form, 1);
	page->fFirst = chain.front();
	page->fLast = chain.back();
	EXPECT_EQ(EmuLiveHandleCount(), handles + 302);
	DisposeFormHeaderRecord(form);
	EXPECT_EQ(LastMemError, 0);
	EXPECT_EQ(EmuLiveHandleCount(), handles + 1);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas + 1);
	// The kept record reads and writes as before.
	EXPECT_EQ(*GetRecordHeader(kept)->fName, VString("Objectxxxxxxx"));
	EXPECT_EQ(GetObjectRecord(kept)->fParts->fText, VString("A text long enough to own a buffer of its own"));
	*GetRecordHeader(kept)->fName = VString("Kept");
	EXPECT_EQ(*GetRecordHeader(kept)->fName, VString("Kept"));
	DisposeDescriptionRecord(kept);
	EXPECT_EQ(EmuLiveHandleCount(), handles);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
}

} // namespace

namespace {

// The arena's own reference and the record's.
constexpr sLONG kArenaNameReferences = 2;

MemHandle NamedRecord(const std::u16string& inName)
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindShape);
	if (h)
		SetRecordName(h, inName.data(), VIndex(inName.size()));
	return h;
}

// A record's name set while its form compiles lies in the arena; a string sharing it and the
// record's name are each changed apart from the other, whichever is written.
TEST(VFormRecordArenaTest, NamesOfACompilationLieInTheArenaAndCopyWhenWritten)
{
	struct Edit {
		const char* fLabel;
		void (*fApply)(VString&);
		const char* fResult;
	};
	const Edit edits[] = {
		{ "assigned", [](VString& ioName) { ioName = VString("Other"); }, "Other" },
		{ "appended", [](VString& ioName) { ioName.AppendCString("2"); }, "Rectangle12" },
		{ "a unit set", [](VString& ioName) { ioName.SetUniChar(1, u'r'); }, "rectangle1" },
		{ "upper case", [](VString& ioName) { ioName.ToUpperCase(); }, "RECTANGLE1" },
		{ "truncated", [](VString& ioName) { ioName.Truncate(4); }, "Rect" },
		{ "cleared", [](VString& ioName) { ioName.Clear(); }, "" },
	};
	for (const Edit& edit : edits) {
		for (bool writeRecord : { true, false }) {
			SCOPED_TRACE(std::string(edit.fLabel) + (writeRecord ? ", the record's" : ", the copy"));
			const int64_t before = VFormRecordArena::CountLiveArenas();
			MemHandle record = nullptr;
			VString copy;
			{
				VFormRecordArenaScope scope;
				record = NamedRecord(u"Rectangle1");
				ASSERT_NE(record, nullptr);
				const VString& name = *GetRecordHeader(record)->fName;
				EXPECT_EQ(name, VString("Rectangle1"));
				EXPECT_EQ(VString::GetBufferRefCount(name.GetCPointer()), kArenaNameReferences);
				copy = name;
			}
			VString& name = *GetRecordHeader(record)->fName;
			edit.fApply(writeRecord ? name : copy);
			EXPECT_EQ(writeRecord ? name : copy, VString(edit.fResult));
			EXPECT_EQ(writeRecord ? copy : name, VString("Rectangle1"));
			DisposeDescriptionRecord(record);
			copy.Clear();
			EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
			EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 0);
		}
	}
}

// Outside its compilation, or of no arena, a record's name is a string of its own.
TEST(VFormRecordArenaTest, NamesSetOutsideTheirCompilationAreTheirOwn)
{
	MemHandle compiled = nullptr;
	{
		VFormRecordArenaScope scope;
		compiled = NewObjectDescriptionRecord(kRecordKindShape);
		// Another form's compilation, begun meanwhile.
		VFormRecordArenaScope other;
		const std::u16string name = u"Oval3";
		SetRecordName(compiled, name.data(), VIndex(name.size()));
		EXPECT_EQ(VString::GetBufferRefCount(GetRecordHeader(compiled)->fName->GetCPointer()), 1);
	}
	MemHandle plain = NamedRecord(u"Text2");
	ASSERT_TRUE(compiled && plain);
	EXPECT_EQ(*GetRecordHeader(plain)->fName, VString("Text2"));
	EXPECT_EQ(VString::GetBufferRefCount(GetRecordHeader(plain)->fName->GetCPointer()), 1);
	const std::u16string later = u"Oval4";
	SetRecordName(compiled, later.data(), VIndex(later.size()));
	EXPECT_EQ(*GetRecordHeader(compiled)->fName, VString("Oval4"));
	EXPECT_EQ(VString::GetBufferRefCount(GetRecordHeader(compiled)->fName->GetCPointer()), 1);
	// An empty name, and one longer than the arena keeps for names.
	SetRecordName(compiled, later.data(), 0);
	EXPECT_TRUE(GetRecordHeader(compiled)->fName->IsEmpty());
	{
		VFormRecordArenaScope scope;
		MemHandle longName = NamedRecord(std::u16string(20000, u'n'));
		ASSERT_NE(longName, nullptr);
		EXPECT_EQ(GetRecordHeader(longName)->fName->GetLength(), 20000);
		EXPECT_EQ(VString::GetBufferRefCount(GetRecordHeader(longName)->fName->GetCPointer()), 1);
		DisposeDescriptionRecord(longName);
	}
	DisposeDescriptionRecord(compiled);
	DisposeDescriptionRecord(plain);
}

// A name still shared when its arena goes keeps the arena's blocks (the string reads its
// characters still) until the last string sharing a name of theirs lets go; arenas whose
// names nobody shares go as before.
TEST(VFormRecordArenaTest, ANameSharedPastItsArenaKeepsTheBlocksUntilReleased)
{
	const int64_t before = VFormRecordArena::CountLiveArenas();
	std::vector<MemHandle> records;
	{
		VFormRecordArenaScope scope;
		// More names than one block holds.
		for (int i = 0; i < 600; ++i)
			records.push_back(NamedRecord(u"Variable" + std::u16string(size_t(i % 9 + 1), u'x')));
		EXPECT_GT(scope.GetArena()->CountBlocks(), 1u);
	}
	VString first = *GetRecordHeader(records.front())->fName;
	VString last = *GetRecordHeader(records.back())->fName;
	for (MemHandle h : records)
		DisposeDescriptionRecord(h);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), before);
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 1);
	EXPECT_EQ(first, VString("Variablex"));
	EXPECT_EQ(last, VString("Variablexxxxxx"));
	// Another arena, its names not shared, goes whole meanwhile.
	{
		VFormRecordArenaScope scope;
		DisposeDescriptionRecord(NamedRecord(u"Alone"));
	}
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 1);
	VString moved = std::move(first);
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 1);
	moved.Clear();
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 1) << "the last name is still shared";
	last = VString("Elsewhere");
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 0);
}


// A record made with the room of its name in the same request: a room for every length the
// arena keeps names of, none outside a scope, for an empty or too long name or a refused
// handle; a name written there is the arena's like any other (shared past the arena, it keeps
// the blocks; the blocks go with the last string).
TEST(VFormRecordArenaTest, ANameRoomMadeWithItsRecordIsOneOfTheArenasNames)
{
	const int64_t arenas = VFormRecordArena::CountLiveArenas();
	const int64_t handles = EmuLiveHandleCount();
	const auto nameOf = [](VIndex inLength) { return std::u16string(size_t(inLength), u'a') + u"z"; };
	UniChar* room = reinterpret_cast<UniChar*>(1);
	MemHandle plain = NewObjectDescriptionRecordWithNameRoom(kRecordKindShape, 5, room);
	ASSERT_NE(plain, nullptr);
	EXPECT_EQ(room, nullptr);
	EXPECT_FALSE(IsArenaRecord(plain));
	DisposeDescriptionRecord(plain);

	const VIndex lengths[] = { 1, 2, 7, 8, 31, 300, VFormRecordArena::kLongestName };
	std::vector<MemHandle> records;
	VString shared;
	{
		VFormRecordArenaScope scope;
		for (VIndex length : { VIndex(0), VFormRecordArena::kLongestName + 1 }) {
			MemHandle h = NewObjectDescriptionRecordWithNameRoom(kRecordKindStaticText, length, room);
			ASSERT_NE(h, nullptr);
			EXPECT_EQ(room, nullptr) << length;
			EXPECT_TRUE(IsArenaRecord(h));
			records.push_back(h);
		}
		EmuFailNthAllocation(1);
		EXPECT_EQ(NewObjectDescriptionRecordWithNameRoom(kRecordKindShape, 4, room), nullptr);
		EXPECT_EQ(room, nullptr);
		EmuFailNthAllocation(0);
		// Names of lengths a room takes, more than a block of the arena holds.
		for (int i = 0; i < 300; ++i) {
			const VIndex length = lengths[size_t(i) % std::size(lengths)];
			MemHandle h = NewObjectDescriptionRecordWithNameRoom(kRecordKindVariable, length, room);
			ASSERT_NE(h, nullptr);
			ASSERT_NE(room, nullptr);
			EXPECT_EQ(GetObjectRecord(h)->fHeader.fKind, kRecordKindVariable);
			const std::u16string name = nameOf(length - 1);
			std::copy(name.begin(), name.end(), room);
			SetRecordNameInRoom(h, room, length);
			EXPECT_EQ(VString::GetBufferRefCount(GetRecordHeader(h)->fName->GetCPointer()), kArenaNameReferences);
			records.push_back(h);
		}
		EXPECT_GT(scope.GetArena()->CountBlocks(), 2u);
		for (size_t i = 2; i < records.size(); ++i) {
			const VIndex length = lengths[(i - 2) % std::size(lengths)];
			ASSERT_EQ(*GetRecordHeader(records[i])->fName, VString(nameOf(length - 1))) << i;
		}
		shared = *GetRecordHeader(records[150])->fName;
	}
	for (MemHandle h : records)
		DisposeDescriptionRecord(h);
	EXPECT_EQ(VFormRecordArena::CountLiveArenas(), arenas);
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 1) << "a name still shared keeps the blocks";
	EXPECT_EQ(shared, VString(nameOf(lengths[148 % std::size(lengths)] - 1)));
	shared.Clear();
	EXPECT_EQ(VFormRecordArena::CountHeldArenas(), 0);
	EXPECT_EQ(EmuLiveHandleCount(), handles);
}

} // namespace
