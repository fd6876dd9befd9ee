// Whether a structure and its data file may be opened by this program, by their versions: the
// rules on older, newer and much newer files, the questions asked and what their answers
// store in the start-up parameters, and the local opening that refuses on them.

#include "OpeningFixture.h"

#include "database/opening/ApplicationOpener.h"
#include "database/opening/VersionChecks.h"
#include "platform/base/VErrorContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "runtime/errors/LanguageErrors.h"

#include <map>

using namespace ulmo;
using namespace opentest;

namespace {

// A fixed version keeps the tables below independent of the version the engine reports.
constexpr uLONG8 kProgram = MakeVersion(3, 2);

// A smaller major is older whatever the minors are, as 2.9 is against 3.2. Within one major the
// minors do not count, so 3.0 against 3.2 and 4.1 against 4.2 are not older; 3.1 against 3.2 is
// the exception.
TEST(VersionOrder, OlderMeansASmallerMajorOrThreeOneAgainstThreeTwo)
{
	struct Case {
		uLONG8 fFile;
		uLONG8 fProgram;
		bool fOlder;
	} cases[] = {
		{ MakeVersion(3, 1), MakeVersion(3, 2), true },
		{ MakeVersion(3, 1), MakeVersion(4, 0), true },
		{ MakeVersion(2, 9), MakeVersion(3, 2), true },
		{ MakeVersion(3, 2), MakeVersion(3, 2), false },
		{ MakeVersion(3, 0), MakeVersion(3, 2), false },
		{ MakeVersion(4, 1), MakeVersion(4, 2), false },
		{ MakeVersion(4, 0), MakeVersion(3, 2), false },
	};
	for (const Case& c : cases)
		EXPECT_EQ(IsOlderVersion(c.fFile, c.fProgram), c.fOlder) << VersionMajor(c.fFile) << "." << VersionMinor(c.fFile) << " against " << VersionMajor(c.fProgram) << "." << VersionMinor(c.fProgram);
}

// Headers of made-up files, read as the engine would give them.
class VersionChecks : public OpeningFixture {
protected:
	void SetUp() override
	{
		OpeningFixture::SetUp();
		// Questions are answered here instead of by a person. fAnswer is read when the question
		// comes, so a test can change it from row to row, and the titles are kept so that the
		// questions can be counted.
		SetQuestionAnswerer([this](const VString& inTitle, const VString&) {
			fAsked.push_back(inTitle.ToUTF8());
			return fAnswer;
		});
	}

	void Header(const std::string& inName, uLONG8 inVersion, std::function<void(VValueBag&)> inMore = nullptr)
	{
		// The header is found by its full path, the form in which Check looks it up. A second call
		// for the same name replaces the version but keeps the keys set before, which is why the
		// tables clear the headers between rows.
		VValueBag& bag = fHeaders[Path(inName)];
		bag.SetLong8("version", sLONG8(inVersion));
		if (inMore)
			inMore(bag);
	}

	ulmo::VRefPtr<VDatabaseStartupParameters> Files(const std::string& inStructure, const std::string& inData)
	{
		ulmo::VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->SetStructureFile(FileAt(Path(inStructure)).Get(), false);
		// An empty name leaves the parameters without a data file, so only the structure is
		// checked.
		if (!inData.empty())
			parameters->SetDataFile(FileAt(Path(inData)).Get(), false);
		return parameters;
	}

	bool Check(VDatabaseStartupParameters& ioParameters, bool inInteractive)
	{
		// The last argument takes the place of reading the files: it gives the header stored for
		// the path, or false for a header that cannot be read.
		return CheckVersions(ioParameters, inInteractive, kProgram, [this](const std::string& inPath, VValueBag& outHeader) {
			auto found = fHeaders.find(inPath);
			if (found == fHeaders.end())
				return false;
			outHeader = found->second;
			return true;
		});
	}

