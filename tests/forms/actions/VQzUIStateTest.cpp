// Action states: the flag word and its notifications up to the collection, which counts the
// answers that leave an entry determined.

#include "forms/actions/VQzUIState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Records every notification that reaches it.
class Recorder : public IDirtyFlagObserver {
public:
	// Only counts. The dirty flag that the tests read from a recorder is kept by the base class.
	void DirtyFlagChanged(IDirtyFlagObserver* inSource) override
	{
		(void)inSource;
		++fNotified;
	}
	int fNotified = 0;
};

// The action must already be in the collection. The reference points into the collection's
// storage, so it holds only until entries are added, removed or moved.
VQzActionUIState& Entry(VQzActionUIStateCollection& ioCollection, const char* inAction)
{
	auto found = ioCollection.Find(VString(inAction));
	EXPECT_NE(found, ioCollection.end());
	return *found;
}

} // namespace

TEST(VQzUIState, FlagsAndNotifications)
{
	Recorder owner;
	VQzUIState state;
	state.SetParentObserver(&owner);
	// 33 is 1 for visible plus 32 for undetermined.
	EXPECT_EQ(state.GetFlags(), 33u);
	EXPECT_TRUE(state.IsVisible());
	EXPECT_FALSE(state.IsEnabled());
	EXPECT_TRUE(state.IsUndetermined());

	state.SetEnabled(true);
	// Enabling adds 4 and takes away the 32: 33 becomes 5. Both bits change in one step, which is
	// why the owner hears of it once.
	EXPECT_EQ(state.GetFlags(), 5u);
	EXPECT_EQ(owner.fNotified, 1);
	EXPECT_TRUE(state.IsDirty());
	EXPECT_TRUE(owner.IsDirty());
	state.SetEnabled(true);
	EXPECT_EQ(owner.fNotified, 1) << "the same answer again changes nothing";

	VQzUIState fresh;
	// Disabling a state that was never enabled is still an answer: the word goes from 33 to 1.
	fresh.SetEnabled(false);
	EXPECT_EQ(fresh.GetFlags(), 1u) << "the undetermined bit went away";

	state.SetChecked(true);
	state.SetEnabled(true);
	// 1 visible, 4 enabled and 8 checked make 13.
	EXPECT_EQ(state.GetFlags(), 13u);
	state.Reset();
	EXPECT_EQ(state.GetFlags(), 33u);
	EXPECT_FALSE(state.IsDirty());
	EXPECT_FALSE(owner.IsDirty()) << "a reset clears the flags up the chain";

	// A copy takes the flags but not the observer; otherwise changing the copy would notify the
	// owner of the original.
	VQzUIState copy(state);
	EXPECT_EQ(copy, state);
	EXPECT_EQ(copy.GetParentObserver(), nullptr);
}

TEST(VQzActionUIState, NamesTitlesAndValues)
{
	VQzActionUIState state(VString("fontSize?value=12pt"));
	EXPECT_EQ(state.GetName().ToUTF8(), "fontSize");
	EXPECT_TRUE(state.HasParameters());
	EXPECT_EQ(state.GetParameterText().ToUTF8(), "12pt");
	// The number is read from the start of the text, so "12pt" gives 12.
	EXPECT_EQ(state.GetParameterLong(), 12);
	// The full action string is compared without regard to case, whereas SameActionName tells
	// "fontSize" from "FontSize".
	EXPECT_TRUE(state.IsActionString(VString("FONTSIZE?VALUE=12PT")));
	// Only the name before the "?" matters here, so a state for 12pt matches an action for 14pt.
	EXPECT_TRUE(state.IsNamePrefixOf(VString("fontSize?value=14pt")));
	EXPECT_FALSE(VQzActionUIState(VString("copy")).HasParameters());
	EXPECT_EQ(VQzActionUIState(VString("copy")).GetParameterText().ToUTF8(), "");

	Recorder owner;
	state.SetParentObserver(&owner);
	state.SetTitle(VString("Size"));
	EXPECT_EQ(owner.fNotified, 1);
	// Both flags must be cleared first. A flag still set from the first title could hold back a
	// notification, and the unchanged count below would then prove nothing.
	owner.SetDirty(false);
	state.SetDirty(false);
	const int before = owner.fNotified;
	state.SetTitle(VString("Size"));
	state.SetValue(VString("?value=14pt"));
	EXPECT_EQ(owner.fNotified, before) << "the same title and any value notify nobody";
	EXPECT_EQ(state.GetValue().ToUTF8(), "?value=14pt");
}

