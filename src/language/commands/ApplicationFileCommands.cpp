// Where the running application keeps its files: the file of a kind (1418) and the newest
// updater log (1301). Logs are found by the names they are written under, in the database's
// logs folder (special folder 44) and the updater's folder in the system's state folder.
// Beside them, the host database's settings: as XML ("_Qz Get Database Settings as XML") and
// whether users may have settings of their own ("_Qz Set External Settings"); the process's
// progress messages off and on (175, 181); the Resources folder changed (1052); the program's
// localized strings ("_Qz Get Qz App localized string").

#include "backup/run/VBackupModule.h"
#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/MaintenanceLogNames.h"
#include "database/opening/VSettingsLevels.h"
#include "runtime/locks/VQzUserLockManager.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/tasks/VQzTask.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"
#include "language/commands/ApplicationFileCommands.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/context/debuglog/VDebugLogFile.h"
#include "language/interpreter/calcblock.h"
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

QZ_DEFINE_SERVICE_SLOT(IWebLogFile, VNoWebLogFile, WebLogFileSlot);

namespace fs = std::filesystem;

// Whether the name continues after inPrefix with a number: "_%d" reads one after an underscore,
// "[%d]" one in square brackets; anything may follow it.
bool HasNumberedLogSuffix(const std::string& inName, const std::string& inPrefix, bool inBracketed)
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

namespace {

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

} // namespace

// "YYYY-MM-DD hh-mm-ss...": the local time it names; nullopt when a part is 0 or no number.
std::optional<std::time_t> ReadUpdaterLogTime(const std::string& inName)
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

// Among the logs folder's files named so, the one modified last.
fs::path FindLatestNumberedLog(const fs::path& inFolder, const std::string& inPrefix, bool inBracketed)
{
	fs::path latest;
	fs::file_time_type latestTime;
	std::error_code error;
	for (fs::directory_iterator it(inFolder, error), end; !error && it != end; it.increment(error)) {
		if (!it->is_regular_file(error) || !HasNumberedLogSuffix(it->path().filename().string(), inPrefix, inBracketed))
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

constexpr sLONG kStructureUserSettingsFolderKind = 42;
constexpr sLONG kDataUserSettingsFolderKind = 51;

// The user settings' file in the special folder, when the structure's settings allow users
// settings of their own.
fs::path UserSettingsFile(VQzDatabase* inDatabase, sLONG inFolderKind)
{
	auto* application = dynamic_cast<VQzDatabase_application_impl*>(inDatabase);
	if (!application || !application->GetSettingsLevels().GetBoolFrom(VSettingsLevels::kStructure, "com.qz/general", "allow_user_settings", false))
		return fs::path();
	VString folder;
	GetSpecialFolderPath(inDatabase, folder, inFolderKind, false, FPS_POSIX);
	return folder.IsEmpty() ? fs::path() : fs::path(ToPath(folder)) / "settings.QzSettings";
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
			case 1: {
				VFilePath settings;
				GetBackupSettingsFilePath(VFilePath(database->GetStructureFilePath(), FPS_POSIX), settings);
				found = ToPath(settings.GetPath());
				break;
			}
			case 3:
			case 4: found = UserSettingsFile(database, kind == 3 ? kStructureUserSettingsFolderKind : kDataUserSettingsFolderKind); break;
			case 5:
			case 6:
			case 7: {
				VString base;
				VFilePath(database->GetStructureFilePath(), FPS_POSIX).GetFileName(base, false);
				VFilePath latest = FindLatestLogFile(VFilePath(logsText, FPS_POSIX), kind - 4, base);
				if (latest.IsValid())
					found = ToPath(latest.GetPath());
				break;
			}
			case 8: {
				VString web = WebLogFileSlot().Get().GetWebLogFilePath();
				if (!web.IsEmpty())
					found = ExistingFile(ToPath(web));
				break;
			}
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
			std::optional<std::time_t> time = it->is_regular_file(error) ? ReadUpdaterLogTime(it->path().filename().string()) : std::nullopt;
			if (time && (latest.empty() || *time > latestTime)) {
				latest = it->path();
				latestTime = *time;
			}
		}
	}
	SetResultString(ioBlock, latest.empty() ? VString() : FromPath(latest));
	SetSuccessFlag(ioBlock, latest.empty() ? 0 : 1);
}

VQzDatabase_application_impl* GetHostApplication()
{
	return dynamic_cast<VQzDatabase_application_impl*>(VQzDatabase::GetHostDatabase());
}

