// The program's start-up: every seam between areas installed, and the databases' side of
// them serving a running process.

#include "MethodDatabase.h"

#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VApplicationDatabases.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/context/VLanguageContextServices.h"
#include "language/context/VMethodInfo_resource.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/tokens/VQzTokens.h"
#include "language/values/VLanguageParameterList.h"
#include "language/values/_qzMethodRunner.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

TEST(Startup, InstallsEverySeamBetweenAreas)
{
	ASSERT_TRUE(StartRuntime());
	EXPECT_EQ(ListUninstalledServices(), std::vector<std::string>{});
	EXPECT_EQ(&GetRuntimeLanguage(), static_cast<IRuntimeLanguage*>(&VLanguageContextServices::Get()));
	EXPECT_EQ(&GetLanguageValueContexts(), static_cast<ILanguageValueContexts*>(&VLanguageContextServices::Get()));
	EXPECT_EQ(&GetRuntimeDatabases(), static_cast<IRuntimeDatabases*>(&VApplicationDatabases::Get()));
	EXPECT_EQ(&GetLanguageMethodDatabases(), static_cast<ILanguageMethodDatabases*>(&VApplicationDatabases::Get()));
	// What the structure file will hold is not read yet: no named format, no list string.
	VQzDatabase database(nullptr);
	VString text;
	EXPECT_FALSE(GetRuntimeDatabases().HasNamedFormats(&database));
	EXPECT_FALSE(GetRuntimeDatabases().GetDatabaseListString(&database, 1, 1, text));
	EXPECT_FALSE(GetLanguageMethodDatabases().HasDatabaseMethod(&database, 1));

	// The check names a seam left empty.
	StServiceInstaller<IRuntimeDatabases> missing(RuntimeDatabasesSlot(), nullptr);
	EXPECT_EQ(ListUninstalledServices(), std::vector<std::string>{ "IRuntimeDatabases" });
}

class ApplicationDatabasesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.AddMethodText("Double", "$0:=$1*2");
		fTools.AddMethodText("Helper", "$0:=1");
		fTools.SetComponentName(VString("Tools"));
		fHost.AddComponent(&fTools);
		fHost.BecomeHost();
		fContext = fHost.GetTestContext();
		ASSERT_TRUE(fContext);
	}
	void TearDown() override { fHost.StopBeingHost(); }

	MethodDatabase fHost;
	MethodDatabase fTools;
	VDBLanguageContext* fContext = nullptr;
};

TEST_F(ApplicationDatabasesTest, TheMethodRunnerFindsAndRunsAProjectMethodInTheRunningProcess)
{
	_qzMethodRunner runner;
	ASSERT_TRUE(runner.SetMethodName(VString("Double")));
	EXPECT_EQ(runner.GetComponentName(), nullptr);
	VLanguageParameterList list(2, lkUndefined);
	list.SetLong(1, 21);
	EXPECT_FALSE(runner.Run(list)) << "no process runs: no context to run it in";

	calcblock frame(fContext, nullptr);
	calcblock* previous = fContext->SwapCurrentFrame(&frame);
	EXPECT_TRUE(runner.Run(list));
	fContext->SwapCurrentFrame(previous);
	EXPECT_EQ(list.GetLong(0), 42);
}

TEST_F(ApplicationDatabasesTest, ComponentsAreSearchedAfterTheHostAndNamed)
{
	ILanguageMethodDatabases& databases = GetLanguageMethodDatabases();
	VRefPtr<IRefCountable> own(databases.FindMethodInfoByName(&fHost, VString("Helper")), false);
	EXPECT_FALSE(own) << "the host's own methods only";
	EXPECT_EQ(databases.FindOpenDatabaseByName(VString("Tools")), &fTools);
	EXPECT_EQ(databases.FindOpenDatabaseByName(VString("Nowhere")), nullptr);
	_qzMethodRunner runner;
	ASSERT_TRUE(runner.SetMethodName(VString("Helper")));
	ASSERT_NE(runner.GetComponentName(), nullptr);
	EXPECT_EQ(runner.GetComponentName()->ToUTF8(), "Tools");
	EXPECT_FALSE(runner.SetMethodName(VString("Nowhere")));

	EXPECT_EQ(GetRuntimeDatabases().GetContextDatabase(fContext), &fHost);
	EXPECT_EQ(GetRuntimeDatabases().GetContextDatabase(nullptr), &fHost) << "the host for no context";
}

} // namespace
