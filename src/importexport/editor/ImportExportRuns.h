#pragma once

// The runs of imports and exports the language and the menus ask for. A file run that asks
// for the dialog opens the editor over its settings first (ImportExportEditor.h) and runs
// with what it was accepted with; refused when no one can answer it.
// Each answers its success; a failure is reported in the context's process.

#include "platform/base/VString.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ulmo {
class VFile;
class VValueBag;
} // namespace ulmo
class VDBLanguageContext;
class VDBQzTableProxy;

// Records of table inTable (0: the settings' "table_no") into the file (none: the settings'
// "file_path"), as the settings bag says (none: every field as delimited text). With a bag,
// the settings used are written back into it. outPath is the file written, empty on failure.
bool ExportToFile(VDBLanguageContext* inContext, const ulmo::VFile* inFile, ulmo::sWORD inTable, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
// Records from the file into the settings' table; the engine is the first that accepts the
// file (its name's kind first). Without settings the file's columns go to the table's fields
// in order.
bool ImportFromFile(VDBLanguageContext* inContext, const ulmo::VFile* inFile, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
// A table of an ODBC data source (the settings' "table_name"): inSource is a data source
// name, or empty for the connection of the process's ODBC commands. Names are quoted with
// the source's quote character; values travel as bound parameters.
bool ExportToODBC(VDBLanguageContext* inContext, const ulmo::VString& inSource, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
bool ImportFromODBC(VDBLanguageContext* inContext, const ulmo::VString& inSource, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
// A settings file's bag (retained), or null when it cannot be read.
ulmo::VValueBag* ReadSettingsFile(const ulmo::VFile* inFile, VDBLanguageContext* inContext);

// The quick import and export of one table with the process's text delimiters.
bool ExportTableToFile(VDBLanguageContext* inContext, const ulmo::VFile* inFile, VDBQzTableProxy* inTable, ulmo::sLONG inFormat, ulmo::VString& outPath);
bool ImportTableFromFile(VDBLanguageContext* inContext, const ulmo::VFile* inFile, VDBQzTableProxy* inTable, ulmo::sLONG inFormat, ulmo::VString& outPath);

// The data of tables into an existing folder, in the own record format: file
// "<table number>_<sequence>.qzie" holds up to inCount records (0: 200) of the table's current
// selection (every record with inAllRecords), and a file ends early once it holds inMaxBytes
// (0: no limit).
bool ExportTablesToFolder(VDBLanguageContext* inContext, const std::string& inFolder, const std::vector<VDBQzTableProxy*>& inTables, bool inAllRecords, ulmo::sLONG inCount, ulmo::uLONG8 inMaxBytes);

// What the engine that accepts a file's bytes finds in it, without the database: its
// columns and records, for `qzapp ie probe`.
struct IEProbe {
	ulmo::sLONG fFormat = -1;
	ulmo::sLONG fRecords = 0; // negative: an estimate
	ulmo::sLONG fFirstLine = 1;
	std::vector<std::pair<ulmo::VString, ulmo::sWORD>> fColumns;
};
bool ProbeImportFile(const std::string& inPath, IEProbe& outProbe);
// The name of a format as the settings write it ("text", "SYLK" ...).
ulmo::VString GetIEFormatName(ulmo::sLONG inFormat);
