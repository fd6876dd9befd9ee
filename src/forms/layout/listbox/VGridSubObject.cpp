/*
 * Lets a column, header or footer of a list box be edited as a form object of its own, by turning
 * numbered properties into calls on the grid view's items. Each object holds the grid, the view
 * and a column index and looks its item up again when needed, so the settings live in the view. An
 * edit enters through SetProperty, which tries the font, then the kind's own SetItemProperty, then
 * for columns the general variable object. GetProperty reads in the same order. Font and format
 * edits change a copy and write it back with a mask of the attributes concerned.
 */
#include "forms/layout/listbox/VGridSubObject.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/layout/listbox/GridPropertyEdits.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "forms/listbox/gridview/VGridView.h"
#include "widgets/painters/VQzColor.h"

#include <algorithm>
#include <iterator>

using namespace ulmo;

namespace {

// The sub-objects' kinds: not in the table of chunk kinds (their chunks are references).
const LayoutObjectKind kColumnKind{ MakeIFFID("GCOL"), "VGridSubObjectColumn", 22, 37 };
const LayoutObjectKind kHeaderKind{ MakeIFFID("GHDR"), "VGridSubObjectHeader", 22, 37 };
const LayoutObjectKind kFooterKind{ MakeIFFID("GFTR"), "VGridSubObjectFooter", 22, 37 };

// The ten low bits, passed as the mask when an item's font is replaced as a whole by the list
// box's font.
constexpr uint32_t kAllFontProperties = 0x3FF;

// Without a view this is a default-constructed font, so the reset methods always have something to
// apply.
VGridFont DefaultFont(const VGridView* inView)
{
	VGridFont font;
	if (inView)
		inView->GetFont(font);
	return font;
}

bool Flag(const VLayoutPropertyValue& inValue) { return IsPropertyFlagSet(inValue); }

// EditFont refuses numbers outside this set, and the three IsItemProperty methods count those
// inside it as the item's own.
bool IsFontProperty(int32_t inNumber) { return (inNumber >= 230 && inNumber <= 237) || inNumber == 580; }

// The format properties of columns and footers: how the value is given, the format
// attribute's copy mask, and whether the property list shows other properties after it.
struct FormatProperty {
	int32_t fNumber;
	VLayoutPropertyValue::Kind fKind;
	uint32_t fMask;
	bool fRefresh;
};

// The rows may stand in any order, as the lookup is linear. A new row also needs a case in
// EditFormat and in ReadFormat: their default branches serve 599 and would treat an unlisted
// number as the ellipsis setting.
constexpr FormatProperty kFormatProperties[] = {
	{ 170, VLayoutPropertyValue::kString, VGridFormat::kCopyAlpha, false },
	{ 171, VLayoutPropertyValue::kString, VGridFormat::kCopyNumeric, false },
	{ 172, VLayoutPropertyValue::kChoice, VGridFormat::kCopyDate, false },
	{ 173, VLayoutPropertyValue::kChoice, VGridFormat::kCopyTime, false },
	{ 174, VLayoutPropertyValue::kString, VGridFormat::kCopyTrueText, false },
	{ 175, VLayoutPropertyValue::kString, VGridFormat::kCopyFalseText, false },
	{ 176, VLayoutPropertyValue::kChoice, VGridFormat::kCopyPicture, false },
	{ 178, VLayoutPropertyValue::kChoice, VGridFormat::kCopyBooleanKind, true },
	{ 514, VLayoutPropertyValue::kString, VGridFormat::kCopyCheckboxTitle, false },
	{ 522, VLayoutPropertyValue::kBoolean, VGridFormat::kCopyMultistyle, true },
	{ 559, VLayoutPropertyValue::kBoolean, VGridFormat::kCopyStoreWithDefault, false },
	{ 593, VLayoutPropertyValue::kBoolean, VGridFormat::kCopyWordwrap, true },
	{ 599, VLayoutPropertyValue::kBoolean, VGridFormat::kCopyTruncateWithEllipsis, true },
};

// Null means that the number is no format property, which both callers turn into their "not mine"
// result.
const FormatProperty* FindFormatProperty(int32_t inNumber)
{
	for (const FormatProperty& property : kFormatProperties)
		if (property.fNumber == inNumber)
			return &property;
	return nullptr;
}

// The edit on a copy of the format; its mask (0: no format property).
uint32_t EditFormat(int32_t inNumber, const VLayoutPropertyValue& inValue, VGridFormat& ioFormat, bool& outRefresh)
{
	// The table lookup comes first so that the switch below sees only numbers of the table. That
	// is what lets its default branch stand for 599.
	const FormatProperty* property = FindFormatProperty(inNumber);
	if (!property)
		return 0;
	const VString& text = inValue.fString;
	switch (inNumber) {
	case 170: ioFormat.SetAlphaFormat(text); break;
	case 171: ioFormat.SetNumericFormat(text); break;
	case 172: ioFormat.SetDateFormat(inValue.fLong); break;
	case 173: ioFormat.SetTimeFormat(inValue.fLong); break;
	case 174: ioFormat.SetTrueText(text); break;
	case 175: ioFormat.SetFalseText(text); break;
	// The picture format arrives as a menu position and is stored as a code, while the date, time
	// and boolean choices next to it are stored as they come. ReadFormat makes the opposite
	// conversion for 176 alone, so the two must change together.
	case 176: ioFormat.SetPictureFormat(ChoiceToPropertyCode(176, inValue.fLong)); break;
	case 178: ioFormat.SetBooleanKind(inValue.fLong); break;
	case 514: ioFormat.SetCheckBoxTitle(text); break;
	case 522: ioFormat.SetMultistyle(Flag(inValue)); break;
	case 559: ioFormat.SetStoreWithDefault(Flag(inValue)); break;
	case 593: ioFormat.SetWordwrap(Flag(inValue)); break;
	default: ioFormat.SetTruncateWithEllipsis(Flag(inValue)); break;
	}
	// Adds to the flag and never clears it, so a refresh asked for earlier in the same edit is
	// kept.
	outRefresh = outRefresh || property->fRefresh;
	return property->fMask;
}

// The format property's value; false for no format property.
bool ReadFormat(int32_t inNumber, const VGridFormat& inFormat, VLayoutPropertyValue& outValue)
{
	const FormatProperty* property = FindFormatProperty(inNumber);
	if (!property)
		return false;
	// Starts from a fresh value, so that nothing of the caller's former contents stays in the
	// members that this kind of property doesn't fill.
	outValue = VLayoutPropertyValue();
	outValue.fKind = property->fKind;
	switch (inNumber) {
	case 170: outValue.fString = inFormat.GetAlphaFormat(); break;
	case 171: outValue.fString = inFormat.GetNumericFormat(); break;
	case 172: outValue.fLong = inFormat.GetDateFormat(); break;
	case 173: outValue.fLong = inFormat.GetTimeFormat(); break;
	case 174: outValue.fString = inFormat.GetTrueText(); break;
	case 175: outValue.fString = inFormat.GetFalseText(); break;
	case 176: outValue.fLong = MenuIndexFromValue(176, inFormat.GetPictureFormat()); break;
	case 178: outValue.fLong = inFormat.GetBooleanKind(); break;
	case 514: outValue.fString = inFormat.GetCheckboxTitle(); break;
	case 522: outValue.fBoolean = inFormat.GetMultistyle(); break;
	case 559: outValue.fBoolean = inFormat.GetStoreWithDefault(); break;
	case 593: outValue.fBoolean = inFormat.GetWordwrap(); break;
	default: outValue.fBoolean = inFormat.GetTruncateWithEllipsis(); break;
	}
	return true;
}

// A copy of the displayer's format (a new one when it has none).
VGridFormat FormatOf(const VGridCellDisplayer& inDisplayer)
{
	// Since this is a copy, changing it has no effect on the item until the caller hands it back
	// with a mask.
	return inDisplayer.GetFormat() ? *inDisplayer.GetFormat() : VGridFormat();
}

} // namespace

