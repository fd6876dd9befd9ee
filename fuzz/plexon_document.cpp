// Spreadsheet documents of the older plug-in from untrusted bytes, read as a big-endian and as
// a little-endian document: the conversion always ends with an object that writes as JSON,
// and bytes without the document's code give the empty object.
#include "importexport/spreadsheet/PlexonConverter.h"

#include "platform/base/VJSONWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 65536)
		return 0;
	for (const char* code : { "POWR", "RWOP" }) {
		// The bytes in a block of their own size, so that a read past them is caught.
		std::vector<uint8_t> document(size + 4);
		std::memcpy(document.data(), code, 4);
		if (size)
			std::memcpy(document.data() + 4, data, size);
		VRefPtr<VJSONObject> result(ConvertPlexonDocument(document.data(), document.size()), false);
		if (!result || !result->HasProperty(VString("version")))
			__builtin_trap(); // a document always gives at least its version
		VString text;
		if (VJSONWriter().StringifyObject(result.Get(), text) != VE_OK || text.IsEmpty())
			__builtin_trap();
	}
	if (size >= 4 && std::memcmp(data, "POWR", 4) != 0 && std::memcmp(data, "RWOP", 4) != 0) {
		std::vector<uint8_t> bytes(data, data + size);
		VRefPtr<VJSONObject> result(ConvertPlexonDocument(bytes.data(), bytes.size()), false);
		if (!result || result->GetCount() != 0)
			__builtin_trap(); // not a document: the empty object
	}
	return 0;
}
