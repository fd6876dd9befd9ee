/*
 * Walks the parts of one list box that a form-object reference designates, handing back one match
 * for each call to Next. The accept flags double as progress: a flag is cleared once its kind has
 * been walked to the end. fPosition is the column last examined in the current kind, so a call
 * resumes just past the previous match. Nothing sets the flags again, so an iterator serves for
 * one walk.
 */
#include "forms/listbox/VGridItemIterator.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/objects/VFormObject.h"
#include "language/datasources/VDataSource.h"
#include "values/VQzPointer.h"

#include <algorithm>

using namespace ulmo;

namespace {

// An item with its name and its variable's source and name (either may be missing): a pointer
// reference matches the variable it designates, a variable reference the variable's name, a
// name reference the item's name (wildcards allowed).
bool ItemMatches(const VFormObjectRef& inRef, const VString& inName, VDataSource* inSource, const VString& inVariableName)
{
	if (inRef.IsByPointer()) {
		if (!inSource)
			return false;
		// The pointer made here is released once compared, whatever the outcome.
		VQzPointer* pointer = inSource->MakePointer();
		const bool same = pointer && ArePointersEqual(inRef.GetLanguageContext(), inRef.GetPointer(), pointer);
		if (pointer)
			pointer->Release();
		return same;
	}
	// An empty reference name is refused, or it would match every item whose variable has no name.
	if (inRef.IsByVariable())
		return !inRef.GetName().IsEmpty() && inVariableName == inRef.GetName();
	return !inRef.GetName().IsEmpty() && !inName.IsEmpty() && inName.EqualToString_Like(inRef.GetName());
}

bool VariableMatches(const VFormObjectRef& inRef, const VString& inName, const VGridVariable* inVariable)
{
	VString variableName;
	if (inVariable)
		inVariable->GetName(variableName);
	// Without a variable the source is null and the name empty, so only a reference by item name
	// can still match.
	return ItemMatches(inRef, inName, inVariable ? inVariable->GetSource() : nullptr, variableName);
}

} // namespace

VGridItemIterator::VGridItemIterator(const VFormGrid* inListBox, const VFormObjectRef* inReference, bool inAcceptListBox, bool inAcceptColumns,
	bool inAcceptHeaders, bool inAcceptFooters)
	: fListBox(inListBox)
	, fReference(inReference)
	, fAcceptListBox(inAcceptListBox)
	, fAcceptColumns(inAcceptColumns)
	, fAcceptHeaders(inAcceptHeaders)
	, fAcceptFooters(inAcceptFooters)
{
}

bool VGridItemIterator::Next(uint8_t& outKind, uint32_t& outColumn, uint32_t& outVariableIndex)
{
	outKind = kGridItemNone;
	outColumn = 0;
	outVariableIndex = 0;
	if (!fListBox || !fReference)
		return false;
	if (fAcceptListBox) {
		// Cleared before the test, so the list box is tested once whether it matches or not.
		fAcceptListBox = false;
		if (fListBox->VFormObject::MatchesRef(*fReference)) {
			outKind = kGridItemListBox;
			return true;
		}
	}
	for (uint8_t kind : { kGridItemColumn, kGridItemHeader, kGridItemFooter }) {
		if (NextPart(kind, outColumn, outVariableIndex)) {
			outKind = kind;
			return true;
		}
	}
	return false;
}

bool VGridItemIterator::NextPart(uint8_t inKind, uint32_t& outColumn, uint32_t& outVariableIndex)
{
	// A reference to the member flag, so that clearing it below closes the kind for later calls.
	bool& accepted = inKind == kGridItemColumn ? fAcceptColumns : inKind == kGridItemHeader ? fAcceptHeaders : fAcceptFooters;
	if (!accepted)
		return false;
	const VGridView* grid = fListBox->GetGridView();
	const uint32_t count = grid ? uint32_t(std::max(grid->GetColumnCount(), 0)) : 0;
	bool matched = false;
	while (!matched && fPosition < count) {
		++fPosition;
		const VGridColumn* column = grid->GetGridColumn(int32_t(fPosition));
		if (inKind == kGridItemHeader)
			matched = VariableMatches(*fReference, column->GetHeader()->GetName(), column->GetHeader()->GetVariable());
		else if (inKind == kGridItemFooter)
			matched = VariableMatches(*fReference, column->GetFooter()->GetName(), column->GetFooter()->GetVariable());
		else {
			VGridData* data = column->GetData();
			const int32_t levels = data ? data->GetLevelCount() : 0;
			// A hierarchical first column is designated by any of its arrays.
			const auto* arrays = dynamic_cast<const VGridDataArray*>(data);
			// With three levels, a pointer to the second array matches at level 1 and reports
			// variable index 2. A reference by name is tested once, as the column's name is the
			// same for each level.
			const bool eachLevel = fPosition == 1 && levels > 1 && arrays && (fReference->IsByPointer() || fReference->IsByVariable());
			for (int32_t level = 0; !matched && level < (eachLevel ? levels : 1); ++level) {
				VString variableName;
				if (eachLevel)
					arrays->GetLevelName(variableName, level);
				else if (data)
					data->GetDataName(variableName);
				matched = ItemMatches(*fReference, column->GetName(), data ? data->GetDataSource(level) : nullptr, variableName);
				if (matched)
					outVariableIndex = uint32_t(level + 1);
			}
		}
	}
	// Taken before the reset below: with 3 columns, a match in column 3 reports 3 and also closes
	// the kind.
	if (matched)
		outColumn = fPosition;
	// Exhausted, the next kind starts from its first column.
	if (fPosition >= count) {
		accepted = false;
		fPosition = 0;
	}
	return matched;
}