// The grid, the view and the index are kept as given, and the list box becomes the parent. The
// index is not checked here; an index without an item shows up later as a null lookup.
VGridSubObject::VGridSubObject(const LayoutObjectKind& inKind, VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex)
	: VarObject(inKind)
	, fGrid(inGrid)
	, fView(inView)
	, fColumnIndex(inIndex)
{
	SetDocument(inDocument);
	SetParent(inGrid);
}

VGridSubObject::~VGridSubObject() = default;

// Looks the column up by position on each call instead of keeping a pointer. Nothing here adjusts
// the index, so after columns are moved or removed the object stands for whatever column is then
// at that position. Null without a view, which also means that a column found proves fView to be
// set.
VGridColumn* VGridSubObject::GetGridColumn() const
{
	return fView ? fView->GetGridColumn(fColumnIndex) : nullptr;
}

int32_t VGridSubObject::GetTag() const
{
	return GetChunkID();
}

// Writes no settings of the item, only the column index, under the object's own chunk ID. The
// layout writer passed in is not used.
int32_t VGridSubObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter&) const
{
	std::vector<uint8_t> data;
	AppendKindLong(data, uint32_t(fColumnIndex));
	return IFFPutChunk(ioContext, GetTag(), int32_t(data.size()), data.data());
}

// The item's own numbers are answered first; all others are left to the general variable object.
int32_t VGridSubObject::HasProperty(int32_t inNumber) const
{
	return IsItemProperty(inNumber) ? 1 : VarObject::HasProperty(inNumber);
}

// 626 is missing from this list because it depends on the list box's data: HasProperty of the
// column answers it before this test is reached.
bool VGridSubObjectColumn::IsItemProperty(int32_t inNumber) const
{
	static constexpr int32_t kNumbers[] = { 177, 182, 241, 270, 273, 277, 278, 279, 442, 443, 445, 446, 447, 451, 452, 453, 454, 455, 457, 458, 459, 512, 523, 529, 585, 587, 588, 620 };
	return std::find(std::begin(kNumbers), std::end(kNumbers), inNumber) != std::end(kNumbers) || FindFormatProperty(inNumber) || IsFontProperty(inNumber);
}

// Headers take the font properties but not the format ones, as a header is edited here through a
// title, an icon and a font and has no cell format.
bool VGridSubObjectHeader::IsItemProperty(int32_t inNumber) const
{
	static constexpr int32_t kNumbers[] = { 214, 241, 242, 246, 354, 460, 461, 590 };
	return std::find(std::begin(kNumbers), std::end(kNumbers), inNumber) != std::end(kNumbers) || IsFontProperty(inNumber);
}

bool VGridSubObjectFooter::IsItemProperty(int32_t inNumber) const
{
	static constexpr int32_t kNumbers[] = { 182, 183, 204, 214, 241, 246, 442, 565 };
	return std::find(std::begin(kNumbers), std::end(kNumbers), inNumber) != std::end(kNumbers) || FindFormatProperty(inNumber) || IsFontProperty(inNumber);
}

// Routes one edit. True means that the edit is finished, which includes the cases where there was
// nothing to change; only a column passes an unknown number on to the general variable object and
// returns its answer.
bool VGridSubObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	// Both flags are cleared before anything else, because the steps below only raise them.
	outRelayout = false;
	outRefresh = false;
	// An object whose item no longer exists swallows the edit and reports it as done, with both
	// flags false.
	if (!HasItem())
		return true;
	// The font goes first, so the item's own switch need not know the font numbers. The list box
	// is redrawn for any edit that one of the two accepts, even if the value turns out to be the
	// same.
	if (EditFont(inNumber, ioValue, outRefresh) || SetItemProperty(inNumber, ioValue, outRelayout, outRefresh)) {
		if (fGrid)
			fGrid->InvalidateContent();
		return true;
	}
	// Headers and footers stop here: a number they don't know is dropped and not tried on the
	// variable object.
	if (GetSubObjectKind() != kColumn)
		return true;
	return VarObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
}

// The font is read first, then the item's own properties, and what neither knows comes from the
// variable object. Unlike SetProperty, this last step is open to headers and footers too.
void VGridSubObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	VGridFont font;
	if (ReadItemFont(font) && ReadFontProperty(GetStyleSheetManager(), inNumber, font, outValue))
		return;
	if (!GetItemProperty(inNumber, outValue))
		VarObject::GetProperty(inNumber, outValue);
}

// Reads the item's whole font, lets the shared helper change it, and writes back only the
// attributes in the mask that the helper returns. False means that the number is no font property
// or that there is no item, and SetProperty then tries the item's own properties.
bool VGridSubObject::EditFont(int32_t inNumber, const VLayoutPropertyValue& inValue, bool& outRefresh)
{
	VGridFont font;
	if (!IsFontProperty(inNumber) || !ReadItemFont(font))
		return false;
	const uint32_t mask = ApplyFontPropertyEdit(GetStyleSheetManager(), inNumber, inValue, font);
	if (mask != 0)
		ApplyItemFont(font, mask);
	// A new style sheet or font changes what the list shows of the others.
	outRefresh = outRefresh || (mask & (VGridFont::kCopyStyleSheet | VGridFont::kCopyAutomatic)) != 0;
	// A font number counts as handled even when the mask is 0 and nothing was written, so it never
	// reaches the item's switch.
	return true;
}

bool VGridSubObject::GetItemFont(VGridFont& outFont) const { return ReadItemFont(outFont); }

// A header takes the text colour only. The three setters don't redraw by themselves, so the list
// box is invalidated once at the end.
void VGridSubObject::SetColors(const VQzColor& inText, const VQzColor& inBackground, const VQzColor& inAlternate)
{
	SetForegroundColor(inText);
	if (GetSubObjectKind() != kHeader) {
		SetBackgroundColor(inBackground);
		SetAlternateBackgroundColor(inAlternate);
	}
	if (fGrid)
		fGrid->InvalidateContent();
}

// The font starts blank because the mask lets only the style sheet through; the item's name, size
// and styles are not part of this write. The number is narrowed to 16 bits.
void VGridSubObject::SetStyleSheetNumber(int32_t inNumber)
{
	VGridFont font;
	font.SetStyleSheet(int16_t(inNumber));
	ApplyItemFont(font, VGridFont::kCopyStyleSheet);
	if (fGrid)
		fGrid->InvalidateContent();
}

