#include "backup/run/VBackupModule.h"

#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupRun.h"
#include "backup/run/VBackupScheduler.h"

#include <memory>

namespace ulmo {

namespace {

struct BackupModule {
	std::unique_ptr<VBackupPref> fPref;
	std::unique_ptr<VBackupScheduler> fScheduler;
	VFilePath fStructurePath;
	VString fDataPath;
	sWORD fStatus = kBackupStatusUnknown;
	bool fRunning = false;
	BackupStringSource fStrings;
	IBackupTextStore* fTexts = nullptr;
};

BackupModule& Module()
{
	static BackupModule* sModule = new BackupModule; // used until exit
	return *sModule;
}

struct StatusText {
	sWORD fCode;
	sLONG fItem;
	const char* fDefault;
};
constexpr StatusText kStatusTexts[] = {
	{ 0, 112, "The last backup was successful." },
	{ kBackupStatusTriesExhausted, 127, "The backup failed too many times: the scheduler stopped." },
	{ 1404, 102, "" },
	{ kBackupStatusCannotLock, 103, "The backup can not lock the database." },
	{ kBackupStatusCancelled, 104, "Backup canceled by user." },
	{ kBackupStatusNoDestination, 105, "The destination folder can not be created." },
	{ kBackupStatusLogBackupFailed, 106, "Error during the backup of the log file." },
	{ kBackupStatusArchiveFailed, 107, "Error during Backup." },
	{ 1410, 108, "" },
	{ 1411, 109, "" },
	{ 1412, 110, "" },
	{ 1413, 111, "" },
};

} // namespace

VError SetUpBackupModule(const VFilePath& inStructurePath, const VString& inDataPath, bool inCreateDefaults, const VPreferences* inApplicationPreferences, const VFolder* inLogsFolder, const VString& inJournalName)
{
	bool create = inCreateDefaults && GetAutomaticBackupStrategyPref(inApplicationPreferences);
	OpenBackupJournal(inLogsFolder, inJournalName);
	SetUpBackupSettings(inStructurePath, inDataPath);
	const VError err = Module().fPref->Load(create);
	// What a backup killed before its end left in the destination goes at the next start.
	RemoveStaleBackupScratch(Module().fPref->GetSettings().GetDestinationFolder());
	return err;
}

void SetUpBackupSettings(const VFilePath& inStructurePath, const VString& inDataPath)
{
	BackupModule& module = Module();
	if (module.fPref && module.fScheduler && module.fStructurePath == inStructurePath && module.fDataPath == inDataPath)
		return;
	SetBackupScheduler(nullptr);
	module.fScheduler.reset();
	module.fPref = std::make_unique<VBackupPref>(inStructurePath, inDataPath);
	module.fScheduler = std::make_unique<VBackupScheduler>(&module.fPref->GetSettings());
	SetBackupScheduler(module.fScheduler.get());
	module.fStructurePath = inStructurePath;
	module.fDataPath = inDataPath;
}

void ReleaseBackupModule()
{
	BackupModule& module = Module();
	module.fPref.reset();
	CloseBackupJournal();
	SetBackupScheduler(nullptr);
	module.fScheduler.reset();
	module.fStructurePath = VFilePath();
	module.fDataPath.Clear();
}

VBackupPref* GetBackupPref()
{
	return Module().fPref.get();
}

sWORD GetBackupStatus()
{
	return Module().fStatus;
}

void SetBackupStatus(sWORD inStatus)
{
	Module().fStatus = inStatus;
}

void SetBackupStringSource(BackupStringSource inSource)
{
	Module().fStrings = std::move(inSource);
}

namespace {

VString StringOfList(sLONG inList, sLONG inItem, const char* inDefault)
{
	VString text;
	const BackupStringSource& source = Module().fStrings;
	if (!source || !source(inList, inItem, text) || text.IsEmpty())
		text = VString(inDefault);
	return text;
}

} // namespace

VString GetBackupString(sLONG inItem, const char* inDefault)
{
	return StringOfList(3100, inItem, inDefault);
}

VString GetBackupString3039(sLONG inItem, const char* inDefault)
{
	return StringOfList(3039, inItem, inDefault);
}

void GetBackupStatusText(VString& outText)
{
	outText.Clear();
	for (const StatusText& entry : kStatusTexts)
		if (entry.fCode == GetBackupStatus())
			outText = GetBackupString(entry.fItem, entry.fDefault);
}

void SetBackupTextStore(IBackupTextStore* inStore)
{
	Module().fTexts = inStore;
}

IBackupTextStore* GetBackupTextStore()
{
	return Module().fTexts;
}

bool IsBackupRunning()
{
	return Module().fRunning;
}

void SetBackupRunning(bool inRunning)
{
	Module().fRunning = inRunning;
}

} // namespace ulmo
