// The list box in the form editor: a new list box's defaults, the conversion of a scrollable
// area, column insertion, duplication, moves and deletion, the property list's answers and
// edits, and the context menu's items.

#include "forms/layout/listbox/VLayoutGrid.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"

#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VUndoLayout.h"
#include "forms/layout/VarObject.h"
#include "forms/layout/VariableChecker.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/layout/listbox/GridPropertyEdits.h"
#include "forms/layout/listbox/VGridSubObject.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/listbox/model/VGridRowsHeights.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VColorPanel.h"
#include "platform/panes/VContextualMenu.h"
#include "platform/panes/VMenu.h"
#include "widgets/painters/VQzColor.h"

#include <algorithm>
#include <iterator>

using namespace ulmo;

namespace {

// Grid lines of a new list box.
constexpr uint32_t kNewGridLineRGB = 0xAAAAAA;

// Takes the colour as 0xRRGGBB and makes it fully opaque.
VGridDynamicColor ColorOfRGB(uint32_t inRGB)
{
	return VGridDynamicColor(VColor::FromRGB(inRGB, 0xFF));
}

} // namespace

// --- Conversion of a scrollable area

VGridConversionSnapshot::VGridConversionSnapshot(const EditableObject& inArea)
	: fFontNumber(-1)
	, fFontName(inArea.GetFontSpec().fName)
	, fFontSize(inArea.GetFontSpec().fSize)
	, fFontFace(int16_t(inArea.GetFontSpec().fFace))
	, fVariable(inArea.GetSourceName())
	, fObjectName(inArea.GetName())
	, fDisplayFormat(inArea.GetDisplayFormatText())
	, fDateFormat(inArea.GetDateFormat())
	, fTimeFormat(inArea.GetTimeFormat())
	, fJustification(inArea.GetFontSpec().fJustification)
	, fMethodNumber(inArea.GetMethodNumber())
{
	// The area's own colours (the automatic ones until it was given some).
	fTextColor = inArea.GetDrawingSpec().GetLineColor();
	fBackColor = inArea.GetDrawingSpec().GetFillColor();
	// The list of values exists just for a VarObject. ApplyConversionSnapshot later passes the
	// text to the first column as its default values.
	if (const auto* variable = dynamic_cast<const VarObject*>(&inArea))
		fExtraText = variable->GetChoiceListText();
}

// Builds the frame and the grid view from the area but makes no column yet. What the column needs
// is put in the conversion snapshot here, while the area is at hand, and CompleteUpgrade applies
// it later.
VLayoutGrid::VLayoutGrid(const LayoutObjectKind& inKind, const EditableObject& inArea)
	: VLayoutFrame(inKind, inArea)
{
	InitFields();
	MakeGridView();
	VGridView* view = GetGridView();
	const auto* variable = dynamic_cast<const VarObject*>(&inArea);
	// A display-only area (an entry flag cleared) keeps its scroll bar and its mode.
	const bool displayOnly = !inArea.GetEnterable();
	fDrawScrollbarWhenLinked = !displayOnly;
	fFromScrollArea = true;
	CreateConversionSnapshot(inArea);
	if (view) {
		// Mode 0 is the hidden scroll bar, the one properties 537 and 538 show as choice 3.
		view->SetHScrollbarMode(0);
		view->SetVScrollbarMode(0);
		view->SetCellSelectionMode(kCellSelectionSingle);
		VGridFont font;
		view->GetFont(font);
		font.SetName(inArea.GetFontSpec().fName);
		if (inArea.GetFontSpec().fSize > 0)
			font.SetSize(inArea.GetFontSpec().fSize);
		// The face bits are 1 for bold, 2 for italic and 4 for underline, the same as in
		// ApplyConversionSnapshot and SyncGridFont.
		const int32_t face = inArea.GetFontSpec().fFace;
		font.SetBold((face & 1) != 0);
		font.SetItalic((face & 2) != 0);
		font.SetUnderline((face & 4) != 0);
		view->SetGridFont(font, 0x3FF);
		view->SetFocusable(false);
		// The area's action: "gotoPage" before any "?".
		if (variable) {
			VString action = variable->GetActionName();
			// Positions count from 1. In "gotoPage?x" the mark is at 9, so the text is cut to 8
			// characters and equals "gotoPage"; with no mark the whole text is compared.
			VIndex query = action.FindUniChar('?');
			if (query > 0)
				action.Truncate(query - 1);
			view->SetGoToPage(action == VString("gotoPage"));
		}
	}
	// These three flags together with fFromScrollArea make property 581 read as true.
	fSelectWithElement0 = true;
	fExtendsSingleColumnVisible = true;
	fDragColumn = true;
	// The column count has to be current before the sub-objects are made from it, an order kept
	// throughout these methods.
	SyncColumnCount();
	CreateSubObjects(false);
	SyncGridFont();
	FinishReading();
}

// Turns the stored area into column 1 with its font, formats, array and colours. The snapshot is
// moved out first, so it is applied at most once and later calls return at the test below.
void VLayoutGrid::ApplyConversionSnapshot()
{
	std::unique_ptr<VGridConversionSnapshot> snapshot = std::move(fConversionSnapshot);
	VGridView* view = GetGridView();
	if (!snapshot || !view)
		return;
	// Holds back the synchronising that an insertion would set off. The sub-objects are made
	// further down, when the column already has its script, font, source and name.
	fSuspendColumnSync = true;
	view->InsertCols(1, 1);
	fSuspendColumnSync = false;
	VGridColumn* column = view->GetGridColumn(1);
	column->SetScript(snapshot->fMethodNumber);
	VGridFont font;
	column->GetFont(font);
	if (!snapshot->fFontName.IsEmpty())
		font.SetName(snapshot->fFontName);
	if (snapshot->fFontSize > 0)
		font.SetSize(snapshot->fFontSize);
	font.SetBold((snapshot->fFontFace & 1) != 0);
	font.SetItalic((snapshot->fFontFace & 2) != 0);
	font.SetUnderline((snapshot->fFontFace & 4) != 0);
	// The area's justification is a code of another kind than the grid's alignment, hence the
	// translation.
	font.SetHorizontalAlignment(GridAlignmentOfJustification(snapshot->fJustification));
	column->SetFont(font, 0x3FF);
	column->SetEnterable(false);
	// The area's display format: its text as the text and number formats, its codes as the
	// date and time formats.
	VGridFormat format;
	// The one display text serves both kinds because the area does not tell here whether its
	// values are text or numbers.
	format.SetAlphaFormat(snapshot->fDisplayFormat);
	format.SetNumericFormat(snapshot->fDisplayFormat);
	format.SetDateFormat(snapshot->fDateFormat);
	format.SetTimeFormat(snapshot->fTimeFormat);
	column->SetFormat(format, VGridFormat::kCopyAlpha | VGridFormat::kCopyNumeric | VGridFormat::kCopyDate | VGridFormat::kCopyTime);
	VGridDataArray* data = new VGridDataArray(snapshot->fVariable, kGridUnknownScope);
	column->SetData(data);
	// Gives up the reference that came with new, after the column has been given the source.
	data->Release();
	// An area named "List" gives a column named "List_Column1".
	VString name = snapshot->fObjectName;
	name += VString("_Column1");
	column->SetName(name);
	SyncColumnCount();
	CreateSubObjects(false);
	// Its colours, the list box's too, and the values it listed.
	VGridColor colors;
	view->GetBackColor(colors);
	// Even and odd rows get the same colour, so the converted list box shows no alternating rows.
	colors.SetEvenQzColor(snapshot->fBackColor);
	colors.SetOddQzColor(snapshot->fBackColor);
	view->SetBackColor(colors, VGridColor::kCopyEven | VGridColor::kCopyOdd);
	// Can be found from here on, as CreateSubObjects has just run. The column's colours and
	// default values are set through this sub-object and not on the view's column.
	if (auto* object = dynamic_cast<VGridSubObjectColumn*>(FindSubObject(VGridSubObject::kColumn, 1))) {
		object->SetForegroundColor(snapshot->fTextColor);
		object->SetBackgroundColor(snapshot->fBackColor);
		object->SetAlternateBackgroundColor(snapshot->fBackColor);
		object->SetDefaultValuesText(snapshot->fExtraText);
	}
}

// A snapshot still waiting from an earlier call is replaced.
void VLayoutGrid::CreateConversionSnapshot(const EditableObject& inArea)
{
	fConversionSnapshot = std::make_unique<VGridConversionSnapshot>(inArea);
}

// Gives footers that came without full settings their defaults. CompleteUpgrade calls it when bit
// 0x10 of its flags is set.
void VLayoutGrid::CompleteFooters()
{
	for (int32_t i = 1; i <= fColumnCount; ++i) {
		if (VGridSubObject* footer = FindSubObject(VGridSubObject::kFooter, i)) {
			// SetDefaults may replace the name, so it is saved before and put back after.
			const VString name = footer->GetItemName();
			footer->SetDefaults();
			footer->SetItemName(name);
		}
	}
	// Footers without a name get one unless the names are kept.
	const bool keep = fKeepSubObjectNames;
	// Lowered so that CreateSubObjects may give out names, then put back to what the caller had.
	fKeepSubObjectNames = false;
	if (!keep)
		CreateSubObjects(false);
	fKeepSubObjectNames = keep;
}

// Finishes the conversions left pending by reading. Bit 0x10 decides two things: when set, names
// may be given and pending footers are completed; when clear, names are kept and the footers wait
// for a later call. So 16 completes the footers and -17 does not.
void VLayoutGrid::CompleteUpgrade(int32_t inFlags)
{
	fKeepSubObjectNames = (inFlags & 0x10) == 0;
	// Runs while fKeepSubObjectNames is set up, because it ends in CreateSubObjects.
	ApplyConversionSnapshot();
	if (fLegacyFootersPending && (inFlags & 0x10) != 0) {
		CompleteFooters();
		fLegacyFootersPending = false;
	}
	// The flag holds for the length of this call; later work on the columns starts with it down.
	fKeepSubObjectNames = false;
}

