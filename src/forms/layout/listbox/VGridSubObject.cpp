#include "forms/layout/listbox/VGridSubObject.h"

#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "forms/listbox/cells/VGridCellDisplayer.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridColumn.h"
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

constexpr uint32_t kAllFontProperties = 0x3FF;

VGridFont DefaultFont(const VGridView* inView)
{
	VGridFont font;
	if (inView)
		inView->GetFont(font);
	return font;
}

bool Flag(const VLayoutPropertyValue& inValue) { return inValue.fBoolean || inValue.fLong != 0; }

// The format properties of columns and footers: how the value is given, the format
// attribute's copy mask, and whether the property list shows other properties after it.
struct FormatProperty {
	int32_t fNumber;
	VLayoutPropertyValue::Kind fKind;
	uint32_t fMask;
	bool fRefresh;
};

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
	const FormatProperty* property = FindFormatProperty(inNumber);
	if (!property)
		return 0;
	const VString& text = inValue.fString;
	switch (inNumber) {
	case 170: ioFormat.SetAlphaFormat(text); break;
	case 171: ioFormat.SetNumericFormat(text); break;
	case 172: ioFormat.SetDateFormat(inValue.fLong); break;
	case 173: ioFormat.SetTimeFormat(inValue.fLong); break;
	case 174: ioFormat.SetBooleanTexts(text, ioFormat.GetFalseText()); break;
	case 175: ioFormat.SetBooleanTexts(ioFormat.GetTrueText(), text); break;
	case 176: ioFormat.SetPictureFormat(inValue.fLong); break;
	case 178: ioFormat.SetBooleanKind(inValue.fLong); break;
	case 514: ioFormat.SetCheckboxTitle(text); break;
	case 522: ioFormat.SetMultistyle(Flag(inValue)); break;
	case 559: ioFormat.SetStoreWithDefault(Flag(inValue)); break;
	case 593: ioFormat.SetWordwrap(Flag(inValue)); break;
	default: ioFormat.SetTruncateWithEllipsis(Flag(inValue)); break;
	}
	outRefresh = outRefresh || property->fRefresh;
	return property->fMask;
}

// The format property's value; false for no format property.
bool ReadFormat(int32_t inNumber, const VGridFormat& inFormat, VLayoutPropertyValue& outValue)
{
	const FormatProperty* property = FindFormatProperty(inNumber);
	if (!property)
		return false;
	outValue = VLayoutPropertyValue();
	outValue.fKind = property->fKind;
	switch (inNumber) {
	case 170: outValue.fString = inFormat.GetAlphaFormat(); break;
	case 171: outValue.fString = inFormat.GetNumericFormat(); break;
	case 172: outValue.fLong = inFormat.GetDateFormat(); break;
	case 173: outValue.fLong = inFormat.GetTimeFormat(); break;
	case 174: outValue.fString = inFormat.GetTrueText(); break;
	case 175: outValue.fString = inFormat.GetFalseText(); break;
	case 176: outValue.fLong = inFormat.GetPictureFormat(); break;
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
	return inDisplayer.GetFormat() ? *inDisplayer.GetFormat() : VGridFormat();
}

} // namespace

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

VGridColumn* VGridSubObject::GetGridColumn() const
{
	return fView ? fView->GetGridColumn(fColumnIndex) : nullptr;
}

int32_t VGridSubObject::GetTag() const
{
	return GetChunkID();
}

int32_t VGridSubObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter&) const
{
	std::vector<uint8_t> data;
	AppendKindLong(data, uint32_t(fColumnIndex));
	return WriteChunk(ioContext, GetTag(), int32_t(data.size()), data.data());
}

int32_t VGridSubObject::HasProperty(int32_t inNumber) const
{
	return IsItemProperty(inNumber) ? 1 : VarObject::HasProperty(inNumber);
}

bool VGridSubObjectColumn::IsItemProperty(int32_t inNumber) const
{
	static constexpr int32_t kNumbers[] = { 177, 270, 273, 442, 443, 445, 446, 447, 451, 452, 453, 454 };
	return std::find(std::begin(kNumbers), std::end(kNumbers), inNumber) != std::end(kNumbers) || FindFormatProperty(inNumber);
}

bool VGridSubObjectHeader::IsItemProperty(int32_t inNumber) const { return inNumber == 214 || inNumber == 242; }

bool VGridSubObjectFooter::IsItemProperty(int32_t inNumber) const { return inNumber == 204 || inNumber == 214 || inNumber == 442 || FindFormatProperty(inNumber); }

