/*
 * Holds the conversion's choices while a wizard edits them, and tells current data files from
 * legacy ones. The header is tested first, and only a file that fails that test is opened as
 * legacy. RefreshDataFileInfo stores the identifier and segment list that IdentifiersMatch and
 * GetSegmentFiles use, so it must run again after ChangeDataFile before identifiers are compared.
 */
#include "database/conversion/VImportLegacyDataParser.h"

#include "database/conversion/ConvertOldStructure.h"
#include "database/conversion/VDatabaseConverter2004.h"
#include "database/legacy/LegacyDataErrors.h"
#include "database/legacy/LegacyQzData.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzDatabase.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ulmo;
namespace fs = std::filesystem;

QZ_DEFINE_SERVICE_SLOT(IConversionWizard, VProposedConversionChoices, ConversionWizardSlot);

namespace {

bool IsFile(const std::string& inPath)
{
	std::error_code ec;
	return !inPath.empty() && fs::is_regular_file(inPath, ec);
}

// The file's name in the replaced-files folder beside it.
std::string ReplacedPlaceOf(const std::string& inFile)
{
	// Only a path is computed: /db/a.data gives a.data inside the replaced-files folder under /db.
	const fs::path file(inFile);
	return (file.parent_path() / ReplacedFilesFolderName().ToUTF8() / file.filename()).string();
}

} // namespace

// The identifier is cleared first, so a false result leaves it null. A data file whose header
// yields no structure_uuid still returns true, so true alone does not promise an identifier.
bool InspectCurrentDataFile(const std::string& inPath, VUUID& outIdentifier)
{
	outIdentifier.Clear();
	VValueBag header;
	if (!IsFile(inPath) || CDBQzDatabase::ReadFileHeader(inPath, header) != VE_OK)
		return false;
	if (header.GetStringOrDefault("file_kind", VString()) != VString("data"))
		return false;
	(void)header.GetVUUID("structure_uuid", outIdentifier);
	return true;
}

VImportLegacyDataParser::VImportLegacyDataParser(const std::string& inDataFile, const std::string& inStructure, bool inExpectedFromCatalog)
	: fStructure(inStructure)
	, fDataFile(inDataFile)
	, fExpectedFromCatalog(inExpectedFromCatalog)
{
	Propose();
}

VImportLegacyDataParser::VImportLegacyDataParser(const std::string& inDataFile, const std::string& inStructure, const VOldResourceContainer& inContainer)
	: fStructure(inStructure)
	, fContainer(&inContainer)
	, fDataFile(inDataFile)
	, fExpectedFromCatalog(true)
{
	Propose();
}

void VImportLegacyDataParser::Propose()
{
	fReplacedStructure = ReplacedPlaceOf(fStructure);
	if (!fDataFile.empty()) {
		fReplacedData = ReplacedPlaceOf(fDataFile);
		fNewDataPath = fDataFile;
	}
}

void VImportLegacyDataParser::SetCatalogFile(const std::string& inCatalog)
{
	fCatalog = inCatalog;
	// Returning here keeps an identifier that ExpectDataFileIdentifier took from the data file.
	if (!fExpectedFromCatalog)
		return;
	// Cleared before the checks below, so a missing or unreadable catalog cannot leave the
	// previous one's identifier in force.
	fExpected.Clear();
	if (!IsFile(fCatalog))
		return;
	std::ifstream in(fCatalog, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	VValueBag catalog;
	if (!in || catalog.LoadFromXML(VString(text.str()), VString("base")) != VE_OK) {
		// An unreadable catalog leaves the identity check open.
		fCatalog.clear();
		return;
	}
	(void)catalog.GetVUUID("uuid", fExpected);
}

bool VImportLegacyDataParser::RunWizard() { return ConversionWizardSlot().Get().RunWizard(*this); }

bool VImportLegacyDataParser::IsLegacyDataFile() const
{
	VUUID identifier;
	if (!IsFile(fDataFile) || InspectCurrentDataFile(fDataFile, identifier))
		return false;
	LegacyQzData legacy(fDataFile);
	// Any other error still counts as legacy: true says what the file is, not that it opens whole.
	return legacy.OpenMain() != VE_LEGACY_NOT_LEGACY_FILE;
}

void VImportLegacyDataParser::GetSegmentFiles(std::vector<std::string>& outFiles) const
{
	outFiles.clear();
	if (!IsFile(fDataFile))
		return;
	// The list from the last refresh saves reopening the file; ChangeDataFile empties it, so it
	// cannot describe an earlier choice.
	if (!fSegments.empty()) {
		outFiles = fSegments;
		return;
	}
	VUUID identifier;
	if (InspectCurrentDataFile(fDataFile, identifier))
		return;
	LegacyQzData legacy(fDataFile);
	const VError err = legacy.Open(true);
	if (err == VE_OK || err == VE_LEGACY_SEGMENT_MISSING)
		outFiles = legacy.GetSegmentFiles();
}

VConversionDataInfo VImportLegacyDataParser::RefreshDataFileInfo()
{
	VConversionDataInfo info;
	fDataIdentifier.Clear();
	fSegments.clear();
	if (!IsFile(fDataFile))
		return info;
	std::error_code ec;
	const uLONG8 size = fs::file_size(fDataFile, ec);
	if (InspectCurrentDataFile(fDataFile, fDataIdentifier)) {
		info.fValid = true;
		info.fVersion = kDataVersionCurrent;
		info.fSize = ec ? 0 : size;
		info.fSegments.push_back(fDataFile);
		return info;
	}
	LegacyQzData legacy(fDataFile);
	const VError err = legacy.Open(true);
	if (err == VE_LEGACY_NOT_LEGACY_FILE)
		return info;
	// A legacy file that does not open whole is still shown as one: the run decides.
	info.fValid = true;
	info.fVersion = kDataVersionLegacy;
	// With any other error the file stays valid and legacy, but with no segments and size 0.
	// fDataIdentifier is null on this path, so IdentifiersMatch accepts a legacy file.
	if (err == VE_OK || err == VE_LEGACY_SEGMENT_MISSING) {
		info.fSegments = legacy.GetSegmentFiles();
		info.fSize = ec ? 0 : size;
		fSegments = info.fSegments;
	}
	return info;
}

bool VImportLegacyDataParser::IdentifiersMatch() const { return fExpected.IsNullUUID() || fDataIdentifier.IsNullUUID() || fExpected == fDataIdentifier; }

std::vector<VString> VImportLegacyDataParser::ListNestedSubtables() const
{
	std::vector<VString> nested;
	VDatabaseConverter2004 converter;
	if (fContainer && converter.Load(*fContainer))
		converter.ListNestedSubtables(nested);
	return nested;
}

void VImportLegacyDataParser::ExpectDataFileIdentifier()
{
	// A current file with identifier A makes A the expected one; if ChangeDataFile then picks a
	// file with identifier B, IdentifiersMatch is false after the next refresh. A legacy file
	// leaves the expectation null, which matches everything.
	if (fContainer || fExpectedFromCatalog)
		return;
	(void)InspectCurrentDataFile(fDataFile, fExpected);
}

bool VImportLegacyDataParser::ChangeDataFile(const std::string& inDataFile)
{
	// Paths are compared as text, so another spelling of the same file counts as a change.
	if (inDataFile.empty() || inDataFile == fDataFile)
		return false;
	// The places proposed for the data file follow the one chosen.
	fDataFile = inDataFile;
	fSegments.clear();
	fReplacedData = ReplacedPlaceOf(fDataFile);
	fNewDataPath = fDataFile;
	return true;
}