// --- Undo

namespace {

// A change of the list box's columns or data kind: the descriptions before and after it.
class VUndoListBoxDescriptionCmd : public VLayoutCommand {
public:
	// Writes the description at once, so the command has to be created before the change it is to
	// undo. It keeps a reference to the list box and must not be used after the list box is gone.
	explicit VUndoListBoxDescriptionCmd(VLayoutGrid& inGrid)
		: fGrid(inGrid)
		, fBefore(new VValueBag, false)
	{
		VString kind;
		(void)fGrid.WriteDescription(*fBefore, kind);
	}
	void Undo(VLayoutDocument&) override
	{
		// The state to redo is taken at the moment of undoing, just before the old description
		// replaces it, so later edits up to that point are in it.
		fAfter.Adopt(new VValueBag);
		VString kind;
		(void)fGrid.WriteDescription(*fAfter, kind);
		fGrid.RestoreDescription(*fBefore);
	}
	void Redo(VLayoutDocument&) override
	{
		// There is a later description only after an Undo; without one nothing happens.
		if (fAfter)
			fGrid.RestoreDescription(*fAfter);
	}

private:
	VLayoutGrid& fGrid;
	VRefPtr<VValueBag> fBefore;
	VRefPtr<VValueBag> fAfter;
};

// Differs from the data kind command in type alone. Both restore the complete description and not
// just the columns.
class VUndoListBoxColumnsCountCmd : public VUndoListBoxDescriptionCmd {
public:
	using VUndoListBoxDescriptionCmd::VUndoListBoxDescriptionCmd;
};

class VUndoListboxDataKindCmd : public VUndoListBoxDescriptionCmd {
public:
	using VUndoListBoxDescriptionCmd::VUndoListBoxDescriptionCmd;
};

} // namespace

// Call it before the change, as the command describes the list box when it is constructed. Action
// 200 is the column count and 201 the data kind; other numbers, or a list box without a document,
// record nothing.
void VLayoutGrid::RecordUndo(int32_t inAction)
{
	VLayoutDocument* document = GetDocument();
	if (!document)
		return;
	if (inAction == 200)
		(void)document->GetUndoManager().AddCommand(std::make_unique<VUndoListBoxColumnsCountCmd>(*this));
	else if (inAction == 201)
		(void)document->GetUndoManager().AddCommand(std::make_unique<VUndoListboxDataKindCmd>(*this));
}

// Replaces the columns and settings by those in the bag. All columns are deleted first, so that
// reading does not add to the present ones, and the sub-objects are made again at the end.
void VLayoutGrid::RestoreDescription(const VValueBag& inBag)
{
	VGridView* view = GetGridView();
	if (!view)
		return;
	// Stays up across both the deletion and the reading. The count and the sub-objects are brought
	// up to date once, after it drops.
	fBuildingColumns = true;
	if (view->GetColumnCount() > 0)
		view->DelCols(1, view->GetColumnCount());
	(void)ReadDescription(inBag);
	fBuildingColumns = false;
	SyncColumnCount();
	CreateSubObjects(false);
	InvalidateContent();
}

// --- A new list box

void VLayoutGrid::SetDefaults()
{
	VGridView* view = GetGridView();
	// The set name and the border are given even when there is no view; the rest needs one.
	fHighlightSetName = "$ListboxSet";
	SetBorderStyle(6);
	if (!view)
		return;
	view->ShowColHeaders(true);
	view->ShowColFooters(false);
	// Mode 1 is the scroll bar that always shows, choice 2 of properties 537 and 538.
	view->SetHScrollbarMode(1);
	view->SetVScrollbarMode(1);
	view->SetHorizontalGridColor(ColorOfRGB(kNewGridLineRGB));
	view->SetVerticalGridColor(ColorOfRGB(kNewGridLineRGB));
	// Clears the columns so that the insertion below leaves exactly one.
	if (view->GetColumnCount() > 0)
		view->DelCols(1, view->GetColumnCount());
	(void)InsertColumns(0, 1);
}

// --- Columns

bool VLayoutGrid::InsertColumns(int32_t inAfter, int32_t inCount)
{
	// Inserts after the given column, with 0 meaning at the front. False means no view or a count
	// below 1, and nothing is changed then.
	VGridView* view = GetGridView();
	if (!view || inCount <= 0)
		return false;
	// The place is kept between 1 and one past the last column. With 3 columns, an inAfter of 9
	// asks for 10 and gets 4.
	const int32_t at = std::clamp(inAfter + 1, 1, view->GetColumnCount() + 1);
	// Without this the insertion could synchronise before the new columns have their defaults.
	fSuspendColumnSync = true;
	view->InsertCols(at, inCount);
	fSuspendColumnSync = false;
	// The new items' defaults, through sub-objects standing for them.
	for (int32_t i = at; i < at + inCount; ++i)
		for (int32_t kind : { VGridSubObject::kColumn, VGridSubObject::kHeader, VGridSubObject::kFooter })
			NewGridSubObject(kind, GetDocument(), this, view, i)->SetDefaults();
	SyncColumnCount();
	CreateSubObjects(false);
	// The first of the new columns becomes the current one, the column the context menu's commands
	// act on.
	fCurrentColumn = at;
	InvalidateContent();
	return true;
}

// Reads the number from the column's sub-object; a column that has none gives 0.
int32_t VLayoutGrid::GetColumnMethodReference(int32_t inColumn) const
{
	const VGridSubObject* column = FindSubObject(VGridSubObject::kColumn, inColumn);
	return column ? column->GetMethodNumber() : 0;
}

// The method number is stored twice, as the view column's script and in the sub-object. Each is
// written if it exists, so that the two agree.
void VLayoutGrid::SetColumnMethodReference(int32_t inColumn, int32_t inMethod)
{
	VGridView* view = GetGridView();
	if (view && view->IsColumnIndexValid(inColumn))
		view->GetGridColumn(inColumn)->SetScript(inMethod);
	if (VGridSubObject* column = FindSubObject(VGridSubObject::kColumn, inColumn))
		column->SetMethodNumber(inMethod);
}

// Called without a value it switches the state over, as the menu command does. With a value it
// sets that state.
void VLayoutGrid::ShowInvisibleColumns(std::optional<bool> inShow)
{
	fShowInvisibleColumns = inShow.value_or(!fShowInvisibleColumns);
	VGridView* view = GetGridView();
	// GetVisible is the column's own setting, which stays untouched here. Just the columns set to
	// invisible are shown or hidden in the view.
	for (int32_t i = 1; view && i <= view->GetColumnCount(); ++i)
		if (!view->GetGridColumn(i)->GetVisible())
			view->SetColumnVisible(i, fShowInvisibleColumns, false);
	InvalidateContent();
}

void VLayoutGrid::SetColumnVisible(int32_t inColumn, bool inVisible)
{
	VGridView* view = GetGridView();
	if (!view || !view->IsColumnIndexValid(inColumn))
		return;
	// The setting is stored as asked, while the view also honours fShowInvisibleColumns. A column
	// made invisible while that flag is up therefore remains on display.
	view->GetGridColumn(inColumn)->SetVisibleSetting(inVisible);
	view->SetColumnVisible(inColumn, inVisible || fShowInvisibleColumns, false);
}

// Inserts an empty column in the place of the source, which moves one to the right, and fills it
// through a bag. Duplicating column 2 leaves the copy at 2 and the original at 3.
bool VLayoutGrid::DuplicateColumn(int32_t inColumn)
{
	VGridView* view = GetGridView();
	if (!view || !view->IsColumnIndexValid(inColumn))
		return false;
	fSuspendColumnSync = true;
	view->InsertCols(inColumn, 1);
	fSuspendColumnSync = false;
	VGridColumn* source = view->GetGridColumn(inColumn + 1);
	VGridColumn* copy = view->GetGridColumn(inColumn);
	VRefPtr<VValueBag> bag(new VValueBag, false);
	// Saving and loading carries over whatever the column's description holds, so no setting has
	// to be copied by hand.
	source->SaveToBag(*bag);
	copy->LoadFromBag(*bag);
	// Loading brings the setting along, but whether the view displays the column has to be set
	// separately.
	if (!copy->GetVisible())
		view->SetColumnVisible(inColumn, fShowInvisibleColumns, false);
	// The copy's column, header and footer are named anew.
	copy->SetName(VString());
	copy->GetHeader()->SetName(VString());
	copy->GetFooter()->SetName(VString());
	// Comes after the names are cleared, so the sub-objects are made for columns whose copied
	// names are gone.
	SyncColumnCount();
	CreateSubObjects(false);
	fCurrentColumn = inColumn;
	InvalidateContent();
	return true;
}

// Both positions must exist and the view must accept the move. If any of this fails, the current
// column stays what it was.
bool VLayoutGrid::MoveColumn(int32_t inFrom, int32_t inTo)
{
	VGridView* view = GetGridView();
	// The sub-objects follow their items as the view tells of the move.
	if (!view || !view->IsColumnIndexValid(inFrom) || !view->IsColumnIndexValid(inTo) || !view->MoveColumn(inFrom, inTo))
		return false;
	fCurrentColumn = inTo;
	InvalidateContent();
	return true;
}

// Unlike the insertions, this does not hold back column synchronising and makes no sub-objects
// itself. The current column may then lie past the end, which FrameMessage allows for by clamping
// it.
bool VLayoutGrid::DeleteColumns(int32_t inColumn, int32_t inCount)
{
	VGridView* view = GetGridView();
	if (!view || !view->IsColumnIndexValid(inColumn) || inCount <= 0)
		return false;
	view->DelCols(inColumn, inCount);
	InvalidateContent();
	return true;
}

// --- Geometry

