// The commands on the columns of the form's list boxes, with their headers and footers:
// inserting, copying, moving and deleting columns, widths, header and footer heights, footer
// calculations, locked and fixed columns, grid lines and sorting by columns.

#include "forms/commands/ListBoxParams.h"
#include "forms/context/VFormContext.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/objects/VFormObject.h"
#include "language/commands/CommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/QueryParameters.h"
#include "language/registry/ResultSetters.h"
#include "language/registry/CommandRows.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"
#include "values/VQzPointer.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "values/LanguageValue.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace ulmo;

namespace {

// Looks at two levels: the object's own name, then, for a list box, the names it holds inside
// itself. Without the second test a new column could take the name of a column, header or footer
// already there.
bool IsNameTakenInForm(const VFormContext& inForm, const VString& inName)
{
	for (VFormObject* object : inForm.GetAllObjects()) {
		if (object->GetName() == inName)
			return true;
		if (auto* listBox = dynamic_cast<VFormGrid*>(object); listBox && listBox->IsItemNameTaken(inName))
			return true;
	}
	return false;
}

// The column's width and its limits.
int32_t ColumnWidthOf(const VFormGrid& inGrid, const VFormObjectRef& inRef, int32_t& outMin, int32_t& outMax)
{
	// When there is no view or no column is designated, the two limits stay as the caller set
	// them, so the caller must initialise both before the call.
	const GridItem item = inGrid.FindDesignatedItem(inRef);
	const VGridView* view = inGrid.GetGridView();
	if (!view || item.fKind < 1)
		return 0;
	outMin = view->GetColumnMinWidth(item.fColumn);
	outMax = view->GetColumnMaxWidth(item.fColumn);
	return view->GetColumnWidth(item.fColumn);
}

// --- Column count, insertion, copy, move and deletion

void ListBoxColumnCount(CommandCallBlock& ioBlock)
{
	// Two zeros are in play: the one handed to First answers when no list box is designated, the
	// one in the lambda when the list box has no view.
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	SetResultLong(ioBlock, designation.First(int32_t(0), [](VFormGrid& inGrid, const VFormObjectRef&) {
		const VGridView* view = inGrid.GetGridView();
		return view ? view->GetColumnCount() : 0;
	}));
}

// The parameters of an insertion: position, column name, column variable (a pointer or a
// variable), header name and variable, and the footer's name and variable when given.
struct ColumnInsertion {
	int32_t fPosition = 0;
	VString fColumnName, fHeaderName, fFooterName;
	// A source stays null when its parameter was not given, as with a footer left out. The holders
	// keep what was read alive while one insertion is applied to several list boxes in turn.
	VRefPtr<VDataSource> fColumnSource, fHeaderSource, fFooterSource;
};

// A pointer is followed to what it points at; any other parameter is taken as the variable itself.
// The callers pass the result straight to Adopt, so the reference it carries must be theirs to
// release.
VDataSource* VariableOrPointerTarget(CommandCallBlock& ioBlock, int32_t inNumber)
{
	if (GetParamKind(ioBlock, inNumber) == lkPointer)
		return GetParamPointerTarget(ioBlock, inNumber);
	return GetParamDataSource(ioBlock, inNumber, false);
}

// The first of the new names that the form already bears raises -10534; false then, and
// without a form.
bool CheckInsertedNames(CommandCallBlock& ioBlock, const ListBoxDesignation& inDesignation, const ColumnInsertion& inInsertion)
{
	if (!inDesignation.fForm)
		return false;
	// Empty names are passed over, so unnamed parts do not clash with one another or with unnamed
	// objects of the form. The check stops at the first name taken, so one call raises one error.
	for (const VString* name : { &inInsertion.fColumnName, &inInsertion.fHeaderName, &inInsertion.fFooterName }) {
		if (!name->IsEmpty() && IsNameTakenInForm(*inDesignation.fForm, *name)) {
			// The bag carries the refused name under the key "name", beside the copy given to the
			// error directly.
			VRefPtr<VValueBag> parameters(new VValueBag, false);
			parameters->SetString(StPackedDictionaryKey("name"), *name);
			PushRuntimeError(GetCommandContext(ioBlock), new VErrorQz_generic(MakeLanguageError(kErrorObjectNameTaken), VString(), *name, parameters.Get()), false);
			return false;
		}
	}
	return true;
}

// Shared by insertion and copy, which take the same parameters. False means that nothing may be
// inserted: either a parameter raised an error or a name is taken.
bool ReadColumnInsertion(CommandCallBlock& ioBlock, const ListBoxDesignation& inDesignation, ColumnInsertion& outInsertion)
{
	// Reading order is parameter order. With a designation that ends before parameter 3, the
	// position is 3, the column's name and variable 4 and 5, the header's 6 and 7, the footer's 8
	// and 9.
	int32_t next = inDesignation.fNext;
	outInsertion.fPosition = GetParamLong(ioBlock, next++);
	(void)GetParamString(ioBlock, next++, outInsertion.fColumnName);
	outInsertion.fColumnSource.Adopt(VariableOrPointerTarget(ioBlock, next++));
	(void)GetParamString(ioBlock, next++, outInsertion.fHeaderName);
	outInsertion.fHeaderSource.Adopt(VariableOrPointerTarget(ioBlock, next++));
	// The footer's name may come without its variable, so the count is tested again before the
	// second one is read.
	if (next <= ioBlock.count) {
		(void)GetParamString(ioBlock, next++, outInsertion.fFooterName);
		if (next <= ioBlock.count)
			outInsertion.fFooterSource.Adopt(VariableOrPointerTarget(ioBlock, next));
	}
	// The pending error is tested first: names read from bad parameters are not checked, and no
	// second error is added to the first.
	return !HasPendingLanguageError(ioBlock) && CheckInsertedNames(ioBlock, inDesignation, outInsertion);
}

// The column's data: an array list box takes only an array variable (an unnamed array
// without one); the other kinds show the column without data of their own.
bool MakeInsertedData(const VFormGrid& inGrid, VDataSource* inSource, VRefPtr<VGridData>& outData)
{
	const auto* arrays = dynamic_cast<const VFormGrid_Array*>(&inGrid);
	// True with null data is a proper answer here and means a column without data of its own. The
	// callers therefore test the returned flag and not the data.
	if (!arrays)
		return true;
	outData.Adopt(arrays->MakeColumnData(inSource));
	// False makes the callers skip this list box and go on with the others.
	return outData != nullptr;
}

// Called after columns were added or removed. The grid is brought in line with its data before the
// view is refreshed, so that the refresh shows the new set of columns; the flag the
// synchronization fills is not used.
void AfterColumnsChanged(VFormGrid& ioGrid)
{
	bool redrawn = false;
	(void)ioGrid.SynchronizeWithData(redrawn, 0);
	ioGrid.RefreshView();
}

void ListBoxColumnInsert(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	ColumnInsertion insertion;
	// All parameters are read and checked once, before the first list box is touched, so a name
	// already taken leaves them all unchanged.
	if (!ReadColumnInsertion(ioBlock, designation, insertion))
		return;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		// The data is made inside the loop, so that each list box gets data of its own and two
		// columns in different list boxes do not share one.
		VRefPtr<VGridData> data;
		if (!MakeInsertedData(ioGrid, insertion.fColumnSource.Get(), data))
			return;
		if (ioGrid.InsertDefaultColumn(insertion.fPosition, insertion.fColumnName, insertion.fHeaderName, insertion.fFooterName, data.Get(), insertion.fHeaderSource.Get(),
				insertion.fFooterSource.Get(), &inRef))
			AfterColumnsChanged(ioGrid);
	});
}

