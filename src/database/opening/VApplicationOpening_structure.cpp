#include "database/opening/VApplicationOpening.h"

#include "database/application/VQzDatabase_application.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VMaintenanceTools.h"
#include "database/opening/VSettingsLevels.h"
#include "database/opening/RemoteStructureOpening.h"
#include "platform/base/VFile.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/dialogs/Alerts.h"

#include <atomic>
#include <sstream>

using namespace ulmo;

namespace {

std::string ErrorText(VError inError)
{
	std::ostringstream text;
	text << "error " << NATIVE_ERRCODE_FROM_VERROR(inError);
	return text.str();
}

// The rows of the structure's resource table, counted before the container opens (a writable
// container records each opening in a row of its own); -1 when they cannot be counted.
sLONG8 CountResourceRows(CDBQzDatabase* inBase)
{
	for (sLONG n = 1; n <= inBase->CountTables(); ++n) {
		CDBQzTable* table = inBase->GetTable(n);
		if (!table || table->GetSpecialKind() != DBT_OWN_RECORDS || !table->GetName().EqualToString(VString("Resources")))
			continue;
		sLONG8 count = -1;
		return inBase->CountOwnRecords(table, &count) == VE_OK ? count : -1;
	}
	return -1;
}

std::atomic<INewStructureResources*> sNewStructureResources{ nullptr };

} // namespace

INewStructureResources* SetNewStructureResources(INewStructureResources* inService)
{
	return sNewStructureResources.exchange(inService);
}

uLONG ComputeStructureOpenFlags(const VDatabaseStartupParameters& inParameters, const VFile& inStructure, bool inWithTools)
{
	uLONG flags = (inParameters.GetStructureConversionMode() == 2 && !inWithTools) ? 34 : 2;
	VString extension;
	inStructure.GetExtension(extension);
	if (extension.EqualToString(VString("QzCatalog")))
		flags |= 0x180;
	return flags;
}

bool OpenRemoteStructure(VQzDatabase_application_impl& ioDatabase, CPseudoResManager& ioResources)
{
	const VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	VRemoteStructureOpened opened;
	std::string reason;
	if (!parameters || !RemoteStructureOpenerSlot().Get().OpenRemoteStructure(*parameters, ioResources, opened, reason)) {
		ioDatabase.AddOpeningNote("structure: the server's cannot be opened (" + reason + ")");
		return false;
	}
	ioDatabase.AdoptRemoteSession(std::move(opened.fSession), opened.fServerAnswer);
	ioResources.SetCurrentContainer(opened.fContainer);
	ioDatabase.SetResourceContainer(opened.fContainer);
	ioDatabase.SetEngineDatabase(opened.fEngineBase);
	bool writable = opened.fServerAnswer && opened.fServerAnswer->GetBoolOrDefault("is_structure_writable", false);
	ioDatabase.SetStructureWritable(writable);
	bool changed = false;
	ioDatabase.SynchronizeTableProxies(true, &changed);
	VRefPtr<VFile> file(new VFile(VString(opened.fStructureFile.c_str())), false);
	ioDatabase.SetStructureFile(file.Get());
	ioDatabase.SetStructureFilePath(VString(opened.fStructureFile.c_str()));
	ioDatabase.AddOpeningNote("structure: the server's, in " + opened.fStructureFile);
	return true;
}