void VLayoutGrid::ScaleColumnWidths(int16_t inPercent)
{
	// The object's rectangle is scaled first, and the frame is then set to the result.
	ScaleBy(inPercent);
	SetFrameRect(GetRect());
	VGridView* view = GetGridView();
	// At 150 percent a column 80 wide becomes 120. The loop's test on view covers a list box
	// without one.
	for (int32_t i = 1; view && i <= fColumnCount; ++i)
		view->SetColumnWidth(i, view->GetColumnWidth(i) * inPercent / 100, false, true);
	InvalidateContent();
}

void VLayoutGrid::BoundsChanged(const MacRect& inBounds)
{
	// Read before SetFrameRect changes it; read afterwards, the comparison below would find no
	// difference.
	const MacRect old = GetRect();
	SetFrameRect(inBounds);
	VGridView* view = GetGridView();
	// Compares sizes and not positions. Moving from 10..110 to 30..130 keeps the width at 100, so
	// the column widths are left alone.
	const bool resized = inBounds.fRight - inBounds.fLeft != old.fRight - old.fLeft || inBounds.fBottom - inBounds.fTop != old.fBottom - old.fTop;
	if (!view || !resized)
		return;
	view->RestoreColumnWidths();
}

// --- Properties

int32_t VLayoutGrid::HasProperty(int32_t inNumber) const { return GetPropertyState(inNumber); }

// One column with automatic heights is enough to make this true; no columns or no view gives
// false.
bool VLayoutGrid::HasAutomaticRowHeights() const
{
	VGridView* view = GetGridView();
	for (int32_t i = 1; view && i <= view->GetColumnCount(); ++i)
		if (view->GetGridColumn(i)->GetColumnModel().GetAutomaticRowHeight())
			return true;
	return false;
}

// Gives 0 when the list box is not hierarchical or the first column has no array, and at least 1
// otherwise.
int32_t VLayoutGrid::GetHierarchyLevelCount() const
{
	VGridView* view = GetGridView();
	const VGridColumn* first = view && view->IsHierarchical() ? view->GetGridColumn(1) : nullptr;
	const auto* array = first ? dynamic_cast<const VGridDataArray*>(first->GetData()) : nullptr;
	return array ? std::max<int32_t>(1, int32_t(array->GetLevelCount())) : 0;
}

// Gives 1 for a property that applies now and mostly -1 where its condition does not hold. Some
// cases answer 0 instead, as does everything when there is no view or while editing in place.
int32_t VLayoutGrid::GetPropertyState(int32_t inNumber) const
{
	VGridView* view = GetGridView();
	if (!view || IsEditingInPlace())
		return 0;
	if (inNumber == 408)
		return 1;
	// The list box's own properties, which the catalogue's list box kind does not list.
	static constexpr int32_t kOwnProperties[] = { 431, 433, 434, 437, 438, 439, 440, 441, 442, 443, 444, 445, 446, 447, 448, 449, 450, 457, 458, 459, 498, 526, 539, 545, 546, 547, 548, 549,
		550, 551, 552, 553, 554, 555, 566, 567, 568, 569, 570, 579, 581, 594, 595, 597, 598, 599, 600, 601, 613, 615, 616, 617, 618, 619, 620, 621, 622, 623, 624, 625 };
	// An own property starts from 1 without asking the frame. For the others the frame's answer
	// stands unless it is 1, so the cases below can narrow an answer but not widen it.
	const bool own = std::find(std::begin(kOwnProperties), std::end(kOwnProperties), inNumber) != std::end(kOwnProperties);
	const int32_t base = own ? 1 : VLayoutFrame::HasProperty(inNumber);
	if (base != 1)
		return base;
	const bool arrays = fDataKind == kDataArrays;
	// The automatic row heights of the columns (the list box's property 31).
	const bool automaticHeights = HasAutomaticRowHeights();
	// Turns a condition into 1 or -1. Cases written out with 0 deliberately give a different
	// answer from this one.
	auto when = [](bool inCondition) { return inCondition ? 1 : -1; };
	switch (inNumber) {
	case 241: return fDataKind == kDataCollection ? 0 : 1;
	case 244: return 0;
	// A fixed row height has no use as soon as one column computes its heights.
	case 433: case 579: return when(!automaticHeights);
	case 438: return when(view->IsVerticalGridVisible());
	case 440: return when(view->HasHorizontalLines());
	case 442: case 443: return when(!view->IsTransparent());
	case 445: case 446: case 447: case 539: case 545: case 615: return when(arrays);
	case 449: return when(fDataKind == kDataNamedSelection);
	case 450: case 594: case 595: return when(fDataKind == kDataTable || fDataKind == kDataNamedSelection);
	// A range test, which relies on the data kinds from kDataTable to kDataCollection being
	// consecutive.
	case 457: case 458: case 459: return fDataKind >= kDataTable && fDataKind <= kDataCollection ? 1 : 0;
	case 498: case 620: return when(arrays && !view->IsHierarchical());
	case 546: case 547: case 548: case 549: case 550: case 551: case 552: case 553: case 554: case 555:
		// One position past the last level is included. With 2 levels, 546, 547 and 548 answer 1
		// and 549 answers -1.
		return when(view->IsHierarchical() && GetHierarchyLevelCount() >= inNumber - 546);
	case 567: case 569: return when(view->IsColHeadersVisible());
	case 568: case 570: return when(view->IsColFootersVisible());
	// The combined selection setting belongs to list boxes converted from a scrollable area, and
	// among those to the ones showing arrays.
	case 581: return fFromScrollArea && arrays ? 1 : 0;
	case 601: return when(arrays && !automaticHeights);
	case 616: case 617: case 618: case 619: case 625: return when(fDataKind == kDataCollection);
	case 621: case 622: case 623: case 624: return when(arrays && automaticHeights);
	default: return 1;
	}
}

namespace {

// The style source of the row controls ("extra_properties").
constexpr size_t kExtraPropertiesSource = 4;

void SetLongValue(VLayoutPropertyValue& outValue, int32_t inValue) { outValue = VLayoutPropertyValue::Long(inValue); }

// A grid line's colour as its property value: the automatic one for a symbolic colour.
int32_t PropertyValueOfLineColor(const VGridDynamicColor& inColor)
{
	return PropertyValueOfColor(VQzColor(sWORD(inColor.IsSymbolic() ? inColor.GetCode() : kColorCodePlain), inColor.GetColor()));
}

void SetTextValue(VLayoutPropertyValue& outValue, const VString& inText)
{
	// Starts from a fresh value so that nothing remains of what the caller passed in.
	outValue = VLayoutPropertyValue();
	outValue.fKind = VLayoutPropertyValue::kString;
	outValue.fString = inText;
}

// A height with its unit: a number, then "p" (pixels) or "L" (lines); without a unit the
// given one stays. False for a text that does not begin with a number.
bool ParseHeightWithUnit(const VString& inText, int32_t& outHeight, int32_t& ioUnit)
{
	// Accepts spaces before the number and before the unit, so " 12 L" gives 12 lines. "12" leaves
	// ioUnit alone, and after the unit letter the rest is ignored, so "20px" is 20 pixels.
	const std::string text = inText.ToUTF8();
	size_t at = 0;
	while (at < text.size() && text[at] == ' ')
		++at;
	size_t digits = at;
	while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
		++digits;
	// At most nine digits, since 999999999 still fits in an int and std::stoi would throw on a
	// number that does not.
	if (digits == at || digits - at > 9)
		return false;
	// Written before the unit is checked, so a caller must not use the height when the answer is
	// false.
	outHeight = std::stoi(text.substr(at, digits - at));
	while (digits < text.size() && text[digits] == ' ')
		++digits;
	if (digits < text.size()) {
		const char unit = text[digits];
		if (unit == 'p' || unit == 'P')
			ioUnit = VGridDynamicHeight::kPixels;
		else if (unit == 'l' || unit == 'L')
			ioUnit = VGridDynamicHeight::kLines;
		else
			return false;
	}
	return true;
}

} // namespace

