// Where the running application keeps its files: the file of a kind (1418) and the newest
// updater log (1301). Logs are found by the names they are written under, in the database's
// logs folder (special folder 44) and the updater's folder in the system's state folder.

#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/debuglog/VDebugLogFile.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "resources/SpecialFolders.h"
#include "runtime/errors/ErrorRaisers.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr sLONG kLogsFolderKind = 44;

std::string ToPath(const VString& inText)
{
	return inText.ToUTF8();
}

VString FromPath(const fs::path& inPath)
{
	VString text;
	text.FromUTF8(inPath.string());
	return text;
}

// Whether the name continues after inPrefix with a number: "_%d" reads one after an underscore,
// "[%d]" one in square brackets; anything may follow it.
bool HasNumberedSuffix(const std::string& inName, const std::string& inPrefix, bool inBracketed)
{
	if (inName.size() <= inPrefix.size() || inName.compare(0, inPrefix.size(), inPrefix) != 0)
		return false;
	size_t at = inPrefix.size();
	char opener = inBracketed ? '[' : '_';
	if (inName[at] != opener)
		return false;
	++at;
	if (at < inName.size() && (inName[at] == '-' || inName[at] == '+'))
		++at;
	size_t digits = at;
	while (at < inName.size() && std::isdigit(static_cast<unsigned char>(inName[at])))
		++at;
	if (at == digits)
		return false;
	return !inBracketed || (at < inName.size() && inName[at] == ']');
}

// Among the logs folder's files named so, the one modified last.
fs::path FindLatestNumberedLog(const fs::path& inFolder, const std::string& inPrefix, bool inBracketed)
{
	fs::path latest;
	fs::file_time_type latestTime;
	std::error_code error;
	for (fs::directory_iterator it(inFolder, error), end; !error && it != end; it.increment(error)) {
		if (!it->is_regular_file(error) || !HasNumberedSuffix(it->path().filename().string(), inPrefix, inBracketed))
			continue;
		fs::file_time_type time = it->last_write_time(error);
		if (!error && (latest.empty() || time > latestTime)) {
			latest = it->path();
			latestTime = time;
		}
	}
	return latest;
}

fs::path ExistingFile(const fs::path& inPath)
{
	std::error_code error;
	return fs::is_regular_file(inPath, error) ? inPath : fs::path();
}

// 1418: the database is the command's, or the host's with the star; a component has none.
void ApplicationFilePath(CommandCallBlock& ioBlock)
{
	int32_t kind = GetParamLong(ioBlock, 1);
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	if (IsStarParam(ioBlock, 2))
		if (VQzDatabase* host = VQzDatabase::GetHostDatabase())
			database = host;
	if (kind < 1 || kind > 14) {
		ThrowGenericError(GetCommandContext(ioBlock), kErrorUnknownFileKind);
		return;
	}
	fs::path found;
	if (database && !database->IsComponent()) {
		fs::path structure = ToPath(database->GetStructureFilePath());
		VString logsText;
		GetSpecialFolderPath(database, logsText, kLogsFolderKind, false, FPS_POSIX);
		fs::path logs = ToPath(logsText);
		switch (kind) {
			case 1: found = structure.parent_path() / "Preferences" / "Backup" / "Backup.xml"; break;
			case 9: found = FindLatestNumberedLog(logs, "HTTPDebugLog", false); break;
			case 11: found = FindLatestNumberedLog(logs, structure.stem().string(), false); break;
			case 12: {
				VString current;
				if (GetDebugLogFilePath(GetCommandContext(ioBlock), current))
					found = ToPath(current);
				break;
			}
			case 13: found = FindLatestNumberedLog(logs, "Backup Journal", true); break;
			case 14: found = ExistingFile(logs / "BuildApp.log.xml"); break;
			default: break;
		}
	}
	SetResultString(ioBlock, found.empty() ? VString() : FromPath(found));
}

// A number of two or four digits at a position of the name; nullopt when not all digits.
std::optional<int> ReadDigits(const std::string& inName, size_t inAt, size_t inCount)
{
	if (inName.size() < inAt + inCount)
		return std::nullopt;
	int value = 0;
	for (size_t i = inAt; i < inAt + inCount; ++i) {
		if (!std::isdigit(static_cast<unsigned char>(inName[i])))
			return std::nullopt;
		value = value * 10 + (inName[i] - '0');
	}
	return value;
}

// "YYYY-MM-DD hh-mm-ss...": the local time it names; nullopt when a part is 0 or no number.
std::optional<std::time_t> ReadLogTime(const std::string& inName)
{
	static const size_t kPositions[6][2] = { { 0, 4 }, { 5, 2 }, { 8, 2 }, { 11, 2 }, { 14, 2 }, { 17, 2 } };
	int parts[6] = {};
	for (int i = 0; i < 6; ++i) {
		std::optional<int> part = ReadDigits(inName, kPositions[i][0], kPositions[i][1]);
		if (!part || *part == 0)
			return std::nullopt;
		parts[i] = *part;
	}
	std::tm fields {};
	fields.tm_year = parts[0] - 1900;
	fields.tm_mon = parts[1] - 1;
	fields.tm_mday = parts[2];
	fields.tm_hour = parts[3];
	fields.tm_min = parts[4];
	fields.tm_sec = parts[5];
	fields.tm_isdst = -1;
	return std::mktime(&fields);
}

// 1301: in Qz/Updater/Logs of the system's state folder, the log whose name is the latest time.
void UpdaterLogPath(CommandCallBlock& ioBlock)
{
	VFilePath state;
	fs::path latest;
	if (VFolder::GetSystemFolderPath(eFK_CommonApplicationData, state)) {
		VString stateText;
		state.GetPath(stateText, FPS_POSIX);
		fs::path logs = fs::path(ToPath(stateText)) / "Qz" / "Updater" / "Logs";
		std::time_t latestTime = 0;
		std::error_code error;
		for (fs::directory_iterator it(logs, error), end; !error && it != end; it.increment(error)) {
			std::optional<std::time_t> time = it->is_regular_file(error) ? ReadLogTime(it->path().filename().string()) : std::nullopt;
			if (time && (latest.empty() || *time > latestTime)) {
				latest = it->path();
				latestTime = *time;
			}
		}
	}
	SetResultString(ioBlock, latest.empty() ? VString() : FromPath(latest));
	SetSuccessFlag(ioBlock, latest.empty() ? 0 : 1);
}

const CommandRow kApplicationFileRows[] = {
	{ 1418, &ApplicationFilePath, kCommandPreemptive },
	{ 1301, &UpdaterLogPath, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ApplicationFileCommands, kApplicationFileRows);
