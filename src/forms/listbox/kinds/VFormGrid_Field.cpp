/*
 * Runs a list box whose rows come from a table's current selection, a named selection or a
 * collection. Each operation builds a short-lived selection context for the present source, and
 * from it a set context holding the highlight. Setters and sorts mostly just mark state as out of
 * date; SynchronizeWithData then compares stamps and counts, reloads a window of rows and their
 * highlight flags, recomputes footers and asks for a redraw. Painting uses that window and skips
 * rows outside it. Public row numbers start at 1, while the caches and contexts count from 0.
 */
#include "forms/listbox/kinds/VFormGrid_Field.h"

#include "forms/context/VFormContext.h"
#include "forms/entry/RecordMessages.h"
#include "forms/entry/saisierec.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/kinds/VGridDataCache.h"
#include "forms/listbox/kinds/VGridSelectionContext.h"
#include "forms/listbox/kinds/VGridSetCache.h"
#include "forms/listbox/kinds/VGridSetContext.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/lists/VFormListContext.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "database/access/NamedSets.h"
#include "database/access/StructureAccess.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "database/access/VSortLines.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "values/tokens/TokenFormat.h"
#include "language/datasources/VDataSource.h"
#include "platform/base/VJSONArray.h"
#include "widgets/painters/VQzColor.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzErrors.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

#include <algorithm>
#include <iterator>
#include <utility>

using namespace ulmo;

namespace {

// The row made current by a click or a sort: loaded with its related one records, as a list
// form's row is.
constexpr sLONG kCurrentRowLoadMode = 2;
// A record saved after one of its cells was written: as an entry saves it.
constexpr sLONG kCellSaveMode = 2;
// The list box's own row sources: font style, font colour, background colour, meta information.
constexpr size_t kListBoxSourceKinds = 4;
// Zero-based index of the last of the four kinds above. GetCellStyle reads it as the fallback for
// the other three, and GetDescriptionJSON names it for a collection.
constexpr size_t kMetaInformationKind = 3;
// The description's data kind of a named selection source.
constexpr sLONG kNamedSelectionDataKind = 2;

// A null bag gives an empty text, so callers can pass a missing element straight in and test
// IsEmpty afterwards.
VString BagText(const VValueBag* inBag, const char* inName)
{
	VString text;
	if (inBag)
		(void)inBag->GetString(inName, text);
	return text;
}

// The footer calculations the engine computes over a selection; the others keep their
// variable's value.
bool IsEngineFooterCalculation(int32_t inCode)
{
	// Any other code, 5 for example, makes ComputeFooter return before it touches the footer's
	// variable.
	switch (inCode) {
		case 1: // sum
		case 2: // average
		case 3: // maximum
		case 4: // minimum
		case 8: // count
			return true;
		default:
			return false;
	}
}

} // namespace

VFormGrid_Field::VFormGrid_Field(VFormContext* inContext, MemHandle inDescription, int32_t inPage, VDataSource* inSource, const GridMakeOption&)
	: VFormGrid_Rows(inContext, inDescription, inPage, inSource)
{
	ObjectDescriptionRecord* record = GetRecord();
	const VValueBag* root = record && record->fParts ? record->fParts->fBag.Get() : nullptr;
	const VValueBag* database = root ? root->GetUniqueElement("database") : nullptr;
	// The collection element is looked for only when there is no database element, so a
	// description holding both is read as a database one.
	if (const VValueBag* collection = !database && root ? root->GetUniqueElement("collection") : nullptr) {
		ReadCollectionSources(*root, *collection);
		return;
	}
	if (!database)
		return;
	fSelectionName = BagText(database, "selection_name");
	// The name inside the database element wins; the root's is the fallback.
	if (fSelectionName.IsEmpty())
		fSelectionName = BagText(root, "selection_name");
	// A table given names the source unless the description says it is a named selection.
	const bool hasTable = database->GetAttribute("table") != nullptr;
	// With data_kind 2 the source is always the named selection. With another kind, a table
	// attribute plus a selection name still means the table's current selection, and the name
	// alone means the named one.
	fByName = root->GetLongOrDefault("data_kind", 0) == kNamedSelectionDataKind || (!hasTable && !fSelectionName.IsEmpty());
	fTableNumber = database->GetLongOrDefault("table", -1);
	fHighlightSet = BagText(database, "set_name");
	fInputFormName = BagText(database, "inputform_name");
	fDoubleClickActionName = BagText(database, "doubleclic_action_name");
}

VFormGrid_Field::~VFormGrid_Field() = default;

void VFormGrid_Field::ReadCollectionSources(const VValueBag& inRoot, const VValueBag& inCollection)
{
	// Set before anything can fail, so a box whose collection expression makes no source is still
	// treated as a collection box and never as table -1.
	fIsCollection = true;
	// Each call also appends the expression's text to fCollectionTexts, even an empty one. The
	// order of the four calls is therefore fixed: GetDescriptionJSON pairs the texts by index with
	// its property names.
	const auto make = [&](const char* inKey) {
		const VValueBag* own = inRoot.GetUniqueElement(inKey);
		// An element of the root bearing the key's own name is preferred, provided it carries the
		// attribute; otherwise the attribute is read from the collection element.
		const VString text = BagText(own && own->AttributeExists(inKey) ? own : &inCollection, inKey);
		fCollectionTexts.emplace_back(text);
		MemHandle formula = text.IsEmpty() ? nullptr : ParseFormulaText(nullptr, text, nullptr, false, 0);
		VRefPtr<VDataSource> source(formula ? MakeExpressionSource(formula) : nullptr, false);
		// The formula handle belongs to this function and is released once the source has been
		// made from it, or is null already.
		DisposeHandleAndClear(&formula);
		return source;
	};
	fCollectionSource = make("collection_expr");
	// Without a collection, none of the others.
	if (!fCollectionSource)
		return;
	fCurrentItemSource = make("selected_expr");
	fCurrentPositionSource = make("selected_pos_expr");
	fSelectedItemsSource = make("multisel_expr");
	fCollectionStamp = fCollectionSource->GetVariableInfo();
	VJSONArray* collection = nullptr;
	// Zero means success. On any other result the pointer is not adopted and fCollection stays as
	// it was.
	if (fCollectionSource->GetCollection(collection) == 0)
		fCollection.Adopt(collection);
	ResetCurrentItem();
}

