// qzapp maintenance APP.QzB [DATA] [--page N] [--script S.json] [--preferences FILE]: the
// maintenance centre opened on files, headless: the page shown (0: the page to reopen), then
// the script's steps, each an object's command ("SecureCenter_02" ...), "timer" (the page's
// timer once the record count has ended), "select:N" (the restore page's list row N clicked)
// or "browse:PATH" (an archive chosen in the restore page's open dialog); prints as JSON the
// page, its form and class, the toolbar, the shared DT_ variables as the page was opened
// ("opened") and after the steps and a last timer ("variables"), the BAK_ variables of the
// backup or restore page while it shows ("backup", "restore"), and each step's page and
// whether it changed anything. The restore page lists the completed backups of the
// application's preferences FILE. Exit 0 when the centre opened.

#include "QzAppBuild.h"

#include "database/maintenance/centre/VMaintenanceCentre.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include "backup/run/VBackupModule.h"

#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace ulmo;

namespace {

template <typename T>
nlohmann::json Column(const std::vector<T>& inValues)
{
	// Starting from array() makes an empty vector print as [] and not null. VString has to be
	// turned into UTF-8 first; the compile-time branch lets numbers and strings share one
	// template.
	nlohmann::json column = nlohmann::json::array();
	for (const T& value : inValues) {
		if constexpr (std::is_same_v<T, VString>)
			column.push_back(value.ToUTF8());
		else
			column.push_back(value);
	}
	return column;
}

template <typename T>
nlohmann::json Rows(const std::vector<std::vector<T>>& inRows)
{
	// Each inner vector becomes its own array, so rows may differ in length and an empty row stays
	// in place as [], keeping the outer positions aligned.
	nlohmann::json rows = nlohmann::json::array();
	for (const std::vector<T>& row : inRows)
		rows.push_back(Column(row));
	return rows;
}

// Turns flags into a list of page numbers. The flags are indexed by page number, so slot 0 is not
// looked at; flags set at 1 and 3 give [1,3].
nlohmann::json PagesOf(const MaintenanceToolbarButtons& inButtons)
{
	nlohmann::json pages = nlohmann::json::array();
	for (sLONG page = 1; page <= kMaintenancePageCount; ++page)
		if (inButtons[size_t(page)])
			pages.push_back(page);
	return pages;
}

nlohmann::json VariablesOf(const MaintenanceCentreVariables& inVars)
{
	// The file rows are split into three parallel arrays: the same position in DT_W_Path,
	// DT_W_PathType and DT_W_FileSize describes the same file, so the three must be filled
	// together.
	std::vector<VString> paths;
	std::vector<sLONG> kinds;
	std::vector<Real> sizes;
	for (const MaintenanceFileRow& row : inVars.fFiles) {
		paths.push_back(row.fPath);
		kinds.push_back(row.fKind);
		sizes.push_back(row.fSize);
	}
	// A braced list made up only of pairs that start with a string becomes a JSON object. Its keys
	// are kept sorted by name, so the printed order is not the order written here.
	return {
		{ "DT_StuffInited", inVars.fStuffInited },
		{ "DT_ResetEntries", inVars.fResetEntries },
		{ "DT_SaveValues", Column(inVars.fSaveValues) },
		{ "DT_W_Action", inVars.fAction.ToUTF8() },
		{ "DT_Path", inVars.fPath.ToUTF8() },
		{ "DT_W_Path", Column(paths) },
		{ "DT_W_PathType", Column(kinds) },
		{ "DT_W_FileSize", Column(sizes) },
		{ "DT_W_FileSizeUsed", Column(std::vector<Real>(inVars.fFileSizeUsed.begin(), inVars.fFileSizeUsed.end())) },
		{ "DT_W_Start", inVars.fStart },
		{ "debug_C_BetaVersion", inVars.fBetaVersion },
		{ "DT_W_TableIDs", Column(inVars.fTableIDs) },
		{ "DT_W_TableNames", Column(inVars.fTableNames) },
		{ "DT_W_TableRecords", Column(inVars.fTableRecords) },
		{ "DT_W_AdressTableSize", Column(inVars.fAdressTableSize) },
		{ "DT_W_TableIndexes", Column(inVars.fTableIndexes) },
		{ "DT_W_TableFields", Column(inVars.fTableFields) },
		{ "DT_W_IndexIDs", Column(inVars.fIndexIDs) },
		{ "DT_W_IndexNames", Column(inVars.fIndexNames) },
		{ "DT_W_IndexTableRef", Column(inVars.fIndexTableRef) },
		{ "DT_W_IndexFieldsRef", Rows(inVars.fIndexFieldsRef) },
		{ "DT_W_MapIndexIDs", Rows(inVars.fMapIndexIDs) },
		{ "DT_W_MapIndexCheck", Rows(inVars.fMapIndexCheck) },
		{ "DT_W_MapFieldNames", Rows(inVars.fMapFieldNames) },
		{ "DT_R_TableIDs", Column(inVars.fFieldTableIDs) },
		{ "DT_R_FieldIDs", Column(inVars.fFieldIDs) },
	};
}

nlohmann::json RestoreVariablesOf(const MSC_Restore& inPage)
{
	// The selection and texts come from the page's variables, but the archive paths are asked of
	// the page itself, which is why this takes the page where BackupVariablesOf takes only the
	// variables.
	const MaintenanceRestoreVariables& v = inPage.GetVariables();
	return {
		{ "BAK_X_Backup_list", Column(v.fBackupList) },
		{ "BAK_X_Backup_list_current", v.fSelected },
		{ "archive_paths", Column(inPage.GetArchivePaths()) },
		{ "BAK_C_txt_Path", v.fPath.ToUTF8() },
		{ "BAK_C_txt_DateTime", v.fDateTime.ToUTF8() },
		{ "BAK_C_ContentName", Column(v.fContentName) },
		{ "BAK_C_ContentSel", Column(v.fContentSel) },
		{ "BAK_C_txt_DestFolderRe", v.fDestFolder.ToUTF8() },
		{ "BAK_C_b_View", v.fViewEnabled },
		{ "BAK_C_b_Restore", v.fRestoreEnabled },
	};
}

nlohmann::json BackupVariablesOf(const MaintenanceBackupVariables& inVars)
{
	return {
		{ "BAK_C_sca_ContentName", Column(inVars.fScaContentName) },
		{ "BAK_C_ContentName", Column(inVars.fContentName) },
		{ "BAK_C_txt_DestFolderBK", inVars.fDestFolder.ToUTF8() },
		{ "BAK_C_txt_UsedSize", inVars.fUsedSize.ToUTF8() },
		{ "BAK_C_txt_FreeSize", inVars.fFreeSize.ToUTF8() },
		{ "txt_LastBkStatusNr", inVars.fStatusNr.ToUTF8() },
		{ "txt_LastBkStatusExpl", inVars.fStatusExpl.ToUTF8() },
		{ "BAK_C_txt_LastDate", inVars.fLastDate.ToUTF8() },
		{ "BAK_C_txt_LastTime", inVars.fLastTime.ToUTF8() },
		{ "txt_NextSaveDate", inVars.fNextDate.ToUTF8() },
		{ "txt_NextSaveTime", inVars.fNextTime.ToUTF8() },
	};
}

// Expects an object such as {"commands":["timer","select:2"]}. Steps are appended to outSteps, so
// a second --script continues the first. On false outSteps may already hold the steps before the
// bad one, and the caller then stops with the usage text.
bool ReadScript(const std::string& inPath, std::vector<std::string>& outSteps)
{
	std::ifstream in(inPath);
	// With exceptions off, a missing or malformed file gives a discarded value, which is not an
	// object and so fails the next test like any other wrong shape.
	const nlohmann::json script = nlohmann::json::parse(in, nullptr, false);
	if (!script.is_object() || !script.contains("commands") || !script["commands"].is_array())
		return false;
	for (const nlohmann::json& step : script["commands"]) {
		if (!step.is_string())
			return false;
		outSteps.push_back(step.get<std::string>());
	}
	return true;
}

} // namespace

