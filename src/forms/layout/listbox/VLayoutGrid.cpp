/*
 * Keeps a form's list box object in step with the grid view it hosts: the view holds the columns,
 * headers and footers, and each of them is mirrored by a sub-object member and a selection flag. A
 * new object sets its fields, then makes the view; a description read later fills both, and
 * FinishReading settles the counts and bounds. When the view reports columns inserted, deleted or
 * moved, the flags are reset and the sub-objects rebuilt, but fBuildingColumns holds insertions
 * and deletions back while a description loads. Property reads and edits go through the
 * sub-objects of one kind, whose column indexes count from 1.
 */
#include "forms/layout/listbox/VLayoutGrid.h"

#include "forms/layout/LayoutObjectUtilities.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/listbox/ListBoxObjectElements.h"
#include "forms/layout/listbox/VGridSubObject.h"
#include "forms/actions/ActionCodes.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <set>

using namespace ulmo;

const LayoutObjectKind& VLayoutGrid::GetListBoxKind()
{
	// The catalogue must hold kIFF_GDTL, since the result is dereferenced directly.
	return *FindLayoutObjectKind(kIFF_GDTL);
}

VLayoutGrid::VLayoutGrid(const LayoutObjectKind& inKind)
	: VLayoutFrame(inKind)
{
	// The fields have their defaults before MakeGridView hands this object to the new view.
	InitFields();
	MakeGridView();
}

// Copies by a round trip: the source writes its description to a bag and this object reads it
// back. What ReadDescription does not take from the bag has to be carried over by hand, such as
// the variable, so a new field must go into both description methods or be copied here.
VLayoutGrid::VLayoutGrid(const VLayoutGrid& inOther)
	: VLayoutFrame(inOther.GetKindInfo(), inOther)
{
	InitFields();
	SetVariable(inOther.GetVariable(), inOther.GetVariableKind());
	MakeGridView();
	VRefPtr<VValueBag> bag(new VValueBag, false);
	VString kind;
	(void)inOther.WriteDescription(*bag, kind);
	// Held on for the whole read, so that columns arriving in the view do not build sub-objects
	// that still bear the source's names; CreateSubObjects(true) makes them once afterwards.
	fBuildingColumns = true;
	(void)ReadDescription(*bag);
	fBuildingColumns = false;
	// Assigned directly, so the copy's mask does not depend on the event names surviving their
	// trip through text.
	fEvents = inOther.fEvents;
	SyncColumnCount();
	// The copy's items take names no other object of the document has.
	CreateSubObjects(true);
	FinishReading();
}

VLayoutGrid::~VLayoutGrid()
{
	// The sub-objects refer to the view: they go first.
	DeleteListBoxSubObjects();
}

void VLayoutGrid::InitFields()
{
	fColumnCount = 0;
	fFromScrollArea = false;
	fShowInvisibleColumns = true;
	fSelectWithElement0 = false;
	// A new list box starts with true, yet ReadDescription takes an absent attribute as false. The
	// two agree because the writer leaves out false only, so a true is in the bag.
	fDrawScrollbarWhenLinked = true;
	fExtendsSingleColumnVisible = false;
	fDragColumn = false;
	fCurrentColumn = 1;
	fSingleClickEdit = false;
	fHideEmptyRows = false;
	fSelectedHeaders.clear();
	fSelectedFooters.clear();
	fSelectedColumns.clear();
	fDataKind = kDataArrays;
	fTableNumber = 1;
	fSelectionName.Clear();
	fHighlightSetName.Clear();
	fInputFormName.Clear();
	fDoubleClickAction = 0;
	fDoubleClickActionName.Clear();
	fSuspendColumnSync = false;
	fKeepSubObjectNames = false;
	fConversionSnapshot.reset();
	fLegacyFootersPending = false;
	fLegacyFontColorPending = false;
	fCollectionExpression.Clear();
	fCurrentItemExpression.Clear();
	fCurrentPositionExpression.Clear();
	fSelectedItemsExpression.Clear();
	fHighlightMode = true;
	fDraggable = false;
	fDroppable = false;
	fHidden = false;
	fVisibilityMode = 0;
	fDialect = 0;
	fHideFocusRing = false;
	fLinkID = 0;
	fPlatform = 0;
	fEvents.Clear();
	fBuildingColumns = false;
}

