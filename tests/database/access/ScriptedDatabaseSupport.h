#pragma once

// The invoices database with project methods given as text, run by the interpreter in
// processes whose database contexts are engine-backed: method code reads and writes the
// fields of current records, and tables may have trigger methods.

#include "AccessTestSupport.h"
#include "RecordTestSupport.h"

#include "database/access/VDBBaseContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/interpreter/CommandCalls.h"
#include "language/objects/VListSyntaxAnalyser.h"
#include "language/objects/VQzVariables.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/parser/VListLanguageCatalog.h"
#include "language/registry/CommandCallBlock.h"
#include "values/tokens/VQzTokens.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scripted {

// A command table of test bodies (command n runs inHandlers[n - 1]) and the syntax line of one of
// them, installed while it lives. Contexts take the table when they are made: make it first.
class StTestCommands final : private ICommandSyntaxProvider {
public:
	StTestCommands(const LanguageCommandProc* inHandlers, int32_t inCount, int32_t inCommand, const char* inSyntax);
	~StTestCommands();
	StTestCommands(const StTestCommands&) = delete;
	StTestCommands& operator=(const StTestCommands&) = delete;

private:
	bool GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable) override;
	uint64_t GetSyntaxGeneration() override { return fGeneration; }

	int32_t fCommand;
	VSyntaxBuffer fSyntax;
	LanguageCommandTable fSavedTables[2];
	ICommandSyntaxProvider* fSavedProvider;
	uint64_t fGeneration = NewCommandSyntaxGeneration();
};

class MethodDatabase : public VQzDatabase {
public:
	explicit MethodDatabase(CDBQzDatabase* inEngine)
		: VQzDatabase(inEngine)
	{}
	VQzTokens* RetainMethodCode(ulmo::sLONG inMethodID, ulmo::sWORD* outError) override;
	// Lines joined by "\n", tokenized against the database's tables.
	void AddMethodText(const std::string& inName, const std::string& inText);
	// Runs before a table's trigger method, in the process that runs it.
	ulmo::sWORD ExecuteTrigger(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, ulmo::sLONG inEvent, LanguageValue& ioResult) override;
	std::function<void(VDBLanguageContext*, VDBQzTableProxy*)> fBeforeTrigger;

private:
	std::vector<ulmo::VRefPtr<VQzTokens>> fCode;
};

// A process: its engine context, database context and language context.
struct Process {
	ulmo::VRefPtr<CDBQzContext> fOwner;
	ulmo::VRefPtr<VDBBaseContext_dbqz> fBase;
	ulmo::VRefPtr<VDBLanguageContext> fLanguage;

	VDBTableContext_dbqz_Table* Table(ulmo::sWORD inNumber) const
	{
		return static_cast<VDBTableContext_dbqz_Table*>(fBase->GetTableContextByNumber(inNumber, true));
	}
};

class ScriptedDatabaseTest : public ::testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;
	// Table properties set before the database object is built (trigger flags).
	virtual void PrepareStructure(CDBQzDatabase*) {}

	Process NewProcess(const char* inTaskName);
	// Runs method text in the process; the locals stay readable until the next run.
	// inBeforeRun, when given, is called once the text is tokenized, just before it runs.
	int16_t Run(const Process& inProcess, const std::string& inText, const std::function<void()>& inBeforeRun = {});
	// A local of the last run: "kind:value".
	std::string Local(const std::string& inName);
	// Runs inBody as code of the process does (the process's frame current in this task).
	static void AsProcess(const Process& inProcess, const std::function<void()>& inBody);
	// Makes an invoice with the number and total and saves it as the process's code would;
	// false when refused.
	static bool SaveNewInvoice(const Process& inProcess, ulmo::sLONG inNumber, double inTotal);
	std::string SQL(const std::string& inQuery) const { return qztest::RunSQLite3(fFolder.Path("data.qzd"), inQuery); }

	accesstest::TempFolder fFolder;
	ulmo::VRefPtr<CDBQzDatabase> fEngine;
	std::unique_ptr<MethodDatabase> fDatabase;
	VListLanguageCatalog fCatalog;
	VListCodeDatabase fNames;
	ulmo::VRefPtr<VDBLanguageRoot> fRoot;
	Process fA;
	ulmo::VRefPtr<VQzVariables> fLocals;
};

} // namespace scripted
