// qzapp report dump FILE.qzqr: the report document as JSON (kind, table, columns with their
// sources, widths, formats, fonts, borders and break cells, sorts, header and footer, margins
// and output settings). qzapp report copy IN OUT: the document loaded and saved again through a
// report controller. Both read the file without a structure: tables and formulas are taken
// as stored. A file that does not load prints "error" and fails.
// qzapp report run APP.QzB FILE.qzqr OUT [--sylk | --text | --html TEMPLATE | --pdf]: the report
// run over all records of its master table in the application's first process, to OUT
// (--pdf: printed, without dialogs, into the PDF file OUT; without an option, to the report's
// own file destination).

#include "QzAppBuild.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase_application.h"
#include "language/context/VDBLanguageContext.h"
#include "printing/PrintRecords.h"
#include "printing/quickreport/VQRController.h"
#include "printing/quickreport/VQRDocumentDump.h"
#include "runtime/tasks/ProcessSeams.h"
#include "runtime/tasks/VQzTask.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

bool OpenReport(VQRController& ioController, const std::string& inPath)
{
	ioController.OpenDocument(inPath);
	if (ioController.GetDocument().fFilePath != inPath) {
		std::puts("error");
		return false;
	}
	return true;
}

} // namespace

int CommandReportDump(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 1) {
		std::fputs("usage: qzapp report dump FILE.qzqr\n", stderr);
		return 2;
	}
	VQRControllerFactory factory;
	VQRController& controller = *factory.FindController(factory.NewController());
	if (!OpenReport(controller, inArgs[0]))
		return 1;
	std::printf("%s\n", DumpQRDocument(controller.GetDocument()).c_str());
	return 0;
}

int CommandReportCopy(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2) {
		std::fputs("usage: qzapp report copy IN.qzqr OUT.qzqr\n", stderr);
		return 2;
	}
	VQRControllerFactory factory;
	VQRController& controller = *factory.FindController(factory.NewController());
	if (!OpenReport(controller, inArgs[0]))
		return 1;
	return controller.SaveDocumentAs(inArgs[1]) ? 0 : qzapp::Fail("cannot write " + inArgs[1]);
}

namespace {

struct ReportRun {
	std::string fStructure, fReport, fOut, fTemplate;
	std::string fOutput; // "sylk", "text", "html", "pdf" or empty: the report's own
};

int RunUsage()
{
	std::fputs("usage: qzapp report run APP.QzB FILE.qzqr OUT [--sylk | --text | --html TEMPLATE | --pdf]\n", stderr);
	return 2;
}

// The destination the run asks for; false when the report's own one writes no file.
bool SetRunDestination(VQRController& ioController, const ReportRun& inRun, std::string& outSylk)
{
	if (inRun.fOutput == "sylk") {
		auto settings = std::make_unique<VQROutput_Plexon::Settings>();
		settings->fResult = &outSylk;
		ioController.GetDocument().SetOutputSettings(std::move(settings));
		return true;
	}
	if (inRun.fOutput == "text")
		return ioController.SetDestination(kQRDestinationTextFile, inRun.fOut);
	if (inRun.fOutput == "pdf") {
		SetPrintDestinationFile(ulmo::VString(inRun.fOut));
		return ioController.SetDestination(kQRDestinationPrinter, "*");
	}
	if (inRun.fOutput == "html") {
		std::ifstream in(inRun.fTemplate, std::ios::binary);
		if (!in || !ioController.SetDestination(kQRDestinationHtmlFile, inRun.fOut))
			return false;
		ioController.SetHtmlTemplate(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
		return true;
	}
	VQROutput::Settings* settings = ioController.GetDocument().GetOutputSettings();
	if (!settings || (settings->GetKindCode() != kQROutputTextFile && settings->GetKindCode() != kQROutputHtmlFile))
		return false;
	settings->fPath = inRun.fOut;
	return true;
}

int RunReportFile(const ReportRun& inRun)
{
	return RunInApplicationProcess({ inRun.fStructure }, [&](VQzDatabase_application_impl* inDatabase, VQzTask* inProcess) {
		if (!inDatabase)
			return qzapp::Fail(inRun.fStructure + ": the application cannot be opened");
		if (!ProcessContextsSlot().Get().AttachToMainProcess(inDatabase, inProcess) || !inProcess->GetOwnLanguageContext())
			return qzapp::Fail("the application's process has no language context");
		VDBLanguageContext* context = inProcess->GetOwnLanguageContext();
		VQRControllerFactory* factory = context->GetQRControllerFactory();
		const int32_t areaID = factory->NewController();
		VQRController& controller = *factory->FindController(areaID);
		controller.OpenDocument(inRun.fReport);
		VQRDocument& document = controller.GetDocument();
		if (document.fFilePath != inRun.fReport)
			return qzapp::Fail(inRun.fReport + ": the report cannot be read over this application");
		VDBBaseContext* base = context->GetBaseContext();
		VDBTableContext* table = base ? base->GetTableContextByNumber(ulmo::sWORD(document.GetMasterTable()), true) : nullptr;
		if (!table)
			return qzapp::Fail(inRun.fReport + ": the report's table is not in the application");
		table->SelectAllRecords(0);
		std::string sylk;
		if (!SetRunDestination(controller, inRun, sylk))
			return qzapp::Fail(inRun.fOutput.empty() ? inRun.fReport + ": the report writes no file" : "cannot run to " + inRun.fOut);
		const bool produced = controller.RunReport();
		factory->DeleteController(areaID);
		if (!produced)
			return qzapp::Fail(inRun.fReport + ": the run produced nothing");
		if (inRun.fOutput == "sylk") {
			std::ofstream out(inRun.fOut, std::ios::binary);
			out << sylk;
			if (!out)
				return qzapp::Fail("cannot write " + inRun.fOut);
		}
		return 0;
	});
}

} // namespace

int CommandReportRun(const std::vector<std::string>& inArgs)
{
	ReportRun run;
	std::vector<std::string> positional;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--sylk" || inArgs[i] == "--text" || inArgs[i] == "--pdf")
			run.fOutput = inArgs[i].substr(2);
		else if (inArgs[i] == "--html" && i + 1 < inArgs.size()) {
			run.fOutput = "html";
			run.fTemplate = inArgs[++i];
		} else if (inArgs[i].rfind("--", 0) == 0)
			return RunUsage();
		else
			positional.push_back(inArgs[i]);
	}
	if (positional.size() != 3)
		return RunUsage();
	run.fStructure = positional[0];
	run.fReport = positional[1];
	run.fOut = positional[2];
	return RunReportFile(run);
}
