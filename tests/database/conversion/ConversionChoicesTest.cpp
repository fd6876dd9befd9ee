// The choices of an older database's conversion as its wizard proposes and shows them (the
// places proposed, what a data file is, whether it belongs to the structure, the catalog's
// identifier), and the conversion they drive: the wizard cancelled leaves everything in place,
// accepted its choices decide where the data goes, a new empty data file or an import, and
// the import's log is shown when it holds problems.

#include "database/conversion/ConvertOldDataFile.h"
#include "database/conversion/ConvertOldStructure.h"
#include "database/conversion/OldResourceContainer.h"
#include "database/conversion/VImportLegacyDataParser.h"
#include "database/legacy/ImportDetails.h"
#include "database/legacy/VImportLog.h"
#include "database/opening/DatabaseLocation.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "database/opening/VersionChecks.h"
#include "platform/base/VFile.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "ConversionFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// The wizard as a user answers it: the choices changed by the answer, then accepted or not.
class AnsweringWizard : public IConversionWizard {
public:
	bool RunWizard(VImportLegacyDataParser& ioChoices) override
	{
		++fRuns;
		fSeenData = ioChoices.GetDataFile();
		fSeenNewPath = ioChoices.GetNewDataPath();
		if (fAnswer)
			fAnswer(ioChoices);
		return fAccept;
	}
	bool fAccept = true;
	std::function<void(VImportLegacyDataParser&)> fAnswer;
	int fRuns = 0;
	std::string fSeenData, fSeenNewPath;
};

class RecordingDetails : public IImportDetailsViewer {
public:
	void ShowDetails(const VString& inText) override { fShown.push_back(inText.ToUTF8()); }
	std::vector<std::string> fShown;
};

class ConversionChoices : public ConversionFixture {
protected:
	std::string Path(const std::string& inName) const { return (fFolder / inName).string(); }
	std::string WriteLegacy(const std::string& inName, const std::string& inOptions)
	{
		const std::string path = Path(inName);
		const std::string command = "python3 " QZ_FIXTURES_DIR "/conversion/write_legacy_data.py '" + path + "' " + inOptions;
		EXPECT_EQ(std::system(command.c_str()), 0) << command;
		return path;
	}
	// A current structure and its data file; the structure's identifier.
	VUUID WriteCurrent(const std::string& inName)
	{
		CDBQzDatabase* made = nullptr;
		EXPECT_EQ(CDBQzDatabase::Create(Path(inName + ".QzB"), Path(inName + ".QzD"), &made), VE_OK);
		VRefPtr<CDBQzDatabase> base(made, false);
		if (base)
			base->Close();
		VUUID identifier;
		EXPECT_TRUE(InspectCurrentDataFile(Path(inName + ".QzD"), identifier));
		return identifier;
	}
	void WriteCatalog(const std::string& inName, const std::string& inUUID)
	{
		std::ofstream(Path(inName)) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base name=\"Old\" uuid=\"" << inUUID << "\"></base>\n";
	}
	static std::string Hex(const VUUID& inUUID)
	{
		VString text;
		inUUID.GetString(text);
		return text.ToUTF8();
	}
	std::string Sql(const std::string& inFile, const std::string& inQuery) const
	{
		const std::string command = "sqlite3 '" + inFile + "' \"" + inQuery + "\" 2>&1";
		std::string out;
		if (FILE* pipe = ::popen(command.c_str(), "r")) {
			char buffer[512];
			for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
				out.append(buffer, n);
			::pclose(pipe);
		}
		while (!out.empty() && out.back() == '\n')
			out.pop_back();
		return out;
	}
};

TEST_F(ConversionChoices, ThePlacesAreProposedInTheReplacedFilesFolder)
{
	VImportLegacyDataParser withData("/db/data/Old.QzD", "/db/Old.QzB", false);
	EXPECT_EQ(withData.GetReplacedStructurePlace(), "/db/Replaced Files/Old.QzB");
	EXPECT_EQ(withData.GetReplacedDataPlace(), "/db/data/Replaced Files/Old.QzD");
	EXPECT_EQ(withData.GetNewDataPath(), "/db/data/Old.QzD");
	VImportLegacyDataParser without("", "/db/Old.QzB", false);
	EXPECT_EQ(without.GetReplacedStructurePlace(), "/db/Replaced Files/Old.QzB");
	EXPECT_EQ(without.GetReplacedDataPlace(), "");
	EXPECT_EQ(without.GetNewDataPath(), "");
	// Another data file chosen: its places are proposed; the same one changes nothing.
	EXPECT_TRUE(without.ChangeDataFile("/other/Legacy.QzD"));
	EXPECT_EQ(without.GetReplacedDataPlace(), "/other/Replaced Files/Legacy.QzD");
	EXPECT_EQ(without.GetNewDataPath(), "/other/Legacy.QzD");
	without.SetNewDataPath("/kept.QzD");
	EXPECT_FALSE(without.ChangeDataFile("/other/Legacy.QzD"));
	EXPECT_EQ(without.GetNewDataPath(), "/kept.QzD");
}