// Replaces the hosted view by a fresh one; its columns have to be loaded again, and pointers to
// the former view or its sub-objects must not be kept across the call.
void VLayoutGrid::MakeGridView()
{
	DeleteListBoxSubObjects();
	SetHostedFrame(nullptr);
	SetHostedFrame(std::make_unique<VGridView>(nullptr, this, 0));
}

void VLayoutGrid::ResetForChunk()
{
	// The sub-objects hold plain pointers to the view, so they go before the base class resets and
	// the view is replaced.
	DeleteListBoxSubObjects();
	VLayoutFrame::ResetForChunk();
	InitFields();
	MakeGridView();
}

// Null when nothing is hosted or the hosted frame is of another type; callers test for it.
VGridView* VLayoutGrid::GetGridView() const
{
	return dynamic_cast<VGridView*>(GetHostedFrame());
}

int32_t VLayoutGrid::GetDatabase(VQzDatabase*& outDatabase)
{
	// Cleared even though the request is not handled, so the caller does not read an unset
	// pointer.
	outDatabase = nullptr;
	return kGridAnswerNotHandled;
}

// Takes the column count from the view and sizes the three selection lists to it. With 3 columns
// each list becomes three false flags: the selection is lost on each call, even when the count has
// not changed. The sub-objects' own selected state is not touched here.
void VLayoutGrid::SyncColumnCount()
{
	VGridView* view = GetGridView();
	fColumnCount = view ? view->GetColumnCount() : 0;
	for (std::vector<bool>* selection : { &fSelectedHeaders, &fSelectedFooters, &fSelectedColumns })
		selection->assign(size_t(fColumnCount), false);
	fCurrentColumn = 1;
}

bool VLayoutGrid::IsColumnSelected(int32_t inColumn) const
{
	// Columns count from 1 and flags from 0; an index of 0 or past the last column reads as not
	// selected.
	return inColumn >= 1 && size_t(inColumn) <= fSelectedColumns.size() && fSelectedColumns[size_t(inColumn - 1)];
}

// Sets the column's flag only, not the selected state of its sub-object, which
// SelectSubObjectRange does set. The current column moves here even when the call deselects; an
// index out of range changes nothing.
void VLayoutGrid::SelectColumn(int32_t inColumn, bool inSelected)
{
	if (inColumn >= 1 && size_t(inColumn) <= fSelectedColumns.size()) {
		fSelectedColumns[size_t(inColumn - 1)] = inSelected;
		fCurrentColumn = inColumn;
	}
}

// The flags of a kind, or null for an unknown kind, which the callers take as nothing to do.
std::vector<bool>* VLayoutGrid::SelectionOfKind(int32_t inKind)
{
	switch (inKind) {
	case VGridSubObject::kColumn: return &fSelectedColumns;
	case VGridSubObject::kHeader: return &fSelectedHeaders;
	case VGridSubObject::kFooter: return &fSelectedFooters;
	default: return nullptr;
	}
}

// Mode 0 makes the range the whole selection of the kind, mode 2 removes the range from it, and
// another mode adds the range to it. The sub-objects and the flags are two records of the same
// selection, so both loops must apply the same rule.
void VLayoutGrid::SelectSubObjectRange(int32_t inFirst, int32_t inCount, int32_t inMode, int32_t inKind)
{
	std::vector<bool>* selection = SelectionOfKind(inKind);
	if (!selection)
		return;
	const int32_t first = std::max(1, inFirst);
	// First 2 and count 2 give columns 2 to 3. First 0 and count 3 give 1 to 3, as the count runs
	// from the clamped start. A count of 0 puts last before first, so nothing is inside and mode 0
	// then deselects the whole kind.
	const int32_t last = first + std::max(0, inCount) - 1;
	for (const auto& member : GetMembers()) {
		auto* object = dynamic_cast<VGridSubObject*>(member.get());
		if (!object || object->GetSubObjectKind() != inKind)
			continue;
		const bool inside = object->GetColumnIndex() >= first && object->GetColumnIndex() <= last;
		if (inside && inMode != 2)
			object->SetSelected(true);
		else if ((inside && inMode == 2) || (!inside && inMode == 0))
			object->SetSelected(false);
	}
	for (int32_t i = 1; i <= int32_t(selection->size()); ++i) {
		const bool inside = i >= first && i <= last;
		if (inside)
			(*selection)[size_t(i - 1)] = inMode != 2;
		else if (inMode == 0)
			(*selection)[size_t(i - 1)] = false;
	}
}