// Gives a property in the form the property list edits: choices count from 1, some flags are
// inverted, and colours are packed numbers. SetProperty undoes the same conversions, so the two
// have to be changed together. Numbers not handled here go to the frame.
void VLayoutGrid::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	VGridView* view = GetGridView();
	if (!view) {
		VLayoutFrame::GetProperty(inNumber, outValue);
		return;
	}
	switch (inNumber) {
	case 431: outValue = VLayoutPropertyValue::Boolean(view->IsSortable()); return;
	case 433: {
		const VGridDynamicHeight& height = view->GetRowsDynamicHeight();
		const bool lines = height.GetUnit() == VGridDynamicHeight::kLines;
		VString text;
		// Gives texts such as "3L" or "18p", which ParseHeightWithUnit reads back.
		text.AppendLong(height.GetHeight(height.GetUnit()));
		text += VString(lines ? "L" : "p");
		SetTextValue(outValue, text);
		return;
	}
	case 434: SetLongValue(outValue, view->GetColumnCount()); return;
	case 437: outValue = VLayoutPropertyValue::Boolean(view->IsVerticalGridVisible()); return;
	case 439: outValue = VLayoutPropertyValue::Boolean(view->HasHorizontalLines()); return;
	// The data kinds count from 0 and the choices from 1, so kinds 0 to 3 show as 1 to 4.
	case 441: outValue = VLayoutPropertyValue::Choice(fDataKind + 1); return;
	case 449: SetTextValue(outValue, fSelectionName); return;
	case 450: SetTextValue(outValue, fHighlightSetName); return;
	case 448: SetLongValue(outValue, view->GetFixedColumnCount()); return;
	case 498: outValue = VLayoutPropertyValue::Boolean(view->CanMoveRows()); return;
	case 526: SetLongValue(outValue, fTableNumber); return;
	case 566: SetLongValue(outValue, view->GetLockedColumnCount()); return;
	case 442: case 443: {
		VGridColor colors;
		view->GetBackColor(colors);
		const VColor& color = (inNumber == 442 ? colors.GetEvenColor() : colors.GetOddColor()).GetColor();
		// Packed as 0xRRGGBB: red 255, green 128 and blue 0 give 16744448.
		SetLongValue(outValue, int32_t((uint32_t(color.fRed) << 16) | (uint32_t(color.fGreen) << 8) | color.fBlue));
		return;
	}
	case 444: {
		const int32_t mode = view->GetCellSelectionMode();
		outValue = VLayoutPropertyValue::Choice(mode == kCellSelectionNone ? 1 : mode == kCellSelectionMultiple ? 3 : 2);
		return;
	}
	case 445: case 446: case 447: {
		VString name;
		// Properties 445 to 447 read slots 0 to 2 of the style sources, the same slots as 457 to
		// 459. Here a name is given when the slot holds an array; the others accept any source.
		if (auto* array = dynamic_cast<const VGridDataArray*>(view->GetStyleSources().Get(size_t(inNumber - 445))))
			array->GetLevelName(name, 0);
		SetTextValue(outValue, name);
		return;
	}
	case 457: case 458: case 459: case 625: {
		VString text;
		// 457 to 459 are slots 0 to 2, and 625 is slot 3.
		if (const VGridData* data = view->GetStyleSources().Get(size_t(inNumber == 625 ? 3 : inNumber - 457)))
			data->GetDataName(text);
		SetTextValue(outValue, text);
		return;
	}
	case 230: case 231: case 232: case 233: case 234: case 235: case 236: case 237: case 580: {
		VGridFont font;
		view->GetFont(font);
		(void)ReadFontProperty(GetStyleSheetManager(), inNumber, font, outValue);
		return;
	}
	// The choices do not follow the modes: mode 2 is choice 1, mode 1 is choice 2, and the rest is
	// choice 3.
	case 537: outValue = VLayoutPropertyValue::Choice(view->GetHScrollbarMode() == 2 ? 1 : view->GetHScrollbarMode() == 1 ? 2 : 3); return;
	case 538: outValue = VLayoutPropertyValue::Choice(view->GetVScrollbarMode() == 2 ? 1 : view->GetVScrollbarMode() == 1 ? 2 : 3); return;
	case 438: SetLongValue(outValue, PropertyValueOfLineColor(view->GetVerticalLineColor())); return;
	case 440: SetLongValue(outValue, PropertyValueOfLineColor(view->GetHorizontalLineColor())); return;
	case 539:
	case 601: {
		const VGridData* source = inNumber == 539 ? view->GetStyleSources().Get(kExtraPropertiesSource) : view->GetRowsHeights().GetHeightsArray();
		VString name;
		if (auto* array = dynamic_cast<const VGridDataArray*>(source))
			array->GetLevelName(name, 0);
		SetTextValue(outValue, name);
		return;
	}
	case 545: outValue = VLayoutPropertyValue::Boolean(view->IsHierarchical()); return;
	case 546: case 547: case 548: case 549: case 550: case 551: case 552: case 553: case 554: case 555: {
		VString name;
		// The levels of a hierarchy are those of the first column's array. A position at or past
		// the level count gives an empty text.
		if (auto* array = view->GetColumnCount() >= 1 ? dynamic_cast<const VGridDataArray*>(view->GetGridColumn(1)->GetData()) : nullptr; array && inNumber - 546 < array->GetLevelCount())
			array->GetLevelName(name, inNumber - 546);
		SetTextValue(outValue, name);
		return;
	}
	case 579: SetLongValue(outValue, view->GetRowHeightUnit()); return;
	case 577: SetLongValue(outValue, view->GetHeaderHeightUnit()); return;
	case 578: SetLongValue(outValue, view->GetFooterHeightUnit()); return;
	case 582: outValue = VLayoutPropertyValue::Boolean(view->HasHeaderRow()); return;
	case 583: outValue = VLayoutPropertyValue::Boolean(view->HasFooterRow()); return;
	// True if all the flags agree; SetProperty writes the three selection flags together.
	case 581: outValue = VLayoutPropertyValue::Boolean(fFromScrollArea && fSelectWithElement0 && fExtendsSingleColumnVisible && fDragColumn); return;
	case 595: SetTextValue(outValue, fInputFormName); return;
	case 247: outValue = VLayoutPropertyValue::Boolean(view->IsFocusable()); return;
	// Shown inverted: the property is true when fHighlightMode is off.
	case 613: outValue = VLayoutPropertyValue::Boolean(!fHighlightMode); return;
	case 594: outValue = VLayoutPropertyValue::Choice(fDoubleClickAction == 12 ? 2 : fDoubleClickAction == 30 ? 3 : 1); return;
	case 597: outValue = VLayoutPropertyValue::Boolean(fSingleClickEdit); return;
	case 598: outValue = VLayoutPropertyValue::Boolean(fHideEmptyRows); return;
	// The value is one less than the resizing mode, so mode 2 reads as 1 and mode 1 as 0.
	case 600: SetLongValue(outValue, view->GetColumnResizing() == 2 ? 1 : 0); return;
	case 615: outValue = VLayoutPropertyValue::Choice(view->GoesToPage() ? 2 : 1); return;
	// The cast serves to share CollectionExpression with SetProperty; the text is just read here.
	case 616: case 617: case 618: case 619: SetTextValue(outValue, *const_cast<VLayoutGrid*>(this)->CollectionExpression(inNumber)); return;
	case 621: SetLongValue(outValue, view->GetRowsHeights().GetAutomaticMinimum(view->GetRowsHeights().GetAutomaticMinimumUnit())); return;
	case 622: SetLongValue(outValue, view->GetRowsHeights().GetAutomaticMaximum(view->GetRowsHeights().GetAutomaticMaximumUnit())); return;
	case 623: SetLongValue(outValue, view->GetRowsHeights().GetAutomaticMinimumUnit()); return;
	case 624: SetLongValue(outValue, view->GetRowsHeights().GetAutomaticMaximumUnit()); return;
	case 620: outValue = VLayoutPropertyValue::Boolean(HasAutomaticRowHeights()); return;
	case 569: SetLongValue(outValue, view->GetHeaderHeightValue(view->GetHeaderHeightUnit())); return;
	case 570: SetLongValue(outValue, view->GetFooterHeightValue(view->GetFooterHeightUnit())); return;
	// Inverted as well: 0 stands for a visible header or footer and 1 for a hidden one.
	case 567: SetLongValue(outValue, view->IsColHeadersVisible() ? 0 : 1); return;
	case 568: SetLongValue(outValue, view->IsColFootersVisible() ? 0 : 1); return;
	default: VLayoutFrame::GetProperty(inNumber, outValue); return;
	}
}

