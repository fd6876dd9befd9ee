// qzapp ie probe FILE: the import/export engine that accepts the file, as an import would
// choose it, with the columns it finds (name and value kind), the first line of data and the
// records it counts (an estimate starts with "~").
// qzapp ie export APP.QzB TABLE OUT [--settings S.xml] and qzapp ie import APP.QzB IN
// [--settings S.xml]: the runs without dialog in the application's first process (TABLE a
// number or a name; an export whose settings do not limit it to the selection takes all the
// table's records; an import whose settings name no table goes to table 1, and whose settings
// map no column (no "field" element) takes the columns into the table's fields in field order,
// an auto-sequenced ID among them), then the settings used as XML, which --settings takes
// back. Exit status: 0 done, 1 the run failed (its error, and what it was doing, on standard
// error), 2 a wrong command line.

#include "QzAppBuild.h"

#include "database/application/VQzDatabase_application.h"
#include "importexport/editor/ImportExportRuns.h"
#include "importexport/engine/IE_Records.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VValueBag.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

using namespace ulmo;

namespace {

int Usage()
{
	std::fputs("usage: qzapp ie probe FILE\n"
			   "       qzapp ie export APP.QzB TABLE OUT [--settings S.xml]\n"
			   "       qzapp ie import APP.QzB IN [--settings S.xml]\n"
			   "       qzapp ie dialog APP.QzB export|import|import-odbc [FILE|DSN] [--settings S.xml] --script S.json [--capture OUT.png]\n",
		stderr);
	return 2;
}

int Probe(const std::string& inPath)
{
	IEProbe probe;
	if (!ProbeImportFile(inPath, probe))
		return qzapp::Fail(inPath + ": no engine accepts the file");
	std::printf("format: %s\n", GetIEFormatName(probe.fFormat).ToUTF8().c_str());
	std::printf("first line: %ld\n", long(probe.fFirstLine));
	std::printf("records: %s%ld\n", probe.fRecords < 0 ? "~" : "", long(std::labs(probe.fRecords)));
	for (size_t i = 0; i < probe.fColumns.size(); ++i)
		std::printf("column %zu: %s kind %d\n", i + 1, probe.fColumns[i].first.ToUTF8().c_str(), int(probe.fColumns[i].second));
	return 0;
}

// The table of a number or a name; 0 when the structure has none of them.
sWORD FindTable(const IE_DatabaseStructure& inStructure, const std::string& inTable)
{
	char* end = nullptr;
	long number = std::strtol(inTable.c_str(), &end, 10);
	for (sWORD t = 1; t <= inStructure.CountTables(); ++t) {
		if ((end && *end == 0 && number == t) || inStructure.GetTableName(t).ToUTF8() == inTable)
			return t;
	}
	return 0;
}

struct RunRequest {
	bool fExport = false;
	std::string fStructure;
	std::string fTable;
	std::string fFile;
	std::string fSettings;
};

int Run(const RunRequest& inRequest)
{
	std::string settingsText;
	if (!inRequest.fSettings.empty()) {
		std::ifstream in(inRequest.fSettings, std::ios::binary);
		if (!in)
			return qzapp::Fail(inRequest.fSettings + ": the settings cannot be read");
		settingsText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	return RunInApplicationProcess({ inRequest.fStructure }, [&](VQzDatabase_application_impl* inDatabase, VQzTask* inProcess) {
		if (!inDatabase)
			return qzapp::Fail(inRequest.fStructure + ": the application cannot be opened");
		if (!ProcessContextsSlot().Get().AttachToMainProcess(inDatabase, inProcess) || !inProcess->GetOwnLanguageContext())
			return qzapp::Fail("the application's process has no language context");
		VDBLanguageContext* context = inProcess->GetOwnLanguageContext();
		VRefPtr<VValueBag> settings(settingsText.empty() ? new VValueBag : ReadSettingsBag(context, settingsText.data(), settingsText.size()), false);
		if (!settings)
			return qzapp::Fail(inRequest.fSettings + ": these are no import/export settings");
		IE_DatabaseStructure structure(inDatabase);
		sWORD table = 0;
		if (inRequest.fExport) {
			table = FindTable(structure, inRequest.fTable);
			if (table == 0)
				return qzapp::Fail(inRequest.fTable + ": no such table");
			// The run's process has selected nothing: the table's records are exported unless
			// the settings say otherwise.
			if (!settings->AttributeExists("all_records"))
				settings->SetBool("all_records", true);
		} else if (!settings->AttributeExists("table_no")) {
			settings->SetLong("table_no", 1);
		}
		VRefPtr<VFile> file(new VFile(qzapp::Text(inRequest.fFile)), false);
		VString path;
		bool ok = inRequest.fExport ? ExportToFile(context, file.Get(), table, settings.Get(), false, path) : ImportFromFile(context, file.Get(), settings.Get(), false, path);
		if (int16_t error = qzapp::RaisedLanguageError(context); error != 0 || !ok) {
			// What the run was doing when it failed, as the run's error tells it.
			VString what;
			if (VErrorBase* last = VTask::GetCurrent()->GetErrorContext()->GetContext()->GetLast())
				last->GetActionDescription(what);
			return qzapp::Fail(inRequest.fFile + ": the " + (inRequest.fExport ? "export" : "import") + " failed" + (error != 0 ? " (error " + std::to_string(error) + ")" : std::string())
				+ (what.IsEmpty() ? std::string() : ": " + what.ToUTF8()));
		}
		VString xml;
		settings->DumpXML(xml, VString(kIESettingsRoot), true);
		std::cout << "file: " << path.ToUTF8() << "\n" << xml.ToUTF8() << "\n";
		return 0;
	});
}

} // namespace

int CommandImportExport(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() == 2 && inArgs[0] == "probe")
		return Probe(inArgs[1]);
	if (!inArgs.empty() && inArgs[0] == "dialog")
		return CommandImportExportDialog(std::vector<std::string>(inArgs.begin() + 1, inArgs.end()));
	RunRequest request;
	std::vector<std::string> positional;
	for (size_t i = 1; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--settings" && i + 1 < inArgs.size())
			request.fSettings = inArgs[++i];
		else if (inArgs[i].rfind("--", 0) == 0)
			return Usage();
		else
			positional.push_back(inArgs[i]);
	}
	request.fExport = !inArgs.empty() && inArgs[0] == "export";
	bool import = !inArgs.empty() && inArgs[0] == "import";
	if ((request.fExport && positional.size() != 3) || (import && positional.size() != 2) || (!request.fExport && !import))
		return Usage();
	request.fStructure = positional[0];
	if (request.fExport)
		request.fTable = positional[1];
	request.fFile = positional.back();
	return Run(request);
}

int16_t qzapp::RaisedLanguageError(VDBLanguageContext* inContext)
{
	if (int16_t code = inContext ? inContext->GetLanguageErrorCode() : int16_t(0); code != 0)
		return code;
	return LanguageErrorNumberOf(VTask::GetCurrent()->GetLastError());
}
