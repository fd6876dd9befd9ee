// qzapp verify-data APP.QzB [DATA] [--objects N] [--options N]: the verification of the data
// file (DATA, else the ".QzD" beside the structure) table by table and index by index; prints
// the result and the log's path as JSON ({"result": error number, "log": path}); exit 0 when
// the file is sound, 1 otherwise (and why on standard error: the file missing, the error, or the
// damage found, with the log).
// qzapp compact APP.QzB [DATA] [--archive DIR] [--options N]: the compaction (0x200 in the
// options: the repair) into a new file that takes the old one's place, the old file going to a
// dated folder in DIR (else beside the structure); prints the result, the data file, the
// archive folder and the log as JSON.
// qzapp analyze APP.QzB [DATA]: the rows each table of the data file still yields, as JSON.

#include "QzAppBuild.h"

#include "database/maintenance/CompactDataTools.h"
#include "database/maintenance/VerifyDataTools.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>

using namespace ulmo;

namespace {

struct DataToolsArguments {
	std::string fStructure;
	std::string fData;
	std::string fArchive;
	sLONG fObjects = 0;
	sLONG fOptions = 0;
};

bool ParseDataToolsArguments(const std::vector<std::string>& inArgs, bool inWithArchive, DataToolsArguments& outArgs)
{
	std::vector<std::string> files;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		const std::string& arg = inArgs[i];
		const bool valued = i + 1 < inArgs.size();
		if (arg == "--objects" && valued && !inWithArchive)
			outArgs.fObjects = sLONG(std::stol(inArgs[++i], nullptr, 0));
		else if (arg == "--options" && valued)
			outArgs.fOptions = sLONG(std::stol(inArgs[++i], nullptr, 0));
		else if (arg == "--archive" && valued && inWithArchive)
			outArgs.fArchive = inArgs[++i];
		else if (arg.rfind("--", 0) == 0)
			return false;
		else
			files.push_back(arg);
	}
	if (files.empty() || files.size() > 2)
		return false;
	outArgs.fStructure = files[0];
	outArgs.fData = files.size() == 2 ? files[1] : std::filesystem::path(files[0]).replace_extension(".QzD").string();
	(void)InitApplicationLocalization();
	return true;
}

// The structure or data file a run misses ("" when both are there); a bare data file name is
// looked for beside the structure, and an empty one is not looked for.
std::string MissingFileText(const std::string& inStructure, const std::string& inData)
{
	std::error_code ec;
	if (!std::filesystem::is_regular_file(inStructure, ec))
		return inStructure + " does not exist";
	if (inData.empty())
		return std::string();
	std::filesystem::path data(inData);
	if (!data.has_parent_path())
		data = std::filesystem::path(inStructure).parent_path() / data;
	if (!std::filesystem::is_regular_file(data, ec))
		return "the data file " + data.string() + " does not exist";
	return std::string();
}

// Why a compaction did not run or failed: the file or folder it misses, else its error.
std::string CompactFailureText(const DataToolsArguments& inArgs, const DataFileCompactRequest& inRequest, VError inErr)
{
	if (inErr == VE_FILE_NOT_FOUND) {
		if (std::string missing = MissingFileText(inArgs.fStructure, inRequest.fDataPath); !missing.empty())
			return missing;
	}
	if (inErr == VE_FOLDER_NOT_FOUND)
		return "the archive folder " + (inArgs.fArchive.empty() ? std::filesystem::path(inArgs.fStructure).parent_path().string() : inArgs.fArchive) + " does not exist";
	std::string text = "the compaction failed (error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(inErr)) + ")";
	if (!inRequest.fLogPath.empty())
		text += "; its log: " + inRequest.fLogPath;
	return text;
}

// Why a verification did not pass: the file it misses, the error that stopped it, or the
// damage it found, with the log that tells more.
std::string VerifyFailureText(const DataToolsArguments& inArgs, const std::string& inData, VError inErr, const std::string& inLog)
{
	std::string text = MissingFileText(inArgs.fStructure, inData);
	if (!text.empty())
		return text;
	text = inErr != VE_OK ? "the verification failed (error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(inErr)) + ")" : "the verification found damage";
	if (!inLog.empty())
		text += "; its log: " + inLog;
	return text;
}

} // namespace

int CommandVerifyData(const std::vector<std::string>& inArgs)
{
	DataToolsArguments args;
	if (!ParseDataToolsArguments(inArgs, false, args)) {
		std::cerr << "usage: qzapp verify-data APP.QzB [DATA] [--objects N] [--options N]\n";
		return 2;
	}
	const std::string data = (args.fOptions & 0x2000) != 0 ? std::string() : args.fData;
	VerifyDataTools tool(args.fStructure, data);
	tool.SetObjects(args.fObjects);
	tool.SetStructureOption((args.fOptions & 0x2000) != 0);
	tool.SetWriteLog((args.fOptions & 0x4000) == 0);
	tool.SetTimestampedLogName((args.fOptions & 0x40000) != 0);
	std::string log;
	VError err = tool.GetLogFilePath(log);
	if (err == VE_OK)
		err = tool.Run();
	const bool sound = err == VE_OK && tool.GetFeedback() && !tool.HasSeenErrors();
	nlohmann::json out = { { "result", NATIVE_ERRCODE_FROM_VERROR(err) }, { "sound", sound }, { "log", log } };
	std::cout << out.dump() << "\n";
	if (!sound)
		std::cerr << "qzapp: " << VerifyFailureText(args, data, err, (args.fOptions & 0x4000) == 0 ? log : std::string()) << "\n";
	return sound ? 0 : 1;
}

int CommandCompactData(const std::vector<std::string>& inArgs)
{
	DataToolsArguments args;
	if (!ParseDataToolsArguments(inArgs, true, args)) {
		std::cerr << "usage: qzapp compact APP.QzB [DATA] [--archive DIR] [--options N]\n";
		return 2;
	}
	DataFileCompactRequest request;
	request.fStructurePath = args.fStructure;
	request.fDataPath = args.fData;
	request.fArchivePath = args.fArchive;
	request.fOptions = args.fOptions;
	VError err = CompactDataFile(request);
	nlohmann::json out = { { "result", NATIVE_ERRCODE_FROM_VERROR(err) }, { "data", request.fDataPath }, { "archive", request.fArchivePath }, { "log", request.fLogPath } };
	std::cout << out.dump() << "\n";
	if (err != VE_OK)
		std::cerr << "qzapp: " << CompactFailureText(args, request, err) << "\n";
	return err == VE_OK ? 0 : 1;
}

int CommandAnalyzeData(const std::vector<std::string>& inArgs)
{
	DataToolsArguments args;
	if (!ParseDataToolsArguments(inArgs, false, args)) {
		std::cerr << "usage: qzapp analyze APP.QzB [DATA]\n";
		return 2;
	}
	CompactDataTools tool(args.fStructure, args.fData, std::string());
	tool.SetRepairOption(true);
	tool.SetAnalysisOption(true);
	tool.SetWriteLog(false);
	VError err = tool.Run();
	nlohmann::json tables = nlohmann::json::array();
	for (const DataToolsTableTally& tally : tool.GetTallies())
		tables.push_back({ { "table_num", tally.fTable }, { "name", tally.fName.ToUTF8() }, { "found", tally.fFoundRecords }, { "declared", tally.fDeclaredRecords } });
	std::cout << nlohmann::json({ { "result", NATIVE_ERRCODE_FROM_VERROR(err) }, { "tables", tables } }).dump() << "\n";
	return err == VE_OK ? 0 : 1;
}