// "_Qz Get Database Settings as XML": the structure's settings, under their levels' lock.
void GetDatabaseSettingsAsXML(CommandCallBlock& ioBlock)
{
	VString xml;
	if (VQzDatabase_application_impl* host = GetHostApplication()) {
		const VSettingsLevels& levels = host->GetSettingsLevels();
		StSettingsLevelsLocker lock(levels);
		VRefPtr<VValueBag> settings(levels.RetainLevel(VSettingsLevels::kStructure), false);
		if (settings)
			settings->DumpXML(xml, VString(VPreferences::kRootElementName), true);
	}
	SetResultString(ioBlock, xml);
}

// "_Qz Set External Settings": with exactly one parameter, under the settings' design lock
// (taken without waiting), the structure's settings say whether users may have their own.
void SetExternalSettings(CommandCallBlock& ioBlock)
{
	if (ioBlock.count != 1)
		return;
	bool allow = GetParamBoolean(ioBlock, 1);
	VQzDatabase_application_impl* host = GetHostApplication();
	VQzUserLockManager* locks = host ? host->GetUserLockManager() : nullptr;
	if (!locks || host->IsApplicationRemote())
		return;
	VRefPtr<VQzUserLock> lock(locks->LockDatabaseSettings(0, nullptr), false);
	VRefPtr<VValueBag> settings(host->GetStructureSettingsForEdit(lock.Get()), false);
	if (!settings)
		return;
	{
		StSettingsLevelsLocker levelsLock(host->GetSettingsLevels());
		VValueBag::StKeyPath path;
		VValueBag::GetKeysFromPath(VString("com.qz/general"), path);
		if (VValueBag* general = settings->GetElementByPathAndCreateIfDontExists(path))
			general->SetBool(VValueBag::StKey("allow_user_settings"), allow);
	}
	(void)VDBSettingsDelegate(host->GetResourceContainer()).SaveSettings(*settings);
	host->SettingsHaveChanged();
}

// 175 and 181: the process's progress messages off (its long operations show no dialog) and on.
void ProgressMessagesSwitch(CommandCallBlock& ioBlock)
{
	if (VQzTask* process = GetCurrentProcessContext())
		process->SetMessagesOff(ioBlock.commandNumber == 175 ? 1 : 0);
}

// The language's text of a failed operation.
constexpr sLONG kFailedOperationText = 110;

// 1052: a remote application tells its server that the server's Resources folder changed (the
// optional boolean: its clients update at once), for the server to tell its clients. The
// Resources folder of a stand-alone application has no other copy, so there is no one to tell.
void ResourceFolderNotifyChanged(CommandCallBlock& ioBlock)
{
	bool now = false;
	(void)GetOptionalParamBoolean(ioBlock, 1, now);
	auto* application = dynamic_cast<VQzDatabase_application_impl*>(ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr);
	IRemoteStructureSession* session = application ? application->GetRemoteSession() : nullptr;
	if (!session)
		return;
	if (int16_t error = session->NotifyResourcesFolderChanged(now); error != 0)
		(void)ThrowLanguageError(GetCommandContext(ioBlock), kFailedOperationText, error);
}

// "_Qz Get Qz App localized string": an XLIFF key, or a list number and an item number.
void GetAppLocalizedString(CommandCallBlock& ioBlock)
{
	VString text;
	if (ioBlock.count >= 2 && IsNumericKind(GetParamKind(ioBlock, 1))) {
		if (VQzLocalizationManager* manager = GetApplicationLocalizationManager())
			(void)manager->GetListString(GetParamLong(ioBlock, 1), GetParamLong(ioBlock, 2), text);
	} else {
		VString key;
		(void)GetParamString(ioBlock, 1, key);
		(void)LocalizeXliffKey(key, text);
	}
	SetResultString(ioBlock, text);
}

const CommandRow kApplicationFileRows[] = {
	{ 1418, &ApplicationFilePath, kCommandPreemptive },
	{ 1301, &UpdaterLogPath, kCommandPreemptive },
	{ 1535, &GetDatabaseSettingsAsXML, 0 },
	{ 1421, &SetExternalSettings, 0 },
	{ 175, &ProgressMessagesSwitch, 0 },
	{ 181, &ProgressMessagesSwitch, 0 },
	{ 1052, &ResourceFolderNotifyChanged, 0 },
	{ 1578, &GetAppLocalizedString, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ApplicationFileCommands, kApplicationFileRows);
