/*
 * Implements the columns of a list box grid with their headers, footers and style sources: loading
 * and saving them as bags, binding their variables and data, and holding their widths, fonts and
 * excluded list. Loading sets up unbound names and numbers; ResolveSources then binds the data,
 * style, header and footer variables to the list box, and ResolveExcludedList or
 * ResolveDescriptionLists turns list numbers into trees. Font and width setters also tell the
 * view, whose line heights and layout depend on them. Saving leaves out many values equal to their
 * defaults, so the defaults in the load and save methods must stay the same.
 */
#include "forms/listbox/gridview/VGridColumn.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/cells/VGridCellValue.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "forms/listbox/gridview/GridData.h"
#include "forms/listbox/gridview/GridVariable.h"
#include "forms/listbox/gridview/VGridView.h"
#include "values/VQzPointer.h"
#include "language/datasources/VDataSource.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "forms/listbox/gridview/VGridListDataProvider.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

using namespace ulmo;

namespace {

// Widths are 16-bit: a long read from a bag is clamped before it narrows.
int32_t ReadBagWidth(const VValueBag& inBag, const char* inName, int32_t inDefault)
{
	const sLONG value = inBag.GetLongOrDefault(inName, inDefault);
	return std::clamp<sLONG>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
}

// "script_flags": character i "1" sets event bit i and "0" clears it, other characters leave
// it (64 at most). A description made from a JSON form lists the event numbers instead,
// separated by commas.
void ReadColumnEventMask(const VString& inText, uint64_t& ioMask)
{
	const std::string text = inText.ToUTF8();
	// A comma, a space or a digit from 2 to 9, with nothing foreign beside it, marks the list
	// form. A list replaces the mask whole, while the flag form changes it bit by bit. "4,12"
	// gives bits 4 and 12, which is 0x1010.
	if (text.find_first_not_of("01") != std::string::npos && text.find_first_not_of("0123456789, ") == std::string::npos) {
		ioMask = 0;
		size_t start = 0;
		while (start < text.size()) {
			size_t end = text.find(',', start);
			if (end == std::string::npos)
				end = text.size();
			int number = 0;
			size_t digits = 0;
			for (size_t i = start; i < end; ++i) {
				// Stopping at three digits keeps the number at 999 or below, so it cannot
				// overflow; spaces are passed over.
				if (text[i] >= '0' && text[i] <= '9' && digits < 3) {
					number = number * 10 + (text[i] - '0');
					++digits;
				}
			}
			// An empty field between two commas sets nothing, and the bound of 64 keeps the shift
			// within the mask's width.
			if (digits > 0 && number < 64)
				ioMask |= uint64_t(1) << number;
			start = end + 1;
		}
		return;
	}
	// "1x0" sets bit 0, leaves bit 1 as it was and clears bit 2; bits past the end of the text
	// also stay.
	for (size_t i = 0; i < text.size() && i < 64; ++i) {
		if (text[i] == '1')
			ioMask |= uint64_t(1) << i;
		else if (text[i] == '0')
			ioMask &= ~(uint64_t(1) << i);
	}
}

VString WriteColumnEventMask(uint64_t inMask)
{
	// The text is 64 characters of 0 and 1, bit 0 first, so ReadColumnEventMask takes it as flags
	// and never as a list.
	std::string text(64, '0');
	for (size_t i = 0; i < 64; ++i)
		if (inMask & (uint64_t(1) << i))
			text[i] = '1';
	return VString(text.c_str());
}

void SaveFontIfAny(const std::unique_ptr<VGridFont>& inFont, VValueBag& ioBag)
{
	if (inFont)
		inFont->SaveToBag(*ioBag.AddNewElement(VGridFont::kElementName));
}

void LoadFontIfAny(const VValueBag& inBag, std::unique_ptr<VGridFont>& ioFont)
{
	// Without the element the font already held stays in place.
	if (const VValueBag* font = inBag.GetUniqueElement(VGridFont::kElementName)) {
		ioFont = std::make_unique<VGridFont>();
		ioFont->LoadFromBag(*font);
	}
}

const StPackedDictionaryKey kDataSourceKey("datasource");

// The variable of the element's "variable" child, or a new unnamed one.
VGridVariable* LoadVariable(const VValueBag& inBag)
{
	// The caller owns the reference to the new variable and must release it.
	auto* variable = new VGridVariable();
	if (const VValueBag* element = inBag.GetUniqueElement(VGridVariable::kElementName))
		variable->LoadFromBag(*element);
	return variable;
}

void SaveVariable(const VGridVariable& inVariable, VValueBag& ioBag)
{
	VString name;
	inVariable.GetStoredName(name);
	// An unnamed variable leaves no element, and LoadVariable makes an unnamed one again when it
	// finds none.
	if (!name.IsEmpty())
		inVariable.SaveToBag(*ioBag.AddNewElement(VGridVariable::kElementName));
}

// A bound variable whose value is still undefined takes the value of the kind.
void InitUndefinedValue(const VGridVariable& inVariable, uint8_t inKind)
{
	// A value that is already defined is left alone, so resolving again does not overwrite what
	// the variable holds.
	VDataSource* source = inVariable.GetSource();
	if (!source || source->GetKind(nullptr) != lkUndefined)
		return;
	LanguageValue value;
	value.fMode = 0;
	if (InitLanguageValue(inKind, 0, value) != 0)
		return;
	(void)source->SetValue(value, 0);
	ClearLanguageValue(value);
}

void ResolveVariable(VGridVariable& ioVariable, const VFormGrid* inGrid, uint8_t inUnnamedKind)
{
	// ResolveUnnamed refuses a variable that has a name and Resolve one that has none, so at most
	// one of the two binds it.
	if (!ioVariable.ResolveUnnamed(inGrid, inUnnamedKind, false))
		(void)ioVariable.Resolve(inGrid);
}

void ApplyFontTo(std::unique_ptr<VGridFont>& ioFont, const VGridFont& inDefault, const VGridFont& inFont, uint32_t inMask)
{
	// The first change starts from a copy of the default font, so the attributes outside inMask
	// keep their default values.
	if (!ioFont)
		ioFont = std::make_unique<VGridFont>(inDefault);
	ioFont->CopyFrom(inFont, inMask);
}

} // namespace

