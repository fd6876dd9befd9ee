#pragma once

// Print records as the form lists keep them: 120 bytes in the Mac print-record layout per
// form. The process-wide current print record is the one printing starts from; the print
// layer that reads it is not here, so the record is carried as it is stored.

#include "runtime/memory/MemHandles.h"

#include "platform/base/VTypes.h"

// A new handle holding the 120 bytes of the record (the caller disposes of it); null when
// memory runs out or for a null record. The form identifier names the record's form.
MemHandle MakePrintRecordHandle(const ulmo::uBYTE* inPrintRecord, ulmo::sLONG inFormID);

// The current print record: replaced (the previous one disposed of) by SetCurrentPrintRecord,
// which takes the handle; null when none is set. The form identifier of the record set.
MemHandle GetCurrentPrintRecord();
ulmo::sLONG GetCurrentPrintRecordForm();
void SetCurrentPrintRecord(MemHandle inRecord, ulmo::sLONG inFormID);
