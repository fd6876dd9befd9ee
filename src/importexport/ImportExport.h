#pragma once

// The import/export engine's operations the language calls, as far as they go without the
// engine itself: the delimited text format (0) and the program's own record file (5, "QzIE"),
// every field of the table in field order unless the settings list "field" elements. The
// settings are a bag of root "settings-import-export" with the keys "table_no", "format",
// "file_path", "encoding", "all_records", and in "text_settings" "delimiter_field",
// "delimiter_record" and "with_bom" (delimiters as decimal byte codes, "9" or "13 10"). DIF,
// SYLK, DBF, XML and fixed-width files, the dialog and the older binary settings
// blocks are refused with error 255 until the engine replaces this stand-in.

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

// The formats of the settings and of the per-format commands.
enum : ulmo::sLONG {
	kIEFormatText = 0,
	kIEFormatFixedText = 1,
	kIEFormatDIF = 2,
	kIEFormatSYLK = 3,
	kIEFormatDBF = 4,
	kIEFormatOwnRecords = 5,
	kIEFormatXML = 6,
	kIEFormatODBC = 7
};

// The settings root and the first bytes of the own record file.
constexpr const char* kIESettingsRoot = "settings-import-export";
constexpr const char* kIEOwnRecordsMagic = "QzIE";

// Imports records from the file into the settings' table as the settings say, or exports the
// table's current selection (every record with "all_records") to it; ioSettings receives the
// settings finally used and outPath the file's path. False, the error raised in the context's
// process, when it fails or is refused (a dialog is refused: there is no dialog to show).
bool ImportRecordsWithSettings(VDBLanguageContext* inContext, const ulmo::VFile* inFile, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
bool ExportRecordsWithSettings(VDBLanguageContext* inContext, const ulmo::VFile* inFile, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
// A table of an ODBC data source (the settings' "odbc_table"), its columns in order to and from
// the settings' fields: the source is a data source name, or empty for the connection of the
// process's ODBC commands. Values travel as bound parameters; names are quoted as the driver
// reads them.
bool ImportRecordsFromODBC(VDBLanguageContext* inContext, const ulmo::VString& inSource, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
bool ExportRecordsToODBC(VDBLanguageContext* inContext, const ulmo::VString& inSource, ulmo::VValueBag* ioSettings, bool inShowDialog, ulmo::VString& outPath);
// The older per-format import and export of one table: format 0 here, 2 and 3 refused.
bool ImportTableFromFile(VDBLanguageContext* inContext, const ulmo::VFile* inFile, VDBQzTableProxy* inTable, ulmo::sLONG inFormat, ulmo::VString& outPath);
bool ExportTableToFile(VDBLanguageContext* inContext, const ulmo::VFile* inFile, VDBQzTableProxy* inTable, ulmo::sLONG inFormat, ulmo::VString& outPath);

// The data of tables into an existing folder, in the own record format: file
// "<table number>_<sequence>.qzie" holds up to inCount records (0: 200) of the table's current
// selection (every record with inAllRecords), and a file ends early once it holds inMaxBytes
// (0: no limit). Files are named by numbers only. False, reported, when one cannot be written.
bool ExportTablesToFolder(VDBLanguageContext* inContext, const std::string& inFolder, const std::vector<VDBQzTableProxy*>& inTables, bool inAllRecords, ulmo::sLONG inCount, ulmo::uLONG8 inMaxBytes);

// Settings from a block: XML text (UTF-8, or UTF-16 after its byte order mark) of the settings
// root gives a new bag (retained); the older binary block is refused (error 255) and so is text
// that does not parse: null.
ulmo::VValueBag* ReadSettingsBag(VDBLanguageContext* inContext, const void* inData, size_t inLength);
// Alert 11: the settings parameter is of no accepted kind (error 255 here, there being no alert
// to show headless beside it).
void AlertIESettingsKind(VDBLanguageContext* inContext);