std::unique_ptr<VGridSelectionContext> VFormGrid_Field::MakeSelectionContext() const
{
	// Without a language context there is no way to read rows, and the null result tells callers
	// to fall back on VFormGrid_Rows or do nothing. A context is made afresh on each call, so it
	// follows changes to the table, name or collection at once; callers should keep one only for
	// the length of an operation.
	VDBLanguageContext* language = GetContext() ? GetContext()->GetLanguageContext() : nullptr;
	if (!language)
		return nullptr;
	// Collection is tested first, then the named selection; the table number is used when neither
	// applies.
	if (fIsCollection)
		return std::make_unique<VGridSelectionContext>(language, fCollection.Get(), fCollectionSource ? fCollectionSource->GetVariableInfo() : 0);
	if (fByName)
		return std::make_unique<VGridSelectionContext>(language, fSelectionName);
	return std::make_unique<VGridSelectionContext>(language, fTableNumber);
}

void VFormGrid_Field::GetDescriptionJSON(VJSONObject& ioJSON) const
{
	VFormGrid_Rows::GetDescriptionJSON(ioJSON);
	const auto setText = [&](const char* inName, const VString& inText) { ioJSON.SetPropertyAsString(VString(inName), inText); };
	setText("listboxType", VString(fIsCollection ? "collection" : fByName ? "namedSelection" : "currentSelection"));
	setText("doubleClickInRowAction", fDoubleClickActionName);
	setText("detailForm", fInputFormName);
	setText("selectionName", fSelectionName);
	setText("highlightSet", fHighlightSet);
	VString table;
	VQzDatabase* database = GetContext() ? GetContext()->GetDatabase() : nullptr;
	// Table numbers must be positive to be looked up; the -1 of a description without a table
	// leaves an empty name, which is still written.
	if (const VDBQzTableProxy* proxy = database && fTableNumber > 0 ? GetTableProxyOfDatabase(database, sWORD(fTableNumber)) : nullptr)
		GetTableName(proxy, table);
	setText("table", table);
	// A collection's expressions as they were written.
	const char* const kCollectionProperties[] = { "dataSource", "currentItemSource", "currentItemPositionSource", "selectedItemsSource" };
	// Bounded by both lengths: when the collection expression made no source,
	// ReadCollectionSources stopped after one text and the other three properties are not written.
	for (size_t i = 0; i < fCollectionTexts.size() && i < std::size(kCollectionProperties); ++i)
		setText(kCollectionProperties[i], fCollectionTexts[i]);
	const VGridData* meta = fIsCollection && GetGridView() ? GetGridView()->GetStyleSources().Get(kMetaInformationKind) : nullptr;
	if (meta) {
		VString text;
		meta->GetDataName(text);
		setText("metaSource", text);
	}
}

std::unique_ptr<VGridSetContext> VFormGrid_Field::MakeSetContext(const VGridSelectionContext& inSelection) const
{
	// Without a named highlight set, the box keeps its own set for record sources. It is reused
	// from call to call, which is what makes the highlight last beyond one context, and is
	// replaced by an empty one when the table changes: a set made for table 3 cannot serve rows of
	// table 5.
	if (!inSelection.IsCollection() && fHighlightSet.IsEmpty() && inSelection.IsValid() && (!fOwnSet || fOwnSet->GetTableNumber() != inSelection.GetTableNumber()))
		fOwnSet = VRefPtr<VNamedSet>(NewEmptyNamedSet(sWORD(inSelection.GetTableNumber()), VString()), false);
	// The own set and the selected items are passed by address and stay owned by this object, so
	// the returned context must not outlive it.
	return std::make_unique<VGridSetContext>(inSelection.GetLanguageContext(), fHighlightSet, inSelection, fOwnSet.Get(), &fSelectedItems);
}

void VFormGrid_Field::SetTableSource(int32_t inKind, int32_t inTable, const VString& inSelectionName, const VString& inHighlightSet)
{
	// Both caches describe rows of the old source. While fDataCache is null, PaintCellContent
	// draws no record rows, so nothing stale shows before SynchronizeWithData makes a new cache.
	fDataCache.reset();
	fSetCache.reset();
	fByName = inKind == 1;
	fTableNumber = inTable;
	fSelectionName = fByName ? inSelectionName : VString();
	fHighlightSet = inHighlightSet;
	fSelectionStamp = 0;
	fSetStamp = 0;
	fNamedPosition = 0;
	// Zeroed stamps alone are not enough: if the new source also had stamp 0 and the same row
	// count, the next pass would see no change.
	fForceRefresh = true;
	// A highlight set of another table cannot hold these rows: it goes.
	VDBLanguageContext* language = GetContext() ? GetContext()->GetLanguageContext() : nullptr;
	// Made after the members above are set, so it describes the new source and its table number.
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (language && selection && !fHighlightSet.IsEmpty()) {
		VRefPtr<VNamedSet> set(GetNamedSet(language, fHighlightSet), false);
		if (set && set->GetTableNumber() != selection->GetTableNumber())
			(void)ClearNamedSet(language, fHighlightSet);
	}
	if (!selection)
		DeselectAllRows();
	RefreshRows();
}

void VFormGrid_Field::SetHighlightSetName(const VString& inName)
{
	// Nothing is redrawn here; the new name takes effect in the contexts made from now on, and
	// fForceRefresh makes the next SynchronizeWithData reload.
	fHighlightSet = inName;
	fForceRefresh = true;
}

void VFormGrid_Field::SetSelectionName(const VString& inName)
{
	// fByName is left alone, so a box showing a table's current selection goes on showing it; the
	// name counts as the source only when fByName is set.
	fSelectionName = inName;
	fSelectionStamp = 0;
	fForceRefresh = true;
	RefreshRows();
}

bool VFormGrid_Field::SelectRecordRow(int32_t inRow, int32_t inScroll, const VFormObjectRef* inRef)
{
	// Rows count from 1. A row out of range leaves both highlight and scroll position as they are.
	if (inRow < 1 || inRow > GetRowCount())
		return false;
	SelectRowsByRef(inRow, kGridRowReplace, inRef);
	// The offset is that of the row's top edge: row 11 with rows 20 high scrolls to 200. A row
	// already in view is not moved.
	if (inScroll != 0 && !IsCellVisible(0, inRow, true))
		ScrollView(-1, (inRow - 1) * GetRowHeight(), true);
	return true;
}