// Applies one edit from the property list. The two flags tell the caller whether to lay out or
// redraw again; the answer tells whether the edit was taken. An edit that changes nothing may
// still answer true, while a height that cannot be read answers false.
bool VLayoutGrid::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	outRelayout = false;
	outRefresh = false;
	VGridView* view = GetGridView();
	if (!view)
		return VLayoutFrame::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	// The usual ending for an edit that affects both layout and appearance; it always answers
	// true.
	auto both = [&] {
		outRelayout = true;
		outRefresh = true;
		InvalidateContent();
		return true;
	};
	switch (inNumber) {
	case 431: view->SetSortable(ioValue.fBoolean || ioValue.fLong != 0); return true;
	case 433: {
		// Starts from the present unit, so that a number typed without one keeps it.
		int32_t unit = view->GetRowHeightUnit();
		int32_t height = 0;
		if (!ParseHeightWithUnit(ioValue.fString, height, unit))
			return false;
		// Any number read is brought into 1 to 32767, so "0p" sets one pixel.
		view->SetRowHeights(std::clamp(height, 1, 32767), unit);
		return both();
	}
	case 434: {
		// Recorded before the columns change, because the command takes the earlier description
		// when it is made.
		RecordUndo(200);
		// A negative count means 0. Going from 3 to 5 inserts 2 after column 3; going from 5 to 2
		// deletes 3 starting at column 3.
		const int32_t count = std::max(0, ioValue.fLong);
		if (count > fColumnCount)
			(void)InsertColumns(fColumnCount, count - fColumnCount);
		else if (count < fColumnCount)
			(void)DeleteColumns(count + 1, fColumnCount - count);
		return both();
	}
	case 437: view->SetVerticalGridVisible(ioValue.fBoolean || ioValue.fLong != 0); return both();
	case 439: view->SetHorizontalGridVisible(ioValue.fBoolean || ioValue.fLong != 0); return both();
	case 441: {
		// As for the column count, the command must describe the list box before ChangeDataKind
		// alters it.
		RecordUndo(201);
		// Choices 1 to 4 become kinds 0 to 3, and values outside are brought to the nearest kind.
		const int32_t kind = std::clamp(ioValue.fLong - 1, 0, 3);
		ChangeDataKind(kind);
		// A collection list box gives up its variable, and the other kinds give up the four
		// collection expressions, so one kind's texts do not linger in another.
		if (kind == kDataCollection) {
			SetVariable(VString(), kKindFromName);
		} else {
			fCollectionExpression.Clear();
			fCurrentItemExpression.Clear();
			fCurrentPositionExpression.Clear();
			fSelectedItemsExpression.Clear();
		}
		return both();
	}
	case 448: view->SetFixedColumns(ioValue.fLong); return true;
	case 442:
	case 443: {
		const VQzColor color = ColorOfPropertyValue(ioValue.fLong, kColorCodeAutomaticBackground);
		if (inNumber == 442)
			SetBackgroundColor(color);
		else
			SetAlternateBackgroundColor(color);
		outRefresh = true;
		return true;
	}
	case 230: case 231: case 232: case 233: case 234: case 235: case 236: case 237: case 580: {
		// The grid font, then every column, header and footer.
		VGridFont font;
		view->GetFont(font);
		// The mask names the parts of the font that were edited, so SetGridFont leaves the others
		// alone. A mask of 0 means nothing to apply.
		const uint32_t mask = ApplyFontPropertyEdit(GetStyleSheetManager(), inNumber, ioValue, font);
		if (mask == 0)
			return true;
		// The colour is also kept in the object's drawing spec and in its sub-objects.
		// SetForegroundColor updates all of these, so the general path below is skipped.
		if (inNumber == 236) {
			SetForegroundColor(ColorOfPropertyValue(ioValue.fLong, kColorCodeAutomaticForeground));
			return both();
		}
		view->SetGridFont(font, mask);
		if (inNumber == 230)
			(void)VLayoutFrame::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
		for (const auto& member : GetMembers()) {
			// The members' flags are dropped, as both() below asks for layout and redrawing
			// anyway. Each member gets its own copy of the value because SetProperty may alter it.
			bool relayout = false, refresh = false;
			VLayoutPropertyValue value = ioValue;
			(void)member->SetProperty(inNumber, value, relayout, refresh);
		}
		return both();
	}
	case 457:
	case 458:
	case 459:
	case 625:
		// Gives 1 to 3 for 457 to 459 and 4 for 625. SetListBoxDataExpression counts from 1 and
		// subtracts one to reach the slot.
		SetListBoxDataExpression(inNumber == 625 ? 4 : inNumber - 456, ioValue.fString);
		return true;
	case 444: {
		// Menu positions: 1 none, 3 multiple, any other single.
		view->SetCellSelectionMode(ioValue.fLong == 1 ? kCellSelectionNone : ioValue.fLong == 3 ? kCellSelectionMultiple : kCellSelectionSingle);
		return true;
	}
	case 445:
	case 446:
	case 447: {
		// An empty text removes the source by storing null in the slot.
		VGridDataArray* array = ioValue.fString.IsEmpty() ? nullptr : new VGridDataArray(ioValue.fString, kGridUnknownScope);
		view->GetStyleSources().Set(size_t(inNumber - 445), array);
		if (array)
			array->Release();
		return true;
	}
	case 537:
	case 538: {
		// Menu positions: 1 shown when needed, 2 always, any other hidden.
		const int32_t mode = ioValue.fLong == 1 ? 2 : ioValue.fLong == 2 ? 1 : 0;
		if (inNumber == 537)
			view->SetHScrollbarMode(mode);
		else
			view->SetVScrollbarMode(mode);
		outRefresh = true;
		InvalidateContent();
		return true;
	}
	case 620: {
		// The list box's automatic row heights: those of every column; other values leave them.
		const int32_t on = ioValue.fKind == VLayoutPropertyValue::kBoolean ? (ioValue.fBoolean ? 1 : 0) : ioValue.fLong;
		if (on != 0 && on != 1)
			return true;
		for (int32_t i = 1; i <= view->GetColumnCount(); ++i)
			view->GetGridColumn(i)->GetColumnModel().SetAutomaticRowHeight(on == 1);
		return both();
	}
	// The header (footer) row's height in the unit its height counts in (577, 578).
	case 569: view->SetHeaderHeight(std::clamp(ioValue.fLong, 1, 32767), view->GetHeaderHeightUnit()); return both();
	case 570: view->SetFooterHeight(std::clamp(ioValue.fLong, 1, 32767), view->GetFooterHeightUnit()); return both();
	case 449: fSelectionName = ioValue.fString; return true;
	case 450: fHighlightSetName = ioValue.fString; return true;
	case 498: view->SetMoveableRows(ioValue.fBoolean || ioValue.fLong != 0); return true;
	case 526: {
		// Compared before SetTableNumber overwrites the old number. The same table again asks for
		// no layout or redrawing.
		const bool changed = fTableNumber != ioValue.fLong;
		SetTableNumber(ioValue.fLong);
		if (changed)
			both();
		return true;
	}
	case 566:
		view->SetLockedColumns(ioValue.fLong, true);
		return both();
	case 567: view->ShowColHeaders(ioValue.fLong == 0); return both();
	case 568: view->ShowColFooters(ioValue.fLong == 0); return both();
	case 438:
	case 440: {
		const VGridDynamicColor color(ColorOfPropertyValue(ioValue.fLong, kColorCodeAutomaticBackground));
		if (inNumber == 438)
			view->SetVerticalGridColor(color);
		else
			view->SetHorizontalGridColor(color);
		outRefresh = true;
		InvalidateContent();
		return true;
	}
	case 539:
	case 601: {
		// Holds the reference that came with new, so it is let go at the end of the block
		// whichever branch took the array. It is null for an empty text, which removes the source.
		VRefPtr<VGridDataArray> array(ioValue.fString.IsEmpty() ? nullptr : new VGridDataArray(ioValue.fString, kGridUnknownScope), false);
		if (inNumber == 539)
			view->GetStyleSources().Set(kExtraPropertiesSource, array.Get());
		else
			view->GetRowsHeights().SetHeightsArray(array.Get());
		return true;
	}
	case 545: {
		// The first column's source shows its levels as the view does; it keeps them all.
		const bool hierarchical = IsPropertyFlagSet(ioValue);
		// Set in the view and in the first column's source, which each keep the state.
		view->SetHierarchical(hierarchical);
		if (view->GetColumnCount() >= 1) {
			if (VGridData* first = view->GetGridColumn(1)->GetData())
				first->SetHierarchical(hierarchical);
			// A hierarchy is displayed in the first column, so that column's setting is made
			// visible with it.
			if (hierarchical)
				view->GetGridColumn(1)->SetVisibleSetting(true);
		}
		return both();
	}
	case 546: case 547: case 548: case 549: case 550: case 551: case 552: case 553: case 554: case 555: {
		auto* array = view->GetColumnCount() >= 1 ? dynamic_cast<VGridDataArray*>(view->GetGridColumn(1)->GetData()) : nullptr;
		// With no columns, or a first column without an array, there is no level to replace, and
		// the edit is taken without effect.
		if (!array)
			return true;
		array->ReplaceLevel(ioValue.fString, kGridUnknownScope, inNumber - 546);
		return both();
	}
	case 579: {
		// The same height, counted in the other unit.
		const int32_t unit = ioValue.fLong == VGridDynamicHeight::kLines ? VGridDynamicHeight::kLines : VGridDynamicHeight::kPixels;
		// The present height is read in the new unit and stored with it. The lower bound of 1
		// keeps a height that converts to 0 from leaving empty rows.
		view->SetRowHeights(std::max(1, view->GetRowHeightValue(unit)), unit);
		return both();
	}
	case 581:
		// One switch for three flags. For a list box that was not a scrollable area they stay as
		// they are.
		if (fFromScrollArea)
			fSelectWithElement0 = fExtendsSingleColumnVisible = fDragColumn = IsPropertyFlagSet(ioValue);
		return both();
	case 594: {
		static constexpr std::pair<uint8_t, const char*> kActions[] = { { 0, "" }, { 12, "editSubrecord" }, { 30, "displaySubrecord" } };
		// The choice is turned into an index: 2 picks code 12, 3 picks code 30, and anything else
		// picks 0 with an empty name. Code and name are taken from one entry, so they match.
		const auto& [code, name] = kActions[ioValue.fLong == 2 ? 1 : ioValue.fLong == 3 ? 2 : 0];
		fDoubleClickAction = code;
		fDoubleClickActionName = VString(name);
		return true;
	}
	case 595:
		// Without the editor's list of form names the name is the one typed.
		SetInputFormName(ioValue.fString);
		outRefresh = true;
		return true;
	case 247:
		view->SetFocusable(IsPropertyFlagSet(ioValue));
		outRelayout = true;
		return true;
	case 613: fHighlightMode = !IsPropertyFlagSet(ioValue); return true;
	case 577: view->SetHeaderHeightUnit(ioValue.fLong == VGridDynamicHeight::kLines ? VGridDynamicHeight::kLines : VGridDynamicHeight::kPixels); return both();
	case 578: view->SetFooterHeightUnit(ioValue.fLong == VGridDynamicHeight::kLines ? VGridDynamicHeight::kLines : VGridDynamicHeight::kPixels); return both();
	case 582: view->SetHasHeaderRow(IsPropertyFlagSet(ioValue)); return both();
	case 583: view->SetHasFooterRow(IsPropertyFlagSet(ioValue)); return both();
	case 599: {
		// The truncation of every column and footer.
		bool relayout = false, refresh = false;
		// Columns and footers are always both tried. The footers report into flags of their own,
		// which are merged afterwards so that the columns' report is not lost.
		const bool columns = SetColumnsPropertyValue(inNumber, ioValue, outRelayout, outRefresh, false);
		const bool footers = SetFootersPropertyValue(inNumber, ioValue, relayout, refresh, false);
		outRelayout = outRelayout || relayout;
		outRefresh = outRefresh || refresh;
		InvalidateContent();
		return columns || footers;
	}
	case 597: fSingleClickEdit = IsPropertyFlagSet(ioValue); return true;
	case 598: fHideEmptyRows = IsPropertyFlagSet(ioValue); return true;
	case 600:
		// Values 0 and 1 become modes 1 and 2; any other value leaves the mode unchanged.
		if (ioValue.fLong == 0 || ioValue.fLong == 1)
			view->SetColumnResizing(ioValue.fLong + 1);
		outRefresh = true;
		InvalidateContent();
		return true;
	case 615: view->SetGoToPage(ioValue.fLong == 2); return true;
	case 616: case 617: case 618: case 619: *CollectionExpression(inNumber) = ioValue.fString; return true;
	case 621:
	case 622: {
		VGridRowsHeights& heights = view->GetRowsHeights();
		// A limit is at least 1. With a minimum of 2 and a maximum of 5 lines, setting the minimum
		// to 8 raises the maximum to 8. Limits in different units are not compared.
		const int32_t value = std::max(1, ioValue.fLong);
		const int32_t minimumUnit = heights.GetAutomaticMinimumUnit(), maximumUnit = heights.GetAutomaticMaximumUnit();
		// The other limit follows when it has the same unit and would cross this one.
		if (inNumber == 621) {
			heights.SetAutomaticMinimum(value, minimumUnit);
			if (maximumUnit == minimumUnit && heights.GetAutomaticMaximum(maximumUnit) < value)
				heights.SetAutomaticMaximum(value, maximumUnit);
		} else {
			heights.SetAutomaticMaximum(value, maximumUnit);
			if (maximumUnit == minimumUnit && heights.GetAutomaticMinimum(minimumUnit) > value)
				heights.SetAutomaticMinimum(value, minimumUnit);
		}
		return true;
	}
	case 623:
	case 624: {
		VGridRowsHeights& heights = view->GetRowsHeights();
		const int32_t unit = ioValue.fLong == kGridUnitLines ? kGridUnitLines : kGridUnitPixels;
		// Reads the limit converted to the new unit and stores it with that unit, so the limit
		// keeps its size as far as rounding allows.
		if (inNumber == 623)
			heights.SetAutomaticMinimum(heights.GetAutomaticMinimum(unit), unit);
		else
			heights.SetAutomaticMaximum(heights.GetAutomaticMaximum(unit), unit);
		return both();
	}
	default: return VLayoutFrame::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
}

