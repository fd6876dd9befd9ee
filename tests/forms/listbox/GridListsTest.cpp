// The lists of list box cells: which list a cell shows (required before choice), their items
// for the cell, the bag form, the retain a held list takes and gives back, automatic
// insertion, and the drop-down that shows a value and stores a chosen item by its list kind.

#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "forms/listbox/gridview/VGridView.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "widgets/hierlist/VTree.h"

#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "runtime/formats/NumberText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// An item chosen in the drop-down's list, then written into the value as the list box does
// when the drop-down's message comes.
bool Choose(VGridDropDown& ioDropDown, VGridCellValue& ioValue, int32_t inIndex)
{
	// inIndex counts from 0. The result tells whether the value changed, so it is false both for
	// an item that is already stored and for an index past the last item.
	ioDropDown.ChooseItem(inIndex);
	return ioDropDown.ApplyToValue(ioValue);
}

// Plain strings let a failed comparison print both lists in readable form; the order of the items
// is kept.
std::vector<std::string> Texts(const std::vector<VString>& inList)
{
	std::vector<std::string> texts;
	for (const VString& text : inList)
		texts.push_back(text.ToUTF8());
	return texts;
}

// A list read from its JSON form.
VRefPtr<VTree> ListOf(const char* inJSON)
{
	VJSONValue parsed;
	// The checks here are not fatal, since GoogleTest's ASSERT macros work only in functions that
	// return void. A bad literal marks the test as failed, and the test then goes on with whatever
	// list resulted.
	EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, parsed), VE_OK);
	VRefPtr<VTree> list(new VTree, false);
	EXPECT_TRUE(list->ReadFromJSON(parsed));
	return list;
}

VGridListDataProvider WithValues(std::initializer_list<const char*> inValues, int32_t inMode)
{
	VGridListDataProvider provider;
	for (const char* value : inValues)
		provider.AddValue(VString(value));
	provider.SetListMode(inMode);
	return provider;
}

} // namespace

TEST(GridListDataProviderTest, TheValuesAreTheListTheirModeNames)
{
	struct Case {
		int32_t fMode;
		bool fChoice, fRequired, fUnits;
	};
	// Each row has exactly one true flag, so a mode that answered for two kinds of list at once
	// would fail.
	for (const Case& c : { Case{ VGridListDataProvider::kValuesChoice, true, false, false }, Case{ VGridListDataProvider::kValuesRequired, false, true, false },
			 Case{ VGridListDataProvider::kValuesUnits, false, false, true } }) {
		const VGridListDataProvider provider = WithValues({ "a", "b" }, c.fMode);
		EXPECT_EQ(provider.HasChoiceList(), c.fChoice) << c.fMode;
		EXPECT_EQ(provider.HasRequiredList(), c.fRequired) << c.fMode;
		EXPECT_EQ(provider.HasUnitsList(), c.fUnits) << c.fMode;
		EXPECT_TRUE(provider.HasAnyList()) << c.fMode;
	}
	const VGridListDataProvider empty;
	EXPECT_FALSE(empty.HasAnyList());
	EXPECT_FALSE(empty.HasChoiceList() || empty.HasRequiredList() || empty.HasUnitsList());
	VString joined;
	// The carriage return stands between values only: three values give two of them and none at
	// the end.
	WithValues({ "a", "b", "c" }, 0).GetValuesAsText(joined);
	EXPECT_EQ(joined.ToUTF8(), "a\rb\rc");
}

