#include "database/opening/VApplicationOpening.h"

#include "backup/run/JournalFileSettings.h"
#include "backup/run/VBackupJournal.h"
#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "backup/run/VRestoreRun.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/DatabaseFiles.h"
#include "database/opening/MaintenanceLogNames.h"
#include "database/opening/OpeningDialogs.h"
#include "database/opening/OpeningStandIns.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VSettingsLevels.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VFolder.h"
#include "platform/base/VTime.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzJournal.h"
#include "resources/SpecialFolders.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/dialogs/CacheAlert.h"

#include <atomic>
#include <ctime>
#include <filesystem>
#include <functional>
#include <vector>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalElement = "journal_file";
constexpr const char* kJournalEnabled = "journal_file_enabled";

std::atomic<VDatabaseStartupParameters*> sScheduledReopen{ nullptr };
// Seconds since the epoch of the last journal integration or reset; 0 for none.
std::atomic<sLONG8> sLastJournalIntegration{ 0 };

std::string PathOf(const VFile* inFile)
{
	return inFile ? inFile->GetPath().GetNativePath() : std::string();
}

fs::path FolderOf(const VFile& inFile)
{
	std::error_code ec;
	return fs::weakly_canonical(fs::absolute(inFile.GetPath().GetNativePath(), ec).parent_path(), ec);
}

VRefPtr<VFile> FileAt(const std::string& inPath)
{
	return VRefPtr<VFile>(new VFile(VString(inPath.c_str())), false);
}

// Whether the path, made normal, stays inside the folder.
bool StaysInside(const fs::path& inFolder, const fs::path& inRelative)
{
	if (inRelative.empty() || inRelative.is_absolute())
		return false;
	for (const auto& step : inRelative.lexically_normal())
		if (step == "..")
			return false;
	(void)inFolder;
	return true;
}

void RefuseAlert(sLONG inList, sLONG inItem, VQzDatabase_application_impl& ioDatabase, const std::string& inNote)
{
	ShowAlertFromList(nullptr, inList, inItem);
	ioDatabase.AddOpeningNote(inNote);
}

// A data file of a later format than the engine accepts is not damaged: restoring a backup
// over it would lose its newer data. It is refused as the version check refuses it.
void RefuseNewerData(VQzDatabase_application_impl& ioDatabase)
{
	RefuseAlert(400, 21, ioDatabase, "data: made by a more recent version (alert 400/21)");
}

std::string TimeText(const char* inFormat)
{
	std::time_t now = std::time(nullptr);
	std::tm local{};
	localtime_r(&now, &local);
	char text[64];
	std::strftime(text, sizeof(text), inFormat, &local);
	return text;
}

// The backup journal of the application's "Logs" folder, made anew when the process's journal
// is another folder's (or none); null when the folder cannot be had.
VString BackupJournalName(VQzDatabase_application_impl& ioDatabase)
{
	VString name;
	if (!ioDatabase.GetLocalizedString(3100, 95, name) || name.IsEmpty())
		name = VString(kBackupJournalDefaultName);
	return name;
}

VBackupJournal* OpeningJournal(VQzDatabase_application_impl& ioDatabase)
{
	VRefPtr<VFolder> logs(RetainSpecialFolder(44, true, &ioDatabase), false);
	if (!logs)
		return nullptr;
	const VString name = BackupJournalName(ioDatabase);
	VFilePath base(logs->GetPath());
	base.ToSubFile(name);
	VBackupJournal* journal = GetBackupJournal();
	if (!journal || !journal->IsJournalOf(base)) {
		OpenBackupJournal(logs.Get(), name);
		journal = GetBackupJournal();
	}
	return journal;
}

// The backup's texts in the structure's resources of whichever database is the host when
// they are read or written: none once it closed.
class VHostBackupTexts : public IBackupTextStore {
public:
	bool GetBackupText(EBackupText inText, VString& outText) override
	{
		CPseudoResContainer* resources = HostResources();
		if (!resources)
			return false;
		return (inText == EBackupText::kSettingsPath ? GetBackupTextBXPP(*resources, outText) : GetBackupTextLBKP(*resources, outText)) == 0;
	}
	void SetBackupText(EBackupText inText, const VString& inValue) override
	{
		// A read-only structure keeps none.
		if (CPseudoResContainer* resources = HostResources())
			(void)(inText == EBackupText::kSettingsPath ? SetBackupTextBXPP(*resources, inValue) : SetBackupTextLBKP(*resources, inValue));
	}

private:
	static CPseudoResContainer* HostResources()
	{
		VQzDatabase* host = VQzDatabase::GetHostDatabase();
		return host ? host->GetResourceContainer() : nullptr;
	}
};