// The grid's data type of a language value kind: fixed-width texts 1, texts 2, numbers 3,
// dates 4, times 5, pictures 6, booleans 7, object arrays 8, any other 0.
uint8_t GridTypeOfValueKind(int32_t inKind)
{
	// Several language kinds fall together: a real and a 64-bit integer both give 3. A kind
	// missing from the list gives 0 and is not refused, so a new value kind needs a case here to
	// be typed.
	switch (inKind) {
		case lkPascalText: case lkFixedPascalText: return 1;
		case lkTextHandle: case lkUnicodeText: return 2;
		case lkReal: case lkInteger: case lkLongInteger: case lkInt64: return 3;
		case lkDate: return 4;
		case lkTime: return 5;
		case lkLegacyPicture: case lkPicture: return 6;
		case lkBoolean: return 7;
		case lkObjectArray: return 8;
		default: return 0;
	}
}

// The data of a formula text (a field or an expression) of that value kind; null when the text
// does not parse.
VGridData* MakeFormulaData(const VString& inFormula, int32_t inValueKind)
{
	// The value kind is declared on the data after parsing, since the text alone does not give it.
	// Both callers put the raw result in a VRefPtr at once, which then owns it.
	VGridData* data = MakeGridDataFromText(inFormula, false);
	if (data)
		data->SetDeclaredType(GridTypeOfValueKind(inValueKind));
	return data;
}