int CommandMaintenance(const std::vector<std::string>& inArgs)
{
	std::vector<std::string> files;
	std::vector<std::string> steps;
	std::string operation;
	std::string preferencesFile;
	sLONG page = 0;
	bool usage = false;
	for (size_t i = 0; i < inArgs.size() && !usage; ++i) {
		const std::string& arg = inArgs[i];
		// An option given last, with no value after it, matches none of the valued branches and
		// falls through to the "--" prefix test, which reports usage.
		const bool valued = i + 1 < inArgs.size();
		if (arg == "--page" && valued)
			page = sLONG(std::stol(inArgs[++i]));
		else if (arg == "--script" && valued)
			usage = !ReadScript(inArgs[++i], steps);
		else if (arg == "--operation" && valued)
			operation = inArgs[++i];
		else if (arg == "--preferences" && valued)
			preferencesFile = inArgs[++i];
		else if (arg.rfind("--", 0) == 0)
			usage = true;
		else
			files.push_back(arg);
	}
	if (usage || files.empty() || files.size() > 2) {
		std::cerr << "usage: qzapp maintenance APP.QzB [DATA] [--page N] [--operation TEXT] [--script S.json] [--preferences FILE]\n";
		return 2;
	}
	(void)InitApplicationLocalization();
	const std::string structure = files[0];
	// Without DATA the data file is taken to lie beside the structure: "Shop.QzB" gives
	// "Shop.QzD".
	const std::string data = files.size() == 2 ? files[1] : std::filesystem::path(structure).replace_extension(".QzD").string();
	VRefPtr<VValueBag> options(new VValueBag, false);
	if (!operation.empty())
		options->SetString("which_operation", VString(operation.c_str()));

	// The application's preferences, where the completed backups the restore page lists are.
	VRefPtr<VPreferences> preferences(new VPreferences, false);
	if (!preferencesFile.empty()) {
		if (preferences->Load(preferencesFile) != VE_OK) {
			std::cerr << "qzapp maintenance: cannot read " << preferencesFile << "\n";
			return 1;
		}
		// The backup module gets a plain pointer to an object this function holds. It is set
		// before the centre opens a page, and cleared again before returning.
		SetBackupApplicationPreferences(preferences.Get());
	}
	// A data file that does not exist is passed as an empty string instead of a path that leads
	// nowhere.
	VMaintenanceCentre centre(structure, std::filesystem::exists(data) ? data : std::string(), 0, options.Get());
	// A failed opening does not end the command: the steps still run and the JSON is still
	// printed, with "opened" false and exit code 1.
	const bool opened = centre.OpenPage(page);
	nlohmann::json out = { { "opened", opened && centre.HasEngineAccess() } };
	// Taken before the first step, for comparison with "variables" at the end. This snapshot is
	// under "at_open"; "opened" is only the yes or no result.
	out["at_open"] = VariablesOf(centre.GetVariables());
	nlohmann::json done = nlohmann::json::array();
	for (const std::string& step : steps) {
		bool changed = false;
		// Fetched anew for each step, since the step before may have changed the page. While it is
		// null, "select:N" and "browse:PATH" are sent on as ordinary object commands.
		MSC_Restore* restore = centre.GetRestorePage();
		if (step == "timer") {
			// Waiting first lets the timer find the count finished, so the result does not depend
			// on how fast the records are counted.
			centre.WaitForCounts();
			changed = centre.OnTimer();
		} else if (restore && step.rfind("select:", 0) == 0) {
			// Both prefixes, "select:" and "browse:", are 7 characters long. "select:3" selects
			// row 3; text that is not a number reads as 0.
			restore->SelectBackup(sLONG(std::atol(step.c_str() + 7)));
			// The row has to be selected before the list's command is sent, because the command
			// carries only the object's name and no row.
			changed = centre.OnObjectCommand(VString("BAK_X_Backup_list_LB"));
		} else if (restore && step.rfind("browse:", 0) == 0) {
			VString path;
			path.FromUTF8(step.substr(7));
			restore->BrowseArchive(path);
			// BrowseArchive's outcome is not examined, so "changed" is true for each browse step
			// and says nothing about the archive.
			changed = true;
		} else {
			changed = centre.OnObjectCommand(VString(step.c_str()));
		}
		done.push_back({ { "command", step }, { "changed", changed }, { "page", centre.GetPageNumber() } });
	}
	// Done even when the script has no "timer" step, so the final variables are read after the
	// count has ended.
	centre.WaitForCounts();
	(void)centre.OnTimer();
	// Read after the last timer, so page, form and class describe where the centre ended up and
	// not the --page value.
	const sLONG shown = centre.GetPageNumber();
	const char* className = GetMaintenancePageClassName(shown);
	out["page"] = shown;
	out["form"] = GetMaintenancePageFormName(shown).ToUTF8();
	// A page without a class name gives a null pointer, which must not reach the JSON string
	// constructor.
	out["class"] = className ? className : "";
	out["toolbar"] = { { "state", centre.GetToolbar().GetState() }, { "enabled", PagesOf(centre.GetToolbar().GetEnabled()) }, { "selected", PagesOf(centre.GetSelection()) } };
	out["steps"] = done;
	out["variables"] = VariablesOf(centre.GetVariables());
	// The "restore" and "backup" keys are absent, not null, when their page is not there.
	if (const MSC_Restore* restore = centre.GetRestorePage())
		out["restore"] = RestoreVariablesOf(*restore);
	if (const MSC_Backup* backup = centre.GetBackupPage())
		out["backup"] = BackupVariablesOf(backup->GetVariables());
	// Must come before the function returns: the preferences object is released then, and the
	// module would be left with a dangling pointer.
	SetBackupApplicationPreferences(nullptr);
	std::cout << out.dump() << "\n";
	return opened && centre.HasEngineAccess() ? 0 : 1;
}
