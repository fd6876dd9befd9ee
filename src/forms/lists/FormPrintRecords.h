#pragma once

// The form lists' print records: 120 bytes per form, the form's page setup, which becomes the
// process-wide current print record (printing/PrintRecords.h) when the form prints.

#include "printing/PrintRecords.h"

// A copy of the form's stored record becomes the current print record, printing every page
// once; false for a null record or when memory runs out.
bool MakeFormPrintRecordCurrent(const ulmo::uBYTE* inPrintRecord, ulmo::sLONG inFormID);
// The form whose record is current; 0 once another record replaced it.
ulmo::sLONG GetCurrentPrintRecordForm();
