// Any XML bag read as list box cell styles: the root and each "format", "font" and
// "back_color" element load as a display format, a font and background colours without a
// crash, and what they save loads back to the same styles.
#include "forms/descriptions/VGridFont.h"
#include "forms/listbox/cells/VGridColor.h"
#include "forms/listbox/cells/VGridFormat.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPlainXMLReader.h"
#include "platform/base/VValueBag.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

namespace {

template <class Style>
void RoundTrip(const VValueBag& inBag)
{
	Style loaded;
	loaded.LoadFromBag(inBag);
	VValueBag saved;
	loaded.SaveToBag(saved);
	Style again;
	again.LoadFromBag(saved);
	if (!(again == loaded))
		__builtin_trap();
}

template <class Style>
void RoundTripElements(const VValueBag& inBag, const char* inName)
{
	const VIndex count = inBag.GetElementsCount(inName);
	for (VIndex i = 1; i <= count && i <= 8; ++i)
		if (const VValueBag* element = inBag.GetNthElement(inName, i))
			RoundTrip<Style>(*element);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	StErrorContextInstaller errors(false);
	VString text;
	text.FromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
	VValueBag bag;
	if (!ReadPlainXMLBag(text, VString(), 64, bag))
		return 0;
	RoundTrip<VGridFormat>(bag);
	RoundTrip<VGridFont>(bag);
	RoundTrip<VGridColor>(bag);
	RoundTripElements<VGridFormat>(bag, VGridFormat::kElementName);
	RoundTripElements<VGridFont>(bag, VGridFont::kElementName);
	RoundTripElements<VGridColor>(bag, VGridColor::kElementName);
	return 0;
}