TEST(GridListDataProviderTest, TheRequiredListComesBeforeTheChoiceList)
{
	VGridListDataProvider provider = WithValues({ "must", "have" }, VGridListDataProvider::kValuesRequired);
	const VRefPtr<VTree> choices = ListOf(R"(["free", "choice"])");
	provider.SetChoiceListTree(choices.Get());
	// The choice list is really there, so the required values returned below win by precedence and
	// not for want of a rival.
	EXPECT_TRUE(provider.HasChoiceList());
	std::vector<VString> items;
	provider.GetListItems(nullptr, nullptr, kGridText, nullptr, items);
	EXPECT_EQ(Texts(items), (std::vector<std::string>{ "must", "have" }));
	// Without the values the choice list shows, by position from 1.
	VGridListDataProvider choiceOnly;
	choiceOnly.SetChoiceListTree(choices.Get());
	// The vector is used again, so it is emptied first to keep the required items of the first
	// call out of this result.
	items.clear();
	choiceOnly.GetListItems(nullptr, nullptr, kGridText, nullptr, items);
	EXPECT_EQ(Texts(items), (std::vector<std::string>{ "free", "choice" }));
	VString text;
	EXPECT_TRUE(choiceOnly.GetListItemText(2, text, nullptr, nullptr));
	EXPECT_EQ(text.ToUTF8(), "choice");
	// Two items make 1 and 2 the valid positions; 0 and 3 lie just outside at either end.
	for (int32_t outside : { 0, -1, 3 })
		EXPECT_FALSE(choiceOnly.GetListItemText(outside, text, nullptr, nullptr)) << outside;
	// No list at all leaves the caller's list alone.
	std::vector<VString> untouched{ VString("kept") };
	VGridListDataProvider().GetListItems(nullptr, nullptr, kGridText, nullptr, untouched);
	EXPECT_EQ(Texts(untouched), (std::vector<std::string>{ "kept" }));
}

TEST(GridListDataProviderTest, ARealColumnShowsItsItemsAsReals)
{
	std::vector<VString> items;
	WithValues({ "1.50", "2" }, 0).GetListItems(nullptr, nullptr, kGridReal, nullptr, items);
	VString one, two;
	// The expected texts come from the same formatter with the same arguments, so the test fixes
	// no particular number format. What it requires is that "1.50" is read as a number and written
	// anew.
	FormatRealToString(1.5, one, true);
	FormatRealToString(2, two, true);
	EXPECT_EQ(Texts(items), (std::vector<std::string>{ one.ToUTF8(), two.ToUTF8() }));
	EXPECT_NE(items[0].ToUTF8(), "1.50");
}

// Answers each numbered list with a new one of two items, or refuses.
class NumberedListsController : public IGridViewController {
public:
	// A test switches this to kGridAnswerRefused to make later lookups fail. fAsked records
	// refused numbers as well, in order, so its length counts every lookup made.
	int32_t fAnswer = kGridAnswerHandled;
	std::vector<int32_t> fAsked;
	int32_t GetChoiceList(int32_t inNumber, VTree*& outList) override
	{
		fAsked.push_back(inNumber);
		// Cleared before the answer is decided, so a refusal leaves the caller with null and not
		// with an old pointer. On success the caller takes over the reference that new created.
		outList = nullptr;
		if (fAnswer == kGridAnswerHandled) {
			VJSONValue items;
			EXPECT_EQ(VJSONImporter::ParseUTF8(R"(["one", "two"])", items), VE_OK);
			outList = new VTree;
			EXPECT_TRUE(outList->ReadFromJSON(items));
		}
		return fAnswer;
	}
};

TEST(GridListDataProviderTest, NumberedListsAreTheViewsControllers)
{
	// Declared before the view, which keeps a pointer to it, so that it is destroyed after the
	// view.
	NumberedListsController controller;
	VGridView view(nullptr, &controller, 0);
	VGridListDataProvider provider;
	provider.SetChoiceListNumber(&view, 7);
	// The lookup happens while the number is being set, before anything reads the list.
	EXPECT_EQ(controller.fAsked, std::vector<int32_t>{ 7 });
	ASSERT_NE(provider.GetChoiceListTree(), nullptr);
	EXPECT_EQ(provider.GetChoiceListTree()->GetCount(), 2);
	// A refusal gives no list: the view looks for none of its own.
	controller.fAnswer = kGridAnswerRefused;
	provider.SetRequiredListNumber(&view, 8);
	EXPECT_EQ(controller.fAsked, (std::vector<int32_t>{ 7, 8 }));
	EXPECT_FALSE(provider.HasRequiredList());
	// The refused number is still remembered: a provider can have a list number and no list, so
	// the number alone does not show that a list is held.
	EXPECT_EQ(provider.GetRequiredListNumber(), 8);
}

