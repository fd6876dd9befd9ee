// The property list over a list box of a form definition: the states it shows the list box's,
// columns', headers' and footers' properties in, the pop-up positions, and the edits of the
// sub-objects kept in the description the form stores.

#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/layout/listbox/GridPropertyEdits.h"
#include "forms/layout/listbox/VGridSubObject.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridDynamicHeight.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "platform/base/VValueBag.h"
#include "widgets/painters/VQzColor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace ulmo;

namespace {

// SetDefaults leaves the list box with one column, so InsertColumns adds the others: inColumns 3
// inserts 2, and AutomaticRowHeightsOfEveryColumn relies on the count being 3. With inColumns 1
// nothing is inserted. The data kind is set before the defaults and is not touched afterwards.
std::unique_ptr<VLayoutGrid> GridOfKind(int32_t inDataKind, int32_t inColumns = 3)
{
	auto grid = std::make_unique<VLayoutGrid>(VLayoutGrid::GetListBoxKind());
	grid->SetDataKind(inDataKind);
	grid->SetDefaults();
	if (inColumns > 1) {
		// EXPECT_TRUE and not ASSERT_TRUE, because a fatal gtest assertion returns without a value
		// and so does not compile in a function that returns one.
		EXPECT_TRUE(grid->InsertColumns(1, inColumns - 1));
	}
	return grid;
}

// Column 2's source: an array of the declared type (1 text, 3 real, 4 date, 6 picture,
// 7 boolean, 8 object).
void GiveArrayOfType(VLayoutGrid& ioGrid, uint8_t inDeclaredType, int32_t inColumn = 2)
{
	// The array is made with a reference of its own. SetData gives the column its hold on it and
	// Release then drops the maker's, so the column keeps the array alive. Releasing before
	// SetData would destroy it too early.
	VGridDataArray* array = new VGridDataArray(VString("aValues"), kGridProcessScope);
	array->SetDeclaredType(inDeclaredType);
	ioGrid.GetGridView()->GetGridColumn(inColumn)->SetData(array);
	array->Release();
}

// Changes one aspect of column 2's format. The format starts with its defaults and inChange sets a
// single part of it, so inMask has to name that same part; the callers pair SetBooleanKind with
// kCopyBooleanKind, for instance, and the remaining defaults stay out of the column.
void ApplyFormat(VLayoutGrid& ioGrid, const std::function<void(VGridFormat&)>& inChange, uint32_t inMask)
{
	VGridFormat format;
	inChange(format);
	ioGrid.GetGridView()->GetGridColumn(2)->SetFormat(format, inMask);
}

// Fills in the kind and the string and leaves the other fields as a new value has them. SameValue
// compares those fields too, so a text property read back must not set its number or its boolean.
VLayoutPropertyValue Text(const std::string& inText)
{
	VLayoutPropertyValue value;
	value.fKind = VLayoutPropertyValue::kString;
	value.fString = VString(inText.c_str());
	return value;
}

// The description as the form stores it, read into a new list box.
std::unique_ptr<VLayoutGrid> StoredAndReadAgain(const VLayoutGrid& inGrid)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	// A failed write or read is reported without ending the function, since fatal assertions
	// cannot be used where a value is returned. The caller then works on whatever was read, and
	// its own checks fail as well.
	EXPECT_EQ(inGrid.WriteDescription(*bag, kind), 0);
	auto read = std::make_unique<VLayoutGrid>(VLayoutGrid::GetListBoxKind());
	EXPECT_EQ(read->ReadDescription(*bag), 0);
	// The column count is brought up to date after the description is read and before the
	// sub-objects are made. Callers go straight to FindSubObject on the result, so the sub-objects
	// have to exist by the time it is returned.
	read->SyncColumnCount();
	read->CreateSubObjects(false);
	return read;
}

// The kind counts as much as the content: Long(1) and Boolean(true) are different values here.
// That is why the automatic row heights case of ListBoxEdits, which sets Long(1), names
// Boolean(true) as the value to read.
bool SameValue(const VLayoutPropertyValue& inA, const VLayoutPropertyValue& inB)
{
	return inA.fKind == inB.fKind && inA.fLong == inB.fLong && inA.fString == inB.fString && inA.fBoolean == inB.fBoolean;
}

} // namespace

// Each row prepares column 2 of a new list box and asks it for the state of one property. 1 stands
// for a property that is shown and enabled, -1 for one that is disabled as the column is set up,
// and 0 for one the column does not offer. Many rows come in pairs that differ in a single
// condition, so the state can be traced to that condition.
TEST(GridSubObjectStates, ColumnStatesFollowTheValueKindTheDataKindAndTheFormat)
{
	using Setup = std::function<void(VLayoutGrid&)>;
	// Leaves column 2 with the source the list box's data kind gives it, for the rows whose state
	// depends on the data kind alone.
	const Setup none = [](VLayoutGrid&) {};
	// Makes a setup out of a declared type. The type is captured by value, as the setup is called
	// long after this lambda has returned.
	auto typed = [](uint8_t inType) { return Setup([inType](VLayoutGrid& g) { GiveArrayOfType(g, inType); }); };
	struct Case {
		const char* fWhat;
		int32_t fDataKind;
		Setup fSetup;
		int32_t fNumber;
		int32_t fState;
	};
	const Case cases[] = {
		{ "number format of a text column", VLayoutGrid::kDataArrays, typed(1), 171, -1 },
		{ "number format of a real column", VLayoutGrid::kDataArrays, typed(3), 171, 1 },
		{ "number format of a real column shown as check boxes", VLayoutGrid::kDataArrays,
			[](VLayoutGrid& g) {
				// The same real array as in the row before, where 171 is enabled. Format kind 2 is
				// what disables it; property 182 sets the same format kind in
				// EditsReadBackAndStayInTheStoredDescription.
				GiveArrayOfType(g, 3);
				g.GetGridView()->GetGridColumn(2)->SetFormatKind(2);
			},
			171, -1 },
		{ "number format of a collection's text column", VLayoutGrid::kDataCollection, typed(1), 171, 1 },
		{ "number format of a collection's boolean column", VLayoutGrid::kDataCollection, typed(7), 171, -1 },
		{ "text format of a text column", VLayoutGrid::kDataArrays, typed(1), 170, 1 },
		{ "text format of a real column", VLayoutGrid::kDataArrays, typed(3), 170, -1 },
		{ "date format of a date column", VLayoutGrid::kDataArrays, typed(4), 172, 1 },
		{ "date format of a text column", VLayoutGrid::kDataArrays, typed(1), 172, -1 },
		{ "true text of a pop-up boolean", VLayoutGrid::kDataArrays, typed(7), 174, 1 },
		{ "true text of a check box boolean", VLayoutGrid::kDataArrays,
			[](VLayoutGrid& g) {
				// Boolean kind 2 turns the pop-up boolean of the row before into a check box. The
				// two true and false texts give way to one title: 174 goes from 1 to -1, and in
				// the next row 514 is 1.
				GiveArrayOfType(g, 7);
				ApplyFormat(g, [](VGridFormat& f) { f.SetBooleanKind(2); }, VGridFormat::kCopyBooleanKind);
			},
			174, -1 },
		{ "check box title of a check box boolean", VLayoutGrid::kDataArrays,
			[](VLayoutGrid& g) {
				GiveArrayOfType(g, 7);
				ApplyFormat(g, [](VGridFormat& f) { f.SetBooleanKind(2); }, VGridFormat::kCopyBooleanKind);
			},
			514, 1 },
		{ "true text of a collection's check box boolean", VLayoutGrid::kDataCollection,
			[](VLayoutGrid& g) {
				// The setup is that of the check box row for arrays, with a collection as the data
				// kind. There 174 is disabled (-1); here it is not offered at all (0).
				GiveArrayOfType(g, 7);
				ApplyFormat(g, [](VGridFormat& f) { f.SetBooleanKind(2); }, VGridFormat::kCopyBooleanKind);
			},
			174, 0 },
		{ "picture format of a picture column", VLayoutGrid::kDataArrays, typed(6), 176, 1 },
		{ "picture format of a text column", VLayoutGrid::kDataArrays, typed(1), 176, -1 },
		{ "font of a picture column", VLayoutGrid::kDataArrays, typed(6), 232, -1 },
		{ "font of a text column", VLayoutGrid::kDataArrays, typed(1), 232, 1 },
		{ "variable of an array column", VLayoutGrid::kDataArrays, none, 241, 1 },
		{ "variable of a selection's column", VLayoutGrid::kDataTable, none, 241, -1 },
		{ "enterable, an expression of a selection", VLayoutGrid::kDataTable,
			[](VLayoutGrid& g) {
				// The column takes its hold on the expression before Release drops the maker's
				// reference. A computed value cannot be typed into, hence -1 for 270.
				VGridData* expression = new VGridDataExpression(VString("1+1"), nullptr);
				g.GetGridView()->GetGridColumn(2)->SetData(expression);
				expression->Release();
			},
			270, -1 },
		{ "enterable, an array of a focusable list box", VLayoutGrid::kDataArrays, typed(1), 270, 1 },
		{ "enterable, an array of a list box that takes no focus", VLayoutGrid::kDataArrays,
			[](VLayoutGrid& g) {
				// A text cell needs the focus to be typed in, so turning the list box's focus off
				// disables 270. The next row makes the same change with a boolean array, and there
				// 270 stays enabled.
				GiveArrayOfType(g, 1);
				g.GetGridView()->SetFocusable(false);
			},
			270, -1 },
		{ "enterable, a boolean of a list box that takes no focus", VLayoutGrid::kDataArrays,
			[](VLayoutGrid& g) {
				GiveArrayOfType(g, 7);
				g.GetGridView()->SetFocusable(false);
			},
			270, 1 },
		{ "choice list of an object column", VLayoutGrid::kDataArrays, typed(8), 277, 0 },
		{ "choice list of a text column", VLayoutGrid::kDataArrays, typed(1), 277, 1 },
		{ "source expression of an array column", VLayoutGrid::kDataArrays, none, 455, -1 },
		{ "source expression of a named selection's column", VLayoutGrid::kDataNamedSelection, none, 455, 1 },
		{ "context menu of plain text", VLayoutGrid::kDataArrays, typed(1), 523, -1 },
		{ "context menu of styled text", VLayoutGrid::kDataArrays,
			[](VLayoutGrid& g) {
				// Plain text has 523 disabled in the row before; the multistyle flag is the one
				// thing added here, and it enables the property.
				GiveArrayOfType(g, 1);
				ApplyFormat(g, [](VGridFormat& f) { f.SetMultistyle(true); }, VGridFormat::kCopyMultistyle);
			},
			523, 1 },
		{ "value type of a selection's expression", VLayoutGrid::kDataTable, none, 529, 1 },
		{ "value type of an array column", VLayoutGrid::kDataArrays, none, 529, 0 },
		{ "ellipsis of text", VLayoutGrid::kDataArrays, typed(1), 599, 1 },
		{ "ellipsis of wrapped text", VLayoutGrid::kDataArrays,
			[](VLayoutGrid& g) {
				// Wrapping and the ellipsis exclude each other: the row before has 599 enabled for
				// the same text array, and word wrap alone disables it.
				GiveArrayOfType(g, 1);
				ApplyFormat(g, [](VGridFormat& f) { f.SetWordwrap(true); }, VGridFormat::kCopyWordwrap);
			},
			599, -1 },
		{ "ellipsis of a picture", VLayoutGrid::kDataArrays, typed(6), 599, -1 },
		{ "item type of a collection's column", VLayoutGrid::kDataCollection, none, 626, 1 },
		{ "item type of an array column", VLayoutGrid::kDataArrays, none, 626, 0 },
		{ "hierarchy levels", VLayoutGrid::kDataArrays, none, 546, 0 },
		{ "the name, whatever the kind", VLayoutGrid::kDataCollection, typed(6), 408, 1 },
		{ "width", VLayoutGrid::kDataArrays, typed(6), 451, 1 },
	};
	// Each row gets a list box of its own, because the setups change column 2 and a shared one
	// would carry a source or format over to the next row. The trace names the row, as the
	// expectation below is the same line for the whole table.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		auto grid = GridOfKind(c.fDataKind);
		c.fSetup(*grid);
		// The cast gives null both when no sub-object is found and when it is of another class, so
		// one assertion covers the two. Being fatal, it ends the test and the rows after it are
		// not run.
		const auto* column = dynamic_cast<const VGridSubObjectColumn*>(grid->FindSubObject(VGridSubObject::kColumn, 2));
		ASSERT_NE(column, nullptr);
		EXPECT_EQ(column->GetPropertyState(c.fNumber), c.fState);
	}
}

