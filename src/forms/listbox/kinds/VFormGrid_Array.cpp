/*
 * Keeps a list box and the language arrays behind it in step, in both directions. Construction
 * creates the selection array data and may join a link group; FinishLoading then binds the arrays,
 * and SynchronizeRowCount takes the shortest column's count, sizes the selection, row control and
 * style arrays to it and hands it to the grid view. Selection changes on screen go back through
 * DoSelectionChanged, which marks them as already seen. Linked list boxes pass on clicks, clearing
 * and scrolling at once, while count and height changes only set fLinkSyncPending, which Idle
 * turns into an alignment of the group.
 */
#include "forms/listbox/kinds/VFormGrid_Array.h"

#include "forms/context/VFOLinkManager.h"
#include "forms/context/VFormContext.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridHierarchy.h"
#include "forms/listbox/model/VGridModel.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_variable.h"
#include "values/LanguageValue.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace ulmo;

namespace {

// The slots below this one hold row styles, so a loop with < covers the styles alone and one with
// <= takes in the row control array too.
constexpr size_t kRowControlStyle = 4; // the view's "extra_properties" source

// Null when the record, its parts or the bag is absent, so callers test the result before looking
// up an element.
const VValueBag* ArrayKindBag(const ObjectDescriptionRecord* inRecord) { return inRecord && inRecord->fParts ? inRecord->fParts->fBag.Get() : nullptr; }

// The name's trailing decimal digits cut off.
VString NameStem(const VString& inTemplate)
{
	std::u16string text(inTemplate.View());
	// "Column1" gives "Column" and "Column12" gives "Column" too; a name made of digits alone
	// gives an empty stem.
	while (!text.empty() && text.back() >= u'0' && text.back() <= u'9')
		text.pop_back();
	return VString(text);
}

// The array's size; -1 when there is no array behind the source.
int32_t ArraySizeOf(VDataSource* inSource)
{
	if (!inSource)
		return -1;
	VDataSource_array array(inSource);
	// An empty array answers 0, which callers must keep apart from -1: the first can be resized,
	// the second is left alone.
	return array.IsArray() ? array.GetArraySize() : -1;
}

} // namespace

// The selection array data is made here but gets its boolean kind only in FinishLoading. fLinkKey
// stays -1 unless the group is really joined, and the other methods read -1 as not linked.
VFormGrid_Array::VFormGrid_Array(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption& inOption)
	: VFormGrid_Rows(inContext, inDescription, inPage, inSource)
{
	const VValueBag* root = ArrayKindBag(GetRecord());
	VString name;
	if (const VValueBag* variable = root ? root->GetUniqueElement("variable") : nullptr)
		(void)variable->GetString("name", name);
	VString bare;
	// Without a stored name the scope is unknown and the bare name empty, so the selection array
	// data is still made, just unnamed.
	const GridVariableScope scope = name.IsEmpty() ? kGridUnknownScope : ParseVariableName(name, bare);
	fSelectionData = MakeArrayData(bare, scope);
	if (const VValueBag* arrays = root ? root->GetUniqueElement("arrays") : nullptr)
		fSelectWithElement0 = arrays->GetBoolOrDefault("select_with_elem0", false);
	if (inOption.fLinked && inOption.fLinkKey != -1 && inContext) {
		fLinkKey = inOption.fLinkKey;
		inContext->GetLinkManager(fLinkKey)->AddMember(this);
	}
}

VFormGrid_Array::~VFormGrid_Array()
{
	// The group holds plain pointers to its members, so the list box must leave it before it goes
	// away. The manager is looked up again by key and may be gone already.
	if (fLinkKey != -1 && fContext)
		if (VFOLinkManager* manager = fContext->FindLinkManager(fLinkKey))
			manager->RemoveMember(this);
	if (fSelectionData)
		fSelectionData->Release();
}

VFOLinkManager* VFormGrid_Array::GetLinkGroup() const { return fLinkKey != -1 && fContext ? fContext->FindLinkManager(fLinkKey) : nullptr; }

