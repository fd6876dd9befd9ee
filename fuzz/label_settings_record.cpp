// Label settings records of older versions from untrusted bytes (978 or 986 of them, else
// refused): a record either applies a grid that passes the checks, handing back its 986
// bytes, or changes nothing.
#include "printing/labels/LabelDocuments.h"
#include "resources/VSwapMgr.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool loaded = [] {
		std::ifstream file(QZ_SOURCE_SHARE_DIR "/ByteSwap.TXT", std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		return LoadByteSwapTemplatesFromText(text.str()) == 0;
	}();
	if (!loaded)
		__builtin_trap();
	auto document = CreateLabelDocument();
	std::vector<uint8_t> record;
	const int32_t result = ApplyLabelSettingsRecord(*document, data, size, &record);
	if (result == 0) {
		if (record.size() != kLabelSettingsRecordSize || CheckLabelGrid(*document) != 0)
			__builtin_trap();
	} else if (result != kLabelDocumentRefused || !record.empty() || document->fAcross != 1 || document->fLabelWidth != 612) {
		__builtin_trap();
	}
	return 0;
}
