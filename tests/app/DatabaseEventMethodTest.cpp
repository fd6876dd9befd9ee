// The database's event method as an application stores it: its code in the structure, named
// by the structure's database-method table, run by the background event process for the
// application's activation commands.

#include "support/TempFolder.h"
#include "support/WindowEventsFixture.h"

#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "values/tokens/VQzTokens.h"
#include "values/VLanguageParameterList.h"
#include "values/LanguageValue.h"
#include "platform/base/VFile.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/tasks/BackgroundEventProcess.h"
#include "runtime/windows/VQzEvent.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ulmo;

namespace {

constexpr sLONG kOnStartupSlot = 1;
constexpr sLONG kOtherSlot = 3;
constexpr sLONG kEventMethodSlot = 14;

class DatabaseEventMethod : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		WindowEventsFixture::SetUp();
		ASSERT_TRUE(StartRuntime());
		VRefPtr<VFile> file(new VFile(VString(fFolder.Path("App.QzB").c_str())), false);
		CPseudoResDBQz* made = fManager.CreateDBContainer(file.Get(), 0, 0, false);
		ASSERT_NE(made, nullptr);
		made->CloseAndDelete(true);
		fStore = fManager.OpenDBQz(file.Get(), nullptr, false);
		ASSERT_NE(fStore, nullptr);
		fDatabase = std::make_unique<VQzDatabase>(fStore->GetResourceDatabase());
		fDatabase->SetResourceContainer(fStore);

		fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(NewInterpretedRoot(fDatabase.get(), nullptr)), false);
		ASSERT_TRUE(fRoot);
		fDatabase->SetLanguageRoot(fRoot.Get());
		VQzDatabase::SetHostDatabase(fDatabase.get());
		fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
		fContext = VRefPtr<VDBLanguageContext>(fDatabase->CreateLanguageContext(fBase.Get(), nullptr), false);
		ASSERT_TRUE(fContext);
	}

	void TearDown() override
	{
		StopBackgroundEventProcess();
		WindowEventsFixture::TearDown();
		fContext = nullptr;
		VQzDatabase::SetHostDatabase(nullptr);
		if (fDatabase)
			fDatabase->SetLanguageRoot(nullptr);
		fDatabase.reset();
		if (fStore)
			fStore->CloseAndDelete(true);
	}

	// Stores the code in the structure's slot, as the design environment saves it.
	void StoreDatabaseMethod(sLONG inSlot, const char* inText)
	{
		int32_t result = 0;
		VRefPtr<VQzTokens> code(TokenizeText(VString(inText), 0, &result), false);
		ASSERT_TRUE(code) << inText;
		ASSERT_EQ(fDatabase->SetDatabaseMethodCode(inSlot, code.Get()), 0);
	}
	void StoreEventMethod(const char* inText) { StoreDatabaseMethod(kEventMethodSlot, inText); }

	// The on-startup method sets the variables the other methods count in.
	void RunOnStartup()
	{
		StoreDatabaseMethod(kOnStartupSlot, "<>count:=0\r<>param:=0\r<>other:=0");
		// A method's cells are a handle, as every caller passes them.
		VLanguageParameterList cells(1, lkUndefined);
		ASSERT_EQ(fDatabase->ExecuteDatabaseMethod(fContext.Get(), kOnStartupSlot, 0, reinterpret_cast<LanguageValue**>(cells.GetCells())), 0);
	}

	void PostCommand(sLONG inProcess, OsType inCommand)
	{
		VSystemEvent event;
		event.fKind = sLONG(kCommandEventKind);
		event.fCommand = inCommand;
		event.fProcess = inProcess;
		fEvents->PostEvent(event);
	}

	sLONG Interprocess(const char* inName)
	{
		sLONG value = 0;
		GetRuntimeLanguage().ReadInterprocessLong(fContext.Get(), VString(inName), value);
		return value;
	}

	qztest::TempFolder fFolder{ "qz-dbevent" };
	CPseudoResManager fManager;
	CPseudoResDBQz* fStore = nullptr;
	std::unique_ptr<VQzDatabase> fDatabase;
	VRefPtr<VDBLanguageRoot> fRoot;
	VRefPtr<VDBBaseContext> fBase;
	VRefPtr<VDBLanguageContext> fContext;
};

TEST_F(DatabaseEventMethod, TheStoredMethodRunsInTheBackgroundProcessWithTheCommandsParameter)
{
	RunOnStartup();
	StoreEventMethod("<>count:=<>count+1\r<>ran:=process_current\r<>param:=<>param*10+$1");
	// Read back from the structure, not from what was just written.
	fDatabase->SetResourceContainer(nullptr);
	fDatabase->SetResourceContainer(fStore);
	ASSERT_TRUE(fDatabase->LoadDatabaseMethodTable());
	ASSERT_NE(fDatabase->GetDatabaseMethod(kEventMethodSlot), 0);

	sLONG background = StartBackgroundEventProcess();
	ASSERT_GT(background, 0);
	Settle();
	struct Case {
		OsType fCommand;
		sLONG fCount;
		sLONG fParameters; // every parameter so far, one decimal digit each
	} cases[] = {
		{ kActivateApplicationCommand, 1, 1 },
		{ kDeactivateApplicationCommand, 2, 12 },
		{ kActivateApplicationCommand, 3, 121 },
	};
	for (const Case& c : cases) {
		PostCommand(background, c.fCommand);
		ASSERT_TRUE(RunUntil([&] { return Interprocess("count") == c.fCount; })) << c.fCount;
		EXPECT_EQ(Interprocess("ran"), background);
		EXPECT_EQ(Interprocess("param"), c.fParameters);
	}
}

TEST_F(DatabaseEventMethod, OnlyTheEventSlotRunsForTheCommands)
{
	RunOnStartup();
	// Another database method beside it is not the one the commands run.
	StoreDatabaseMethod(kOtherSlot, "<>other:=<>other+1");
	sLONG background = StartBackgroundEventProcess();
	ASSERT_GT(background, 0);
	Settle();
	PostCommand(background, kActivateApplicationCommand); // slot 14 empty: nothing runs
	Settle();
	EXPECT_EQ(Interprocess("other"), 0);

	StoreEventMethod("<>count:=<>count+1");
	PostCommand(background, kActivateApplicationCommand);
	ASSERT_TRUE(RunUntil([&] { return Interprocess("count") == 1; }));
	EXPECT_EQ(Interprocess("other"), 0);
}

} // namespace