// In a link group the modifier and the two flags play no part: the row ends up selected alone. A
// row that cannot be selected stops the click before any member is touched.
bool VFormGrid_Array::ClickRow(int32_t inRow, int32_t inModifier, bool inNotify, bool inShownOnly)
{
	VFOLinkManager* link = GetLinkGroup();
	if (!link)
		return VFormGrid_Rows::ClickRow(inRow, inModifier, inNotify, inShownOnly);
	if (!IsRowSelectable(inRow))
		return false;
	// Worked out before the row is forwarded, because forwarding alters the selection it looks at.
	// With row 3 alone selected, a click on 3 answers false; with rows 2 and 3 selected it answers
	// true.
	const bool changed = !(CountSelectedRows() == 1 && IsRowSelected(inRow));
	link->ForwardRowToMembers(inRow);
	SetCurrentRowNumbers(inRow);
	// The row is every member's current row: its element the current one of their arrays.
	for (VFormObject* member : link->GetMembers())
		if (auto* grid = dynamic_cast<VFormGrid_Array*>(member))
			grid->SetCurrentRow(inRow, false);
	return changed;
}

void VFormGrid_Array::ClearSelection(bool inNotify)
{
	// Row 0 would select every row of the group: each member clears its own selection.
	VFOLinkManager* link = GetLinkGroup();
	if (!link) {
		VFormGrid_Rows::ClearSelection(inNotify);
		return;
	}
	// The base class's version is named explicitly: the virtual call would come back here for each
	// member and go round the group without end.
	for (VFormObject* member : link->GetMembers())
		if (auto* grid = dynamic_cast<VFormGrid_Array*>(member))
			grid->VFormGrid_Rows::ClearSelection(inNotify);
}

bool VFormGrid_Array::RevealCell(int32_t inRow, bool inToTop, int32_t inRedrawMode)
{
	VFOLinkManager* link = GetLinkGroup();
	if (!link)
		return VFormGrid_Rows::RevealCell(inRow, inToTop, inRedrawMode);
	bool scrolled = false;
	for (VFormObject* member : link->GetMembers())
		if (auto* grid = dynamic_cast<VFormGrid_Array*>(member)) {
			// A member whose refresh pass has not run yet takes its rows first (what code
			// appended before asking for the row), else the group's aligning would take its
			// unscrolled position for all.
			if (grid != this && grid->IsActivated() && inRow > grid->GetRowCount()) {
				bool redrawn = false;
				(void)grid->SynchronizeWithData(redrawn, 0);
			}
			// The call stands left of the || so that it runs for each member; the other way round,
			// the first member that scrolled would keep the later ones from revealing the row.
			scrolled = grid->VFormGrid_Rows::RevealCell(inRow, inToTop, inRedrawMode) || scrolled;
		}
	return scrolled;
}

int32_t VFormGrid_Array::FrameMessage(int32_t inMessage, int32_t inData)
{
	// The group is looked up only for the scroll messages, a range that relies on their constants
	// being consecutive. Any other message, or a list box without a group, takes the base class's
	// path.
	VFOLinkManager* link = inMessage >= kGridMessageScrollStepsAcross && inMessage <= kGridMessageScrollPixelsDown ? GetLinkGroup() : nullptr;
	if (!link)
		return VFormGrid_Rows::FrameMessage(inMessage, inData);
	for (VFormObject* member : link->GetMembers())
		if (auto* grid = dynamic_cast<VFormGrid_Array*>(member))
			(void)grid->ScrollByMessage(inMessage, inData);
	return kGridAnswerHandled;
}

int32_t VFormGrid_Array::RowsHeightChanged()
{
	// Only a flag is set, so several height changes between two idle times cost one alignment of
	// the group.
	if (GetLinkGroup())
		fLinkSyncPending = true;
	return kGridAnswerHandled;
}