bool VGridSubObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	outRelayout = false;
	outRefresh = false;
	if (SetItemProperty(inNumber, ioValue, outRelayout, outRefresh)) {
		if (fGrid)
			fGrid->InvalidateContent();
		return true;
	}
	return VarObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
}

void VGridSubObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	if (!GetItemProperty(inNumber, outValue))
		VarObject::GetProperty(inNumber, outValue);
}

namespace {


VLayoutPropertyValue TextValue(const VString& inText)
{
	VLayoutPropertyValue value;
	value.fKind = VLayoutPropertyValue::kString;
	value.fString = inText;
	return value;
}

// A colour of the property list: above 0xFFFFFF with low bits 1 the automatic one.
VQzColor ColorOfValue(int32_t inValue)
{
	const uint32_t value = uint32_t(inValue);
	if (value > 0xFFFFFF && (value & 0xFFFFFF) == 1)
		return VQzColor(kColorCodeAutomaticBackground, 0xFFFFFFFFu);
	return VQzColor(0, VColor::FromRGB(value & 0xFFFFFF));
}

} // namespace

// --- Columns

bool VGridSubObjectColumn::SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return false;
	switch (inNumber) {
	case 177:
		fView->SetColumnVisible(fColumnIndex, ioValue.fLong < 1 || fGrid->GetShowInvisibleColumns(), false);
		column->SetVisibleSetting(ioValue.fLong < 1);
		outRefresh = true;
		return true;
	case 270: column->SetEnterable(Flag(ioValue)); return true;
	case 273: column->GetCellDisplayer().SetEntryFilter(ioValue.fString); return true;
	case 442: SetBackgroundColor(ColorOfValue(ioValue.fLong)); outRefresh = true; return true;
	case 443: SetAlternateBackgroundColor(ColorOfValue(ioValue.fLong)); outRefresh = true; return true;
	case 451:
		fView->SetColumnWidth(fColumnIndex, ioValue.fLong, false, true);
		outRelayout = outRefresh = true;
		return true;
	case 452:
	case 453: {
		double minimum = 0, maximum = 0;
		column->GetLimits(minimum, maximum);
		if (inNumber == 452)
			minimum = std::clamp<double>(ioValue.fLong, 0, maximum);
		else
			maximum = std::max<double>(ioValue.fLong, minimum);
		column->SetLimits(minimum, maximum);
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
		column->GetStyleSources().Set(size_t(inNumber - 445), source);
		ReleaseRefCountable(&source);
		return true;
	}
	default: {
		VGridFormat format = FormatOf(column->GetCellDisplayer());
		const uint32_t mask = EditFormat(inNumber, ioValue, format, outRefresh);
		if (mask == 0)
			return false;
		column->ApplyFormat(format, mask);
		return true;
	}
	}
}

bool VGridSubObjectColumn::GetItemProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return false;
	double minimum = 0, maximum = 0;
	column->GetLimits(minimum, maximum);
	switch (inNumber) {
	case 177: outValue = VLayoutPropertyValue::Long(column->GetVisible() ? 0 : 1); return true;
	case 241: outValue = TextValue(GetItemVariableName()); return true;
	case 270: outValue = VLayoutPropertyValue::Boolean(column->IsEnterable()); return true;
	case 273: outValue = TextValue(column->GetCellDisplayer().GetEntryFilter()); return true;
	case 451: outValue = VLayoutPropertyValue::Long(int32_t(column->GetWidth())); return true;
	case 452: outValue = VLayoutPropertyValue::Long(int32_t(minimum)); return true;
	case 453: outValue = VLayoutPropertyValue::Long(int32_t(maximum)); return true;
	case 454: outValue = VLayoutPropertyValue::Boolean(column->IsResizable()); return true;
	case 445:
	case 446:
	case 447: {
		VString name;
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

void VGridSubObjectColumn::SetItemName(const VString& inName)
{
	if (VGridColumn* column = GetGridColumn())
		column->SetName(inName);
	SetName(inName);
}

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
		VGridColor color = column->GetCellDisplayer().GetBackColor() ? *column->GetCellDisplayer().GetBackColor() : VGridView::GetDefaultBackColor();
		color.SetEvenQzColor(inColor);
		column->GetCellDisplayer().SetBackColor(color);
	}
}

void VGridSubObjectColumn::SetAlternateBackgroundColor(const VQzColor& inColor)
{
	if (VGridColumn* column = GetGridColumn()) {
		VGridColor color = column->GetCellDisplayer().GetBackColor() ? *column->GetCellDisplayer().GetBackColor() : VGridView::GetDefaultBackColor();
		color.SetOddQzColor(inColor);
		column->GetCellDisplayer().SetBackColor(color);
	}
}

