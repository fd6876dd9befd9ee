// qzapp ie probe FILE: the import/export engine that accepts the file, as an import would
// choose it, with the columns it finds (name and value kind), the first line of data and the
// records it counts (an estimate starts with "~").

#include "QzAppBuild.h"

#include "importexport/editor/ImportExportRuns.h"
#include "platform/base/VTextConverters.h"

#include <cstdio>
#include <cstdlib>

using namespace ulmo;

int CommandImportExport(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() != 2 || inArgs[0] != "probe") {
		std::fputs("usage: qzapp ie probe FILE\n", stderr);
		return 2;
	}
	IEProbe probe;
	if (!ProbeImportFile(inArgs[1], probe))
		return qzapp::Fail(inArgs[1] + ": no engine accepts the file");
	std::printf("format: %s\n", GetIEFormatName(probe.fFormat).ToUTF8().c_str());
	std::printf("first line: %ld\n", long(probe.fFirstLine));
	std::printf("records: %s%ld\n", probe.fRecords < 0 ? "~" : "", long(std::labs(probe.fRecords)));
	for (size_t i = 0; i < probe.fColumns.size(); ++i)
		std::printf("column %zu: %s kind %d\n", i + 1, probe.fColumns[i].first.ToUTF8().c_str(), int(probe.fColumns[i].second));
	return 0;
}