// Sets name, size, alignment and the three styles in one write. The style flags are bits: 1 bold,
// 2 italic, 4 underline, so 5 gives bold and underline and switches italic off.
void VGridSubObject::SetFont(const VString& inName, int32_t inJustification, int32_t inSize, int32_t inStyleFlags)
{
	// The present font is read first because the mask below includes the vertical alignment, which
	// no argument sets. Without this read, the write would replace the item's vertical alignment
	// by that of a new font.
	VGridFont font;
	(void)ReadItemFont(font);
	font.SetName(inName);
	// Clamped before the cast, as the size is held in 16 bits: 40000 becomes 32767 and -3 becomes
	// 0 instead of wrapping round.
	font.SetSize(int16_t(std::clamp(inSize, 0, 0x7FFF)));
	font.SetHorizontalAlignment(GridAlignmentOfJustification(inJustification));
	font.SetBold((inStyleFlags & 1) != 0);
	font.SetItalic((inStyleFlags & 2) != 0);
	font.SetUnderline((inStyleFlags & 4) != 0);
	ApplyItemFont(font, VGridFont::kCopyName | VGridFont::kCopySize | VGridFont::kCopyBold | VGridFont::kCopyItalic | VGridFont::kCopyUnderline | VGridFont::kCopyHorizontalAlignment | VGridFont::kCopyVerticalAlignment);
	if (fGrid)
		fGrid->InvalidateContent();
}

namespace {


VLayoutPropertyValue TextValue(const VString& inText)
{
	VLayoutPropertyValue value;
	value.fKind = VLayoutPropertyValue::kString;
	value.fString = inText;
	return value;
}

// A source that is no field shows no styled text.
void ClearMultistyleUnlessField(VGridColumn& ioColumn)
{
	// A column without any source is treated like one whose source is no field, so its styled text
	// is switched off as well.
	const VGridData* data = ioColumn.GetData();
	if (data && data->GetDataKind() == kGridDataField)
		return;
	// Only the multistyle bit is in the mask, so the other attributes of this blank format don't
	// reach the column.
	VGridFormat format;
	format.SetMultistyle(false);
	ioColumn.SetFormat(format, VGridFormat::kCopyMultistyle);
}

// The two data-binding numbers of a column: this model binds no column through entry
// properties, so both read as unset.
constexpr int32_t kUnboundNumber = -1;

bool IsNumericValueKind(int32_t inKind) { return inKind == kGridInteger || inKind == kGridLongInteger || inKind == kGridReal; }

// A background colour of the property list.
VQzColor ColorOfValue(int32_t inValue)
{
	return ColorOfPropertyValue(inValue, kColorCodeAutomaticBackground);
}

// A tip edit: a position below 1 makes the tip of the text (none for an empty one); a
// position in the editor's list of tips names that tip, and without such a list nothing
// changes.
template <class Item>
bool SetItemTip(Item& ioItem, const VLayoutPropertyValue& inValue)
{
	if (inValue.fLong >= 1)
		return true;
	// The temporary pointer keeps the new tip alive until the end of this statement, so the tip
	// exists for the whole of the SetTip call. An empty text passes null, which takes the tip
	// away.
	ioItem.SetTip(inValue.fString.IsEmpty() ? nullptr : VRefPtr<VTipRef>(new VTipRef(-1, 0, 0, inValue.fString), false).Get());
	return true;
}

// A tip's own text, else its number.
VLayoutPropertyValue TipValue(const VTipRef* inTip)
{
	// A numbered tip is given back as a number and any other as text, so a reader must look at the
	// kind of the value. No tip at all reads as an empty text.
	if (inTip && inTip->GetNumber() > 0)
		return VLayoutPropertyValue::Long(inTip->GetNumber());
	return TextValue(inTip ? inTip->GetTipText() : VString());
}

// A header's or footer's variable named anew, then the list box redrawn.
template <class Item>
void NameItemVariable(Item* ioItem, const VString& inText, VLayoutGrid* ioGrid)
{
	// A missing item is passed over, but the list box is still redrawn.
	if (ioItem)
		ioItem->SetVariableName(inText);
	if (ioGrid)
		ioGrid->InvalidateContent();
}

template <class Item>
void CopyItemSettings(Item* ioItem, const Item* inOther)
{
	// Does nothing when either side is missing or when both are the same item, so an item is never
	// copied onto itself.
	if (ioItem && inOther && ioItem != inOther)
		ioItem->CopySettingsFrom(inOther);
}

template <class Item>
void ApplyFontOf(Item* ioItem, const VGridFont& inFont, uint32_t inMask)
{
	if (ioItem)
		ioItem->SetFont(inFont, inMask);
}

template <class Item>
bool ReadFontOf(const Item* inItem, VGridFont& outFont)
{
	// Without an item the font stays as the caller made it and the result is false. SetFont relies
	// on this to go on with a default font.
	if (inItem)
		inItem->GetFont(outFont);
	return inItem != nullptr;
}

} // namespace

// --- Columns