void VFormGrid_Field::RefreshRows()
{
	// No data is read here. The raised fReloadRequests makes the next SynchronizeWithData reload
	// the window even if the stamps and the row count have not changed.
	++fRowRefreshes;
	++fReloadRequests;
	Invalidate();
}

namespace {

// The data made again from its text in the list box's language, taking the old declared type;
// null when the text makes none.
VGridData* RemakeData(const VGridData& inOld, const VFormGrid& inGrid)
{
	// An expression keeps the text it was written with.
	const auto* expression = dynamic_cast<const VGridDataExpression*>(&inOld);
	// A data object that is not an expression, or an expression with an empty text, is remade from
	// its data name instead.
	VString text = expression ? expression->GetText() : VString();
	if (text.IsEmpty())
		inOld.GetDataName(text);
	VGridData* data = MakeGridDataFromText(text, false);
	if (!data)
		return nullptr;
	data->SetDeclaredType(inOld.GetDeclaredType());
	data->Resolve(&inGrid);
	return data;
}

void RemakeStyleSources(VGridStyleSources& ioSources, size_t inCount, const VFormGrid& inGrid)
{
	for (size_t kind = 0; kind < inCount; ++kind)
		if (const VGridData* old = ioSources.Get(kind)) {
			VRefPtr<VGridData> data(RemakeData(*old, inGrid), false);
			// When the text makes no data, the old source stays in place rather than being lost.
			if (data)
				ioSources.Set(kind, data.Get());
		}
}

} // namespace

void VFormGrid_Field::FinishLoading()
{
	VGridView* grid = GetGridView();
	// Runs once, and not before the grid exists. fLoaded is set only past this test, so a call
	// made too early is simply repeated by a later pass.
	if (fLoaded || !grid)
		return;
	fLoaded = true;
	// The loops below replace the data objects that the data cache lists, so the cache is dropped
	// first and SynchronizeWithData builds one over the new objects.
	fDataCache.reset();
	fSetCache.reset();
	for (int32_t i = 1; i <= grid->GetColumnCount(); ++i) {
		VGridColumn* column = grid->GetGridColumn(i);
		if (const VGridData* old = column->GetData()) {
			VRefPtr<VGridData> data(RemakeData(*old, *this), false);
			if (data)
				column->SetData(data.Get());
		}
		RemakeStyleSources(column->GetStyleSources(), VGridStyleSources::kColumnCount, *this);
	}
	RemakeStyleSources(grid->GetStyleSources(), kListBoxSourceKinds, *this);
}

// --- Row window

std::vector<VGridData*> VFormGrid_Field::GetColumnData(int32_t inFirst, int32_t inLast) const
{
	// For each column the list holds its data, then its style sources. A negative inLast stands
	// for the last column and also adds the list box's own four sources; a range such as 2 to 3
	// leaves those out. Columns without data or style give null entries. SynchronizeWithData
	// compares the full list with the cache's, so both must be built here.
	std::vector<VGridData*> data;
	const VGridView* grid = GetGridView();
	if (!grid)
		return data;
	const int32_t last = inLast < 0 ? grid->GetColumnCount() : std::min(inLast, grid->GetColumnCount());
	for (int32_t i = std::max(1, inFirst); i <= last; ++i) {
		const VGridColumn* column = grid->GetGridColumn(i);
		data.push_back(column->GetData());
		for (size_t kind = 0; kind < VGridStyleSources::kColumnCount; ++kind)
			data.push_back(column->GetStyleSources().Get(kind));
	}
	for (size_t kind = 0; inLast < 0 && kind < kListBoxSourceKinds; ++kind)
		data.push_back(grid->GetStyleSources().Get(kind));
	return data;
}

void VFormGrid_Field::ColumnsInserted(int32_t inFirst, int32_t inCount)
{
	// The count test matters: with inFirst 0 and inCount 0 the last column passed below would be
	// -1, which GetColumnData takes as the whole box.
	if (!fDataCache || !GetGridView() || inCount < 1)
		return;
	// The columns are read from the grid by number, so they must already be in it. Columns 3 and 4
	// are read for inFirst 3 and inCount 2.
	for (VGridData* data : GetColumnData(inFirst, inFirst + inCount - 1))
		fDataCache->AddColumnData(data);
}

void VFormGrid_Field::ColumnsDeleted(int32_t inFirst, int32_t inCount)
{
	// Must be called while the columns are still in the grid, since their data objects are looked
	// up there by number.
	if (!fDataCache || !GetGridView() || inCount < 1)
		return;
	for (VGridData* data : GetColumnData(inFirst, inFirst + inCount - 1))
		fDataCache->RemoveColumnData(data);
}

void VFormGrid_Field::MakeDataCache()
{
	fDataCache = std::make_unique<VGridDataCache>();
	// The callback holds a bare pointer to this object, which owns the cache. No row is loaded
	// yet; the caller raises fReloadRequests for that.
	fDataCache->SetRowLoaded([this](int32_t inRow) { RowLoaded(inRow); });
	for (VGridData* data : GetColumnData())
		fDataCache->AddColumnData(data);
}

void VFormGrid_Field::RowLoaded(int32_t inRow)
{
	saisierec* form = GetSaisierec();
	// The counter is raised while SynchronizeWithData reloads with a non-zero inExtra, so that
	// such a reload runs no form code.
	if (fSuppressDisplayEvents != 0 || !form)
		return;
	// The cache counts rows from 0 and the form from 1. The displayed row is set for the length of
	// the event alone and goes back to 0, meaning no row.
	form->SetDisplayedRow(inRow + 1);
	(void)SignalEvent(kFormEventDisplayDetail);
	form->SetDisplayedRow(0);
}