TEST(VQzActionUIStateCollection, EntriesAndAnswers)
{
	VQzActionUIStateCollection collection;
	EXPECT_TRUE(collection.IsComplete()) << "an empty collection is complete";
	EXPECT_TRUE(collection.AddAction(VString("copy")));
	// The key is the full action string: a second "copy" is refused, while the two font sizes
	// become separate entries.
	EXPECT_FALSE(collection.AddAction(VString("copy")));
	EXPECT_TRUE(collection.AddAction(VString("fontSize?value=12pt")));
	EXPECT_TRUE(collection.AddAction(VString("fontSize?value=14pt")));
	EXPECT_EQ(collection.GetCount(), 3u);
	// Asking for a missing action returns a fresh state and does not add an entry, so the count
	// stays at 3.
	EXPECT_EQ(collection.GetActionUIState(VString("paste")).GetFlags(), 33u);
	EXPECT_FALSE(collection.IsComplete());
	EXPECT_FALSE(collection.RemoveAction(VString("paste")));

	collection.SetActionEnabled(VString("copy"), true);
	EXPECT_EQ(collection.GetAnswerCount(), 1u);
	collection.SetActionEnabled(VString("copy"), false);
	EXPECT_EQ(collection.GetAnswerCount(), 1u) << "the dirty flags on the way were all set";
	// The change is made on the inner flag state and still reaches the collection: the flag state
	// notifies its action state, which notifies the collection.
	Entry(collection, "fontSize?value=12pt").GetUIState().SetChecked(true);
	Entry(collection, "fontSize?value=14pt").GetUIState().SetEnabled(false);
	// Three answers for three entries.
	EXPECT_TRUE(collection.IsComplete());
	EXPECT_EQ(collection.GetActionUIState(VString("fontSize?value=12pt")).GetFlags(), 9u);

	// A reset clears the collection's dirty flag: the next answer counts again, and the
	// counter then stays past the number of entries until the collection is cleared.
	collection.ResetActionUIState(VString("copy"));
	EXPECT_EQ(collection.GetActionUIState(VString("copy")).GetFlags(), 33u);
	collection.SetActionEnabled(VString("copy"), true);
	EXPECT_EQ(collection.GetAnswerCount(), 4u);
	// Complete means that the two numbers are equal, not that there are enough answers: 4 answers
	// for 3 entries is incomplete.
	EXPECT_FALSE(collection.IsComplete());
	collection.Clear();
	EXPECT_TRUE(collection.IsComplete());

	// A state that arrives determined counts at once; a missing one is added by its setter.
	VQzUIState enabled;
	enabled.SetEnabled(true);
	EXPECT_TRUE(collection.AddAction(VString("quit"), enabled));
	EXPECT_EQ(collection.GetAnswerCount(), 1u);
	// Resetting an action that is missing adds it undetermined, so there are two entries and still
	// one answer.
	collection.ResetActionUIState(VString("undo"));
	EXPECT_EQ(collection.GetCount(), 2u);
	collection.SetActionTitle(VString("quit"), VString("Leave"));
	VString title;
	collection.GetActionTitle(VString("quit"), title);
	EXPECT_EQ(title.ToUTF8(), "Leave");
	// A missing action empties the caller's title, so the "Leave" read before does not remain.
	collection.GetActionTitle(VString("missing"), title);
	EXPECT_TRUE(title.IsEmpty());
}

TEST(VQzActionUIStateCollection, MergeAndMatchingStates)
{
	VQzActionUIStateCollection target;
	target.AddAction(VString("copy"));
	target.AddAction(VString("fontBold"));
	// Merging a collection into itself must do nothing, since adding entries would disturb the
	// very range being read.
	EXPECT_EQ(target.Merge(target.begin(), target.end()), 0u) << "a collection into itself";

	VQzActionUIStateCollection answers;
	answers.AddAction(VString("copy"));
	answers.AddAction(VString("spell/enabled"));
	answers.SetActionEnabled(VString("copy"), true);
	answers.SetActionTitle(VString("copy"), VString("Copy it"));
	Entry(answers, "copy").SetValue(VString("?value=1"));
	// The result counts updated and added entries together: "copy" was there and takes the new
	// state, "spell/enabled" is new. The target therefore grows only from 2 to 3.
	EXPECT_EQ(target.Merge(answers.begin(), answers.end()), 2u);
	EXPECT_EQ(target.GetCount(), 3u);
	EXPECT_EQ(target.GetActionUIState(VString("copy")).GetFlags(), 5u);
	EXPECT_EQ(Entry(target, "copy").GetTitle().ToUTF8(), "Copy it");
	EXPECT_EQ(Entry(target, "copy").GetValue().ToUTF8(), "?value=1");

	VQzActionUIStateCollection matching;
	target.AddAction(VString("fontSize?value=12pt"));
	// A matching state is copied without its link to a collection. Its own flags can change, but
	// the new collection's answer count does not follow, unlike after CopyEntriesFrom or
	// MoveEntriesTo.
	target.CopyMatchingStates(VString("fontSize?value=12pt"), matching);
	ASSERT_EQ(matching.GetCount(), 1u);
	VQzActionUIState& copied = Entry(matching, "fontSize?value=12pt");
	EXPECT_EQ(copied.GetParentObserver(), nullptr);
	copied.SetEnabled(true);
	EXPECT_EQ(matching.GetAnswerCount(), 0u) << "the copied entry no longer reaches its collection";
}