void VFormGrid_Array::SetCurrentRow(int32_t inRow, bool)
{
	// Row 0 and below stand for no row and lead to no change. A break row has no data row of its
	// own, so the hierarchy is asked next: if its group starts at data row 5, element 5 becomes
	// current.
	int32_t dataRow = inRow > 0 ? DisplayRowToDataRow(inRow) : 0;
	if (const VGridHierarchyNode* node = dataRow < 1 && fHierarchy ? fHierarchy->GetBreakNode(inRow) : nullptr)
		dataRow = node->fFirstDataRow;
	const VGridView* view = GetGridView();
	if (dataRow < 1 || !view)
		return;
	// The cast gives null for an empty slot or for data that is no array, so the loops below can
	// pass whatever they find.
	const auto setCurrent = [dataRow](VGridData* inData) {
		if (auto* arrays = dynamic_cast<VGridDataArray*>(inData))
			arrays->SetCurrentElementsSeen(dataRow);
	};
	setCurrent(fSelectionData);
	// The <= takes in the row control array, which follows the current row like the style arrays.
	for (size_t kind = 0; kind <= kRowControlStyle; ++kind)
		setCurrent(view->GetStyleSources().Get(kind));
	for (int32_t i = 1; i <= view->GetColumnCount(); ++i) {
		const VGridColumn* column = view->GetGridColumn(i);
		setCurrent(column->GetData());
		for (size_t kind = 0; kind < VGridStyleSources::kColumnCount; ++kind)
			setCurrent(column->GetStyleSources().Get(kind));
	}
}

// Arrays already at the data row are skipped, so they get no needless write.
void VFormGrid_Array::SetArraysCurrentElement(int32_t inDataRow)
{
	const VGridView* view = GetGridView();
	for (int32_t i = 1; view && i <= view->GetColumnCount(); ++i)
		if (auto* arrays = dynamic_cast<VGridDataArray*>(view->GetGridColumn(i)->GetData()); arrays && arrays->GetCurrentElement() != inDataRow)
			(void)arrays->SetCurrentElements(inDataRow, false);
}

bool VFormGrid_Array::MouseWheel(double inDeltaX, double inDeltaY, bool inSmooth)
{
	// This list box scrolls first and its resulting position is what the others receive, so they
	// take the same place rather than adding the same wheel step to different positions. A wheel
	// turn that moves nothing is not forwarded.
	const bool moved = VFormGrid_Rows::MouseWheel(inDeltaX, inDeltaY, inSmooth);
	if (VFOLinkManager* link = moved ? GetLinkGroup() : nullptr)
		link->ForwardViewToMembers(-1, int32_t(std::lround(GetScrollY())), 1);
	return moved;
}

void VFormGrid_Array::SetListBoxVariable(VDataSource* inVariable)
{
	VFormGrid_Rows::SetListBoxVariable(inVariable);
	if (fSelectionData)
		fSelectionData->SetDataSource(inVariable, 0);
}

VGridData* VFormGrid_Array::GetRowControlData() const
{
	const VGridView* grid = GetGridView();
	return grid ? grid->GetStyleSources().Get(kRowControlStyle) : nullptr;
}

void VFormGrid_Array::SetHiddenRows(VDataSource* inSource)
{
	VGridView* grid = GetGridView();
	// A source that holds no array leaves the present row control array in place.
	if (!grid || !inSource || !IsArrayKind(VDataSource_array(inSource).GetValueKind(nullptr)))
		return;
	VRefPtr<VGridDataArray> rows(new VGridDataArray(inSource), false);
	grid->GetStyleSources().Set(kRowControlStyle, rows.Get());
	(void)SynchronizeRowCount();
	// Visibility comes after the count, because the synchronizing step resizes the new array to
	// the rows and its elements are then read to hide them.
	ApplyRowVisibility();
}