void InstallBackupTexts()
{
	static VHostBackupTexts sTexts;
	SetBackupTextStore(&sTexts);
}

// The backup module over the opened files of a local database, its scheduler started: the
// periodic check backs them up as their settings say.
void SetUpHostBackup(VQzDatabase_application_impl& ioDatabase)
{
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	if (!base || ioDatabase.IsApplicationRemote())
		return;
	InstallBackupTexts();
	VRefPtr<VFolder> logs(RetainSpecialFolder(44, true, &ioDatabase), false);
	if (SetUpBackupModule(VFilePath(VString(base->GetStructurePath().c_str())), VString(base->GetDataPath().c_str()), false, nullptr, logs.Get(), BackupJournalName(ioDatabase)) != VE_OK) {
		// Unreadable settings: their defaults stand, as the loader leaves them.
	}
	if (VBackupScheduler* scheduler = GetBackupScheduler())
		scheduler->Start();
}

bool IsDefaultDataFile(const VQzDatabase_application_impl& inDatabase, const VFile& inFile)
{
	const VFile* structure = inDatabase.GetStructureFile();
	if (!structure)
		return false;
	std::error_code ec;
	const fs::path expected = fs::weakly_canonical(fs::absolute(GetDefaultDataFilePath(structure->GetPath()).GetNativePath(), ec), ec);
	return fs::weakly_canonical(fs::absolute(inFile.GetPath().GetNativePath(), ec), ec) == expected;
}

bool JournalEnabledInStructure(CDBQzDatabase* inBase)
{
	VRefPtr<VValueBag> properties(inBase ? inBase->RetainExtraProperties() : nullptr, false);
	const VValueBag* journal = properties ? properties->GetUniqueElement(kJournalElement) : nullptr;
	return journal && journal->GetBoolOrDefault(kJournalEnabled, false);
}

// The data file to open and whether it is to be made: the parameters' file, else the path
// stored with the structure, else the file of the structure's name beside it.
VRefPtr<VFile> ResolveDataFile(VQzDatabase_application_impl& ioDatabase, bool* outCreate)
{
	*outCreate = false;
	VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	if (parameters && parameters->GetDataFile()) {
		// A file asked to be made that exists already is opened: nothing replaces a data file.
		*outCreate = !parameters->GetDataFile()->Exists();
		return VRefPtr<VFile>(parameters->GetDataFile());
	}
	const VFile* structure = ioDatabase.GetStructureFile();
	if (!structure)
		return VRefPtr<VFile>();
	VString stored;
	if (GetHostDataFilePath(ioDatabase.GetEngineDatabase(), stored) == VE_OK && !stored.IsEmpty()) {
		// Read in every notation structures store (colons, backslashes, relative, full), as the
		// start-up location reads it.
		VFilePath folder(structure->GetPath());
		VFilePath path = FileFromTypedPath(folder.ToFolder(), stored);
		std::error_code ec;
		if (path.IsFile() && fs::exists(path.GetNativePath(), ec))
			return FileAt(path.GetNativePath());
		ioDatabase.AddOpeningNote("data: stored path \"" + stored.ToUTF8() + "\" not used");
	}
	VString name;
	structure->GetNameWithoutExtension(name);
	VRefPtr<VFile> beside = FileAt((FolderOf(*structure) / (name.ToUTF8() + ".QzD")).string());
	*outCreate = !beside->Exists();
	return beside;
}

bool CheckPrimaryKeys(VQzDatabase_application_impl& ioDatabase)
{
	if (ioDatabase.IsApplicationRemote())
		return true;
	VPrimaryKeyCheck check = RunPrimaryKeyCheck();
	if (check.fTablesWithProblems == 0)
		return true;
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	VRefPtr<VValueBag> properties(base ? base->RetainDataExtraProperties() : nullptr, false);
	const VValueBag* journal = properties ? properties->GetUniqueElement(kJournalElement) : nullptr;
	if (check.fTablesInError > 0 && journal && journal->GetBoolOrDefault(kJournalEnabled, false)) {
		ShowPlainAlert(VString(":xliff:PrimaryKeyErrorsFoundAndQuitMsg"));
		return false;
	}
	return AskYesNo(VString(":xliff:PotentialPrimaryKeyIssuesFound"), VString(":xliff:ContinueButtonTitle"));
}