// A column of a formula: position, column name, formula, value kind, header name and
// variable, and the footer's name and variable when given.
void ListBoxFormulaColumnInsert(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	// This list differs from a plain insertion after the name: with the first free parameter at 3,
	// the formula is 5 and its value kind 6, the header's name and variable 7 and 8, the footer's
	// 9 and 10. Hence ReadColumnInsertion cannot serve here.
	int32_t next = designation.fNext;
	ColumnInsertion insertion;
	insertion.fPosition = GetParamLong(ioBlock, next++);
	(void)GetParamString(ioBlock, next++, insertion.fColumnName);
	VString formula;
	(void)GetParamString(ioBlock, next++, formula);
	const int32_t valueKind = GetParamLong(ioBlock, next++);
	(void)GetParamString(ioBlock, next++, insertion.fHeaderName);
	insertion.fHeaderSource.Adopt(VariableOrPointerTarget(ioBlock, next++));
	if (next <= ioBlock.count) {
		(void)GetParamString(ioBlock, next++, insertion.fFooterName);
		if (next <= ioBlock.count)
			insertion.fFooterSource.Adopt(VariableOrPointerTarget(ioBlock, next));
	}
	// As in ReadColumnInsertion, a parameter error comes before the name check, and both come
	// before any list box changes.
	if (HasPendingLanguageError(ioBlock) || !CheckInsertedNames(ioBlock, designation, insertion))
		return;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		// The text is parsed anew for each list box, giving each its own data. A text that does
		// not parse inserts nothing and raises no error at this point.
		VRefPtr<VGridData> data(MakeFormulaData(formula, valueKind), false);
		if (data && ioGrid.InsertDefaultColumn(insertion.fPosition, insertion.fColumnName, insertion.fHeaderName, insertion.fFooterName, data.Get(), insertion.fHeaderSource.Get(),
						insertion.fFooterSource.Get(), &inRef))
			AfterColumnsChanged(ioGrid);
	});
}

// A column, header or footer designates its column (not the list box itself).
bool DesignatesColumn(const GridItem& inItem) { return inItem.fKind >= 1 && inItem.fKind <= 3; }

// A record list box column's formula or field as text; a header or footer gives its column's.
void ListBoxColumnFormulaGet(CommandCallBlock& ioBlock)
{
	// The template argument narrows the search to list boxes of the VFormGrid_Field kind; when
	// none is designated, the empty text given as default is the result.
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	SetResultString(ioBlock, designation.First<VFormGrid_Field>(VString(), [](VFormGrid_Field& inGrid, const VFormObjectRef& inRef) {
		const GridItem item = inGrid.FindDesignatedItem(inRef);
		// The kind is tested before the view and the column are reached, because the column number
		// is meaningful for kinds 1 to 3.
		VGridData* data = DesignatesColumn(item) ? inGrid.GetGridView()->GetGridColumn(item.fColumn)->GetData() : nullptr;
		VString text;
		if (data)
			data->GetDataName(text);
		return text;
	}));
}

// Replaces the data of an existing column and leaves its name, header and footer alone. Like the
// reading command, it accepts a header or footer as a way to name the column.
void ListBoxColumnFormulaSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	VString formula;
	(void)GetParamString(ioBlock, designation.fNext, formula);
	const int32_t valueKind = GetParamLong(ioBlock, designation.fNext + 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)designation.Every<VFormGrid_Field>([&](VFormGrid_Field& ioGrid, const VFormObjectRef& inRef) {
		const GridItem item = ioGrid.FindDesignatedItem(inRef);
		// The new data is made before the column is touched, so a formula that does not parse
		// leaves the old one in place.
		VRefPtr<VGridData> data(DesignatesColumn(item) ? MakeFormulaData(formula, valueKind) : nullptr, false);
		if (!data)
			return;
		VGridColumn* column = ioGrid.GetGridView()->GetGridColumn(item.fColumn);
		// The order matters: the column gets the data, the data is resolved against this list box,
		// and then the rows and the view are refreshed, so that they show the new formula.
		column->SetData(data.Get());
		data->Resolve(&ioGrid);
		ioGrid.RefreshRows();
		ioGrid.RefreshView();
	});
}

// A bag as an object: each attribute a property (numbers and booleans as such, the rest as
// texts), each element name an array of its bags as objects.
VRefPtr<VJSONObject> BagAsObject(const VValueBag& inBag)
{
	VRefPtr<VJSONObject> object(new VJSONObject, false);
	// Attributes and element names are counted from 1 in a bag, hence the inclusive upper bounds.
	for (VIndex i = 1; i <= inBag.GetAttributesCount(); ++i) {
		VString name;
		const VValueSingle* value = inBag.GetNthAttribute(i, &name);
		if (!value)
			continue;
		switch (value->GetValueKind()) {
			case VK_BOOLEAN: (void)object->SetProperty(name, VJSONValue(value->GetBoolean())); break;
			case VK_BYTE:
			case VK_WORD:
			case VK_LONG:
			case VK_LONG8:
			// All the number kinds go through a real, so a long of 5 and a real of 5 give the same
			// property value.
			case VK_REAL: (void)object->SetProperty(name, VJSONValue(value->GetReal())); break;
			default: {
				VString text;
				value->GetString(text);
				(void)object->SetPropertyAsString(name, text);
			}
		}
	}
	// An element name gives an array even when it has a single bag, so a reader of the object
	// meets one shape whatever the count. Nested bags are converted by the recursive call, to
	// whatever depth the bag has.
	for (VIndex i = 1; i <= inBag.GetElementNamesCount(); ++i) {
		VString name;
		const VBagArray* elements = inBag.GetNthElementName(i, &name);
		VRefPtr<VJSONArray> array(new VJSONArray, false);
		for (VIndex j = 1; elements && j <= elements->GetCount(); ++j)
			if (const VValueBag* element = elements->GetNth(j))
				array->Push(VJSONValue(BagAsObject(*element).Get()));
		(void)object->SetProperty(name, VJSONValue(array.Get()));
	}
	return object;
}