bool OpenStructureFile(VQzDatabase_application_impl& ioDatabase, CPseudoResManager& ioResources, IMaintenanceTools* inTools)
{
	VDatabaseStartupParameters* parameters = ioDatabase.GetStartupParameters();
	if (parameters && parameters->IsRemote() && !inTools)
		return OpenRemoteStructure(ioDatabase, ioResources);
	VFile* file = parameters ? parameters->GetStructureFile() : nullptr;
	if (!file)
		return false;
	std::string path = file->GetPath().GetNativePath();

	// A structure to be made is made empty here; only such a structure gets the initial
	// resources below.
	bool created = false;
	if (parameters->GetCreateStructureFile() && !file->Exists()) {
		if (!sNewStructureResources.load()) {
			ioDatabase.AddOpeningNote("structure: cannot be made here (no initial resources)");
			return false;
		}
		CPseudoResManager maker;
		CPseudoResDBQz* store = maker.CreateDBContainer(file, 0, 0, false);
		if (!store) {
			ioDatabase.AddOpeningNote("structure: cannot be made");
			return false;
		}
		store->CloseAndDelete(true);
		created = true;
	}

	uLONG flags = ComputeStructureOpenFlags(*parameters, *file, inTools != nullptr);
	CDBQzDatabase* opened = nullptr;
	// Refusals of the writable attempt only lead to the read-only one: they are not reported.
	// Checks that only read never open the structure for writing.
	bool tryWritable = !inTools || inTools->WantsWriteAccess();
	VError err = tryWritable ? CDBQzDatabase::OpenStructure(path, flags, true, &opened) : VE_DBQZ_FILE_NOT_WRITABLE;
	bool writable = (err == VE_OK);
	if (!writable) {
		VError readErr = CDBQzDatabase::OpenStructure(path, flags, false, &opened);
		if (readErr != VE_OK) {
			ioDatabase.AddOpeningNote("structure: cannot be opened (" + ErrorText(readErr) + ")");
			return false;
		}
		ioDatabase.AddOpeningNote("structure: not writable (" + ErrorText(err) + "), opened read-only");
	}
	VRefPtr<CDBQzDatabase> base(opened, false);
	ioDatabase.SetEngineDatabase(base.Get());
	ioDatabase.SetStructureWritable(writable);

	// A structure this opening made gets its initial resources; an existing one with at most
	// one row lost them: writing defaults over it would hide the damage and replace what a
	// repair could still find, so it is refused before anything is written.
	sLONG8 rows = CountResourceRows(base.Get());
	if (!created && rows <= 1) {
		ShowPlainAlert(VString("The structure file is damaged: its resources are missing."));
		ioDatabase.AddOpeningNote("structure: damaged (" + std::to_string(rows) + " resource)");
		ioDatabase.CloseStructure();
		return false;
	}
	CPseudoResDBQz* container = ioResources.OpenDBQz(file, base.Get(), !writable);
	if (!container) {
		ioDatabase.AddOpeningNote("structure: its resources cannot be opened");
		ioDatabase.CloseStructure();
		return false;
	}
	ioResources.SetCurrentContainer(container);
	ioDatabase.SetStructureContainer(&ioResources, container);
	if (inTools && !CheckDuplicateResources(container, *inTools)) {
		ioDatabase.AddOpeningNote("structure: duplicate resources in a read-only structure");
		ioDatabase.CloseStructure();
		return false;
	}
	if (created) {
		if (!sNewStructureResources.load()->WriteInitialResources(container)) {
			ioDatabase.AddOpeningNote("structure: its initial resources cannot be written");
			ioDatabase.CloseStructure();
			return false;
		}
		ioDatabase.AddOpeningNote("structure: new, initial resources written");
	}
	// The alternate resources ("QzA", the form variants) beside the structure: opened when the
	// file exists, else made by the first write; a damaged one is reported and left out.
	(void)container->OpenAlternateContainer(0, 0);

	if (!writable && !inTools) {
		VValueBag stored;
		(void)ReadStoredSettings(container, stored);
		const VValueBag* developer = stored.GetUniqueElementByPath(VString("com.qz/interface/developper"));
		bool allowed = developer && developer->GetBoolOrDefault("allow_read_only_structure", false);
		if (!allowed && !AskYesNo(VString("STR# 1017,39"), VString("The structure file is read-only. Open it without saving changes?"))) {
			ioDatabase.AddOpeningNote("structure: read-only refused (1017/39)");
			ioDatabase.CloseStructure();
			return false;
		}
	}

	bool changed = false;
	ioDatabase.SynchronizeTableProxies(true, &changed);
	ioDatabase.SetStructureFile(file);
	ioDatabase.SetStructureFilePath([&] {
		VString text;
		file->GetPath(text);
		return text;
	}());
	return true;
}
