/*
 * Holds the style of list box cells and does the work that depends on it: making the controls
 * inside a cell, and drawing and measuring values by type. Font, format, back colour and list
 * provider are optional, and a lookup climbs the parent chain to the nearest displayer that has
 * one, so a child made for a value's shape inherits what it lacks. Binding to a value type
 * rebuilds the controls only when a key of what they depend on has changed. Drawing and measuring
 * share the same line breaking and styled text loading, so a measured size follows what is
 * painted.
 */
#include "forms/listbox/cells/VGridCellDisplayer.h"

#include "forms/listbox/cells/VGridButtons.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridCheckBox.h"
#include "forms/listbox/cells/VGridDropDown.h"
#include "forms/listbox/cells/VGridInputControl.h"
#include "forms/listbox/cells/VGridTreeItem.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/objects/VFormObject_Picture.h"
#include "resources/PictureFormats.h"

#include "platform/base/VValueBag.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"
#include "platform/paint/VPictureValue.h"
#include "platform/panes/VStyledTextEditView.h"
#include "platform/scribe/VDocCacheQzExp.h"
#include "platform/panes/VView.h"
#include "platform/scribe/VDocRTF.h"

#include <algorithm>
#include <functional>
#include <sstream>
#include <cmath>

using namespace ulmo;

namespace {

// A multi-style cell's text (span text, or RTF) read into a view that lays it out with its
// runs over the column's font, as the in-cell editor shows it: lines break at line ends, and
// at the width when it wraps (0: no wrapping). False when the text cannot be read (it is then
// drawn as plain text). Its expressions are evaluated through the cache when one is given.
bool LoadStyledCellText(VStyledTextEditView& ioView, const VString& inText, const VFont& inFont, const VColor& inColor, double inLeft, double inTop, double inWrapWidth,
	VDocCacheQzExp* inExpressions)
{
	ioView.SetProperty(VStyledTextEditView::kPropertyStyled, true);
	ioView.SetProperty(VStyledTextEditView::kPropertyMultiLine, true);
	ioView.SetTextFont(inFont);
	ioView.SetTextForeColor(inColor);
	// A wrap width of 0 gives a box 32000 wide, so that in practice lines break only at line ends.
	// With a left of 10 and a wrap width of 80 the box runs from 10 to 90.
	ioView.SetTextBox({ inLeft, inTop, inLeft + (inWrapWidth > 0 ? inWrapWidth : 32000.0), inTop + inFont.GetLineHeight() });
	if (!(VDocRTF::IsRTF(inText) ? ioView.SetRTFText(inText) : ioView.SetSpanText(inText)))
		return false;
	if (inExpressions && ioView.HasSpanReferences()) {
		// The cache belongs to the caller, so it is attached for the evaluation alone and the view
		// keeps no pointer to it.
		ioView.SetDocumentCache(inExpressions);
		ioView.EvalExpressions(0, -1);
		ioView.SetDocumentCache(nullptr);
	}
	return true;
}

// A one-line styled text wider than the width is cut where it stops fitting and ends with an
// ellipsis in the style of the last character kept (at the least, the ellipsis alone).
void CutStyledLineWithEllipsis(VStyledTextEditView& ioView, double inWidth)
{
	VString ellipsis;
	ellipsis.AppendUniChar(0x2026);
	const VRect box = ioView.GetTextBox();
	const sLONG length = sLONG(ioView.GetText().GetLength());
	// The first guess is the character under the right limit; the ellipsis itself needs room, so
	// the loop usually has to step back from there.
	sLONG keep = std::clamp(ioView.GetPositionAt({ box.fLeft + inWidth, box.fTop + 1 }), sLONG(0), length);
	// Each try replaces everything from keep to the end with the ellipsis and measures the result.
	// If it is still too wide, Undo brings the full text back before keep goes down by one,
	// because length and keep are positions in the uncut text. At keep 0 the ellipsis stays even
	// if it does not fit.
	for (;; --keep) {
		ioView.SetSelection(keep, length);
		if (!ioView.TypeText(ellipsis))
			return;
		double width = 0, height = 0;
		ioView.GetTextBoxSize(width, height);
		if (width <= inWidth || keep == 0)
			return;
		(void)ioView.Undo();
	}
}

template <typename TStyle>
void CopyOwned(const std::unique_ptr<TStyle>& inFrom, std::unique_ptr<TStyle>& outTo)
{
	// A deep copy, and a missing style clears the target, so that the copy inherits where the
	// original does.
	outTo = inFrom ? std::make_unique<TStyle>(*inFrom) : nullptr;
}

template <typename TStyle>
void LoadOwned(const VValueBag& inBag, const char* inElement, std::unique_ptr<TStyle>& ioStyle)
{
	// A missing element leaves the present style as it was; a present one is read over the
	// existing object, which is created only if needed.
	const VValueBag* element = inBag.GetUniqueElement(inElement);
	if (!element)
		return;
	if (!ioStyle)
		ioStyle = std::make_unique<TStyle>();
	ioStyle->LoadFromBag(*element);
}

template <typename TStyle>
void SaveOwned(const std::unique_ptr<TStyle>& inStyle, const char* inElement, VValueBag& ioBag)
{
	// A missing style writes no element, so reading the bag back does not create one that would
	// hide the parent's.
	if (inStyle)
		inStyle->SaveToBag(*ioBag.AddNewElement(inElement));
}

// Text is inset by this much from the cell on each side.
constexpr double kTextInset = 2;

VString Masked(const VString& inText)
{
	VString masked;
	// One star for each UTF-16 unit, line ends included, so the mask of a text with several lines
	// has no line end left.
	masked.AppendUniCharRepeat('*', inText.GetLength());
	return masked;
}

// The text, or as much of it as fits the width followed by an ellipsis.
VString Ellipsized(const VString& inText, double inWidth, const VFont& inFont)
{
	if (inFont.GetTextWidth(inText) <= inWidth)
		return inText;
	VString ellipsis;
	ellipsis.AppendUniChar(0x2026);
	VIndex fits = 0;
	VIndex low = 1;
	VIndex high = inText.GetLength();
	// A binary search for the longest start that fits together with the ellipsis. With 10
	// characters of which 6 fit, it tries 5 (fits), 8 (too wide), 6 (fits) and 7 (too wide),
	// leaving fits at 6. If not even one character fits, the ellipsis is returned alone, whatever
	// its width.
	while (low <= high) {
		const VIndex middle = (low + high) / 2;
		VString candidate = inText.GetSubString(1, middle);
		candidate.AppendString(ellipsis);
		if (inFont.GetTextWidth(candidate) <= inWidth) {
			fits = middle;
			low = middle + 1;
		} else {
			high = middle - 1;
		}
	}
	VString cut = fits > 0 ? inText.GetSubString(1, fits) : VString();
	cut.AppendString(ellipsis);
	return cut;
}

// The picture a cell holds; null for any other value.
const VPicture* CellPicture(const VGridCellValue& inValue)
{
	const auto* picture = dynamic_cast<const VPictureValue*>(inValue.GetVValue());
	// The pointer returned is into the value, so it must not be kept beyond it.
	return picture && !picture->GetPicture().IsEmpty() ? &picture->GetPicture() : nullptr;
}

double MeasurePicture(const VGridCellValue& inValue, double inWidth, const VGridFormat& inFormat)
{
	const VPicture* picture = CellPicture(inValue);
	double width = 0, height = 0;
	// Written as a negated comparison so that a size that is not a number is refused too, before
	// the division below.
	if (!picture || !picture->GetNaturalSize(width, height) || !(width > 0) || !(height > 0))
		return 0;
	// Formats 1 and 2 need the picture's own height, whatever the cell's width. Formats 4, 6, 7
	// and 8 follow the width: a 200 by 100 picture in a cell 104 wide is shown 100 wide and 50
	// high, and so asks for 54. For the others 0 means that the picture asks for no height.
	switch (inFormat.GetPictureFormat()) {
		case 1:
		case 2:
			return height + 4;
		case 4:
		case 6:
		case 7:
		case 8: {
			const double shown = inWidth - 2 * kTextInset;
			return shown > 0 ? std::ceil(shown * height / width) + 4 : 0;
		}
		default:
			return 0;
	}
}

} // namespace