void VFormGrid_Array::FinishLoading()
{
	VGridView* grid = GetGridView();
	// Without a grid view the list box stays unloaded, so a later call can still do the work;
	// after a full pass further calls do nothing.
	if (fLoaded || !grid)
		return;
	fLoaded = true;
	if (!grid->IsFinalized())
		grid->FinalizeInit();
	if (fSelectionData)
		fSelectionData->ResolveAs(this, lkBooleanArray);
	static const VString kColumnTemplate("Column1"), kHeaderTemplate("Header1"), kFooterTemplate("Footer1");
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		VString name = column->GetName();
		MakeUniqueObjectName(name, kColumnTemplate);
		// Each name is stored before the next is sought, so that the search finds it taken: two
		// unnamed columns become Column1 and Column2, not Column1 twice.
		column->SetName(name);
		name = column->GetHeader()->GetName();
		MakeUniqueObjectName(name, kHeaderTemplate);
		column->GetHeader()->SetName(name);
		name = column->GetFooter()->GetName();
		MakeUniqueObjectName(name, kFooterTemplate);
		column->GetFooter()->SetName(name);
		// A column without a source shows an array of its own.
		if (!column->GetData())
			if (VGridDataArray* data = MakeColumnData(nullptr)) {
				column->SetData(data);
				// The column keeps its own reference, so the one MakeColumnData handed over is
				// given up here.
				data->Release();
			}
		for (size_t style = 0; style < VGridStyleSources::kColumnCount; ++style)
			if (auto* styleData = dynamic_cast<VGridDataArray*>(column->GetStyleSources().Get(style)))
				styleData->ResolveAs(this, lkLongArray);
	}
	// A long integer row control array (bit 0 hides a row) keeps its kind.
	if (auto* control = dynamic_cast<VGridDataArray*>(GetRowControlData())) {
		// Resolved first without imposing a kind, so that the array's real kind can be read;
		// ResolveAs straight away would ask for booleans even from a long integer array.
		control->Resolve(this);
		VDataSource* source = control->GetDataSource(0);
		if (!source || ArraySizeOf(source) < 0 || VDataSource_array(source).GetValueKind(nullptr) != lkLongArray)
			control->ResolveAs(this, lkBooleanArray);
	}
	// The row control slot is left out, as its kind was settled just above and must not be turned
	// into long integers.
	for (size_t style = 0; style < kRowControlStyle; ++style)
		if (auto* styleData = dynamic_cast<VGridDataArray*>(grid->GetStyleSources().Get(style)))
			styleData->ResolveAs(this, lkLongArray);
	// The row heights array: one height per row, 0 for the default.
	VGridRowsHeights& heights = grid->GetRowsHeights();
	if (const VValueBag* root = ArrayKindBag(GetRecord())) {
		heights.LoadFromBag(*root);
		VGridData* data = MakeGridDataFromBag(StPackedDictionaryKey("rows_heights_array"), *root);
		if (auto* array = dynamic_cast<VGridDataArray*>(data)) {
			array->ResolveAs(this, lkLongArray);
			GetModel().SetHeightsArray(array);
		}
		// The local reference is dropped whether or not the bag's data turned out to be an array.
		ReleaseRefCountable(&data);
	}
}

// The caller owns the returned reference and must release it once the column has taken the data.
VGridDataArray* VFormGrid_Array::MakeColumnData(VDataSource* inSource) const
{
	if (!inSource) {
		VGridDataArray* data = MakeArrayData(VString(), kGridUnknownScope);
		data->SetDeclaredType(0);
		data->Resolve(this);
		return data;
	}
	if (!dynamic_cast<VDataSource_variable*>(inSource))
		return nullptr;
	VGridDataArray* data = MakeArrayDataFromSource(inSource);
	data->SetDeclaredType(1);
	data->Resolve(this);
	// An array with no elements is accepted; only a value that is no array at all is turned down,
	// and its data released.
	if (ArraySizeOf(data->GetDataSource(0)) >= 0)
		return data;
	data->Release();
	return nullptr;
}

