// qzapp report dump FILE.qzqr: the report document as JSON (kind, table, columns with their
// sources, widths, formats, fonts, borders and break cells, sorts, header and footer, margins
// and output settings). qzapp report copy IN OUT: the document loaded and saved again through a
// report controller. Both read the file without a structure: tables and formulas are taken
// as stored. A file that does not load prints "error" and fails.

#include "QzAppBuild.h"

#include "printing/quickreport/VQRController.h"
#include "printing/quickreport/VQRDocumentDump.h"

#include <cstdio>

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