void VFormGrid_Field::LoadWindowForRows(int32_t inFirst, int32_t inLast, const VGridSelectionContext& inSelection)
{
	// Loads about twice as many rows as the pane shows, centred on the given zero-based, inclusive
	// range, so that short scrolls need no new load.
	const VGridView* grid = GetGridView();
	if (!grid || !fDataCache || !fDataCache->HasSources() || !inSelection.IsValid() || inLast < inFirst)
		return;
	const int32_t count = inSelection.GetRowCount();
	int32_t window = 2 * grid->GetVisibleRowCapacity();
	if (count < window)
		window = count;
	if (window == 0)
		return;
	// With 10 visible rows, 1000 in all and rows 50 to 59 asked for, the window is 20 and first is
	// 50 - (20 + 50 - 59 - 1) / 2 = 45, giving 45 to 64. For rows 990 to 999 first would be 985,
	// past what the end allows, and is drawn back to 980. For rows 0 to 9 it would be -5 and
	// becomes 0.
	int32_t first = inFirst - (window + inFirst - inLast - 1) / 2;
	if (first < 0)
		first = 0;
	else if (first + window - 1 > count - 1)
		first = count - window;
	fDataCache->LoadRange(first, first + window - 1, inSelection);
}

void VFormGrid_Field::GetVisibleRows(int32_t& outFirst, int32_t& outLast, const VGridSelectionContext& inSelection) const
{
	// Without a pane or a valid selection the answer is 0 and 0, which looks like one row;
	// LoadWindowForRows makes its own tests for both cases.
	outFirst = outLast = 0;
	const VGridView* grid = GetGridView();
	const int32_t capacity = grid ? grid->GetVisibleRowCapacity() : 0;
	if (capacity < 1 || !inSelection.IsValid())
		return;
	// The pane's top row counts from 1: top row 51 with a capacity of 10 gives 50 to 59, or 50 to
	// 54 when there are 55 rows. With no rows at all outLast is -1, an empty range that
	// LoadWindowForRows refuses.
	outFirst = std::max(0, int32_t(grid->GetPaneTopRow()) - 1);
	outLast = std::min(outFirst + capacity - 1, inSelection.GetRowCount() - 1);
}

void VFormGrid_Field::ReloadVisibleRows(const VGridSelectionContext& inSelection)
{
	if (!fDataCache || !fDataCache->HasSources())
		return;
	// Unlike PaneScrollDone, which keeps a window that still covers the pane, this empties the
	// cache first because the data itself may have changed.
	fDataCache->Reset();
	int32_t first = 0;
	int32_t last = 0;
	GetVisibleRows(first, last, inSelection);
	LoadWindowForRows(first, last, inSelection);
}

int32_t VFormGrid_Field::GetWindow(int32_t& outFirst, int32_t& outLast) const
{
	// Without a cache the range is -1 to -1 and the count 0, so callers should test the count
	// before using the range.
	if (!fDataCache) {
		outFirst = outLast = -1;
		return 0;
	}
	return fDataCache->GetRange(outFirst, outLast);
}

int64_t VFormGrid_Field::GetLoadedRowCount() const { return fDataCache ? fDataCache->GetLoadedRowCount() : 0; }

int32_t VFormGrid_Field::PaneScrollDone(double, double)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!fDataCache || !fDataCache->HasSources() || !selection)
		return kGridAnswerHandled;
	int32_t first = 0;
	int32_t last = 0;
	GetVisibleRows(first, last, *selection);
	int32_t windowFirst = 0;
	int32_t windowLast = 0;
	// A window of rows 45 to 64 still serves visible rows 52 to 61, and nothing is read. A column
	// whose cache is empty, as after an insertion, forces the load all the same.
	if (fDataCache->GetRange(windowFirst, windowLast) > 0 && first >= windowFirst && last <= windowLast && !fDataCache->HasEmptyColumnCache())
		return kGridAnswerHandled;
	LoadWindowForRows(first, last, *selection);
	const std::unique_ptr<VGridSetContext> set = MakeSetContext(*selection);
	// The highlight flags must cover the same rows as the data window, so they follow it each time
	// it moves.
	ReloadSetCache(*set, *selection, false);
	return kGridAnswerHandled;
}

// --- Highlighted rows

void VFormGrid_Field::ReloadSetCache(VGridSetContext& inSet, const VGridSelectionContext& inSelection, bool inClearFirst)
{
	if (!fSetCache)
		fSetCache = std::make_unique<VGridSetCache>();
	if (inClearFirst)
		fSetCache->Empty();
	int32_t first = 0;
	int32_t last = 0;
	// The flags take their range from the data cache, which must therefore be loaded before this
	// is called; with no range there, no flags are kept.
	if (fDataCache && fDataCache->GetRange(first, last) > 0)
		fSetCache->LoadRange(first, last, inSet, inSelection);
	else
		fSetCache->Empty();
}

bool VFormGrid_Field::UpdateSetStamp(VGridSetContext& inSet)
{
	// Tells whether the highlight set changed since the last call, and remembers its stamp.
	// Methods that change the set themselves call this afterwards and ignore the answer, so that
	// the next SynchronizeWithData does not take their change for one made by other code.
	const uint32_t stamp = inSet.GetStamp();
	// fSetCacheStale forces one answer of true with an unchanged stamp: after a sort the same
	// records are highlighted but sit on other rows.
	const bool changed = stamp != fSetStamp || fSetCacheStale;
	fSetStamp = stamp;
	fSetCacheStale = false;
	return changed;
}

void VFormGrid_Field::ClearSelection(bool inNotify)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection) {
		VFormGrid_Rows::ClearSelection(inNotify);
		return;
	}
	const std::unique_ptr<VGridSetContext> set = MakeSetContext(*selection);
	set->Clear();
	// The flags are cleared directly, since the stamp taken next hides this change from the
	// refresh pass, which would otherwise have read them again.
	if (fSetCache)
		fSetCache->ClearAll();
	(void)UpdateSetStamp(*set);
	PublishSelectedItems(*selection);
	Invalidate();
}