// Covers states that depend on a column's place or on another object: the first column of a
// hierarchy, the list box's level numbers, a footer's calculation, and a header that follows the
// list box's sorting.
TEST(GridSubObjectStates, TheFirstColumnOfAHierarchyAndTheHeadersAndFooters)
{
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	// The second argument is a count and not a last index: SelectedColumnsAndEveryColumnAndFooter
	// passes (2, 2) and reaches columns 2 and 3. Here columns 1 and 2 are selected, and the
	// hierarchy made from them has two levels.
	grid->SelectSubObjectRange(1, 2, 0, VGridSubObject::kColumn);
	ASSERT_TRUE(grid->MakeFirstColumnHierarchical());
	// Both are looked up after the hierarchy is made, so they are the sub-objects of the list box
	// as it then stands.
	const VGridSubObject* first = grid->FindSubObject(VGridSubObject::kColumn, 1);
	const VGridSubObject* second = grid->FindSubObject(VGridSubObject::kColumn, 2);
	// The hierarchy's column is neither hidden nor given a text format; the others are.
	EXPECT_EQ(first->GetPropertyState(177), -1);
	EXPECT_EQ(first->GetPropertyState(170), -1);
	EXPECT_EQ(second->GetPropertyState(177), 1);
	EXPECT_EQ(second->GetPropertyState(170), 1);
	// One level names 546 and 547; 548 wants two.
	EXPECT_EQ(grid->GetHierarchyLevelCount(), 2);
	// The enabled numbers go one past the levels there are. With two levels, 546 and 547 name them
	// and 548 is open for a third; 549 would be a fourth and is disabled until the third exists.
	EXPECT_EQ(grid->GetPropertyState(546), 1);
	EXPECT_EQ(grid->GetPropertyState(548), 1);
	EXPECT_EQ(grid->GetPropertyState(549), -1);

	// Footers by their calculation; one whose footer is gone shows everything it lists.
	VGridView* view = grid->GetGridView();
	const VGridSubObject* footer = grid->FindSubObject(VGridSubObject::kFooter, 2);
	// The calculation, the property number and the state expected with it. One footer runs through
	// the rows in turn, and as each row sets its calculation first, the order of the rows does not
	// matter.
	struct FooterCase {
		int32_t fCalculation, fNumber, fState;
	};
	// Calculation 1 enables the text format 170 and the font size 232, calculation 0 disables 170,
	// and calculation 6 enables the picture format 176 while it disables 232. That last pair
	// matches a picture column, whose declared type is 6 as well.
	for (const FooterCase& c : { FooterCase{ 1, 170, 1 }, FooterCase{ 0, 170, -1 }, FooterCase{ 6, 176, 1 }, FooterCase{ 6, 232, -1 }, FooterCase{ 1, 232, 1 },
			 FooterCase{ 4, 183, 1 }, FooterCase{ 1, 182, -1 }, FooterCase{ 1, 214, 1 } }) {
		SCOPED_TRACE(c.fNumber);
		ASSERT_EQ(view->GetGridFooter(2)->SetFooterContent(c.fCalculation, false), 0);
		EXPECT_EQ(footer->GetPropertyState(c.fNumber), c.fState);
	}
	// Index 9 lies past the columns of this list box, so the sub-object has no footer to ask. It
	// then answers 1 even for 182, which is -1 for the footer with calculation 1 above.
	const auto gone = NewGridSubObject(VGridSubObject::kFooter, nullptr, grid.get(), view, 9);
	EXPECT_EQ(gone->GetPropertyState(170), 1);
	EXPECT_EQ(gone->GetPropertyState(182), 1);

	// The header's memorized value follows the list box's sorting.
	const VGridSubObject* header = grid->FindSubObject(VGridSubObject::kHeader, 2);
	// The header asks the list box each time: one sub-object answers 1 and then -1 for 590 as
	// sorting is switched, without being made anew. 242 does not depend on it, and 451, the width,
	// belongs to columns and gives 0.
	view->SetSortable(true);
	EXPECT_EQ(header->GetPropertyState(590), 1);
	view->SetSortable(false);
	EXPECT_EQ(header->GetPropertyState(590), -1);
	EXPECT_EQ(header->GetPropertyState(242), 1);
	EXPECT_EQ(header->GetPropertyState(451), 0);
}