// 1357: the designated column's cell displayer (its format, font and colours as the column
// keeps them) as an object; null when no column is designated.
void ListBoxColumnDisplayDump(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	// After a parameter error the function leaves without setting a result.
	if (HasPendingLanguageError(ioBlock))
		return;
	const VRefPtr<VJSONObject> dump = designation.First(VRefPtr<VJSONObject>(), [](VFormGrid& inGrid, const VFormObjectRef& inRef) {
		const GridItem item = inGrid.FindDesignatedItem(inRef);
		// Stricter than the formula commands: a header or footer does not stand for its column
		// here and gives null.
		if (item.fKind != 1)
			return VRefPtr<VJSONObject>();
		// The bag lives only inside the lambda; the object built from it is what leaves, and the
		// outer holder keeps that object until the result is set.
		VValueBag bag;
		inGrid.GetGridView()->GetGridColumn(item.fColumn)->GetCellDisplayer().SaveToBag(bag);
		return BagAsObject(bag);
	});
	SetResultObject(ioBlock, dump.Get());
}

// A copy of the designated column with its header's and footer's settings.
void ListBoxColumnCopy(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	ColumnInsertion insertion;
	if (!ReadColumnInsertion(ioBlock, designation, insertion))
		return;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		// The designated column is the model, so it must be a column itself; a header, a footer or
		// the whole list box is passed over without an error.
		if (ioGrid.FindDesignatedItem(inRef).fKind != 1)
			return;
		VRefPtr<VGridData> data;
		if (!MakeInsertedData(ioGrid, insertion.fColumnSource.Get(), data))
			return;
		// InsertColumn gets the reference of the model column, where a plain insertion calls
		// InsertDefaultColumn. The names, variables and data still come from the parameters, since
		// names must stay unique in the form.
		if (ioGrid.InsertColumn(insertion.fPosition, insertion.fColumnName, insertion.fHeaderName, insertion.fFooterName, data.Get(), insertion.fHeaderSource.Get(),
				insertion.fFooterSource.Get(), &inRef))
			AfterColumnsChanged(ioGrid);
	});
}

void ListBoxColumnMove(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t position = GetParamLong(ioBlock, designation.fNext);
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		const GridItem item = ioGrid.FindDesignatedItem(inRef);
		VGridView* view = ioGrid.GetGridView();
		// Only a column itself can be moved. A designated header or footer, or a list box without
		// a view, is left alone.
		if (item.fKind != 1 || !view)
			return;
		// The set of columns stays the same, so the view is refreshed without the synchronization
		// that follows an insertion or a deletion, and only when the move was made.
		if (ioGrid.MoveColumnByRef(position, &inRef))
			ioGrid.RefreshView();
	});
}

void ListBoxColumnsDelete(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t position = GetParamLong(ioBlock, designation.fNext);
	// One column is deleted when no count is given, as the optional read then leaves this value in
	// place.
	int32_t count = 1;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, count);
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef&) {
		VGridView* view = ioGrid.GetGridView();
		// The position is checked for each list box apart, because they may have different numbers
		// of columns; one where it does not fit is skipped and the rest go on.
		if (!view || !view->IsColumnIndexValid(position) || count < 1)
			return;
		int32_t column = 0, row = 0;
		// With position 3 and count 2, a current cell in column 3 or 4 clears the row selection,
		// one in column 5 does not. This has to come before the deletion, while the column numbers
		// still mean the old columns.
		if (ioGrid.GetCurrentCell(column, row) && column >= position && column < position + count)
			ioGrid.DeselectAllRows();
		// The range is counted in the list box as a whole, so no designated item is passed on.
		if (ioGrid.DeleteColumnsByRef(position, count, nullptr))
			AfterColumnsChanged(ioGrid);
	});
}

// Text array: the names of each column, its header and its footer, in that order.
void ListBoxObjectNamesGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, designation.fNext, false), false);
	if (!source)
		return;
	VDataSource_array_link names(source.Get(), &ioBlock);
	// The array is emptied and made a text array before any name is added. It is written back even
	// when no list box is designated, and the caller then gets an empty array.
	if (!names.ResizeChecked(0, lkUnicodeTextArray))
		return;
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef&) {
		// Each column adds three entries, empty names included, so the second column's name,
		// header and footer are the fourth, fifth and sixth. Skipping an empty name would shift
		// all that follows.
		for (const VFormGrid::Column& column : inGrid.GetColumns()) {
			(void)names.AppendString(column.fName);
			(void)names.AppendString(column.fHeaderName);
			(void)names.AppendString(column.fFooterName);
		}
		// First needs a value from the lambda; this one is not used.
		return 0;
	});
	(void)names.Flush();
}

