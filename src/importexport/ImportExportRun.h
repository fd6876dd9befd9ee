#pragma once

// What the stand-in's formats share (ImportExport.cpp, ImportExport_text.cpp,
// ImportExport_qzie.cpp): the settings of one run read from the bag, the columns (one field of
// the table each), and the records walked or made through the process's engine context.

#include "platform/base/VString.h"

#include <string>
#include <vector>

namespace ulmo {
class VValueBag;
}
class CDBQzBaseContext;
class CDBQzSelection;
class CDBQzTable;
class VDBLanguageContext;
class VDBQzTableProxy;
class VImportTable;

struct IEColumn {
	ulmo::sWORD fField = 0;
	ulmo::sLONG fEngineKind = 0;
	ulmo::sWORD fValueKind = 0; // the language's field type
	ulmo::VString fName;
};

struct IERun {
	VDBLanguageContext* fContext = nullptr;
	VDBQzTableProxy* fTable = nullptr;
	CDBQzTable* fEngineTable = nullptr;
	CDBQzBaseContext* fEngineContext = nullptr;
	ulmo::sLONG fFormat = 0;
	std::string fPath;
	std::string fFieldDelimiter; // bytes
	std::string fRecordDelimiter;
	ulmo::sLONG fPlatform = 0; // 0 automatic, 1 CR, 2 CR LF, 3 LF, 4 custom
	bool fWithBOM = true;
	bool fAllRecords = false;
	std::vector<IEColumn> fColumns;
	VImportTable* fODBCTable = nullptr; // the rows an ODBC import reads
};

// The language's field type of an engine kind (alpha 0, real 1, text 2, date 4, boolean 6,
// integer 8, long 9, time 11, long 64 bits 25, float 35), -1 for the kinds no column takes
// (pictures, BLOBs, objects, subtables).
ulmo::sWORD IEValueKindOfEngineKind(ulmo::sLONG inKind);

// Reports a failure as the import/export engine does: error 255 with the text (213 when a file
// cannot be written), in the context's process; answers false.
bool ReportIEFailure(VDBLanguageContext* inContext, ulmo::sWORD inNumber, const ulmo::VString& inText);

// The records to export: the table's current selection in the process, or all of them (new
// selection, retained); null with the failure reported.
CDBQzSelection* RetainExportSelection(IERun& ioRun);

// The formats: each answers its success, the failure reported.
bool ExportDelimitedText(IERun& ioRun, const CDBQzSelection& inSelection, ulmo::sLONG* outCount);
bool ImportDelimitedText(IERun& ioRun, ulmo::sLONG* outCount);
bool ExportOwnRecords(IERun& ioRun, const CDBQzSelection& inSelection, ulmo::sLONG* outCount);
bool ImportOwnRecords(IERun& ioRun, ulmo::sLONG* outCount);

// The columns the settings list ("field" elements with "table_no" and "field_no" of the run's
// table), else every field of the table whose kind a column takes, in field order; false
// (reported) for an item naming no field of the table.
bool ReadColumns(IERun& ioRun, const ulmo::VValueBag& inSettings);

// The records imported become the table's current selection in the process, on the first.
void SelectImportedRecords(IERun& ioRun, const std::vector<ulmo::sLONG>& inNumbers);

// Runs inBody inside a transaction of the process's engine context (one of its own when none
// is open: the imported records are committed together, or none when it fails).
bool RunInImportTransaction(IERun& ioRun, bool (*inBody)(IERun&, ulmo::sLONG*), ulmo::sLONG* outCount);