bool VGridSubObjectColumn::SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	// Returns false without a column, which callers read as "not handled". From here on the view
	// is known to exist, since the column came from it.
	VGridColumn* column = GetGridColumn();
	if (!column)
		return false;
	switch (inNumber) {
	case 177:
		// The property says "hidden" while the view is told "visible", hence the inversion: 0
		// shows the column and 1 hides it. The getter inverts it back. The change goes through the
		// grid and not straight to the column.
		fGrid->SetColumnVisible(fColumnIndex, ioValue.fLong < 1);
		outRefresh = true;
		return true;
	case 182:
		column->SetFormatKind(ioValue.fLong);
		outRelayout = outRefresh = true;
		return true;
	case 241: SetVariableText(ioValue.fString); return true;
	case 270:
	case 523: return SetEntryOption(inNumber, Flag(ioValue));
	case 273: SetEntryFilter(ioValue.fString); return true;
	case 277: SetChoiceList(int16_t(ioValue.fLong)); outRefresh = true; return true;
	case 278: SetRequiredList(int16_t(ioValue.fLong)); outRefresh = true; return true;
	case 279: SetExcludedList(int16_t(ioValue.fLong)); return true;
	case 455:
		// 455 is the column's own source, kind 0, and 457 to 459 below become kinds 1 to 3, the
		// row style sources. Only the main source asks for a new layout.
		SetListBoxDataExpression(0, ioValue.fString);
		outRelayout = outRefresh = true;
		return true;
	case 457:
	case 458:
	case 459: SetListBoxDataExpression(inNumber - 456, ioValue.fString); return true;
	case 512: {
		// 512 concerns array columns; for any other source the edit is accepted without an effect.
		// The position is translated through the menu of 529, which the getter uses for 512 too.
		auto* array = dynamic_cast<VGridDataArray*>(column->GetData());
		if (!array)
			return true;
		array->SetDeclaredType(uint8_t(ChoiceToPropertyCode(529, ioValue.fLong)));
		ClearMultistyleUnlessField(*column);
		outRelayout = outRefresh = true;
		return true;
	}
	case 529:
	case 626: {
		// The declared type is stored in the data source, so a column without one first gets an
		// empty expression to hold it. The reference made by new is released after the hand-over.
		if (!column->GetData()) {
			VGridData* expression = new VGridDataExpression(VString(), nullptr);
			column->SetData(expression);
			ReleaseRefCountable(&expression);
		}
		column->GetData()->SetDeclaredType(uint8_t(ChoiceToPropertyCode(inNumber, ioValue.fLong)));
		outRelayout = outRefresh = true;
		return true;
	}
	case 585: column->GetCellDisplayer().SetSaveMode(ioValue.fLong); return true;
	// The value may come as a number or as a boolean, and either form switches the option on. The
	// next case does the same.
	case 587: column->GetCellDisplayer().SetAutoInsert(ioValue.fLong == 1 || ioValue.fBoolean); return true;
	case 588: column->GetCellDisplayer().SetAllowDeletion(ioValue.fLong == 1 || ioValue.fBoolean); return true;
	case 620: column->GetColumnModel().SetAutomaticRowHeight(Flag(ioValue)); return true;
	case 442: SetBackgroundColor(ColorOfValue(ioValue.fLong)); outRefresh = true; return true;
	case 443: SetAlternateBackgroundColor(ColorOfValue(ioValue.fLong)); outRefresh = true; return true;
	case 451:
		fView->SetColumnWidth(fColumnIndex, ioValue.fLong, false, true);
		outRelayout = outRefresh = true;
		return true;
	case 452:
	// Keeps the minimum at or below the maximum by bending the value being edited, not the other
	// limit. With limits 10 and 100, a new minimum of 150 becomes 100 and a new maximum of 5
	// becomes 10. A negative minimum becomes 0.
	case 453: {
		double minimum = 0, maximum = 0;
		column->GetLimits(minimum, maximum);
		if (inNumber == 452)
			minimum = std::clamp<double>(ioValue.fLong, 0, maximum);
		else
			maximum = std::max<double>(ioValue.fLong, minimum);
		column->SetLimits(minimum, maximum);
		// Comes after SetLimits, so that the present width is brought in line with the new limits
		// and not the old ones.
		column->ApplyWidthLimits();
		outRelayout = outRefresh = true;
		return true;
	}
	case 454: column->SetResizable(Flag(ioValue)); return true;
	case 445:
	case 446:
	case 447: {
		// The font face, font colour and background colour arrays of the column's rows.
		VGridDataArray* source = ioValue.fString.IsEmpty() ? nullptr : new VGridDataArray(ioValue.fString, kGridUnknownScope);
		// 445, 446 and 447 fill slots 0, 1 and 2, the same three slots that 457 to 459 fill with
		// expressions, so the later of two edits replaces the earlier one. An empty name passes
		// null and so empties the slot.
		column->GetStyleSources().Set(size_t(inNumber - 445), source);
		ReleaseRefCountable(&source);
		return true;
	}
	default: {
		// What is left can only be a format property. The copy is edited and written back under
		// its mask; a mask of 0 means an unknown number, and SetProperty then turns to the
		// variable object.
		VGridFormat format = FormatOf(column->GetCellDisplayer());
		const uint32_t mask = EditFormat(inNumber, ioValue, format, outRefresh);
		if (mask == 0)
			return false;
		column->SetFormat(format, mask);
		return true;
	}
	}
}

bool VGridSubObjectColumn::GetItemProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return false;
	// The limits are read before the switch because both 452 and 453 need them.
	double minimum = 0, maximum = 0;
	column->GetLimits(minimum, maximum);
	switch (inNumber) {
	case 177: outValue = VLayoutPropertyValue::Long(column->GetVisible() ? 0 : 1); return true;
	case 182: outValue = VLayoutPropertyValue::Choice(column->GetFormatKind()); return true;
	case 241: outValue = TextValue(GetItemVariableName()); return true;
	case 270: outValue = VLayoutPropertyValue::Boolean(column->IsEnterable()); return true;
	case 273: outValue = TextValue(column->GetCellDisplayer().GetEntryFilter()); return true;
	case 277:
	case 278: {
		const VGridCellDisplayer& displayer = column->GetCellDisplayer();
		outValue = VLayoutPropertyValue::Long(inNumber == 277 ? displayer.GetChoiceListId() : displayer.GetRequiredListId());
		return true;
	}
	case 279: outValue = VLayoutPropertyValue::Long(column->GetExcludedList()); return true;
	case 455: {
		VString text;
		// An array gives an empty text here, since its name is shown by 241. For the other sources
		// it is the other way round: they have a text here and an empty 241.
		if (const VGridData* data = column->GetData(); data && data->GetDataKind() != kGridDataArray)
			data->GetDataName(text);
		outValue = TextValue(text);
		return true;
	}
	case 457:
	case 458:
	case 459: {
		VString text;
		// Slot 0 for 457 up to slot 2 for 459, matching the setter, where 458 becomes kind 2 and
		// kind 2 is stored in slot 1.
		if (const VGridData* data = column->GetStyleSources().Get(size_t(inNumber - 457)))
			data->GetDataName(text);
		outValue = TextValue(text);
		return true;
	}
	case 512:
	case 529:
	case 626: {
		// An array's type shows through the value types' menu.
		const VGridData* data = column->GetData();
		// A column without a source shows the default declared type.
		outValue = VLayoutPropertyValue::Choice(MenuIndexFromValue(inNumber == 626 ? 626 : 529, data ? data->GetDeclaredType() : kDefaultDeclaredType));
		return true;
	}
	case 523: outValue = VLayoutPropertyValue::Boolean(column->HasContextualMenu()); return true;
	case 585: outValue = VLayoutPropertyValue::Choice(column->GetCellDisplayer().GetSaveMode()); return true;
	case 587: outValue = VLayoutPropertyValue::Boolean(column->GetCellDisplayer().GetAutoInsert()); return true;
	case 588: outValue = VLayoutPropertyValue::Boolean(column->GetCellDisplayer().GetAllowDeletion()); return true;
	case 620: outValue = VLayoutPropertyValue::Boolean(column->GetColumnModel().GetAutomaticRowHeight()); return true;
	case 451: outValue = VLayoutPropertyValue::Long(int32_t(column->GetWidth())); return true;
	case 452: outValue = VLayoutPropertyValue::Long(int32_t(minimum)); return true;
	case 453: outValue = VLayoutPropertyValue::Long(int32_t(maximum)); return true;
	case 454: outValue = VLayoutPropertyValue::Boolean(column->IsResizable()); return true;
	case 445:
	case 446:
	case 447: {
		VString name;
		// The slot may hold an expression set through 457 to 459. The cast then gives null and the
		// name reads as empty, so an expression isn't taken for an array name.
		if (const auto* array = dynamic_cast<const VGridDataArray*>(column->GetStyleSources().Get(size_t(inNumber - 445))))
			array->GetLevelName(name, 0);
		outValue = TextValue(name);
		return true;
	}
	default: return ReadFormat(inNumber, FormatOf(column->GetCellDisplayer()), outValue);
	}
}

VGridSubObjectColumn::VGridSubObjectColumn(VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex)
	: VGridSubObject(kColumnKind, inDocument, inGrid, inView, inIndex)
{
}