// A new pointer to the data's first array; null without data.
VQzPointer* PointerToData(VGridData* inData)
{
	// Stays null if there is no data, or if the data sets no pointer.
	VQzPointer* pointer = nullptr;
	if (inData)
		inData->GetPointer(pointer);
	return pointer;
}

// A header or footer without a variable has no source and gives a null pointer.
VQzPointer* PointerToSource(VDataSource* inSource) { return inSource ? inSource->MakePointer() : nullptr; }

// Arrays of the columns' names, their headers' names, pointers to the columns' and the
// headers' variables, the columns' visibility, pointers to the four row property arrays (row
// styles, font colours, background colours, meta information), and, when given, the footers'
// names and pointers to their variables. Each array emptied first: OK false when one cannot be.
void ListBoxColumnsDescribe(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	// One kind for each array parameter in the order of the call; the same index selects the array
	// further down, so the two must change together.
	constexpr uBYTE kKinds[] = { lkUnicodeTextArray, lkUnicodeTextArray, lkPointerArray, lkPointerArray, lkBooleanArray, lkPointerArray, lkUnicodeTextArray, lkPointerArray };
	std::vector<std::unique_ptr<VDataSource_array_link>> arrays;
	// Stops at the last parameter given, so the vector holds as many arrays as the call has, eight
	// at most.
	for (int32_t i = 0; i < 8 && designation.fNext + i <= ioBlock.count; ++i) {
		VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, designation.fNext + i, false), false);
		auto array = source ? std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock) : nullptr;
		// A parameter that is no variable, or an array that cannot be emptied and typed, ends the
		// command before any list box is read.
		if (!array || !array->ResizeChecked(0, kKinds[i])) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		arrays.push_back(std::move(array));
	}
	// The lambda below uses arrays 0 to 5 without asking, so a shorter call must stop here. The
	// two footer arrays are optional and tested by size where they are used.
	if (arrays.size() < 6) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// Takes over the reference that PointerToData or PointerToSource hands out and lets it go
	// after the append, so the callers can pass a fresh pointer without keeping it.
	const auto appendPointer = [](VDataSource_array_link& ioArray, VQzPointer* inPointer) {
		VRefPtr<VQzPointer> pointer(inPointer, false);
		(void)ioArray.AppendPointer(pointer.Get());
	};
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef&) {
		const VGridView* view = inGrid.GetGridView();
		// Columns are counted from 1. All the per-column arrays are filled in the same pass, so
		// that one index means the same column in each of them.
		for (int32_t i = 1; view && i <= view->GetColumnCount(); ++i) {
			const VGridColumn* column = view->GetGridColumn(i);
			(void)arrays[0]->AppendString(column->GetName());
			(void)arrays[1]->AppendString(column->GetHeader()->GetName());
			appendPointer(*arrays[2], PointerToData(column->GetData()));
			appendPointer(*arrays[3], PointerToSource(column->GetHeader()->GetVariable()->GetSource()));
			(void)arrays[4]->AppendBoolean(column->GetVisible());
			// A call with seven arrays gets the footers' names without the pointers to their
			// variables.
			if (arrays.size() > 6)
				(void)arrays[6]->AppendString(column->GetFooter()->GetName());
			if (arrays.size() > 7)
				appendPointer(*arrays[7], PointerToSource(column->GetFooter()->GetVariable()->GetSource()));
		}
		// These belong to the list box and not to a column, so the sixth array gets four pointers
		// whatever the number of columns.
		for (size_t style = 0; view && style < 4; ++style)
			appendPointer(*arrays[5], PointerToData(view->GetStyleSources().Get(style)));
		return 0;
	});
	bool written = true;
	// Flush stands on the left of the && on purpose of order: each array is written back even
	// after an earlier one failed. With the operands exchanged, the first failure would keep the
	// rest from being written.
	for (auto& array : arrays)
		written = array->Flush() == 0 && written;
	SetSuccessFlag(ioBlock, written ? 1 : 0);
}

// --- Widths and heights

void ListBoxColumnWidthGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	int32_t minWidth = 0, maxWidth = 0;
	// The lambda fills the two limits by reference; they stay 0 when no column is designated.
	const int32_t width = designation.First(int32_t(0), [&](VFormGrid& inGrid, const VFormObjectRef& inRef) { return ColumnWidthOf(inGrid, inRef, minWidth, maxWidth); });
	SetResultLong(ioBlock, width);
	// Each limit is written only when the call has a variable for it, the minimum first.
	if (designation.fNext <= ioBlock.count)
		SetParamLong(ioBlock, designation.fNext, minWidth);
	if (designation.fNext + 1 <= ioBlock.count)
		SetParamLong(ioBlock, designation.fNext + 1, maxWidth);
}

