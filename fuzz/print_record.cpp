// Print records read from files: 120 bytes of either byte order swapped in place, then made
// into print settings and back. Nothing is read or written past the record, the settings
// stay within their bounds, and a record made from settings gives the same settings again.
#include "printing/PrintRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace ulmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < kPrintRecordSize || size > 4 * kPrintRecordSize)
		return 0;
	constexpr size_t kGuard = 16;
	std::vector<uBYTE> bytes(kPrintRecordSize + kGuard, 0xA5);
	std::memcpy(bytes.data(), data, kPrintRecordSize);
	SwapPrintRecordFromMac(bytes.data());
	for (size_t i = kPrintRecordSize; i < bytes.size(); ++i)
		if (bytes[i] != 0xA5)
			std::abort();
	static const VRefPtr<VPrintSettings> base = VRefPtr<VPrintSettings>::Make(VPrinter::GetDocumentWriter().Get());
	VRefPtr<VPrintSettings> settings = PrintSettingsFromPrintRecord(bytes.data(), base.Get());
	if (!settings)
		std::abort();
	if (settings->GetCopies() < 1 || settings->GetCopies() > 999 || settings->GetScale() < 1 || settings->GetScale() > 1000)
		std::abort();
	if (settings->GetFirstPage() < 1 || (settings->GetLastPage() < 1 && settings->GetLastPage() != -1))
		std::abort();
	if (!(settings->GetPageWidth() > 0 && settings->GetPageHeight() > 0))
		std::abort();
	uBYTE record[kPrintRecordSize];
	PrintRecordFromPrintSettings(*settings, record);
	VRefPtr<VPrintSettings> again = PrintSettingsFromPrintRecord(record, base.Get());
	if (again->GetCopies() != settings->GetCopies() || again->IsLandscape() != settings->IsLandscape() || again->GetScale() != settings->GetScale())
		std::abort();
	if (again->GetFirstPage() != std::min<sLONG>(settings->GetFirstPage(), 32767))
		std::abort();
	// The plug-ins' copy of a record points inside itself.
	MemHandle handle = PrintRecordFromBuffer(bytes.data(), kPrintRecordSize);
	MemHandle info = MakePluginPrintInfo(handle);
	uBYTE back[kPrintRecordSize];
	if (info && (!PrintRecordFromPluginPrintInfo(info, back) || std::memcmp(back, bytes.data(), kPrintRecordSize) != 0))
		std::abort();
	if (info)
		DisposeMemHandle(info);
	if (handle)
		DisposeMemHandle(handle);
	return 0;
}
