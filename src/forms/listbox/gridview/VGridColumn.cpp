#include "forms/listbox/gridview/VGridColumn.h"

#include "forms/listbox/VFormGridObject.h"
#include "forms/listbox/gridview/VGridView.h"

#include "platform/base/VValueBag.h"

#include <algorithm>
#include <limits>

using namespace ulmo;

namespace {

// Widths are 16-bit: a long read from a bag is clamped before it narrows.
int32_t ReadBagWidth(const VValueBag& inBag, const char* inName, int32_t inDefault)
{
	const sLONG value = inBag.GetLongOrDefault(inName, inDefault);
	return std::clamp<sLONG>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
}

void SaveFontIfAny(const std::unique_ptr<VGridFont>& inFont, VValueBag& ioBag)
{
	if (inFont)
		inFont->SaveToBag(*ioBag.AddNewElement(VGridFont::kElementName));
}

void LoadFontIfAny(const VValueBag& inBag, std::unique_ptr<VGridFont>& ioFont)
{
	if (const VValueBag* font = inBag.GetUniqueElement(VGridFont::kElementName)) {
		ioFont = std::make_unique<VGridFont>();
		ioFont->LoadFromBag(*font);
	}
}

void ApplyFontTo(std::unique_ptr<VGridFont>& ioFont, const VGridFont& inDefault, const VGridFont& inFont, uint32_t inMask)
{
	if (!ioFont)
		ioFont = std::make_unique<VGridFont>(inDefault);
	ioFont->CopyFrom(inFont, inMask);
}

} // namespace

// --- Header

VGridHeader::VGridHeader(VGridColumn* inColumn)
	: fColumn(inColumn)
{}

void VGridHeader::GetFont(VGridFont& outFont) const { outFont = fFont ? *fFont : VGridView::GetDefaultHeaderFont(); }

void VGridHeader::ApplyFont(const VGridFont& inFont, uint32_t inMask) { ApplyFontTo(fFont, VGridView::GetDefaultHeaderFont(), inFont, inMask); }

void VGridHeader::CopySettingsFrom(const VGridHeader* inOther)
{
	if (!inOther)
		return;
	VGridFont font;
	inOther->GetFont(font);
	ApplyFont(font, 0xFFFFFFFF);
	fTitle = inOther->fTitle;
}

void VGridHeader::LoadFromBag(const VValueBag& inBag)
{
	(void)inBag.GetString("object_name", fName);
	(void)inBag.GetString("title", fTitle);
	LoadFontIfAny(inBag, fFont);
}

void VGridHeader::SaveToBag(VValueBag& ioBag) const
{
	if (!fName.IsEmpty())
		ioBag.SetString("object_name", fName);
	if (!fTitle.IsEmpty())
		ioBag.SetString("title", fTitle);
	SaveFontIfAny(fFont, ioBag);
}

// --- Footer

VGridFooter::VGridFooter(VGridColumn* inColumn)
	: fColumn(inColumn)
{}

void VGridFooter::GetFont(VGridFont& outFont) const { outFont = fFont ? *fFont : VGridView::GetDefaultFooterFont(); }

void VGridFooter::ApplyFont(const VGridFont& inFont, uint32_t inMask) { ApplyFontTo(fFont, VGridView::GetDefaultFooterFont(), inFont, inMask); }

void VGridFooter::CopySettingsFrom(const VGridFooter* inOther)
{
	if (!inOther)
		return;
	fContentKind = inOther->fContentKind;
	fFont = inOther->fFont ? std::make_unique<VGridFont>(*inOther->fFont) : nullptr;
}

void VGridFooter::LoadFromBag(const VValueBag& inBag)
{
	(void)inBag.GetString("object_name", fName);
	fContentKind = inBag.GetLongOrDefault("footercontent", 0);
	LoadFontIfAny(inBag, fFont);
}

void VGridFooter::SaveToBag(VValueBag& ioBag) const
{
	if (!fName.IsEmpty())
		ioBag.SetString("object_name", fName);
	if (fContentKind != 0)
		ioBag.SetLong("footercontent", fContentKind);
	SaveFontIfAny(fFont, ioBag);
}

// --- Column

VGridColumn::VGridColumn(VGridView* inView)
	: fView(inView)
{
	SetHeaderVCell(std::make_unique<VGridHeader>(this));
	SetFooterVCell(std::make_unique<VGridFooter>(this));
	SetLimits(kDefaultMinWidth, kDefaultMaxWidth);
	VCellColumn::SetWidth(kDefaultWidth);
	SetDefaultWidth(kDefaultWidth);
}

VGridColumn::~VGridColumn() = default;

void VGridColumn::SetWidth(double inWidth)
{
	const double before = GetWidth();
	VCellColumn::SetWidth(inWidth);
	if (GetWidth() == before || !fView)
		return;
	if (auto* listBox = dynamic_cast<VFormGrid*>(fView->GetController()))
		(void)listBox->ReportColumnResize(*this);
}

void VGridColumn::GetFont(VGridFont& outFont) const { outFont = fFont ? *fFont : VGridView::GetDefaultCellFont(); }