void VGridCellDisplayer::SetFontStyle(const VGridFont& inFont, uint32_t inMask, const VGridFont* inBase)
{
	// Returning here keeps an empty change from creating a font, which would cut the displayer off
	// from its parent's.
	if (inMask == 0)
		return;
	// The first font of its own is a copy of the base, so that the parts outside the mask keep the
	// look they had; without a base they come from inFont too.
	if (!fFont)
		fFont = std::make_unique<VGridFont>(inBase ? *inBase : inFont);
	fFont->CopyFrom(inFont, inMask);
	// The password flag follows the font's name: naming another font later clears it. Without a
	// format of its own the displayer gets one only when the flag has to be set, since from then
	// on FindFormat stops here instead of reaching the parent's.
	const bool password = fFont->GetName() == VString("%password");
	if (fFormat) {
		fFormat->SetPassword(password);
	} else if (password) {
		fFormat = std::make_unique<VGridFormat>();
		fFormat->SetPassword(true);
	}
}

VGridCellDisplayer::VGridCellDisplayer() = default;

// Only the style is copied: the parent, the children, the value type and the controls are not.
VGridCellDisplayer::VGridCellDisplayer(const VGridCellDisplayer& inOther) { CopyStyle(inOther); }

VGridCellDisplayer::~VGridCellDisplayer() = default;

void VGridCellDisplayer::SetTextColors(const VColor& inPlain, const VColor& inRow)
{
	fPlainTextColor = inPlain;
	fRowTextColor = inRow;
}

VGridCellDisplayer::ControlsKey VGridCellDisplayer::MakeControlsKey(int32_t inValueType, int32_t inCheckBoxMode) const
{
	// The key gathers what MakeValueControl and MakeButtonControl read to decide what to build.
	// The format's texts are kept beside its address because a format can be changed in place.
	// Anything new those methods come to depend on belongs here too, or BindToValueType will keep
	// controls that no longer fit.
	ControlsKey key;
	key.fValueType = inValueType;
	key.fCheckBoxMode = inCheckBoxMode;
	key.fHierarchical = fHierarchical;
	const VGridFormat* format = FindFormat();
	key.fFormat = format;
	if (format) {
		key.fBooleanKind = format->GetBooleanKind();
		key.fCheckboxTitle = format->GetCheckboxTitle();
		key.fTrueText = format->GetTrueText();
		key.fFalseText = format->GetFalseText();
	}
	key.fAlternate = fAlternateButtonText;
	const VGridListDataProvider* lists = FindListProvider();
	key.fProvider = lists;
	if (lists) {
		key.fRequired = lists->HasRequiredList();
		key.fChoice = lists->HasChoiceList();
		key.fUnits = lists->HasUnitsList();
		key.fSaveMode = lists->GetSaveMode();
	}
	return key;
}