// The list box's own row height properties depend on its columns, and the collection's properties
// on its data kind.
TEST(GridSubObjectStates, ListBoxStatesOfRowHeightsAndCollections)
{
	for (const bool automatic : { false, true }) {
		SCOPED_TRACE(automatic);
		auto grid = GridOfKind(VLayoutGrid::kDataArrays);
		// One automatic column out of three is enough to swap the list box's states: the fixed
		// height 433 and the row heights array 601 go from 1 to -1, and the least automatic height
		// 621 goes from -1 to 1.
		grid->GetGridView()->GetGridColumn(3)->GetColumnModel().SetAutomaticRowHeight(automatic);
		EXPECT_EQ(grid->GetPropertyState(433), automatic ? -1 : 1);
		EXPECT_EQ(grid->GetPropertyState(601), automatic ? -1 : 1);
		EXPECT_EQ(grid->GetPropertyState(621), automatic ? 1 : -1);
		EXPECT_EQ(grid->GetPropertyState(616), -1);
	}
	// No column of this list box has automatic row heights, so 621 is disabled for a collection
	// too, while the collection's own expression, 616, is enabled here and disabled for arrays
	// above.
	auto collection = GridOfKind(VLayoutGrid::kDataCollection);
	EXPECT_EQ(collection->GetPropertyState(616), 1);
	EXPECT_EQ(collection->GetPropertyState(621), -1);
	EXPECT_EQ(collection->GetPropertyState(457), 1);
	// The columns' common value leaves out those that do not show the property.
	PropertyValueHolder holder;
	// No column has been selected, and still the three of them are counted, so the last argument
	// false takes in more than the selection. For arrays 626 has state 0 in the columns, which is
	// why the second holder ends up without a value.
	collection->GetColumnsPropertyValue(626, holder, false);
	EXPECT_EQ(holder.GetCount(), 3);
	auto arrays = GridOfKind(VLayoutGrid::kDataArrays);
	PropertyValueHolder none;
	arrays->GetColumnsPropertyValue(626, none, false);
	EXPECT_FALSE(none.HasValue());
}

// MenuIndexFromValue goes from a stored value to its pop-up position and ChoiceToPropertyCode goes
// back. The two numbers often differ: for 176 the value 4 sits at position 5, so the picture
// format edit in the next test chooses 5 and finds 4 in the format.
TEST(GridPopupProperties, MenuPositionsAndStoredValues)
{
	struct Pair {
		int32_t fNumber, fValue, fPosition;
	};
	// Both ways.
	const Pair pairs[] = { { 176, 1, 4 }, { 176, 2, 1 }, { 176, 3, 7 }, { 176, 4, 5 }, { 176, 6, 6 }, { 237, 0, 2 }, { 580, 2, 4 }, { 441, 3, 4 }, { 444, 0, 1 }, { 444, 3, 3 },
		{ 512, 8, 8 }, { 512, 1, 2 }, { 529, 5, 5 }, { 537, 0, 3 }, { 538, 2, 1 }, { 565, 2, 6 }, { 565, 5, 9 }, { 567, 0, 1 }, { 626, 6, 5 }, { 626, 7, 6 } };
	// These pairs have to hold in both directions. If one did not, a property read from the form
	// and set again unchanged would be stored with another value.
	for (const Pair& p : pairs) {
		SCOPED_TRACE(std::to_string(p.fNumber) + ":" + std::to_string(p.fValue));
		EXPECT_EQ(MenuIndexFromValue(p.fNumber, p.fValue), p.fPosition);
		EXPECT_EQ(ChoiceToPropertyCode(p.fNumber, p.fPosition), p.fValue);
	}
	// Values and positions outside the table.
	const Pair stored[] = { { 176, 9, 2 }, { 237, 5, 1 }, { 441, 0, 1 }, { 444, 1, 2 }, { 537, 4, 2 }, { 567, 1, 2 }, { 626, 1, 1 }, { 203, 4, 0 } };
	// From value to position only. A value no position stands for falls on a fixed one, as 176
	// does with value 9 and position 2, and 203 gives position 0. Others share a position with a
	// value that comes back from it differently.
	for (const Pair& p : stored)
		EXPECT_EQ(MenuIndexFromValue(p.fNumber, p.fValue), p.fPosition) << p.fNumber;
	// From position to value only, as some positions share a value. Positions 3 and 4 of 176 both
	// give 1, and 1 is shown at position 4; position 7 of 626 gives 1, which is shown at position
	// 1. A choice of the first kind therefore reads back as the other position.
	const Pair chosen[] = { { 176, 5, 2 }, { 176, 1, 3 }, { 237, 7, 1 }, { 441, 0, 5 }, { 512, 0, 9 }, { 529, 1, 1 }, { 565, 0, 1 }, { 567, 1, 2 }, { 626, 1, 7 }, { 203, 0, 3 } };
	for (const Pair& p : chosen)
		EXPECT_EQ(ChoiceToPropertyCode(p.fNumber, p.fPosition), p.fValue) << p.fNumber;
}