VString VGridSubObjectColumn::GetItemName() const
{
	VGridColumn* column = GetGridColumn();
	return column ? column->GetName() : VString();
}

// The name is kept in two places, the column and this object, and both are set here. The object
// takes it even when there is no column.
void VGridSubObjectColumn::SetItemName(const VString& inName)
{
	if (VGridColumn* column = GetGridColumn())
		column->SetName(inName);
	SetName(inName);
}

// Only an array source has a variable name here; a field, an expression or no source gives an
// empty text.
VString VGridSubObjectColumn::GetItemVariableName() const
{
	VString name;
	if (auto* array = dynamic_cast<VGridDataArray*>(GetGridColumn() ? GetGridColumn()->GetData() : nullptr))
		array->GetLevelName(name, 0);
	return name;
}

void VGridSubObjectColumn::SetBackgroundColor(const VQzColor& inColor)
{
	if (VGridColumn* column = GetGridColumn()) {
		// One colour object holds both the even and the odd rows. The present one is copied first
		// so that setting the even colour keeps the alternate one; a column without its own colour
		// starts from the view's default.
		VGridColor color = column->GetCellDisplayer().GetBackColor() ? *column->GetCellDisplayer().GetBackColor() : VGridView::GetDefaultBackColor();
		color.SetEvenQzColor(inColor);
		column->GetCellDisplayer().SetBackColor(color);
	}
}

void VGridSubObjectColumn::SetAlternateBackgroundColor(const VQzColor& inColor)
{
	if (VGridColumn* column = GetGridColumn()) {
		VGridColor color = column->GetCellDisplayer().GetBackColor() ? *column->GetCellDisplayer().GetBackColor() : VGridView::GetDefaultBackColor();
		// The counterpart for the odd rows, which keeps the even colour as it was.
		color.SetOddQzColor(inColor);
		column->GetCellDisplayer().SetBackColor(color);
	}
}

void VGridSubObjectColumn::SetForegroundColor(const VQzColor& inColor)
{
	if (VGridColumn* column = GetGridColumn()) {
		// A blank font is enough, as the mask lets only the colour through.
		VGridFont font;
		font.SetColor(VGridDynamicColor(inColor));
		column->SetFont(font, VGridFont::kCopyColor);
	}
}

// Gives the column a blank format and the list box's font and background. Source, width, limits
// and name are not touched. The view can be used without a test because a column was found through
// it.
void VGridSubObjectColumn::ResetToGridDefaults()
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return;
	VGridCellDisplayer& displayer = column->GetCellDisplayer();
	displayer.SetFormat(VGridFormat());
	column->SetFont(DefaultFont(fView), kAllFontProperties);
	VGridColor back;
	fView->GetBackColor(back);
	displayer.SetBackColor(back);
}

// Puts the column in the state of a new one: source, limits, width, then the list box's look. In a
// list box of arrays it gets an unnamed array, so that SetVariableText has an array to name later;
// in the other kinds it has no source.
void VGridSubObjectColumn::SetDefaults()
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return;
	if (fGrid && fGrid->GetDataKind() == VLayoutGrid::kDataArrays) {
		VGridDataArray* data = new VGridDataArray(VString(), kGridProcessScope);
		column->SetData(data);
		data->Release();
	} else {
		column->SetData(nullptr);
	}
	// The limits go in before the width, so the default width isn't set while the limits of the
	// former settings still stand.
	column->SetLimits(VGridColumn::kDefaultMinWidth, VGridColumn::kDefaultMaxWidth);
	column->SetWidth(VGridColumn::kDefaultWidth);
	ResetToGridDefaults();
}

// Copies the settings of a newly built column instead of replacing the object, so pointers to the
// column stay valid.
void VGridSubObjectColumn::ResetColumn()
{
	if (VGridColumn* column = GetGridColumn()) {
		VGridColumn fresh(fView);
		column->CopySettingsFrom(fresh);
	}
}

int32_t VGridSubObjectColumn::HasProperty(int32_t inNumber) const
{
	if (inNumber == 626)
		return fGrid && fGrid->GetDataKind() == VLayoutGrid::kDataCollection ? 1 : 0;
	if (inNumber == 408)
		return 1;
	return VGridSubObject::HasProperty(inNumber);
}

// The kind that decides which properties apply: the type of the bound data if it has one,
// otherwise the declared type translated to a grid type. A column without a source counts as text.
int32_t VGridSubObjectColumn::GetValueKind() const
{
	VGridColumn* column = GetGridColumn();
	VGridData* data = column ? column->GetData() : nullptr;
	if (!data)
		return kGridText;
	// An unbound source (the editor binds none) is of its declared type.
	const GridValueType bound = data->GetValueType();
	return bound != kGridNoType ? bound : GridValueTypeOfLanguageKind(ValueKindOfDeclaredType(data->GetDeclaredType()));
}

