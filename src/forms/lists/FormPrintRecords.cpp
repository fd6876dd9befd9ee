#include "forms/lists/FormPrintRecords.h"

#include "forms/lists/FormListBlock.h"

#include <cstring>
#include <mutex>

using namespace ulmo;

namespace {

std::mutex sPrintRecordLock;
MemHandle sCurrentPrintRecord = nullptr;
sLONG sCurrentPrintRecordForm = 0;

} // namespace

MemHandle MakePrintRecordHandle(const uBYTE* inPrintRecord, sLONG)
{
	if (!inPrintRecord)
		return nullptr;
	MemHandle handle = NewMemHandle(int32_t(kFormRecordPrintSize));
	if (handle)
		std::memcpy(*handle, inPrintRecord, kFormRecordPrintSize);
	return handle;
}

MemHandle GetCurrentPrintRecord()
{
	std::lock_guard<std::mutex> lock(sPrintRecordLock);
	return sCurrentPrintRecord;
}

sLONG GetCurrentPrintRecordForm()
{
	std::lock_guard<std::mutex> lock(sPrintRecordLock);
	return sCurrentPrintRecordForm;
}

void SetCurrentPrintRecord(MemHandle inRecord, sLONG inFormID)
{
	MemHandle previous = nullptr;
	{
		std::lock_guard<std::mutex> lock(sPrintRecordLock);
		previous = sCurrentPrintRecord;
		sCurrentPrintRecord = inRecord;
		sCurrentPrintRecordForm = inRecord ? inFormID : 0;
	}
	if (previous && previous != inRecord)
		DisposeMemHandle(previous);
}