// Each row edits one property of column 2, its header or its footer, and checks it four times: in
// the grid view's item, through GetProperty, and again in both ways after the description has been
// written and read into another list box.
TEST(GridSubObjectEdits, EditsReadBackAndStayInTheStoredDescription)
{
	// One edit and how to recognise it. fApplied is called once with the edited view and once with
	// the view read from the stored description, so it takes the view as an argument and must not
	// hold on to one.
	struct Case {
		const char* fWhat;
		int32_t fDataKind;
		int32_t fKind;
		int32_t fNumber;
		VLayoutPropertyValue fValue;
		// What the grid view's item holds after the edit.
		std::function<bool(VGridView&)> fApplied;
	};
	// Fetches the font of item 2 of the given kind. A kind that is neither column nor header is
	// taken for a footer, so a new kind would need a branch of its own.
	auto font = [](VGridView& inView, int32_t inKind) {
		VGridFont f;
		if (inKind == VGridSubObject::kColumn)
			inView.GetGridColumn(2)->GetFont(f);
		else if (inKind == VGridSubObject::kHeader)
			inView.GetGridHeader(2)->GetFont(f);
		else
			inView.GetGridFooter(2)->GetFont(f);
		return f;
	};
	// Short names for the table. Its lambdas capture these and font by reference, which holds
	// because the table is used up within this function.
	const int32_t column = VGridSubObject::kColumn, header = VGridSubObject::kHeader, footer = VGridSubObject::kFooter;
	const int32_t arrays = VLayoutGrid::kDataArrays;
	// Choice carries a pop-up position while fApplied looks for the stored code: position 4 of 237
	// is alignment 2, position 5 of 626 is declared type 6, and position 6 of 565 is value kind 2.
	// Some rows also check a neighbour, such as the header font size, which must leave the
	// column's size alone.
	const Case cases[] = {
		{ "column font size", arrays, column, 232, VLayoutPropertyValue::Long(18), [&](VGridView& v) { return font(v, column).GetSize() == 18; } },
		{ "column font name", arrays, column, 231, Text("Courier"), [&](VGridView& v) { return font(v, column).GetName().ToUTF8() == "Courier"; } },
		{ "column bold", arrays, column, 233, VLayoutPropertyValue::Boolean(true), [&](VGridView& v) { return font(v, column).IsBold(); } },
		{ "column underline", arrays, column, 235, VLayoutPropertyValue::Boolean(true), [&](VGridView& v) { return font(v, column).IsUnderline() && !font(v, column).IsBold(); } },
		{ "column text colour", arrays, column, 236, VLayoutPropertyValue::Long(0x112233),
			[&](VGridView& v) { return font(v, column).GetColor().GetColor() == VColor::FromRGB(0x112233); } },
		{ "column right aligned", arrays, column, 237, VLayoutPropertyValue::Choice(4), [&](VGridView& v) { return font(v, column).GetHorizontalAlignment() == 2; } },
		{ "column bottom aligned", arrays, column, 580, VLayoutPropertyValue::Choice(4), [&](VGridView& v) { return font(v, column).GetVerticalAlignment() == 2; } },
		{ "header font size", arrays, header, 232, VLayoutPropertyValue::Long(9), [&](VGridView& v) { return font(v, header).GetSize() == 9 && font(v, column).GetSize() != 9; } },
		{ "footer italic", arrays, footer, 234, VLayoutPropertyValue::Boolean(true), [&](VGridView& v) { return font(v, footer).IsItalic() && !font(v, column).IsItalic(); } },
		{ "display kind", arrays, column, 182, VLayoutPropertyValue::Choice(2), [](VGridView& v) { return v.GetGridColumn(2)->GetFormatKind() == 2; } },
		{ "picture format", arrays, column, 176, VLayoutPropertyValue::Choice(5),
			[](VGridView& v) { return v.GetGridColumn(2)->GetCellDisplayer().GetFormat()->GetPictureFormat() == 4; } },
		{ "column array", arrays, column, 241, Text("aRenamed"),
			[](VGridView& v) {
				// Column 2 of an array list box has a source without any setup, so it is used
				// directly. The rows for a selection or a collection test GetData first, as their
				// columns may have none until the edit makes one.
				VString name;
				v.GetGridColumn(2)->GetData()->GetDataName(name);
				return name.ToUTF8() == "aRenamed";
			} },
		{ "choice list", arrays, column, 277, VLayoutPropertyValue::Long(5), [](VGridView& v) { return v.GetGridColumn(2)->GetCellDisplayer().GetListProvider()->GetChoiceListNumber() == 5; } },
		{ "excluded list", arrays, column, 279, VLayoutPropertyValue::Long(7), [](VGridView& v) { return v.GetGridColumn(2)->GetExcludedList() == 7; } },
		{ "array type", arrays, column, 512, VLayoutPropertyValue::Choice(3), [](VGridView& v) { return v.GetGridColumn(2)->GetData()->GetDeclaredType() == 3; } },
		{ "context menu", arrays, column, 523, VLayoutPropertyValue::Boolean(true), [](VGridView& v) { return v.GetGridColumn(2)->HasContextualMenu(); } },
		{ "list saves references", arrays, column, 585, VLayoutPropertyValue::Choice(2), [](VGridView& v) { return v.GetGridColumn(2)->GetCellDisplayer().GetSaveMode() == 2; } },
		{ "list inserts", arrays, column, 587, VLayoutPropertyValue::Boolean(true), [](VGridView& v) { return v.GetGridColumn(2)->GetCellDisplayer().GetAutoInsert(); } },
		{ "list deletes", arrays, column, 588, VLayoutPropertyValue::Boolean(true), [](VGridView& v) { return v.GetGridColumn(2)->GetCellDisplayer().GetAllowDeletion(); } },
		{ "automatic row height", arrays, column, 620, VLayoutPropertyValue::Boolean(true), [](VGridView& v) { return v.GetGridColumn(2)->GetColumnModel().GetAutomaticRowHeight(); } },
		{ "source expression", VLayoutGrid::kDataTable, column, 455, Text("vTotal"),
			[](VGridView& v) { return v.GetGridColumn(2)->GetData() && v.GetGridColumn(2)->GetData()->GetDataKind() == kGridDataVariable; } },
		{ "row style expression", VLayoutGrid::kDataTable, column, 457, Text("vStyle"), [](VGridView& v) { return v.GetGridColumn(2)->GetStyleSources().Get(0) != nullptr; } },
		{ "value type of a selection's column", VLayoutGrid::kDataTable, column, 529, VLayoutPropertyValue::Choice(4),
			[](VGridView& v) { return v.GetGridColumn(2)->GetData() && v.GetGridColumn(2)->GetData()->GetDeclaredType() == 4; } },
		{ "item type of a collection's column", VLayoutGrid::kDataCollection, column, 626, VLayoutPropertyValue::Choice(5),
			[](VGridView& v) { return v.GetGridColumn(2)->GetData() && v.GetGridColumn(2)->GetData()->GetDeclaredType() == 6; } },
		{ "header variable", arrays, header, 241, Text("vHead"),
			[](VGridView& v) {
				VString name;
				v.GetGridHeader(2)->GetVariable()->GetName(name);
				return name.ToUTF8() == "vHead";
			} },
		{ "header icon", arrays, header, 354, Text("pIcon"),
			[](VGridView& v) {
				VString name;
				v.GetGridHeader(2)->GetIconName(name);
				return name.ToUTF8() == "pIcon";
			} },
		{ "footer variable", arrays, footer, 241, Text("vFoot"),
			[](VGridView& v) {
				VString name;
				v.GetGridFooter(2)->GetVariable()->GetName(name);
				return name.ToUTF8() == "vFoot";
			} },
		{ "header tip", arrays, header, 246, Text("Sorts the list"),
			[](VGridView& v) { return v.GetGridHeader(2)->GetTip() && v.GetGridHeader(2)->GetTip()->GetTipText().ToUTF8() == "Sorts the list"; } },
		{ "footer tip", arrays, footer, 246, Text("The total"),
			[](VGridView& v) { return v.GetGridFooter(2)->GetTip() && v.GetGridFooter(2)->GetTip()->GetTipText().ToUTF8() == "The total"; } },
		{ "footer value kind", arrays, footer, 565, VLayoutPropertyValue::Choice(6), [](VGridView& v) { return v.GetGridFooter(2)->GetFooterValueKind() == 2; } },
	};
	// Every row starts with a new list box, so an edit cannot be hidden by one made before it.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		auto grid = GridOfKind(c.fDataKind);
		VGridSubObject* object = grid->FindSubObject(c.fKind, 2);
		ASSERT_NE(object, nullptr);
		// Asked first because SetProperty also answers true for a number the item does not list,
		// as the next test shows. Without this a wrong number would fail later, with less to go
		// on.
		ASSERT_NE(object->HasProperty(c.fNumber), 0);
		// The rows are const, so SetProperty works on a copy. What is read back is compared with
		// the row's own value, which the edit cannot have changed.
		VLayoutPropertyValue value = c.fValue;
		bool relayout = false, refresh = false;
		ASSERT_TRUE(object->SetProperty(c.fNumber, value, relayout, refresh));
		EXPECT_TRUE(c.fApplied(*grid->GetGridView()));
		VLayoutPropertyValue read;
		object->GetProperty(c.fNumber, read);
		EXPECT_TRUE(SameValue(read, c.fValue)) << read.fLong << " " << read.fString.ToUTF8();
		// The edit is in what the form stores.
		auto again = StoredAndReadAgain(*grid);
		// The second list box has nothing in common with the first but the description, so an edit
		// that reached the grid view and was never written out fails from here on.
		VGridSubObject* stored = again->FindSubObject(c.fKind, 2);
		ASSERT_NE(stored, nullptr);
		VLayoutPropertyValue kept;
		stored->GetProperty(c.fNumber, kept);
		EXPECT_TRUE(SameValue(kept, c.fValue)) << kept.fLong << " " << kept.fString.ToUTF8();
		EXPECT_TRUE(c.fApplied(*again->GetGridView()));
	}
}

// SetProperty's result says that the edit was taken and not that anything changed. The stored
// description is therefore compared as text before and after, along with the refresh flag and the
// header's change count.
TEST(GridSubObjectEdits, WhatHeadersAndFootersIgnoreAndTheMemorizedValue)
{
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	// Writes the list box out anew at each call, so it always gives the present state.
	// WriteDescription has to come first, as it fills both the bag and the kind that the dump
	// uses.
	auto description = [&] {
		VRefPtr<VValueBag> bag(new VValueBag, false);
		VString kind;
		(void)grid->WriteDescription(*bag, kind);
		VString xml;
		bag->DumpXML(xml, kind, true);
		return xml.ToUTF8();
	};
	const std::string before = description();
	// Taken, and nothing changes: a footer's alternate colour, a number no item lists.
	for (const auto& [kind, number] : { std::pair{ VGridSubObject::kFooter, 443 }, std::pair{ VGridSubObject::kFooter, 216 }, std::pair{ VGridSubObject::kHeader, 451 } }) {
		SCOPED_TRACE(number);
		// The number is one no property here starts with, so an edit that did get through would
		// show up as a difference in the text.
		VLayoutPropertyValue value = VLayoutPropertyValue::Long(0x336699);
		bool relayout = false, refresh = false;
		EXPECT_TRUE(grid->FindSubObject(kind, 2)->SetProperty(number, value, relayout, refresh));
		EXPECT_EQ(description(), before);
	}
	// A style name that names no style sheet nor automatic style changes no font.
	{
		// 230 takes the name of a style. As this one matches nothing, the call still answers true,
		// but it leaves refresh false and the description as it was.
		VLayoutPropertyValue value = Text("No Such Sheet");
		bool relayout = false, refresh = false;
		EXPECT_TRUE(grid->FindSubObject(VGridSubObject::kColumn, 2)->SetProperty(230, value, relayout, refresh));
		EXPECT_FALSE(refresh);
		EXPECT_EQ(description(), before);
	}
	// The icon: a new name or source counts a change, the same one does not.
	VGridHeader* icons = grid->GetGridView()->GetGridHeader(2);
	// The rows build on one another and the count is a running total. The name pIcon brings it to
	// 1, the same name again leaves it there, source 3 brings it to 2, and the location set
	// through 461 does not count, so it stays at 2.
	for (const auto& [number, value, count] : { std::tuple{ 354, Text("pIcon"), 1 }, std::tuple{ 354, Text("pIcon"), 1 }, std::tuple{ 460, VLayoutPropertyValue::Choice(3), 2 },
			 std::tuple{ 461, VLayoutPropertyValue::Choice(2), 2 } }) {
		VLayoutPropertyValue edit = value;
		bool relayout = false, refresh = false;
		ASSERT_TRUE(grid->FindSubObject(VGridSubObject::kHeader, 2)->SetProperty(number, edit, relayout, refresh));
		EXPECT_EQ(icons->GetChangeCount(), count) << number;
	}
	EXPECT_EQ(icons->GetIconSource(), 3);
	// The location did not move the change count, so it is checked in the stored description
	// instead: it is kept there even though it counts for no change.
	EXPECT_EQ(StoredAndReadAgain(*grid)->GetGridView()->GetGridHeader(2)->GetIconLocation(), 2);
	// 590 is the list box's memorized value, not the header's.
	VGridSubObject* header = grid->FindSubObject(VGridSubObject::kHeader, 1);
	VLayoutPropertyValue on = VLayoutPropertyValue::Boolean(true);
	bool relayout = false, refresh = false;
	ASSERT_TRUE(header->SetProperty(590, on, relayout, refresh));
	EXPECT_TRUE(grid->GetGridView()->IsValueMemorized());
	EXPECT_TRUE(StoredAndReadAgain(*grid)->GetGridView()->IsValueMemorized());
	// An item that is gone takes the edit and changes nothing.
	const auto gone = NewGridSubObject(VGridSubObject::kColumn, nullptr, grid.get(), grid->GetGridView(), 9);
	// Index 9 is past the three columns. The edit answers true like the other ignored ones, and
	// the count of 3 shows that no column was added to receive it.
	VLayoutPropertyValue width = VLayoutPropertyValue::Long(44);
	EXPECT_TRUE(gone->SetProperty(451, width, relayout, refresh));
	EXPECT_EQ(grid->GetColumnCount(), 3);
}