	std::map<std::string, VValueBag> fHeaders;
	std::vector<std::string> fAsked;
	bool fAnswer = false;
};

TEST_F(VersionChecks, StructureVersions)
{
	struct Case {
		const char* fWhat;
		const char* fFile;
		uLONG8 fVersion;
		bool fCompiledOnly;
		// For an older structure, 0 leaves the choice open and leads to a question if there is
		// someone to ask, 2 converts without a question, and 1 refuses without one.
		sLONG fMode;
		bool fInteractive, fAnswer;
		bool fOpens;
		const char* fAlert; // "" for none
		// An accepted question is stored as mode 2, so the opening that follows knows it has to
		// convert; a refusal leaves the mode at 0.
		sLONG fModeAfter;
		size_t fQuestions;
	} cases[] = {
		{ "same version", "App.QzB", MakeVersion(3, 2), false, 0, false, false, true, "", 0, 0 },
		{ "older, no conversion asked", "App.QzB", MakeVersion(3, 1), false, 0, false, false, false, "", 0, 0 },
		{ "older, conversion in the parameters", "App.QzB", MakeVersion(3, 1), false, 2, false, false, true, "", 2, 0 },
		{ "older, converting accepted", "App.QzB", MakeVersion(2, 0), false, 0, true, true, true, "", 2, 1 },
		{ "older, converting refused", "App.QzB", MakeVersion(2, 0), false, 0, true, false, false, "", 0, 1 },
		{ "older, another mode is never asked", "App.QzB", MakeVersion(2, 0), false, 1, true, true, false, "", 1, 0 },
		{ "older, compiled only", "App.QzB", MakeVersion(3, 1), true, 2, true, true, false, "400/14", 2, 0 },
		{ "newer major", "App.QzB", MakeVersion(4, 0), false, 2, true, true, false, "400/12", 2, 0 },
		{ "newer minor", "App.QzB", MakeVersion(3, 7), false, 0, false, false, true, "", 0, 0 },
		{ "a catalog is the program's own version", "App.QzCatalog", MakeVersion(1, 0), false, 0, true, true, true, "", 0, 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		fHeaders.clear();
		fAlerts.clear();
		fAsked.clear();
		fAnswer = c.fAnswer;
		// Without its source code an older structure is refused even with mode 2 and a willing
		// user, and an alert is shown instead of the question.
		Header(c.fFile, c.fVersion, [&](VValueBag& ioBag) { ioBag.SetBool("source_code_available", !c.fCompiledOnly); });
		auto parameters = Files(c.fFile, "");
		parameters->SetStructureConversionMode(c.fMode);
		EXPECT_EQ(Check(*parameters, c.fInteractive), c.fOpens);
		// The expected list has one entry when the row names an alert and none when its text is
		// empty, so an alert that was not expected fails the row too.
		EXPECT_EQ(fAlerts, std::vector<std::string>(*c.fAlert ? 1 : 0, c.fAlert));
		EXPECT_EQ(parameters->GetStructureConversionMode(), c.fModeAfter);
		EXPECT_EQ(fAsked.size(), c.fQuestions);
	}
}

TEST_F(VersionChecks, TheVersionReadIsKeptInTheParameters)
{
	Header("App.QzB", MakeVersion(3, 2));
	auto parameters = Files("App.QzB", "");
	EXPECT_TRUE(Check(*parameters, false));
	EXPECT_EQ(parameters->GetStructureVersion(), MakeVersion(3, 2));
	// A version already known is not read again.
	Header("App.QzB", MakeVersion(9, 0));
	// A second reading would find 9.0, a newer major than 3.2, and refuse it; the check passes
	// because the 3.2 in the parameters is used.
	EXPECT_TRUE(Check(*parameters, false));
	// A structure to be made has no version to check.
	auto made = Files("New.QzB", "");
	// Files gives the structure with its create flag off, so it is set again with the flag on. No
	// header is stored under this name.
	made->SetStructureFile(FileAt(Path("New.QzB")).Get(), true);
	EXPECT_TRUE(Check(*made, false));
}

TEST_F(VersionChecks, DataVersions)
{
	struct Case {
		const char* fWhat;
		uLONG8 fVersion; // 0: the header cannot be read
		// The rule matters when the data file is one major newer: absent or 0 refuses it, 1 allows
		// it and 2 asks.
		sLONG fRule; // the structure's "open_data_one_version_more_recent_mode"; -1 absent
		sLONG fMode;
		bool fInteractive, fAnswer;
		bool fOpens;
		const char* fAlert;
		// True only when a newer data file was let through, by the rule or by an accepted
		// question; the same version or a conversion leaves it false.
		bool fAllowNewer;
		sLONG fModeAfter;
	} cases[] = {
		{ "same version", MakeVersion(3, 2), -1, 0, false, false, true, "", false, 0 },
		{ "unreadable", 0, -1, 0, false, false, true, "", false, 0 },
		{ "older, not converted", MakeVersion(3, 1), -1, 0, false, false, false, "", false, 0 },
		{ "older, converting accepted", MakeVersion(2, 0), -1, 0, true, true, true, "", false, 2 },
		{ "older, conversion in the parameters", MakeVersion(2, 0), -1, 2, false, false, true, "", false, 2 },
		{ "one major newer, no rule", MakeVersion(4, 0), -1, 0, true, true, false, "400/21", false, 0 },
		{ "one major newer, forbidden", MakeVersion(4, 1), 0, 0, true, true, false, "400/21", false, 0 },
		{ "one major newer, allowed", MakeVersion(4, 0), 1, 0, false, false, true, "", true, 0 },
		{ "one major newer, asked and accepted", MakeVersion(4, 0), 2, 0, true, true, true, "", true, 0 },
		{ "one major newer, asked and refused", MakeVersion(4, 0), 2, 0, true, false, false, "", false, 0 },
		{ "one major newer, no one to ask", MakeVersion(4, 0), 2, 0, false, true, false, "", false, 0 },
		{ "two majors newer, even allowed", MakeVersion(5, 0), 1, 0, true, true, false, "400/21", false, 0 },
	};
	// Against 3.2, versions 4.0 and 4.1 are one major newer and fall under the rule, while 5.0 is
	// two newer and is refused even with rule 1. A refusal by version or rule shows alert 400/21,
	// but a question refused, or one with no one to ask, ends without an alert.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		fHeaders.clear();
		fAlerts.clear();
		fAnswer = c.fAnswer;
		// The structure has the program's own version, so its check passes and the data file
		// decides the row. The rule is read from the structure's header, not from that of the data
		// file.
		Header("App.QzB", kProgram, [&](VValueBag& ioBag) {
			if (c.fRule >= 0)
				ioBag.SetLong("open_data_one_version_more_recent_mode", c.fRule);
		});
		// With version 0 no header is stored, so the reader reports failure; such a file is let
		// through by this check.
		if (c.fVersion != 0)
			Header("App.QzD", c.fVersion);
		auto parameters = Files("App.QzB", "App.QzD");
		parameters->SetDataConversionMode(c.fMode);
		EXPECT_EQ(Check(*parameters, c.fInteractive), c.fOpens);
		EXPECT_EQ(fAlerts, std::vector<std::string>(*c.fAlert ? 1 : 0, c.fAlert));
		EXPECT_EQ(parameters->GetAllowNewerData(), c.fAllowNewer);
		EXPECT_EQ(parameters->GetDataConversionMode(), c.fModeAfter);
	}
}

TEST_F(VersionChecks, ADataFileToBeMadeIsNotRead)
{
	Header("App.QzB", kProgram);
	// This version would be refused if it were read, so the check can pass only because the create
	// flag keeps the header from being read.
	Header("App.QzD", MakeVersion(9, 0));
	auto parameters = Files("App.QzB", "");
	parameters->SetDataFile(FileAt(Path("App.QzD")).Get(), true);
	EXPECT_TRUE(Check(*parameters, false));
	EXPECT_TRUE(fAlerts.empty());
}

// The files the engine made, and the local opening.
TEST_F(VersionChecks, TheOpeningRefusesADataFileOfANewerEngine)
{
	MakeApplication("App.QzB", "App.QzD");
	auto parameters = Files("App.QzB", "App.QzD");
	// Called without a header reader, so the versions come from the files that were just made.
	EXPECT_TRUE(CheckVersions(*parameters, false, CDBQzDatabase::GetEngineVersion()));
	EXPECT_EQ(parameters->GetStructureVersion(), CDBQzDatabase::GetEngineVersion());

	std::string newer = std::to_string(CDBQzDatabase::kFileFormat + 1);
	// The data file is marked with a format one higher than the engine's. The count of changed
	// rows must be 1, which proves that the format row was there and the update took hold.
	ASSERT_EQ(qztest::RunSQLite3(Path("App.QzD"), "UPDATE qz_info SET value = " + newer + " WHERE key = 'format'; SELECT changes();"), "1\n");
	StErrorContextInstaller errors(false, true);
	// Starts as true so that the false checked below must have been written by the opening.
	bool quit = true;
	// New parameters are made for this call, because those above already hold the version read
	// before.
	std::unique_ptr<VQzDatabase_application_impl> opened(OpenLocalOrRemote(*Files("App.QzB", "App.QzD"), &quit, false, false));
	EXPECT_FALSE(opened);
	EXPECT_FALSE(quit);
	EXPECT_EQ(fAlerts, std::vector<std::string>{ "400/21" });
	// The caller finds the general error that the database was not opened; the reason is in the
	// alert.
	EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(errors.GetContext()->GetLastError()), kErrorDatabaseNotOpened);
}

TEST_F(VersionChecks, ARemoteOpeningIsRefusedNamingTheServerDatabase)
{
	ulmo::VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
	parameters->SetServer(VString("Shop"), VString("localhost:19813"), nullptr);
	ASSERT_TRUE(parameters->IsRemote());
	StErrorContextInstaller errors(false, true);
	bool quit = true;
	EXPECT_EQ(OpenLocalOrRemote(*parameters, &quit, false, false), nullptr);
	EXPECT_FALSE(quit);
	VErrorBase* error = errors.GetContext()->GetLast();
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(error->GetError()), kErrorDatabaseNotOpened);
	VString name;
	// The bag is tested before it is read, since an error need not carry one. The name is that of
	// the database on the server, as there is no local file to name.
	ASSERT_TRUE(error->GetBag() && error->GetBag()->GetString("database_name", name));
	EXPECT_EQ(name.ToUTF8(), "Shop");
}

} // namespace