// The width brought within MIN and MAX (-1: none); the limits kept only when both are given.
void ListBoxColumnWidthSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	int32_t width = GetParamLong(ioBlock, designation.fNext);
	int32_t minWidth = -1, maxWidth = -1;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, minWidth);
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 2, maxWidth);
	// With limits 80 and 200, a width of 50 becomes 80 and one of 250 becomes 200. A single limit
	// still bounds the width of this call, though it is not stored in the column.
	if (minWidth != -1 && width < minWidth)
		width = minWidth;
	if (maxWidth != -1 && width > maxWidth)
		width = maxWidth;
	const bool withLimits = minWidth != -1 && maxWidth != -1;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		VGridView* view = ioGrid.GetGridView();
		if (!view)
			return;
		// One designation can stand for several columns, and each gets the same width.
		for (int32_t column : ioGrid.FindColumns(&inRef)) {
			// A negative minimum is stored as 0, and a maximum below the minimum is raised to it,
			// so the stored pair is in order.
			if (withLimits)
				view->GetGridColumn(column)->SetLimits(std::max(0, minWidth), std::max(minWidth, maxWidth));
			view->SetColumnWidth(column, width, false, false);
		}
		ioGrid.RefreshView();
	});
}

// Heights in pixels for unit 0, in rows otherwise.
int32_t HeaderFooterHeight(const VFormGrid& inGrid, int32_t inWhich, int32_t inUnit)
{
	// A height of 50 pixels with rows of 20 gives 2 rows, the rest dropped. Without a usable row
	// height the pixels are returned whatever the unit, which also avoids a division by zero.
	const int32_t pixels = inWhich == 0 ? inGrid.GetHeaderHeight() : inGrid.GetFooterHeight();
	const VGridView* view = inGrid.GetGridView();
	const int32_t rowHeight = view ? view->GetDefaultRowHeight() : 0;
	return inUnit == 0 || rowHeight <= 0 ? pixels : pixels / rowHeight;
}

// The template argument picks the part: 0 the header, 1 the footer. The table at the end uses
// both, so one body serves two commands.
template <int32_t kWhich>
void ListBoxHeaderFooterHeightGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	int32_t unit = 0;
	(void)GetOptionalParamLong(ioBlock, designation.fNext, unit);
	SetResultLong(ioBlock, designation.First(int32_t(0), [&](VFormGrid& inGrid, const VFormObjectRef&) { return HeaderFooterHeight(inGrid, kWhich, unit); }));
}

// Any unit other than 0 is passed on as 1, in line with the reading command, where every unit but
// 0 means rows.
template <int32_t kWhich>
void ListBoxHeaderFooterHeightSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t height = GetParamLong(ioBlock, designation.fNext);
	int32_t unit = 0;
	(void)GetOptionalParamLong(ioBlock, designation.fNext + 1, unit);
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { return ioGrid.SetHeaderFooterHeight(height, unit == 0 ? 0 : 1, kWhich, &inRef); });
}

// --- Footer calculations: the language's codes by stored calculation (0 none ... 8 count).

constexpr std::array<int32_t, 9> kFooterCalculationCodes = { 1, 4, 6, 3, 2, 9, 7, 8, 5 };

int32_t FooterCalculationCode(int32_t inStored)
{
	// The stored calculation is the index into the table: 8 gives code 5. A value outside 0 to 8
	// gives 1, the code of no calculation.
	return inStored >= 0 && inStored < int32_t(kFooterCalculationCodes.size()) ? kFooterCalculationCodes[size_t(inStored)] : 1;
}

// -1 for a code the language does not have.
int32_t StoredFooterCalculation(int32_t inCode)
{
	// The same table searched the other way, so both directions agree: code 9 is found at index 5
	// and stored as 5.
	const auto* found = std::find(kFooterCalculationCodes.begin(), kFooterCalculationCodes.end(), inCode);
	return found == kFooterCalculationCodes.end() ? -1 : int32_t(found - kFooterCalculationCodes.begin());
}

void ListBoxFooterCalculationGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	// Stays 0 when no footer is designated, which differs from 1, a footer without calculation.
	// With several footers the last one visited gives the answer.
	int32_t code = 0;
	(void)designation.Every([&](VFormGrid& inGrid, const VFormObjectRef& inRef) {
		const GridItem item = inGrid.FindDesignatedItem(inRef);
		if (item.fKind == 3)
			code = FooterCalculationCode(inGrid.GetGridView()->GetGridFooter(item.fColumn)->GetContentKind());
	});
	SetResultLong(ioBlock, code);
}

