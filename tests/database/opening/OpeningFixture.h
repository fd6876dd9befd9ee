#pragma once

// An application's files in a temporary folder, made from a small structure definition, and
// the opening of them as the program does, with the alerts it shows collected.

#include "support/TempFolder.h"

#include "app/usermode/NewStructureResources.h"
#include "app/usermode/StructureDefinition.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationOpening.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "resources/CPseudoResManager.h"
#include "runtime/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace opentest {

inline const char* kDefinition =
	"<base name=\"App\"><table name=\"Customers\" id=\"1\">"
	"<field name=\"ID\" id=\"1\" kind=\"long\"/><field name=\"Name\" id=\"2\" kind=\"alpha\" limiting_length=\"40\"/>"
	"</table><table name=\"Orders\" id=\"2\"><field name=\"Total\" id=\"1\" kind=\"real\"/></table></base>";

class OpeningFixture : public ::testing::Test {
protected:
	void SetUp() override
	{
		fPreviousSink = SetAlertSink([this](const AlertRecord& inAlert) {
			fAlerts.push_back(inAlert.fList != 0 ? std::to_string(inAlert.fList) + "/" + std::to_string(inAlert.fItem) : inAlert.fText.ToUTF8());
		});
		fPreviousAnswerer = SetQuestionAnswerer(nullptr);
		VNewStructureResources::Install();
	}
	void TearDown() override
	{
		Close();
		// What the test's saves queued for the main task is handled here, not by the next test.
		DispatchPendingResourceMessages();
		ulmo::VRefPtr<VDatabaseStartupParameters> dropped(TakeScheduledReopen(), false);
		SetAlertSink(fPreviousSink);
		SetQuestionAnswerer(fPreviousAnswerer);
	}

	// A structure (and, with a data name, its data file) from the definition.
	void MakeApplication(const std::string& inStructure, const std::string& inData, const char* inDefinition = kDefinition)
	{
		ulmo::VString message;
		ulmo::VRefPtr<ulmo::VValueBag> definition(LoadBagFromXMLText(ulmo::VString(inDefinition), ulmo::VString("base"), &message), false);
		ASSERT_TRUE(definition) << message.ToUTF8();
		ASSERT_TRUE(CreateDatabaseFromDefinition(Path(inStructure), inData.empty() ? std::string() : Path(inData), definition.Get(), nullptr, message)) << message.ToUTF8();
	}

	std::string Path(const std::string& inName) const { return fFolder.Path(inName); }
	static ulmo::VRefPtr<ulmo::VFile> FileAt(const std::string& inPath) { return ulmo::VRefPtr<ulmo::VFile>(new ulmo::VFile(ulmo::VString(inPath.c_str())), false); }

	ulmo::VRefPtr<VDatabaseStartupParameters> Parameters(const std::string& inStructure, const std::string& inData = std::string())
	{
		ulmo::VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		parameters->SetStructureFile(FileAt(Path(inStructure)).Get(), false);
		if (!inData.empty()) {
			auto data = FileAt(Path(inData));
			parameters->SetDataFile(data.Get(), !data->Exists());
		}
		return parameters;
	}

	// Opens as the program does; the database stays open until Close.
	ulmo::sWORD Open(VDatabaseStartupParameters* inParameters)
	{
		Close();
		fDatabase = std::make_unique<VQzDatabase_application_impl>(inParameters, false, false);
		return OpenApplicationFiles(*fDatabase, fResources);
	}
	void Close() { fDatabase.reset(); }

	bool SawAlert(const std::string& inAlert) const
	{
		for (auto& alert : fAlerts)
			if (alert.find(inAlert) != std::string::npos)
				return true;
		return false;
	}
	bool HasNote(const std::string& inNote) const
	{
		for (auto& note : fDatabase->GetOpeningNotes())
			if (note.find(inNote) != std::string::npos)
				return true;
		return false;
	}

	qztest::TempFolder fFolder{ "qz-open" };
	CPseudoResManager fResources;
	std::unique_ptr<VQzDatabase_application_impl> fDatabase;
	std::vector<std::string> fAlerts;
	AlertSink fPreviousSink;
	QuestionAnswerer fPreviousAnswerer;
};

} // namespace opentest