// These are calls the editor makes directly and not by property number. One list box is used
// throughout, so the later blocks depend on the source and format the earlier ones leave in column
// 2.
TEST(GridSubObjectEdits, NamedOperationsOfTheEditorsMenus)
{
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	VGridView* view = grid->GetGridView();
	auto* column = dynamic_cast<VGridSubObjectColumn*>(grid->FindSubObject(VGridSubObject::kColumn, 2));
	VGridSubObject* header = grid->FindSubObject(VGridSubObject::kHeader, 2);
	ASSERT_NE(column, nullptr);

	// The style is a set of bits: 1 | 4 is 5, which gives bold and underline, and italic stays off
	// because its bit is not among them. The centred justification arrives in the font as
	// alignment 1.
	column->SetFont(VString("Courier"), kFontJustCenter, 14, 1 | 4);
	VGridFont font;
	ASSERT_TRUE(column->GetItemFont(font));
	EXPECT_EQ(font.GetName().ToUTF8(), "Courier");
	EXPECT_EQ(font.GetSize(), 14);
	EXPECT_TRUE(font.IsBold());
	EXPECT_FALSE(font.IsItalic());
	EXPECT_TRUE(font.IsUnderline());
	EXPECT_EQ(font.GetHorizontalAlignment(), 1);
	// The style sheet's number is recorded next to the font's own attributes. The name set just
	// before has to survive it.
	column->SetStyleSheetNumber(3);
	ASSERT_TRUE(column->GetItemFont(font));
	EXPECT_EQ(font.GetStyleSheet(), 3);
	EXPECT_EQ(font.GetName().ToUTF8(), "Courier");

	// Colours: a header takes the text colour only.
	const VQzColor ink(kColorCodePlain, VColor::FromRGB(0x102030)), paper(kColorCodePlain, VColor::FromRGB(0xF0E0D0)), alternate(kColorCodePlain, VColor::FromRGB(0xA0B0C0));
	// The arguments are text, background and alternate background. The header gets the column's
	// paper as its text colour, so a call that reached the wrong item, or took the wrong argument,
	// would show in the checks below.
	column->SetColors(ink, paper, alternate);
	header->SetColors(paper, ink, ink);
	const VGridColor* back = view->GetGridColumn(2)->GetCellDisplayer().GetBackColor();
	ASSERT_NE(back, nullptr);
	// The background fills the even rows and the alternate colour the odd ones.
	EXPECT_EQ(back->GetEvenColor().GetColor(), paper.GetColor());
	EXPECT_EQ(back->GetOddColor().GetColor(), alternate.GetColor());
	ASSERT_TRUE(column->GetItemFont(font));
	EXPECT_EQ(font.GetColor().GetColor(), ink.GetColor());
	ASSERT_TRUE(header->GetItemFont(font));
	EXPECT_EQ(font.GetColor().GetColor(), paper.GetColor());

	// Default values, one a line; an empty text clears them.
	column->SetDefaultValuesText(VString("red\rgreen\r\rblue"));
	// The empty line between green and blue is a value too and must come back, so the text cannot
	// be split and joined again with its empty parts dropped.
	VString values;
	view->GetGridColumn(2)->GetDefaultValuesText(values);
	EXPECT_EQ(values.ToUTF8(), "red\rgreen\r\rblue");
	column->SetDefaultValuesText(VString());
	view->GetGridColumn(2)->GetDefaultValuesText(values);
	EXPECT_TRUE(values.IsEmpty());

	// Entry options; an unknown code is refused.
	EXPECT_TRUE(column->SetEntryOption(270, false));
	EXPECT_FALSE(view->GetGridColumn(2)->IsEnterable());
	// Unlike SetProperty, which answers true for numbers an item does not list, this call reports
	// a code it does not know by returning false.
	EXPECT_FALSE(column->SetEntryOption(280, true));

	// The variable of a column whose source is no array: the grid view keeps its source.
	VGridData* expression = new VGridDataExpression(VString("1+1"), nullptr);
	// After Release the column alone keeps the expression alive. The pointer is still good for the
	// comparison below and for SetDeclaredType, because SetVariableText leaves this source in
	// place.
	view->GetGridColumn(2)->SetData(expression);
	expression->Release();
	column->SetVariableText(VString("aOther"));
	EXPECT_EQ(view->GetGridColumn(2)->GetData(), expression);

	// A source made from a text clears the styled text of a source that is no field, and
	// keeps the former source's value type.
	ApplyFormat(*grid, [](VGridFormat& f) { f.SetMultistyle(true); }, VGridFormat::kCopyMultistyle);
	// The type is set on the old source so that it can be found again on the new one. The next
	// call replaces the source, and with that the column gives up its hold on the expression, so
	// the pointer must not be used after it.
	expression->SetDeclaredType(4);
	column->SetListBoxDataExpression(0, VString("vWhen"));
	ASSERT_NE(view->GetGridColumn(2)->GetData(), nullptr);
	EXPECT_EQ(view->GetGridColumn(2)->GetData()->GetDeclaredType(), 4);
	EXPECT_FALSE(view->GetGridColumn(2)->GetCellDisplayer().GetFormat()->GetMultistyle());
	// An empty text removes the source altogether and does not make an empty expression.
	column->SetListBoxDataExpression(0, VString());
	EXPECT_EQ(view->GetGridColumn(2)->GetData(), nullptr);
}

// Scaling multiplies the frame and the column widths by a percentage. BoundsChanged restores or
// leaves the widths depending on whether the size changed, and CopySubObjectAttributes carries
// settings from one list box to another.
TEST(LayoutGridGeometry, ScaledBoundsAndCopiedSubObjects)
{
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	VGridView* view = grid->GetGridView();
	// The rectangle is given as top, left, bottom, right. At 50 percent the right edge 420 becomes
	// 210 and the bottom 110 becomes 55; the widths 110, 120 and 130 set below become 55, 60 and
	// 65.
	grid->SetFrameRect({ 10, 20, 110, 420 });
	for (int32_t i = 1; i <= 3; ++i)
		view->SetColumnWidth(i, 100 + 10 * i, false, true);
	grid->ScaleColumnWidths(50);
	EXPECT_EQ(grid->GetRect().fRight, 210);
	EXPECT_EQ(grid->GetRect().fBottom, 55);
	EXPECT_EQ(view->GetColumnWidth(1), 55);
	EXPECT_EQ(view->GetColumnWidth(3), 65);
	// Coordinates whose product passes 16 bits keep their place.
	grid->SetFrameRect({ 10, 20, 400, 410 });
	// 410 times 100 is 41000, more than the 32767 a signed 16-bit number holds, and at 200 percent
	// 410 gives 82000. The product has to be formed in a wider type before it is divided by 100.
	// At 100 percent nothing may change.
	grid->ScaleColumnWidths(100);
	EXPECT_EQ(grid->GetRect(), (MacRect{ 10, 20, 400, 410 }));
	EXPECT_EQ(view->GetColumnWidth(1), 55);
	grid->ScaleColumnWidths(200);
	EXPECT_EQ(grid->GetRect(), (MacRect{ 20, 40, 800, 820 }));
	EXPECT_EQ(view->GetColumnWidth(1), 110);
	// Scales back to half, so the widths are 55, 60 and 65 again. The 60 of column 2 is the kept
	// width the next block returns to.
	grid->SetFrameRect({ 10, 20, 110, 420 });
	grid->ScaleColumnWidths(50);

	// New bounds of another size: each column goes back to the width it keeps.
	view->GetGridColumn(2)->SetWidth(20);
	// SetWidth on the column changes the width it has and not the one it keeps. The new bounds are
	// 100 high and 300 wide, another size than the scaled frame, so column 2 goes from 20 back to
	// 60.
	grid->BoundsChanged({ 5, 10, 105, 310 });
	EXPECT_EQ(grid->GetRect().fLeft, 10);
	EXPECT_EQ(view->GetColumnWidth(2), 60);
	// A move alone leaves the widths.
	view->GetGridColumn(2)->SetWidth(20);
	// Still 100 by 300, moved by 10 each way, so the width of 20 set just before stays.
	grid->BoundsChanged({ 15, 20, 115, 320 });
	EXPECT_EQ(view->GetColumnWidth(2), 20);

	// The other list box's first column, header and footer given to column 3's.
	auto other = GridOfKind(VLayoutGrid::kDataArrays, 1);
	VGridView* otherView = other->GetGridView();
	otherView->GetGridColumn(1)->SetEnterable(false);
	otherView->GetGridHeader(1)->SetTitle(VString("Copied"));
	ASSERT_EQ(otherView->GetGridFooter(1)->SetFooterContent(1, false), 0);
	for (const int32_t kind : { VGridSubObject::kColumn, VGridSubObject::kHeader, VGridSubObject::kFooter })
		EXPECT_TRUE(grid->CopySubObjectAttributes(*other, kind, 3));
	EXPECT_FALSE(view->GetGridColumn(3)->IsEnterable());
	EXPECT_TRUE(view->GetGridColumn(2)->IsEnterable());
	EXPECT_EQ(view->GetGridHeader(3)->GetTitle().ToUTF8(), "Copied");
	EXPECT_EQ(view->GetGridFooter(3)->GetContentKind(), 1);
	// Index 0 is the first; a list box without columns gives nothing.
	EXPECT_TRUE(grid->CopySubObjectAttributes(*other, VGridSubObject::kHeader, 0));
	EXPECT_EQ(view->GetGridHeader(1)->GetTitle().ToUTF8(), "Copied");
	// Made without SetDefaults or InsertColumns, so it has no column to copy from and the call
	// answers false.
	auto empty = std::make_unique<VLayoutGrid>(VLayoutGrid::GetListBoxKind());
	EXPECT_FALSE(grid->CopySubObjectAttributes(*empty, VGridSubObject::kColumn, 1));
}