// What the wizard shows of each kind of data file, and whether it belongs to the structure.
TEST_F(ConversionChoices, TheDataFileIsShownAsWhatItIs)
{
	const std::string twoSegments = WriteLegacy("Two.QzD", "little --segments 2 --slots 40");
	const std::string missing = WriteLegacy("Gap.QzD", "big --segments 2");
	fs::remove(Path("Gap.2"));
	const VUUID shop = WriteCurrent("Shop");
	std::ofstream(Path("notes.txt")) << "not a data file at all";
	WriteCatalog("shop.xml", Hex(shop));
	WriteCatalog("other.xml", "0123456789ABCDEF0123456789ABCDEF");
	std::error_code ec;
	struct Case {
		const char* fWhat;
		std::string fData;
		const char* fCatalog; // null: none
		bool fValid;
		sLONG fVersion;
		std::vector<std::string> fSegments;
		uLONG8 fKB;
		bool fMatch;
		bool fLegacy;
	};
	const Case cases[] = {
		{ "two segments, main first", twoSegments, nullptr, true, kDataVersionLegacy, { twoSegments, Path("Two.2") }, fs::file_size(twoSegments, ec) / 1024, true, true },
		{ "the second segment missing, its expected path listed", missing, nullptr, true, kDataVersionLegacy, { missing, Path("Gap.2") }, fs::file_size(missing, ec) / 1024, true, true },
		{ "a current data file of the catalog's base", Path("Shop.QzD"), "shop.xml", true, kDataVersionCurrent, { Path("Shop.QzD") }, fs::file_size(Path("Shop.QzD"), ec) / 1024, true, false },
		{ "a current data file of another base", Path("Shop.QzD"), "other.xml", true, kDataVersionCurrent, { Path("Shop.QzD") }, fs::file_size(Path("Shop.QzD"), ec) / 1024, false, false },
		{ "a current data file, no catalog", Path("Shop.QzD"), nullptr, true, kDataVersionCurrent, { Path("Shop.QzD") }, fs::file_size(Path("Shop.QzD"), ec) / 1024, true, false },
		{ "a text file", Path("notes.txt"), nullptr, false, kDataVersionNone, {}, 0, true, false },
		{ "no such file", Path("none.QzD"), nullptr, false, kDataVersionNone, {}, 0, true, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		VImportLegacyDataParser choices(c.fData, Path("Old.QzB"), true);
		choices.SetCatalogFile(c.fCatalog ? Path(c.fCatalog) : Path("catalog.xml"));
		const VConversionDataInfo info = choices.RefreshDataFileInfo();
		EXPECT_EQ(info.fValid, c.fValid);
		EXPECT_EQ(info.fVersion, c.fVersion);
		EXPECT_EQ(info.fSegments, c.fSegments);
		EXPECT_EQ(info.fSize / 1024, c.fKB);
		EXPECT_EQ(choices.IdentifiersMatch(), c.fMatch);
		EXPECT_EQ(choices.IsLegacyDataFile(), c.fLegacy);
		std::vector<std::string> files;
		choices.GetSegmentFiles(files);
		EXPECT_EQ(files, c.fLegacy ? c.fSegments : std::vector<std::string>());
	}
	EXPECT_GT(fs::file_size(twoSegments, ec), 1024u) << "the size in KB is tested on more than one KB";
}

TEST_F(ConversionChoices, TheCatalogGivesTheExpectedIdentifier)
{
	WriteCatalog("good.xml", "00112233445566778899AABBCCDDEEFF");
	std::ofstream(Path("broken.xml")) << "<base uuid=";
	VImportLegacyDataParser choices("", Path("Old.QzB"), true);
	choices.SetCatalogFile(Path("good.xml"));
	EXPECT_EQ(Hex(choices.GetExpectedIdentifier()), "00112233445566778899AABBCCDDEEFF");
	EXPECT_EQ(choices.GetCatalogFile(), Path("good.xml"));
	choices.SetCatalogFile(Path("broken.xml"));
	EXPECT_TRUE(choices.GetExpectedIdentifier().IsNullUUID());
	EXPECT_EQ(choices.GetCatalogFile(), "") << "an unreadable catalog is dropped";
	choices.SetCatalogFile(Path("good.xml"));
	choices.SetCatalogFile(Path("missing.xml"));
	EXPECT_TRUE(choices.GetExpectedIdentifier().IsNullUUID());
	// Without the flag the catalog is kept but gives nothing: the data file's own is expected.
	const VUUID shop = WriteCurrent("Shop");
	VImportLegacyDataParser onPaths(Path("Shop.QzD"), Path("Shop.QzB"), false);
	onPaths.SetCatalogFile(Path("good.xml"));
	EXPECT_TRUE(onPaths.GetExpectedIdentifier().IsNullUUID());
	onPaths.ExpectDataFileIdentifier();
	EXPECT_EQ(onPaths.GetExpectedIdentifier(), shop);
}

// A structure of the older generation is told from anything else by its header alone, and the
// opening takes it as one to convert; a file bearing the name only is no structure at all.
TEST_F(ConversionChoices, AnOldStructureIsRecognisedForTheOpening)
{
	WriteCurrent("Current");
	std::ofstream(Path("Text.QzB")) << "a text file with the name";
	struct Case {
		const char* fWhat;
		std::string fPath;
		bool fOld;
		bool fOpens;
	};
	const Case cases[] = {
		{ "an old structure", Write("invoices"), true, true },
		{ "its resources in the companion file", Write("invoices", "Side.QzB", true), true, true },
		{ "a header of 77 bytes", Write("short", "Short.QzB"), false, false },
		{ "a header without its signature", Write("badsig", "Badsig.QzB"), false, false },
		{ "a current structure", Path("Current.QzB"), false, true },
		{ "a text file", Path("Text.QzB"), false, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		EXPECT_EQ(IsOldStructureFile(c.fPath), c.fOld);
		VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> file(new VFile(VFilePath(VString(c.fPath.c_str()))), false);
		EXPECT_EQ(ReadStructureFile(file.Get(), parameters.Get()), c.fOpens);
		EXPECT_EQ(parameters->GetStructureVersion() == kOlderFormatVersion, c.fOld);
	}
	EXPECT_TRUE(fDialogs.fAlerts.empty()) << "telling says nothing";
}

// The opening's conversion asks the wizard: cancelled, nothing changes; accepted, its choices
// go into the start-up parameters and decide where the data goes.
TEST_F(ConversionChoices, TheWizardsAnswerDrivesTheConversion)
{
	AnsweringWizard wizard;
	StServiceInstaller<IConversionWizard> installed(ConversionWizardSlot(), &wizard);
	const std::string old = Write("invoices");
	const std::string data = WriteLegacy("Old.QzD", "big --records --slots 6");
	auto parameters = [&] {
		VRefPtr<VDatabaseStartupParameters> made(new VDatabaseStartupParameters, false);
		VRefPtr<VFile> file(new VFile(VFilePath(VString(old.c_str()))), false);
		made->SetStructureFile(file.Get(), false);
		return made;
	};

	wizard.fAccept = false;
	VString message;
	VRefPtr<VDatabaseStartupParameters> cancelled = parameters();
	EXPECT_FALSE(ConvertOldStructure(*cancelled, VString("host.invalid"), message));
	EXPECT_TRUE(message.IsEmpty()) << message.ToUTF8();
	EXPECT_EQ(wizard.fSeenData, data) << "the data file beside the structure is proposed";
	EXPECT_EQ(wizard.fSeenNewPath, data);
	EXPECT_TRUE(fs::exists(old) && fs::exists(data));
	EXPECT_FALSE(fs::exists(fFolder / "Replaced Files")) << "nothing is made before the wizard is accepted";

	// Accepted: the start-up method skipped, the records imported into a new file elsewhere,
	// the legacy file left where it was.
	wizard.fAccept = true;
	const std::string elsewhere = Path("New.QzD");
	wizard.fAnswer = [&](VImportLegacyDataParser& ioChoices) {
		ioChoices.SetSkipOnStartup(true);
		ioChoices.SetNewDataPath(elsewhere);
	};
	VRefPtr<VDatabaseStartupParameters> accepted = parameters();
	ASSERT_TRUE(ConvertOldStructure(*accepted, VString("host.invalid"), message)) << message.ToUTF8();
	EXPECT_TRUE(accepted->GetSkipOnStartupMethod());
	ASSERT_TRUE(accepted->GetStructureFile() && accepted->GetDataFile());
	EXPECT_EQ(accepted->GetStructureFile()->GetPath().GetNativePath(), old);
	EXPECT_EQ(accepted->GetDataFile()->GetPath().GetNativePath(), elsewhere);
	EXPECT_TRUE(fs::exists(fFolder / "Replaced Files" / "Old.QzB"));
	EXPECT_TRUE(fs::exists(data)) << "a new data file elsewhere leaves the legacy one in place";
	EXPECT_EQ(Sql(elsewhere, "SELECT count(*) FROM t1 NOT INDEXED"), "6");
}

// Where the data goes by the choices: an import into the legacy file's own place moves its
// files into the structure's replaced-files folder; a new empty data file asked for imports
// nothing; a place taken by another file refuses and moves nothing; a current data file is kept.
TEST_F(ConversionChoices, TheDataFileFollowsTheChoices)
{
	struct Case {
		const char* fWhat;
		bool fLegacy;
		bool fNewData;
		const char* fTarget; // null: the data file's own place
		bool fOccupyTarget;
		bool fSucceeds;
		const char* fRecords; // in t1 of the data file made; null: none made
		bool fMovedAside;
	};
	const Case cases[] = {
		{ "imported at its own place", true, false, nullptr, false, true, "6", true },
		{ "imported elsewhere", true, false, "Elsewhere.QzD", false, true, "6", false },
		{ "a new empty data file at its place", true, true, nullptr, false, true, "0", true },
		{ "the place taken by another file", true, false, "Taken.QzD", true, false, nullptr, false },
		{ "a current data file kept", false, false, nullptr, false, true, nullptr, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
		const std::string old = Write("invoices");
		VConvertedStructure structure;
		VString message;
		ASSERT_TRUE(ConvertOldStructureFile(old, std::string(), VString("host.invalid"), structure, message)) << message.ToUTF8();
		std::string data;
		if (c.fLegacy) {
			data = WriteLegacy("Old.QzD", "little --records --slots 6 --segments 2");
		} else {
			data = Path("Current.QzD");
			CDBQzDatabase* opened = nullptr;
			ASSERT_EQ(CDBQzDatabase::OpenStructure(structure.fStructure, 0, true, &opened), VE_OK);
			VRefPtr<CDBQzDatabase> base(opened, false);
			ASSERT_EQ(base->CreateDataFile(data, 0, std::string()), VE_OK);
			base->Close();
		}
		VImportLegacyDataParser choices(data, old, true);
		choices.SetNewDataFile(c.fNewData);
		if (c.fTarget)
			choices.SetNewDataPath(Path(c.fTarget));
		if (c.fOccupyTarget)
			std::ofstream(Path(c.fTarget)) << "someone's file";
		VConvertedData attached;
		EXPECT_EQ(AttachConvertedDataFile(structure.fStructure, choices, structure.fReplacedFolder, attached, message), c.fSucceeds) << message.ToUTF8();
		const std::string target = c.fTarget ? Path(c.fTarget) : data;
		if (c.fSucceeds) {
			EXPECT_EQ(attached.fDataFile, target);
		}
		if (c.fRecords) {
			EXPECT_EQ(Sql(target, "SELECT count(*) FROM t1 NOT INDEXED"), c.fRecords);
		}
		const fs::path replaced(structure.fReplacedFolder);
		EXPECT_EQ(fs::exists(replaced / "Old.QzD") && fs::exists(replaced / "Old.2"), c.fMovedAside);
		if (c.fLegacy && !c.fMovedAside) {
			EXPECT_TRUE(fs::exists(data) && fs::exists(Path("Old.2"))) << "the legacy files stay in place";
		}
		if (c.fOccupyTarget) {
			std::ifstream in(Path(c.fTarget));
			std::string text;
			std::getline(in, text);
			EXPECT_EQ(text, "someone's file");
		}
	}
}

// An import that met problems shows its log's text, as written; a clean one shows nothing.
TEST_F(ConversionChoices, TheLogIsShownWhenItHoldsProblems)
{
	if (!GetApplicationLocalizationManager()) {
		ASSERT_TRUE(InitApplicationLocalization());
	}
	RecordingDetails details;
	StServiceInstaller<IImportDetailsViewer> installed(ImportDetailsViewerSlot(), &details);
	for (bool damaged : { false, true }) {
		SCOPED_TRACE(damaged ? "damaged" : "clean");
		fs::remove_all(fFolder);
		fs::create_directories(fFolder);
		details.fShown.clear();
		const std::string old = Write("invoices");
		const std::string data = WriteLegacy("Old.QzD", std::string("big --records --slots 5") + (damaged ? " --bad-check 2" : ""));
		VImportLegacyDataParser choices(data, old, true);
		VConvertedStructure structure;
		VConvertedData attached;
		VString message;
		ASSERT_TRUE(ConvertOldStructureWithChoices(choices, VString("host.invalid"), structure, attached, message)) << message.ToUTF8();
		EXPECT_EQ(attached.fReported, damaged);
		ASSERT_EQ(details.fShown.size(), damaged ? 1u : 0u);
		if (damaged) {
			EXPECT_EQ(details.fShown[0], VImportLog::ReadText(attached.fLog).ToUTF8());
			EXPECT_NE(details.fShown[0].find("in record 3 of table 1\r\n"), std::string::npos) << details.fShown[0];
		}
	}
}

} // namespace
