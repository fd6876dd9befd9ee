/*
 * Holds the backup area's state for the process: settings, scheduler, status, running flag, text
 * sources and the application preferences. SetUpBackupModule opens the journal, makes the settings
 * and the scheduler that points into them, then loads the settings; the release functions drop
 * these again. The status, the running flag and the registered sources are set separately and
 * outlive a release. The rest looks up the last archive and keeps the list of completed backups in
 * the application preferences, under their lock.
 */
#include "backup/run/VBackupModule.h"

#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupRun.h"
#include "backup/run/VBackupScheduler.h"

#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"
#include "platform/markup/VXmlPrefsFile.h"

#include <atomic>
#include <filesystem>
#include <memory>

namespace ulmo {

namespace {

struct BackupModule {
	std::unique_ptr<VBackupPref> fPref;
	std::unique_ptr<VBackupScheduler> fScheduler;
	VFilePath fStructurePath;
	VString fDataPath;
	// Read and written by the server's request handlers too, on their own threads.
	std::atomic<sWORD> fStatus{ kBackupStatusUnknown };
	std::atomic<bool> fRunning{ false };
	BackupStringSource fStrings;
	// Not owned: whoever registers the store must keep it alive until another one, or null, is
	// set.
	IBackupTextStore* fTexts = nullptr;
	VRefPtr<VPreferences> fApplicationPreferences;
};

// The object is never deleted, so code that runs during exit can still reach it. Its settings and
// scheduler therefore go away through the release functions or a new set-up, not at exit.
BackupModule& Module()
{
	static BackupModule* sModule = new BackupModule; // used until exit
	return *sModule;
}

// Ties a status code to an item of string list 3100 and to the text used when that list gives
// none.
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
	// Defaults are created when both the caller and the preference allow it; the preference is not
	// read when the caller says no.
	bool create = inCreateDefaults && GetAutomaticBackupStrategyPref(inApplicationPreferences);
	OpenBackupJournal(inLogsFolder, inJournalName);
	// Must come before the load: it makes sure that fPref exists, which the lines below use
	// without a test.
	SetUpBackupSettings(inStructurePath, inDataPath);
	// The error is kept, not returned at once, so that the scratch clean-up runs after a failed
	// load too.
	const VError err = Module().fPref->Load(create);
	// What a backup killed before its end left in the destination goes at the next start.
	RemoveStaleBackupScratch(Module().fPref->GetSettings().GetDestinationFolder());
	return err;
}

void SetUpBackupSettings(const VFilePath& inStructurePath, const VString& inDataPath)
{
	BackupModule& module = Module();
	// The same paths again keep the current objects, so pointers to the settings and scheduler
	// stay valid and loaded values are not lost. Other paths replace both.
	if (module.fPref && module.fScheduler && module.fStructurePath == inStructurePath && module.fDataPath == inDataPath)
		return;
	// The scheduler is unregistered, then destroyed, before the settings it points to are
	// replaced.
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

// Does the work of ReleaseBackupModule but leaves the backup journal open.
void ReleaseBackupSettings()
{
	BackupModule& module = Module();
	module.fPref.reset();
	SetBackupScheduler(nullptr);
	module.fScheduler.reset();
	module.fStructurePath = VFilePath();
	module.fDataPath.Clear();
}

// Null before a set-up and after a release. The module keeps ownership, so the pointer ends with
// the next release or a set-up for other paths.
VBackupPref* GetBackupPref()
{
	return Module().fPref.get();
}

// For a structure file in /db/Project the result is /db/Project/Preferences/Backup/Backup.xml. The
// path is only composed; nothing is created or checked on disk.
void GetBackupSettingsFilePath(const VFilePath& inStructurePath, VFilePath& outPath)
{
	inStructurePath.GetParent(outPath);
	outPath.ToSubFolder(VString("Preferences")).ToSubFolder(VString("Backup")).ToSubFile(VString("Backup.xml"));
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
	// A missing source, an item it does not find and an empty text all lead to the default.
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
	// A status that has no entry in the table leaves the text empty.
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

void SetBackupApplicationPreferences(VPreferences* inPreferences)
{
	Module().fApplicationPreferences = VRefPtr<VPreferences>(inPreferences);
}

// Asks the text store first, then looks the data file up in the settings file whose path that same
// store gives. VE_OK does not promise a path: when the settings file is readable but does not list
// this data file, ioPath comes back empty.
VError FindLastBackupPath(VString& ioPath)
{
	IBackupTextStore* texts = GetBackupTextStore();
	if (texts && texts->GetBackupText(EBackupText::kLastBackupPath, ioPath) && !ioPath.IsEmpty())
		return VE_OK;
	ioPath.Clear();
	VString settingsPath;
	if (!texts || !texts->GetBackupText(EBackupText::kSettingsPath, settingsPath) || settingsPath.IsEmpty())
		return vThrowError(VE_STREAM_CANNOT_FIND_SOURCE);
	VRefPtr<VFile> file(new VFile(settingsPath), false);
	VXmlPrefsFile prefs(file.Get(), VBackupPref::kNamespace);
	std::vector<VString> names;
	std::vector<VString> archives;
	if (!file->Exists() || !prefs.Load(false) || !prefs.GetStringArray(VString("/PreferencesQz/Backup/DataBase/DatabaseName"), &names)
		|| !prefs.GetStringArray(VString("/PreferencesQz/Backup/DataBase/LastBackupPath"), &archives) || names.size() != archives.size())
		return vThrowError(VE_STREAM_CANNOT_FIND_SOURCE);
	// The two arrays are parallel, which is why unequal sizes were refused above. With the names A
	// and B and the data path B, the match at index 1 takes the second archive.
	for (size_t i = 0; i < names.size(); ++i)
		if (names[i] == Module().fDataPath) {
			ioPath = archives[i];
			break;
		}
	return VE_OK;
}

namespace {

constexpr const char* kCompletionsPath = "internal_prefs_qz/backup";
const VValueBag::StKey kCompletion("completion");
const VValueBag::StKey kArchiveAttribute("backup_path");
const VValueBag::StKey kStructureAttribute("structure_path");
const VValueBag::StKey kDataAttribute("data_path");

// Two paths of one file: the same once made absolute and normal (links resolved where the
// file is there).
bool SameFilePath(const VString& inA, const VString& inB)
{
	namespace fs = std::filesystem;
	// weakly_canonical resolves the part of the path that exists and normalizes the rest, so a
	// file that is gone can still be compared. If that fails, the path is normalized as text:
	// /a/./b/../c becomes /a/c.
	auto normal = [](const VString& inPath) {
		std::error_code ec;
		fs::path path = fs::weakly_canonical(fs::absolute(fs::path(inPath.ToUTF8()), ec), ec);
		return ec ? fs::path(inPath.ToUTF8()).lexically_normal() : path;
	};
	return normal(inA) == normal(inB);
}

// The bag returned belongs to the preferences, so callers hold the preferences' lock while they
// use it. Without inCreate, a missing path gives null and the preferences are not altered.
VValueBag* CompletionsBag(VPreferences& inPreferences, bool inCreate)
{
	VValueBag* root = inPreferences.GetBag();
	if (!root)
		return nullptr;
	VValueBag::StKeyPath path;
	VValueBag::GetKeysFromUTF8PathNoCopy(kCompletionsPath, path);
	return inCreate ? root->GetElementByPathAndCreateIfDontExists(path) : root->GetUniqueElementByPath(path);
}

} // namespace

// Adds a record for the finished backup, then trims the records of the same structure and data
// pair to the number of sets the settings keep. Without application preferences nothing is
// recorded, and that is not an error.
VError RecordBackupCompletion(const VString& inArchivePath, const VString& inStructurePath, const VString& inDataPath)
{
	VPreferences* preferences = Module().fApplicationPreferences.Get();
	if (!preferences)
		return VE_OK;
	StLocker<VCriticalSection> lock(preferences->GetLock());
	VValueBag* completions = CompletionsBag(*preferences, true);
	if (!completions)
		return VE_OK;
	VValueBag* record = completions->AddNewElement(kCompletion);
	record->SetString(kArchiveAttribute, inArchivePath);
	record->SetString(kStructureAttribute, inStructurePath);
	record->SetString(kDataAttribute, inDataPath);
	// Marked ahead of the early returns below, so the new record counts as a change even when
	// nothing is trimmed.
	preferences->SetChanged(true);

	const VBackupPref* pref = GetBackupPref();
	// Without an enabled, positive set number there is no limit and the records accumulate.
	if (!pref || !pref->GetSettings().GetSetNumberEnabled() || pref->GetSettings().GetSetNumber() <= 0)
		return VE_OK;
	const VIndex kept = pref->GetSettings().GetSetNumber();
	const VIndex count = completions->GetElementsCount(kCompletion);
	// A shortcut: if all records together are within the limit, those of this database are too,
	// and no paths need comparing.
	if (count <= kept)
		return VE_OK;
	std::vector<VIndex> ours;
	// Positions start at 1. Records of other databases are passed over, so they neither count
	// toward the limit nor get removed.
	for (VIndex i = 1; i <= count; ++i) {
		const VValueBag* each = completions->GetNthElement(kCompletion, i);
		VString structure;
		VString data;
		if (each && each->GetString(kStructureAttribute, structure) && each->GetString(kDataAttribute, data) && SameFilePath(structure, inStructurePath) && SameFilePath(data, inDataPath))
			ours.push_back(i);
	}
	// With 3 kept and ours at positions 1, 4, 5, 7 and 9, two are in excess: k runs 1, then 0,
	// which removes position 4 and then position 1.
	if (VIndex(ours.size()) <= kept)
		return VE_OK;
	// The oldest go; from the back so that the positions before stay valid.
	for (size_t k = ours.size() - size_t(kept); k-- > 0;)
		(void)completions->RemoveNthElement(kCompletion, ours[k]);
	return VE_OK;
}

// The three lists stay parallel: a record that lacks an attribute adds an empty string, so an
// index means the same record in all of them.
void ListBackupCompletions(std::vector<VString>& outArchivePaths, std::vector<VString>& outStructurePaths, std::vector<VString>& outDataPaths)
{
	outArchivePaths.clear();
	outStructurePaths.clear();
	outDataPaths.clear();
	VPreferences* preferences = Module().fApplicationPreferences.Get();
	if (!preferences)
		return;
	StLocker<VCriticalSection> lock(preferences->GetLock());
	const VValueBag* completions = CompletionsBag(*preferences, false);
	const VIndex count = completions ? completions->GetElementsCount(kCompletion) : 0;
	for (VIndex i = 1; i <= count; ++i) {
		const VValueBag* each = completions->GetNthElement(kCompletion, i);
		VString text;
		outArchivePaths.push_back(each->GetString(kArchiveAttribute, text) ? text : VString());
		outStructurePaths.push_back(each->GetString(kStructureAttribute, text) ? text : VString());
		outDataPaths.push_back(each->GetString(kDataAttribute, text) ? text : VString());
	}
}

} // namespace ulmo
