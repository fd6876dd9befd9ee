/*
 * Fills the variables of the backup page from the backup module's settings, scheduler and last
 * status, and from the space on the destination volume. RefreshSettings sets the module up for the
 * page's two files, loads the preferences and then runs the three fill methods. The page reads the
 * outcome through GetVariables, with times and sizes already turned into display text.
 */
#include "database/maintenance/centre/MSC_Backup.h"

#include "backup/run/VBackupModule.h"
#include "backup/run/VBackupPref.h"
#include "backup/run/VBackupScheduler.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VTime.h"

#include <ctime>
#include <filesystem>
#include <utility>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

VString Text(const std::string& inText)
{
	VString text;
	text.FromUTF8(inText);
	return text;
}

// The time's date and time of day by the system's conventions; both empty for no time.
void FormatLocal(const VTime& inTime, VString& outDate, VString& outTime)
{
	outDate.Clear();
	outTime.Clear();
	if (inTime.IsNull())
		return;
	// Whole seconds are kept, so 1999 milliseconds give 1. localtime_r writes into the caller's
	// own structure, not into one shared by the process.
	const std::time_t seconds = std::time_t(inTime.GetMillisecondsSince1970() / 1000);
	std::tm local{};
	localtime_r(&seconds, &local);
	char date[64];
	char time[64];
	std::strftime(date, sizeof(date), "%x", &local);
	std::strftime(time, sizeof(time), "%X", &local);
	outDate = Text(date);
	outTime = Text(time);
}

} // namespace

MSC_Backup::MSC_Backup(std::string inStructurePath, std::string inDataPath)
	: fStructurePath(std::move(inStructurePath))
	, fDataPath(std::move(inDataPath))
{}

void MSC_Backup::RefreshSettings()
{
	fVariables.fScaContentName.clear();
	// The module keeps its settings and scheduler when they are already these files'.
	SetUpBackupSettings(VFilePath(Text(fStructurePath)), Text(fDataPath));
	VBackupPref* pref = GetBackupPref();
	{
		StErrorContextInstaller silent(false);
		(void)pref->Load(false);
	}
	// Has to come before ShowDiskSpace, which measures the volume of this very folder.
	fVariables.fDestFolder = pref->GetSettings().GetDestinationFolder();
	ShowDiskSpace();
	ShowLastBackup();
	FillContentList();
}

void MSC_Backup::ShowDiskSpace()
{
	std::error_code ec;
	const fs::space_info space = fs::space(fVariables.fDestFolder.ToUTF8(), ec);
	// The shift by 20 gives whole units of 1,048,576 bytes, so 5,368,709,120 bytes come out as
	// 5120. An error, such as a folder that does not exist, gives -1 and is shown as question
	// marks.
	const sLONG8 free = ec ? -1 : sLONG8(space.available >> 20);
	const sLONG8 capacity = ec ? -1 : sLONG8(space.capacity >> 20);
	VString unit;
	(void)GetListStringOrId(3010, 3, unit);
	const std::string suffix = " " + unit.ToUTF8();
	fVariables.fUsedSize = free >= 0 && capacity >= free ? Text(std::to_string(capacity - free) + suffix) : VString("???");
	fVariables.fFreeSize = free < 0 ? VString("???") : Text(std::to_string(free) + suffix);
}

void MSC_Backup::ShowLastBackup()
{
	MaintenanceBackupVariables& v = fVariables;
	const VBackupPref* pref = GetBackupPref();
	if (!pref)
		return;
	const VBackupSettings& settings = pref->GetSettings();
	const sWORD status = GetBackupStatus();
	v.fStatusNr = status > 0 ? Text(std::to_string(status)) : VString();
	// Set number 0 with a non-zero status gives the explanation alone; the last date and time are
	// written only when there is a set number.
	if (settings.GetCurrentBackupSet() == 0 && status != 0) {
		GetBackupStatusText(v.fStatusExpl);
	} else if (settings.GetCurrentBackupSet() != 0) {
		FormatLocal(settings.GetLastBackupTime(), v.fLastDate, v.fLastTime);
		GetBackupStatusText(v.fStatusExpl);
	}
	// A frequency of 0 means nothing is scheduled, so the next date and time are emptied and no
	// earlier ones stay on the page.
	if (settings.GetFrequency() != 0) {
		VTime next;
		if (const VBackupScheduler* scheduler = GetBackupScheduler())
			scheduler->GetNextBackupTime(next);
		FormatLocal(next, v.fNextDate, v.fNextTime);
	} else {
		v.fNextDate.Clear();
		v.fNextTime.Clear();
	}
}

void MSC_Backup::FillContentList()
{
	fVariables.fContentName.clear();
	if (const VBackupPref* pref = GetBackupPref())
		fVariables.fContentName = pref->GetSettings().GetAttachedFiles();
}
