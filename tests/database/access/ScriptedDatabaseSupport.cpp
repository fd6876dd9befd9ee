/*
 * Stands up an interpreter over a temporary invoices database so tests can run method text and
 * look at its locals, its records and its triggers. SetUp builds the engine database, the language
 * database and the root in that order, puts several of them in process-wide slots, and then opens
 * process A. Run tokenizes text, executes it in a process under a frame of its own and leaves the
 * variables in fLocals, where Local reads them. Methods added as text are kept by the database and
 * handed out by number. TearDown releases processes before the root, database and engine they were
 * made from, and clears the slots SetUp filled.
 */
#include "ScriptedDatabaseSupport.h"

#include "language/context/CurrentFieldAccess.h"
#include "language/commands/FieldAggregates.h"
#include "language/parser/StructureCodeNames.h"
#include "database/access/VBQzTriggerManager.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/parser/ICodeDatabase.h"
#include "language/registry/LanguageCatalog.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"

#include <cstdio>

using namespace ulmo;
using namespace recordtest;

namespace scripted {

// The tables and provider in force are saved by the initializers, before the body installs new
// ones. Nested instances must therefore end in reverse order, each putting back what it found.
StTestCommands::StTestCommands(const LanguageCommandProc* inHandlers, int32_t inCount, int32_t inCommand, const char* inSyntax)
	: fCommand(inCommand)
	, fSavedTables{ GetLanguageCommandTable(false), GetLanguageCommandTable(true) }
	, fSavedProvider(CommandSyntaxProviderSlot().Install(this))
{
	VListSyntaxAnalyser analyser;
	VString name;
	int32_t theme = 0;
	// A syntax line that does not parse leaves an empty buffer, which GetCommandSyntax answers as
	// having no syntax.
	if (!analyser.AnalyseSyntax(VString(inSyntax), fSyntax, name, theme))
		fSyntax.Clear();
	LanguageCommandTable table{ inHandlers, inCount };
	SetLanguageCommandTables(table, table);
}

StTestCommands::~StTestCommands()
{
	CommandSyntaxProviderSlot().Install(fSavedProvider);
	SetLanguageCommandTables(fSavedTables[0], fSavedTables[1]);
}

bool StTestCommands::GetCommandSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	// Other commands get false with the outputs untouched. On success the caller receives a
	// pointer into fSyntax, good only while this object lives.
	if (inCommand != fCommand || fSyntax.GetDataSize() == 0)
		return false;
	*outBuffer = static_cast<const uBYTE*>(fSyntax.GetDataPtr());
	*outSize = int32_t(fSyntax.GetDataSize());
	*outAvailable = true;
	return true;
}

VQzTokens* MethodDatabase::RetainMethodCode(sLONG inMethodID, sWORD* outError)
{
	// Method numbers start at 1: with two methods added, 1 and 2 are found, while 0 and 3 give
	// kErrorNoMethod.
	if (inMethodID < 1 || inMethodID > sLONG(fCode.size())) {
		*outError = kErrorNoMethod;
		return nullptr;
	}
	*outError = 0;
	// The caller receives a reference of its own to release; fCode keeps the other.
	return RetainRefCountable(fCode[size_t(inMethodID - 1)].Get());
}

void MethodDatabase::AddMethodText(const std::string& inName, const std::string& inText)
{
	std::string text = inText;
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	VQzTokens* tokens = TokenizeText(VString(text.c_str()), 0);
	// A failed assertion returns from here, so text that does not tokenize adds neither code nor
	// method.
	ASSERT_NE(tokens, nullptr);
	// The code goes in first because the size after the insertion becomes the method's number: the
	// first method gets 1 and is found at fCode[0].
	fCode.emplace_back(tokens, false);
	VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(this, sLONG(fCode.size()), VString(inName.c_str())), false);
	AddMethod(method.Get());
}

sWORD MethodDatabase::ExecuteTrigger(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, sLONG inEvent, LanguageValue& ioResult)
{
	// Calling an empty std::function throws, so a test that sets no hook goes straight to the base
	// class, whose result is returned unchanged.
	if (fBeforeTrigger)
		fBeforeTrigger(inContext, inTable);
	return VQzDatabase::ExecuteTrigger(inContext, inTable, inEvent, ioResult);
}

void ScriptedDatabaseTest::SetUp()
{
	ASSERT_TRUE(fCatalog.LoadNamesFile(std::string(QZ_FIXTURES_DIR) + "/language/test_catalog.txt"));
	SetProgramLanguageCatalog(&fCatalog);
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	CDBQzDatabase* engine = nullptr;
	ASSERT_EQ(manager->CreateDatabase(fFolder.Path("structure.qzs"), fFolder.Path("data.qzd"), &engine), VE_OK);
	fEngine.Adopt(engine);
	BuildInvoices(engine);
	// Runs while only the engine database exists, so that what a test class sets here is in place
	// when BuildTableProxies runs.
	PrepareStructure(engine);
	fDatabase = std::make_unique<MethodDatabase>(engine);
	ASSERT_TRUE(fDatabase->BuildTableProxies());
	VQzDatabase::SetHostDatabase(fDatabase.get());
	AddStructureCodeNames(fDatabase.get(), fNames);
	SetHostCodeDatabase(&fNames);
	fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(fDatabase.get(), nullptr)), false);
	ASSERT_TRUE(fRoot);
	// The database must know its root before NewProcess asks it for a language context.
	fDatabase->SetLanguageRoot(fRoot.Get());
	InstallCurrentFieldAccess();
	InstallFieldAggregates();
	InstallTriggerManager(fDatabase.get());
	fA = NewProcess("Process A");
}

