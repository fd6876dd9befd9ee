// The older style-sheet records ('Stlx') from untrusted bytes: the import never reads past the
// handle, refuses records that do not fit it, and leaves the manager's name list in step with its
// ids; the layout test and the conversion of the oldest layout agree with the import.
#include "resources/VStyleSheetManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 18))
		return 0;
	const std::vector<uint8_t> bytes(data, data + size);
	VStyleSheetManager_resource sheets(nullptr);
	if (sheets.ImportBinaryStyleSheets(bytes.data(), bytes.size())) {
		std::vector<ulmo::VString> names;
		sheets.ListStyleSheetNames(names);
		for (size_t i = 1; i <= names.size(); ++i)
			if (!sheets.Exists(sheets.GetIDAtIndex(ulmo::sLONG(i))))
				std::abort();
	}
	const std::vector<ulmo::uBYTE> converted = ConvertStyleSheetRecords(bytes.data(), bytes.size());
	if (!converted.empty() && !IsCurrentStyleSheetLayout(converted.data(), converted.size()))
		std::abort();
	return 0;
}
