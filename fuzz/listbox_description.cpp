// Any XML text read as a bag and given to a list box of a form definition as its description:
// a bag of any shape reads without a crash; what the list box then writes reads back to the
// same description, and its binary records ("GDTL" and "LBOX") read back to it too.
#include "forms/layout/LayoutSpecChunks.h"
#include "forms/layout/listbox/VLayoutGrid.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValueBag.h"
#include "runtime/memory/MemHandles.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

namespace {

VString DescriptionXML(const VLayoutGrid& inGrid)
{
	VValueBag bag;
	VString kind, xml;
	(void)inGrid.WriteDescription(bag, kind);
	bag.DumpXML(xml, kind, false);
	return xml;
}

// The list box's records written into a FORM and read back into a new list box.
VString ThroughRecords(const VLayoutGrid& inGrid)
{
	MemHandle data = NewMemHandle(0);
	IFFContext root, group;
	LayoutSpecWriter specs;
	if (!data || IFFOpenHandleRoot(data, 0, true, root) != 0 || IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, MakeIFFID("OBJS"), group) != 0 || inGrid.WriteIFF(group, specs) != 0
		|| IFFEndGroup(group) != 0 || IFFCloseRoot(root) != 0)
		__builtin_trap();
	IFFContext reading, objects;
	VLayoutGrid copy(VLayoutGrid::GetListBoxKind());
	if (IFFOpenHandleRoot(data, 0, false, reading) != 0 || IFFNextChunk(reading) != kIFF_FORM || IFFOpenReadGroup(reading, objects) != 0)
		__builtin_trap();
	int32_t id = IFFNextChunk(objects);
	while (id == MakeIFFID("draw") || id == MakeIFFID("font"))
		id = IFFNextChunk(objects);
	if (id != kIFF_GDTL || copy.ReadIFF(objects) != 0)
		__builtin_trap();
	IFFCloseReadGroup(objects);
	(void)IFFCloseRoot(reading);
	DisposeMemHandle(data);
	return DescriptionXML(copy);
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
	const VValueBag* view = bag.GetUniqueElement("view");
	if (view && view->GetElementsCount("column") > 256)
		return 0;
	VLayoutGrid grid(VLayoutGrid::GetListBoxKind());
	(void)grid.ReadDescription(bag);
	grid.SyncColumnCount();
	const VString first = DescriptionXML(grid);
	VValueBag written;
	if (written.LoadFromXML(first) != VE_OK)
		__builtin_trap();
	VLayoutGrid again(VLayoutGrid::GetListBoxKind());
	(void)again.ReadDescription(written);
	if (DescriptionXML(again) != first)
		__builtin_trap();
	if (ThroughRecords(grid) != first)
		__builtin_trap();
	return 0;
}
