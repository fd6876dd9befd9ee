// The program's common localization files: the language asked for, else English; the file
// named by the ISO 639-1 code first, by the RFC 3066bis code otherwise.

#include "support/TempFolder.h"

#include "database/application/VQzDatabase.h"
#include "database/opening/VStructureManagers.h"
#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

class CommonLocalizationProcess : public VProcess {
protected:
	void DoQuit() override {}
};

void WriteXliff(const fs::path& inFile, const char* inKey, const char* inText)
{
	fs::create_directories(inFile.parent_path());
	std::ofstream out(inFile);
	out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		   "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\"><file original=\"common\" datatype=\"plaintext\" source-language=\"en\"><body>"
		<< "<trans-unit id=\"" << inKey << "\" resname=\"" << inKey << "\"><source>" << inText << "</source></trans-unit>"
		<< "</body></file></xliff>\n";
}

class CommonLocalization : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!VProcess::Get())
			fProcess = std::make_unique<CommonLocalizationProcess>();
		const char* previous = getenv("QZ_SHARE_DIR");
		fPreviousShare = previous ? previous : "";
		fHadShare = previous != nullptr;
		setenv("QZ_SHARE_DIR", fFolder.GetPath().string().c_str(), 1);
		WriteXliff(fFolder.GetPath() / "en.lproj" / "Commonen.xlf", "common_greeting", "Hello");
		// The ISO name wins over the RFC one; French has only the RFC name.
		WriteXliff(fFolder.GetPath() / "en.lproj" / "Commonen-US.xlf", "common_greeting", "Howdy");
		WriteXliff(fFolder.GetPath() / "fr.lproj" / "Commonfr-FR.xlf", "common_greeting", "Bonjour");
		WriteXliff(fFolder.GetPath() / "de.lproj" / "Common.xlf", "common_greeting", "Hallo");
	}
	void TearDown() override
	{
		if (fHadShare)
			setenv("QZ_SHARE_DIR", fPreviousShare.c_str(), 1);
		else
			unsetenv("QZ_SHARE_DIR");
		fProcess.reset();
	}

	// The greeting a manager of the dialect knows once the common files are loaded for the
	// language; "" when it knows none.
	std::string Greeting(DialectCode inLanguage)
	{
		VQzDatabase database(nullptr);
		VRefPtr<VFolder> empty(new VFolder(VString((fFolder.GetPath() / "none").string().c_str())), false);
		VRefPtr<VQzLocalizationManager> manager(new VQzLocalizationManager(nullptr, inLanguage, empty.Get()), false);
		LoadCommonLocalization(database, *manager, inLanguage);
		VString text;
		return manager->GetXliffString(VString("common_greeting"), text) ? text.ToUTF8() : std::string();
	}

	qztest::TempFolder fFolder{ "qz-common-xlf" };
	std::unique_ptr<VProcess> fProcess;
	std::string fPreviousShare;
	bool fHadShare = false;
};

TEST_F(CommonLocalization, TheLanguagesFolderGivesTheFileOfItsCode)
{
	struct Case {
		DialectCode language;
		const char* greeting;
	} cases[] = {
		{ 1033, "Hello" }, // "Commonen.xlf" before "Commonen-US.xlf"
		{ 1036, "Bonjour" }, // only "Commonfr-FR.xlf"
		{ 1031, "" }, // its folder holds no file of its codes
		{ 1041, "Hello" }, // no folder of the language: English
	};
	for (const Case& c : cases)
		EXPECT_EQ(Greeting(c.language), c.greeting) << c.language;
}

TEST_F(CommonLocalization, NothingIsLoadedWithoutTheProgramsResourcesFolder)
{
	setenv("QZ_SHARE_DIR", (fFolder.GetPath() / "missing").string().c_str(), 1);
	EXPECT_EQ(Greeting(1033), "");
}

} // namespace
