// Print settings BLOBs from the database: ours ("QzPS"), the older versions' ("PSQz" in either
// byte order) and anything else. Each answers 1, 2 or -1, reads nothing past the BLOB and
// leaves settings within their bounds.
#include "printing/PrintOptions.h"
#include "printing/PrintRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 12))
		return 0;
	// The document writer: no print server is asked for each input.
	static const bool sWriter = SetPrinterName(VString("Document Writer"));
	(void)sWriter;
	// An exact copy: a read past it is the sanitizer's to see.
	std::vector<uBYTE> blob(data, data + size);
	const sLONG result = LoadPrintSettingsBlob(blob.data(), blob.size(), size % 2 == 1);
	if (result != 1 && result != 2 && result != -1)
		std::abort();
	VRefPtr<VPrintSettings> settings = GetCurrentPrintSettings();
	if (settings->GetCopies() < 1 || settings->GetCopies() > 999 || settings->GetScale() < 1 || settings->GetScale() > 1000)
		std::abort();
	if (!(settings->GetPaper().fWidth > 0 && settings->GetPaper().fHeight > 0))
		std::abort();
	return 0;
}
