#pragma once

// The choices of the conversion of an older database, as its wizard ("DTC_Wizard") proposes
// and takes them: the data file and what it is (a legacy data file and its segment files, or a
// current one, and whether it belongs to the structure), where the replaced structure and data
// files go, where the new data file is made, whether a new empty data file is wanted and
// whether the start-up method is skipped. The wizard is a form, which lives above the
// database: it runs through ConversionWizardSlot, whose fallback, where no one can be asked,
// keeps the proposed choices.

#include "platform/base/VString.h"
#include "platform/base/VUUID.h"
#include "runtime/ServiceSlot.h"

#include <string>
#include <vector>

class VOldResourceContainer;

// What the wizard shows of a data file ("DTC_C_Data_Version").
enum EConversionDataVersion : ulmo::sLONG { kDataVersionNone = 0, kDataVersionCurrent = 11, kDataVersionLegacy = 2004 };

struct VConversionDataInfo {
	bool fValid = false; // the data file can be used
	ulmo::sLONG fVersion = kDataVersionNone;
	std::vector<std::string> fSegments; // the files that make it up, the main file first
	ulmo::uLONG8 fSize = 0; // bytes of its main file
};

class VImportLegacyDataParser {
public:
	// On paths: inExpectedFromCatalog when the catalog (SetCatalogFile) gives the data
	// identifier the data file must have; else the data file's own is expected.
	VImportLegacyDataParser(const std::string& inDataFile, const std::string& inStructure, bool inExpectedFromCatalog);
	// On the old structure's container (not owned; it outlives this object): the catalog gives
	// the expected identifier.
	VImportLegacyDataParser(const std::string& inDataFile, const std::string& inStructure, const VOldResourceContainer& inContainer);

	// The catalog replaced; with the identifier from the catalog, its base's "uuid" is expected
	// (null, and the catalog dropped, when it cannot be read; null when there is none).
	void SetCatalogFile(const std::string& inCatalog);
	// The wizard shown over these choices; true when it was accepted.
	bool RunWizard();
	// The data file is there, is no current data file and opens as a legacy one.
	bool IsLegacyDataFile() const;
	// The legacy data file's files, the main file first (those the wizard listed, else read
	// now); empty without a data file there or when it is a current one.
	void GetSegmentFiles(std::vector<std::string>& outFiles) const;

	// --- The wizard's steps
	// What the data file is, its identifier read: the segment list kept for GetSegmentFiles.
	VConversionDataInfo RefreshDataFileInfo();
	// The identifiers agree, or one of them is null.
	bool IdentifiersMatch() const;
	// The subtable fields inside subtables of the old structure ("[table]field'field"), which
	// are not converted; none without a container or when it does not load.
	std::vector<ulmo::VString> ListNestedSubtables() const;
	// When the catalog gives no identifier (no container, and the caller did not ask for it),
	// the data file's own is the one expected.
	void ExpectDataFileIdentifier();
	// Another data file chosen: true when it differs from the current one, which it replaces;
	// the replaced data files' place and the new data file's path are proposed for it anew.
	bool ChangeDataFile(const std::string& inDataFile);

	// --- The choices
	const std::string& GetStructureFile() const { return fStructure; }
	const VOldResourceContainer* GetContainer() const { return fContainer; }
	const std::string& GetDataFile() const { return fDataFile; }
	const std::string& GetCatalogFile() const { return fCatalog; }
	bool IsExpectedFromCatalog() const { return fExpectedFromCatalog; }
	bool GetSkipOnStartup() const { return fSkipOnStartup; }
	void SetSkipOnStartup(bool inSkip) { fSkipOnStartup = inSkip; }
	bool GetNewDataFile() const { return fNewDataFile; }
	void SetNewDataFile(bool inNew) { fNewDataFile = inNew; }
	// The place of the replaced structure file: its folder is the replaced-files folder.
	const std::string& GetReplacedStructurePlace() const { return fReplacedStructure; }
	void SetReplacedStructurePlace(const std::string& inPlace) { fReplacedStructure = inPlace; }
	const std::string& GetReplacedDataPlace() const { return fReplacedData; }
	void SetReplacedDataPlace(const std::string& inPlace) { fReplacedData = inPlace; }
	// The data file the converted structure opens with.
	const std::string& GetNewDataPath() const { return fNewDataPath; }
	void SetNewDataPath(const std::string& inPath) { fNewDataPath = inPath; }
	const ulmo::VUUID& GetExpectedIdentifier() const { return fExpected; }
	const ulmo::VUUID& GetDataIdentifier() const { return fDataIdentifier; }

private:
	void Propose();

	std::string fStructure;
	const VOldResourceContainer* fContainer = nullptr;
	std::string fDataFile;
	std::vector<std::string> fSegments;
	std::string fCatalog;
	bool fSkipOnStartup = false;
	bool fExpectedFromCatalog = false;
	bool fNewDataFile = false;
	std::string fReplacedStructure;
	std::string fReplacedData;
	std::string fNewDataPath;
	ulmo::VUUID fExpected;
	ulmo::VUUID fDataIdentifier;
};

// The data file's identifier (the structure it belongs to) when it is a current data file;
// false for any other file.
bool InspectCurrentDataFile(const std::string& inPath, ulmo::VUUID& outIdentifier);

// Shows the wizard over the choices and answers whether it was accepted (the choices then
// hold the user's).
class IConversionWizard {
public:
	virtual ~IConversionWizard() = default;
	virtual bool RunWizard(VImportLegacyDataParser& ioChoices) = 0;
};

// No one to ask: the proposed choices stand, as `qzapp convert` takes them.
class VProposedConversionChoices : public IConversionWizard {
public:
	bool RunWizard(VImportLegacyDataParser&) override { return true; }
};

ulmo::VServiceSlot<IConversionWizard>& ConversionWizardSlot();