// Returns 0 for a property the column doesn't have, 1 where the condition of the property holds
// and -1 where it doesn't. The conditions combine the value kind, the list box's data kind and the
// present format, so the result can change after an edit of another property; such edits raise
// outRefresh.
int32_t VGridSubObjectColumn::GetPropertyState(int32_t inNumber) const
{
	if (inNumber == 408)
		return 1;
	// 626 is let through as present, and its own case below decides by the data kind.
	const int32_t exists = inNumber == 626 ? 1 : HasProperty(inNumber);
	VGridColumn* column = GetGridColumn();
	if (exists == 0 || !column || !fGrid || !fView)
		return 0;
	const int32_t v = GetValueKind();
	const int32_t k = fGrid->GetDataKind();
	const bool collection = k == VLayoutGrid::kDataCollection;
	// Column indexes start at 1. The first column of a hierarchical list box can't be hidden
	// through 177 and has no text format outside collections.
	const bool firstOfHierarchy = fView->IsHierarchical() && fColumnIndex == 1;
	const VGridFormat format = FormatOf(column->GetCellDisplayer());
	const int32_t booleanKind = format.GetBooleanKind();
	const bool multistyle = format.GetMultistyle();
	const int32_t displayKind = column->GetFormatKind();
	const VGridData* data = column->GetData();
	const bool expression = data && data->GetDataKind() == kGridDataExpression;
	const int32_t first = kUnboundNumber, second = kUnboundNumber;
	const int32_t focusable = fView->IsFocusable() ? 1 : -1;
	auto when = [](bool inCondition) { return inCondition ? 1 : -1; };
	// Collections show most formats whatever the kind, booleans' excepted.
	const int32_t collectionFormat = v == kGridBoolean ? -1 : 1;
	switch (inNumber) {
	case 170:
		if (collection)
			return collectionFormat;
		return v != kGridText ? -1 : when(!firstOfHierarchy);
	case 171: return collection ? collectionFormat : when(IsNumericValueKind(v) && displayKind != 2);
	case 172: return collection ? collectionFormat : when(v == kGridDate);
	case 173: return when(v == kGridTime);
	case 174:
	case 175:
		if (collection)
			return v == kGridBoolean && v != booleanKind ? 1 : 0;
		return when(v == kGridBoolean && booleanKind == 1);
	case 176: return collection ? collectionFormat : when(v == kGridPicture);
	case 177: return when(!firstOfHierarchy);
	case 178: return collection ? (v == kGridBoolean ? 1 : 0) : when(v == kGridBoolean);
	// For a value that is no number, a collection drops the property altogether with 0, while the
	// other data kinds give -1.
	case 182: return IsNumericValueKind(v) ? 1 : collection ? 0 : -1;
	case 183: return collection ? collectionFormat : when(v == kGridDate || v == kGridTime);
	case 230: case 231: case 232: case 233: case 234: case 235: case 236: case 237: case 560: case 580: return when(v != kGridPicture);
	case 241: case 445: case 446: case 447: case 512: return when(k == VLayoutGrid::kDataArrays);
	case 270:
	case 273:
		// For tables and named selections the source decides: an expression can't be entered into,
		// while a field or a missing source gives 1.
		if (k == VLayoutGrid::kDataTable || k == VLayoutGrid::kDataNamedSelection)
			return when(!expression);
		if (collection)
			return 1;
		// With both binding numbers unset, 270 is 1 for a boolean column and follows the list
		// box's focusable setting for any other.
		if (inNumber == 270)
			return v != kGridBoolean && first == kUnboundNumber && second == kUnboundNumber ? focusable : 1;
		// The entry filter excludes booleans, pictures and objects; the remaining kinds follow the
		// focusable setting.
		return v != kGridBoolean && v != kGridPicture && v != kGridObject && second == kUnboundNumber ? focusable : -1;
	case 277: case 278: case 279: return v == kGridObject ? 0 : 1;
	case 280: return when(k == VLayoutGrid::kDataArrays && v != kGridObject);
	case 442: case 443: return when(!fView->IsTransparent());
	// A range test on the data kinds, so it depends on the order of their enumeration: the
	// expression properties apply to the kinds from tables to collections.
	case 455: case 457: case 458: case 459: return when(k >= VLayoutGrid::kDataTable && k <= VLayoutGrid::kDataCollection);
	case 514:
		if (collection)
			return when((v == kGridBoolean && booleanKind == v) || displayKind == 2);
		return when((v == kGridBoolean && booleanKind == v) || (IsNumericValueKind(v) && displayKind == 2));
	case 522: return when(v == kGridText);
	case 523: case 559: return when(v == kGridText && multistyle);
	case 529:
		if (k == VLayoutGrid::kDataTable || k == VLayoutGrid::kDataNamedSelection)
			return when(!(data && data->GetDataKind() == kGridDataField));
		return 0;
	case 545: case 546: case 547: case 548: case 549: case 550: case 551: case 552: case 553: case 554: case 555: return 0;
	// The binding number is unset, so this gives 0 for every value kind, and so does the next
	// line.
	case 585: return v == kGridObject ? 0 : second != kUnboundNumber ? 1 : 0;
	case 587: case 588: return v == kGridObject ? 0 : first != kUnboundNumber ? 1 : 0;
	case 593: return when(v == kGridText || v == kGridObject);
	// Another range test that rests on enumeration order. For the remaining kinds the ellipsis
	// applies only while word wrap is off, which is why an edit of 593 asks for a refresh.
	case 599: return v >= kGridPicture && v <= kGridEvent ? -1 : when(!format.GetWordwrap());
	case 626: return collection ? 1 : 0;
	default: return exists;
	}
}

// Names the column's array by putting a new array in its place. Only the declared type is carried
// over from the former one. When the source is no array, the column is left alone and only this
// object's source name changes.
void VGridSubObjectColumn::SetVariableText(const VString& inText)
{
	VGridColumn* column = GetGridColumn();
	if (auto* array = column ? dynamic_cast<VGridDataArray*>(column->GetData()) : nullptr) {
		VGridDataArray* named = new VGridDataArray(inText, kGridUnknownScope);
		named->SetDeclaredType(array->GetDeclaredType());
		column->SetData(named);
		ReleaseRefCountable(&named);
	}
	SetSourceName(inText);
	if (fGrid)
		fGrid->InvalidateContent();
}

// Takes 270 and 523 and returns false for any other code, or when there is no column.
bool VGridSubObjectColumn::SetEntryOption(int32_t inCode, bool inValue)
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return false;
	if (inCode == 270)
		column->SetEnterable(inValue);
	else if (inCode == 523)
		column->SetContextualMenu(inValue);
	else
		return false;
	return true;
}

void VGridSubObjectColumn::SetEntryFilter(const VString& inText)
{
	if (VGridColumn* column = GetGridColumn())
		column->GetCellDisplayer().SetEntryFilter(inText);
}

void VGridSubObjectColumn::SetChoiceList(int16_t inNumber)
{
	if (VGridColumn* column = GetGridColumn())
		column->GetCellDisplayer().SetChoiceListId(fView, inNumber);
}

void VGridSubObjectColumn::SetRequiredList(int16_t inNumber)
{
	if (VGridColumn* column = GetGridColumn())
		column->GetCellDisplayer().SetRequiredListId(fView, inNumber);
}

void VGridSubObjectColumn::SetExcludedList(int16_t inNumber)
{
	if (VGridColumn* column = GetGridColumn())
		column->SetExcludedList(inNumber);
}

// Kind 0 replaces the column's own source and kinds 1 to 3 the row style sources in slots 0 to 2.
// Any other kind is ignored without a message.
void VGridSubObjectColumn::SetListBoxDataExpression(int32_t inKind, const VString& inText)
{
	VGridColumn* column = GetGridColumn();
	if (!column || inKind < 0 || inKind > 3)
		return;
	VGridData* made = MakeGridDataFromText(inText, false);
	if (inKind == 0) {
		const VGridData* former = column->GetData();
		// A new source takes over the type declared for the former one, so that changing the
		// expression doesn't lose it. This must run before SetData, since the former source may
		// not outlive the replacement.
		if (made && former && former->GetDeclaredType() != 0)
			made->SetDeclaredType(former->GetDeclaredType());
		column->SetData(made);
		// Must follow SetData, because it looks at the source that the column now has.
		if (made)
			ClearMultistyleUnlessField(*column);
	} else {
		column->GetStyleSources().Set(size_t(inKind - 1), made);
	}
	// Drops this method's own reference in both branches. The text may have produced no source at
	// all, in which case null was set above.
	ReleaseRefCountable(&made);
	if (fGrid)
		fGrid->InvalidateContent();
}

// Replaces the column's default values by the lines of the text, split at carriage returns.
// "a\r\rb" gives "a", an empty value and "b". A return at the very end adds no further empty
// value, and an empty text just clears the list.
void VGridSubObjectColumn::SetDefaultValuesText(const VString& inText)
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return;
	column->ClearDefaultValues();
	const std::string text = inText.ToUTF8();
	size_t start = 0;
	while (start <= text.size()) {
		// find returns npos on the last line, and the minimum turns that into the end of the text.
		const size_t end = std::min(text.find('\r', start), text.size());
		// An empty piece counts only when a return ends it. For "a\r" the first pass adds "a"; the
		// second starts at 2, the size of the text, and adds nothing.
		if (end > start || end < text.size())
			column->AddDefaultValue(VString(text.substr(start, end - start).c_str()));
		// Steps over the return. After the last line this goes one past the size, which ends the
		// loop.
		start = end + 1;
	}
}