// Clears both records of the selection, the sub-objects' state and the flags, for one kind; the
// other kinds keep theirs.
void VLayoutGrid::DeselectAll(int32_t inKind)
{
	std::vector<bool>* selection = SelectionOfKind(inKind);
	if (!selection)
		return;
	for (const auto& member : GetMembers())
		if (auto* object = dynamic_cast<VGridSubObject*>(member.get()); object && object->GetSubObjectKind() == inKind)
			object->SetSelected(false);
	std::fill(selection->begin(), selection->end(), false);
}

bool VLayoutGrid::IsSubObjectSelected(int32_t inColumn, int32_t inKind) const
{
	const std::vector<bool>* selection = SelectionOfKind(inKind);
	return selection && inColumn >= 1 && size_t(inColumn) <= selection->size() && (*selection)[size_t(inColumn - 1)];
}

int32_t VLayoutGrid::CountSelected(int32_t inKind) const
{
	const std::vector<bool>* selection = SelectionOfKind(inKind);
	return selection ? int32_t(std::count(selection->begin(), selection->end(), true)) : 0;
}

// Gathers one value from several items: the first is kept, later ones are compared with it. For
// 12, 12, 14 the answers are true, true, false; once mixed, the holder stays mixed and the caller
// can stop asking.
bool PropertyValueHolder::Take(const VLayoutPropertyValue& inValue)
{
	if (fCount++ == 0) {
		fValue = inValue;
		return true;
	}
	const bool same = inValue.fKind == fValue.fKind && inValue.fLong == fValue.fLong && inValue.fBoolean == fValue.fBoolean && inValue.fString == fValue.fString;
	fMixed = fMixed || !same;
	return !fMixed;
}