// Maps 616 to 619 to the text each one edits, for reading and writing alike. Any other number ends
// at the selected items' expression, so callers pass just these four.
VString* VLayoutGrid::CollectionExpression(int32_t inNumber)
{
	switch (inNumber) {
	case 616: return &fCollectionExpression;
	case 617: return &fCurrentItemExpression;
	case 618: return &fCurrentPositionExpression;
	default: return &fSelectedItemsExpression;
	}
}

// --- Colours and sources of the whole list box

void VLayoutGrid::SetBackgroundColor(const VQzColor& inColor)
{
	// The first background colour is the object's fill colour too. The alternate one has no place
	// in the drawing spec and is stored just in the grid and its sub-objects.
	GetDrawingSpec().SetFillColor(inColor);
	SpreadBackColor(inColor, true);
}

void VLayoutGrid::SetAlternateBackgroundColor(const VQzColor& inColor) { SpreadBackColor(inColor, false); }

// Sets the even colour when inFirst is true and the odd one otherwise, in the view and then in
// each sub-object. The sub-objects are included because a colour of their own takes precedence
// over the list box's when cells are drawn.
void VLayoutGrid::SpreadBackColor(const VQzColor& inColor, bool inFirst)
{
	VGridView* view = GetGridView();
	if (!view)
		return;
	VGridColor colors;
	view->GetBackColor(colors);
	if (inFirst)
		colors.SetEvenQzColor(inColor);
	else
		colors.SetOddQzColor(inColor);
	// The copy flag limits the change to the colour just set, so the other one stays.
	view->SetBackColor(colors, inFirst ? VGridColor::kCopyEven : VGridColor::kCopyOdd);
	for (const auto& member : GetMembers()) {
		if (auto* object = dynamic_cast<VGridSubObject*>(member.get())) {
			if (inFirst)
				object->SetBackgroundColor(inColor);
			else
				object->SetAlternateBackgroundColor(inColor);
		}
	}
	InvalidateContent();
}

// Stores the colour in three places that have to agree: the drawing spec, the grid font and the
// sub-objects. SyncGridFont later takes it from the drawing spec.
void VLayoutGrid::SetForegroundColor(const VQzColor& inColor)
{
	GetDrawingSpec().SetLineColor(inColor);
	if (VGridView* view = GetGridView()) {
		VGridFont font;
		font.SetColor(VGridDynamicColor(inColor));
		// The font is a new one with nothing but its colour set; the mask keeps its other
		// attributes from replacing the grid's.
		view->SetGridFont(font, VGridFont::kCopyColor);
	}
	for (const auto& member : GetMembers())
		if (auto* object = dynamic_cast<VGridSubObject*>(member.get()))
			object->SetForegroundColor(inColor);
	InvalidateContent();
}

namespace {

// A table a list box can show: one with a field that is neither a subtable nor a BLOB.
bool HasListableField(VDBQzTableProxy* inTable)
{
	// Stops at the first suitable field. A table without fields is not listable.
	constexpr uint8_t kSubtableType = 7, kBlobType = 30;
	for (sWORD field = 1, count = CountFields(inTable); field <= count; ++field)
		if (const uint8_t type = GetFieldTypeAndLength(inTable, field, nullptr, false); type != kSubtableType && type != kBlobType)
			return true;
	return false;
}

} // namespace

// Switches what the list box shows and adjusts its sources to that. It records no undo itself;
// SetProperty does so before calling. The same kind again changes nothing, so existing arrays
// survive.
void VLayoutGrid::ChangeDataKind(int32_t inKind)
{
	VGridView* view = GetGridView();
	if (!view || inKind == fDataKind)
		return;
	auto releaseSources = [&] {
		// Clears slots 0 to 3. The row controls' source in slot 4 is not touched.
		for (size_t i = 0; i < 4; ++i)
			view->GetStyleSources().Set(i, nullptr);
	};
	if (inKind == kDataArrays) {
		view->SetMoveableRows(true);
		releaseSources();
	} else {
		if (inKind == kDataTable) {
			// The form's own table, else the structure's first one that has a field to show.
			VQzDatabase* database = VQzDatabase::GetHostDatabase();
			const VLayoutDocument* document = GetDocument();
			// A document's form table is used if the database really has it; without a document,
			// or for a form with no table, the search below decides.
			const int16_t own = document ? document->GetFormTable() : 0;
			int32_t table = 0;
			if (database && own > 0 && GetTableProxyOfDatabase(database, own))
				table = own;
			else if (database)
				for (sWORD t = GetFirstTableNumber(database); t > 0 && table == 0; t = GetNextTableNumber(database, t))
					if (VDBQzTableProxy* proxy = GetTableProxyOfDatabase(database, t); proxy && HasListableField(proxy))
						table = t;
			// Stays 0 when there is no database or no table with a suitable field.
			SetTableNumber(table);
		}
		// Applies when leaving arrays. Changing among table, selection and collection keeps the
		// sources, since neither this block nor the loop below clears them.
		if (fDataKind == kDataArrays) {
			view->SetMoveableRows(false);
			releaseSources();
			view->SetHierarchical(false);
		}
	}
	// Arrays named after their columns, or no source.
	for (int32_t i = 1; i <= view->GetColumnCount(); ++i) {
		VGridColumn* column = view->GetGridColumn(i);
		if (inKind == kDataArrays) {
			// A column named "Price" gets an array named "Price", which replaces whatever source
			// it had.
			VGridDataArray* array = new VGridDataArray(column->GetName(), kGridUnknownScope);
			column->SetData(array);
			array->Release();
		} else if (fDataKind == kDataArrays) {
			column->SetData(nullptr);
		}
	}
	// Assigned last, because the tests above need the previous kind.
	fDataKind = inKind;
}

// Kinds 1 to 4 fill style source slots 0 to 3, and other values are ignored. MakeGridDataFromText
// turns the text into the source.
void VLayoutGrid::SetListBoxDataExpression(int32_t inKind, const VString& inText)
{
	VGridView* view = GetGridView();
	if (!view || inKind < 1 || inKind > 4)
		return;
	VGridData* made = MakeGridDataFromText(inText, false);
	view->GetStyleSources().Set(size_t(inKind - 1), made);
	// Lets go of this method's own reference once the slot has been set.
	ReleaseRefCountable(&made);
	InvalidateContent();
}

// --- Variables

namespace {

// Translates an array's declared type into the type code GetVariableInfo hands out. Unlisted types
// give 16. ReportVariables translates the code once more: declared type 4 becomes 17 here and type
// 4 there.
int32_t ArrayTypeCode(int32_t inType)
{
	switch (inType) {
	case 0: return 5;
	case 1: return 21;
	case 2: return 18;
	case 4: return 17;
	case 6: return 19;
	case 7: return 22;
	case 8: return 39;
	default: return 16;
	}
}

// The name of a source's first level and its scope; false for no named array.
bool ArrayOf(const VGridData* inData, VString& outName, int32_t& outScope, int32_t& outType)
{
	const auto* array = dynamic_cast<const VGridDataArray*>(inData);
	if (!array)
		return false;
	array->GetLevelNameWithoutPrefix(outName, 0);
	// Scope 2 is an interprocess variable and 1 any other, the values ReportVariables passes to
	// the checker.
	outScope = array->GetLevelScope(0) == kGridInterprocessScope ? 2 : 1;
	outType = array->GetDeclaredType();
	return !outName.IsEmpty();
}

} // namespace

// Names the variable behind one part of the list box: 0 the list box itself, 1 a column, 2 its
// header, 3 its footer, 4 to 6 and 8 the style sources, 9 the row heights. inIndex matters for
// parts 1 to 3. The answer is false when the part has no named variable.
bool VLayoutGrid::GetVariableInfo(int32_t inPart, int32_t inIndex, VString& outName, int32_t& outIsField, int32_t& outTypeCode, int32_t& outEntryReference) const
{
	outName.Clear();
	// Defaults for parts that set nothing, part 7 among them, which ends at the default case.
	outIsField = 1;
	outTypeCode = 5;
	outEntryReference = 0;
	VGridView* view = GetGridView();
	int32_t scope = 1, type = 0;
	switch (inPart) {
	case 0:
		outName = GetVariable();
		outIsField = GetVariableKind() == kInterprocessVariable ? 2 : 1;
		// With arrays the list box's own variable has code 22, and 9 with the other data kinds.
		outTypeCode = fDataKind != kDataArrays ? 9 : 22;
		break;
	case 1:
		if (VGridColumn* column = view ? view->GetGridColumn(inIndex) : nullptr; column && ArrayOf(column->GetData(), outName, scope, type)) {
			outIsField = scope;
			outTypeCode = ArrayTypeCode(type);
		}
		break;
	case 2:
	case 3: {
		VGridVariable* variable = nullptr;
		if (inPart == 2 && view && view->GetGridHeader(inIndex))
			variable = view->GetGridHeader(inIndex)->GetVariable();
		else if (inPart == 3 && view && view->GetGridFooter(inIndex))
			variable = view->GetGridFooter(inIndex)->GetVariable();
		if (variable) {
			variable->GetStoredName(outName);
			outIsField = variable->GetScope() == kGridInterprocessScope ? 2 : 1;
			// The view is not tested again, as a variable can only have been found through it.
			outTypeCode = inPart == 2 ? 9 : view->GetGridFooter(inIndex)->GetFooterValueKind();
		}
		break;
	}
	case 4:
	case 5:
	case 6:
	case 8:
		// Parts 4 to 6 are slots 0 to 2, and part 8 is slot 4, the source of the row controls.
		if (view && ArrayOf(view->GetStyleSources().Get(inPart == 8 ? 4 : size_t(inPart - 4)), outName, scope, type)) {
			outIsField = scope;
			outTypeCode = inPart == 8 ? 5 : 16;
		}
		break;
	case 9:
		if (view && ArrayOf(view->GetRowsHeights().GetHeightsArray(), outName, scope, type)) {
			outIsField = scope;
			outTypeCode = 16;
		}
		break;
	default:
		break;
	}
	// Names are limited to 255 characters for whoever receives them.
	if (outName.GetLength() > 255)
		outName.Truncate(255);
	return !outName.IsEmpty();
}