void VGridColumn::ApplyFont(const VGridFont& inFont, uint32_t inMask) { ApplyFontTo(fFont, VGridView::GetDefaultCellFont(), inFont, inMask); }

void VGridColumn::ApplyWidthLimits()
{
	double minWidth = 0;
	double maxWidth = 0;
	GetLimits(minWidth, maxWidth);
	const double width = std::clamp(GetWidth(), minWidth, maxWidth);
	if (width == GetWidth())
		return;
	VCellColumn::SetWidth(width);
	if (fView)
		fView->DoColsWidthChanged(1);
}

void VGridColumn::CopySettingsFrom(const VGridColumn& inOther)
{
	fResizable = inOther.fResizable;
	double minWidth = 0;
	double maxWidth = 0;
	inOther.GetLimits(minWidth, maxWidth);
	SetLimits(minWidth, maxWidth);
	SetVisible(inOther.IsVisible());
	fVisibleSetting = inOther.fVisibleSetting;
	fFormatKind = inOther.fFormatKind;
	fFont = inOther.fFont ? std::make_unique<VGridFont>(*inOther.fFont) : nullptr;
	fEnterable = inOther.fEnterable;
	fContextualMenu = inOther.fContextualMenu;
	fScriptFlags = inOther.fScriptFlags;
	VCellColumn::SetWidth(inOther.GetWidth());
	fScript = inOther.fScript;
}

void VGridColumn::LoadFromBag(const VValueBag& inBag)
{
	(void)inBag.GetString("object_name", fName);
	if (const VValueBag* sizing = inBag.GetUniqueElement("sizing")) {
		const int32_t minWidth = std::max(0, ReadBagWidth(*sizing, "min_width", 0));
		const int32_t maxWidth = ReadBagWidth(*sizing, "max_width", 0);
		SetLimits(minWidth, maxWidth > 0 ? maxWidth : kDefaultMaxWidth);
		VCellColumn::SetWidth(ReadBagWidth(*sizing, "width", 0));
		SetDefaultWidth(GetWidth());
		fResizable = sizing->GetBoolOrDefault("resizable", true);
	}
	if (const VValueBag* entry = inBag.GetUniqueElement("enterability")) {
		fEnterable = entry->GetBoolOrDefault("enterable", true);
		fContextualMenu = entry->GetBoolOrDefault("contextualmenu", false);
	}
	if (const VValueBag* display = inBag.GetUniqueElement("display")) {
		fVisibleSetting = display->GetBoolOrDefault("visible", true);
		fFormatKind = display->GetLongOrDefault("format_kind", 1);
	}
	if (const VValueBag* language = inBag.GetUniqueElement("language")) {
		fScript = language->GetLongOrDefault("script", 0);
		fScriptFlags = uint32_t(language->GetLongOrDefault("script_flags", 0));
	}
	LoadFontIfAny(inBag, fFont);
	if (const VValueBag* header = inBag.GetUniqueElement("header"))
		GetHeader()->LoadFromBag(*header);
	if (const VValueBag* footer = inBag.GetUniqueElement("footer"))
		GetFooter()->LoadFromBag(*footer);
}

void VGridColumn::SaveToBag(VValueBag& ioBag) const
{
	if (!fName.IsEmpty())
		ioBag.SetString("object_name", fName);
	double minWidth = 0;
	double maxWidth = 0;
	GetLimits(minWidth, maxWidth);
	VValueBag* sizing = ioBag.AddNewElement("sizing");
	sizing->SetLong("width", sLONG(GetWidth()));
	if (minWidth != 0)
		sizing->SetLong("min_width", sLONG(minWidth));
	if (maxWidth != kDefaultMaxWidth)
		sizing->SetLong("max_width", sLONG(maxWidth));
	if (!fResizable)
		sizing->SetBool("resizable", false);
	if (!fEnterable || fContextualMenu) {
		VValueBag* entry = ioBag.AddNewElement("enterability");
		if (!fEnterable)
			entry->SetBool("enterable", false);
		if (fContextualMenu)
			entry->SetBool("contextualmenu", true);
	}
	if (!fVisibleSetting || fFormatKind != 1) {
		VValueBag* display = ioBag.AddNewElement("display");
		if (!fVisibleSetting)
			display->SetBool("visible", false);
		if (fFormatKind != 1)
			display->SetLong("format_kind", fFormatKind);
	}
	if (fScript != 0 || fScriptFlags != 0) {
		VValueBag* language = ioBag.AddNewElement("language");
		language->SetLong("script", fScript);
		language->SetLong("script_flags", sLONG(fScriptFlags));
	}
	SaveFontIfAny(fFont, ioBag);
	GetHeader()->SaveToBag(*ioBag.AddNewElement("header"));
	GetFooter()->SaveToBag(*ioBag.AddNewElement("footer"));
}

// --- Filler

VFakeColumn::VFakeColumn() { SetLimits(0, kMaxWidth); }

// --- Type tables

int32_t GetEditorAlignmentOfType(int32_t inValueType) { return inValueType >= 3 && inValueType <= 5 ? 2 : 0; }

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

int32_t GetAlignmentOfType(int32_t inValueType) { return inValueType >= 3 && inValueType <= 8 ? 2 : 0; }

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
