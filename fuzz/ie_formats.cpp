// Files of every import format read from untrusted bytes: the first byte picks the format,
// the rest is the file. The engine opens, analyses and reads every record it finds into its
// columns. Never a crash, never an allocation of what a count or length claims beyond the file.

#include "importexport/engine/IE.h"
#include "platform/base/VErrorContext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace ulmo;

namespace {

// Rows read are counted and dropped.
class CountingRecords : public IE_RecordSource {
public:
	sLONG CountRecords() override { return 0; }
	sLONG LoadRecordBlock(IE_FieldList&, sLONG, sLONG) override { return kIEPastEnd; }
	bool WriteBlock(IE_FieldList& ioItems, sLONG inCount) override
	{
		VString text;
		for (auto& item : ioItems) {
			for (sLONG r = 0; r < inCount; ++r)
				item->GetText(size_t(r), text);
		}
		fRows += inCount;
		return true;
	}
	sLONG fRows = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0 || size > (1 << 18))
		return 0;
	StErrorContextInstaller errors(false);
	sLONG format = std::min<sLONG>(data[0] & 7, kIEFormatXML);
	IE_Settings settings(0, true, nullptr, nullptr);
	settings.fFieldDelimiter = "\t";
	settings.fRecordDelimiter = "\r";
	settings.fFormat = format;
	if (data[0] & 0x80)
		settings.fEncoding = VString("UTF-16LE");
	if (!settings.SetFileAndFormat(std::string(), format))
		return 0;
	IE& engine = *settings.GetEngine();
	engine.OpenInputMemory(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
	if (engine.OpenInput() != kIEOK)
		return 0;
	(void)engine.Analyze();
	CountingRecords records;
	(void)engine.Import(records);
	// No format finds more records than the file has bytes.
	if (records.fRows > sLONG(size))
		__builtin_trap();
	return 0;
}