void VGridSubObjectColumn::ApplyItemFont(const VGridFont& inFont, uint32_t inMask) { ApplyFontOf(GetGridColumn(), inFont, inMask); }

bool VGridSubObjectColumn::ReadItemFont(VGridFont& outFont) const { return ReadFontOf(GetGridColumn(), outFont); }

// Copies only from another column object: a header or footer also answers GetGridColumn, so
// without the test on the kind its whole column would be copied.
void VGridSubObjectColumn::CopyFrom(const VGridSubObject& inOther)
{
	VGridColumn* column = GetGridColumn();
	const VGridColumn* other = inOther.GetGridColumn();
	if (column && other && column != other && inOther.GetSubObjectKind() == kColumn)
		column->CopySettingsFrom(*other);
}

// --- Headers

bool VGridSubObjectHeader::SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr;
	if (!header)
		return false;
	switch (inNumber) {
	case 214:
		// A header has no width of its own, so this changes the width of the whole column. Footers
		// do the same with their 214.
		fView->SetColumnWidth(fColumnIndex, ioValue.fLong, false, true);
		outRefresh = true;
		return true;
	case 241: SetVariableText(ioValue.fString); return true;
	case 242:
		header->SetTitle(ioValue.fString);
		outRefresh = true;
		return true;
	case 246: return SetItemTip(*header, ioValue);
	case 354: header->SetIconName(ioValue.fString); return true;
	case 460: header->SetIconSource(ioValue.fLong); return true;
	case 461: header->SetIconLocation(ioValue.fLong); return true;
	case 590:
		// The list box's, not the header's.
		fView->SetValueMemorized(Flag(ioValue));
		// The setting is made on the view, outside the header's own data, so the document is
		// marked as changed explicitly.
		MarkDocumentChanged();
		return true;
	default: return false;
	}
}

bool VGridSubObjectHeader::GetItemProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr;
	if (!header)
		return false;
	switch (inNumber) {
	case 214: outValue = VLayoutPropertyValue::Long(fView->GetColumnWidth(fColumnIndex)); return true;
	case 241: outValue = TextValue(GetItemVariableName()); return true;
	case 242: outValue = TextValue(header->GetTitle()); return true;
	case 246: outValue = TipValue(header->GetTip()); return true;
	case 354: {
		VString name;
		header->GetIconName(name);
		outValue = TextValue(name);
		return true;
	}
	case 460: outValue = VLayoutPropertyValue::Choice(header->GetIconSource()); return true;
	case 461: outValue = VLayoutPropertyValue::Choice(header->GetIconLocation()); return true;
	case 590: outValue = VLayoutPropertyValue::Boolean(fView->IsValueMemorized()); return true;
	default: return false;
	}
}

// 590 is answered first because it depends on the view being sortable; without a view it gives -1.
// The other numbers give 1 or 0, as headers have no further conditions.
int32_t VGridSubObjectHeader::GetPropertyState(int32_t inNumber) const
{
	if (inNumber == 590)
		return fView && fView->IsSortable() ? 1 : -1;
	return HasProperty(inNumber) != 0 ? 1 : 0;
}

void VGridSubObjectHeader::SetVariableText(const VString& inText) { NameItemVariable(fView ? fView->GetGridHeader(fColumnIndex) : nullptr, inText, fGrid); }

void VGridSubObjectHeader::CopyFrom(const VGridSubObject& inOther)
{
	// The other object's header is reached through its column, which the base class offers for all
	// three kinds. An object of another kind gives null, and nothing is copied.
	const VGridColumn* other = inOther.GetSubObjectKind() == kHeader ? inOther.GetGridColumn() : nullptr;
	CopyItemSettings(fView ? fView->GetGridHeader(fColumnIndex) : nullptr, other ? other->GetHeader() : nullptr);
}

// SetProperty asks this before an edit, so that a header which is gone isn't edited.
bool VGridSubObjectHeader::HasItem() const { return fView && fView->GetGridHeader(fColumnIndex); }

void VGridSubObjectHeader::ApplyItemFont(const VGridFont& inFont, uint32_t inMask) { ApplyFontOf(fView ? fView->GetGridHeader(fColumnIndex) : nullptr, inFont, inMask); }

bool VGridSubObjectHeader::ReadItemFont(VGridFont& outFont) const { return ReadFontOf(fView ? fView->GetGridHeader(fColumnIndex) : nullptr, outFont); }

VGridSubObjectHeader::VGridSubObjectHeader(VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex)
	: VGridSubObject(kHeaderKind, inDocument, inGrid, inView, inIndex)
{
}

VString VGridSubObjectHeader::GetItemName() const
{
	VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr;
	return header ? header->GetName() : VString();
}

// As with columns, this object takes the name even if the header is missing.
void VGridSubObjectHeader::SetItemName(const VString& inName)
{
	if (VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr)
		header->SetName(inName);
	SetName(inName);
}

VString VGridSubObjectHeader::GetItemVariableName() const
{
	VString name;
	if (VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr)
		header->GetVariable()->GetName(name);
	return name;
}

// Headers have no background colours here, so both setters do nothing on purpose and SetColors
// skips them for headers.
void VGridSubObjectHeader::SetBackgroundColor(const VQzColor&) {}
void VGridSubObjectHeader::SetAlternateBackgroundColor(const VQzColor&) {}

void VGridSubObjectHeader::SetForegroundColor(const VQzColor& inColor)
{
	if (VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr) {
		VGridFont font;
		font.SetColor(VGridDynamicColor(inColor));
		header->SetFont(font, VGridFont::kCopyColor);
	}
}

// Only the font is reset, since a header has neither a format nor background colours to give back
// to the list box.
void VGridSubObjectHeader::ResetToGridDefaults()
{
	if (VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr)
		header->SetFont(DefaultFont(fView), kAllFontProperties);
}

void VGridSubObjectHeader::SetDefaults()
{
	if (VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr) {
		header->SetName(VString());
		header->SetTitle(VString());
	}
	ResetToGridDefaults();
}

// --- Footers

bool VGridSubObjectFooter::SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr;
	if (!footer)
		return false;
	switch (inNumber) {
	case 204: {
		// Menu positions 2 to 7 are the calculations 1 to 6, 8 the count; any other none.
		const int32_t choice = ioValue.fLong;
		(void)footer->SetFooterContent(choice >= 2 && choice <= 7 ? choice - 1 : choice == 8 ? 8 : 0, false);
		outRelayout = outRefresh = true;
		return true;
	}
	case 214:
		fView->SetColumnWidth(fColumnIndex, ioValue.fLong, false, true);
		outRefresh = true;
		return true;
	case 241: SetVariableText(ioValue.fString); return true;
	case 442:
		SetBackgroundColor(ColorOfValue(ioValue.fLong));
		outRefresh = true;
		return true;
	case 246: return SetItemTip(*footer, ioValue);
	case 565:
		footer->SetFooterValueKind(ChoiceToPropertyCode(565, ioValue.fLong));
		outRelayout = outRefresh = true;
		return true;
	// A footer shows no boolean texts, check box title or styles: nothing to change.
	case 174:
	case 175:
	case 183:
	case 514:
	case 522:
	case 559:
		// Reported as handled. Several of these numbers are in the format table, so without these
		// cases the default branch would write them into the footer's format.
		return true;
	default: {
		// Read through GetDisplayer but written through GetDisplayerForEdit, which the other
		// footer edits of format and background use as well.
		VGridFormat format = FormatOf(footer->GetDisplayer());
		const uint32_t mask = EditFormat(inNumber, ioValue, format, outRefresh);
		if (mask == 0)
			return false;
		footer->GetDisplayerForEdit().SetFormatStyle(format, mask);
		return true;
	}
	}
}