TEST(GridListDataProviderTest, AHeldListKeepsOneRetainUntilItIsCleared)
{
	const VRefPtr<VTree> list = ListOf(R"(["a"])");
	// Counts are compared with this starting value, so the test does not depend on how many
	// references a new list begins with.
	const int32_t before = list->GetRefCount();
	VGridListDataProvider provider;
	provider.SetChoiceListTree(list.Get());
	EXPECT_EQ(list->GetRefCount(), before + 1);
	// The same list again takes no second retain; a copy of the provider holds its own.
	provider.SetChoiceListTree(list.Get());
	EXPECT_EQ(list->GetRefCount(), before + 1);
	{
		// The inner block ends the copy's life, and its destructor gives back just the one retain
		// it took. The original's retain must survive that.
		const VGridListDataProvider copy(provider);
		EXPECT_EQ(list->GetRefCount(), before + 2);
	}
	EXPECT_EQ(list->GetRefCount(), before + 1);
	provider.ClearChoiceList(nullptr);
	EXPECT_EQ(list->GetRefCount(), before);
	EXPECT_FALSE(provider.HasChoiceList());
	// A second clear gives back nothing more.
	provider.ClearChoiceList(nullptr);
	EXPECT_EQ(list->GetRefCount(), before);
}

TEST(GridListDataProviderTest, DescriptionListsAreCopiedByTheirNumbers)
{
	std::vector<VRefPtr<VTree>> lists{ ListOf(R"(["x", "y"])"), ListOf(R"(["p"])") };
	VValueBag bag;
	// These numbers count from 1, so 2 means lists[1], the one holding "p", while 3 is one past
	// the two lists given.
	bag.SetLong("choice_list_ref", 2);
	bag.SetLong("required_list_ref", 3);
	VGridListDataProvider provider;
	provider.LoadFromBag(bag);
	// The bag carries only numbers, and the trees come from this call, so it has to follow
	// LoadFromBag.
	provider.ResolveDescriptionLists(lists);
	ASSERT_NE(provider.GetChoiceListTree(), nullptr);
	// A different pointer shows that the provider has a copy. That is why inserting "q" below
	// brings its list to 2 items while the description's own list stays at 1.
	EXPECT_NE(provider.GetChoiceListTree(), lists[1].Get());
	EXPECT_EQ(provider.GetChoiceListTree()->GetCount(), 1);
	// A number past the lists is no list.
	EXPECT_FALSE(provider.HasRequiredList());
	// What the list box inserts stays its own.
	EXPECT_TRUE(provider.InsertChoice(VString("q")));
	EXPECT_EQ(provider.GetChoiceListTree()->GetCount(), 2);
	EXPECT_EQ(lists[1]->GetCount(), 1);
}

TEST(GridListDataProviderTest, AutomaticInsertionAddsATextOnce)
{
	VGridListDataProvider values = WithValues({ "a" }, VGridListDataProvider::kValuesChoice);
	VGridListDataProvider held;
	const VRefPtr<VTree> list = ListOf(R"([{"text": "a", "ref": 7}])");
	held.SetChoiceListTree(list.Get());
	// The same checks run on both ways of storing a choice list, plain values and a held tree,
	// which must behave alike. The empty text is refused by both.
	for (VGridListDataProvider* provider : { &values, &held }) {
		EXPECT_TRUE(provider->InsertChoice(VString("X")));
		EXPECT_FALSE(provider->InsertChoice(VString("X")));
		// Texts compare exactly.
		EXPECT_TRUE(provider->InsertChoice(VString("x")));
		EXPECT_FALSE(provider->InsertChoice(VString()));
		std::vector<VString> items;
		provider->GetListItems(nullptr, nullptr, kGridText, nullptr, items);
		EXPECT_EQ(Texts(items), (std::vector<std::string>{ "a", "X", "x" }));
	}
	// The new item of a held list takes a reference of its own.
	EXPECT_EQ(held.GetItemReference(2), 8);
	// A required list takes nothing in.
	VGridListDataProvider required = WithValues({ "a" }, VGridListDataProvider::kValuesRequired);
	EXPECT_FALSE(required.InsertChoice(VString("X")));
}