void VFormGrid_Field::SelectRows(int32_t inFirst, int32_t inCount, int32_t inMode, bool inNotify)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection) {
		VFormGrid_Rows::SelectRows(inFirst, inCount, inMode, inNotify);
		return;
	}
	const int32_t rows = GetRowCount();
	const int32_t start = std::max(inFirst, 1);
	if (start > rows || !selection->IsValid())
		return;
	const int32_t r0 = start - 1;
	// Clipped to the last row: with 10 rows, inFirst 8 and inCount 5, the count becomes 3 and the
	// zero-based range is 7 to 9.
	const int32_t count = std::min(inCount, rows + 1 - start);
	const int32_t r1 = r0 + count - 1;
	const std::unique_ptr<VGridSetContext> set = MakeSetContext(*selection);
	// Rows chosen before the first refresh pass made the set are kept all the same.
	(void)set->EnsureSet(true);
	if (!fSetCache)
		fSetCache = std::make_unique<VGridSetCache>();
	switch (inMode) {
		case kGridRowAdd:
			for (int32_t row = r1; row >= r0; --row) {
				// The set holds record numbers and the cache holds flags by row, so each row is
				// written to both, here and in the removal below.
				set->Add(selection->RowToRecord(row));
				fSetCache->SetRange(row, row, 1);
			}
			break;
		case kGridRowRemove:
			// Removing the whole range empties the set in one step instead of looking up the
			// record of each row.
			if (count == rows && r0 == 0) {
				set->Clear();
				fSetCache->ClearAll();
				break;
			}
			for (int32_t row = r1; row >= r0; --row) {
				set->Remove(selection->RowToRecord(row));
				fSetCache->SetRange(row, row, 0);
			}
			break;
		default:
			// Replacing starts from an empty set, then adds the range by row numbers; the flags go
			// through the same two steps.
			set->Clear();
			set->AddRange(r0, r1);
			fSetCache->ClearAll();
			fSetCache->SetRange(r0, r1, 1);
			break;
	}
	(void)UpdateSetStamp(*set);
	PublishSelectedItems(*selection);
	Invalidate();
}

bool VFormGrid_Field::IsRowSelected(int32_t inRow) const
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection)
		return VFormGrid_Rows::IsRowSelected(inRow);
	// Rows inside the flag window are answered from it without a lookup: a first row of 45 and a
	// count of 20 cover inRow 46 to 65. Other rows go through their record number and the set.
	if (fSetCache && fSetCache->GetFirstRow() >= 0 && inRow - 1 >= fSetCache->GetFirstRow() && inRow - 1 < fSetCache->GetFirstRow() + fSetCache->GetCount())
		return fSetCache->Get(inRow - 1) != 0;
	if (inRow < 1 || inRow > GetRowCount())
		return false;
	return MakeSetContext(*selection)->Contains(selection->RowToRecord(inRow - 1));
}

int32_t VFormGrid_Field::CountSelectedRows() const
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection)
		return VFormGrid_Rows::CountSelectedRows();
	// Counted from the set, not from the flags, because those cover just the loaded window.
	return selection->IsValid() ? MakeSetContext(*selection)->CountSelected() : 0;
}

int32_t VFormGrid_Field::GetSetWindow(int32_t& outFirst) const
{
	outFirst = fSetCache ? fSetCache->GetFirstRow() : -1;
	return fSetCache ? fSetCache->GetCount() : 0;
}

// --- Refresh pass and current row

bool VFormGrid_Field::SynchronizeWithData(bool& outRedrawn, int32_t inExtra)
{
	// One refresh pass: find what changed, adjust the row count and highlight, reload what is
	// needed, then redraw. The returned value tells whether a redraw was asked for; outRedrawn
	// stays false on this path.
	outRedrawn = false;
	// Checked before the selection context is made, because that context is given fCollection and
	// the source's stamp as they stand then.
	const bool otherCollection = GetGridView() && CheckCollectionSource();
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	// Without a language to read records with, the rows are those the list box was given.
	if (!GetGridView() || !selection)
		return VFormGrid_Rows::SynchronizeWithData(outRedrawn, inExtra);
	// Comes before the comparison of sources below, as it may replace the data objects that the
	// cache must list.
	FinishLoading();
	if (!fDataCache || !fDataCache->ListsSources(GetColumnData())) {
		MakeDataCache();
		++fReloadRequests;
	}
	if (!fSetCache)
		fSetCache = std::make_unique<VGridSetCache>();
	const std::unique_ptr<VGridSetContext> set = MakeSetContext(*selection);
	if (otherCollection) {
		// Another collection: none of its elements is highlighted or current.
		set->Clear();
		fSetCache->ClearAll();
		ResetCurrentItem();
		PublishSelectedItems(*selection);
	}
	// An invalid selection counts as zero rows with stamp 0, so a source that disappears is
	// handled as a change to an empty list.
	const int32_t count = selection->IsValid() ? selection->GetRowCount() : 0;
	const uint32_t stamp = selection->IsValid() ? selection->GetStamp() : 0;
	// The flag is read and lowered together, so one request gives one forced refresh.
	bool sourceModified = std::exchange(fForceRefresh, false);
	if (stamp != fSelectionStamp) {
		fSelectionStamp = stamp;
		sourceModified = true;
	}
	// A differing row count is a change in its own right, even under an equal stamp.
	sourceModified = sourceModified || count != GetRowCount();
	// Asked before the set is emptied below, since the answer decides whether it is: a set that
	// other code changed along with the rows is kept.
	bool setModified = UpdateSetStamp(*set);
	if (sourceModified) {
		// An editor on row 12 must close when the new source has 9 rows, before the row count
		// drops beneath it.
		int32_t editedColumn = 0;
		int32_t editedRow = 0;
		if (GetEditedCell(editedColumn, editedRow) && editedRow > count)
			(void)CloseCellEditor(editedColumn, false, false, false);
		SetRowCount(count);
		// Other rows: the highlight set is emptied, unless code changed it too.
		if (!setModified && !selection->IsCollection() && set->EnsureSet(true)) {
			set->Clear();
			fSetCache->ClearAll();
			(void)UpdateSetStamp(*set);
		}
	}
	bool redrawAll = false;
	// Three things call for new row values: a changed source, a counted request, or a column whose
	// cache is still empty. The last matters only when there are rows, or an empty list would
	// reload on every pass.
	if (fDataCache->HasSources() && (sourceModified || fReloadRequests > 0 || (count > 0 && fDataCache->HasEmptyColumnCache()))) {
		if (count > 0) {
			fSuppressDisplayEvents = inExtra;
			ReloadVisibleRows(*selection);
			fSuppressDisplayEvents = 0;
		} else {
			fDataCache->Reset();
		}
		// After the row reload, because the flags are loaded for the range the data cache now
		// holds.
		ReloadSetCache(*set, *selection, true);
		fReloadRequests = 0;
		redrawAll = true;
	} else if (setModified) {
		// Only the highlighted records changed: their flags are read again, no row value.
		fSetCache->ReloadAll(*set, *selection);
		redrawAll = true;
	}
	redrawAll = redrawAll || sourceModified;
	// fFootersPending, raised by a cell write, is lowered inside this block, so it waits until
	// footers are shown.
	if ((redrawAll || fFootersPending) && GetGridView()->IsColFootersVisible()) {
		fFootersPending = false;
		for (int32_t column = 1; column <= GetGridView()->GetColumnCount(); ++column)
			(void)ComputeFooter(column);
		redrawAll = true;
	}
	if (redrawAll)
		Invalidate();
	return redrawAll;
}

