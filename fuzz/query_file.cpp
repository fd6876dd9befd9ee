// Query files from untrusted bytes, both binary layouts: never a read past the bytes or a
// cell, whatever the counts, kinds and lengths say; what converts is an object whose lines
// each have a table and a field.
#include "forms/editors/QueryFiles.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cstddef>
#include <cstdint>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 20))
		return 0;
	StErrorContextInstaller errors(false);
	bool notBinary = false;
	VRefPtr<VJSONObject> query = ConvertQueryBytesToJSON(data, size, 1, AnyQueryFileStructure(), &notBinary);
	if (!query)
		return 0;
	if (notBinary)
		__builtin_trap(); // a converted file is a binary one
	VJSONArray* lines = query->GetProperty(VString("lines")).GetArray();
	if (!lines)
		__builtin_trap();
	for (VSize i = 0; i < lines->GetCount(); ++i) {
		const VJSONObject* line = (*lines)[i].GetObject();
		if (!line || !line->HasProperty(VString("tableNumber")) || !line->HasProperty(VString("fieldNumber")))
			__builtin_trap();
	}
	return 0;
}