void VGridSubObjectColumn::SetForegroundColor(const VQzColor& inColor)
{
	if (VGridColumn* column = GetGridColumn()) {
		VGridFont font;
		font.SetColor(VGridDynamicColor(inColor));
		column->ApplyFont(font, VGridFont::kCopyColor);
	}
}

void VGridSubObjectColumn::ResetToGridDefaults()
{
	VGridColumn* column = GetGridColumn();
	if (!column)
		return;
	VGridCellDisplayer& displayer = column->GetCellDisplayer();
	displayer.SetFormat(VGridFormat());
	column->ApplyFont(DefaultFont(fView), kAllFontProperties);
	VGridColor back;
	fView->GetBackColor(back);
	displayer.SetBackColor(back);
}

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
	column->SetLimits(VGridColumn::kDefaultMinWidth, VGridColumn::kDefaultMaxWidth);
	column->SetWidth(VGridColumn::kDefaultWidth);
	ResetToGridDefaults();
}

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

// --- Headers

bool VGridSubObjectHeader::SetItemProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr;
	if (!header)
		return false;
	switch (inNumber) {
	case 214:
		fView->SetColumnWidth(fColumnIndex, ioValue.fLong, false, true);
		outRefresh = true;
		return true;
	case 242:
		header->SetTitle(ioValue.fString);
		outRefresh = true;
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
	default: return false;
	}
}

VGridSubObjectHeader::VGridSubObjectHeader(VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex)
	: VGridSubObject(kHeaderKind, inDocument, inGrid, inView, inIndex)
{
}

VString VGridSubObjectHeader::GetItemName() const
{
	VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr;
	return header ? header->GetName() : VString();
}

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

void VGridSubObjectHeader::SetBackgroundColor(const VQzColor&) {}
void VGridSubObjectHeader::SetAlternateBackgroundColor(const VQzColor&) {}

void VGridSubObjectHeader::SetForegroundColor(const VQzColor& inColor)
{
	if (VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr) {
		VGridFont font;
		font.SetColor(VGridDynamicColor(inColor));
		header->ApplyFont(font, VGridFont::kCopyColor);
	}
}

void VGridSubObjectHeader::ResetToGridDefaults()
{
	if (VGridHeader* header = fView ? fView->GetGridHeader(fColumnIndex) : nullptr)
		header->ApplyFont(DefaultFont(fView), kAllFontProperties);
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
	case 442:
		SetBackgroundColor(ColorOfValue(ioValue.fLong));
		outRefresh = true;
		return true;
	// A footer shows no boolean texts, check box title or styles: nothing to change.
	case 174:
	case 175:
	case 514:
	case 522:
	case 559:
		return true;
	default: {
		VGridFormat format = FormatOf(footer->GetDisplayer());
		const uint32_t mask = EditFormat(inNumber, ioValue, format, outRefresh);
		if (mask == 0)
			return false;
		footer->GetDisplayerForEdit().ApplyFormat(format, mask);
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
		outValue = VLayoutPropertyValue::Choice(content >= 1 && content <= 6 ? content + 1 : content == 8 ? 8 : 1);
		return true;
	}
	case 214: outValue = VLayoutPropertyValue::Long(fView->GetColumnWidth(fColumnIndex)); return true;
	case 241: outValue = TextValue(GetItemVariableName()); return true;
	default: return ReadFormat(inNumber, FormatOf(footer->GetDisplayer()), outValue);
	}
}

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
		footer->ApplyFont(font, VGridFont::kCopyColor);
	}
}

void VGridSubObjectFooter::ResetToGridDefaults()
{
	VGridFooter* footer = fView ? fView->GetGridFooter(fColumnIndex) : nullptr;
	if (!footer)
		return;
	VGridCellDisplayer& displayer = footer->GetDisplayerForEdit();
	displayer.SetFormat(VGridFormat());
	footer->ApplyFont(DefaultFont(fView), kAllFontProperties);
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
	ResetToGridDefaults();
}

std::unique_ptr<VGridSubObject> NewGridSubObject(int32_t inKind, VLayoutDocument* inDocument, VLayoutGrid* inGrid, VGridView* inView, int32_t inIndex)
{
	switch (inKind) {
	case VGridSubObject::kColumn: return std::make_unique<VGridSubObjectColumn>(inDocument, inGrid, inView, inIndex);
	case VGridSubObject::kHeader: return std::make_unique<VGridSubObjectHeader>(inDocument, inGrid, inView, inIndex);
	default: return std::make_unique<VGridSubObjectFooter>(inDocument, inGrid, inView, inIndex);
	}
}
