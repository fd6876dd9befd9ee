#include "forms/lists/FormPrintRecords.h"

#include <mutex>

using namespace ulmo;

namespace {

std::mutex sFormLock;
uint64_t sFormRecordSerial = 0; // the current record's serial when the form's became current
sLONG sForm = 0;

} // namespace

bool MakeFormPrintRecordCurrent(const uBYTE* inPrintRecord, sLONG inFormID)
{
	if (!SetCurrentPrintRecordBytes(inPrintRecord, true))
		return false;
	std::lock_guard<std::mutex> lock(sFormLock);
	sFormRecordSerial = GetCurrentPrintRecordSerial();
	sForm = inFormID;
	return true;
}

sLONG GetCurrentPrintRecordForm()
{
	std::lock_guard<std::mutex> lock(sFormLock);
	return sFormRecordSerial != 0 && sFormRecordSerial == GetCurrentPrintRecordSerial() ? sForm : 0;
}