void VFormGrid_Field::SetCurrentRow(int32_t inRow, bool)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (selection && selection->IsCollection()) {
		const VJSONArray* collection = selection->GetCollection();
		// No element is current for a row out of range, so the current item is reset rather than
		// left on the former one.
		if (!collection || inRow < 1 || VSize(inRow) > collection->GetCount()) {
			ResetCurrentItem();
		} else {
			// Kept from 0, while the position expression receives the row from 1: row 3 stores 2
			// here, writes 3 there and takes the element at index 2.
			fCurrentItemRow = inRow - 1;
			if (fCurrentPositionSource)
				(void)fCurrentPositionSource->SetLong(inRow);
			if (fCurrentItemSource)
				(void)fCurrentItemSource->SetJSONValue(collection->GetNth(VSize(inRow - 1)), kValueKindObject);
		}
		// Both sources are notified after both have been written, and also after a reset.
		if (fCurrentPositionSource)
			fCurrentPositionSource->NotifyChanged();
		if (fCurrentItemSource)
			fCurrentItemSource->NotifyChanged();
		return;
	}
	if (!selection || !selection->IsValid() || inRow < 1 || inRow > selection->GetRowCount())
		return;
	// A named selection has its own position here; the table's current record does not move.
	if (fByName) {
		fNamedPosition = inRow - 1;
		return;
	}
	VDBTableContext* table = selection->GetTableContext();
	// A click on the row that is already current does not load its record again.
	if (table->GetPositionInSelection() != inRow - 1)
		(void)table->GoToSelectedRecord(inRow - 1, kCurrentRowLoadMode);
}

int32_t VFormGrid_Field::GetCurrentPosition() const
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	// The position counts from 0, unlike the row given to SetCurrentRow. An answer of 0 may also
	// mean that there is no valid source.
	if (!selection || !selection->IsValid())
		return 0;
	if (selection->IsCollection())
		return fCurrentItemRow;
	return fByName ? fNamedPosition : selection->GetCurrentPosition();
}

bool VFormGrid_Field::DoSortRows(const std::vector<GridSortKey>& inKeys)
{
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (selection && selection->IsCollection())
		return SortCollection(inKeys, *selection);
	const VGridView* grid = GetGridView();
	// A named selection is not sorted here, and false is returned with nothing changed.
	if (!selection || !grid || fByName || !selection->IsValid() || inKeys.empty())
		return false;
	VDBTableContext* table = selection->GetTableContext();
	VSortLines& lines = table->GetPendingSortLines();
	// These lines belong to the table context and are shared, so they are emptied before use and
	// again after the sort.
	lines.Clear();
	for (const GridSortKey& key : inKeys) {
		// Columns that do not show a field, and keys with direction 0, add no line. The others
		// keep their order: a field, a formula and a field give sort levels 1 and 2.
		const auto* field = dynamic_cast<const VGridDataField*>(grid->GetGridColumn(key.fColumn)->GetData());
		int16_t number = -1;
		VDBQzTableProxy* proxy = field && key.fDirection != 0 ? field->GetTableAndField(number) : nullptr;
		if (proxy)
			(void)lines.AddField(proxy, number, key.fDirection == 1 ? 1 : 0, lines.CountLines() + 1);
	}
	if (lines.CountLines() == 0)
		return false;
	const bool sorted = table->SortSelection(lines);
	lines.Clear();
	(void)table->GoToSelectedRecord(0, kCurrentRowLoadMode);
	// The highlight set keeps its records; their rows changed.
	fSetCacheStale = true;
	// The same records in another order: the window loads again, the highlight stays.
	fSelectionStamp = selection->GetStamp();
	// Has the next pass read the window again, as the stamp taken just above hides the new order
	// from it.
	++fReloadRequests;
	return sorted;
}

// --- Field cells

bool VFormGrid_Field::IsRowRecordCurrent(const VGridSelectionContext& inSelection, int32_t inRow) const
{
	// The row counts from 0. A named selection is compared by record number, because its order is
	// unrelated to the position in the table's current selection, which is what the other case
	// compares.
	const VDBTableContext* table = inSelection.GetTableContext();
	if (!table || !table->HasCurrentRecord())
		return false;
	if (fByName)
		return inSelection.RowToRecord(inRow) == table->GetCurrentRecordNumber();
	return table->GetPositionInSelection() == inRow;
}

bool VFormGrid_Field::LoadRowRecordForWrite(const VGridSelectionContext& inSelection, int32_t inRow) const
{
	// Changes the table's current record, so callers first put that record aside with PushRecord.
	// A named selection goes by record number, the table's own selection by position.
	VDBTableContext* table = inSelection.GetTableContext();
	if (!table)
		return false;
	if (fByName) {
		const int32_t record = inSelection.RowToRecord(inRow);
		return record >= 0 && table->GoToRecord(record, kCurrentRowLoadMode) && table->HasCurrentRecord();
	}
	return table->GoToSelectedRecord(inRow, kCurrentRowLoadMode) && table->HasCurrentRecord();
}

void VFormGrid_Field::AlertRecordLocked(VDBTableContext& ioTable, bool inAlert) const
{
	// A table in read-only state brings up no message, even when one was asked for.
	if (inAlert && !ioTable.IsReadOnlyState())
		ShowRecordInUseMessage(&ioTable, GetContext() ? GetContext()->GetWindow() : nullptr);
}