void VGridCellDisplayer::BuildControls(const VGridView* inHost)
{
	// Recorded from the same type and mode the controls are made from, so that the next bind can
	// tell whether they still fit.
	fControlsKey = MakeControlsKey(fValueType, fCheckBoxMode);
	fValueControl = MakeValueControl(inHost);
	fButtonControl = MakeButtonControl(inHost);
	// The range tests here and below rely on the order of the value type constants, so a new type
	// must be placed with care.
	const bool number = fValueType >= kGridInteger && fValueType <= kGridReal;
	// Read after the value control is made, because a boolean counts as boxed only if it got a
	// control; its format may leave it without one.
	const bool boxed = (fValueType == kGridBoolean && fValueControl) || (number && fCheckBoxMode == kCheckBoxThreeState);
	// Values without a list or a box: only texts, numbers, dates, times and pictures get the
	// expand triangle.
	if (!fTreeItem && !boxed && fHierarchical && fValueType >= kGridText && fValueType <= kGridPicture && fValueType != kGridBoolean)
		fTreeItem = std::make_unique<VGridTreeItem>(this);
	// Stays false when neither the format nor the lists call for a control; a later
	// RefreshControls that wants them then builds again even without force.
	fHasControls = boxed || fValueControl || fButtonControl;
}

void VGridCellDisplayer::RefreshControls(const VGridView* inHost, bool inWanted, bool inForce)
{
	// The flag tells only whether there are controls, not whether they suit, so a caller that
	// knows they are outdated has to force the rebuild.
	if (inWanted == fHasControls && !inForce)
		return;
	// The former controls go once the new ones are made, so that a new control never takes a
	// former one's address (a rebuild is told by it).
	const std::unique_ptr<VGridControl> formerValue = std::move(fValueControl);
	const std::unique_ptr<VGridControl> formerButton = std::move(fButtonControl);
	// One triangle serves every break row through rebuilds; it goes with the controls.
	if (!inWanted)
		fTreeItem.reset();
	fHasControls = false;
	// The blank key marks the controls as not built, which SetCheckBoxMode recognises by its
	// negative value type.
	fControlsKey = ControlsKey();
	if (inWanted)
		BuildControls(inHost);
}

void VGridCellDisplayer::BindToData(VGridData& inData, const VGridView* inHost, int32_t inCheckBoxMode)
{
	// Set before the bind, since the flag is part of the key compared there.
	SetHierarchical(inData.IsHierarchical());
	BindToValueType(inHost, inData.GetValueType(), inCheckBoxMode);
}

void VGridCellDisplayer::BindToValueType(const VGridView* inHost, int32_t inValueType, int32_t inCheckBoxMode)
{
	SetCheckBoxMode(inCheckBoxMode);
	SetValueType(inValueType);
	// A change of mode alone compares equal once controls were built: SetCheckBoxMode has by then
	// updated the key and, for a number, the value control.
	if (MakeControlsKey(inValueType, inCheckBoxMode) == fControlsKey) {
		// The same controls; a list's items may have changed meanwhile.
		if (fValueControl && fValueControl->IsDropDown())
			static_cast<VGridDropDown&>(*fValueControl).BuildChoiceList(inHost, fControlsKey.fFormat, inValueType);
		return;
	}
	// Forced, because with controls already present RefreshControls would otherwise return at
	// once.
	RefreshControls(inHost, true, true);
}

void VGridCellDisplayer::SetHierarchical(bool inHierarchical)
{
	fHierarchical = inHierarchical;
	// The flag is not looked up through the parent, so each child holds its own. Controls are not
	// remade here; the new flag changes the key and the next bind sees to them.
	for (const std::unique_ptr<VGridCellDisplayer>& child : fChildren)
		child->SetHierarchical(inHierarchical);
}

void VGridCellDisplayer::SetValueType(int32_t inType)
{
	fValueType = inType;
	for (const std::unique_ptr<VGridCellDisplayer>& child : fChildren)
		child->SetValueType(inType);
}

void VGridCellDisplayer::SetCheckBoxMode(int32_t inMode)
{
	// Children are not told: GetShapeDisplayer passes them the mode when it binds them.
	fCheckBoxMode = inMode;
	// Controls not built yet are built for the mode when first asked for.
	if (fControlsKey.fValueType < 0 || fControlsKey.fCheckBoxMode == inMode)
		return;
	fControlsKey.fCheckBoxMode = inMode;
	// Numbers alone have a value control that depends on the mode: three-state gives them a box,
	// any other mode a drop-down if there is a list, or nothing.
	const bool number = fControlsKey.fValueType >= kGridInteger && fControlsKey.fValueType <= kGridReal;
	if (number)
		fValueControl = MakeValueControl(nullptr);
}

void VGridCellDisplayer::SetControlsEnabled(bool inEnabled)
{
	// Covers the value control and the triangle, here and in the children; the button at the right
	// keeps the state it has.
	if (fValueControl)
		fValueControl->SetEnabled(inEnabled);
	if (fTreeItem)
		fTreeItem->SetEnabled(inEnabled);
	for (const std::unique_ptr<VGridCellDisplayer>& child : fChildren)
		child->SetControlsEnabled(inEnabled);
}

std::unique_ptr<VGridControl> VGridCellDisplayer::MakeValueControl(const VGridView* inHost) const
{
	const VGridFormat* format = FindFormat();
	const bool number = fValueType >= kGridInteger && fValueType <= kGridReal;
	// The format's texts as the cells show them.
	const auto localized = [inHost](VString inText) {
		// The text is taken by value, so the format keeps the stored one; without a host it is
		// shown as stored.
		if (inHost)
			(void)inHost->LocalizeItemText(inText);
		return inText;
	};
	// Three-state boxes may show the mixed state; a new displayer allows it.
	if ((fValueType == kGridBoolean && (!format || format->GetBooleanKind() == VGridFormat::kBooleanCheckbox)) ||
		(number && fCheckBoxMode == kCheckBoxThreeState)) {
		auto box = std::make_unique<VGridCheckBox>(this, fValueType != kGridBoolean, true);
		if (format)
			box->SetTitle(localized(format->GetCheckboxTitle()));
		return box;
	}
	if (fValueType == kGridBoolean) {
		// The format cannot be null here: a boolean without one was given a check box above.
		if (format->GetBooleanKind() != VGridFormat::kBooleanTexts)
			return nullptr;
		return std::make_unique<VGridDropDown>(this, std::vector<VString>{ localized(format->GetTrueText()), localized(format->GetFalseText()) }, true,
			VGridDropDown::kListBoolean);
	}
	// Pictures and the rest past times have no list.
	if (fValueType != kGridText && !(fValueType >= kGridInteger && fValueType <= kGridPicture))
		return nullptr;
	const VGridListDataProvider* lists = FindListProvider();
	// A units list does not count here, as it is shown by the toggle button that MakeButtonControl
	// makes.
	if (!lists || !(lists->HasRequiredList() || lists->HasChoiceList()))
		return nullptr;
	auto dropDown = std::make_unique<VGridDropDown>(this, lists);
	// Filled at once for a first use; while the key stays the same, each further bind fills it
	// again.
	dropDown->BuildChoiceList(inHost, format, fValueType);
	return dropDown;
}