TEST(GridListDataProviderTest, TheBagLeavesOutDefaultsAndKeepsTheRest)
{
	// A provider with default settings writes none of these keys, so reading a bag without them
	// has to give the defaults back.
	VValueBag defaults;
	VGridListDataProvider().SaveToBag(defaults);
	for (const char* key : { "choice_list", "required_list", "choice_list_savemode", "choice_list_autoinsert", "choice_list_allowdeletion" })
		EXPECT_FALSE(defaults.AttributeExists(key)) << key;
	// The values are saved as child elements and not as an attribute, so their absence is checked
	// by counting.
	EXPECT_EQ(defaults.GetElementsCount("default_values"), 0);

	VGridListDataProvider provider = WithValues({ "one", "two" }, 0);
	provider.SetSaveMode(VGridListDataProvider::kSaveReference);
	provider.SetAutoInsert(true);
	provider.SetAllowDeletion(true);
	// With a null view there is no controller to ask, yet the number is kept and goes into the
	// bag.
	provider.SetChoiceListNumber(nullptr, 4);
	VValueBag bag;
	provider.SaveToBag(bag);
	VGridListDataProvider loaded;
	loaded.LoadFromBag(bag);
	EXPECT_EQ(loaded.GetSaveMode(), VGridListDataProvider::kSaveReference);
	EXPECT_TRUE(loaded.GetAutoInsert());
	EXPECT_TRUE(loaded.GetAllowDeletion());
	EXPECT_EQ(loaded.GetChoiceListNumber(), 4);
	EXPECT_EQ(loaded.GetRequiredListNumber(), -1);
	EXPECT_EQ(Texts(loaded.GetValues()), (std::vector<std::string>{ "one", "two" }));
	// Setting the same number again keeps what the list holds.
	loaded.SetChoiceListNumber(nullptr, 4);
	EXPECT_EQ(loaded.GetChoiceListNumber(), 4);
	// -1 stands for no list, the same number the required list reports above after a load that
	// found none.
	loaded.SetChoiceListNumber(nullptr, -1);
	EXPECT_EQ(loaded.GetChoiceListNumber(), -1);
}

// --- The drop-down

TEST(GridDropDownTest, ABooleanDropDownShowsAndStoresItsTwoTexts)
{
	// The first item stands for true and the second for false, so the order of the two texts
	// matters. The flag after them asks for a drop-down of full width.
	VGridDropDown dropDown(nullptr, { VString("Yes"), VString("No") }, true, VGridDropDown::kListBoolean);
	VGridCellValue value{ VBoolean(true) };
	dropDown.SetValue(value, false);
	EXPECT_EQ(dropDown.GetTitle().ToUTF8(), "Yes");
	// Nothing chosen yet changes nothing.
	EXPECT_FALSE(dropDown.ApplyToValue(value));
	EXPECT_TRUE(value.GetBoolean());
	// The second item stores false, a change only when the value was true.
	EXPECT_TRUE(Choose(dropDown, value, 1));
	EXPECT_FALSE(value.GetBoolean());
	dropDown.SetValue(value, false);
	EXPECT_EQ(dropDown.GetTitle().ToUTF8(), "No");
	// The value is already false, so storing "No" again reports no change; choosing "Yes" next
	// does.
	EXPECT_FALSE(Choose(dropDown, value, 1));
	EXPECT_TRUE(Choose(dropDown, value, 0));
	EXPECT_TRUE(value.GetBoolean());
}