// A designated footer checks the calculation against its column's and its variable's kinds
// (the last list box's refusal raises 10 or 18); the list box itself gives it to every footer.
void ListBoxFooterCalculationSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t stored = StoredFooterCalculation(GetParamLong(ioBlock, designation.fNext));
	// An unknown code leaves the footers as they are and raises nothing.
	if (stored < 0)
		return;
	int32_t outcome = 0;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) {
		const GridItem item = ioGrid.FindDesignatedItem(inRef);
		VGridView* view = ioGrid.GetGridView();
		if (!view)
			return;
		// Kind 0 is the list box itself: its footers take the calculation without the check, the
		// results are dropped, and a refusal noted for an earlier list box is cleared.
		if (item.fKind == 0) {
			for (int32_t i = 1; i <= view->GetColumnCount(); ++i)
				(void)view->GetGridFooter(i)->SetFooterContent(stored, false);
			outcome = 0;
		} else if (item.fKind == 3) {
			// A refusal is kept as a number and not raised here, so the remaining list boxes are
			// still handled.
			outcome = view->GetGridFooter(item.fColumn)->SetFooterContent(stored, true);
		}
		ioGrid.RefreshView();
	});
	// Raised once, after the loop. Outcomes other than 1 and 2 raise nothing.
	if (outcome == 1)
		RaiseCommandError(10, ioBlock);
	else if (outcome == 2)
		RaiseCommandError(18, ioBlock);
}

// --- Locked and fixed columns: the last list box's count answers.

void SetLockedColumnsOf(VGridView& ioView, int32_t inCount) { ioView.SetLockedColumns(inCount, false); }
// These two wrappers give both setters one signature, so that a single template can take either as
// its argument.
void SetFixedColumnsOf(VGridView& ioView, int32_t inCount) { ioView.SetFixedColumns(inCount); }

template <void (*kSet)(VGridView&, int32_t)>
void ListBoxColumnCountSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t count = GetParamLong(ioBlock, designation.fNext);
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef&) {
		if (VGridView* view = ioGrid.GetGridView()) {
			kSet(*view, count);
			ioGrid.RefreshView();
		}
	});
	// Success is set even when no list box was designated or none had a view.
	SetSuccessFlag(ioBlock, 1);
}

// The getter is a template argument, a member function of the view, so locked and fixed columns
// share this body. The result is 0 when no list box has a view.
template <int32_t (VGridView::*kGet)() const>
void ListBoxColumnCountGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	int32_t count = 0;
	(void)designation.Every([&](VFormGrid& inGrid, const VFormObjectRef&) {
		if (const VGridView* view = inGrid.GetGridView())
			count = (view->*kGet)();
	});
	SetResultLong(ioBlock, count);
}

// --- Grid lines

void ListBoxGridShow(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const bool horizontal = GetParamBoolean(ioBlock, designation.fNext);
	const bool vertical = GetParamBoolean(ioBlock, designation.fNext + 1);
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef& inRef) { ioGrid.SetGridLines(horizontal, vertical, &inRef); });
}

void ListBoxGridGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	// Both variables are written even when no list box is found, and then say false.
	std::pair<bool, bool> shown{ false, false };
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef&) {
		shown = { inGrid.ShowsHorizontalLines(), inGrid.ShowsVerticalLines() };
		return 0;
	});
	SetParamBoolean(ioBlock, designation.fNext, shown.first);
	SetParamBoolean(ioBlock, designation.fNext + 1, shown.second);
}

// A negative colour is a special colour code, kept as it is; any other an RGB colour, opaque.
VGridDynamicColor GridLineColor(int32_t inValue)
{
	// The sign decides: -3 stays the code -3, while 0x00FF0000 goes through FromRGBColor.
	return inValue < 0 ? VGridDynamicColor(sLONG(inValue)) : VGridDynamicColor(VColor::FromRGBColor(uint32_t(inValue)));
}

// The reverse of GridLineColor: a symbolic colour gives its code back, so that a negative value
// set can be read again; otherwise the colour the list box reports is used.
int32_t GridLineColorValue(const VGridDynamicColor& inColor, int32_t inRGB) { return inColor.IsSymbolic() ? int32_t(inColor.GetCode()) : inRGB; }

void ListBoxGridColorSet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	const int32_t color = GetParamLong(ioBlock, designation.fNext);
	const bool horizontal = GetParamBoolean(ioBlock, designation.fNext + 1);
	const bool vertical = GetParamBoolean(ioBlock, designation.fNext + 2);
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef&) {
		VGridView* view = ioGrid.GetGridView();
		if (!view)
			return;
		// The flags choose which lines take the colour, not which are shown; with both false the
		// colours stay as they were.
		if (horizontal)
			view->SetHorizontalGridColor(GridLineColor(color));
		if (vertical)
			view->SetVerticalGridColor(GridLineColor(color));
		ioGrid.RefreshView();
	});
}