// --- Data sources in bags

void SaveGridDataElement(const VGridData* inData, const char* inKey, VValueBag& ioBag)
{
	// Null data writes no element at all. Otherwise the kind sits beside a child whose name comes
	// from the data itself.
	if (!inData)
		return;
	VValueBag* element = ioBag.AddNewElement(inKey);
	element->SetLong("kind", inData->GetDataKind());
	inData->SaveToBag(*element->AddNewElement(inData->GetElementName()));
}

VGridStyleSources::~VGridStyleSources()
{
	for (VGridData*& source : fSources)
		ReleaseRefCountable(&source);
}

void VGridStyleSources::Set(size_t inIndex, VGridData* inSource)
{
	if (inIndex >= fCount)
		return;
	// The new source is retained before the old one is released, so setting the source already in
	// the slot does not destroy it.
	if (inSource)
		inSource->Retain();
	ReleaseRefCountable(&fSources[inIndex]);
	fSources[inIndex] = inSource;
}

void VGridStyleSources::SaveToBag(VValueBag& ioBag) const
{
	if (std::none_of(fSources, fSources + fCount, [](VGridData* inSource) { return inSource != nullptr; }))
		return;
	VValueBag* element = ioBag.AddNewElement("data_style");
	for (size_t i = 0; i < fCount; ++i)
		SaveGridDataElement(fSources[i], kKeys[i], *element);
}

void VGridStyleSources::LoadFromBag(const VValueBag& inBag)
{
	// Without "data_style" the slots keep what they hold; with it each slot is set again, and one
	// for which no source is made becomes null.
	const VValueBag* element = inBag.GetUniqueElement("data_style");
	if (!element)
		return;
	for (size_t i = 0; i < fCount; ++i) {
		VGridData* source = MakeGridDataFromBag(StPackedDictionaryKey(kKeys[i]), *element);
		Set(i, source);
		// Set holds its own retain, so the local reference is given back on each turn.
		ReleaseRefCountable(&source);
	}
}

// --- Header

VGridHeader::VGridHeader(VGridColumn* inColumn)
	: fColumn(inColumn)
	, fVariable(new VGridVariable())
{}

VGridHeader::~VGridHeader()
{
	ReleaseRefCountable(&fVariable);
	ReleaseRefCountable(&fIconVariable);
}

void VGridHeader::ResolveVariables(const VFormGrid* inGrid)
{
	// An unnamed header variable is requested with the undefined kind, and the next line gives it
	// a long integer value if it is still undefined.
	ResolveVariable(*fVariable, inGrid, lkUndefined);
	InitUndefinedValue(*fVariable, lkLongInteger);
	if (fIconName.IsEmpty())
		return;
	// A name without a source kind counts as source 1, the one kind that is read through a
	// variable here. Kinds 2 to 7 return below without making one.
	if (fIconSource == 0)
		fIconSource = 1;
	if (fIconSource != 1)
		return;
	if (!fIconVariable)
		fIconVariable = new VGridVariable(fIconName, kGridUnknownScope);
	(void)fIconVariable->Resolve(inGrid);
	InitUndefinedValue(*fIconVariable, lkPicture);
}