TEST(GridDropDownTest, ChosenItemsStoreByListKind)
{
	const VRefPtr<VTree> list = ListOf(R"([{"text": "Red", "ref": 11}, {"text": "Green", "ref": 12}, {"text": "Blue", "ref": 13}])");
	// Both providers share one tree and differ in their save mode, which decides whether a chosen
	// item is stored as its reference or as its text.
	VGridListDataProvider byReference;
	byReference.SetRequiredListTree(list.Get());
	byReference.SetSaveMode(VGridListDataProvider::kSaveReference);
	VGridListDataProvider byText;
	byText.SetRequiredListTree(list.Get());
	VGridListDataProvider numbers = WithValues({ "1.5", "7" }, VGridListDataProvider::kValuesChoice);

	VGridDropDown referenceDown(nullptr, &byReference);
	// The list kind is not given to this constructor. It is settled here, from the column's type
	// and the provider's save mode, so this call comes before any choice.
	referenceDown.BuildChoiceList(nullptr, nullptr, kGridLongInteger);
	EXPECT_EQ(referenceDown.GetListKind(), VGridDropDown::kListPosition);
	EXPECT_TRUE(referenceDown.IsFullWidth());
	VGridCellValue reference{ VLong(0) };
	// Index 1 is "Green", whose reference is 12. That reference is stored, not the index or the
	// position 2, even though the kind is called kListPosition.
	EXPECT_TRUE(Choose(referenceDown, reference, 1));
	EXPECT_EQ(reference.GetLong(), 12);
	// The way back: the stored 13 is looked up among the references and shows "Blue".
	referenceDown.SetValue(VGridCellValue{ VLong(13) }, false);
	EXPECT_EQ(referenceDown.GetTitle().ToUTF8(), "Blue");
	// The cell still holds 12, since SetValue above was given a value of its own, so choosing
	// "Green" again changes nothing.
	EXPECT_FALSE(Choose(referenceDown, reference, 1));

	VGridDropDown textDown(nullptr, &byText);
	textDown.BuildChoiceList(nullptr, nullptr, kGridText);
	EXPECT_EQ(textDown.GetListKind(), VGridDropDown::kListText);
	VGridCellValue text{ VString("Red") };
	EXPECT_TRUE(Choose(textDown, text, 2));
	VString stored;
	text.GetString(stored);
	EXPECT_EQ(stored.ToUTF8(), "Blue");
	// The three items have indexes 0 to 2, so 3 chooses nothing and the cell keeps "Blue".
	EXPECT_FALSE(Choose(textDown, text, 3));

	// A choice list of a real column is free: a button beside the text; items parse with ".".
	VGridDropDown realDown(nullptr, &numbers);
	realDown.BuildChoiceList(nullptr, nullptr, kGridReal);
	EXPECT_FALSE(realDown.IsFullWidth());
	VGridCellValue real{ VReal(0) };
	EXPECT_TRUE(Choose(realDown, real, 0));
	EXPECT_DOUBLE_EQ(real.GetReal(), 1.5);
	realDown.SetValue(VGridCellValue{ VReal(7) }, false);
	EXPECT_EQ(realDown.GetTitle().ToUTF8(), "7");

	// Positions without a held list count from 1.
	VGridDropDown positions(nullptr, { VString("a"), VString("b") }, true, VGridDropDown::kListPosition);
	VGridCellValue position{ VLong(0) };
	EXPECT_TRUE(Choose(positions, position, 0));
	EXPECT_EQ(position.GetLong(), 1);
	positions.SetValue(VGridCellValue{ VLong(2) }, false);
	EXPECT_EQ(positions.GetTitle().ToUTF8(), "b");
	// With two items, 3 is past the last position, and the title becomes empty instead of keeping
	// "b".
	positions.SetValue(VGridCellValue{ VLong(3) }, false);
	EXPECT_TRUE(positions.GetTitle().IsEmpty());
}

