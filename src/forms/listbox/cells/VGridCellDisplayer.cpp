#include "forms/listbox/cells/VGridCellDisplayer.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

template <typename TStyle>
void CopyOwned(const std::unique_ptr<TStyle>& inFrom, std::unique_ptr<TStyle>& outTo)
{
	outTo = inFrom ? std::make_unique<TStyle>(*inFrom) : nullptr;
}

template <typename TStyle>
void LoadOwned(const VValueBag& inBag, const char* inElement, std::unique_ptr<TStyle>& ioStyle)
{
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
	if (inStyle)
		inStyle->SaveToBag(*ioBag.AddNewElement(inElement));
}

} // namespace

void VGridCellDisplayer::SetFontStyle(const VGridFont& inFont, uint32_t inMask, const VGridFont* inBase)
{
	if (inMask == 0)
		return;
	if (!fFont)
		fFont = std::make_unique<VGridFont>(inBase ? *inBase : inFont);
	fFont->CopyFrom(inFont, inMask);
	const bool password = fFont->GetName() == VString("%password");
	if (fFormat) {
		fFormat->SetPassword(password);
	} else if (password) {
		fFormat = std::make_unique<VGridFormat>();
		fFormat->SetPassword(true);
	}
}

void VGridCellDisplayer::CopyStyle(const VGridCellDisplayer& inOther)
{
	CopyOwned(inOther.fFont, fFont);
	CopyOwned(inOther.fFormat, fFormat);
	CopyOwned(inOther.fBackColor, fBackColor);
	fEntryFilter = inOther.fEntryFilter;
}

void VGridCellDisplayer::SaveToBag(VValueBag& ioBag) const
{
	SaveOwned(fFormat, VGridFormat::kElementName, ioBag);
	SaveOwned(fFont, VGridFont::kElementName, ioBag);
	SaveOwned(fBackColor, VGridColor::kElementName, ioBag);
}

void VGridCellDisplayer::LoadFromBag(const VValueBag& inBag)
{
	LoadOwned(inBag, VGridFormat::kElementName, fFormat);
	LoadOwned(inBag, VGridFont::kElementName, fFont);
	LoadOwned(inBag, VGridColor::kElementName, fBackColor);
}