// Records the journal with the data file: enabled, its path relative to the data file's
// folder when it lies there, and the data file it belongs to.
VError RecordJournal(CDBQzDatabase* inBase, const std::string& inJournalPath, const VFile& inDataFile)
{
	VRefPtr<VValueBag> properties(inBase->RetainDataExtraProperties(), false);
	if (!properties)
		properties = VRefPtr<VValueBag>(new VValueBag, false);
	VRefPtr<VValueBag> journal(new VValueBag, false);
	journal->SetBool(kJournalEnabled, true);
	fs::path path(inJournalPath);
	std::string text = path.parent_path() == fs::path(PathOf(&inDataFile)).parent_path() ? "./" + path.filename().string() : inJournalPath;
	journal->SetString("filepath", VString(text.c_str()));
	journal->SetVUUID("datalink", inBase->GetDataUUID());
	properties->ReplaceElement(kJournalElement, journal.Get());
	return inBase->SetDataExtraProperties(properties.Get());
}

// The data file at inDataPath replaced by the one of the archive, extracted into
// "rollback.tmp" beside it: the damaged file (with its log) kept as inNewName or deleted, and
// put back when the new one cannot take its place.
VError RestoreDataFileFromArchive(const VString& inArchive, const std::string& inDataPath, const std::string& inNewName, bool inKeep)
{
	const fs::path data(inDataPath);
	const fs::path work = data.parent_path() / "rollback.tmp";
	std::error_code ec;
	fs::remove_all(work, ec);
	VString structure;
	VString restored;
	VError err = RestoreArchive(inArchive, VString((work.string() + "/").c_str()), structure, restored);
	if (err == VE_OK && restored.IsEmpty())
		err = VE_FILE_NOT_FOUND;
	if (err == VE_OK) {
		const fs::path kept = data.parent_path() / inNewName;
		std::vector<std::pair<fs::path, fs::path>> moved;
		for (const char* suffix : { "", "-wal", "-shm" }) {
			const fs::path from(inDataPath + suffix);
			if (!fs::exists(from, ec))
				continue;
			// A log left beside the restored file would be replayed into it: it goes too.
			const fs::path to(kept.string() + suffix);
			fs::rename(from, to, ec);
			if (ec) {
				err = VE_DBQZ_CANNOT_OPEN_FILE;
				break;
			}
			moved.emplace_back(from, to);
		}
		if (err == VE_OK) {
			fs::rename(fs::path(restored.ToUTF8()), data, ec);
			if (ec)
				err = VE_DBQZ_CANNOT_OPEN_FILE;
		}
		if (err != VE_OK) {
			for (const auto& [from, to] : moved)
				fs::rename(to, from, ec);
		} else if (!inKeep) {
			for (const auto& entry : moved)
				fs::remove(entry.second, ec);
		}
	}
	fs::remove_all(work, ec);
	return err;
}

// The user is asked unless the backup settings restore without asking; no one to ask is a
// refusal.
bool AskManualRestore(const VBackupPref* inSettings, const std::string& inNewName, bool& outKeep)
{
	outKeep = true;
	if (inSettings && inSettings->GetSettings().GetAutomaticRestore())
		return true;
	IOpeningDialogs& dialogs = OpeningDialogsSlot().Get();
	return dialogs.CanAsk() && dialogs.AskManualRestore(VString(inNewName.c_str()), outKeep);
}