void ListBoxGridColorsGet(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	// Black, 0, is also what the caller reads when there is no list box or no view.
	std::pair<int32_t, int32_t> colors{ 0, 0 };
	(void)designation.First(0, [&](VFormGrid& inGrid, const VFormObjectRef&) {
		const VGridView* view = inGrid.GetGridView();
		if (view)
			colors = { GridLineColorValue(view->GetHorizontalLineColor(), inGrid.GetHorizontalLineColor()), GridLineColorValue(view->GetVerticalLineColor(), inGrid.GetVerticalLineColor()) };
		return 0;
	});
	SetParamLong(ioBlock, designation.fNext, colors.first);
	SetParamLong(ioBlock, designation.fNext + 1, colors.second);
}

// --- Sorting: column numbers, each followed by > (ascending) or < (descending); a column
// without a marker after it takes no direction.

constexpr uint8_t kMarkerDescending = 4;
constexpr uint8_t kMarkerAscending = 5;

void ListBoxColumnsSort(CommandCallBlock& ioBlock)
{
	const ListBoxDesignation designation = ReadListBoxDesignation(ioBlock);
	std::vector<GridSortKey> keys;
	// The loop has no step of its own, because a key takes one parameter or two. The parameters 2,
	// >, 5 give the keys column 2 with direction 1 and column 5 with direction 0.
	for (int32_t next = designation.fNext; next <= ioBlock.count;) {
		GridSortKey key{ GetParamLong(ioBlock, next++), 0 };
		uint8_t marker = 0;
		// The marker's parameter is consumed only when it is an operator; otherwise it stays to be
		// read as the next column number. An operator other than the two known ones is consumed
		// and leaves the direction 0.
		if (next <= ioBlock.count && GetParamOperatorToken(ioBlock, next, &marker)) {
			key.fDirection = marker == kMarkerAscending ? 1 : marker == kMarkerDescending ? 2 : 0;
			++next;
		}
		keys.push_back(key);
	}
	if (keys.empty() || HasPendingLanguageError(ioBlock))
		return;
	(void)designation.Every([&](VFormGrid& ioGrid, const VFormObjectRef&) {
		if (ioGrid.SortByColumns(keys))
			return;
		// When the sort was not made, the header of the first key is set back to no indicator. The
		// number comes straight from the call, so it is checked before the header is fetched.
		if (VGridView* view = ioGrid.GetGridView(); view && view->IsColumnIndexValid(keys.front().fColumn))
			view->GetGridHeader(keys.front().fColumn)->SetSortIndicator(0);
	});
}

} // namespace

const CommandRow kListBoxColumnRows[] = {
	{ 829, &ListBoxColumnInsert, 0 },
	{ 830, &ListBoxColumnsDelete, 0 },
	{ 831, &ListBoxColumnCount, 0 },
	{ 832, &ListBoxColumnsDescribe, 0 },
	{ 833, &ListBoxColumnWidthSet, 0 },
	{ 834, &ListBoxColumnWidthGet, 0 },
	{ 841, &ListBoxGridShow, 0 },
	{ 842, &ListBoxGridColorSet, 0 },
	{ 916, &ListBoxColumnsSort, 0 },
	{ 970, &ListBoxFormulaColumnInsert, 0 },
	{ 1140, &ListBoxFooterCalculationSet, 0 },
	{ 1143, &ListBoxHeaderFooterHeightSet<0>, 0 },
	{ 1144, &ListBoxHeaderFooterHeightGet<0>, 0 },
	{ 1145, &ListBoxHeaderFooterHeightSet<1>, 0 },
	{ 1146, &ListBoxHeaderFooterHeightGet<1>, 0 },
	{ 1150, &ListBoxFooterCalculationGet, 0 },
	{ 1151, &ListBoxColumnCountSet<&SetLockedColumnsOf>, 0 },
	{ 1152, &ListBoxColumnCountGet<&VGridView::GetLockedColumnCount>, 0 },
	{ 1153, &ListBoxColumnCountSet<&SetFixedColumnsOf>, 0 },
	{ 1154, &ListBoxColumnCountGet<&VGridView::GetFixedColumnCount>, 0 },
	{ 1199, &ListBoxGridGet, 0 },
	{ 1200, &ListBoxGridColorsGet, 0 },
	{ 1202, &ListBoxColumnFormulaGet, 0 },
	{ 1203, &ListBoxColumnFormulaSet, 0 },
	{ 1273, &ListBoxColumnCopy, 0 },
	{ 1274, &ListBoxColumnMove, 0 },
	{ 1302, &ListBoxObjectNamesGet, 0 },
	{ 1357, &ListBoxColumnDisplayDump, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ListBoxColumnCommands, kListBoxColumnRows);