TEST(GridDropDownTest, AFullWidthDropDownCoversTheCellAChoiceListOnlyItsButton)
{
	const VRect cell{ 10, 20, 110, 40 };
	VGridDropDown full(nullptr, { VString("a") }, true, VGridDropDown::kListText);
	VGridDropDown button(nullptr, { VString("a") }, false, VGridDropDown::kListText);
	VRect fullRect, buttonRect, textRect;
	// Both get the same cell and the same single item, so any difference in their rectangles comes
	// from the full width flag alone.
	for (VGridDropDown* dropDown : { &full, &button }) {
		dropDown->ComputeSize(cell.GetWidth(), cell.GetHeight());
		dropDown->SetCoordsBy(cell.fLeft, cell.fTop, cell.GetWidth(), cell.GetHeight());
	}
	full.GetControlRect(fullRect, false);
	button.GetControlRect(buttonRect, false);
	button.GetTextRect(textRect);
	EXPECT_TRUE(fullRect.Contains({ 15, 30 }));
	// The point is near the left edge of the cell, where a free choice list leaves room for the
	// text. The next point is near the right edge, on the button.
	EXPECT_FALSE(buttonRect.Contains({ 15, 30 }));
	EXPECT_TRUE(buttonRect.Contains({ 100, 30 }));
	// The text area ends exactly where the button starts, with neither a gap nor an overlap.
	EXPECT_EQ(textRect.fRight, buttonRect.fLeft);
}

TEST(GridCellValueListsTest, AJSONCellGivesItsListsToTheDisplayer)
{
	struct Case {
		const char* fJSON;
		bool fRequired, fChoice;
		// 2 is expected only where an integer or real cell asks for "reference". Each other row
		// gives 1, including the text cell that asks for references.
		int32_t fSaveMode;
		std::vector<std::string> fItems;
	};
	const Case cases[] = {
		{ R"({"valueType": "text", "value": "a", "requiredList": ["a", "b"]})", true, false, 1, { "a", "b" } },
		// Only numbers save references.
		{ R"({"valueType": "text", "value": "a", "requiredList": ["a"], "saveAs": "reference"})", true, false, 1, { "a" } },
		{ R"({"valueType": "integer", "value": 1, "requiredList": ["x", "y"], "saveAs": "reference"})", true, false, 2, { "x", "y" } },
		{ R"({"valueType": "real", "value": 1, "requiredList": ["1"], "saveAs": "reference"})", true, false, 2, { "1" } },
		// The required list wins; without one the choice list counts.
		{ R"({"valueType": "text", "value": "a", "requiredList": ["r"], "choiceList": ["c"]})", true, false, 1, { "r" } },
		{ R"({"valueType": "text", "value": "a", "choiceList": ["c", "d"]})", false, true, 1, { "c", "d" } },
		// A list that is no array is no list.
		{ R"({"valueType": "text", "value": "a", "requiredList": "r"})", false, false, 1, {} },
		{ R"({"valueType": "text", "value": "a"})", false, false, 1, {} },
	};
	for (const Case& c : cases) {
		VJSONValue parsed;
		// Fatal, because the value below is built from the parsed object. The source text is added
		// to each message to tell the rows apart.
		ASSERT_EQ(VJSONImporter::ParseUTF8(c.fJSON, parsed), VE_OK) << c.fJSON;
		const VGridCellValue value(parsed.GetObject());
		VGridCellDisplayer displayer;
		value.ConfigureDisplayer(nullptr, displayer);
		EXPECT_EQ(displayer.HasRequiredList(), c.fRequired) << c.fJSON;
		EXPECT_EQ(displayer.HasChoiceList(), c.fChoice) << c.fJSON;
		EXPECT_EQ(displayer.GetSaveMode(), c.fSaveMode) << c.fJSON;
		std::vector<VString> items;
		// The provider may be null for a cell without lists. The items then stay empty, which is
		// what the last two rows expect.
		if (const VGridListDataProvider* provider = displayer.GetListProvider())
			provider->GetListItems(nullptr, nullptr, value.GetValueType(), nullptr, items);
		EXPECT_EQ(Texts(items), c.fItems) << c.fJSON;
	}
}