namespace {

void ReplaceVariable(VGridVariable*& ioVariable, const VString& inName)
{
	// The new variable starts without a source, so it stays unbound until ResolveVariables runs.
	ReleaseRefCountable(&ioVariable);
	ioVariable = new VGridVariable(inName, kGridUnknownScope);
}

// A tip in a bag: its "help_tip" element, "id" for a tip of the index, "name" for a tip's own
// text (id -1); an empty tip writes none.
void SaveTipToBag(const VTipRef* inTip, VValueBag& ioBag)
{
	// Removing earlier elements first leaves at most one, as the reader asks for a unique element.
	ioBag.RemoveElements("help_tip");
	if (!inTip || (inTip->GetNumber() == 0 && inTip->GetTipText().IsEmpty()))
		return;
	VValueBag* element = ioBag.AddNewElement("help_tip");
	// Number -1 keeps the text itself; any other negative number is written as id 0.
	if (inTip->GetNumber() == -1)
		element->SetString("name", inTip->GetTipText());
	else
		element->SetLong("id", std::max(0, inTip->GetNumber()));
}

// The single "help_tip" element's tip; the shared empty one without it.
VRefPtr<VTipRef> NewTipRefFromBag(const VValueBag& inBag)
{
	const VValueBag* element = inBag.GetUniqueElement("help_tip");
	VString text;
	// A "name" attribute wins over "id", even when both are there. The false adopts the new
	// object's reference instead of adding a second retain.
	if (element && element->GetString("name", text))
		return VRefPtr<VTipRef>(new VTipRef(-1, 0, 0, text), false);
	return NewTipRef(element ? element->GetLongOrDefault("id", 0) : 0);
}

} // namespace

void VGridHeader::SetVariableName(const VString& inName) { ReplaceVariable(fVariable, inName); }

void VGridHeader::SetTip(VTipRef* inTip) { fTip = VRefPtr<VTipRef>(inTip); }

void VGridHeader::SetIconSource(int32_t inSource)
{
	// A source of 9 is stored as 7 and -1 as 0. The comparison uses the clamped value, so setting
	// 9 over a stored 7 does not count as a change.
	const uint8_t source = uint8_t(std::clamp(inSource, 0, 7));
	if (source != fIconSource)
		++fChangeCount;
	fIconSource = source;
}

void VGridHeader::SetIconName(const VString& inName)
{
	if (inName != fIconName)
		++fChangeCount;
	fIconName = inName;
}

void VGridHeader::GetFont(VGridFont& outFont) const { outFont = fFont ? *fFont : VGridView::GetDefaultHeaderFont(); }

void VGridHeader::SetFont(const VGridFont& inFont, uint32_t inMask)
{
	ApplyFontTo(fFont, VGridView::GetDefaultHeaderFont(), inFont, inMask);
	// The view's header line height depends on the fonts, so it must be worked out again; a header
	// without a column or view has nothing to tell.
	if (VGridView* view = fColumn ? fColumn->GetGridView() : nullptr)
		view->InvalidateHeaderLineHeight();
}

bool VGridHeader::RefreshTitleReferences(VFormContext* inForm)
{
	VString shown;
	// On false the title stays as it was; on true it has been replaced by the refreshed text.
	if (!fDynamicTitle.Refresh(inForm, fTitle, shown))
		return false;
	fTitle = shown;
	return true;
}

void VGridHeader::CopySettingsFrom(const VGridHeader* inOther)
{
	if (!inOther)
		return;
	VGridFont font;
	// GetFont falls back to the default, so this header ends up with a font of its own even when
	// the other has none. The name, variable and tip are not copied.
	inOther->GetFont(font);
	SetFont(font, 0xFFFFFFFF);
	fTitle = inOther->fTitle;
	fDynamicTitle = inOther->fDynamicTitle;
	// A change of source, name or both raises the count by one.
	if (fIconSource != inOther->fIconSource || fIconName != inOther->fIconName) {
		fIconSource = inOther->fIconSource;
		fIconName = inOther->fIconName;
		++fChangeCount;
	}
	fIconLocation = inOther->fIconLocation;
}

void VGridHeader::LoadFromBag(const VValueBag& inBag)
{
	(void)inBag.GetString("object_name", fName);
	(void)inBag.GetString("title", fTitle);
	// The old variable goes even when the bag names none; an unnamed one then takes its place.
	ReleaseRefCountable(&fVariable);
	fVariable = LoadVariable(inBag);
	LoadFontIfAny(inBag, fFont);
	fTip = NewTipRefFromBag(inBag);
	// Without an "icon" element the icon fields stay. With one, a missing "name_id" clears the
	// name.
	if (const VValueBag* icon = inBag.GetUniqueElement("icon")) {
		fIconSource = uint8_t(std::clamp<sLONG>(icon->GetLongOrDefault("source", 0), 0, 7));
		fIconLocation = uint8_t(std::clamp<sLONG>(icon->GetLongOrDefault("location", 1), 0, 255));
		if (!icon->GetString("name_id", fIconName))
			fIconName.Clear();
	}
}

int32_t VGridHeader::SetText(const VString& inText)
{
	constexpr VIndex kMaxTextLength = 512;
	fTitle = inText;
	if (fTitle.GetLength() > kMaxTextLength)
		fTitle.Truncate(kMaxTextLength);
	// The length returned is that of the text passed in, not of the title kept: 600 characters
	// leave a title of 512 and return 600.
	return int32_t(inText.GetLength());
}

