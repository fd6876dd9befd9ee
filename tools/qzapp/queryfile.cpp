// qzapp query-file FILE [--main-table N]: the JSON query object of a query file, binary (either
// layout) or JSON, on one line. Without the structure every line's table and field count as
// existing, so each value converts as its kind says; the main table is 1 unless given.

#include "QzAppBuild.h"

#include "forms/editors/QueryFiles.h"

#include "platform/base/VFile.h"
#include "platform/base/VFilePath.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cstdio>
#include <cstdlib>

using namespace ulmo;

int CommandQueryFile(const std::vector<std::string>& inArgs)
{
	long mainTable = 1;
	const bool withTable = inArgs.size() == 3 && inArgs[1] == "--main-table";
	if (withTable) {
		char* end = nullptr;
		mainTable = std::strtol(inArgs[2].c_str(), &end, 10);
		if (*end != 0 || mainTable < 1 || mainTable > 32767)
			mainTable = 0;
	}
	if (!(inArgs.size() == 1 || withTable) || mainTable == 0) {
		std::fputs("usage: qzapp query-file FILE [--main-table N]\n", stderr);
		return 2;
	}
	VRefPtr<VFile> file(new VFile(VFilePath(VString(inArgs[0].c_str()))), false);
	if (!file->Exists()) {
		std::fprintf(stderr, "qzapp: %s: no such file\n", inArgs[0].c_str());
		return 1;
	}
	VRefPtr<VJSONObject> query = LoadQueryFile(*file, sWORD(mainTable), AnyQueryFileStructure());
	if (!query) {
		std::fprintf(stderr, "qzapp: %s: not a query file\n", inArgs[0].c_str());
		return 1;
	}
	VString text;
	if (VJSONValue(query.Get()).Stringify(text) != VE_OK)
		return 1;
	std::printf("%s\n", text.ToUTF8().c_str());
	return 0;
}
