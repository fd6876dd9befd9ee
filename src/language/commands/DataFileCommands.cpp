// The data file's maintenance commands: whether it is closed (716), its verification (939)
// and its compaction or repair (937) over the files named, each run writing its XML log,
// whose path becomes the last document's.

#include "database/application/VQzDatabase.h"
#include "database/maintenance/CompactDataTools.h"
#include "database/maintenance/VerifyDataTools.h"
#include "language/commands/CommandBodies.h"
#include "language/values/VDataSource_array_link.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFile.h"
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/ErrorRaisers.h"

using namespace ulmo;

namespace {

constexpr sLONG kDataToolsErrorMessage = 110;
constexpr sLONG kArchivePathMessage = 103;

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

// The tables of a long integer array parameter (elements 1 to N); none when it is no such array.
std::vector<sLONG> TablesOfArray(CommandCallBlock& ioBlock, int32_t inNumber)
{
	std::vector<sLONG> tables;
	if (ioBlock.count < inNumber)
		return tables;
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, true), false);
	if (!source)
		return tables;
	VDataSource_array_link array(source.Get(), &ioBlock);
	const int32_t size = array.GetArraySize();
	for (int32_t i = 1; i <= size; ++i) {
		int32_t table = 0;
		if (array.GetElementLong(i, &table) != 0)
			return {};
		tables.push_back(table);
	}
	return tables;
}

void DataFileIsClosed(CommandCallBlock& ioBlock)
{
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	VRefPtr<VFile> data(host ? host->RetainDataFile() : nullptr, false);
	SetResultBoolean(ioBlock, !data);
}

void DataFileVerify(CommandCallBlock& ioBlock)
{
	int32_t objects = 0;
	int32_t options = 0;
	GetOptionalParamLong(ioBlock, 3, objects);
	GetOptionalParamLong(ioBlock, 4, options);
	const bool structureOnly = (options & 0x2000) != 0;
	VerifyDataTools tool(Param(ioBlock, 1).ToUTF8(), structureOnly ? std::string() : Param(ioBlock, 2).ToUTF8());
	tool.SetObjects(objects);
	tool.SetStructureOption(structureOnly);
	tool.SetWriteLog((options & 0x4000) == 0);
	tool.SetTimestampedLogName((options & 0x40000) != 0);
	tool.SetProgressMethodName(Param(ioBlock, 5));
	tool.SetRecordTables(TablesOfArray(ioBlock, 6));
	std::string log;
	VError err = tool.GetLogFilePath(log);
	if (err == VE_OK)
		err = tool.Run();
	SetLastDocumentPath(ioBlock, VString(log.c_str()));
	SetSuccessFlag(ioBlock, err == VE_OK || err == VE_USER_ABORT ? 1 : 0);
	if (err != VE_OK && err != VE_USER_ABORT)
		RaiseDataToolsError(ioBlock, err);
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
	VError err = ioBlock.count >= 3 && asked.empty() ? VE_USER_ABORT : CompactDataFile(request);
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
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(DataFileCommands, kDataFileRows);