TEST(VQzActionUIStateCollectionMoves, EntriesMoveWithTheirAnswersAndCopiesAreWhole)
{
	VQzActionUIStateCollection collection;
	for (const char* action : { "copy", "cut", "nextRecord", "zoom?value=50%" })
		collection.AddAction(VString(action));
	collection.SetActionEnabled(VString("copy"), true);
	ASSERT_EQ(collection.GetAnswerCount(), 1u);

	VQzActionUIStateCollection editing;
	editing.AddAction(VString("cut")); // already there: cut stays behind
	// The test selects both "copy" and "cut", but an entry whose key the target already has is not
	// moved. Only "copy" leaves, 4 - 1 = 3, and it takes its answer along, so the counts go from 1
	// and 0 to 0 and 1.
	collection.MoveEntriesTo(editing, [](const VQzActionUIState& inState) { return inState.GetName() == VString("copy") || inState.GetName() == VString("cut"); });
	EXPECT_EQ(collection.GetCount(), 3u);
	EXPECT_EQ(editing.GetCount(), 2u);
	EXPECT_EQ(collection.GetAnswerCount(), 0u);
	EXPECT_EQ(editing.GetAnswerCount(), 1u);
	// A moved entry answers to its new collection.
	editing.SetActionEnabled(VString("cut"), false);
	// The answer brought by "copy" and the new one for "cut" cover both entries.
	EXPECT_TRUE(editing.IsComplete());
	collection.SetActionEnabled(VString("nextRecord"), true);
	collection.SetActionEnabled(VString("cut"), true);
	collection.SetActionEnabled(VString("zoom?value=50%"), true);
	EXPECT_TRUE(collection.IsComplete());

	// Everything is selected this time, yet only "copy" can go back, which makes 3 + 1 = 4.
	editing.MoveEntriesTo(collection, [](const VQzActionUIState&) { return true; });
	EXPECT_EQ(collection.GetCount(), 4u);
	EXPECT_EQ(editing.GetCount(), 1u) << "cut was there already";
	EXPECT_TRUE(collection.GetActionUIState(VString("copy")).IsEnabled());

	VQzActionUIStateCollection copy;
	copy.CopyEntriesFrom(collection);
	EXPECT_EQ(copy.GetCount(), 4u);
	// The answer count is copied along with the entries: three given here and the one that
	// returned with "copy".
	EXPECT_EQ(copy.GetAnswerCount(), 4u);
	copy.SetActionEnabled(VString("copy"), false);
	EXPECT_TRUE(collection.GetActionUIState(VString("copy")).IsEnabled()) << "the copy is its own";
}

TEST(VInternedAction, OneObjectPerTextWithItsNameAndKinds)
{
	// Equal text gives the same pointer, so interned actions can be compared by address.
	// Parameters and case are part of the text.
	const VInternedAction* size = VInternedAction::Intern(VString("fontSize?value=12pt"));
	EXPECT_EQ(size, VInternedAction::Intern(VString("fontSize?value=12pt")));
	EXPECT_NE(size, VInternedAction::Intern(VString("fontSize?value=14pt")));
	EXPECT_NE(size, VInternedAction::Intern(VString("FONTSIZE?value=12pt"))) << "the exact text";
	EXPECT_EQ(size->GetName().ToUTF8(), "fontSize");
	EXPECT_TRUE(size->HasParameters());
	// The name "fontSize" alone is no active window action, although the full string with its
	// parameter is one.
	EXPECT_FALSE(size->IsActiveWindowAction()) << "asked with the name";
	EXPECT_TRUE(VInternedAction::Intern(VString("copy"))->IsActiveWindowAction());
	// The parameter does not get in the way of this test: "gotoPage?value=3" counts as "gotoPage".
	EXPECT_TRUE(VInternedAction::Intern(VString("gotoPage?value=3"))->IsAlwaysEnabledAction());
	EXPECT_FALSE(VInternedAction::Intern(VString("userMode"))->IsAlwaysEnabledAction());
	// The text is the object's own: changing the caller's string later changes nothing.
	VString text("spell/enabled");
	const VInternedAction* spell = VInternedAction::Intern(text);
	text.AppendString(VString("X"));
	EXPECT_EQ(spell->GetActionString().ToUTF8(), "spell/enabled");
	EXPECT_EQ(VInternedAction::Intern(VString("spell/enabled")), spell);
}