void VLayoutGrid::GetSubObjectsPropertyValue(int32_t inKind, int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const
{
	for (const auto& member : GetMembers()) {
		const auto* object = dynamic_cast<const VGridSubObject*>(member.get());
		// Items that do not show the property are passed over, so they cannot make the result look
		// mixed. The selection is judged by the flags, not by the sub-object's own state. If no
		// item qualifies, the holder is left as it came.
		if (!object || object->GetSubObjectKind() != inKind || (inOnlySelected && !IsSubObjectSelected(object->GetColumnIndex(), inKind)) || object->GetPropertyState(inNumber) == 0)
			continue;
		VLayoutPropertyValue value;
		object->GetProperty(inNumber, value);
		if (!ioHolder.Take(value))
			return;
	}
}

void VLayoutGrid::GetColumnsPropertyValue(int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const
{
	GetSubObjectsPropertyValue(VGridSubObject::kColumn, inNumber, ioHolder, inOnlySelected);
}

void VLayoutGrid::GetHeadersPropertyValue(int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const
{
	GetSubObjectsPropertyValue(VGridSubObject::kHeader, inNumber, ioHolder, inOnlySelected);
}

void VLayoutGrid::GetFootersPropertyValue(int32_t inNumber, PropertyValueHolder& ioHolder, bool inOnlySelected) const
{
	GetSubObjectsPropertyValue(VGridSubObject::kFooter, inNumber, ioHolder, inOnlySelected);
}

bool VLayoutGrid::SetSubObjectsPropertyValue(int32_t inKind, int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected)
{
	// Both answers are cleared first, so they are false when no sub-object matches.
	outRelayout = false;
	outRefresh = false;
	bool taken = false;
	for (const auto& member : GetMembers()) {
		auto* object = dynamic_cast<VGridSubObject*>(member.get());
		if (!object || object->GetSubObjectKind() != inKind || (inOnlySelected && !IsSubObjectSelected(object->GetColumnIndex(), inKind)))
			continue;
		// SetProperty may change the value it is given, so each sub-object gets its own copy of
		// the original.
		VLayoutPropertyValue value = inValue;
		bool relayout = false, refresh = false;
		// The call stands to the left of the "or": the other way round, the first item to take the
		// edit would keep the later ones from getting it.
		taken = object->SetProperty(inNumber, value, relayout, refresh) || taken;
		outRelayout = outRelayout || relayout;
		outRefresh = outRefresh || refresh;
	}
	return taken;
}

bool VLayoutGrid::SetColumnsPropertyValue(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected)
{
	return SetSubObjectsPropertyValue(VGridSubObject::kColumn, inNumber, inValue, outRelayout, outRefresh, inOnlySelected);
}

bool VLayoutGrid::SetHeadersPropertyValue(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected)
{
	return SetSubObjectsPropertyValue(VGridSubObject::kHeader, inNumber, inValue, outRelayout, outRefresh, inOnlySelected);
}

bool VLayoutGrid::SetFootersPropertyValue(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRelayout, bool& outRefresh, bool inOnlySelected)
{
	return SetSubObjectsPropertyValue(VGridSubObject::kFooter, inNumber, inValue, outRelayout, outRefresh, inOnlySelected);
}

namespace {

const char* BaseNameOfKind(int32_t inKind)
{
	switch (inKind) {
	case VGridSubObject::kColumn: return "Column";
	case VGridSubObject::kHeader: return "Header";
	default: return "Footer";
	}
}

} // namespace

namespace {

// The name, or, when the list box's items or the document have it already (or inNumbered
// asks), the name without its trailing digits numbered from 1 until neither has it.
VString UniqueItemName(const VString& inName, bool inNumbered, const std::vector<VString>& inUsed, const VLayoutDocument* inDocument)
{
	auto taken = [&](const VString& inCandidate) {
		if (std::find(inUsed.begin(), inUsed.end(), inCandidate) != inUsed.end())
			return true;
		// The document has no plain question for this: a name is free when asking for a unique one
		// gives the same name back. Without a document only the list is checked.
		return inDocument && inDocument->MakeObjectNameUnique(inCandidate, nullptr, &inUsed) != inCandidate;
	};
	if (!inNumbered && !taken(inName))
		return inName;
	VString base = inName;
	VIndex length = base.GetLength();
	// "Price12" is cut to "Price" and then tried as "Price1", "Price2" and so on, rather than as
	// "Price121". A name of digits only leaves an empty base and becomes a bare number.
	while (length > 0 && base[length - 1] >= '0' && base[length - 1] <= '9')
		--length;
	base.Truncate(length);
	for (int32_t n = 1;; ++n) {
		VString candidate = base;
		candidate.AppendLong(n);
		if (!taken(candidate))
			return candidate;
	}
}

} // namespace

// Gives the sub-object and its item one name. A name already there stays unless unique names are
// asked for; ioUsed is needed only when a name has to be worked out.
void VLayoutGrid::NameSubObject(VGridSubObject& ioObject, std::vector<VString>* ioUsed, bool inUnique)
{
	VString name = ioObject.GetItemName();
	// With fKeepSubObjectNames even an empty name is left empty. Setting the same name again is
	// not idle: it passes the item's name on to the new sub-object.
	if (fKeepSubObjectNames || (!name.IsEmpty() && !inUnique)) {
		ioObject.SetItemName(name);
		return;
	}
	// An unnamed item is numbered from 1 ("Column1").
	const bool unnamed = name.IsEmpty();
	name = UniqueItemName(unnamed ? VString(BaseNameOfKind(ioObject.GetSubObjectKind())) : name, unnamed, *ioUsed, GetDocument());
	// Recorded at once, so the next item of the same list box cannot get this name, which the
	// document may not know yet.
	ioUsed->push_back(name);
	ioObject.SetItemName(name);
}

// Rebuilds the sub-objects from the view's columns. Pointers to the former ones are no longer
// valid afterwards and must be looked up again with FindSubObject.
void VLayoutGrid::CreateSubObjects(bool inUniqueNames)
{
	DeleteListBoxSubObjects();
	VGridView* view = GetGridView();
	if (!view)
		return;
	std::vector<VString> used;
	// Names the items have already stay theirs (a copy's are made unique one by one).
	for (int32_t i = 1; !inUniqueNames && i <= view->GetColumnCount(); ++i) {
		for (const VString* name : { &view->GetGridColumn(i)->GetName(), &view->GetGridHeader(i)->GetName(), &view->GetGridFooter(i)->GetName() })
			if (!name->IsEmpty())
				used.push_back(*name);
	}
	for (int32_t i = 1; i <= view->GetColumnCount(); ++i) {
		// The members are appended column by column: for two columns they are column 1, header 1,
		// footer 1, column 2, header 2, footer 2.
		for (int32_t kind : { VGridSubObject::kColumn, VGridSubObject::kHeader, VGridSubObject::kFooter }) {
			std::unique_ptr<VGridSubObject> object = NewGridSubObject(kind, GetDocument(), this, view, i);
			NameSubObject(*object, &used, inUniqueNames);
			// Only a column hands its script number on to its sub-object.
			if (kind == VGridSubObject::kColumn)
				object->SetMethodNumber(view->GetGridColumn(i)->GetScript());
			(void)AppendSubObject(std::move(object));
		}
	}
}

VGridSubObject* VLayoutGrid::FindSubObject(int32_t inKind, int32_t inColumn) const
{
	for (const auto& member : GetMembers()) {
		auto* object = dynamic_cast<VGridSubObject*>(member.get());
		if (object && object->GetColumnIndex() == inColumn && object->GetSubObjectKind() == inKind)
			return object;
	}
	return nullptr;
}

// Finds the sub-object a record belongs to: the chunk holds a 32-bit column index and the tag
// gives the kind. "GHDR" with index 2 is the header of the second column. A failed read, another
// tag or an index without a sub-object gives null.
VGridSubObject* VLayoutGrid::FindSubObject(IFFContext& ioContext, int32_t inTag) const
{
	int32_t index = 0;
	if (IFFReadLongs(ioContext, &index, 4) != 0)
		return nullptr;
	const int32_t kind = inTag == MakeIFFID("GCOL") ? VGridSubObject::kColumn : inTag == MakeIFFID("GHDR") ? VGridSubObject::kHeader : inTag == MakeIFFID("GFTR") ? VGridSubObject::kFooter : 0;
	return kind ? FindSubObject(kind, index) : nullptr;
}

void VLayoutGrid::SubObjectsInserted(int32_t, int32_t)
{
	// While columns are being loaded or synchronising is suspended, whoever set the flag has to
	// sync and create the sub-objects afterwards.
	if (fSuspendColumnSync || fBuildingColumns)
		return;
	SyncColumnCount();
	CreateSubObjects(false);
}

void VLayoutGrid::SubObjectsDeleted(int32_t, int32_t)
{
	// Only fBuildingColumns holds a deletion back; fSuspendColumnSync concerns insertions alone.
	if (fBuildingColumns)
		return;
	SyncColumnCount();
	CreateSubObjects(false);
}

int32_t VLayoutGrid::ViewColumnsInserted(int32_t inPosition, int32_t inCount)
{
	SubObjectsInserted(inPosition, inCount);
	return kGridAnswerHandled;
}

int32_t VLayoutGrid::ViewColumnsDeleted(int32_t inPosition, int32_t inCount)
{
	SubObjectsDeleted(inPosition, inCount);
	return kGridAnswerHandled;
}

int32_t VLayoutGrid::ViewColumnMoved(int32_t, int32_t)
{
	// Sub-objects know their item by column index only, so after a move they would answer for the
	// wrong columns; they are rebuilt, whatever the two suspending flags say.
	SyncColumnCount();
	CreateSubObjects(false);
	return kGridAnswerHandled;
}

// Only notes what an old description still needs: the font colour in each case, the footers only
// when the list box is in a document.
int32_t VLayoutGrid::OnLegacyViewDescription()
{
	if (GetDocument())
		fLegacyFootersPending = true;
	fLegacyFontColorPending = true;
	return 1;
}

void VLayoutGrid::FinishReading()
{
	SyncColumnCount();
	if (VGridView* view = GetGridView()) {
		// A view read with no cell rows gets one.
		if (view->GetCellRowCount() < 1)
			view->SetCellRowCount(1);
	}
	SetHostedBounds(false);
}

// --- The description bag

namespace {

bool BoolOf(const VValueBag* inBag, const char* inName, bool inValue)
{
	// A null bag gives the default, so an absent element reads like one without the attribute.
	return inBag ? inBag->GetBoolOrDefault(inName, inValue) : inValue;
}

// Written only when it differs from its default.
void PutBool(VValueBag& ioBag, const char* inName, bool inValue, bool inDefault = false)
{
	// The default is expressed by absence, so a value left from an earlier write has to be
	// removed. The reader must assume the same default as the inDefault passed here.
	if (inValue != inDefault)
		ioBag.SetBool(inName, inValue);
	else
		ioBag.RemoveAttribute(inName);
}

void PutLong(VValueBag& ioBag, const char* inName, sLONG inValue)
{
	// Zero is expressed by absence, so the reader's default has to be 0.
	if (inValue != 0)
		ioBag.SetLong(inName, inValue);
	else
		ioBag.RemoveAttribute(inName);
}

void PutString(VValueBag& ioBag, const char* inName, const VString& inValue)
{
	if (!inValue.IsEmpty())
		ioBag.SetString(inName, inValue);
	else
		ioBag.RemoveAttribute(inName);
}

} // namespace

// Reads what WriteDescription writes, except the object's name, variable and rectangle, which the
// caller sets. An absent element does not reset everything: some fields go back to a default,
// others keep their value, so a full reset needs InitFields first.
int32_t VLayoutGrid::ReadDescription(const VValueBag& inBag)
{
	// Comes first, because it decides which of the data elements below is read.
	fDataKind = inBag.GetLongOrDefault("data_kind", 0);
	const VValueBag* common = inBag.GetUniqueElement("common");
	fExtendsSingleColumnVisible = BoolOf(common, "extends_single_col_vis", false);
	fDrawScrollbarWhenLinked = BoolOf(common, "draw_scrollbar_when_linked", false);
	fDragColumn = BoolOf(common, "drag_column", false);
	fFromScrollArea = BoolOf(common, "from_scrollarea", false);
	fSingleClickEdit = BoolOf(common, "single_click_edit", false);
	fHideEmptyRows = BoolOf(common, "hide_empty_rows", false);
	if (fDataKind == kDataTable || fDataKind == kDataNamedSelection) {
		if (const VValueBag* database = inBag.GetUniqueElement("database")) {
			sLONG table = 0;
			if (fDataKind == kDataTable && database->GetLong("table", table))
				fTableNumber = table;
			// The name is looked up in "database" first, then on the outer bag, and is empty when
			// neither has it.
			if (fDataKind == kDataNamedSelection)
				fSelectionName = database->GetStringOrDefault("selection_name", inBag.GetStringOrDefault("selection_name", VString()));
			VString text;
			if (database->GetString("set_name", text))
				fHighlightSetName = text;
			if (database->GetString("inputform_name", text))
				fInputFormName = text;
			fDoubleClickAction = uint8_t(database->GetLongOrDefault("doubleclic_action", 0));
			// A stored action name wins over the code. Without one the name is derived from the
			// code just read, and clearing it first leaves it empty if the code has no name.
			if (!database->GetString("doubleclic_action_name", fDoubleClickActionName)) {
				fDoubleClickActionName.Clear();
				(void)ActionCodeToActionName(fDoubleClickAction, fDoubleClickActionName);
			}
		}
	} else if (fDataKind == kDataCollection) {
		const std::pair<const char*, VString*> expressions[] = { { "collection_expr", &fCollectionExpression }, { "selected_expr", &fCurrentItemExpression },
			{ "selected_pos_expr", &fCurrentPositionExpression }, { "multisel_expr", &fSelectedItemsExpression } };
		// Each in its own element ("collection" for the collection's), or all four in
		// "collection" as older JSON descriptions had them.
		const VValueBag* collection = inBag.GetUniqueElement("collection");
		// An absent expression empties its field, whereas an absent set or form name above leaves
		// the field as it was.
		for (const auto& [name, target] : expressions) {
			const VValueBag* bag = inBag.GetUniqueElement(target == &fCollectionExpression ? "collection" : name);
			if (!bag || !bag->AttributeExists(name))
				bag = collection;
			*target = bag ? bag->GetStringOrDefault(name, VString()) : VString();
		}
	} else if (fDataKind == kDataArrays) {
		fSelectWithElement0 = BoolOf(inBag.GetUniqueElement("arrays"), "select_with_elem0", false);
	}
	// Scroll-area mode.
	if (fSelectWithElement0 && fExtendsSingleColumnVisible && fDragColumn)
		fFromScrollArea = true;
	const VValueBag* dragDrop = inBag.GetUniqueElement("drag_and_drop");
	fDraggable = BoolOf(dragDrop, "draggable", false);
	fDroppable = BoolOf(dragDrop, "droppable", false);
	if (const VValueBag* language = inBag.GetUniqueElement("language")) {
		SetMethodNumber(language->GetLongOrDefault("script", 0));
		VString flags;
		if (language->GetString("script_flags", flags)) {
			// Cleared first so that events set before do not mix with those of the text; without
			// flags in the bag the former mask stays.
			fEvents.Clear();
			TextToEventMask(flags, fEvents);
		}
	}
	const VValueBag* properties = inBag.GetUniqueElement("object_properties");
	// Stored the other way round: the bag says "visible", with true as its default, so an absent
	// element means not hidden.
	fHidden = !BoolOf(properties, "visible", true);
	if (properties) {
		fVisibilityMode = uint8_t(properties->GetLongOrDefault("visibility_mode", 0));
		fDialect = properties->GetLongOrDefault("dialect", 0);
		fHideFocusRing = properties->GetBoolOrDefault("hide_focus_ring", false);
		fLinkID = properties->GetLongOrDefault("linkID", 0);
		fPlatform = sWORD(properties->GetLongOrDefault("platform", 0));
		// An absent style keeps the current one.
		SetBorderStyle(properties->GetLongOrDefault("border_style", GetBorderStyle()));
	}
	if (VGridView* view = GetGridView()) {
		if (const VValueBag* settings = inBag.GetUniqueElement("view")) {
			// The former value is put back rather than false: the copy constructor has the flag on
			// already and needs it to stay on after the view is loaded.
			const bool building = fBuildingColumns;
			fBuildingColumns = true;
			view->LoadFromBag(*settings);
			fBuildingColumns = building;
		}
		VGridRowsHeights& heights = view->GetRowsHeights();
		// The row heights are read from the outer bag, not from "view", as they are written.
		heights.LoadFromBag(inBag);
		VGridData* data = MakeGridDataFromBag(StPackedDictionaryKey("rows_heights_array"), inBag);
		auto* array = dynamic_cast<VGridDataArray*>(data);
		VString arrayName;
		if (array)
			array->GetLevelName(arrayName, 0);
		// Data of another type, or an array without a name, counts as no heights array; passing
		// null then also drops one set earlier.
		heights.SetHeightsArray(array && !arrayName.IsEmpty() ? array : nullptr);
		// Gives up the reference MakeGridDataFromBag returned, whether or not the data proved to
		// be a usable array.
		ReleaseRefCountable(&data);
	}
	fHighlightMode = inBag.GetBoolOrDefault("highlight_mode", true);
	return 0;
}

int64_t VLayoutGrid::WriteDescription(VValueBag& ioBag, VString& outKindName) const
{
	outKindName = "listbox";
	ioBag.SetString("object_name", GetName());
	PutLong(ioBag, "data_kind", fDataKind);
	ioBag.SetLong("version", 1);
	// An unnamed list box gets no variable element at all.
	if (!GetVariable().IsEmpty()) {
		VRefPtr<VGridVariable> variable(new VGridVariable(GetVariableText(), kGridUnknownScope), false);
		variable->SaveToBag(*ioBag.AddNewElement(VGridVariable::kElementName));
	}
	VValueBag& common = *ioBag.AddNewElement("common");
	PutBool(common, "extends_single_col_vis", fExtendsSingleColumnVisible);
	PutBool(common, "draw_scrollbar_when_linked", fDrawScrollbarWhenLinked);
	PutBool(common, "drag_column", fDragColumn);
	PutBool(common, "from_scrollarea", fFromScrollArea);
	PutBool(common, "single_click_edit", fSingleClickEdit);
	PutBool(common, "hide_empty_rows", fHideEmptyRows);
	// Only the current kind's settings are written. A copy, which is made through this bag,
	// therefore has the InitFields defaults for the others, such as table number 1 for a
	// collection list box.
	switch (fDataKind) {
	case kDataTable:
	case kDataNamedSelection: {
		VValueBag& database = *ioBag.AddNewElement("database");
		if (fDataKind == kDataTable)
			database.SetLong("table", fTableNumber);
		else
			PutString(database, "selection_name", fSelectionName);
		// The set and form names are written even when empty, since the reader would otherwise
		// keep its former value.
		database.SetString("set_name", fHighlightSetName);
		database.SetString("inputform_name", fInputFormName);
		PutLong(database, "doubleclic_action", fDoubleClickAction);
		PutString(database, "doubleclic_action_name", fDoubleClickActionName);
		break;
	}
	case kDataCollection: {
		const std::pair<const char*, const VString*> expressions[] = { { "collection_expr", &fCollectionExpression }, { "selected_expr", &fCurrentItemExpression },
			{ "selected_pos_expr", &fCurrentPositionExpression }, { "multisel_expr", &fSelectedItemsExpression } };
		for (const auto& [name, text] : expressions) {
			// Each expression gets its own element, where the reader looks first. An empty one
			// leaves its element without the attribute; the reader then tries "collection", does
			// not find it there and ends with an empty text.
			VValueBag& element = *ioBag.AddNewElement(text == &fCollectionExpression ? "collection" : name);
			PutString(element, name, *text);
		}
		break;
	}
	// Takes the array kind and also an unknown kind; the reader looks at this element for arrays
	// only.
	default:
		PutBool(*ioBag.AddNewElement("arrays"), "select_with_elem0", fSelectWithElement0);
		break;
	}
	ListBoxObjectElements object;
	object.fRect = GetRect();
	object.fResizing = GetResizingOptions();
	object.fDraggable = fDraggable;
	object.fDroppable = fDroppable;
	object.fMethod = GetMethodNumber();
	object.fEvents = fEvents;
	object.fHidden = fHidden;
	object.fPlatform = fPlatform;
	object.fBorderStyle = GetBorderStyle();
	object.fVisibilityMode = fVisibilityMode;
	object.fDialect = fDialect;
	object.fHideFocusRing = fHideFocusRing;
	object.fLinkID = fLinkID;
	WriteListBoxObjectElements(ioBag, object);
	if (VGridView* view = GetGridView()) {
		view->SaveToBag(*ioBag.AddNewElement("view"));
		const VGridRowsHeights& heights = view->GetRowsHeights();
		// The element's name must stay the one ReadDescription passes to MakeGridDataFromBag.
		SaveGridDataElement(heights.GetHeightsArray(), "rows_heights_array", ioBag);
		heights.SaveToBag(ioBag);
		// Only an array list box's row height limits are written when they are the defaults.
		if (fDataKind != kDataArrays)
			for (const char* limit : { "automaticMin", "automaticMax" })
				if (const VValueBag* element = ioBag.GetUniqueElement(limit); element && element->IsEmpty())
					ioBag.RemoveElements(limit);
	}
	// The default here is true, as in ReadDescription, so only a false is written.
	PutBool(ioBag, "highlight_mode", fHighlightMode, true);
	return 0;
}