// Restore mode: the data file replaced by the one of its last backup, then opened and its
// journal's later operations integrated; without a backup, or when it is refused or fails, the
// opening goes on in the maintenance centre. Each outcome is written in the backup journal.
sWORD RestoreAndIntegrate(VQzDatabase_application_impl& ioDatabase, const VFile& inDataFile)
{
	const std::string dataPath = PathOf(&inDataFile);
	const fs::path data(dataPath);
	InstallBackupTexts();
	VString archive;
	VBackupPref* settings = nullptr;
	if (CDBQzDatabase* base = ioDatabase.GetEngineDatabase()) {
		SetUpBackupSettings(VFilePath(VString(base->GetStructurePath().c_str())), VString(dataPath.c_str()));
		if ((settings = GetBackupPref()) != nullptr) {
			(void)settings->Load(false);
			archive = settings->GetSettings().GetLastBackupPath();
		}
	}
	VBackupJournal* journal = OpeningJournal(ioDatabase);
	const VTime start = VTime::Now();
	std::error_code ec;
	if (archive.IsEmpty()) {
		if (journal)
			journal->LogAutomaticRestore(VString(), start, VTime::Now(), VString(("backup not available for " + dataPath).c_str()));
		ioDatabase.AddOpeningNote("restore: backup not available");
		return kOpenStatusMaintenance;
	}
	if (!fs::exists(archive.ToUTF8(), ec)) {
		if (journal)
			journal->LogAutomaticRestore(archive, start, VTime::Now(), VE_FILE_NOT_FOUND);
		ioDatabase.AddOpeningNote("restore: the last backup " + archive.ToUTF8() + " is gone");
		return kOpenStatusMaintenance;
	}
	const std::string newName = data.stem().string() + TimeText(" %Y-%m-%d %Hh%Mm%S.") + data.extension().string().substr(data.has_extension() ? 1 : 0);
	bool keep = true;
	if (!AskManualRestore(settings, newName, keep)) {
		if (journal)
			journal->LogAutomaticRestore(archive, start, VTime::Now(), VString("disabled by settings/user request"));
		ioDatabase.AddOpeningNote("restore: refused");
		return kOpenStatusMaintenance;
	}
	const VError err = RestoreDataFileFromArchive(archive, dataPath, newName, keep);
	if (journal)
		journal->LogAutomaticRestore(archive, start, VTime::Now(), err);
	if (err != VE_OK) {
		ioDatabase.AddOpeningNote("restore: failed (error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
		return kOpenStatusMaintenance;
	}
	ioDatabase.AddOpeningNote("restore: " + archive.ToUTF8() + (keep ? ", the damaged file kept as " + newName : ", the damaged file deleted"));
	VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	const bool plain = !OpeningDialogsSlot().Get().IsAltKeyHeld();
	if (OpenDataFileWithEngine(ioDatabase, inDataFile, plain, parameters && parameters->GetAllowNewerData()) != 0)
		return kOpenStatusMaintenance;
	if (!CheckPrimaryKeys(ioDatabase))
		return kOpenStatusCancelled;
	return CheckJournal(ioDatabase, inDataFile) == kOpenStatusOpened ? sWORD(kOpenStatusOpened) : sWORD(kOpenStatusMaintenance);
}

void RememberDataFile(VQzDatabase_application_impl& ioDatabase, const VFile& inDataFile)
{
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	const VFile* structure = ioDatabase.GetStructureFile();
	if (!base || !structure || IsDefaultDataFile(ioDatabase, inDataFile) || !ioDatabase.IsStructureWritable())
		return;
	// Relative only inside the structure's folder, so that a moved package still finds it.
	std::error_code ec;
	fs::path data = fs::weakly_canonical(fs::absolute(PathOf(&inDataFile), ec), ec);
	fs::path relative = data.lexically_relative(FolderOf(*structure));
	std::string text = StaysInside(FolderOf(*structure), relative) ? "./" + relative.generic_string() : data.string();
	(void)SetDataFilePath(base, VString(text.c_str()));
}

void ScheduleCopy(VQzDatabase_application_impl& ioDatabase, const std::function<void(VDatabaseStartupParameters&)>& inChange, const std::string& inNote)
{
	VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	VRefPtr<VDatabaseStartupParameters> copy(parameters ? parameters->CopyForReopen() : nullptr, false);
	if (!copy)
		return;
	inChange(*copy);
	ScheduleReopen(copy.Get());
	ioDatabase.AddOpeningNote(inNote);
}

} // namespace

uLONG ComputeDataOpenFlags(const VDatabaseStartupParameters& inParameters, bool inPlain)
{
	uLONG flags = 0x12;
	if (!inPlain)
		flags |= 0x8;
	if (inParameters.GetAllowNewerData())
		flags |= 0x800;
	if (inParameters.GetDataConversionMode() == 2)
		flags |= 0x20;
	return flags;
}

std::string ResolveJournalPath(const std::string& inFilePath, const VFile& inDataFile)
{
	if (inFilePath.empty())
		return std::string();
	if (inFilePath[0] != '.')
		return fs::path(inFilePath).is_absolute() ? inFilePath : std::string();
	fs::path relative(inFilePath);
	if (!StaysInside(FolderOf(inDataFile), relative))
		return std::string();
	return (FolderOf(inDataFile) / relative).lexically_normal().string();
}

void ScheduleReopen(VDatabaseStartupParameters* inParameters)
{
	VDatabaseStartupParameters* previous = sScheduledReopen.exchange(RetainRefCountable(inParameters));
	if (previous)
		previous->Release();
}

VDatabaseStartupParameters* TakeScheduledReopen()
{
	return sScheduledReopen.exchange(nullptr);
}

bool IsReopenScheduled()
{
	return sScheduledReopen.load() != nullptr;
}

namespace {

// The cache question: the user's answer ("CacheAlert"); headless the opening goes on with
// what was obtained.
bool AskSmallerCache(VQzDatabase_application_impl& ioDatabase, uLONG8 inWanted, uLONG8 inAvailable)
{
	const bool accepted = CacheAlertSlot().Get().ShowCacheAlert(inWanted, inAvailable);
	ioDatabase.AddOpeningNote("cache: " + std::to_string(inAvailable) + " MB obtained of " + std::to_string(inWanted) + " MB asked, " + (accepted ? "going on" : "refused"));
	return accepted;
}

} // namespace