// States live in one vector: adding in the middle and growing it moves them, and each one
// must still report to its collection, with its answers, titles and values.
TEST(VQzActionUIStateCollectionMoves, StatesKeepTheirLinksWhenTheCollectionGrows)
{
	VQzActionUIStateCollection collection;
	// This key sorts behind every "action..." key, so each of the 40 insertions below lands in
	// front of it and moves it.
	ASSERT_TRUE(collection.AddAction(VString("zoom?value=150%")));
	Entry(collection, "zoom?value=150%").SetTitle(VString("150 %"));
	Entry(collection, "zoom?value=150%").SetValue(VString("?value=150%"));
	collection.SetActionEnabled(VString("zoom?value=150%"), true);
	// Adds "action100" down to "action61". After the first, each new key belongs right behind
	// "action100", so the states already there have to shift every time.
	for (int index = 0; index < 40; ++index)
		ASSERT_TRUE(collection.AddAction(VString("action" + std::to_string(100 - index))));
	ASSERT_EQ(collection.GetCount(), 41u);
	// Keys are ordered as text, not as numbers: "action100" comes before "action61" because "1"
	// sorts before "6".
	EXPECT_EQ(collection.begin()->GetActionString().ToUTF8(), "action100") << "key order";
	EXPECT_EQ(Entry(collection, "zoom?value=150%").GetTitle().ToUTF8(), "150 %");
	EXPECT_EQ(Entry(collection, "zoom?value=150%").GetValue().ToUTF8(), "?value=150%");
	// Moving states within the collection neither loses nor repeats the answer given before the
	// growth.
	EXPECT_EQ(collection.GetAnswerCount(), 1u);
	collection.Clear();
	for (int index = 0; index < 40; ++index)
		collection.AddAction(VString("action" + std::to_string(100 - index)));
	collection.SetDirty(false);
	for (VQzActionUIState& state : collection) {
		// Two links have to be renewed whenever a state moves: the one from the state to its
		// collection and the one from the inner flags to the state's new address. A stale inner
		// link would point to where the state used to be.
		EXPECT_EQ(state.GetParentObserver(), &collection);
		EXPECT_EQ(state.GetUIState().GetParentObserver(), &state);
		state.SetEnabled(true);
	}
	EXPECT_EQ(collection.GetAnswerCount(), 40u);
	EXPECT_TRUE(collection.IsComplete());
	EXPECT_TRUE(collection.RemoveAction(VString("action80")));
	collection.SetDirty(false);
	collection.SetActionEnabled(VString("action99"), false);
	// 40 earlier answers plus this one. Removing "action80" did not take its answer off the count,
	// whereas moving an entry out does.
	EXPECT_EQ(collection.GetAnswerCount(), 41u) << "a state behind the removed one still reports";
}

// States moved into a collection that has some of their keys: the target's states stay in
// place and in order, the others join in key order, the rest stay behind.
TEST(VQzActionUIStateCollectionMoves, MovesIntoAFilledCollectionKeepKeyOrder)
{
	VQzActionUIStateCollection target;
	for (const char* action : { "alpha", "beta", "zeta" })
		target.AddAction(VString(action));
	target.SetActionEnabled(VString("beta"), true);
	VQzActionUIStateCollection source;
	for (const char* action : { "beta", "gamma", "omega" })
		source.AddAction(VString(action));
	source.SetActionEnabled(VString("gamma"), true);
	// The test lets "beta" and "gamma" through. "beta" stays because the target has that key, and
	// "omega" stays because it was not selected.
	source.MoveEntriesTo(target, [](const VQzActionUIState& inState) { return inState.GetName() != VString("omega"); });
	std::vector<std::string> keys;
	for (const VQzActionUIState& state : target) {
		keys.push_back(state.GetActionString().ToUTF8());
		EXPECT_EQ(state.GetParentObserver(), &target);
	}
	// "gamma" is placed between existing entries rather than appended after "zeta".
	EXPECT_EQ(keys, (std::vector<std::string>{ "alpha", "beta", "gamma", "zeta" }));
	// The source's "beta" was never answered, so this would be false if it had replaced the
	// target's.
	EXPECT_TRUE(target.GetActionUIState(VString("beta")).IsEnabled()) << "the target's own state";
	// One answer was the target's own for "beta", and the other arrived with "gamma".
	EXPECT_EQ(target.GetAnswerCount(), 2u);
	ASSERT_EQ(source.GetCount(), 2u);
	EXPECT_EQ(source.begin()->GetActionString().ToUTF8(), "beta");
	EXPECT_EQ(source.begin()->GetParentObserver(), &source);
	// The only answer in the source belonged to "gamma" and left with it.
	EXPECT_EQ(source.GetAnswerCount(), 0u);
}