void ScriptedDatabaseTest::TearDown()
{
	// The task's error stack outlives the test: what a test leaves there (some check that an
	// error stays on the task) would be met by the next test's language as its own.
	vFlushErrors();
	fLocals = nullptr;
	fA = Process();
	// TearDown also runs after a failed assertion in SetUp, so the database and the engine may not
	// exist yet.
	if (fDatabase) {
		RemoveTriggerManager(fDatabase.get());
		fDatabase->SetLanguageRoot(nullptr);
	}
	fRoot = nullptr;
	// The slots hold plain pointers, some to members of this fixture, and must be emptied before
	// those members go.
	FieldAccessSlot().Install(nullptr);
	SetHostCodeDatabase(nullptr);
	SetProgramLanguageCatalog(nullptr);
	VQzDatabase::SetHostDatabase(nullptr);
	fDatabase.reset();
	if (fEngine)
		fEngine->Close();
	fEngine = nullptr;
}

Process ScriptedDatabaseTest::NewProcess(const char* inTaskName)
{
	// Each context is made from the one before: engine context, database context, language
	// context.
	Process process;
	process.fOwner.Adopt(fEngine->NewContext());
	process.fOwner->SetDescription(VString("user"), VString(inTaskName));
	VRefPtr<CDBQzBaseContext> engine(process.fOwner->OpenBaseContext(), false);
	process.fBase.Adopt(new VDBBaseContext_dbqz(fDatabase.get(), engine.Get()));
	process.fLanguage.Adopt(fDatabase->CreateLanguageContext(process.fBase.Get(), nullptr));
	EXPECT_TRUE(process.fLanguage);
	return process;
}

int16_t ScriptedDatabaseTest::Run(const Process& inProcess, const std::string& inText, const std::function<void()>& inBeforeRun)
{
	std::string text = inText;
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	EXPECT_TRUE(tokens);
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(inProcess.fLanguage->GetInterpretedContext());
	EXPECT_NE(interpreted, nullptr);
	// Returns -1 without running anything; fLocals still holds the variables of the previous run.
	if (!tokens || !interpreted)
		return -1;
	// A new container for each run, so a name set by an earlier run is not found again.
	fLocals.Adopt(new VQzVariables(true));
	SetLanguageErrorCode(inProcess.fLanguage.Get(), 0);
	calcblock frame(inProcess.fLanguage.Get(), nullptr, 0, nullptr);
	// The frame lives on this function's stack, so the previous one is put back before returning.
	// The hook below already sees this frame as current.
	calcblock* previous = inProcess.fLanguage->SwapCurrentFrame(&frame);
	if (inBeforeRun)
		inBeforeRun();
	int16_t code = interpreted->ExecuteMethodTokens(frame, tokens.Get(), nullptr, 0, fLocals.Get());
	inProcess.fLanguage->SwapCurrentFrame(previous);
	return code;
}

std::string ScriptedDatabaseTest::Local(const std::string& inName)
{
	uBYTE name[256];
	MakeVariableName(VString(inName.c_str()), name);
	StLanguageValue value;
	// Covers both a test that has run nothing yet and a name the last run did not set.
	if (!fLocals || !fLocals->CopyVariable(fA.fLanguage->GetCollator(), name, value.Get()))
		return "<none>";
	std::string kind = std::to_string(value->fKind) + ":";
	if (value->fKind == lkReal) {
		char number[64];
		// The %g format keeps six significant digits: 2.5 reads as 2.5, but 1234567 reads as
		// 1.23457e+06.
		std::snprintf(number, sizeof(number), "%g", CellGet<double>(&value.Get(), kValueOffset));
		return kind + number;
	}
	if (value->fKind == lkLongInteger)
		return kind + std::to_string(CellGet<int32_t>(&value.Get(), kValueOffset));
	VString text;
	LanguageValueToString(value.Get(), text);
	return kind + text.ToUTF8();
}

void ScriptedDatabaseTest::AsProcess(const Process& inProcess, const std::function<void()>& inBody)
{
	calcblock frame(inProcess.fLanguage.Get(), nullptr, 0, nullptr);
	calcblock* previous = inProcess.fLanguage->SwapCurrentFrame(&frame);
	inBody();
	inProcess.fLanguage->SwapCurrentFrame(previous);
}

bool ScriptedDatabaseTest::SaveNewInvoice(const Process& inProcess, sLONG inNumber, double inTotal)
{
	VDBTableContext_dbqz_Table* invoices = inProcess.Table(kInvoices);
	// A refused creation returns before any field is touched.
	if (!invoices->CreateRecord(0))
		return false;
	CDBQzRecord* record = invoices->GetCurrentEngineRecord();
	record->GetFieldValue(kInvoiceNumber).GetValue()->FromLong(inNumber);
	record->GetFieldValue(kInvoiceNumber).GetValue()->SetNull(false);
	record->TouchField(kInvoiceNumber);
	record->GetFieldValue(kInvoiceTotal).GetValue()->FromReal(inTotal);
	record->GetFieldValue(kInvoiceTotal).GetValue()->SetNull(false);
	record->TouchField(kInvoiceTotal);
	bool saved = false;
	// Only the save needs the process's frame, since saving may run a trigger method; the fields
	// above are filled directly in the engine's record.
	AsProcess(inProcess, [&] { saved = invoices->SaveCurrentRecord(0); });
	return saved;
}

} // namespace scripted
