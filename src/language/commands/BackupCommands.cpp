// The backup and journal commands: a backup (887), backup information (888), restore
// information (889), the journal's export (1352), and the two journal commands this program
// does not offer (927, 1312). The restore (918) runs its dialog: the forms' commands.

#include "backup/run/BackupServerRequests.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPeriodicCheck.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupRun.h"
#include "backup/run/VBackupScheduler.h"
#include "backup/run/VJournalExport.h"
#include "backup/run/VRestoreInfo.h"
#include "database/application/ServerRequests.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/BackupProcess.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/FileParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/formats/DateTimeText.h"
#include "runtime/tasks/VQzTask.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VStream.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"

using namespace ulmo;

namespace {

// The backup settings of the command's database, loaded on first use when the module was not
// set up for it; null without a database.
VBackupPref* BackupSettingsOf(CommandCallBlock& ioBlock, bool* outLoaded = nullptr)
{
	if (outLoaded)
		*outLoaded = false;
	if (VBackupPref* pref = GetBackupPref())
		return pref;
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	if (!base)
		return nullptr;
	SetUpBackupSettings(VFilePath(VString(base->GetStructurePath().c_str())), VString(base->GetDataPath().c_str()));
	// The module's texts in the host database's language.
	SetBackupStringSource([](sLONG inList, sLONG inItem, VString& outText) {
		VQzDatabase* host = VQzDatabase::GetHostDatabase();
		return host && host->GetLocalizedString(inList, inItem, outText);
	});
	VBackupPref* pref = GetBackupPref();
	// A client's settings are the server's.
	if (pref && database->IsApplicationRemote())
		pref->SetServer(&GetClientBackupServer());
	if (pref && pref->Load(false) != VE_OK)
		pref->ResetToDefaultsWithIncludes();
	if (outLoaded)
		*outLoaded = pref != nullptr;
	return pref;
}

bool IsRemoteCommand(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	return database && database->IsApplicationRemote();
}

// A request of the code sent on the process's server connection, its reply once answered
// without error; null otherwise.
VStream* AskServer(CommandCallBlock& ioBlock, int32_t inCode, VRefPtr<VQzRequest>& outRequest)
{
	outRequest = VRefPtr<VQzRequest>(MakeServerRequest(GetCommandContext(ioBlock), inCode), false);
	if (!outRequest || !outRequest->GetOutputStream())
		return nullptr;
	outRequest->Send();
	return outRequest->GetErrorCode() == 0 ? outRequest->GetReplyStream() : nullptr;
}

// A moment as the language's date (day, month, year) and time of day; 0 and 0 for none.
void SetDateAndTime(CommandCallBlock& ioBlock, const VTime& inTime)
{
	DateFields date;
	int32_t seconds = 0;
	if (!inTime.IsNull()) {
		sWORD hour, minute, second, millisecond;
		inTime.GetLocalTime(date.fYear, date.fMonth, date.fDay, hour, minute, second, millisecond);
		seconds = hour * 3600 + minute * 60 + second;
	}
	SetParamDate(ioBlock, 2, date);
	SetParamTime(ioBlock, 3, seconds);
}

// 887: a backup of the command's database now, in the calling process, tried again as the
// settings say; success when its status is 0. While a backup runs, nothing is started: the
// status becomes unknown (-1) and success false.
void BackupStart(CommandCallBlock& ioBlock)
{
	if (IsRemoteCommand(ioBlock)) {
		// The server backs its database up and answers the status.
		VRefPtr<VQzRequest> request;
		VStream* reply = AskServer(ioBlock, kBackupRequestNow, request);
		sWORD status = kBackupStatusUnknown;
		if (reply && reply->GetWord(status) != VE_OK)
			status = kBackupStatusUnknown;
		SetBackupStatus(status);
		SetSuccessFlag(ioBlock, status == 0 ? 1 : 0);
		return;
	}
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	VBackupScheduler* scheduler = BackupSettingsOf(ioBlock) ? GetBackupScheduler() : nullptr;
	const sLONG running = GetBackupProcessNumber();
	if (IsBackupRunning() || (running != 0 && VRefPtr<VQzTask>(FindProcessByNumber(running), false)) || !base || !scheduler) {
		SetBackupStatus(kBackupStatusUnknown);
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	// The calling process is the backup process meanwhile: the periodic check starts no other.
	VQzTask* process = GetCurrentCooperativeProcess();
	SetBackupProcessNumber(process ? process->GetNumber() : 0);
	VLanguageBackupHost host(GetCommandContext(ioBlock), database);
	scheduler->SetBackupPending(true);
	RunScheduledBackup(base, &host);
	scheduler->SetBackupPending(false);
	SetBackupProcessNumber(0);
	SetSuccessFlag(ioBlock, GetBackupStatus() == 0 ? 1 : 0);
}

// The selector of an information command, which acts only with its three parameters.
bool ReadSelector(CommandCallBlock& ioBlock, int32_t& outSelector)
{
	if (ioBlock.count != 3)
		return false;
	outSelector = GetParamLong(ioBlock, 1);
	return !HasPendingLanguageError(ioBlock);
}

// 888: by selector, 0 the last backup's date and time, 2 the status code and its text, 4 the
// next scheduled backup; only with its three parameters.
void BackupInfoGet(CommandCallBlock& ioBlock)
{
	bool loaded = false;
	VBackupPref* pref = BackupSettingsOf(ioBlock, &loaded);
	// A client's copy of the server's settings, status included, is read afresh.
	if (pref && !loaded && IsRemoteCommand(ioBlock) && pref->Load(false) != VE_OK) {
		// The copy as last read stands.
	}
	int32_t selector = 0;
	if (!ReadSelector(ioBlock, selector))
		return;
	switch (selector) {
		case 0: {
			const bool made = pref && pref->GetSettings().GetCurrentBackupSet() > 0;
			SetDateAndTime(ioBlock, made ? pref->GetSettings().GetLastBackupTime() : VTime());
			break;
		}
		case 2: {
			VString text;
			GetBackupStatusText(text);
			SetParamLong(ioBlock, 2, GetBackupStatus());
			SetParamString(ioBlock, 3, text);
			break;
		}
		case 4:
			if (VBackupScheduler* scheduler = GetBackupScheduler()) {
				VTime next;
				scheduler->GetNextBackupTime(next);
				SetDateAndTime(ioBlock, next);
			}
			break;
		default:
			break;
	}
}

// 889: 0 the last restore's date and time, 2 the code 0 and an empty text.
void RestoreInfoGet(CommandCallBlock& ioBlock)
{
	if (IsRemoteCommand(ioBlock)) {
		VRefPtr<VQzRequest> request;
		VTime time;
		if (VStream* reply = AskServer(ioBlock, kBackupRequestLastRestore, request); reply && time.ReadFromStream(reply) == VE_OK)
			GetRestoreInfo().SetTime(time);
	}
	int32_t selector = 0;
	if (!ReadSelector(ioBlock, selector))
		return;
	if (selector == 0) {
		SetDateAndTime(ioBlock, GetRestoreInfo().GetTime());
	} else if (selector == 2) {
		SetParamLong(ioBlock, 2, 0);
		SetParamString(ioBlock, 3, VString());
	}
}

// 927 and 1312: not in this program.
void JournalCommandNotAvailable(CommandCallBlock& ioBlock)
{
	SetLanguageErrorCode(GetCommandContext(ioBlock), kErrorCommandKeptForItsError);
	SetSuccessFlag(ioBlock, 0);
}

// 1352 (folder; first number; journal; second number): the journal, the database's own when
// none is named, exported as "JournalExport.txt" in the folder, from the operation the first
// number gives (0: all). The second number (1 when absent or 0) chooses the export's form: the
// semicolon text is form 1, the only one.
void JournalExport(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VRefPtr<VFolder> folder;
	if (!GetParamFolder(ioBlock, 1, false, folder) || !folder) {
		context->SetDocument(VString());
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	int32_t next = 2;
	int32_t first = 0;
	if (ioBlock.count >= 2 && IsNumericKind(GetParamKind(ioBlock, 2))) {
		first = GetParamLong(ioBlock, 2);
		next = 3;
	}
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	CDBQzDatabase* base = database ? database->GetEngineDatabase() : nullptr;
	std::string journal;
	int32_t formParameter = next;
	if (ioBlock.count >= next && IsTextKind(GetParamKind(ioBlock, next))) {
		VRefPtr<VFile> file;
		if (!GetParamFileByDialog(ioBlock, next, VString("com.qz.qz.journalFile"), true, file, false) || !file) {
			SetSuccessFlag(ioBlock, 0);
			return;
		}
		journal = file->GetPath().GetNativePath();
		formParameter = next + 1;
	} else if (base && base->IsJournalOn()) {
		journal = base->GetJournalPath();
	}
	context->SetDocument(VString(journal.c_str()));
	int32_t form = 0;
	if (ioBlock.count >= formParameter && IsNumericKind(GetParamKind(ioBlock, formParameter)))
		form = GetParamLong(ioBlock, formParameter);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (form == 0)
		form = 1;
	bool done = false;
	if (!journal.empty() && form == 1 && first >= 0) {
		const std::string destination = folder->GetPath().GetNativePath() + "JournalExport.txt";
		done = ExportJournal(journal, destination, base, uLONG8(first), nullptr) == VE_OK;
	}
	SetSuccessFlag(ioBlock, done ? 1 : 0);
}

const CommandRow kBackupRows[] = {
	{ 887, &BackupStart, 0 },
	{ 888, &BackupInfoGet, 0 },
	{ 889, &RestoreInfoGet, 0 },
	{ 927, &JournalCommandNotAvailable, kCommandPreemptive },
	{ 1312, &JournalCommandNotAvailable, kCommandPreemptive },
	{ 1352, &JournalExport, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(BackupCommands, kBackupRows);