// Passes the list box's variables to the checker: its own first, then those of each column, then
// the row sources. It stops with false as soon as the checker refuses one; parts without a name
// are passed over.
bool VLayoutGrid::ReportVariables(void* inContext, VariableChecker& ioChecker) const
{
	auto report = [&](int32_t inPart, int32_t inIndex, bool inFlag) {
		VString name;
		int32_t field = 1, code = 5, reference = 0;
		// A part without a name is passed only with entry properties, which these have none of.
		if (!GetVariableInfo(inPart, inIndex, name, field, code, reference))
			return true;
		int32_t type = 0, kind = 0;
		// Codes 16 to 19, 21 and 22 are arrays and get kind 4. Codes not listed, such as 5 and 39,
		// are reported with type 0 and kind 0.
		switch (code) {
		case 1: case 8: case 9: type = 3; break;
		case 3: case 10: type = 6; break;
		case 16: type = 2; kind = 4; break;
		case 17: type = 4; kind = 4; break;
		case 18: case 21: type = 8; kind = 4; break;
		case 19: type = 6; kind = 4; break;
		case 22: type = 7; kind = 4; break;
		default: break;
		}
		// Column parts are reported with inFlag false, so an array there goes out with type 0
		// while its kind stays 4. A header's code 9 lies outside the range and keeps type 3.
		if (!inFlag && code >= 16 && code <= 22)
			type = 0;
		return ioChecker.AddVariable(inContext, field == 2 ? 2 : 1, name, 0, 0, type, reference, GetName(), kind);
	};
	if (!report(0, 0, true))
		return false;
	for (int32_t i = 1; i <= fColumnCount; ++i) {
		// Header and footer come before the column's own array, and part 7 currently yields no
		// name.
		for (int32_t part : { 2, 3, 7, 1 })
			if (!report(part, i, false))
				return false;
	}
	for (int32_t part : { 4, 5, 6, 8, 9 })
		if (!report(part, 0, true))
			return false;
	return true;
}

// Lists the identifiers of the items that fit the present selection, in menu order. A star at the
// end marks a checked item; NewMenuItem takes it off again.
std::vector<VString> VLayoutGrid::GetContextMenuItems() const
{
	std::vector<VString> items;
	VGridView* view = GetGridView();
	if (!view)
		return items;
	// Column numbers start at 1 and the flags at 0. A number outside the vector counts as not
	// selected, so vectors shorter than the column count do no harm.
	auto selected = [](const std::vector<bool>& inFlags, int32_t inIndex) { return inIndex >= 1 && size_t(inIndex) <= inFlags.size() && inFlags[size_t(inIndex - 1)]; };
	auto count = [](const std::vector<bool>& inFlags) { return int32_t(std::count(inFlags.begin(), inFlags.end(), true)); };
	const bool firstSelected = selected(fSelectedColumns, 1) || selected(fSelectedHeaders, 1);
	const bool hierarchical = view->IsHierarchical();
	const int32_t headers = count(fSelectedHeaders);
	const int32_t footers = count(fSelectedFooters);
	auto add = [&](const char* inID, bool inShown) {
		if (inShown)
			items.emplace_back(inID);
	};
	// In a hierarchical list box the first column carries the hierarchy, so inserting before it,
	// duplicating it and deleting it are not offered while it is selected.
	add("gridAddColumn", !(hierarchical && firstSelected));
	add("gridAddColAfter", true);
	add("gridAddColAtBegin", true);
	add("gridAddColAtEnd", true);
	add("gridDuplicateColumn", !(hierarchical && firstSelected));
	add("gridDeleteColumn", !(hierarchical && firstSelected));
	add(fShowInvisibleColumns ? "gridShowInvisibleCols*" : "gridShowInvisibleCols", true);
	add("gridSetHierarchy", fDataKind == kDataArrays && !hierarchical && selected(fSelectedColumns, 1));
	// Needs exactly one selected column and the first as the current one, since the command splits
	// the current column.
	add("gridCancelHierarchy", fDataKind == kDataArrays && hierarchical && count(fSelectedColumns) == 1 && fCurrentColumn == 1);
	// Without a selected header the colours come in a sub-menu; with one, the text colour is
	// offered as a single item.
	add("gridMultiChooseCol", headers == 0);
	add("gridSingleChooseForeCol", headers != 0);
	add("gridChooseBackCol", headers == 0);
	add("gridChooseAltBackCol", headers == 0 && footers == 0);
	return items;
}

// Identifiers are compared as a whole and without the star. An unknown one gives 0, as does
// "gridMultiChooseCol", which opens a sub-menu and has no command.
int32_t VLayoutGrid::MessageOfMenuItem(const VString& inItem)
{
	static constexpr std::pair<const char*, int32_t> kMessages[] = { { "gridAddColumn", 101 }, { "gridAddColAfter", 107 }, { "gridAddColAtBegin", 108 }, { "gridAddColAtEnd", 109 },
		{ "gridDuplicateColumn", 102 }, { "gridDeleteColumn", 103 }, { "gridShowInvisibleCols", 104 }, { "gridSetHierarchy", 105 }, { "gridCancelHierarchy", 106 },
		{ "gridSingleChooseForeCol", 110 }, { "gridChooseForeCol", 110 }, { "gridChooseBackCol", 111 }, { "gridChooseAltBackCol", 112 } };
	for (const auto& [item, message] : kMessages)
		if (inItem == VString(item))
			return message;
	return 0;
}

namespace {

// The titles of the context menu's items; the colour items of several parts go in a sub-menu.
constexpr std::pair<const char*, const char*> kMenuTitles[] = { { "gridAddColumn", "Insert Column" }, { "gridAddColAfter", "Add Column After" },
	{ "gridAddColAtBegin", "Add Column at Beginning" }, { "gridAddColAtEnd", "Add Column at End" }, { "gridDuplicateColumn", "Duplicate Column" },
	{ "gridDeleteColumn", "Delete Column" }, { "gridShowInvisibleCols", "Show Invisible Columns" }, { "gridSetHierarchy", "Make Hierarchical" },
	{ "gridCancelHierarchy", "Cancel Hierarchy" }, { "gridMultiChooseCol", "Colours" }, { "gridSingleChooseForeCol", "Text Colour..." },
	{ "gridChooseForeCol", "Text Colour..." }, { "gridChooseBackCol", "Background Colour..." }, { "gridChooseAltBackCol", "Alternate Background Colour..." } };

// "gridShowInvisibleCols*" becomes a checked item with the command "gridShowInvisibleCols", the
// form MessageOfMenuItem knows.
VMenuItem* NewMenuItem(const VString& inID)
{
	VString id = inID;
	const bool checked = !id.IsEmpty() && id[id.GetLength() - 1] == '*';
	if (checked)
		id.Truncate(id.GetLength() - 1);
	// An identifier missing from the table serves as its own title.
	VString title = id;
	for (const auto& [item, text] : kMenuTitles)
		if (id == VString(item))
			title = VString(text);
	auto* item = new VMenuItem(kMenuItemCommand, title);
	item->SetCommandID(id);
	item->SetChecked(checked);
	return item;
}

} // namespace

// Builds the menu from GetContextMenuItems, shows it and carries out the choice. False means no
// view, nothing chosen, or a command that was not carried out.
bool VLayoutGrid::ShowContextMenu(const VPoint& inWhere, const VWindow* inWindow)
{
	if (!GetGridView())
		return false;
	const std::vector<VString> items = GetContextMenuItems();
	auto isColour = [](const VString& inID) { return inID == VString("gridChooseBackCol") || inID == VString("gridChooseAltBackCol"); };
	const VString menuName("LayoutGridContextualMenu");
	auto* menu = new VMenu;
	for (const VString& id : items) {
		// The sub-menu always starts with the text colour and then takes the background items the
		// list contains.
		if (id == VString("gridMultiChooseCol")) {
			auto* colours = new VMenu;
			colours->AppendItem(NewMenuItem(VString("gridChooseForeCol")));
			for (const VString& other : items)
				if (isColour(other))
					colours->AppendItem(NewMenuItem(other));
			VMenuItem* parent = NewMenuItem(id);
			parent->SetSubMenu(colours);
			menu->AppendItem(parent);
		} else if (!isColour(id) || std::find(items.begin(), items.end(), VString("gridMultiChooseCol")) == items.end()) {
			menu->AppendItem(NewMenuItem(id));
		}
	}
	VContextualMenu contextual(menuName);
	contextual.AddMenu(menuName, menu);
	if (!contextual.Show(inWhere, inWindow, -1))
		return false;
	return ChooseContextMenuItem(contextual.GetSelectedCommandID());
}