// An edit made on the list box itself has to reach the grid view and each column, header and
// footer, and still be there in the stored description. Colours also go to the drawing attributes
// of the object.
TEST(GridSubObjectEdits, ListBoxFontColoursAndSourcesReachEveryPart)
{
	// fFont looks at a font alone, so one check serves the view, each of its parts and the list
	// box read again.
	struct Case {
		const char* fWhat;
		int32_t fNumber;
		VLayoutPropertyValue fValue;
		// Whether the view and each column, header and footer hold the edit.
		std::function<bool(const VGridFont&)> fFont;
	};
	const Case cases[] = {
		{ "size", 232, VLayoutPropertyValue::Long(17), [](const VGridFont& f) { return f.GetSize() == 17; } },
		{ "italic", 234, VLayoutPropertyValue::Boolean(true), [](const VGridFont& f) { return f.IsItalic(); } },
		{ "centred", 237, VLayoutPropertyValue::Choice(3), [](const VGridFont& f) { return f.GetHorizontalAlignment() == 1; } },
		{ "text colour", 236, VLayoutPropertyValue::Long(0x405060), [](const VGridFont& f) { return f.GetColor().GetColor() == VColor::FromRGB(0x405060); } },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		auto grid = GridOfKind(VLayoutGrid::kDataArrays);
		VLayoutPropertyValue value = c.fValue;
		bool relayout = false, refresh = false;
		ASSERT_TRUE(grid->SetProperty(c.fNumber, value, relayout, refresh));
		VGridFont font;
		grid->GetGridView()->GetFont(font);
		EXPECT_TRUE(c.fFont(font));
		for (const auto& member : grid->GetMembers()) {
			const auto* object = dynamic_cast<const VGridSubObject*>(member.get());
			ASSERT_NE(object, nullptr);
			// The font variable is used again for each part. The fatal assertion ends the test
			// when no font is delivered; otherwise the check after it would pass on the font left
			// from the part before.
			ASSERT_TRUE(object->GetItemFont(font));
			EXPECT_TRUE(c.fFont(font)) << object->GetName().ToUTF8();
		}
		VLayoutPropertyValue read;
		grid->GetProperty(c.fNumber, read);
		EXPECT_TRUE(SameValue(read, c.fValue));
		// Kept where the form stores it.
		auto again = StoredAndReadAgain(*grid);
		// Footer 3 stands for the rest here: it is the last item of the kind the edit might most
		// easily miss, and it is looked up in the list box that was read again.
		ASSERT_TRUE(again->FindSubObject(VGridSubObject::kFooter, 3)->GetItemFont(font));
		EXPECT_TRUE(c.fFont(font));
	}
	// The text colour is the object's own too.
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	grid->SetForegroundColor(VQzColor(kColorCodePlain, VColor::FromRGB(0x0A0B0C)));
	EXPECT_EQ(grid->GetDrawingSpec().GetLineColor().GetColor(), VColor::FromRGB(0x0A0B0C));

	// Backgrounds: the columns and footers take them, the alternate one only columns.
	VLayoutPropertyValue back = VLayoutPropertyValue::Long(0xCCDDEE), alternate = VLayoutPropertyValue::Long(0x112211);
	bool relayout = false, refresh = false;
	// The background becomes the even colour of columns and footers and the fill colour of the
	// object; the alternate one becomes the odd colour of the columns. Setting 443 after 442 must
	// leave the first colour in place, so both are checked after the two edits.
	ASSERT_TRUE(grid->SetProperty(442, back, relayout, refresh));
	ASSERT_TRUE(grid->SetProperty(443, alternate, relayout, refresh));
	VGridView* view = grid->GetGridView();
	EXPECT_EQ(view->GetGridColumn(3)->GetCellDisplayer().GetBackColor()->GetEvenColor().GetColor(), VColor::FromRGB(0xCCDDEE));
	EXPECT_EQ(view->GetGridColumn(3)->GetCellDisplayer().GetBackColor()->GetOddColor().GetColor(), VColor::FromRGB(0x112211));
	EXPECT_EQ(view->GetGridFooter(3)->GetDisplayer().GetBackColor()->GetEvenColor().GetColor(), VColor::FromRGB(0xCCDDEE));
	EXPECT_EQ(grid->GetDrawingSpec().GetFillColor().GetColor(), VColor::FromRGB(0xCCDDEE));

	// The list-wide sources by position: 457 to 459, then 625.
	for (const auto& [number, text, index] : { std::tuple{ 457, "vFaces", 0 }, std::tuple{ 459, "vFills", 2 }, std::tuple{ 625, "vMeta", 3 } }) {
		SCOPED_TRACE(number);
		VLayoutPropertyValue source = Text(text);
		ASSERT_TRUE(grid->SetProperty(number, source, relayout, refresh));
		ASSERT_NE(view->GetStyleSources().Get(size_t(index)), nullptr);
		VLayoutPropertyValue read;
		// The list box read again lasts until the end of this statement. The value copied into
		// read is what the next line uses.
		StoredAndReadAgain(*grid)->GetProperty(number, read);
		EXPECT_EQ(read.fString.ToUTF8(), text);
	}
	VLayoutPropertyValue cleared = Text("");
	// An empty text takes the source away, so its position holds null and not an expression
	// without text.
	ASSERT_TRUE(grid->SetProperty(457, cleared, relayout, refresh));
	EXPECT_EQ(view->GetStyleSources().Get(0), nullptr);
}

