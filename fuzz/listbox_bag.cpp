// Any JSON object read as a list box description bag: columns, headers, footers and size
// texts of any shape give a bag without a crash or a leak.
#include "forms/descriptions/VJSONForm.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "widgets/hierlist/VTree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	StErrorContextInstaller errors(false);
	VJSONValue value;
	if (VJSONImporter::ParseUTF8(std::string_view(reinterpret_cast<const char*>(data), size), value) != VE_OK || !value.IsObject())
		return 0;
	VRefPtr<VJSONObject> empty(new VJSONObject, false);
	VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "fuzz", nullptr, empty.Get()), false);
	uint8_t kind = 0;
	std::vector<VRefPtr<VTree>> lists;
	VRefPtr<VValueBag> bag(form->ReadListBoxBag("lb", *value.GetObject(), kind, lists), false);
	if (kind != 34 && kind != 35)
		__builtin_trap();
	VString xml;
	bag->DumpXML(xml, "listbox", false);
	return 0;
}