VGridTreeItem& VGridCellDisplayer::GetTreeItem()
{
	// Made on demand, unlike FindTreeItem, which only looks for an existing triangle along the
	// chain.
	if (!fTreeItem)
		fTreeItem = std::make_unique<VGridTreeItem>(this);
	return *fTreeItem;
}

bool VGridCellDisplayer::ClickTreeItem(VFrame& ioParent, int32_t inRow, const VRect& inCell, const VMouseEvent& inEvent, const VPoint& inPoint)
{
	if (!fTreeItem || !fTreeItem->IsEnabled())
		return false;
	// The triangle is placed in this cell for as long as this object lives, so it has to outlast
	// HandleClick.
	const StGridControlInCell lent(*fTreeItem, ioParent, inCell);
	// The control works from the cell's own corner: with the cell's left at 40, a click at 47
	// becomes 7. The event copy gets the same point so that both arguments agree.
	const VPoint local{ inPoint.fX - inCell.fLeft, inPoint.fY - inCell.fTop };
	VMouseEvent event = inEvent;
	event.fWhere = local;
	return fTreeItem->HandleClick(event, local, inRow);
}

std::unique_ptr<VGridControl> VGridCellDisplayer::MakeButtonControl(const VGridView* inHost) const
{
	// A units list wins over the alternate button, so a cell has at most one button at its right.
	if (const VGridListDataProvider* lists = FindListProvider(); lists && lists->HasUnitsList())
		return std::make_unique<VGridToggleButton>(this, inHost, lists);
	if (!HasAlternateButton())
		return nullptr;
	auto button = std::make_unique<VGridAlternateButton>(this);
	button->SetTitle(fAlternateButtonText);
	return button;
}

void VGridCellDisplayer::CopyStyle(const VGridCellDisplayer& inOther)
{
	// Each style is duplicated, so later changes to one displayer do not reach the other, and a
	// style the other lacks is removed here.
	CopyOwned(inOther.fFont, fFont);
	CopyOwned(inOther.fFormat, fFormat);
	CopyOwned(inOther.fBackColor, fBackColor);
	fEntryFilter = inOther.fEntryFilter;
	fAlternateButtonText = inOther.fAlternateButtonText;
	CopyOwned(inOther.fListProvider, fListProvider);
}

void VGridCellDisplayer::SetFormat(const VGridFormat& inFormat)
{
	fFormat = std::make_unique<VGridFormat>(inFormat);
}

void VGridCellDisplayer::SetBackColor(const VGridColor& inColor)
{
	fBackColor = std::make_unique<VGridColor>(inColor);
}

VGridListDataProvider& VGridCellDisplayer::MakeListProvider()
{
	// A provider made here, even while still empty, answers for this displayer and its children in
	// place of the parent's.
	if (!fListProvider)
		fListProvider = std::make_unique<VGridListDataProvider>();
	return *fListProvider;
}

void VGridCellDisplayer::SetListProvider(const VGridListDataProvider& inProvider) { fListProvider = std::make_unique<VGridListDataProvider>(inProvider); }

void VGridCellDisplayer::SaveToBag(VValueBag& ioBag) const
{
	// Only styles held by this displayer are written, not those found through the parent; the
	// entry filter and the alternate button's text are not written here.
	SaveOwned(fFormat, VGridFormat::kElementName, ioBag);
	SaveOwned(fFont, VGridFont::kElementName, ioBag);
	SaveOwned(fBackColor, VGridColor::kElementName, ioBag);
	SaveOwned(fListProvider, VGridListDataProvider::kElementName, ioBag);
}

void VGridCellDisplayer::LoadFromBag(const VValueBag& inBag)
{
	LoadOwned(inBag, VGridFormat::kElementName, fFormat);
	LoadOwned(inBag, VGridFont::kElementName, fFont);
	LoadOwned(inBag, VGridColor::kElementName, fBackColor);
	LoadOwned(inBag, VGridListDataProvider::kElementName, fListProvider);
}

const VGridFormat& VGridCellDisplayer::GetDrawingFormat() const
{
	// One shared default for chains without a format; being static, the reference returned stays
	// valid.
	static const VGridFormat sDefault;
	const VGridFormat* format = FindFormat();
	return format ? *format : sDefault;
}

// --- Children and the parent chain

VGridCellDisplayer* VGridCellDisplayer::GetChild(int32_t inPosition) const
{
	// Positions start at 1, and one outside the children gives null.
	return inPosition >= 1 && inPosition <= GetChildCount() ? fChildren[size_t(inPosition - 1)].get() : nullptr;
}

namespace {

template <typename TItem, typename TGet>
TItem* FindInChain(const VGridCellDisplayer* inFrom, TGet inGet)
{
	// The nearest displayer that has the item wins, this one first. The item is taken whole: a
	// child with a format of its own gets no missing parts filled in from its parent's.
	for (const VGridCellDisplayer* displayer = inFrom; displayer; displayer = displayer->GetParent())
		if (TItem* item = inGet(*displayer))
			return item;
	return nullptr;
}

} // namespace

