// Lists read from the JSON of form descriptions and documents. Never a crash; a list that reads
// writes JSON that reads back to the same number of items.
#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONValue.h"
#include "widgets/hierlist/VTree.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 18))
		return 0;
	StErrorContextInstaller errors(false);
	VJSONValue value;
	if (VJSONImporter::ParseUTF8(std::string_view(reinterpret_cast<const char*>(data), size), value) != VE_OK)
		return 0;
	VRefPtr<VTree> tree(new VTree, false);
	if (!tree->ReadFromJSON(value))
		return 0;
	VJSONValue written;
	tree->WriteToJSON(written);
	VRefPtr<VTree> again(new VTree, false);
	if (!again->ReadFromJSON(written) || again->GetCount() != tree->GetCount())
		__builtin_trap();
	return 0;
}