TEST(GridListDataProviderTest, AColumnHoldsItsExcludedListWithARetainOfItsOwn)
{
	NumberedListsController controller;
	VGridView view(nullptr, &controller, 0);
	view.InsertCols(1, 2);
	VGridColumn& column = *view.GetGridColumn(1);
	column.SetExcludedList(7);
	EXPECT_EQ(controller.fAsked, std::vector<int32_t>{ 7 });
	// This pointer takes a retain of its own, which keeps the tree alive after the column lets go
	// of it, so the counts can still be read further down.
	const VRefPtr<VTree> list(column.GetExcludedListTree());
	ASSERT_TRUE(list);
	EXPECT_EQ(list->GetCount(), 2);
	// One retain is the column's and one belongs to the local pointer. Each further column holding
	// the list adds one, as the copy below shows with 3.
	EXPECT_EQ(list->GetRefCount(), 2);
	// The same number again looks for nothing; a copy of the column holds a retain of its own.
	column.SetExcludedList(7);
	EXPECT_EQ(controller.fAsked.size(), 1u);
	view.GetGridColumn(2)->CopySettingsFrom(column);
	EXPECT_EQ(list->GetRefCount(), 3);
	EXPECT_EQ(view.GetGridColumn(2)->GetExcludedList(), 7);
	view.GetGridColumn(2)->ReleaseExcludedList();
	EXPECT_EQ(list->GetRefCount(), 2);
	// Another number lets the list go; with none the column holds nothing.
	controller.fAnswer = kGridAnswerRefused;
	column.SetExcludedList(8);
	// Only the local pointer's retain is left: the old list is let go even though the lookup of
	// the new number was refused.
	EXPECT_EQ(list->GetRefCount(), 1);
	EXPECT_EQ(column.GetExcludedListTree(), nullptr);
	EXPECT_EQ(column.GetExcludedList(), 8);
	column.ReleaseExcludedList();
	// Releasing also forgets the number, unlike a refused lookup, after which 8 was still
	// reported.
	EXPECT_EQ(column.GetExcludedList(), -1);
}

TEST(GridListDataProviderTest, NumbersReadBeforeTheViewAreLookedUpWhenTheColumnHasIt)
{
	NumberedListsController controller;
	VGridView view(nullptr, &controller, 0);
	view.InsertCols(1, 1);
	VGridColumn& column = *view.GetGridColumn(1);
	VValueBag bag;
	bag.AddNewElement("enterability")->SetLong("excluded_list", 4);
	column.LoadFromBag(bag);
	// With a null view the number is only noted. That matches the excluded list number just read
	// from the bag, and so no lookup has been made yet.
	column.GetCellDisplayer().SetChoiceListId(nullptr, 5);
	EXPECT_TRUE(controller.fAsked.empty());
	EXPECT_FALSE(column.GetCellDisplayer().HasChoiceList());
	column.ResolveExcludedList(&view);
	// One call settles both pending numbers, the choice list of the cell displayer first (5) and
	// then the column's excluded list (4).
	EXPECT_EQ(controller.fAsked, (std::vector<int32_t>{ 5, 4 }));
	EXPECT_TRUE(column.GetCellDisplayer().HasChoiceList());
	ASSERT_NE(column.GetExcludedListTree(), nullptr);
	// Once held, nothing is looked up again.
	column.ResolveExcludedList(&view);
	EXPECT_EQ(controller.fAsked.size(), 2u);
}