// The list box's own properties that the property list offers: each edit reaches the grid view
// or the list box, reads back as set (or as the stored code gives it) and stays in what the form
// stores.
TEST(ListBoxEdits, EveryOfferedPropertyEditsReadsBackAndIsStored)
{
	const int32_t arrays = VLayoutGrid::kDataArrays;
	// Two hierarchy levels on column 1, or automatic row heights on column 3.
	const auto hierarchy = [](VLayoutGrid& ioGrid) {
		auto* array = new VGridDataArray(VString("aTop"), kGridProcessScope);
		array->ReplaceLevel(VString("aLeaf"), kGridProcessScope, 1);
		array->SetHierarchical(true);
		ioGrid.GetGridView()->GetGridColumn(1)->SetData(array);
		array->Release();
		ioGrid.GetGridView()->SetHierarchical(true);
	};
	// Column 3 is enough to enable 621 and the properties next to it. The minimum of 2 lines
	// differs from the 3 and the 1 that the rows expect, which the check for a value already
	// present needs.
	const auto automatic = [](VLayoutGrid& ioGrid) {
		ioGrid.GetGridView()->GetGridColumn(3)->GetColumnModel().SetAutomaticRowHeight(true);
		ioGrid.GetGridView()->GetRowsHeights().SetAutomaticMinimum(2, kGridUnitLines);
	};
	// fRead is kept apart from fValue because an edit may be stored in another form: -4 as the
	// least automatic height becomes 1, and Long(1) for 620 comes back as Boolean(true).
	struct Case {
		const char* fWhat;
		int32_t fDataKind;
		std::function<void(VLayoutGrid&)> fSetUp;
		int32_t fNumber;
		VLayoutPropertyValue fValue;
		VLayoutPropertyValue fRead;
	};
	// A null setup means that the list box as GridOfKind makes it will do. The automatic line
	// colour is written as an unsigned constant and cast, since 0xFF000001 does not fit a positive
	// int32_t; it is held as -16777215.
	const Case cases[] = {
		{ "vertical line colour", arrays, nullptr, 438, VLayoutPropertyValue::Long(0x112233), VLayoutPropertyValue::Long(0x112233) },
		{ "horizontal line colour, automatic", arrays, nullptr, 440, VLayoutPropertyValue::Long(int32_t(0xFF000001u)), VLayoutPropertyValue::Long(int32_t(0xFF000001u)) },
		{ "row control array", arrays, nullptr, 539, Text("arrControls"), Text("arrControls") },
		{ "row heights array", arrays, nullptr, 601, Text("arrHeights"), Text("arrHeights") },
		{ "hierarchical", arrays, nullptr, 545, VLayoutPropertyValue::Boolean(true), VLayoutPropertyValue::Boolean(true) },
		{ "hierarchy's first level", arrays, hierarchy, 546, Text("aRoot"), Text("aRoot") },
		{ "hierarchy's second level", arrays, hierarchy, 547, Text("aBranch"), Text("aBranch") },
		{ "row height in lines", arrays, nullptr, 579, VLayoutPropertyValue::Long(2), VLayoutPropertyValue::Long(2) },
		{ "double-click edits the subrecord", VLayoutGrid::kDataTable, nullptr, 594, VLayoutPropertyValue::Choice(2), VLayoutPropertyValue::Choice(2) },
		{ "double-click shows the subrecord", VLayoutGrid::kDataTable, nullptr, 594, VLayoutPropertyValue::Choice(3), VLayoutPropertyValue::Choice(3) },
		{ "input form", VLayoutGrid::kDataNamedSelection, nullptr, 595, Text("Detail"), Text("Detail") },
		{ "single click edits", arrays, nullptr, 597, VLayoutPropertyValue::Boolean(true), VLayoutPropertyValue::Boolean(true) },
		{ "empty rows hidden", arrays, nullptr, 598, VLayoutPropertyValue::Boolean(true), VLayoutPropertyValue::Boolean(true) },
		{ "columns held to their limits", arrays, nullptr, 600, VLayoutPropertyValue::Long(1), VLayoutPropertyValue::Long(1) },
		{ "no system highlight", arrays, nullptr, 613, VLayoutPropertyValue::Boolean(true), VLayoutPropertyValue::Boolean(true) },
		{ "go to page", arrays, nullptr, 615, VLayoutPropertyValue::Choice(2), VLayoutPropertyValue::Choice(2) },
		{ "collection", VLayoutGrid::kDataCollection, nullptr, 616, Text("Form.people"), Text("Form.people") },
		{ "selected items", VLayoutGrid::kDataCollection, nullptr, 619, Text("Form.chosen"), Text("Form.chosen") },
		{ "least automatic height", arrays, automatic, 621, VLayoutPropertyValue::Long(3), VLayoutPropertyValue::Long(3) },
		{ "least automatic height at least 1", arrays, automatic, 621, VLayoutPropertyValue::Long(-4), VLayoutPropertyValue::Long(1) },
		{ "most automatic height", arrays, automatic, 622, VLayoutPropertyValue::Long(7), VLayoutPropertyValue::Long(7) },
		{ "least automatic height in pixels", arrays, automatic, 623, VLayoutPropertyValue::Long(1), VLayoutPropertyValue::Long(1) },
		{ "most automatic height in pixels", arrays, automatic, 624, VLayoutPropertyValue::Long(1), VLayoutPropertyValue::Long(1) },
		{ "automatic row heights", arrays, nullptr, 620, VLayoutPropertyValue::Long(1), VLayoutPropertyValue::Boolean(true) },
		{ "no automatic row heights", arrays, automatic, 620, VLayoutPropertyValue::Long(0), VLayoutPropertyValue::Boolean(false) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		auto grid = GridOfKind(c.fDataKind);
		// Calling an empty std::function throws, so the rows without a setup have to be passed
		// over here.
		if (c.fSetUp)
			c.fSetUp(*grid);
		EXPECT_EQ(grid->GetPropertyState(c.fNumber), 1);
		VLayoutPropertyValue before;
		grid->GetProperty(c.fNumber, before);
		// The value must differ before the edit. If the default were already the one expected, the
		// two comparisons below would pass even when SetProperty did nothing.
		EXPECT_FALSE(SameValue(before, c.fRead)) << "already " << before.fLong << " " << before.fString.ToUTF8();
		VLayoutPropertyValue value = c.fValue;
		bool relayout = false, refresh = false;
		EXPECT_TRUE(grid->SetProperty(c.fNumber, value, relayout, refresh));
		VLayoutPropertyValue read;
		grid->GetProperty(c.fNumber, read);
		EXPECT_TRUE(SameValue(read, c.fRead)) << read.fLong << " " << read.fString.ToUTF8();
		auto again = StoredAndReadAgain(*grid);
		VLayoutPropertyValue kept;
		again->GetProperty(c.fNumber, kept);
		EXPECT_TRUE(SameValue(kept, c.fRead)) << "stored: " << kept.fLong << " " << kept.fString.ToUTF8();
	}
}

// The list box's automatic row heights are every column's: 1 turns them on in each, 0 off in
// each, any other value leaves them; the fixed row height is disabled while any column has them.
TEST(ListBoxEdits, AutomaticRowHeightsOfEveryColumn)
{
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	VGridView& view = *grid->GetGridView();
	// The steps below compare vectors of three entries, so another column count ends the test here
	// instead of failing in each step.
	ASSERT_EQ(view.GetColumnCount(), 3);
	// Takes a fresh picture of the columns at each call. Columns are numbered from 1, so column i
	// is entry i - 1 of the vector.
	auto automatic = [&] {
		std::vector<bool> columns;
		for (int32_t i = 1; i <= view.GetColumnCount(); ++i)
			columns.push_back(view.GetGridColumn(i)->GetColumnModel().GetAutomaticRowHeight());
		return columns;
	};
	view.GetGridColumn(2)->GetColumnModel().SetAutomaticRowHeight(true);
	// The steps run in order on one list box. It starts with column 2 alone automatic; 2 leaves
	// that mixture, 1 turns the rest on, -1 leaves them on, and 0 turns them all off. The fixed
	// height is enabled again after that last step alone, as one automatic column is enough to
	// disable it.
	const struct {
		int32_t fValue;
		std::vector<bool> fColumns;
		int32_t fRowHeightState;
	} kSteps[] = { { 2, { false, true, false }, -1 }, { 1, { true, true, true }, -1 }, { -1, { true, true, true }, -1 }, { 0, { false, false, false }, 1 } };
	for (const auto& step : kSteps) {
		VLayoutPropertyValue value = VLayoutPropertyValue::Long(step.fValue);
		bool relayout = false, refresh = false;
		EXPECT_TRUE(grid->SetProperty(620, value, relayout, refresh)) << step.fValue;
		EXPECT_EQ(automatic(), step.fColumns) << step.fValue;
		// The two flags are both raised for 0 and 1. For 2 and -1 the edit is taken with true, but
		// the layout need not be done again.
		EXPECT_EQ(relayout && refresh, step.fValue == 0 || step.fValue == 1) << step.fValue;
		EXPECT_EQ(grid->GetPropertyState(433), step.fRowHeightState) << step.fValue;
	}
}

// The automatic heights' limits keep their order: one moved across the other takes it along
// when both count in the same unit.
TEST(ListBoxEdits, AutomaticHeightLimitsStayInOrder)
{
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	grid->GetGridView()->GetGridColumn(3)->GetColumnModel().SetAutomaticRowHeight(true);
	VGridRowsHeights& heights = grid->GetGridView()->GetRowsHeights();
	heights.SetAutomaticMinimum(2, kGridUnitLines);
	heights.SetAutomaticMaximum(5, kGridUnitLines);
	// The limits start at 2 and 5 lines. A minimum of 9 passes the maximum and lifts it to 9; a
	// maximum of 1 then passes that minimum and brings it down to 1.
	VLayoutPropertyValue value = VLayoutPropertyValue::Long(9);
	bool relayout = false, refresh = false;
	EXPECT_TRUE(grid->SetProperty(621, value, relayout, refresh));
	EXPECT_EQ(heights.GetAutomaticMaximum(kGridUnitLines), 9);
	value = VLayoutPropertyValue::Long(1);
	EXPECT_TRUE(grid->SetProperty(622, value, relayout, refresh));
	EXPECT_EQ(heights.GetAutomaticMinimum(kGridUnitLines), 1);
	// In other units they are left alone.
	heights.SetAutomaticMaximum(40, kGridUnitPixels);
	value = VLayoutPropertyValue::Long(60);
	EXPECT_TRUE(grid->SetProperty(621, value, relayout, refresh));
	EXPECT_EQ(heights.GetAutomaticMaximum(kGridUnitPixels), 40);
}

// An edit over the selected columns (the property list's over a selection) reaches those only;
// the list box's truncation reaches every column and footer.
TEST(ListBoxEdits, SelectedColumnsAndEveryColumnAndFooter)
{
	auto grid = GridOfKind(VLayoutGrid::kDataArrays);
	VGridView& view = *grid->GetGridView();
	const int32_t first = view.GetColumnWidth(1);
	// Starts at column 2 and takes 2 columns, so 2 and 3 are selected and column 1 serves as the
	// one that must keep its width.
	grid->SelectSubObjectRange(2, 2, 0, VGridSubObject::kColumn);
	bool relayout = false, refresh = false;
	// The last argument true limits the edit to the selected columns. With false, as in the second
	// header edit below, the selection is not looked at.
	EXPECT_TRUE(grid->SetColumnsPropertyValue(451, VLayoutPropertyValue::Long(77), relayout, refresh, true));
	EXPECT_EQ(view.GetColumnWidth(1), first);
	EXPECT_EQ(view.GetColumnWidth(2), 77);
	EXPECT_EQ(view.GetColumnWidth(3), 77);
	// No header is selected: none is edited.
	EXPECT_FALSE(grid->SetHeadersPropertyValue(241, Text("vHead"), relayout, refresh, true));
	VString name;
	// GetName fills the string, which is still empty as header 2 has no variable name. That
	// confirms the false result above: nothing was edited.
	view.GetGridHeader(2)->GetVariable()->GetName(name);
	EXPECT_TRUE(name.IsEmpty());
	EXPECT_TRUE(grid->SetHeadersPropertyValue(241, Text("vHead"), relayout, refresh, false));
	view.GetGridHeader(3)->GetVariable()->GetName(name);
	EXPECT_EQ(name.ToUTF8(), "vHead");

	VLayoutPropertyValue truncated;
	// The truncation is on to begin with, so switching it off below is a change that can be seen
	// in the footers.
	grid->FindSubObject(VGridSubObject::kFooter, 2)->GetProperty(599, truncated);
	EXPECT_TRUE(SameValue(truncated, VLayoutPropertyValue::Boolean(true)));
	VLayoutPropertyValue off = VLayoutPropertyValue::Boolean(false);
	EXPECT_TRUE(grid->SetProperty(599, off, relayout, refresh));
	for (int32_t i = 1; i <= 3; ++i) {
		SCOPED_TRACE(i);
		for (int32_t kind : { VGridSubObject::kColumn, VGridSubObject::kFooter }) {
			VLayoutPropertyValue read;
			grid->FindSubObject(kind, i)->GetProperty(599, read);
			EXPECT_TRUE(SameValue(read, VLayoutPropertyValue::Boolean(false)));
		}
	}
}

// The header and footer rows: whether the list box has them at all (apart from whether they
// show) and the unit their heights count in, each stored.
TEST(ListBoxEdits, HeaderAndFooterRowsAndTheirHeightsUnits)
{
	// fBefore is the value a new list box has. It differs from fValue in each row, so the stored
	// result cannot be the default.
	struct Case {
		int32_t fNumber;
		VLayoutPropertyValue fValue;
		VLayoutPropertyValue fBefore;
	};
	const Case cases[] = {
		{ 582, VLayoutPropertyValue::Boolean(false), VLayoutPropertyValue::Boolean(true) },
		{ 583, VLayoutPropertyValue::Boolean(true), VLayoutPropertyValue::Boolean(false) },
		{ 577, VLayoutPropertyValue::Long(VGridDynamicHeight::kPixels), VLayoutPropertyValue::Long(VGridDynamicHeight::kLines) },
		{ 578, VLayoutPropertyValue::Long(VGridDynamicHeight::kPixels), VLayoutPropertyValue::Long(VGridDynamicHeight::kLines) },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fNumber);
		auto grid = GridOfKind(VLayoutGrid::kDataArrays);
		VGridView& view = *grid->GetGridView();
		VLayoutPropertyValue before;
		grid->GetProperty(c.fNumber, before);
		EXPECT_TRUE(SameValue(before, c.fBefore));
		// Taken before the edit, since the view is changed in place and has no memory of its
		// former state.
		const bool shown[] = { view.IsColHeadersVisible(), view.IsColFootersVisible() };
		const double heights[] = { view.GetColHeaderHeight(), view.GetColFooterHeight() };
		VLayoutPropertyValue edit = c.fValue;
		bool relayout = false, refresh = false;
		EXPECT_TRUE(grid->SetProperty(c.fNumber, edit, relayout, refresh));
		// Neither whether the rows show nor how high they are changes.
		EXPECT_EQ(view.IsColHeadersVisible(), shown[0]);
		EXPECT_EQ(view.IsColFootersVisible(), shown[1]);
		// Compared exactly although these are doubles: changing the unit must leave the height as
		// it was and not convert it to lines and back, which could shift it.
		EXPECT_EQ(view.GetColHeaderHeight(), heights[0]);
		EXPECT_EQ(view.GetColFooterHeight(), heights[1]);
		auto again = StoredAndReadAgain(*grid);
		VLayoutPropertyValue kept;
		again->GetProperty(c.fNumber, kept);
		EXPECT_TRUE(SameValue(kept, c.fValue)) << kept.fLong;
	}
}

