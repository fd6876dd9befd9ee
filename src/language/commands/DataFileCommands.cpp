// The data file's maintenance commands: whether it is closed (716), its verification (939 over
// the files named, 1008 over the open database's) and its compaction or repair (937), each run writing its XML log,
// whose path becomes the last document's.

#include "database/application/VQzDatabase.h"
#include "database/maintenance/CompactDataTools.h"
#include "database/maintenance/VerifyDataTools.h"
#include "language/commands/CommandBodies.h"
#include "language/values/VDataSource_array_link.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/tasks/VQzTask.h"

#include <filesystem>
#include <functional>
#include <memory>

using namespace ulmo;

namespace {

constexpr sLONG kDataToolsErrorMessage = 110;
constexpr sLONG kArchivePathMessage = 103;
constexpr int32_t kRunInBackground = 0x8000;
constexpr const char* kVerifyProcessName = "Data file verification";
constexpr const char* kCompactProcessName = "Data file compaction";

// Whether the command runs in the application's own database (not a component's): the data
// tools asked there with 0x8000 run on in a process of their own.
bool InOwnDatabase(CommandCallBlock& ioBlock)
{
	return GetCommandApplicationDatabase(ioBlock) == VQzDatabase::GetHostDatabase();
}

// The tool run in the process of that name; false when none could be started.
template <class Tool>
bool RunInProcess(std::unique_ptr<Tool> inTool, const char* inName)
{
	std::shared_ptr<Tool> running(std::move(inTool));
	const sLONG number = NewLanguageProcess([running](VQzTask*, IRefCountable*) { (void)running->Run(); }, 0, VString(inName), kNewProcessType, kProcessEngineContextOption | kProcessDatabaseContext | kProcessLanguageContext, nullptr);
	return number > 0;
}

VString Param(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VString text;
	if (ioBlock.count >= inNumber)
		GetParamString(ioBlock, inNumber, text);
	return text;
}

// A failed run as a language error: its number the error's low half minus 1000.
void RaiseDataToolsError(CommandCallBlock& ioBlock, VError inError)
{
	ThrowLanguageErrorNoStatus(GetCommandContext(ioBlock), kDataToolsErrorMessage, sLONG(NATIVE_ERRCODE_FROM_VERROR(inError)) - 1000);
}

// What inRead takes from the array of the parameter: nothing when the parameter is missing or
// is no array, and none of it when inRead fails (answers false).
template <class Element>
std::vector<Element> ReadArrayParam(CommandCallBlock& ioBlock, int32_t inNumber, const std::function<bool(VDataSource_array_link&, std::vector<Element>&)>& inRead)
{
	std::vector<Element> elements;
	if (ioBlock.count < inNumber)
		return elements;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, true), false);
	if (!source)
		return elements;
	VDataSource_array_link array(source.Get(), &ioBlock);
	if (!inRead(array, elements))
		elements.clear();
	return elements;
}

// The tables of a long integer array parameter (elements 1 to N).
std::vector<sLONG> TablesOfArray(CommandCallBlock& ioBlock, int32_t inNumber)
{
	return ReadArrayParam<sLONG>(ioBlock, inNumber, [](VDataSource_array_link& ioArray, std::vector<sLONG>& outTables) {
		const int32_t size = ioArray.GetArraySize();
		for (int32_t i = 1; i <= size; ++i) {
			int32_t table = 0;
			if (ioArray.GetElementLong(i, &table) != 0)
				return false;
			outTables.push_back(table);
		}
		return true;
	});
}

// The (table, field) pairs of a two-dimensional array parameter whose indexes are checked: of
// each row of integers, element 0 is the table and the others its fields; a row of another
// kind gives the pair (0, 0) once an element.
std::vector<std::pair<sLONG, sLONG>> FieldsOfArray(CommandCallBlock& ioBlock, int32_t inNumber)
{
	return ReadArrayParam<std::pair<sLONG, sLONG>>(ioBlock, inNumber, [](VDataSource_array_link& ioArray, std::vector<std::pair<sLONG, sLONG>>& outFields) {
		const int32_t rows = ioArray.GetArraySize();
		std::vector<int32_t> elements;
		for (int32_t row = 1; row <= rows; ++row) {
			bool numeric = false;
			if (ioArray.GetRowLongs(row, elements, &numeric) != 0)
				return false;
			for (size_t i = 1; i < elements.size(); ++i)
				outFields.emplace_back(numeric ? elements[0] : 0, numeric ? elements[i] : 0);
		}
		return true;
	});
}

// The files of the database the program has open (empty when there is none, or no data file).
void GetOpenFiles(std::string& outStructure, std::string& outData)
{
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* engine = host ? host->GetEngineDatabase() : nullptr;
	outStructure = engine && engine->IsOpen() ? engine->GetStructurePath() : std::string();
	outData = engine && engine->IsOpen() && engine->HasDataFile() ? engine->GetDataPath() : std::string();
}

void DataFileIsClosed(CommandCallBlock& ioBlock)
{
	std::string structure;
	std::string data;
	GetOpenFiles(structure, data);
	SetResultBoolean(ioBlock, data.empty());
}