bool VFormGrid_Field::LoadRowForEdit(int32_t inColumn, int32_t inRow, bool inAlert)
{
	const VGridView* grid = GetGridView();
	const VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	const VGridData* data = column ? column->GetData() : nullptr;
	if (!data || inRow < 1 || inRow > GetRowCount())
		return false;
	// Expression cells need no record, so the answer depends on the data alone and fEditedRow is
	// not set.
	if (data->GetDataKind() != kGridDataField)
		return !data->IsReadOnly();
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection || !selection->IsValid())
		return false;
	VDBTableContext* table = selection->GetTableContext();
	const int32_t row = inRow - 1;
	const bool wasCurrent = IsRowRecordCurrent(*selection, row);
	// Until the row's record is taken for the entry, the table's record is kept aside.
	const bool pushed = !wasCurrent && table->PushRecord();
	const bool loaded = wasCurrent || LoadRowRecordForWrite(*selection, row);
	if (loaded && !table->IsCurrentRecordLocked()) {
		// The row's record stays current and held during the edit, so the one put aside is dropped
		// instead of restored. ReleaseEditRow must follow to save and unload it.
		if (pushed)
			(void)table->DropPushedRecord();
		// Kept from 0, with -1 for no row: editing row 5 stores 4.
		fEditedRow = row;
		return true;
	}
	if (loaded)
		AlertRecordLocked(*table, inAlert);
	// A record loaded for the entry and refused goes again; the table's comes back.
	if (!wasCurrent)
		(void)table->UnloadCurrentRecord(true);
	// Popped after the refused record is unloaded, and only if the push worked, so that pushes and
	// pops stay paired.
	if (pushed)
		(void)table->PopRecord();
	return false;
}

void VFormGrid_Field::ReleaseEditRow(int32_t, bool inSave)
{
	if (fEditedRow < 0)
		return;
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	// If the table has since moved to another record, nothing is saved or unloaded, as that would
	// act on the wrong record.
	if (selection && selection->IsValid() && IsRowRecordCurrent(*selection, fEditedRow)) {
		VDBTableContext* table = selection->GetTableContext();
		// Saving comes first, because the unload below gives the record up.
		if (inSave)
			(void)table->SaveCurrentRecord(kCellSaveMode);
		// The record's lock goes back; a named selection keeps the table's position.
		(void)table->UnloadCurrentRecord(fByName);
	}
	fEditedRow = -1;
}

bool VFormGrid_Field::EnsureEditRow(int32_t inColumn, int32_t inRow)
{
	// fEditedRow counts from 0: with 4 stored, a call for row 5 finds its record already held.
	if (inRow == fEditedRow + 1)
		return true;
	// The row left behind is released without saving, so a caller that wants its changes kept must
	// release it with inSave first.
	ReleaseEditRow(fEditedRow + 1, false);
	return LoadRowForEdit(inColumn, inRow, false);
}

bool VFormGrid_Field::SetCellValue(int32_t inColumn, int32_t inDataRow, const VGridCellValue& inValue)
{
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	VGridData* data = column ? column->GetData() : nullptr;
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!data || !selection || inDataRow < 1 || inDataRow > GetRowCount())
		return VFormGrid_Rows::SetCellValue(inColumn, inDataRow, inValue);
	bool stored = false;
	if (data->GetDataKind() != kGridDataField) {
		// Written through the row's This object; a refused write shows again as it was.
		stored = data->SetCellValue(inDataRow, inValue, 0) != kGridCellRefused;
		// The stale flag makes the next pass report a changed set, which brings a redraw.
		if (!stored)
			fSetCacheStale = true;
	} else if (selection->IsValid()) {
		VDBTableContext* table = selection->GetTableContext();
		const int32_t row = inDataRow - 1;
		const bool wasCurrent = IsRowRecordCurrent(*selection, row);
		// Another row's record is loaded for the write alone: the table's current record and
		// position come back after it.
		const bool pushed = !wasCurrent && table->PushRecord();
		if (wasCurrent || LoadRowRecordForWrite(*selection, row)) {
			// A locked record is left unwritten and false is returned, with no message. The lock
			// is tested first, so that no value goes into a record that could not be saved.
			if (!table->IsCurrentRecordLocked() && data->SetCellValue(inDataRow, inValue, 0) != kGridCellRefused) {
				// Done while the row's record is still the current one, before it is unloaded and
				// the former one is popped.
				if (fDataCache)
					fDataCache->ReloadRow(row);
				stored = table->SaveCurrentRecord(kCellSaveMode);
				// Footer values are recomputed in the next refresh pass, not after each write.
				fFootersPending = true;
			}
		}
		// A record that was already current stays loaded; one fetched for the write is unloaded
		// before the table's own comes back.
		if (!wasCurrent)
			(void)table->UnloadCurrentRecord(true);
		if (pushed)
			(void)table->PopRecord();
	}
	Invalidate();
	return stored;
}

// --- Footers

bool VFormGrid_Field::ComputeFooter(int32_t inColumn)
{
	// False means the column has no footer calculation to offer: no footer, code 0, no field, or
	// no valid selection. True does not promise a value: the variable may have been left as it was
	// or cleared.
	const VGridView* grid = GetGridView();
	VGridColumn* column = grid ? grid->GetGridColumn(inColumn) : nullptr;
	VGridFooter* footer = column ? grid->GetGridFooter(inColumn) : nullptr;
	const int32_t code = footer ? footer->GetContentKind() : 0;
	const auto* field = column ? dynamic_cast<const VGridDataField*>(column->GetData()) : nullptr;
	if (code == 0 || !field)
		return false;
	const std::unique_ptr<VGridSelectionContext> selection = MakeSelectionContext();
	if (!selection || !selection->IsValid())
		return false;
	if (!IsEngineFooterCalculation(code))
		return true;
	VDataSource* target = footer->GetVariable()->GetSource();
	int16_t fieldNumber = -1;
	if (!target || !field->GetTableAndField(fieldNumber))
		return true;
	VDBTableContext* table = selection->GetTableContext();
	// A named selection's records, else the table's current selection.
	VRefPtr<CDBQzSelection> named;
	// The clone is held by the reference for the length of this call, and the computation runs on
	// it instead of the table's current selection.
	if (VNamedSelection* source = selection->GetNamedSelection())
		named = VRefPtr<CDBQzSelection>(source->CloneSelection(nullptr), false);
	CDBQzSelection* records = named ? named.Get() : table->GetCurrentSelection();
	// With no rows the variable is emptied, so a sum over nothing shows no value instead of 0.
	if (!records || selection->GetRowCount() == 0) {
		(void)target->Clear();
		return true;
	}
	// A computation the engine cannot make while a transaction is open is no error of the form.
	StErrorContextInstaller silenced({ VE_DBQZ_IN_TRANSACTION });
	StLanguageValue result;
	double value = 0;
	// A result that does not convert to a real also clears the variable, so no total from earlier
	// rows remains.
	if (table->ComputeStatistic(fieldNumber, code, records, result.Get(), 0) && LanguageValueToReal(result.Get(), &value, false))
		(void)target->SetReal(value);
	else
		(void)target->Clear();
	return true;
}