int32_t VFormGrid_Array::GetMinColumnRowCount() const
{
	const VGridView* grid = GetGridView();
	if (!grid || grid->GetColumnCount() == 0)
		return 0;
	// Starts at the largest value so that the first column sets the count; it cannot be returned
	// itself, since there is at least one column here.
	int32_t count = INT32_MAX;
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		const auto* data = dynamic_cast<const VGridDataArray*>(grid->GetGridColumn(i)->GetData());
		// Arrays of 5, 3 and 8 elements give 3. A column without array data gives 0 and so leaves
		// the list box without rows.
		count = std::min(count, data && data->GetLevelCount() > 0 ? std::max(0, data->GetElementCount(false)) : 0);
	}
	return count;
}

int32_t VFormGrid_Array::GetDataRowCount() const
{
	const int32_t selected = fSelectionData && fSelectionData->GetLevelCount() > 0 ? std::max(0, ArraySizeOf(fSelectionData->GetDataSource(0))) : 0;
	// An empty selection array counts like a missing one, so the grid view's own count stands in.
	return selected != 0 ? selected : GetRowCount();
}

// The result is borrowed: the style sources hold the reference. Callers that must not create an
// array check the slot before calling, as SynchronizeRowCount does.
VGridDataArray* VFormGrid_Array::EnsureRowStyleArray(VGridStyleSources& ioSources, size_t inKind, int32_t inCount)
{
	auto* data = dynamic_cast<VGridDataArray*>(ioSources.Get(inKind));
	const bool made = !data;
	if (made) {
		VGridDataArray* array = MakeArrayData(VString(), kGridUnknownScope);
		array->ResolveAs(this, lkLongArray);
		ioSources.Set(inKind, array);
		// The sources keep a reference of their own, so the local one goes and the data is fetched
		// again from the slot.
		array->Release();
		data = dynamic_cast<VGridDataArray*>(ioSources.Get(inKind));
	}
	VDataSource* source = data ? data->GetDataSource(0) : nullptr;
	// A source bound to something that is no array is left alone.
	const int32_t size = made ? std::max(ArraySizeOf(source), 0) : ArraySizeOf(source);
	if (!source || size < 0 || size == inCount)
		return data;
	VDataSource_array array(source);
	if (array.Resize(inCount) != 0)
		return data;
	// Only added elements are written: growing from 3 to 5 fills elements 4 and 5, and shrinking
	// writes none, so styles already set survive.
	for (int32_t i = size + 1; i <= inCount; ++i)
		(void)array.SetElementLong(i, kGridNoStyle);
	(void)array.Flush();
	data->NotifyDataChanged();
	return data;
}

void VFormGrid_Array::ColumnsInserted(int32_t inFirst, int32_t inCount)
{
	// The cached automatic heights are kept by column position; without this shift the columns
	// after the insertion would read their neighbours' heights.
	if (VGridRowsHeights* heights = GetModel().GetRowsHeights())
		heights->GetAutomaticCache().InsertColumns(inFirst, inCount);
}

void VFormGrid_Array::ColumnsDeleted(int32_t inFirst, int32_t inCount)
{
	if (VGridRowsHeights* heights = GetModel().GetRowsHeights())
		heights->GetAutomaticCache().RemoveColumns(inFirst, inCount);
}