void VGridHeader::SaveToBag(VValueBag& ioBag) const
{
	if (!fName.IsEmpty())
		ioBag.SetString("object_name", fName);
	if (!fTitle.IsEmpty())
		ioBag.SetString("title", fTitle);
	SaveVariable(*fVariable, ioBag);
	SaveFontIfAny(fFont, ioBag);
	// Source and location are written only beside a name. The values left out, 0 and 1, are the
	// ones LoadFromBag assumes.
	if (!fIconName.IsEmpty()) {
		VValueBag* icon = ioBag.AddNewElement("icon");
		if (fIconSource != 0)
			icon->SetLong("source", fIconSource);
		if (fIconLocation != 1)
			icon->SetLong("location", fIconLocation);
		icon->SetString("name_id", fIconName);
	}
	SaveTipToBag(fTip.Get(), ioBag);
}

// --- Footer

VGridFooter::VGridFooter(VGridColumn* inColumn)
	: fColumn(inColumn)
	, fVariable(new VGridVariable())
{}

VGridFooter::~VGridFooter() { ReleaseRefCountable(&fVariable); }

void VGridFooter::SetVariableName(const VString& inName) { ReplaceVariable(fVariable, inName); }

void VGridFooter::SetTip(VTipRef* inTip) { fTip = VRefPtr<VTipRef>(inTip); }

void VGridFooter::ResolveVariables(const VFormGrid* inGrid) { ResolveVariable(*fVariable, inGrid, fValueKind); }

int32_t VGridFooter::SetFooterContent(int32_t inCalculation, bool inCheck)
{
	// Calculation 0 is accepted without a check, as is any value when inCheck is false. A nonzero
	// result leaves the current content in place.
	const int32_t result = inCheck && inCalculation != 0 ? CheckFooterContent(inCalculation) : 0;
	if (result == 0)
		fContentKind = inCalculation;
	return result;
}

int32_t VGridFooter::CheckFooterContent(int32_t inCalculation) const
{
	// The verdict rests on two kinds: v of the footer's variable and k of the column's data. A
	// missing source on either side counts as undefined, so the answer can change once the sources
	// are resolved.
	VDataSource* variableSource = fVariable->GetSource();
	const uint8_t v = variableSource ? variableSource->GetKind(nullptr) : uint8_t(lkUndefined);
	VGridData* data = fColumn ? fColumn->GetData() : nullptr;
	VDataSource* columnSource = data ? data->GetDataSource(0) : nullptr;
	const uint8_t k = columnSource ? columnSource->GetKind(nullptr) : uint8_t(lkUndefined);
	if (k > 41)
		return 1;
	const bool numeric = IsNumericKind(v);
	// An array column is compared by the kind of its elements, so the footer variable must match
	// one element and not the array.
	const auto sameKind = [&] { return (IsArrayKind(k) ? v == GetElementKindForArrayKind(k) : v == k) ? 0 : 1; };
	switch (k) {
		case 1: case 8: case 9: case 11: case 14: case 15: case 16: case 25: case 26: case 32: case 35:
			// For these column kinds the calculation itself does not matter: a numeric variable or
			// one of kind 11 is accepted.
			return numeric || v == 11 ? 0 : 2;
		case 3: case 5: case 7: case 12: case 13: case 27: case 28: case 29: case 36: case 37: case 38: case 39:
			return 1;
		case 4: case 17:
			// With column kind 4, calculation 8 gives 0 for a numeric variable and 1 for another,
			// while calculation 5 gives 2 whatever the variable is. Calculations 3 and 4 need a
			// variable of the column's own kind.
			if (inCalculation == 3 || inCalculation == 4)
				return sameKind();
			return inCalculation == 8 ? (numeric ? 0 : 1) : 2;
		case 6: case 22:
			// These kinds also take calculation 1, under the same numeric condition as 8;
			// calculation 2 gives 2.
			if (inCalculation == 1 || inCalculation == 8)
				return numeric ? 0 : 1;
			return inCalculation == 3 || inCalculation == 4 ? sameKind() : 2;
		default:
			return inCalculation == 8 ? (numeric ? 0 : 1) : 2;
	}
}

void VGridFooter::GetFont(VGridFont& outFont) const { outFont = fDisplayer.GetFont() ? *fDisplayer.GetFont() : VGridView::GetDefaultFooterFont(); }

void VGridFooter::SetFont(const VGridFont& inFont, uint32_t inMask)
{
	fDisplayer.SetFontStyle(inFont, inMask, &VGridView::GetDefaultFooterFont());
	if (VGridView* view = fColumn ? fColumn->GetGridView() : nullptr)
		view->InvalidateFooterLineHeight();
}

void VGridFooter::CopySettingsFrom(const VGridFooter* inOther)
{
	if (!inOther)
		return;
	// The calculation and the style are copied. The name, variable, value kind and tip stay this
	// footer's own.
	fContentKind = inOther->fContentKind;
	fDisplayer.CopyStyle(inOther->fDisplayer);
}

