// qzapp convert OLD.QzB [--data FILE] [--replaced DIR] [--new-data-path FILE]
//     [--data-replaced DIR] [--new-data]: converts a structure of the older generation with the
// conversion wizard's choices given as options, without dialogs (an alert goes to standard
// error), and prints the converted structure, its catalog and the replaced-files folder. With
// --data, the structure's data file: a legacy one imported into the new data file (at its own
// place unless --new-data-path names another, its files moved aside into --data-replaced or the
// structure's replaced-files folder), or, with --new-data, a new empty one made there; the
// data file and the import's log are printed. An object library (the extension "QIL")
// converts into a library and prints it.

#include "QzAppBuild.h"

#include "database/conversion/ConvertOldDataFile.h"
#include "database/conversion/ConvertOldStructure.h"
#include "database/conversion/VImportLegacyDataParser.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

using namespace ulmo;

namespace {

// A host of the reserved ".invalid" domain: the catalog's DOCTYPE names a DTD nothing fetches.
constexpr const char* kCatalogDTDHost = "www.qz-marrowin.invalid";
constexpr const char* kUsage = "usage: qzapp convert OLD.QzB [--data FILE] [--replaced DIR] [--new-data-path FILE] [--data-replaced DIR] [--new-data]\n";

bool IsLibraryPath(const std::string& inPath)
{
	std::string extension = std::filesystem::path(inPath).extension().string();
	std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return extension == ".qil";
}

struct ConvertOptions {
	std::string fStructure, fData, fReplaced, fNewDataPath, fDataReplaced;
	bool fNewData = false;
};

bool ReadOptions(const std::vector<std::string>& inArgs, ConvertOptions& outOptions)
{
	const std::pair<const char*, std::string ConvertOptions::*> valued[] = {
		{ "--data", &ConvertOptions::fData },
		{ "--replaced", &ConvertOptions::fReplaced },
		{ "--new-data-path", &ConvertOptions::fNewDataPath },
		{ "--data-replaced", &ConvertOptions::fDataReplaced },
	};
	for (size_t i = 0; i < inArgs.size(); ++i) {
		auto option = std::find_if(std::begin(valued), std::end(valued), [&](const auto& inOption) { return inArgs[i] == inOption.first; });
		if (option != std::end(valued) && i + 1 < inArgs.size() && (outOptions.*(option->second)).empty())
			outOptions.*(option->second) = inArgs[++i];
		else if (inArgs[i] == "--new-data")
			outOptions.fNewData = true;
		else if (outOptions.fStructure.empty() && inArgs[i].rfind("--", 0) != 0)
			outOptions.fStructure = inArgs[i];
		else
			return false;
	}
	const bool dataOptions = !outOptions.fNewDataPath.empty() || !outOptions.fDataReplaced.empty() || outOptions.fNewData;
	return !outOptions.fStructure.empty() && (!dataOptions || !outOptions.fData.empty());
}

// The wizard's proposals for the files, with the options' choices in their place.
void ApplyOptions(const ConvertOptions& inOptions, VImportLegacyDataParser& ioChoices)
{
	const std::filesystem::path structure(inOptions.fStructure);
	if (!inOptions.fReplaced.empty())
		ioChoices.SetReplacedStructurePlace((std::filesystem::path(inOptions.fReplaced) / structure.filename()).string());
	if (!inOptions.fDataReplaced.empty())
		ioChoices.SetReplacedDataPlace((std::filesystem::path(inOptions.fDataReplaced) / std::filesystem::path(inOptions.fData).filename()).string());
	if (!inOptions.fNewDataPath.empty())
		ioChoices.SetNewDataPath(inOptions.fNewDataPath);
	ioChoices.SetNewDataFile(inOptions.fNewData);
}

} // namespace

int CommandConvert(const std::vector<std::string>& inArgs)
{
	ConvertOptions options;
	if (!ReadOptions(inArgs, options)) {
		std::fputs(kUsage, stderr);
		return 2;
	}
	// The program's texts, as its start-up loads them: the conversion's alerts show them.
	if (!GetApplicationLocalizationManager())
		(void)InitApplicationLocalization();
	VString message;
	const std::string& structure = options.fStructure;
	if (IsLibraryPath(structure) && options.fData.empty() && options.fReplaced.empty()) {
		std::string library;
		if (!ConvertOldLibrary(structure, library, message)) {
			std::fprintf(stderr, "qzapp: %s: %s\n", structure.c_str(), message.ToUTF8().c_str());
			return 1;
		}
		std::printf("library\t%s\n", library.c_str());
		return 0;
	}
	VImportLegacyDataParser choices(options.fData, structure, true);
	choices.SetCatalogFile((std::filesystem::path(structure).parent_path() / "catalog.xml").string());
	ApplyOptions(options, choices);
	VConvertedStructure result;
	VConvertedData attached;
	const bool converted = options.fData.empty() ? ConvertResourceFile(structure, kConvertStructure, std::filesystem::path(choices.GetReplacedStructurePlace()).parent_path().string(), VString(kCatalogDTDHost), result, message)
												 : ConvertOldStructureWithChoices(choices, VString(kCatalogDTDHost), result, attached, message);
	if (!result.fStructure.empty())
		std::printf("structure\t%s\ncatalog\t%s\nreplaced\t%s\n", result.fStructure.c_str(), result.fCatalog.c_str(), result.fReplacedFolder.c_str());
	if (!converted) {
		std::fprintf(stderr, "qzapp: %s: %s\n", (result.fStructure.empty() ? structure : options.fData).c_str(), message.ToUTF8().c_str());
		return 1;
	}
	if (options.fData.empty())
		return 0;
	std::printf("data\t%s\nrecords\t%lld\n", attached.fDataFile.c_str(), attached.fRecords);
	if (!attached.fLog.empty())
		std::printf("log\t%s\t%s\n", attached.fLog.c_str(), attached.fReported ? "problems" : "clean");
	return 0;
}