bool VGridSubObjectFooter::GetItemProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr;
	if (!footer)
		return false;
	switch (inNumber) {
	case 204: {
		const int32_t content = footer->GetContentKind();
		// The reverse of the setter: content 2 is position 3 and 8 stays 8. Anything else, 0
		// included, shows as position 1.
		outValue = VLayoutPropertyValue::Choice(content >= 1 && content <= 6 ? content + 1 : content == 8 ? 8 : 1);
		return true;
	}
	case 214: outValue = VLayoutPropertyValue::Long(fView->GetColumnWidth(fColumnIndex)); return true;
	case 241: outValue = TextValue(GetItemVariableName()); return true;
	case 246: outValue = TipValue(footer->GetTip()); return true;
	case 565: outValue = VLayoutPropertyValue::Choice(MenuIndexFromValue(565, footer->GetFooterValueKind())); return true;
	default: return ReadFormat(inNumber, FormatOf(footer->GetDisplayer()), outValue);
	}
}

// 0 for a property that footers lack, otherwise 1 or -1 by the kind of the footer's content. Each
// format applies to one content kind; 171, for example, only to content 3.
int32_t VGridSubObjectFooter::GetPropertyState(int32_t inNumber) const
{
	if (HasProperty(inNumber) == 0)
		return 0;
	VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr;
	// A property that exists counts as available when there is no footer to judge it by.
	if (!footer)
		return 1;
	const int32_t content = footer->GetContentKind();
	auto when = [](bool inCondition) { return inCondition ? 1 : -1; };
	switch (inNumber) {
	case 170: return when(content == 1);
	case 171: return when(content == 3);
	case 172: return when(content == 4);
	case 173: return when(content == 5);
	case 176: return when(content == 6);
	case 178: return when(content == 7);
	case 183: return when(content == 4 || content == 5);
	// The property is listed for footers but its condition is never met, so it gives -1 for any
	// content.
	case 182: return -1;
	case 230: case 231: case 232: case 233: case 234: case 235: case 236: case 237: case 560: case 580: return when(content != 6);
	case 442: return when(!fView->IsTransparent());
	case 599: return when(!FormatOf(footer->GetDisplayer()).GetWordwrap());
	default: return 1;
	}
}

void VGridSubObjectFooter::SetVariableText(const VString& inText) { NameItemVariable(fView ? fView->GetGridFooter(fColumnIndex) : nullptr, inText, fGrid); }

void VGridSubObjectFooter::CopyFrom(const VGridSubObject& inOther)
{
	// Takes only another footer object as the source; its footer is reached through its column.
	const VGridColumn* other = inOther.GetSubObjectKind() == kFooter ? inOther.GetGridColumn() : nullptr;
	CopyItemSettings(fView ? fView->GetGridFooter(fColumnIndex) : nullptr, other ? other->GetFooter() : nullptr);
}

bool VGridSubObjectFooter::HasItem() const { return fView && fView->GetGridFooter(fColumnIndex); }

void VGridSubObjectFooter::ApplyItemFont(const VGridFont& inFont, uint32_t inMask) { ApplyFontOf(fView ? fView->GetGridFooter(fColumnIndex) : nullptr, inFont, inMask); }

bool VGridSubObjectFooter::ReadItemFont(VGridFont& outFont) const { return ReadFontOf(fView ? fView->GetGridFooter(fColumnIndex) : nullptr, outFont); }

VGridSubObjectFooter::VGridSubObjectFooter(VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex)
	: VGridSubObject(kFooterKind, inDocument, inGrid, inView, inIndex)
{
}

VString VGridSubObjectFooter::GetItemName() const
{
	VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr;
	return footer ? footer->GetName() : VString();
}

void VGridSubObjectFooter::SetItemName(const VString& inName)
{
	if (VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr)
		footer->SetName(inName);
	SetName(inName);
}

VString VGridSubObjectFooter::GetItemVariableName() const
{
	VString name;
	if (VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr)
		footer->GetVariable()->GetName(name);
	return name;
}

void VGridSubObjectFooter::SetBackgroundColor(const VQzColor& inColor)
{
	if (VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr) {
		// As in columns, the present colour pair is copied first, so the alternate colour survives
		// the change.
		VGridColor color = footer->GetDisplayer().GetBackColor() ? *footer->GetDisplayer().GetBackColor() : VGridView::GetDefaultBackColor();
		color.SetEvenQzColor(inColor);
		footer->GetDisplayerForEdit().SetBackColor(color);
	}
}

void VGridSubObjectFooter::SetAlternateBackgroundColor(const VQzColor& inColor)
{
	if (VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr) {
		VGridColor color = footer->GetDisplayer().GetBackColor() ? *footer->GetDisplayer().GetBackColor() : VGridView::GetDefaultBackColor();
		color.SetOddQzColor(inColor);
		footer->GetDisplayerForEdit().SetBackColor(color);
	}
}

void VGridSubObjectFooter::SetForegroundColor(const VQzColor& inColor)
{
	if (VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr) {
		VGridFont font;
		font.SetColor(VGridDynamicColor(inColor));
		footer->SetFont(font, VGridFont::kCopyColor);
	}
}

// Resets format, font and background to those of the list box, and leaves name, variable and
// calculation as they are. SetDefaults clears the name and the calculation before calling this.
void VGridSubObjectFooter::ResetToGridDefaults()
{
	VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr;
	if (!footer)
		return;
	VGridCellDisplayer& displayer = footer->GetDisplayerForEdit();
	displayer.SetFormat(VGridFormat());
	footer->SetFont(DefaultFont(fView), kAllFontProperties);
	VGridColor back;
	fView->GetBackColor(back);
	displayer.SetBackColor(back);
}

void VGridSubObjectFooter::SetDefaults()
{
	if (VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr) {
		footer->SetName(VString());
		(void)footer->SetFooterContent(0, false);
	}
	// Runs even without a footer, since the method tests for one itself.
	ResetToGridDefaults();
}

// Any kind other than column and header makes a footer, so a wrong number doesn't give null. The
// caller owns the object, while the document, grid and view are only pointed to.
std::unique_ptr<VGridSubObject> NewGridSubObject(int32_t inKind, VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex)
{
	switch (inKind) {
	case VGridSubObject::kColumn: return std::make_unique<VGridSubObjectColumn>(inDocument, inGrid, inView, inIndex);
	case VGridSubObject::kHeader: return std::make_unique<VGridSubObjectHeader>(inDocument, inGrid, inView, inIndex);
	default: return std::make_unique<VGridSubObjectFooter>(inDocument, inGrid, inView, inIndex);
	}
}