// The arrays are resized first, then the rows or the hierarchy are built, and the layout and
// scroll position follow last, since each step uses the result of the one before.
bool VFormGrid_Array::SynchronizeRowCount()
{
	// Without a language no code fills the arrays: the count stays what the links gave.
	if (!GetGridView() || !fContext || !fContext->GetLanguageContext())
		return false;
	const int32_t count = GetLinkedRowCount();
	if (fSelectionData) {
		VDataSource* source = fSelectionData->GetDataSource(0);
		const int32_t size = ArraySizeOf(source);
		if (size >= 0 && size != count) {
			// Rows added or taken away change no row's selection: when code did not change
			// the array meanwhile, the refresh pass need not read it again after this write.
			VGridVariable* variable = fSelectionData->GetLevelVariable(0);
			// Must be read before the array is written, because the write itself makes the
			// variable look changed. When it was not current, the change is left standing so that
			// the refresh pass still reads what code did.
			const bool readSince = variable && variable->IsCurrent();
			VDataSource_array array(source);
			if (array.Resize(count, lkBooleanArray, 0, false) == 0) {
				for (int32_t i = std::max(size, 0) + 1; i <= count; ++i)
					(void)array.SetElementBoolean(i, false);
				(void)array.Flush();
				fSelectionData->NotifyDataChanged();
				if (readSince)
					(void)variable->HasChanged();
			}
		}
	}
	if (auto* control = dynamic_cast<VGridDataArray*>(GetRowControlData())) {
		VDataSource* source = control->GetDataSource(0);
		const int32_t size = ArraySizeOf(source);
		if (size >= 0 && size != count) {
			VDataSource_array array(source);
			// New elements are written in the array's own kind; false and 0 both leave the added
			// row visible.
			const bool booleans = array.GetValueKind(nullptr) == lkBooleanArray;
			if (array.Resize(count) == 0) {
				for (int32_t i = size + 1; i <= count; ++i)
					(void)(booleans ? array.SetElementBoolean(i, false) : array.SetElementLong(i, 0));
				(void)array.Flush();
				control->NotifyDataChanged();
			}
		}
	}
	// Row-style arrays follow too, their new rows without a style.
	VGridView* view = GetGridView();
	// Empty slots are passed over, otherwise the call would create a style array nobody asked for.
	for (size_t kind = 0; kind < kRowControlStyle; ++kind)
		if (view->GetStyleSources().Get(kind))
			(void)EnsureRowStyleArray(view->GetStyleSources(), kind, count);
	for (int32_t i = 1; i <= view->GetColumnCount(); ++i)
		for (size_t kind = 0; kind < VGridStyleSources::kColumnCount; ++kind)
			if (view->GetGridColumn(i)->GetStyleSources().Get(kind))
				(void)EnsureRowStyleArray(view->GetGridColumn(i)->GetStyleSources(), kind, count);
	// In the hierarchical display the grid view also counts break rows: 10 data rows in 3 groups
	// may show 13 rows, so only the last synchronized count is a fair comparison there.
	const bool changed = count != fSyncedRowCount || (!fHierarchy && count != GetRowCount());
	VGridView* grid = GetGridView();
	if (IsHierarchicalDisplay())
		RebuildHierarchy(count);
	else {
		// Leaving the hierarchical display drops the break rows, so that display rows and data
		// rows are the same again.
		fHierarchy.reset();
		if (count != GetRowCount())
			SetRowCount(count);
		grid->GetRowsHeights().SetRowCount(count);
	}
	grid->RowLayoutChanged();
	// The scroll limit depends on the new layout, so this must follow RowLayoutChanged; with fewer
	// rows the old position could lie past the end.
	KeepScrollWithinRows();
	// Stored only after the comparison above, which needs the previous count.
	fSyncedRowCount = count;
	// The group takes the new count's heights and position at the next idle time.
	if (changed && GetLinkGroup())
		fLinkSyncPending = true;
	return changed;
}

// With 10 rows here and 7 in another loaded member, the answer is 7, so that a row number exists
// in both. Members still loading are skipped: their columns may have no arrays yet, and counting
// them would give 0.
int32_t VFormGrid_Array::GetLinkedRowCount() const
{
	int32_t count = GetMinColumnRowCount();
	if (const VFOLinkManager* link = GetLinkGroup())
		for (VFormObject* member : link->GetMembers())
			if (auto* grid = dynamic_cast<const VFormGrid_Array*>(member); grid && grid != this && grid->IsLoadingFinished())
				count = std::min(count, grid->GetMinColumnRowCount());
	return count;
}

void VFormGrid_Array::Idle()
{
	VFormGrid_Rows::Idle();
	// The flag is cleared before the group is aligned, so a request raised during the alignment is
	// kept for the next idle time.
	if (!std::exchange(fLinkSyncPending, false))
		return;
	if (VFOLinkManager* link = GetLinkGroup())
		link->SyncLinkedListBoxes();
}