VGridCellDisplayer& VGridCellDisplayer::GetShapeDisplayer(const VGridView* inHost, const VGridCellValue& inValue)
{
	VString shape = inValue.GetDisplayerShape();
	// fChildShapes and fChildren run in parallel, so the index of a shape is the index of its
	// displayer; both must grow together.
	const auto found = std::find(fChildShapes.begin(), fChildShapes.end(), shape);
	VGridCellDisplayer* child = nullptr;
	if (found != fChildShapes.end()) {
		child = fChildren[size_t(found - fChildShapes.begin())].get();
	} else {
		fChildren.push_back(std::make_unique<VGridCellDisplayer>());
		fChildShapes.push_back(std::move(shape));
		child = fChildren.back().get();
		// Linked before it is configured and bound, so that its lookups already reach this
		// displayer's format, font and lists.
		child->fParent = this;
		inValue.ConfigureDisplayer(inHost, *child);
	}
	// Configured once but bound at each call, since values of one shape may differ in type and the
	// mode may have changed. The reference returned survives later additions, as the vector holds
	// pointers and not the displayers themselves.
	child->BindToValueType(inHost, inValue.GetValueType(), fCheckBoxMode);
	return *child;
}

const VGridFormat* VGridCellDisplayer::FindFormat() const
{
	return FindInChain<const VGridFormat>(this, [](const VGridCellDisplayer& inDisplayer) { return inDisplayer.fFormat.get(); });
}

const VGridFont* VGridCellDisplayer::FindFont() const
{
	return FindInChain<const VGridFont>(this, [](const VGridCellDisplayer& inDisplayer) { return inDisplayer.fFont.get(); });
}

const VGridColor* VGridCellDisplayer::FindBackColor() const
{
	return FindInChain<const VGridColor>(this, [](const VGridCellDisplayer& inDisplayer) { return inDisplayer.fBackColor.get(); });
}

std::unique_ptr<VGridInputTextBox> VGridCellDisplayer::CreateEditor(const VGridFont& inFont, bool inContextMenu) const
{
	auto editor = std::make_unique<VGridInputTextBox>(inFont.RetainFont());
	if (const VGridFormat* format = FindFormat(); format && format->GetMultistyle())
		editor->SetStyled(true, inContextMenu);
	return editor;
}

const VGridListDataProvider* VGridCellDisplayer::FindListProvider() const
{
	return FindInChain<const VGridListDataProvider>(this, [](const VGridCellDisplayer& inDisplayer) { return inDisplayer.fListProvider.get(); });
}

VGridTreeItem* VGridCellDisplayer::FindTreeItem() const
{
	// Going up the chain lets a child for one shape use the triangle its parent keeps.
	return FindInChain<VGridTreeItem>(this, [](const VGridCellDisplayer& inDisplayer) { return inDisplayer.fTreeItem.get(); });
}

// --- List queries, answered by the chain's provider

namespace {

template <typename TAnswer, typename TQuery>
TAnswer AskLists(const VGridCellDisplayer& inDisplayer, TAnswer inDefault, TQuery inQuery)
{
	// The default serves only when the whole chain has no provider. The nearest provider answers
	// alone, even if it lacks the list asked for and one further up has it.
	const VGridListDataProvider* lists = inDisplayer.FindListProvider();
	return lists ? inQuery(*lists) : inDefault;
}

} // namespace

bool VGridCellDisplayer::HasChoiceList() const { return AskLists(*this, false, std::mem_fn(&VGridListDataProvider::HasChoiceList)); }
bool VGridCellDisplayer::HasRequiredList() const { return AskLists(*this, false, std::mem_fn(&VGridListDataProvider::HasRequiredList)); }
bool VGridCellDisplayer::HasUnitsList() const { return AskLists(*this, false, std::mem_fn(&VGridListDataProvider::HasUnitsList)); }
bool VGridCellDisplayer::HasAnyList() const { return AskLists(*this, false, std::mem_fn(&VGridListDataProvider::HasAnyList)); }
int16_t VGridCellDisplayer::GetChoiceListId() const { return AskLists(*this, int16_t(-1), std::mem_fn(&VGridListDataProvider::GetChoiceListNumber)); }
int16_t VGridCellDisplayer::GetRequiredListId() const { return AskLists(*this, int16_t(-1), std::mem_fn(&VGridListDataProvider::GetRequiredListNumber)); }
int16_t VGridCellDisplayer::GetUnitsListId() const { return AskLists(*this, int16_t(-1), std::mem_fn(&VGridListDataProvider::GetUnitsListNumber)); }
int32_t VGridCellDisplayer::GetChoiceList() const { return AskLists(*this, 0, std::mem_fn(&VGridListDataProvider::GetChoiceListReference)); }
int32_t VGridCellDisplayer::GetRequiredList() const { return AskLists(*this, 0, std::mem_fn(&VGridListDataProvider::GetRequiredListReference)); }

int32_t VGridCellDisplayer::GetSaveMode() const { return AskLists(*this, VGridListDataProvider::kSaveValue, std::mem_fn(&VGridListDataProvider::GetSaveMode)); }
bool VGridCellDisplayer::GetAutoInsert() const { return AskLists(*this, false, std::mem_fn(&VGridListDataProvider::GetAutoInsert)); }
bool VGridCellDisplayer::GetAllowDeletion() const { return AskLists(*this, false, std::mem_fn(&VGridListDataProvider::GetAllowDeletion)); }

