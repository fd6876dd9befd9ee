// Any XML text read as a bag and loaded as a list box's "view" settings: columns, sizes,
// heights and grid lines of any shape give a grid view without a crash, whose saved bag loads
// and saves again to the same XML.
#include "forms/listbox/gridview/VGridView.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

namespace {

VString SaveAsXML(const VValueBag& inView)
{
	VGridView view(nullptr, nullptr, 0);
	view.LoadFromBag(inView);
	VValueBag saved;
	view.SaveToBag(saved);
	VString xml;
	saved.DumpXML(xml, "view", false);
	return xml;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	StErrorContextInstaller errors(false);
	VString text;
	text.FromUTF8(reinterpret_cast<const char*>(data), size);
	VValueBag bag;
	if (bag.LoadFromXML(text) != VE_OK)
		return 0;
	// Column counts past what a list box holds are not worth the time.
	if (bag.GetElementsCount("column") > 512)
		return 0;
	const VString first = SaveAsXML(bag);
	VValueBag saved;
	if (saved.LoadFromXML(first) != VE_OK)
		__builtin_trap();
	if (SaveAsXML(saved) != first)
		__builtin_trap();
	return 0;
}
