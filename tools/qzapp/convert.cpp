// qzapp convert OLD.QzB [--data FILE] [--replaced DIR]: converts a structure of the older
// generation without dialogs (an alert goes to standard error) and prints the converted
// structure, its catalog and the replaced-files folder; with --data, the data file imported
// into the structure's new data file beside it, and the import's log. An object library (the
// extension "QIL") converts into a library and prints it.

#include "QzAppBuild.h"

#include "database/conversion/ConvertOldDataFile.h"
#include "database/conversion/ConvertOldStructure.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

using namespace ulmo;

namespace {

// A host of the reserved ".invalid" domain: the catalog's DOCTYPE names a DTD nothing fetches.
constexpr const char* kCatalogDTDHost = "www.qz-marrowin.invalid";

bool IsLibraryPath(const std::string& inPath)
{
	std::string extension = std::filesystem::path(inPath).extension().string();
	std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return extension == ".qil";
}

} // namespace

int CommandConvert(const std::vector<std::string>& inArgs)
{
	std::string structure, replaced, data;
	for (size_t i = 0; i < inArgs.size(); ++i) {
		if (inArgs[i] == "--replaced" && i + 1 < inArgs.size())
			replaced = inArgs[++i];
		else if (inArgs[i] == "--data" && i + 1 < inArgs.size() && data.empty())
			data = inArgs[++i];
		else if (structure.empty() && inArgs[i].rfind("--", 0) != 0)
			structure = inArgs[i];
		else {
			std::fputs("usage: qzapp convert OLD.QzB [--data FILE] [--replaced DIR]\n", stderr);
			return 2;
		}
	}
	if (structure.empty()) {
		std::fputs("usage: qzapp convert OLD.QzB [--data FILE] [--replaced DIR]\n", stderr);
		return 2;
	}
	// The program's texts, as its start-up loads them: the conversion's alerts show them.
	if (!GetApplicationLocalizationManager())
		(void)InitApplicationLocalization();
	VConvertedStructure result;
	VString message;
	if (IsLibraryPath(structure) && data.empty() && replaced.empty()) {
		std::string library;
		if (!ConvertOldLibrary(structure, library, message)) {
			std::fprintf(stderr, "qzapp: %s: %s\n", structure.c_str(), message.ToUTF8().c_str());
			return 1;
		}
		std::printf("library\t%s\n", library.c_str());
		return 0;
	}
	if (!ConvertOldStructureFile(structure, replaced, VString(kCatalogDTDHost), result, message)) {
		std::fprintf(stderr, "qzapp: %s: %s\n", structure.c_str(), message.ToUTF8().c_str());
		return 1;
	}
	std::printf("structure\t%s\ncatalog\t%s\nreplaced\t%s\n", result.fStructure.c_str(), result.fCatalog.c_str(), result.fReplacedFolder.c_str());
	if (data.empty())
		return 0;
	const std::filesystem::path converted(result.fStructure);
	const std::string target = (converted.parent_path() / (converted.stem().string() + ".QzD")).string();
	VConvertedData attached;
	if (!AttachConvertedDataFile(result.fStructure, data, target, result.fReplacedFolder, attached, message)) {
		std::fprintf(stderr, "qzapp: %s: %s\n", data.c_str(), message.ToUTF8().c_str());
		return 1;
	}
	std::printf("data\t%s\nrecords\t%lld\n", attached.fDataFile.c_str(), attached.fRecords);
	if (!attached.fLog.empty())
		std::printf("log\t%s\t%s\n", attached.fLog.c_str(), attached.fReported ? "problems" : "clean");
	return 0;
}