// The header and footer rows' heights (569, 570) count in the unit their rows use (577, 578):
// lines make the row that many lines high, pixels that many pixels; both read back so and
// are stored.
TEST(ListBoxEdits, HeaderAndFooterHeightsCountInTheirRowsUnit)
{
	struct Case {
		int32_t fHeight;
		int32_t fUnitNumber;
		int32_t fUnit;
	};
	const Case cases[] = {
		{ 569, 577, VGridDynamicHeight::kLines },
		{ 569, 577, VGridDynamicHeight::kPixels },
		{ 570, 578, VGridDynamicHeight::kLines },
		{ 570, 578, VGridDynamicHeight::kPixels },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.fHeight << " in unit " << c.fUnit);
		auto grid = GridOfKind(VLayoutGrid::kDataArrays);
		bool relayout = false, refresh = false;
		VLayoutPropertyValue unit = VLayoutPropertyValue::Long(c.fUnit);
		// The unit goes first, because the height that follows is counted in it. In the other
		// order 45 would be taken in whatever unit the row had before.
		ASSERT_TRUE(grid->SetProperty(c.fUnitNumber, unit, relayout, refresh));
		// Two different numbers, so a height read in the wrong unit cannot pass for the right one.
		const int32_t value = c.fUnit == VGridDynamicHeight::kLines ? 3 : 45;
		VLayoutPropertyValue height = VLayoutPropertyValue::Long(value);
		ASSERT_TRUE(grid->SetProperty(c.fHeight, height, relayout, refresh));
		const VGridView& view = *grid->GetGridView();
		const VGridDynamicHeight& rows = c.fHeight == 569 ? view.GetHeadersDynamicHeight() : view.GetFootersDynamicHeight();
		const double pixels = c.fHeight == 569 ? view.GetColHeaderHeight() : view.GetColFooterHeight();
		EXPECT_EQ(rows.GetUnit(), c.fUnit);
		EXPECT_EQ(rows.GetHeight(c.fUnit), value);
		// In lines the row is at least three line heights high and may be higher, so no exact
		// figure is expected. In pixels it is exactly the 45 that was set.
		if (c.fUnit == VGridDynamicHeight::kLines)
			EXPECT_GE(pixels, 3 * rows.GetLineHeight());
		else
			EXPECT_EQ(pixels, 45);
		// The view's height and the row's own height in pixels have to agree in both units,
		// whichever of them the row counts in.
		EXPECT_EQ(pixels, rows.GetHeight(VGridDynamicHeight::kPixels));
		const auto again = StoredAndReadAgain(*grid);
		// The same reading is done on the edited list box and on the one read again. The pointers
		// do not own anything; both list boxes outlive the loop.
		for (const VLayoutGrid* read : { grid.get(), again.get() }) {
			VLayoutPropertyValue back;
			read->GetProperty(c.fHeight, back);
			EXPECT_TRUE(SameValue(back, VLayoutPropertyValue::Long(value))) << back.fLong;
		}
	}
}
