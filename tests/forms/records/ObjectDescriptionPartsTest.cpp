// The texts of a record's parts that few records have: no block until one is set, each
// accessor pair on its own text, copies with and without the block.

#include "forms/records/ObjectDescriptionRecord.h"
#include "forms/records/VFormRecordArena.h"

#include <gtest/gtest.h>

#include <string>

using namespace ulmo;

namespace {

struct TextAccessors {
	const char* fName;
	const VString& (ObjectDescriptionParts::*fGet)() const;
	void (ObjectDescriptionParts::*fSet)(VString);
};

const TextAccessors kTexts[] = {
	{ "action", &ObjectDescriptionParts::GetAction, &ObjectDescriptionParts::SetAction },
	{ "radioGroup", &ObjectDescriptionParts::GetRadioGroup, &ObjectDescriptionParts::SetRadioGroup },
	{ "placeholder", &ObjectDescriptionParts::GetPlaceholder, &ObjectDescriptionParts::SetPlaceholder },
	{ "entryFilter", &ObjectDescriptionParts::GetEntryFilter, &ObjectDescriptionParts::SetEntryFilter },
	{ "detailForm", &ObjectDescriptionParts::GetDetailForm, &ObjectDescriptionParts::SetDetailForm },
	{ "listForm", &ObjectDescriptionParts::GetListForm, &ObjectDescriptionParts::SetListForm },
	{ "engine", &ObjectDescriptionParts::GetEngineName, &ObjectDescriptionParts::SetEngineName },
	{ "shortcutKey", &ObjectDescriptionParts::GetShortcutKey, &ObjectDescriptionParts::SetShortcutKey },
};

void ExpectTexts(const ObjectDescriptionParts& inParts, const char* inSetOne, const VString& inValue)
{
	for (const TextAccessors& text : kTexts) {
		const bool set = inSetOne && std::string(inSetOne) == text.fName;
		EXPECT_EQ((inParts.*text.fGet)(), set ? inValue : VString()) << text.fName << " after " << (inSetOne ? inSetOne : "nothing");
	}
}

TEST(ObjectDescriptionPartsTest, EachTextIsItsOwnAndMadeOnlyWhenSet)
{
	// Records made outside and inside an arena scope behave alike.
	for (bool inArena : { false, true }) {
		SCOPED_TRACE(inArena ? "arena" : "heap");
		VFormRecordArenaScope* scope = inArena ? new VFormRecordArenaScope : nullptr;
		for (const TextAccessors& text : kTexts) {
			MemHandle h = NewObjectDescriptionRecord(kRecordKindVariable);
			ObjectDescriptionRecord* record = GetObjectRecord(h);
			ASSERT_NE(record, nullptr);
			EXPECT_EQ(IsArenaRecord(h), inArena);
			ObjectDescriptionParts& parts = *record->fParts;
			EXPECT_FALSE(parts.HasTexts());
			ExpectTexts(parts, nullptr, VString());
			// An empty text on a record without the block makes none.
			(parts.*text.fSet)(VString());
			EXPECT_FALSE(parts.HasTexts()) << text.fName;
			const VString value(std::string("a text of ") + text.fName + " long enough for a buffer");
			(parts.*text.fSet)(value);
			EXPECT_TRUE(parts.HasTexts());
			ExpectTexts(parts, text.fName, value);
			// Set again, then emptied: the block stays, the text reads empty.
			(parts.*text.fSet)(VString("x"));
			ExpectTexts(parts, text.fName, VString("x"));
			(parts.*text.fSet)(VString());
			EXPECT_TRUE(parts.HasTexts());
			ExpectTexts(parts, nullptr, VString());
			DisposeDescriptionRecord(h);
		}
		delete scope;
	}
}

TEST(ObjectDescriptionPartsTest, CopiesTakeTheTextsOrNone)
{
	MemHandle source = NewObjectDescriptionRecord(kRecordKindVariable);
	MemHandle target = NewObjectDescriptionRecord(kRecordKindVariable);
	ObjectDescriptionParts& from = *GetObjectRecord(source)->fParts;
	ObjectDescriptionParts& to = *GetObjectRecord(target)->fParts;
	from.SetAction(VString("cancel"));
	from.SetListForm(VString("List"));
	to.CopyTextsFrom(from);
	EXPECT_EQ(to.GetAction(), VString("cancel"));
	EXPECT_EQ(to.GetListForm(), VString("List"));
	EXPECT_TRUE(to.GetDetailForm().IsEmpty());
	// The copy is its own: changing the source leaves it.
	from.SetAction(VString("ok"));
	EXPECT_EQ(to.GetAction(), VString("cancel"));
	// A source without texts empties the target's.
	MemHandle bare = NewObjectDescriptionRecord(kRecordKindVariable);
	to.CopyTextsFrom(*GetObjectRecord(bare)->fParts);
	EXPECT_FALSE(to.HasTexts());
	ExpectTexts(to, nullptr, VString());
	DisposeDescriptionRecord(bare);
	DisposeDescriptionRecord(target);
	DisposeDescriptionRecord(source);
}

} // namespace