void VGridFooter::LoadFromBag(const VValueBag& inBag)
{
	(void)inBag.GetString("object_name", fName);
	// The calculation is stored without CheckFooterContent, since the variable loaded below has no
	// source until ResolveVariables runs.
	fContentKind = inBag.GetLongOrDefault("footercontent", 0);
	fValueKind = uint8_t(std::clamp<sLONG>(inBag.GetLongOrDefault("value_kind", 1), 0, 255));
	ReleaseRefCountable(&fVariable);
	fVariable = LoadVariable(inBag);
	if (const VValueBag* display = inBag.GetUniqueElement("display"))
		fDisplayer.LoadFromBag(*display);
	fTip = NewTipRefFromBag(inBag);
}

void VGridFooter::SaveToBag(VValueBag& ioBag) const
{
	if (!fName.IsEmpty())
		ioBag.SetString("object_name", fName);
	if (fContentKind != 0)
		ioBag.SetLong("footercontent", fContentKind);
	if (fValueKind != 1)
		ioBag.SetLong("value_kind", fValueKind);
	SaveVariable(*fVariable, ioBag);
	// The style is gathered in a bag of its own, so that no empty "display" element is written
	// when there is nothing to say.
	VRefPtr<VValueBag> display(new VValueBag, false);
	fDisplayer.SaveToBag(*display);
	if (!display->IsEmpty())
		ioBag.AddElement("display", display.Get());
	SaveTipToBag(fTip.Get(), ioBag);
}

// --- Column

VGridColumn::VGridColumn(VGridView* inView)
	: fView(inView)
{
	// Header and footer exist from construction on, which is why GetHeader() and GetFooter() are
	// used elsewhere without a null test.
	SetHeaderVCell(std::make_unique<VGridHeader>(this));
	SetFooterVCell(std::make_unique<VGridFooter>(this));
	SetLimits(kDefaultMinWidth, kDefaultMaxWidth);
	// The base method is called because the column's own SetWidth would notify the view about a
	// column still being built.
	VCellColumn::SetWidth(kDefaultWidth);
	SetDefaultWidth(kDefaultWidth);
}

VGridColumn::~VGridColumn() { ReleaseRefCountable(&fData); }

void VGridColumn::SetData(VGridData* inData)
{
	if (inData)
		inData->Retain();
	ReleaseRefCountable(&fData);
	fData = inData;
}

void VGridColumn::SetStyleData(int32_t inWhich, VGridData* inSource)
{
	if (inWhich >= 0)
		fStyleSources.Set(size_t(inWhich), inSource);
}

void VGridColumn::SetColumnStyleValue(int32_t inWhich, int32_t inRow, int32_t inValue)
{
	// A style source that is not an array, or a missing one, makes the cast null and the value is
	// dropped.
	if (auto* array = inWhich >= 0 ? dynamic_cast<VGridDataArray*>(fStyleSources.Get(size_t(inWhich))) : nullptr)
		array->SetNumberAt(inRow, inValue);
}

bool VGridColumn::HasStyledTextContextMenu() const
{
	const VGridFormat* format = fDisplayer.FindFormat();
	return fContextualMenu && format && format->GetMultistyle();
}

bool VGridColumn::CanEnterValues() const
{
	// Entry needs a visible, enterable column whose data is bound, is not a picture and is not
	// read-only.
	return IsVisible() && fEnterable && fData && fData->GetValueType() != kGridPicture && !fData->IsReadOnly();
}

void VGridColumn::GetDataPointerAt(int32_t inLevel, VQzPointer*& ioPointer) const
{
	// Data with levels yields the pointer for inLevel, flat data ignores the level, and without
	// data the caller's old pointer is released so that it does not outlive its meaning.
	if (fData && (fData->IsHierarchical() || fData->GetLevelCount() > 1))
		fData->GetPointerAt(ioPointer, inLevel);
	else if (fData)
		fData->GetPointer(ioPointer);
	else
		ReleaseRefCountable(&ioPointer);
}

int32_t VGridColumn::GetStyleSourceValue(int32_t inKind, int32_t inRow) const
{
	VGridData* data = GetStyleSource(inKind);
	// Row 0 and sources other than arrays have no style value here, so callers get kGridNoStyle.
	if (!data || data->GetDataKind() != kGridDataArray || inRow == 0)
		return kGridNoStyle;
	// GetCellValue hands over a value that must be deleted; the unique_ptr does so on each way
	// out.
	const std::unique_ptr<VGridCellValue> value(data->GetCellValue(inRow, 0));
	return value && value->CanBeEvaluated() ? value->GetLong() : kGridNoStyle;
}

void VGridColumn::ResolveSources(const VFormGrid* inGrid)
{
	if (fData)
		fData->Resolve(inGrid);
	for (size_t i = 0; i < VGridStyleSources::kColumnCount; ++i)
		if (VGridData* source = fStyleSources.Get(i))
			source->Resolve(inGrid);
	GetHeader()->ResolveVariables(inGrid);
	GetFooter()->ResolveVariables(inGrid);
}