// --- Drawing and row styles

int32_t VFormGrid_Field::PaintCellContent(const VRegion& inRegion, VCellScrolledView& ioFrame, int32_t inColumn, int32_t inRow, const VRect& inRect, bool inRowHeader, uint16_t inFlags)
{
	// The window tests apply when records can be read; otherwise the rows are those given to the
	// base class, which draws them.
	const bool readsRecords = GetContext() && GetContext()->GetLanguageContext();
	if (readsRecords && inRow >= 1 && inRow <= GetRowCount()) {
		// Without a window (a new source), the columns' caches hold another source's rows.
		if (!fDataCache)
			return kGridAnswerHandled;
		int32_t first = 0;
		int32_t last = 0;
		// Row numbers are shifted by one for the test: a window of 45 to 64 lets rows 46 to 65 be
		// drawn. Any other row is reported as handled and left undrawn until a load covers it.
		if (fDataCache->HasSources() && (fDataCache->GetRange(first, last) == 0 || inRow - 1 < first || inRow - 1 > last || fDataCache->HasEmptyColumnCache()))
			return kGridAnswerHandled;
	}
	return VFormGrid_Rows::PaintCellContent(inRegion, ioFrame, inColumn, inRow, inRect, inRowHeader, inFlags);
}

namespace {

// A style source's value for the row: its long, kGridNoStyle without a value.
int32_t SourceStyle(VGridData* inSource, int32_t inRow)
{
	if (!inSource)
		return kGridNoStyle;
	// The value returned belongs to the caller, hence the owning pointer.
	std::unique_ptr<VGridCellValue> cell(inSource->GetCellValue(inRow, 0));
	if (!cell || cell->IsEmpty() || cell->GetKind() == VK_EMPTY)
		return kGridNoStyle;
	return cell->GetLong();
}

// The text of the property in the column's object when it has it, else in the row's.
VString MetaText(const VJSONObject* inColumn, const VJSONObject& inRow, const char* inName)
{
	VJSONValue value = inColumn ? inColumn->GetProperty(VString(inName)) : VJSONValue();
	// The row's object is consulted only when the column's lacks the property. A column property
	// that is present but not a string gives an empty text and still hides the row's.
	if (value.IsUndefined())
		value = inRow.GetProperty(VString(inName));
	VString text;
	if (value.IsString())
		value.GetString(text);
	return text;
}

// A colour of the meta information as a row style: RGB, or the symbolic code.
int32_t MetaColor(const VJSONObject* inColumn, const VJSONObject& inRow, const char* inName, bool inForeground)
{
	VQzColor color(kColorCodePlain, kRGBABlack);
	// The row's colour is read only when the column's object is missing or gives none; if neither
	// has one, no style applies.
	if (!(inColumn && ReadColor(*inColumn, VString(inName), inForeground, color)) && !ReadColor(inRow, VString(inName), inForeground, color))
		return kGridNoStyle;
	if (color.IsSymbolic())
		return color.GetCode();
	// Drops the alpha byte: 0x3366CCFF becomes 0x3366CC.
	return int32_t(color.GetRGBA() >> 8);
}

} // namespace

int32_t VFormGrid_Field::GetCellStyle(int32_t inKind, int32_t inRow, int32_t inColumn) const
{
	// The first value found wins, in this order: the column's own style source, the list box's
	// source, the meta information for this cell, then the meta information for the whole row.
	const VGridView* grid = GetGridView();
	if (!grid || inKind < 0)
		return kGridNoStyle;
	const VGridColumn* column = grid->GetGridColumn(inColumn);
	if (size_t(inKind) < VGridStyleSources::kColumnCount) {
		if (column)
			if (const int32_t style = SourceStyle(column->GetStyleSources().Get(size_t(inKind)), inRow); style != kGridNoStyle)
				return style;
		if (const int32_t style = SourceStyle(grid->GetStyleSources().Get(size_t(inKind)), inRow); style != kGridNoStyle)
			return style;
	}
	VGridData* meta = grid->GetStyleSources().Get(kMetaInformationKind);
	std::unique_ptr<VGridCellValue> cell(meta ? meta->GetCellValue(inRow, 0) : nullptr);
	VJSONObject* row = cell ? cell->GetObject() : nullptr;
	if (!row)
		return kGridNoStyle;
	// Cell entries are keyed by column name. With a row "stroke" of red and a "cell" entry giving
	// column A blue, A is drawn in blue and the other columns in red.
	VJSONObject* cells = row->GetProperty(VString("cell")).GetObject();
	VJSONObject* own = cells && column ? cells->GetProperty(column->GetName()).GetObject() : nullptr;
	switch (inKind) {
		case kGridStyleFontColor: return MetaColor(own, *row, "stroke", true);
		case kGridStyleBackColor: return MetaColor(own, *row, "fill", false);
		case kGridStyleFontFace: {
			// The bits add up: bold is 1, italic 2 and underline 4, so bold and underlined gives
			// 5. A column's "fontStyle" of "normal" overrides an italic row, since its text is
			// found first.
			int32_t face = 0;
			if (MetaText(own, *row, "fontStyle") == VString("italic"))
				face |= 2;
			if (MetaText(own, *row, "fontWeight") == VString("bold"))
				face |= 1;
			if (MetaText(own, *row, "textDecoration") == VString("underline"))
				face |= 4;
			// A face of 0 is reported as no style, so plain text here does not count as a style of
			// its own.
			return face != 0 ? face : kGridNoStyle;
		}
		default: return kGridNoStyle;
	}
}