void VLayoutGrid::FrameMouseDown(const VPoint& inPoint, const VMouseEvent& inEvent)
{
	// A right click ends here whatever the menu answered, so it does not reach the frame's own
	// handling.
	if (inEvent.fButton == VMouseButton::kRight) {
		(void)ShowContextMenu(inEvent.fGlobal, nullptr);
		return;
	}
	VLayoutFrame::FrameMouseDown(inPoint, inEvent);
}

// The command goes to the view as a message and not straight to a method. An unknown identifier
// gives false without bothering the view.
bool VLayoutGrid::ChooseContextMenuItem(const VString& inItem)
{
	const int32_t message = MessageOfMenuItem(inItem);
	VGridView* view = GetGridView();
	return message != 0 && view && view->DoFrameMessage(message);
}

// Carries out the commands numbered in MessageOfMenuItem, and 113, which has no menu item there.
// Refused means the command is known but could not be done; not handled means the number is not
// known here.
int32_t VLayoutGrid::FrameMessage(int32_t inMessage, int32_t)
{
	VGridView* view = GetGridView();
	if (!view)
		return kGridAnswerNotHandled;
	// The current column can be out of date after a deletion, so it is brought between 1 and the
	// column count. With no columns it is 1.
	const int32_t current = std::clamp(fCurrentColumn, 1, std::max(1, fColumnCount));
	// Sizes the three selection vectors by fColumnCount, so it has to run after an insertion has
	// updated that count.
	auto selectOnly = [&](int32_t inColumn) {
		for (std::vector<bool>* flags : { &fSelectedHeaders, &fSelectedFooters, &fSelectedColumns })
			flags->assign(size_t(fColumnCount), false);
		SelectColumn(inColumn, true);
	};
	switch (inMessage) {
	// Inserting after current - 1 puts the new column at current, pushing the old one to the
	// right. The new column is then the one selected.
	case 101:
		(void)InsertColumns(current - 1, 1);
		selectOnly(current);
		return kGridAnswerHandled;
	case 102:
		if (!DuplicateColumn(current))
			return kGridAnswerRefused;
		selectOnly(current);
		return kGridAnswerHandled;
	case 103:
		return DeleteColumns(current, 1) ? kGridAnswerHandled : kGridAnswerRefused;
	case 104:
		ShowInvisibleColumns();
		return kGridAnswerHandled;
	case 107:
		(void)InsertColumns(current, 1);
		selectOnly(current + 1);
		return kGridAnswerHandled;
	case 108:
		(void)InsertColumns(0, 1);
		selectOnly(1);
		return kGridAnswerHandled;
	case 109:
		(void)InsertColumns(fColumnCount, 1);
		// The count already includes the new column here, so this selects the last one.
		selectOnly(fColumnCount);
		return kGridAnswerHandled;
	case 105:
		return MakeFirstColumnHierarchical() ? kGridAnswerHandled : kGridAnswerRefused;
	case 106:
		return SplitHierarchicalColumn(current) ? kGridAnswerHandled : kGridAnswerRefused;
	case 110:
	case 111:
	case 112:
		// Messages 110, 111 and 112 become 0 for the text, 1 for the background and 2 for the
		// alternate background.
		return ChooseSelectionColor(inMessage - 110) ? kGridAnswerHandled : kGridAnswerRefused;
	case 113:
		view->SetQuickReportFeaturesEnabled(!view->AreQuickReportFeaturesEnabled());
		return kGridAnswerHandled;
	default:
		return kGridAnswerNotHandled;
	}
}

// --- Hierarchy

bool VLayoutGrid::MakeFirstColumnHierarchical()
{
	// Merges the selected columns into the first as levels of its array. The list box must show
	// arrays, not be hierarchical yet, and have column 1 selected with an array in it; otherwise
	// nothing changes and the answer is false.
	VGridView* view = GetGridView();
	auto* first = view && fDataKind == kDataArrays && !view->IsHierarchical() && IsColumnSelected(1) ? dynamic_cast<VGridDataArray*>(view->GetGridColumn(1)->GetData()) : nullptr;
	if (!first)
		return false;
	std::vector<int32_t> others;
	// The first column takes the room of those it absorbs: widths of 100, 60 and 40 make one of
	// 200.
	int32_t width = view->GetColumnWidth(1);
	for (int32_t i = 2; i <= fColumnCount; ++i) {
		if (!IsColumnSelected(i))
			continue;
		others.push_back(i);
		width += view->GetColumnWidth(i);
		// Each level of the other column's array becomes a further level of the first.
		if (const auto* data = dynamic_cast<const VGridDataArray*>(view->GetGridColumn(i)->GetData())) {
			// At least one level is asked for even if the count is 0, and a level without a
			// variable is left out.
			for (int32_t level = 0; level < std::max<int32_t>(1, int32_t(data->GetLevelCount())); ++level)
				if (VGridVariable* variable = data->GetLevelVariable(level))
					first->AddLevel(variable);
		}
	}
	first->SetHierarchical(true);
	view->SetHierarchical(true);
	// Deletes from right to left so that the remaining numbers stay valid. With columns 2 and 4,
	// deleting 2 first would turn 4 into 3.
	for (auto it = others.rbegin(); it != others.rend(); ++it)
		view->DelCols(*it, 1);
	view->SetColumnWidth(1, width, false, true);
	SyncColumnCount();
	CreateSubObjects(false);
	SelectColumn(1, true);
	InvalidateContent();
	return true;
}

bool VLayoutGrid::SplitHierarchicalColumn(int32_t inColumn)
{
	// The reverse of MakeFirstColumnHierarchical: each level after the first becomes a column of
	// its own to the right. It needs a hierarchical list box showing arrays and an array in the
	// given column.
	VGridView* view = GetGridView();
	auto* data = view && fDataKind == kDataArrays && view->IsHierarchical() && view->IsColumnIndexValid(inColumn) ? dynamic_cast<VGridDataArray*>(view->GetGridColumn(inColumn)->GetData()) : nullptr;
	if (!data)
		return false;
	const int32_t levels = data->GetLevelCount();
	// Collects the later levels' variables before DropExtraLevels removes them from the array. The
	// names are still read from them further down.
	std::vector<VRefPtr<VGridVariable>> later;
	for (int32_t level = 1; level < levels; ++level)
		later.emplace_back(data->GetLevelVariable(level));
	// The width is shared equally: 300 over 3 levels gives 100 each. At least one level is
	// assumed, which avoids a division by zero.
	const int32_t width = view->GetColumnWidth(inColumn) / std::max(1, levels);
	// The first level stays the column's; the hierarchy ends.
	data->SetHierarchical(false);
	data->DropExtraLevels();
	view->SetHierarchical(false);
	view->SetColumnWidth(inColumn, width, false, true);
	// Held back until the new columns have their defaults, arrays and widths.
	fSuspendColumnSync = true;
	view->InsertCols(inColumn + 1, int32_t(later.size()));
	fSuspendColumnSync = false;
	for (size_t i = 0; i < later.size(); ++i) {
		const int32_t at = inColumn + 1 + int32_t(i);
		for (int32_t kind : { VGridSubObject::kColumn, VGridSubObject::kHeader, VGridSubObject::kFooter })
			NewGridSubObject(kind, GetDocument(), this, view, at)->SetDefaults();
		VString name;
		later[i]->GetName(name);
		// Set after SetDefaults, so the level's array is the source that remains. The column is
		// given the array before the reference from new is released.
		VGridDataArray* level = new VGridDataArray(name, kGridUnknownScope);
		view->GetGridColumn(at)->SetData(level);
		level->Release();
		view->SetColumnWidth(at, width, false, true);
	}
	SyncColumnCount();
	CreateSubObjects(false);
	// Leaves the original column and those made from its levels selected, so a split of 3 levels
	// at column 1 selects columns 1 to 3.
	SelectSubObjectRange(inColumn, int32_t(later.size()) + 1, 0, VGridSubObject::kColumn);
	fCurrentColumn = inColumn;
	InvalidateContent();
	return true;
}

// --- Colours of the selection

namespace {

// The swatches the colour panel offers for list box parts.
constexpr uint32_t kPanelColors[] = { 0xFFFFFF, 0xC0C0C0, 0x808080, 0x000000, 0xFF0000, 0x800000, 0xFFFF00, 0x808000, 0x00FF00, 0x008000, 0x00FFFF, 0x008080,
	0x0000FF, 0x000080, 0xFF00FF, 0x800080, 0xAAAAAA, 0xF0F0F0 };

} // namespace

// Asks for a colour and gives it to the selected columns, headers and footers. inWhich 0 is the
// text, 1 the background, anything else the alternate background. Cancelling the panel gives false
// and changes nothing.
bool VLayoutGrid::ChooseSelectionColor(int32_t inWhich)
{
	VColorPanel& panel = VColorPanel::Get();
	std::vector<VColor> palette;
	for (uint32_t rgb : kPanelColors)
		palette.push_back(VColor::FromRGB(rgb, 0xFF));
	panel.SetPalette(palette);
	VColor chosen;
	if (!panel.RunModal(kWhiteColor, VPoint{}, nullptr, chosen))
		return false;
	// The chosen colour is stored as a plain one, so it no longer follows an automatic colour.
	const VQzColor color(kColorCodePlain, chosen);
	for (const auto& member : GetMembers()) {
		auto* object = dynamic_cast<VGridSubObject*>(member.get());
		// Selection is kept by column number and part, so a sub-object is matched by both. Members
		// that are not sub-objects of the grid are skipped.
		if (!object || !IsSubObjectSelected(object->GetColumnIndex(), object->GetSubObjectKind()))
			continue;
		if (inWhich == 0)
			object->SetForegroundColor(color);
		else if (inWhich == 1)
			object->SetBackgroundColor(color);
		else
			object->SetAlternateBackgroundColor(color);
	}
	InvalidateContent();
	return true;
}