bool CreateDataFileWithEngine(VQzDatabase_application_impl& ioDatabase, const VFile& inFile, const std::string& inJournalPath)
{
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	if (!base)
		return false;
	bool created = LoadDataUserSettings(ioDatabase, inFile, [&](uLONG8 inWanted, uLONG8 inAvailable) { return AskSmallerCache(ioDatabase, inWanted, inAvailable); });
	if (created) {
		VError err = base->CreateDataFile(PathOf(&inFile), 2, inJournalPath);
		created = (err == VE_OK);
		if (!created)
			ioDatabase.AddOpeningNote("data: cannot be made (error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	}
	ioDatabase.SetDataWritable(created);
	return created;
}

sLONG OpenDataFileWithEngine(VQzDatabase_application_impl& ioDatabase, const VFile& inFile, bool inPlain, bool inAllowNewer)
{
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	if (!base || !parameters)
		return 3;
	bool settingsLoaded = LoadDataUserSettings(ioDatabase, inFile, [&](uLONG8 inWanted, uLONG8 inAvailable) { return AskSmallerCache(ioDatabase, inWanted, inAvailable); });
	if (!settingsLoaded)
		return 3;
	uLONG flags = ComputeDataOpenFlags(*parameters, inPlain);
	if (inAllowNewer)
		flags |= CDBQzDatabase::kOpenDataAllowNextFormat;
	bool allowReadOnly = ioDatabase.GetSettingsLevels().GetBool("com.qz/database/data_storage", "allow_data_read_only", false);
	bool isDefault = IsDefaultDataFile(ioDatabase, inFile);
	// One engine connection reaches both files: under a read-only structure, which the opening
	// accepted already, the data file can only be read, and that is no reason to refuse it.
	bool structureReadOnly = !ioDatabase.IsStructureWritable();
	if (isDefault || structureReadOnly)
		allowReadOnly = true;
	std::string path = PathOf(&inFile);
	sLONG answer = -1;
	bool opened = false;
	if (!isDefault && !structureReadOnly) {
		VError err = base->OpenDataFile(path, flags, true);
		opened = (err == VE_OK);
		if (err == VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE) {
			RefuseAlert(169, 1, ioDatabase, "data: belongs to another structure (alert 169/1)");
			answer = 3;
		} else if (err == VE_DBQZ_DATA_DAMAGED) {
			ioDatabase.AddOpeningNote("data: damaged (error 1173)");
			answer = 1;
		} else if (err == VE_DBQZ_FORMAT_TOO_NEW) {
			RefuseNewerData(ioDatabase);
			answer = 3;
		}
	}
	if (!opened && answer < 0) {
		VError err = base->OpenDataFile(path, flags, false);
		opened = (err == VE_OK);
		if (opened && !allowReadOnly) {
			RefuseAlert(400, 18, ioDatabase, "data: read-only not allowed (alert 400/18)");
			answer = 3;
		} else if (!opened && err == VE_DBQZ_DATA_OF_ANOTHER_STRUCTURE) {
			RefuseAlert(169, 1, ioDatabase, "data: belongs to another structure (alert 169/1)");
			answer = 3;
		} else if (!opened && err == VE_DBQZ_FORMAT_TOO_NEW) {
			RefuseNewerData(ioDatabase);
			answer = 3;
		} else if (opened) {
			ioDatabase.AddOpeningNote(structureReadOnly ? "data: opened read-only with the read-only structure" : "data: opened read-only");
		}
	}
	ioDatabase.SetDataWritable(opened && !base->IsReadOnly());
	if (answer >= 0)
		return answer;
	return opened ? 0 : 1;
}

namespace {

// What the user chose without the data file's journal.
enum class EJournalAnswer { kOtherJournal, kGoOn, kNotAttached };

// The journal is not there or not the data file's: another journal file chosen (ioPath) to be
// attached, a new one to start at the next backup, or journaling off; with no one to ask, or
// any other answer, the data file works without its journal this time.
EJournalAnswer AskForJournal(VQzDatabase_application_impl& ioDatabase, CDBQzDatabase& ioBase, std::string& ioPath)
{
	IOpeningDialogs& dialogs = OpeningDialogsSlot().Get();
	VFilePath chosen;
	sLONG choice = 0;
	const bool accepted = dialogs.CanAsk() && dialogs.AskForJournal(VFilePath(VString(ioPath.c_str())), chosen, choice);
	if (accepted && choice == 1 && chosen.IsFile()) {
		ioPath = chosen.GetNativePath();
		return EJournalAnswer::kOtherJournal;
	}
	if (accepted && choice == 2 && chosen.IsFile()) {
		// The next backup starts the new journal.
		if (SetNextJournalPath(&ioBase, chosen.GetPath()) == VE_OK) {
			ioDatabase.AddOpeningNote("journal: " + chosen.GetNativePath() + " from the next backup");
			VString question;
			if (!ioDatabase.GetLocalizedString(3100, 131, question) || question.IsEmpty())
				question = VString("A backup is needed to start the new journal. Make one at the next scheduled check?");
			if (AskYesNo(VString(), question)) {
				SetUpBackupSettings(VFilePath(VString(ioBase.GetStructurePath().c_str())), VString(ioBase.GetDataPath().c_str()));
				if (VBackupScheduler* scheduler = GetBackupScheduler())
					scheduler->SetBackupPending(true);
			}
			return EJournalAnswer::kGoOn;
		}
	}
	if (!accepted && choice == 3) {
		(void)DisableJournal(&ioBase);
		ioDatabase.AddOpeningNote("journal: off, as asked");
		return EJournalAnswer::kGoOn;
	}
	ShowPlainAlert(VString(":xliff:WorkingWihtoutLogFile"));
	ioDatabase.AddOpeningNote("journal: not attached (" + fs::path(ioPath).filename().string() + ")");
	return EJournalAnswer::kNotAttached;
}

} // namespace

sWORD CheckJournal(VQzDatabase_application_impl& ioDatabase, const VFile& inDataFile)
{
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	if (!base)
		return kOpenStatusOpened;
	VRefPtr<VValueBag> properties(base->RetainDataExtraProperties(), false);
	const VValueBag* journal = properties ? properties->GetUniqueElement(kJournalElement) : nullptr;
	std::string stored = journal ? journal->GetStringOrDefault("filepath", VString()).ToUTF8() : std::string();
	bool enabled = journal && journal->GetBoolOrDefault(kJournalEnabled, false);
	std::string path = ResolveJournalPath(stored, inDataFile);
	if (!stored.empty() && path.empty())
		ioDatabase.AddOpeningNote("journal: path \"" + stored + "\" refused");
	bool expected = !path.empty() || (enabled && ioDatabase.IsDataWritable());
	if (!expected) {
		ioDatabase.AddOpeningNote("journal: none");
		return kOpenStatusOpened;
	}
	if (path.empty())
		path = DBQzJournal::DefaultPathFor(PathOf(&inDataFile));
	bool chosen = false;
	for (;;) {
		VError err = base->AttachJournal(path, base->GetDataUUID());
		if (err == VE_OK) {
			// A journal the user chose is the data file's from now on.
			if (chosen && RecordJournal(base, path, inDataFile) != VE_OK)
				ioDatabase.AddOpeningNote("journal: cannot be recorded with the data file");
			ioDatabase.AddOpeningNote("journal: attached " + fs::path(path).filename().string());
			return kOpenStatusOpened;
		}
		if (err == VE_DBQZ_JOURNAL_TO_INTEGRATE)
			return IntegrateOrResetJournal(ioDatabase, inDataFile, path) == VE_OK ? kOpenStatusOpened : kOpenStatusRestore;
		if (err == VE_DBQZ_JOURNAL_OF_ANOTHER_DATA)
			RefuseAlert(171, 11, ioDatabase, "journal: belongs to another data file (alert 171/11)");
		switch (AskForJournal(ioDatabase, *base, path)) {
			case EJournalAnswer::kOtherJournal:
				chosen = true;
				break;
			case EJournalAnswer::kGoOn:
				return kOpenStatusOpened;
			case EJournalAnswer::kNotAttached:
				return kOpenStatusJournalNotAttached;
		}
	}
}

namespace {

// Whether the journal's operations go into the data file: without asking when the backup
// settings say so (outAutomatic), else as the user answers; with no one to ask they do not.
// A cancelled question is VE_UNKNOWN_ERROR.
VError ChooseIntegration(VQzDatabase_application_impl& ioDatabase, CDBQzDatabase& inBase, bool& outIntegrate, bool& outAutomatic)
{
	outIntegrate = false;
	outAutomatic = false;
	InstallBackupTexts();
	SetUpBackupSettings(VFilePath(VString(inBase.GetStructurePath().c_str())), VString(inBase.GetDataPath().c_str()));
	if (VBackupPref* settings = GetBackupPref()) {
		(void)settings->Load(false);
		outAutomatic = settings->GetSettings().GetAutomaticLogIntegration();
	}
	if (outAutomatic) {
		outIntegrate = true;
		return VE_OK;
	}
	IOpeningDialogs& dialogs = OpeningDialogsSlot().Get();
	if (!dialogs.CanAsk()) {
		ioDatabase.AddOpeningNote("journal: integration not asked (no one to answer)");
		return VE_OK;
	}
	sLONG choice = 0;
	if (!dialogs.AskIntegration(choice)) {
		ioDatabase.AddOpeningNote("journal: integration question cancelled");
		return VE_UNKNOWN_ERROR;
	}
	outIntegrate = choice == 1;
	return VE_OK;
}

// The journal's operations replayed into the data file, each transaction whole, and the
// journal attached again; the backup journal gets the integration's entry.
VError IntegrateJournalOperations(VQzDatabase_application_impl& ioDatabase, CDBQzDatabase& ioBase, const std::string& inJournalPath, bool inAutomatic)
{
	const VTime start = VTime::Now();
	uLONG8 count = 0;
	VError err = ioBase.IntegrateJournal(inJournalPath, 0, &count);
	if (err == VE_OK)
		err = ioBase.AttachJournal(inJournalPath, ioBase.GetDataUUID());
	if (VBackupJournal* journal = OpeningJournal(ioDatabase)) {
		const VString data(ioBase.GetDataPath().c_str());
		const VString log(inJournalPath.c_str());
		(void)(inAutomatic ? journal->LogAutomaticLogIntegration(err, data, log, start, VTime::Now()) : journal->LogManualLogIntegration(err, data, log, start, VTime::Now()));
	}
	if (err == VE_OK)
		ioDatabase.AddOpeningNote("journal: " + std::to_string(count) + " operations integrated, attached " + fs::path(inJournalPath).filename().string());
	return err;
}

// The journal kept aside under its name and the time, and journaling goes on in a new one at
// its path.
VError ResetJournal(VQzDatabase_application_impl& ioDatabase, CDBQzDatabase& ioBase, const VFile& inDataFile, const std::string& inJournalPath)
{
	fs::path journal(inJournalPath);
	std::error_code ec;
	if (VBackupJournal* backupJournal = OpeningJournal(ioDatabase))
		backupJournal->LogNewLogFile(VTime::Now());
	const fs::path kept = journal.parent_path() / (journal.stem().string() + TimeText(" %Y-%m-%d %Hh%Mm%Ss") + journal.extension().string());
	VError err = VE_OK;
	// Nothing is renamed over an older journal kept the same second.
	if (!fs::exists(journal, ec) || fs::exists(kept, ec))
		err = VE_DBQZ_JOURNAL_NOT_FOUND;
	else {
		fs::rename(journal, kept, ec);
		if (ec)
			err = VE_DBQZ_CANNOT_OPEN_FILE;
	}
	// Journaling goes on in a new journal at the same path: a reset never stops it silently.
	if (err == VE_OK)
		err = DBQzJournal::Create(inJournalPath, ioBase.GetDataUUID());
	if (err == VE_OK)
		err = ioBase.AttachJournal(inJournalPath, ioBase.GetDataUUID());
	if (err == VE_OK)
		err = RecordJournal(&ioBase, inJournalPath, inDataFile);
	if (err == VE_OK)
		ioDatabase.AddOpeningNote("journal: kept as " + kept.filename().string() + ", new journal " + journal.filename().string());
	return err;
}

} // namespace

VError IntegrateOrResetJournal(VQzDatabase_application_impl& ioDatabase, const VFile& inDataFile, const std::string& inJournalPath)
{
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	VError err = base ? VE_OK : VE_DBQZ_INVALID_ARGUMENT;
	bool integrate = false;
	bool automatic = false;
	if (err == VE_OK)
		err = ChooseIntegration(ioDatabase, *base, integrate, automatic);
	if (err == VE_OK)
		err = integrate ? IntegrateJournalOperations(ioDatabase, *base, inJournalPath, automatic) : ResetJournal(ioDatabase, *base, inDataFile, inJournalPath);
	if (err == VE_DBQZ_JOURNAL_OF_ANOTHER_DATA) {
		RefuseAlert(171, 11, ioDatabase, "journal: belongs to another data file (alert 171/11)");
	} else if (err != VE_OK) {
		ShowPlainAlert(VString(":xliff:ErrorDuringIntegration"));
		ioDatabase.AddOpeningNote(std::string("journal: ") + (integrate ? "integration" : "reset") + " failed (error " + std::to_string(NATIVE_ERRCODE_FROM_VERROR(err)) + ")");
	}
	sLastJournalIntegration.store(sLONG8(std::time(nullptr)));
	return err;
}

ulmo::sLONG8 GetLastJournalIntegrationTime()
{
	return sLastJournalIntegration.load();
}

sWORD OpenDataFile(VQzDatabase_application_impl& ioDatabase)
{
	sLastJournalIntegration.store(0);
	VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	CDBQzDatabase* base = ioDatabase.GetEngineDatabase();
	if (!parameters || !base)
		return kOpenStatusCancelled;
	bool create = false;
	VRefPtr<VFile> file = ResolveDataFile(ioDatabase, &create);
	if (!file)
		return kOpenStatusCancelled;
	sWORD status = kOpenStatusCancelled;
	bool keep = false;
	if (create) {
		bool journal = false;
		switch (parameters->GetUseJournalFile()) {
			case kJournalYes:
				journal = true;
				break;
			case kJournalNo:
				break;
			default:
				if (!parameters->GetLegacySegments().empty())
					journal = false;
				else if (ioDatabase.GetSettingsLevels().GetBool("com.qz/general/new_databases", "automatic_backup_strategy", true) && parameters->GetCreateStructureFile())
					journal = true;
				else
					journal = JournalEnabledInStructure(base);
				break;
		}
		std::string journalPath = journal ? DBQzJournal::DefaultPathFor(PathOf(file.Get())) : std::string();
		if (!CreateDataFileWithEngine(ioDatabase, *file, journalPath))
			return kOpenStatusCancelled;
		if (journal && RecordJournal(base, journalPath, *file) != VE_OK)
			ioDatabase.AddOpeningNote("journal: cannot be recorded with the data file");
		ioDatabase.AddOpeningNote(journal ? "data: created with journal " + fs::path(journalPath).filename().string() : "data: created without journal");
		status = CheckPrimaryKeys(ioDatabase) ? kOpenStatusOpened : kOpenStatusCancelled;
		keep = true;
	} else if (parameters->GetDataOpeningMode() == kDataOpeningRestore) {
		status = RestoreAndIntegrate(ioDatabase, *file);
	} else {
		sLONG answer = OpenDataFileWithEngine(ioDatabase, *file, true, parameters->GetAllowNewerData());
		if (answer == 3)
			status = kOpenStatusUnusable;
		else if (answer == 1)
			status = kOpenStatusRestore;
		else if (!CheckPrimaryKeys(ioDatabase))
			status = kOpenStatusCancelled;
		else
			status = CheckJournal(ioDatabase, *file);
	}
	switch (status) {
		case kOpenStatusOpened:
			keep = true;
			RememberDataFile(ioDatabase, *file);
			SetUpHostBackup(ioDatabase);
			break;
		case kOpenStatusMaintenance:
			ShowPlainAlert(VString(":xliff:LaunchingInMSCMode"));
			ScheduleCopy(
				ioDatabase, [](VDatabaseStartupParameters& ioCopy) { ioCopy.SetOpenTools(true); }, "reopen: maintenance centre scheduled");
			break;
		case kOpenStatusUnusable:
		case kOpenStatusCancelled:
			break;
		case kOpenStatusRestore:
			ScheduleCopy(
				ioDatabase, [](VDatabaseStartupParameters& ioCopy) { ioCopy.SetDataOpeningMode(kDataOpeningRestore); }, "reopen: restore mode scheduled");
			break;
		default:
			ScheduleCopy(
				ioDatabase, [](VDatabaseStartupParameters& ioCopy) { ioCopy.SetDataFile(nullptr, false); }, "reopen: another data file to be chosen");
			break;
	}
	if (keep)
		ioDatabase.SetDataFile(file.Get());
	return status;
}

sWORD OpenApplicationFiles(VQzDatabase_application_impl& ioDatabase, CPseudoResManager& ioResources)
{
	VQzDatabase::SetHostDatabase(&ioDatabase);
	// A damaged structure resource stops the opening here as in the whole sequence.
	if (!OpenStructureFile(ioDatabase, ioResources) || !ioDatabase.LoadStructureResource()) {
		VQzDatabase::SetHostDatabase(nullptr);
		return kOpenStatusCancelled;
	}
	CreateSettings(ioDatabase);
	CreateUserSettings(ioDatabase);
	uLONG8 wanted = ComputeCacheSize(ioDatabase.GetSettingsLevels());
	uLONG8 obtained = ApplyCacheSize(ioDatabase, wanted);
	ioDatabase.AddOpeningNote("cache: " + std::to_string(obtained >> 20) + " MB");
	sWORD status = OpenDataFile(ioDatabase);
	if (status == kOpenStatusOpened)
		ioDatabase.MarkOpened();
	return status;
}