std::vector<VString> VGridCellDisplayer::GetTextLines(const VString& inText, double inWidth, const VGridFont& inFont, const VGridFormat& inFormat)
{
	// A font named "%password" masks the text as the format's flag does (a font read from a
	// description names it without setting the flag).
	const bool password = inFormat.GetPassword() || inFont.GetName() == VString("%password");
	// Masked before the text is split, so that the number and length of the lines do not show
	// through; "ab", a carriage return and "c" become four stars on one line.
	const VString text = password ? Masked(inText) : inText;
	// The width given is the whole cell's: 100 leaves 96 for the text, and a cell narrower than 4
	// leaves 0.
	const double width = std::max(0.0, inWidth - 2 * kTextInset);
	const VFont font = inFont.RetainFont();
	// Wrapped text returns here, so the ellipsis setting has no effect on it.
	if (inFormat.GetWordwrap())
		return VGraphicContext::GetStyledTextBoxLines(font, text, width);
	// Without wordwrap lines break only at line ends (a carriage return, a line feed or both).
	std::vector<VString> lines(1);
	// Starting from one line, an empty text gives one empty line, and so does a line end at the
	// very end of the text.
	for (VIndex i = 0; i < text.GetLength(); ++i) {
		const UniChar c = text[i];
		// The line feed of a pair is skipped because its carriage return already began the line; a
		// line feed followed by a carriage return counts as two breaks.
		if (c == '\n' && i > 0 && text[i - 1] == '\r')
			continue;
		if (c == '\r' || c == '\n')
			lines.emplace_back();
		else
			lines.back().AppendUniChar(c);
	}
	if (inFormat.GetTruncateWithEllipsis())
		for (VString& line : lines)
			line = Ellipsized(line, width, font);
	return lines;
}

void VGridCellDisplayer::DrawText(VView& ioView, const VString& inText, const VRect& inRect, const VGridFont& inFont, const VGridFormat& inFormat, const VColor& inTextColor,
	VDocCacheQzExp* inExpressions)
{
	// Without a current paint context there is nothing to draw into, so a call outside a paint
	// does nothing.
	VGraphicContext* context = VFrame::GetPaintContext();
	if (!context || inText.IsEmpty())
		return;
	const VRect box = { inRect.fLeft + kTextInset, inRect.fTop + kTextInset, inRect.fRight - kTextInset, inRect.fBottom - kTextInset };
	if (box.IsEmpty())
		return;
	// When the text cannot be read as styled, DrawStyledText returns before painting, so the plain
	// drawing below starts on an untouched cell.
	if (inFormat.GetMultistyle() && !inFormat.GetPassword() && DrawStyledText(ioView, *context, inText, box, inFont, inFormat, inTextColor, inExpressions))
		return;
	// The full width is passed, not the box's, because GetTextLines takes the inset off itself.
	const std::vector<VString> lines = GetTextLines(inText, inRect.GetWidth(), inFont, inFormat);
	const VFont font = inFont.RetainFont();
	const double lineHeight = font.MeasureText(VString()).fHeight;
	const double height = lineHeight * double(lines.size());
	// 0 places the text at the top, 1 in the middle, and 7 like the remaining values at the
	// bottom. In a box 40 high, two lines of 15 start 5 down when centred and 10 down at the
	// bottom.
	const int32_t vertical = inFont.GetVerticalAlignment() == 7 ? 2 : inFont.GetVerticalAlignment();
	double top = box.fTop;
	if (vertical == 1)
		top += std::floor((box.GetHeight() - height) / 2);
	else if (vertical != 0)
		top = box.fBottom - height;
	// A text taller than the box starts at its top.
	top = std::max(top, box.fTop);
	const int32_t horizontal = inFont.GetHorizontalAlignment();
	const sLONG align = horizontal == 1 ? VView::kAlignCenter : horizontal == 2 ? VView::kAlignRight : VView::kAlignLeft;
	ioView.SetFont(font);
	ioView.SetTextColor(inTextColor);
	context->SaveState();
	// The clip is in window coordinates, unlike the box, and 1 larger on each side. The state is
	// saved before and restored after the lines, so the clip does not carry over to the next cell.
	context->ClipRect(ioView.FrameToHwnd(VRect{ box.fLeft - 1, box.fTop - 1, box.fRight + 1, box.fBottom + 1 }));
	for (const VString& line : lines) {
		// Lines that would begin below the clip are not drawn, so a long text in a low cell costs
		// little.
		if (top >= box.fBottom + 1)
			break;
		ioView.DrawTextBox(line, align, 0, VRect{ box.fLeft, top, box.fRight, top + lineHeight }, 0);
		top += lineHeight;
	}
	context->RestoreState();
}