// The verification whose objects, options, method, tables array and fields array are the
// parameters from inFirst on. The files of the open database are read beside its own use of them.
void RunVerify(CommandCallBlock& ioBlock, const std::string& inStructure, const std::string& inData, int32_t inFirst)
{
	int32_t objects = 0;
	int32_t options = 0;
	GetOptionalParamLong(ioBlock, inFirst, objects);
	GetOptionalParamLong(ioBlock, inFirst + 1, options);
	const bool structureOnly = (options & 0x2000) != 0;
	auto tool = std::make_unique<VerifyDataTools>(inStructure, structureOnly ? std::string() : inData);
	// Without any parameter, the single complete check.
	tool->SetObjects(ioBlock.count == 0 ? 16 : objects);
	tool->SetStructureOption(structureOnly);
	tool->SetWriteLog((options & 0x4000) == 0);
	tool->SetTimestampedLogName((options & 0x40000) != 0);
	tool->SetProgressMethodName(Param(ioBlock, inFirst + 2));
	tool->SetRecordTables(TablesOfArray(ioBlock, inFirst + 3));
	tool->SetIndexFields(FieldsOfArray(ioBlock, inFirst + 4));
	std::string openStructure;
	std::string openData;
	GetOpenFiles(openStructure, openData);
	std::error_code ec;
	const auto same = [&](const std::string& inPath, const std::string& inOpen) { return !inPath.empty() && !inOpen.empty() && std::filesystem::equivalent(inPath, inOpen, ec); };
	tool->SetUsesOpenDatabase(same(inStructure, openStructure) && (inData.empty() || same(inData, openData)));
	std::string log;
	VError err = tool->GetLogFilePath(log);
	// Asked in the application's own database, the run goes on in a process of its own.
	if (err == VE_OK && (options & kRunInBackground) != 0 && InOwnDatabase(ioBlock)) {
		SetLastDocumentPath(ioBlock, VString(log.c_str()));
		SetSuccessFlag(ioBlock, RunInProcess(std::move(tool), kVerifyProcessName) ? 1 : 0);
		return;
	}
	if (err == VE_OK)
		err = tool->Run();
	SetLastDocumentPath(ioBlock, VString(log.c_str()));
	SetSuccessFlag(ioBlock, err == VE_OK || err == VE_USER_ABORT ? 1 : 0);
	if (err != VE_OK && err != VE_USER_ABORT)
		RaiseDataToolsError(ioBlock, err);
}

// The paths given; an empty one names the open database's file.
void DataFileVerify(CommandCallBlock& ioBlock)
{
	std::string openStructure;
	std::string openData;
	GetOpenFiles(openStructure, openData);
	const std::string structure = Param(ioBlock, 1).ToUTF8();
	const std::string data = Param(ioBlock, 2).ToUTF8();
	RunVerify(ioBlock, structure.empty() ? openStructure : structure, data.empty() ? openData : data, 3);
}

void DataFileVerifyCurrent(CommandCallBlock& ioBlock)
{
	std::string structure;
	std::string data;
	GetOpenFiles(structure, data);
	RunVerify(ioBlock, structure, data, 1);
}

void DataFileCompact(CommandCallBlock& ioBlock)
{
	DataFileCompactRequest request;
	request.fStructurePath = Param(ioBlock, 1).ToUTF8();
	request.fDataPath = Param(ioBlock, 2).ToUTF8();
	// An archive folder text names the folder whether or not it ends with a separator.
	request.fArchivePath = Param(ioBlock, 3).ToUTF8();
	const std::string asked = request.fArchivePath;
	int32_t options = 0;
	GetOptionalParamLong(ioBlock, 4, options);
	request.fOptions = options;
	request.fProgressMethodName = Param(ioBlock, 5);
	// An empty archive text asks the user for the folder; no folder chooser is reachable from
	// the language's commands, so the choice ends as a cancelled one.
	// The data file the program has open is never replaced under it (nor opened again: closing
	// a descriptor of it would drop the locks SQLite holds on it).
	std::string openStructure;
	std::string openData;
	GetOpenFiles(openStructure, openData);
	std::error_code ec;
	const std::string data = request.fDataPath.empty() || std::filesystem::path(request.fDataPath).has_parent_path() ? request.fDataPath : (std::filesystem::path(request.fStructurePath).parent_path() / request.fDataPath).string();
	const bool open = !openData.empty() && !data.empty() && std::filesystem::equivalent(data, openData, ec);
	VError err = VE_OK;
	if (open) {
		err = VE_DBQZ_FILE_IN_USE;
	} else if (ioBlock.count >= 3 && asked.empty()) {
		err = VE_USER_ABORT;
	} else if ((options & kRunInBackground) != 0 && InOwnDatabase(ioBlock)) {
		// The archive folder and the log are known at once; the compaction goes on.
		std::unique_ptr<CompactDataTools> tool;
		err = PrepareCompactDataFile(request, tool);
		if (err == VE_OK && tool && !RunInProcess(std::move(tool), kCompactProcessName))
			err = VE_MEMORY_FULL;
	} else {
		err = CompactDataFile(request);
	}
	SetLastDocumentPath(ioBlock, VString(request.fLogPath.c_str()));
	SetResultString(ioBlock, err == VE_OK ? VString(request.fArchivePath.c_str()) : VString());
	SetSuccessFlag(ioBlock, err == VE_OK ? 1 : 0);
	if (err == VE_FOLDER_NOT_FOUND)
		ThrowLanguageErrorWithText(GetCommandContext(ioBlock), kArchivePathMessage, MapErrorToLanguageCode(err), VString(asked.c_str()));
	else if (err != VE_OK && err != VE_USER_ABORT)
		RaiseDataToolsError(ioBlock, err);
}

const CommandRow kDataFileRows[] = {
	{ 716, &DataFileIsClosed, kCommandPreemptive },
	{ 937, &DataFileCompact, 0 },
	{ 939, &DataFileVerify, 0 },
	{ 1008, &DataFileVerifyCurrent, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(DataFileCommands, kDataFileRows);