void VGridColumn::SetWidth(double inWidth)
{
	// The width held afterwards is compared with this one, not with inWidth, so a request that
	// changes nothing is not reported. The view is told in either case, the list box only after a
	// real change.
	const double before = GetWidth();
	VCellColumn::SetWidth(inWidth);
	if (!fView)
		return;
	fView->ColumnWidthSet(*this);
	if (GetWidth() == before)
		return;
	if (auto* listBox = dynamic_cast<VFormGrid*>(fView->GetController()))
		(void)listBox->ReportColumnResize(*this);
}

void VGridColumn::GetDefaultValuesText(VString& outText) const
{
	outText.Clear();
	// The separator goes before each value but the first, so "a" and "b" give a, character 13, b,
	// with none at the end.
	for (size_t i = 0; i < fDefaultValues.size(); ++i) {
		if (i > 0)
			outText.AppendUniChar(13);
		outText.AppendString(fDefaultValues[i]);
	}
}

void VGridColumn::GetFont(VGridFont& outFont) const { outFont = fDisplayer.GetFont() ? *fDisplayer.GetFont() : VGridView::GetDefaultCellFont(); }

void VGridColumn::SetFont(const VGridFont& inFont, uint32_t inMask)
{
	fDisplayer.SetFontStyle(inFont, inMask, &VGridView::GetDefaultCellFont());
	// Row heights follow the cell fonts, so the view has to measure the line again.
	if (fView)
		fView->InvalidateRowLineHeight();
}

void VGridColumn::ApplyWidthLimits()
{
	double minWidth = 0;
	double maxWidth = 0;
	GetLimits(minWidth, maxWidth);
	// With limits 20 to 100 a width of 10 becomes 20. The base setter is used below, so this
	// correction is not reported to the list box as a resize.
	const double width = std::clamp(GetWidth(), minWidth, maxWidth);
	if (width == GetWidth())
		return;
	VCellColumn::SetWidth(width);
	if (fView)
		fView->DoColsWidthChanged(1);
}

void VGridColumn::CopySettingsFrom(const VGridColumn& inOther)
{
	// Layout, style, entry, script and event settings are taken over. The name, data, style
	// sources, default values, header and footer stay this column's own.
	fResizable = inOther.fResizable;
	double minWidth = 0;
	double maxWidth = 0;
	inOther.GetLimits(minWidth, maxWidth);
	SetLimits(minWidth, maxWidth);
	SetVisible(inOther.IsVisible());
	fVisibleSetting = inOther.fVisibleSetting;
	fFormatKind = inOther.fFormatKind;
	fColumnModel = inOther.fColumnModel;
	fDisplayer.CopyStyle(inOther.fDisplayer);
	fEnterable = inOther.fEnterable;
	fContextualMenu = inOther.fContextualMenu;
	// The excluded list with a retain of this column's own.
	fExcludedList = inOther.fExcludedList;
	fExcludedListRef = inOther.fExcludedListRef;
	fExcludedListTree = inOther.fExcludedListTree;
	fEventMask = inOther.fEventMask;
	VCellColumn::SetWidth(inOther.GetWidth());
	fScript = inOther.fScript;
}

