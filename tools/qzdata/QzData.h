#pragma once

// Shared pieces of qzdata's commands: the files of a database folder, opening them, and
// telling engine errors apart from usage errors.

#include "platform/base/VRefCountable.h"
#include "platform/engine/CDBQzDatabase.h"

#include <nlohmann/json.hpp>

#include <functional>

#include <stdexcept>
#include <string>
#include <vector>

class VDBLanguageContext;
class VDBTableContext_dbqz_Table;
class VListCodeDatabase;

namespace qzdata {

// A database folder holds the structure and data files under these names.
std::string StructurePath(const std::string& inFolder);
std::string DataPath(const std::string& inFolder);

// A failure the tool reports: an engine error (its number is printed) or a fault of the
// input, with a message.
struct Failure : std::runtime_error {
	Failure(const std::string& inMessage, ulmo::VError inError = ulmo::VE_OK)
		: std::runtime_error(inMessage)
		, fError(inError)
	{}
	ulmo::VError fError;
};
// Throws a Failure for an engine error, naming what was being done.
void Check(ulmo::VError inError, const std::string& inDoing);

nlohmann::ordered_json ParseJSON(const std::string& inText, const std::string& inWhat);
ulmo::VRefPtr<CDBQzDatabase> OpenFolder(const std::string& inFolder, bool inReadOnly);

// Runs inWork in one process of the database over the folder's files, with its language, the
// structure's names and the table context of inTable (its number passed along); answers what
// inWork answers. inDescription names the process to the engine.
using TableWork = std::function<int(VListCodeDatabase& ioNames, ulmo::sWORD inTable, VDBLanguageContext* inLanguage, VDBTableContext_dbqz_Table* inRecords)>;
int WithTableProcess(const std::string& inFolder, bool inReadOnly, const char* inDescription, const std::string& inTable, const TableWork& inWork);

// Field kinds by their names in the description ("alpha", "long" ...), and back.
ulmo::sLONG KindFromName(const std::string& inName);
const char* NameOfKind(ulmo::sLONG inKind);

int CreateCommand(const std::string& inFolder, const std::string& inSpecPath);
int PutCommand(const std::string& inFolder, const std::string& inTable, const std::string& inJSON);
int GetCommand(const std::string& inFolder, const std::string& inTable, const std::string& inNumber);
int ImportCommand(const std::string& inFolder, const std::string& inTable, const std::string& inPath);
int ExportCommand(const std::string& inFolder, const std::string& inTable);
int WriterCommand(const std::string& inFolder, const std::string& inTable);
int ApplyCommand(const std::string& inFolder, const std::string& inTable, const std::string& inFormula);
int QueryCommand(const std::string& inFolder, const std::string& inTable, const std::string& inFormula, ulmo::sLONG inLimit);
int SortCommand(const std::string& inFolder, const std::string& inTable, const std::vector<std::string>& inFields);
int StatsCommand(const std::string& inFolder, const std::string& inTable, const std::string& inField);

} // namespace qzdata
