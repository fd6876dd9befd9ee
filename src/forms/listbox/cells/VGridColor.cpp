/*
 * Keeps the even and odd row colours in step through saving, loading and whitening, doing the same
 * work on each. Loading prefers the current element and turns to the older one when it is absent.
 */
#include "forms/listbox/cells/VGridColor.h"

#include "printing/iff/IFFChunkStream.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

void LoadColor(const VValueBag& inBag, const char* inElement, const char* inLegacyElement, VGridDynamicColor& ioColor)
{
	if (const VValueBag* element = inBag.GetUniqueElement(inElement))
		ioColor.LoadFromBag(*element);
	else if (const VValueBag* legacy = inBag.GetUniqueElement(inLegacyElement))
		ioColor.LoadFromLegacyBag(*legacy);
}

void WhitenIfSymbolic(VGridDynamicColor& ioColor)
{
	if (!ioColor.IsSymbolic())
		return;
	// The code must be read before the white colour replaces the object that holds it.
	const sLONG code = ioColor.GetCode();
	ioColor = VGridDynamicColor(kWhiteColor);
	ioColor.SetFromLegacyLong(code);
}

} // namespace

void VGridColor::WhitenSymbolicColors()
{
	WhitenIfSymbolic(fEven);
	WhitenIfSymbolic(fOdd);
}

void VGridColor::SaveToBag(VValueBag& ioBag) const
{
	fEven.SaveToBag(*ioBag.AddNewElement("even_ulmo"));
	fOdd.SaveToBag(*ioBag.AddNewElement("odd_ulmo"));
}

void VGridColor::LoadFromBag(const VValueBag& inBag)
{
	LoadColor(inBag, "even_ulmo", "even", fEven);
	LoadColor(inBag, "odd_ulmo", "odd", fOdd);
}

int32_t VGridColor::ReadLegacy(IFFContext& ioContext)
{
	// Both values are read into locals first, so a failed read leaves the two colours as they
	// were.
	int32_t values[2] = {};
	if (int32_t err = IFFReadLongs(ioContext, values, sizeof(values)))
		return err;
	fEven.SetFromLegacyLong(values[0]);
	fOdd.SetFromLegacyLong(values[1]);
	return 0;
}
