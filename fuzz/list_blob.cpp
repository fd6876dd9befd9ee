// List images read from untrusted bytes (BLOBs of records and documents, stored choice lists):
// the tagged form and the oldest binary form. Never a crash; a list that reads writes an image
// that reads back to the same number of items.
#include "platform/base/VErrorContext.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	// The first byte is the offset the image starts at.
	size_t offset = data[0] % 16;
	size_t end = 0;
	VRefPtr<VTree> tree(ReadListImage(data + 1, size - 1, offset, nullptr, &end), false);
	if (!tree)
		return 0;
	if (end > size - 1)
		__builtin_trap();
	std::vector<uint8_t> image;
	if (MakeListImage(*tree, image) != VE_OK)
		__builtin_trap();
	VRefPtr<VTree> again(ReadListImage(image.data(), image.size(), 0, nullptr, nullptr), false);
	if (!again || again->GetCount() != tree->GetCount())
		__builtin_trap(); // what was written must read back
	return 0;
}