bool VGridCellDisplayer::DrawStyledText(VView& ioView, VGraphicContext& ioContext, const VString& inText, const VRect& inBox, const VGridFont& inFont, const VGridFormat& inFormat,
	const VColor& inTextColor, VDocCacheQzExp* inExpressions)
{
	// The styled view paints straight into the context, so everything below is in window
	// coordinates.
	const VRect area = ioView.FrameToHwnd(inBox);
	const bool wraps = inFormat.GetWordwrap();
	VStyledTextEditView view;
	if (!LoadStyledCellText(view, inText, inFont.RetainFont(), inTextColor, area.fLeft, area.fTop, wraps ? area.GetWidth() : 0, inExpressions))
		return false;
	double width = 0, height = 0;
	view.GetTextBoxSize(width, height);
	// Only a single line can be cut, as the cutting looks for the limit on the first line; hence
	// the search for line ends, where 0 means none was found.
	if (!wraps && width > area.GetWidth() && inFormat.GetTruncateWithEllipsis() && view.GetText().FindUniChar('\r') == 0 && view.GetText().FindUniChar('\n') == 0) {
		CutStyledLineWithEllipsis(view, area.GetWidth());
		// Measured again, since the alignment below needs the width of the cut text.
		view.GetTextBoxSize(width, height);
	}
	// Placed as plain text is: vertically by the font's alignment (a text taller than the box
	// starts at its top); a wrapped text's lines aligned by the view, a single one moved.
	const int32_t vertical = inFont.GetVerticalAlignment() == 7 ? 2 : inFont.GetVerticalAlignment();
	double top = area.fTop;
	if (vertical == 1)
		top += std::floor((area.GetHeight() - height) / 2);
	else if (vertical != 0)
		top = area.fBottom - height;
	top = std::max(top, area.fTop);
	const int32_t horizontal = inFont.GetHorizontalAlignment();
	double left = area.fLeft;
	// Wrapped lines fill the area, so the view aligns each of them. An unwrapped text sits in a
	// very wide box and is moved instead: 60 wide in an area of 100, it goes 20 to the right when
	// centred and 40 when aligned right. One wider than the area stays at the left.
	if (wraps)
		view.SetJustification(horizontal == 1 ? VStyledTextEditView::kJustifyCenter : horizontal == 2 ? VStyledTextEditView::kJustifyRight : VStyledTextEditView::kJustifyLeft);
	else if (width < area.GetWidth())
		left += horizontal == 1 ? std::floor((area.GetWidth() - width) / 2) : horizontal == 2 ? area.GetWidth() - width : 0;
	// The first box served for measuring; this one gives the final place. Unwrapped text keeps the
	// extra width, or it would now break at the area's edge.
	view.SetTextBox({ left, top, wraps ? area.fRight : left + 32000.0, std::max(top + height, area.fBottom) });
	ioContext.SaveState();
	ioContext.ClipRect(VRect{ area.fLeft - 1, area.fTop - 1, area.fRight + 1, area.fBottom + 1 });
	view.DrawText(ioContext, false);
	ioContext.RestoreState();
	return true;
}

void VGridCellDisplayer::DrawValue(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor,
	VDocCacheQzExp* inExpressions) const
{
	// Of all the types only text is given the expression cache, and a type not named here draws
	// nothing.
	switch (inValue.GetValueType()) {
		case kGridText:
			DrawTextValue(ioView, inValue, inRect, inFont, inTextColor, inExpressions);
			return;
		case kGridBoolean:
			DrawBoolean(ioView, inValue, inRect, inFont, inTextColor);
			return;
		case kGridInteger:
		case kGridLongInteger:
		case kGridLong8:
		case kGridReal:
			DrawNumber(ioView, inValue, inRect, inFont, inTextColor);
			return;
		case kGridDate:
			DrawDate(ioView, inValue, inRect, inFont, inTextColor);
			return;
		case kGridTime:
			DrawTime(ioView, inValue, inRect, inFont, inTextColor);
			return;
		case kGridColor:
			DrawColor(ioView, inValue, inRect, inFont, inTextColor);
			return;
		case kGridPicture:
			DrawPicture(ioView, inValue, inRect, GetDrawingFormat());
			return;
		case kGridLineDash:
			(void)DrawLinePatternCell(ioView, inValue, inRect);
			return;
		default:
			return;
	}
}

void VGridCellDisplayer::DrawFormatted(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor,
	VDocCacheQzExp* inExpressions) const
{
	const VGridFormat& format = GetDrawingFormat();
	VString text;
	inValue.FormatForDisplay(text, format);
	DrawText(ioView, text, inRect, inFont, format, inTextColor, inExpressions);
}

void VGridCellDisplayer::DrawTextValue(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor,
	VDocCacheQzExp* inExpressions) const
{
	DrawFormatted(ioView, inValue, inRect, inFont, inTextColor, inExpressions);
}

void VGridCellDisplayer::DrawBoolean(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor) const
{
	const int32_t kind = GetDrawingFormat().GetBooleanKind();
	// Other kinds leave the cell blank, and MeasureCellSize gives them no size; the two tests have
	// to stay in step.
	if (kind == VGridFormat::kBooleanTexts || kind == VGridFormat::kBooleanCheckbox)
		DrawFormatted(ioView, inValue, inRect, inFont, inTextColor, nullptr);
}

void VGridCellDisplayer::DrawNumber(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor) const
{
	DrawFormatted(ioView, inValue, inRect, inFont, inTextColor, nullptr);
}

void VGridCellDisplayer::DrawDate(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor) const
{
	DrawFormatted(ioView, inValue, inRect, inFont, inTextColor, nullptr);
}

void VGridCellDisplayer::DrawTime(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor) const
{
	DrawFormatted(ioView, inValue, inRect, inFont, inTextColor, nullptr);
}

void VGridCellDisplayer::DrawColor(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFont& inFont, const VColor& inTextColor) const
{
	VString text;
	inValue.GetText(text);
	// A colour that carries a text is drawn as that text; only without one does it become a fill.
	// MeasureCellSize makes the same choice.
	if (!text.IsEmpty()) {
		DrawFormatted(ioView, inValue, inRect, inFont, inTextColor, nullptr);
		return;
	}
	ioView.SetFillColor(VColor::FromRGBColor(uint32_t(inValue.GetLong())));
	ioView.FillRect(VRect{ inRect.fLeft + 2, inRect.fTop + 2, inRect.fRight - 2, inRect.fBottom - 2 });
}

