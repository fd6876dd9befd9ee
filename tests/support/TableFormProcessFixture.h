#pragma once

// A small application of its own, opened as the program opens it, on the headless desk of the
// dialog runs: [Customers] (Name, City) with three records (a derived fixture gives its own
// structure and records) and the list form "Forms/List.json"
// beside the structure. Bodies run in a language process whose contexts are those of the
// application; its base context keeps [Customers]' table context with the list set as its
// output form (as `table_output_form_set` sets it).

#include "DialogProcessFixture.h"
#include "TempFolder.h"

#include "app/usermode/NewStructureResources.h"
#include "app/usermode/StructureDefinition.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase_application.h"
#include "database/opening/VApplicationStartUp.h"
#include "database/opening/VDatabaseStartupParameters.h"
#include "runtime/dialogs/Alerts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

class TableFormProcessFixture : public DialogProcessFixture {
protected:
	static constexpr const char* kListForm = "Forms/List.json";

	void SetUp() override
	{
		DialogProcessFixture::SetUp();
		fPreviousSink = SetAlertSink([](const AlertRecord&) {});
		VNewStructureResources::Install();
		ulmo::VString message;
		ulmo::VRefPtr<ulmo::VValueBag> bag(LoadBagFromXMLText(ulmo::VString(GetDefinition()), ulmo::VString("base"), &message), false);
		ASSERT_TRUE(bag) << message.ToUTF8();
		ASSERT_TRUE(CreateDatabaseFromDefinition(fFolder.Path("Lists.QzB"), fFolder.Path("Lists.QzD"), bag.Get(), nullptr, message)) << message.ToUTF8();
		ASSERT_EQ(qztest::RunSQLite3(fFolder.Path("Lists.QzD"), GetRecordsSQL()), "");
		std::filesystem::create_directories(fFolder.GetPath() / "Forms");
		std::ofstream(fFolder.GetPath() / kListForm) << R"({"markerHeader": 30, "markerBody": 52, "markerBreak": 52, "markerFooter": 60,
			"pages": [{"objects": {}}, {"objects": {
				"hName": {"type": "text", "text": "Name", "left": 10, "top": 5, "width": 150, "height": 20},
				"Name": {"type": "input", "dataSource": "[Customers]Name", "left": 10, "top": 31, "width": 150, "height": 20, "enterable": false},
				"City": {"type": "input", "dataSource": "[Customers]City", "left": 170, "top": 31, "width": 150, "height": 20, "enterable": false}}}]})";
		ulmo::VRefPtr<VDatabaseStartupParameters> parameters(new VDatabaseStartupParameters, false);
		ulmo::VRefPtr<ulmo::VFile> structure(new ulmo::VFile(ulmo::VString(fFolder.Path("Lists.QzB").c_str())), false);
		parameters->SetStructureFile(structure.Get(), false);
		fDatabase.reset(OpenApplicationDatabase(parameters.Get(), false, false));
		ASSERT_TRUE(fDatabase);
	}
	// The structure (table 1 first) and the SQL that fills its data file.
	virtual const char* GetDefinition() const
	{
		return "<base name=\"Lists\"><table name=\"Customers\" id=\"1\">"
			   "<field name=\"Name\" id=\"1\" kind=\"alpha\" limiting_length=\"40\"/>"
			   "<field name=\"City\" id=\"2\" kind=\"alpha\" limiting_length=\"40\"/></table></base>";
	}
	virtual const char* GetRecordsSQL() const { return "INSERT INTO t1(rec, f1, f2) VALUES (0, 'Ada', 'Lyon'), (1, 'Bob', 'Nice'), (2, 'Cy', 'Lille');"; }

	void TearDown() override
	{
		fDatabase.reset();
		SetAlertSink(fPreviousSink);
		DialogProcessFixture::TearDown();
	}

	// The body runs in a process of the application with [Customers]' proxy, its table context
	// selecting all records, the list form as its output form unless inOutputForm is false; the
	// windows of the process's stack close after it; inEachPass (when given) runs at every pass
	// of the main loop meanwhile.
	void RunInTableProcess(const std::function<void(VDBLanguageContext*, VDBQzTableProxy*)>& inBody, bool inOutputForm = true, const std::function<void()>& inEachPass = {})
	{
		bool done = false;
		const ulmo::sLONG process = NewLanguageProcess(
			[&](VQzTask* inProcess, ulmo::IRefCountable*) {
				if (ProcessContextsSlot().Get().AttachToMainProcess(fDatabase.get(), inProcess)) {
					VDBLanguageContext* context = inProcess->GetLanguageContext();
					VDBQzTableProxy* proxy = fDatabase->GetTableProxy(1);
					VDBTableContext* table = context->GetBaseContext() ? context->GetBaseContext()->RetainTableContext(proxy) : nullptr;
					if (table) {
						table->SelectAllRecords(0);
						table->SetOutputFormID(inOutputForm ? GetFormFileDesignation(ulmo::VString(kListForm)) : 0);
						ReleaseRefCountable(&table);
						inBody(context, proxy);
					} else {
						ADD_FAILURE() << "no table context for [Customers]";
					}
					context->GetWindowStack()->CloseAllWindows();
					ProcessContextsSlot().Get().CloseContexts(inProcess);
				} else {
					ADD_FAILURE() << "no contexts for the application";
				}
				done = true;
			},
			0, ulmo::VString("Lists"), kNewProcessType, 0, nullptr);
		ASSERT_GT(process, 0);
		ASSERT_TRUE(RunUntil([&] {
			if (inEachPass)
				inEachPass();
			return done;
		}));
	}

	qztest::TempFolder fFolder{ "qz-lists" };
	std::unique_ptr<VQzDatabase_application_impl> fDatabase;
	AlertSink fPreviousSink;
};
