/*
 * Turns list box commands into grid calls: the functions wrap an action in a lambda and hand it to
 * ApplyToEveryListBox, which calls it with a grid and the reference. Naming VFormGrid_Field as the
 * template argument limits the action to field list boxes. Some lambdas answer whether the action
 * worked and others answer nothing, so the template must go on accepting both kinds.
 */
#include "forms/context/ListBoxesByReference.h"

#include "forms/editors/FormObjectLookup.h"

using namespace ulmo;

bool ApplyToFieldListBoxes(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inValue, int32_t inOption)
{
	return ApplyToEveryListBox<VFormGrid_Field>(inContext, inPointer, inName, [&](VFormGrid_Field& ioGrid, const VFormObjectRef& inRef) {
		// The answer is kept first, and the view is refreshed even when the selection reports
		// false.
		const bool done = ioGrid.SelectRecordRow(inValue, inOption, &inRef);
		ioGrid.RefreshView();
		return done;
	});
}

bool ApplyToListBoxesA(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inA, int32_t inB, int32_t inC)
{
	return ApplyToEveryListBox(inContext, inPointer, inName, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { return ioGrid.SetColumnWidth(inA, inB, inC, &inRef); });
}

// The numbers pass through in order: 2, 1, 0 asks for a header two rows high, and 30, 0, 1 for a
// footer of 30 pixels.
bool ApplyToListBoxesB(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inA, int32_t inB, int32_t inC)
{
	return ApplyToEveryListBox(inContext, inPointer, inName, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { return ioGrid.SetHeaderFooterHeight(inA, inB, inC, &inRef); });
}

bool SetListBoxRow(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inRow, int32_t inAction)
{
	return ApplyToEveryListBox(inContext, inPointer, inName, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		// Tested inside the action, so a negative row still goes through the list box lookup and
		// gets its answer; row 0 passes.
		if (inRow >= 0)
			ioGrid.SelectRowsByRef(inRow, inAction, &inRef);
	});
}

bool SetListBoxArrays(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inA, VDataSource* inArray)
{
	(void)ApplyToEveryListBox(inContext, inPointer, inName, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetRowStyleArray(inA, inArray, &inRef); });
	// The lookup's answer is dropped, so a caller cannot tell from the result whether a list box
	// took the array.
	return true;
}

bool SetFieldListBoxSelection(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inA, int32_t inB, const VString& inSetName, const VString& inHighlightSet)
{
	// The reference goes unused: the source is set on the grid as a whole, not on single columns.
	return ApplyToEveryListBox<VFormGrid_Field>(inContext, inPointer, inName, [&](VFormGrid_Field& ioGrid, const VFormObjectRef&) { ioGrid.SetTableSource(inA, inB, inSetName, inHighlightSet); });
}

bool SetListBoxItemOption(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inA, bool inFlag)
{
	return ApplyToEveryListBox(inContext, inPointer, inName, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		// A column the reference names comes before the number.
		const std::vector<int32_t> named = ioGrid.FindColumns(&inRef);
		// Only a single named column wins. With inA 2, a reference naming column 5 sorts by 5; one
		// naming none, or columns 1, 2 and 3, sorts by 2.
		const int32_t column = named.size() == 1 ? named.front() : inA;
		const bool done = ioGrid.SortByColumns({ GridSortKey{ column, inFlag ? 2 : 1 } });
		ioGrid.RefreshView();
		ioGrid.RefreshView();
		ioGrid.InvalidateCache();
		return done;
	});
}

bool SetListBoxFlags(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, bool inFirst, bool inSecond)
{
	return ApplyToEveryListBox(inContext, inPointer, inName, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetGridLines(inFirst, inSecond, &inRef); });
}

bool ApplyToListBoxesC(VFormContext* inContext, VQzPointer* inPointer, const VString& inName, int32_t inP, int32_t inQ)
{
	return ApplyToEveryListBox(inContext, inPointer, inName, [&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetGridLineColors(inP, inQ, &inRef); });
}