bool VGridCellDisplayer::DrawLinePatternCell(VView& ioView, const VGridCellValue& inValue, const VRect& inRect)
{
	VString text;
	inValue.GetText(text);
	std::vector<double> dashes;
	std::istringstream numbers(text.ToUTF8());
	// The text is read as whole numbers separated by white space, so "4 2" gives the lengths 4 and
	// 2; reading stops at the first thing that is not a number.
	for (long length = 0; numbers >> length;)
		dashes.push_back(double(length));
	const VRect box{ inRect.fLeft + 3, inRect.fTop + 3, inRect.fRight - 3, inRect.fBottom - 3 };
	ioView.SetFillColor(kWhiteColor);
	ioView.FillRect(box);
	VGraphicContext* context = VFrame::GetPaintContext();
	// Too narrow for a line, the cell keeps just its white ground.
	if (!context || !(box.GetWidth() > 8))
		return true;
	// These three settings are put back by hand at the end, so that the dashes and the colour do
	// not carry over to whatever is painted next.
	const VColor line = context->GetLineColor();
	const std::vector<double> dash = context->GetLineDashPattern();
	const bool antiAliasing = context->IsAntiAliasing();
	context->SetAntiAliasing(false);
	context->SetLineDashPattern(dashes);
	ioView.SetLineColor(kBlackColor);
	// Cut to a whole pixel to keep the thin line sharp: a top of 3 and a height of 15 give 10.
	const double y = std::trunc(box.fTop + box.GetHeight() / 2);
	// The line stops 1 short of the box at both ends.
	ioView.DrawLine({ box.fLeft + 1, y }, { box.fLeft + 1 + box.GetWidth() - 2, y });
	context->SetAntiAliasing(antiAliasing);
	context->SetLineDashPattern(dash);
	context->SetLineColor(line);
	return true;
}

void VGridCellDisplayer::DrawPicture(VView& ioView, const VGridCellValue& inValue, const VRect& inRect, const VGridFormat& inFormat)
{
	VGraphicContext* context = VFrame::GetPaintContext();
	const VPicture* picture = CellPicture(inValue);
	// A value without a picture, or with an empty one, leaves the cell as it is.
	if (!context || !picture || inRect.IsEmpty())
		return;
	const auto format = uint8_t(PictureFormatFromScaleMode(inFormat.GetPictureFormat()));
	(void)DrawPictureInArea(*context, *picture, format, ioView.FrameToHwnd(inRect), true);
}

void VGridCellDisplayer::SetFormatStyle(const VGridFormat& inFormat, uint32_t inMask)
{
	// A new format starts from the defaults, not from the parent's, and is the one FindFormat
	// returns from then on.
	if (!fFormat)
		fFormat = std::make_unique<VGridFormat>();
	fFormat->CopyFrom(inFormat, inMask);
}

double VGridCellDisplayer::MeasureCell(const VGridCellValue& inValue, double inWidth, const VGridFont& inFont, VDocCacheQzExp* inExpressions) const
{
	double width = 0, height = 0;
	MeasureCellSize(inValue, inWidth, inFont, width, height, inExpressions);
	return height;
}

void VGridCellDisplayer::MeasureCellSize(const VGridCellValue& inValue, double inWidth, const VGridFont& inFont, double& outWidth, double& outHeight,
	VDocCacheQzExp* inExpressions) const
{
	// Every early return below leaves the size at 0 by 0 unless it was set, which stands for a
	// value that asks for no room.
	outWidth = outHeight = 0;
	const VGridFormat& format = GetDrawingFormat();
	VString text;
	switch (inValue.GetValueType()) {
		case kGridBoolean:
			if (format.GetBooleanKind() != VGridFormat::kBooleanTexts && format.GetBooleanKind() != VGridFormat::kBooleanCheckbox)
				return;
			break;
		case kGridColor:
			// A colour without a text is a fill.
			inValue.GetText(text);
			if (text.IsEmpty())
				return;
			break;
		case kGridPicture: {
			outHeight = MeasurePicture(inValue, inWidth, format);
			double naturalWidth = 0, naturalHeight = 0;
			const VPicture* picture = CellPicture(inValue);
			// The truncated formats take the picture's width; the others keep the cell's.
			const int32_t pictureFormat = format.GetPictureFormat();
			// A height of 0 leaves the width at 0 as well, so an absent picture has no size at
			// all.
			if (outHeight > 0)
				outWidth = (pictureFormat == 1 || pictureFormat == 2) && picture && picture->GetNaturalSize(naturalWidth, naturalHeight) ? naturalWidth + 4 : inWidth;
			return;
		}
		case kGridText:
		case kGridInteger:
		case kGridLongInteger:
		case kGridLong8:
		case kGridReal:
		case kGridDate:
		case kGridTime:
			break;
		default:
			return;
	}
	inValue.FormatForDisplay(text, format);
	if (text.IsEmpty())
		return;
	const VFont font = inFont.RetainFont();
	if (format.GetMultistyle() && !format.GetPassword()) {
		VStyledTextEditView view;
		// Kept at 1 or more because 0 would mean no wrapping: a cell 3 wide would otherwise give
		// -1, and its text would be measured as one long line.
		const double wrapWidth = format.GetWordwrap() ? std::max(1.0, inWidth - 2 * kTextInset) : 0;
		// The cache's deferred setting is turned off only while the text is loaded and its
		// expressions evaluated. It is put back before the result is tested, so a failed load
		// restores it too.
		const bool deferred = inExpressions && inExpressions->IsDeferred();
		if (inExpressions)
			inExpressions->SetDeferred(false);
		const bool loaded = LoadStyledCellText(view, text, font, kBlackColor, 0, 0, wrapWidth, inExpressions);
		if (inExpressions)
			inExpressions->SetDeferred(deferred);
		if (loaded) {
			view.GetTextBoxSize(outWidth, outHeight);
			outWidth += 2 * kTextInset;
			outHeight += 2 * kTextInset;
			return;
		}
	}
	// The lines as drawn, but whole: a best size is what the text needs.
	VGridFormat whole = format;
	whole.SetTruncateWithEllipsis(false);
	// The whole cell's width goes in, as in DrawText, so wrapped text breaks here where it will
	// when painted.
	const std::vector<VString> lines = GetTextLines(text, inWidth, inFont, whole);
	for (const VString& line : lines)
		outWidth = std::max(outWidth, font.GetTextWidth(line));
	outWidth += 2 * kTextInset;
	// Two lines of 15 give 34, the inset counted above and below; a widest line of 60 gives a
	// width of 64.
	outHeight = font.MeasureText(VString()).fHeight * double(lines.size()) + 2 * kTextInset;
}