void VGridColumn::LoadFromBag(const VValueBag& inBag)
{
	(void)inBag.GetString("object_name", fName);
	// A source element of an unknown kind, or without its child, leaves the column unbound.
	VGridData* data = MakeGridDataFromBag(kDataSourceKey, inBag);
	// SetData retains the data, so the reference from MakeGridDataFromBag is released right after.
	SetData(data);
	ReleaseRefCountable(&data);
	// The sizing attributes count only beside a "sizing" element. They sit on the column (a
	// missing one takes the column's default); a description made from a JSON form keeps them
	// inside "sizing" instead, where a missing width or minimum is 0 and a missing maximum
	// none.
	if (const VValueBag* sizing = inBag.GetUniqueElement("sizing")) {
		fColumnModel.LoadFromBag(*sizing);
		// One of the four attributes on the column is enough to read all four from there. A column
		// with just "width" 80 takes the default limits, whatever "sizing" holds.
		const bool onColumn = inBag.AttributeExists("width") || inBag.AttributeExists("min_width") || inBag.AttributeExists("max_width") || inBag.AttributeExists("resizable");
		const VValueBag& from = onColumn ? inBag : *sizing;
		fResizable = from.GetBoolOrDefault("resizable", true);
		const int32_t width = ReadBagWidth(from, "width", onColumn ? kDefaultWidth : 0);
		const int32_t maxWidth = ReadBagWidth(from, "max_width", onColumn ? kDefaultMaxWidth : 0);
		// Limits go in before the width. Read from "sizing", a maximum of 0 or less is replaced by
		// the default maximum.
		SetLimits(ReadBagWidth(from, "min_width", onColumn ? kDefaultMinWidth : 0), onColumn || maxWidth > 0 ? maxWidth : kDefaultMaxWidth);
		VCellColumn::SetWidth(width);
		// The default width takes the width actually held, which can differ from the one read; in
		// that case the view is told as well.
		SetDefaultWidth(GetWidth());
		if (GetWidth() != width && fView)
			fView->DoColsWidthChanged(1);
	}
	if (const VValueBag* entry = inBag.GetUniqueElement("enterability")) {
		fEnterable = entry->GetBoolOrDefault("enterable", true);
		fContextualMenu = entry->GetBoolOrDefault("contextualmenu", false);
		// A description numbers its own lists: the reference is resolved with them, the
		// number once the column has its view.
		ReleaseExcludedList();
		// At this point the reference is a position in the description's own lists, counted from
		// 1. ResolveDescriptionLists later swaps it for a tree.
		fExcludedListRef = entry->GetLongOrDefault("excluded_list_ref", 0);
		fExcludedList = std::clamp<sLONG>(entry->GetLongOrDefault("excluded_list", -1), std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
		VString filter;
		(void)entry->GetString("entry_filter", filter);
		fDisplayer.SetEntryFilter(filter);
	}
	// Elements count from 1. One without text still adds an empty value, which keeps the later
	// values in their places.
	for (VIndex i = 1; i <= inBag.GetElementsCount("default_values"); ++i) {
		VString value;
		(void)inBag.GetNthElement("default_values", i)->GetString("default_value", value);
		fDefaultValues.push_back(value);
	}
	if (const VValueBag* display = inBag.GetUniqueElement("display")) {
		fVisibleSetting = display->GetBoolOrDefault("visible", true);
		fFormatKind = display->GetLongOrDefault("format_kind", 1);
		fDisplayer.LoadFromBag(*display);
	}
	fStyleSources.LoadFromBag(inBag);
	if (const VValueBag* language = inBag.GetUniqueElement("language")) {
		fScript = language->GetLongOrDefault("script", 0);
		VString flags;
		// Without the attribute the event mask stays as it is.
		if (language->GetString("script_flags", flags))
			ReadColumnEventMask(flags, fEventMask);
	}
	if (const VValueBag* header = inBag.GetUniqueElement("header"))
		GetHeader()->LoadFromBag(*header);
	if (const VValueBag* footer = inBag.GetUniqueElement("footer"))
		GetFooter()->LoadFromBag(*footer);
}

void VGridColumn::ReleaseExcludedList()
{
	// Number, tree and reference are reset together, with -1 standing for no list, so that no
	// field describes a list the others have dropped.
	fExcludedList = -1;
	// The retain taken when the list was held goes back, and only that one.
	fExcludedListTree = nullptr;
	fExcludedListRef = 0;
}

void VGridColumn::HoldExcludedListOfNumber(const VGridView* inView)
{
	// Without a view or a positive number nothing changes, and the number stays for
	// ResolveExcludedList to try again.
	VTree* list = fExcludedList > 0 && inView ? inView->GetChoiceList(fExcludedList) : nullptr;
	if (!list)
		return;
	fExcludedListRef = list->GetListReference();
	// The process's list registry holds the list it made; one no registry took (no process to
	// hold it) is the column's alone.
	if (fExcludedListRef == 0)
		list->SetLanguageHeld(false);
	// A list with a reference gets a retain of the column's own; one with reference 0 is adopted
	// as it stands, so the column's release is the one that ends it.
	fExcludedListTree = VRefPtr<VTree>(list, fExcludedListRef != 0);
}

void VGridColumn::SetExcludedList(int16_t inNumber)
{
	if (fExcludedList == inNumber)
		return;
	ReleaseExcludedList();
	// The number is set after the release, which would otherwise put it back to -1.
	fExcludedList = inNumber;
	HoldExcludedListOfNumber(fView);
}

void VGridColumn::SetExcludedListRef(int32_t inReference)
{
	// An equal reference is not enough to stop here: one loaded from a description may have no
	// tree behind it yet, and is then looked up.
	if (fExcludedListRef == inReference && (fExcludedListTree || inReference == 0))
		return;
	ReleaseExcludedList();
	if (inReference == 0)
		return;
	// A reference that finds no tree leaves the column without an excluded list, as the old one is
	// already released.
	if (VRefPtr<VTree> list = GetTreeByListReference(inReference, fView ? fView->GetDatabase() : nullptr)) {
		fExcludedListTree = list;
		fExcludedListRef = inReference;
	}
}

void VGridColumn::ResolveExcludedList(const VGridView* inView)
{
	if (VGridListDataProvider* lists = fDisplayer.GetListProvider())
		lists->ResolveListNumbers(inView);
	// A tree already held is kept, so calling this again does not fetch the list a second time.
	if (!fExcludedListTree && fExcludedList != -1)
		HoldExcludedListOfNumber(inView);
}

void VGridColumn::ResolveDescriptionLists(const std::vector<VRefPtr<VTree>>& inLists)
{
	if (fExcludedListTree || fExcludedListRef == 0)
		return;
	const int32_t index = fExcludedListRef;
	// The position is cleared before it is checked, so that a bad one does not remain and pass for
	// a list reference.
	fExcludedListRef = 0;
	// Position 1 means inLists[0]. With two lists, position 3 or an empty entry leaves the column
	// without a tree.
	if (index < 1 || size_t(index) > inLists.size() || !inLists[size_t(index) - 1])
		return;
	// The column gets its own copy of the tree, so changes to it do not reach the description's
	// list. The copy's first reference is adopted.
	fExcludedListTree = VRefPtr<VTree>(new VTree(*inLists[size_t(index) - 1]), false);
	fExcludedListRef = fExcludedListTree->GetDatabase() ? fExcludedListTree->GetListReference() : 0;
}

void VGridColumn::SaveToBag(VValueBag& ioBag) const
{
	ioBag.SetString("object_name", fName);
	SaveGridDataElement(fData, "datasource", ioBag);
	double minWidth = 0;
	double maxWidth = 0;
	GetLimits(minWidth, maxWidth);
	if (!fResizable)
		ioBag.SetBool("resizable", false);
	// Always: a column without sizing attributes reads as a description made from a JSON form.
	ioBag.SetLong("width", sLONG(GetWidth()));
	// A limit left out reads back as the column default, because the width written above makes the
	// loader take the column's attributes.
	if (minWidth != kDefaultMinWidth)
		ioBag.SetLong("min_width", sLONG(minWidth));
	if (maxWidth != kDefaultMaxWidth)
		ioBag.SetLong("max_width", sLONG(maxWidth));
	fColumnModel.SaveToBag(*ioBag.AddNewElement("sizing"));
	// The element appears when at least one entry setting differs from its default; inside it,
	// settings at their default are left out again.
	if (!fEnterable || fContextualMenu || fExcludedList != -1 || !fDisplayer.GetEntryFilter().IsEmpty()) {
		VValueBag* entry = ioBag.AddNewElement("enterability");
		if (!fEnterable)
			entry->SetBool("enterable", false);
		if (!fDisplayer.GetEntryFilter().IsEmpty())
			entry->SetString("entry_filter", fDisplayer.GetEntryFilter());
		if (fContextualMenu)
			entry->SetBool("contextualmenu", true);
		if (fExcludedList != -1)
			entry->SetLong("excluded_list", fExcludedList);
	}
	// Each value gets an element of its own, so the loader finds them by position in the same
	// order.
	for (const VString& value : fDefaultValues)
		ioBag.AddNewElement("default_values")->SetString("default_value", value);
	VRefPtr<VValueBag> display(new VValueBag, false);
	if (!fVisibleSetting)
		display->SetBool("visible", false);
	if (fFormatKind != 1)
		display->SetLong("format_kind", fFormatKind);
	fDisplayer.SaveToBag(*display);
	if (!display->IsEmpty())
		ioBag.AddElement("display", display.Get());
	fStyleSources.SaveToBag(ioBag);
	// This element is written in each case, since the event mask is saved whole and not compared
	// with a default.
	VValueBag* language = ioBag.AddNewElement("language");
	if (fScript != 0)
		language->SetLong("script", fScript);
	language->SetString("script_flags", WriteColumnEventMask(fEventMask));
	GetHeader()->SaveToBag(*ioBag.AddNewElement("header"));
	GetFooter()->SaveToBag(*ioBag.AddNewElement("footer"));
}

// --- Filler

VFakeColumn::VFakeColumn() { SetLimits(0, kMaxWidth); }

// --- Type tables

int32_t GetEditorAlignmentOfType(int32_t inValueType) { return inValueType >= 3 && inValueType <= 5 ? 2 : 0; }

// Types 3 to 6, 8 and 9 give 2. Type 7 gives 0 here but 2 in GetAlignmentOfType, and type 9 the
// reverse, so the two tables cannot stand in for each other.
int32_t GetDefaultAlignmentOfType(int16_t inValueType)
{
	switch (inValueType) {
	case 3:
	case 4:
	case 5:
	case 6:
	case 8:
	case 9:
		return 2;
	default:
		return 0;
	}
}

// The range includes 7 and ends at 8, unlike the list in GetDefaultAlignmentOfType.
int32_t GetAlignmentOfType(int32_t inValueType) { return inValueType >= 3 && inValueType <= 8 ? 2 : 0; }

// Several value kinds fold into one declared type, so the mapping cannot be turned back: kinds 1,
// 8 and 25 all give 3. A kind not listed, such as 5, gives 0.
int32_t GetDeclaredTypeOfKind(uint8_t inValueKind)
{
	switch (inValueKind) {
	case 0:
	case 21:
	case 24:
		return 1;
	case 2:
	case 18:
	case 33:
	case 34:
		return 2;
	case 1:
	case 8:
	case 9:
	case 14:
	case 15:
	case 16:
	case 25:
	case 26:
		return 3;
	case 4:
	case 17:
		return 4;
	case 11:
	case 32:
		return 5;
	case 3:
	case 10:
	case 19:
		return 6;
	case 6:
	case 22:
		return 7;
	case 39:
		return 8;
	default:
		return 0;
	}
}