// Writes the list box's selection into its array for the changed display rows, from inFirst to
// inLast, both included.
void VFormGrid_Array::DoSelectionChanged(int32_t inFirst, int32_t inLast)
{
	if (!fSelectionData)
		return;
	VDataSource* source = fSelectionData->GetDataSource(0);
	const int32_t size = ArraySizeOf(source);
	if (size <= 0)
		return;
	VDataSource_array array(source);
	if (array.GetValueKind(nullptr) != lkBooleanArray)
		return;
	// Display rows: a data row's element, a break row's group.
	const std::vector<bool>& selected = GetSelectedRows();
	// The range is cut to the rows that exist, as row N is read from position N - 1 of the
	// selection.
	const int32_t last = std::min(inLast, int32_t(selected.size()));
	for (int32_t row = std::max(inFirst, 1); row <= last; ++row) {
		if (VGridHierarchyNode* node = fHierarchy ? fHierarchy->GetBreakNode(row) : nullptr) {
			// A break row has no array element; its state is kept in the hierarchy node instead.
			node->fSelected = selected[size_t(row - 1)];
			continue;
		}
		// The selection array may be shorter than the rows shown, so a data row past its end is
		// left unwritten.
		if (const int32_t data = DisplayRowToDataRow(row); data >= 1 && data <= size)
			(void)array.SetElementBoolean(data, selected[size_t(row - 1)]);
	}
	(void)array.Flush();
	// The refresh pass takes only what code changes afterwards.
	(void)fSelectionData->HasVariableChanged();
}

void VFormGrid_Array::GetDescriptionJSON(VJSONObject& ioJSON) const
{
	VFormGrid_Rows::GetDescriptionJSON(ioJSON);
	ioJSON.SetPropertyAsString(VString("listboxType"), VString("array"));
	VString name;
	if (fSelectionData)
		fSelectionData->GetDataName(name);
	ioJSON.SetPropertyAsString(VString("dataSource"), name);
	VString control;
	if (auto* data = dynamic_cast<const VGridDataArray*>(GetRowControlData()))
		data->GetLevelNameWithoutPrefix(control, 0);
	ioJSON.SetPropertyAsString(VString("rowControlSource"), control);
	const VGridView* grid = GetGridView();
	if (!grid)
		return;
	const VGridRowsHeights& heights = grid->GetRowsHeights();
	// Writes the number in the unit it was stored in: 20 pixels give "20px" and 2 lines give
	// "2em".
	const auto limit = [&](const char* inName, int32_t inPixels, int32_t inLines, bool inLinesStored) {
		VString text;
		text.AppendLong(inLinesStored ? inLines : inPixels);
		text += VString(inLinesStored ? "em" : "px");
		ioJSON.SetPropertyAsString(VString(inName), text);
	};
	limit("rowHeightAutoMin", heights.GetAutomaticMinimum(kGridUnitPixels), heights.GetAutomaticMinimum(kGridUnitLines), heights.GetAutomaticMinimumUnit() == kGridUnitLines);
	limit("rowHeightAutoMax", heights.GetAutomaticMaximum(kGridUnitPixels), heights.GetAutomaticMaximum(kGridUnitLines), heights.GetAutomaticMaximumUnit() == kGridUnitLines);
	VString source;
	if (const VGridDataArray* array = heights.GetHeightsArray())
		array->GetLevelNameWithoutPrefix(source, 0);
	ioJSON.SetPropertyAsString(VString("rowHeightSource"), source);
}

void VFormGrid_Array::MakeUniqueObjectName(VString& ioName, const VString& inTemplate) const
{
	if (!ioName.IsEmpty())
		return;
	const VString stem = NameStem(inTemplate);
	// Ends only at a free number: with Column1 and Column2 taken, the template "Column1" gives
	// "Column3". The template's own number is not used as a start, so gaps are filled from 1.
	for (int32_t number = 1;; ++number) {
		VString name = stem;
		name.AppendLong(number);
		if (!IsItemNameTaken(name)) {
			ioName = name;
			return;
		}
	}
}
