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
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "values/tokens/VQzTokens.h"
#include "values/VLanguageParameterList.h"
#include "values/_qzMethodRunner.h"
#include "runtime/bridges/BridgeSeams.h"
#include "database/application/ServerRequests.h"
#include "database/access/FormulaExpressions.h"
#include "database/application/ApplicationEvents.h"
#include "database/application/VEnumManager.h"
#include "language/commands/AggregateCommands.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "widgets/treeview/VTreeView.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// Compares whole lists rather than sizes, so a failure prints the names of the seams left out.
TEST(Startup, InstallsEverySeamBetweenAreas)
{
	// Asserted, not expected: what follows reads the slots that this call fills. Each test makes
	// the call for itself, so one test can be run alone through a filter.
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
	// With null put into the databases slot the list holds exactly this name. Comparing the whole
	// vector also catches a second slot that became empty by the way.
	EXPECT_EQ(ListUninstalledServices(), std::vector<std::string>{ "IRuntimeDatabases" });
}

// A seam that a later change adds without installing it at start-up.
class IUnservedSeam {
public:
	virtual ~IUnservedSeam() = default;
	virtual int Answer() = 0;
};
class VNoUnservedSeam : public IUnservedSeam {
public:
	int Answer() override { return 0; }
};

TEST(Startup, EverySlotOfTheProgramIsFilledAndANewOneIsNamed)
{
	ASSERT_TRUE(StartRuntime());
	std::vector<std::string> names;
	// Filled is a weaker state than installed: the users slot, found not installed in the next
	// test, must still pass here. The name is collected before the check so that the search below
	// sees unfilled slots too.
	for (const VServiceSlotBase* slot : VServiceSlotBase::GetSlots()) {
		names.emplace_back(slot->GetName());
		EXPECT_TRUE(slot->IsFilled()) << slot->GetName();
	}
	// The slots are known when the library loads, whether or not anything asked for them.
	for (const char* name : { "IGroupMembership", "IServerRequests", "IFieldRecordAccessProvider", "ICommandSyntaxProvider",
			 "ICollectionMemberFinder", "IBackgroundTickClock", "IProcessDebugger", "IShellTraps", "IDatabaseSwitch",
			 "IProjectMethodRunner", "IFieldAccess", "IFieldAggregates", "IApplicationEvents", "IChoiceListManagerFactory",
			 "ITreeViewClock", "IWindowEntryContexts", "IFormulaExpressions" })
		EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
	// A lower bound, so that adding a slot does not break the test while losing several does.
	EXPECT_GE(names.size(), 38u);
	// The seams that were function pointers are served by their areas' real services.
	EXPECT_EQ(&ProjectMethodRunnerSlot().Get(), &InterpretedMethodRunner());
	for (const VServiceSlotBase* slot : std::initializer_list<const VServiceSlotBase*>{ &FieldAccessSlot(), &FieldAggregatesSlot(),
			 &ApplicationEventsSlot(), &ChoiceListManagerFactorySlot(), &TreeViewClockSlot(), &FormulaExpressionsSlot() })
		EXPECT_TRUE(slot->IsInstalled()) << slot->GetName();

	{
		// Constructing the slot is enough to enter it in the shared list, and the block ends its
		// life so that its destructor takes it out again before the last check.
		VServiceSlotWith<IUnservedSeam, VNoUnservedSeam> added("IUnservedSeam");
		EXPECT_EQ(ListUninstalledServices(), std::vector<std::string>{ "IUnservedSeam" });
		added.InstallStandIn("answers 0");
		EXPECT_EQ(ListUninstalledServices(), std::vector<std::string>{});
		EXPECT_STREQ(added.GetStandInName(), "answers 0");
	}
	EXPECT_EQ(ListUninstalledServices(), std::vector<std::string>{}) << "a slot that ends leaves the list";
}

TEST(Startup, TheStandInsSecurityAnswersRefuse)
{
	ASSERT_TRUE(StartRuntime());
	ASSERT_TRUE(GroupMembershipSlot().IsInstalled()) << "owner groups are asked of the process's token";
	// Without a token (no process, no user) a method with an owner group is refused; its group
	// is kept while no structure's users are loaded (a dropped group would open it).
	VQzDatabase database(nullptr);
	VRefPtr<VMethodInfo_resource> guarded(new VMethodInfo_resource(&database, 5, VString("guarded")), false);
	guarded->SetOwnerGroup(TranslateGroupIdentifier(12));
	// The translation puts 12 at 15012, an offset of 15000, and the getter gives back that
	// translated number.
	EXPECT_EQ(guarded->GetOwnerGroup(), 15012);
	EXPECT_FALSE(guarded->UserMayAccess());
	VRefPtr<VMethodInfo_resource> open(new VMethodInfo_resource(&database, 6, VString("open")), false);
	// The counterpart to the refusal above: without it, a check that refused everybody would pass
	// too.
	EXPECT_TRUE(open->UserMayAccess()) << "a method without a group runs";

	ASSERT_FALSE(BridgeUsersSlot().IsInstalled());
	EXPECT_EQ(BridgeUsersSlot().Get().OpenTokenForUserName(VString("Designer"), VString(""), 0), nullptr);
	// A null token is the refusal. A plausible name and password must fare no better than the
	// empty password above.
	EXPECT_EQ(BridgeUsersSlot().Get().OpenTokenForUserName(VString("Administrator"), VString("admin"), 0), nullptr);
	EXPECT_EQ(MakeServerRequest(nullptr, 1), nullptr) << "a local program has no server to ask";
}

// A host database with one component, joined before the host is put to work. The host knows Double
// and the component Helper, so a test can tell from the name alone where a method was found.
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
	// The test framework calls this even when an assertion in SetUp failed, so the host steps down
	// before the fixture's databases are destroyed.
	void TearDown() override { fHost.StopBeingHost(); }

	MethodDatabase fHost;
	MethodDatabase fTools;
	// Borrowed from the host: the fixture does not delete it.
	VDBLanguageContext* fContext = nullptr;
};

TEST_F(ApplicationDatabasesTest, TheMethodRunnerFindsAndRunsAProjectMethodInTheRunningProcess)
{
	_qzMethodRunner runner;
	ASSERT_TRUE(runner.SetMethodName(VString("Double")));
	EXPECT_EQ(runner.GetComponentName(), nullptr);
	VLanguageParameterList list(2, lkUndefined);
	// Element 1 is the method's $1 and element 0 its result, so 21 goes in and $0:=$1*2 leaves 42
	// in element 0.
	list.SetLong(1, 21);
	EXPECT_FALSE(runner.Run(list)) << "no process runs: no context to run it in";

	// Making this frame current is what counts as a running process for the runner; the same call
	// failed a moment ago without it.
	calcblock frame(fContext, nullptr);
	calcblock* previous = fContext->SwapCurrentFrame(&frame);
	EXPECT_TRUE(runner.Run(list));
	// The frame lives on this function's stack, so the previous one must be back in place before
	// the function returns.
	fContext->SwapCurrentFrame(previous);
	EXPECT_EQ(list.GetLong(0), 42);
}

TEST_F(ApplicationDatabasesTest, ComponentsAreSearchedAfterTheHostAndNamed)
{
	ILanguageMethodDatabases& databases = GetLanguageMethodDatabases();
	// Helper exists in the component, so an empty answer shows that this lookup stays inside the
	// database it is given.
	VRefPtr<IRefCountable> own(databases.FindMethodInfoByName(&fHost, VString("Helper")), false);
	EXPECT_FALSE(own) << "the host's own methods only";
	EXPECT_EQ(databases.FindOpenDatabaseByName(VString("Tools")), &fTools);
	EXPECT_EQ(databases.FindOpenDatabaseByName(VString("Nowhere")), nullptr);
	_qzMethodRunner runner;
	ASSERT_TRUE(runner.SetMethodName(VString("Helper")));
	// The runner goes on to the components after the host and remembers which one had the method;
	// for a host method this name is null.
	ASSERT_NE(runner.GetComponentName(), nullptr);
	EXPECT_EQ(runner.GetComponentName()->ToUTF8(), "Tools");
	EXPECT_FALSE(runner.SetMethodName(VString("Nowhere")));

	EXPECT_EQ(GetRuntimeDatabases().GetContextDatabase(fContext), &fHost);
	EXPECT_EQ(GetRuntimeDatabases().GetContextDatabase(nullptr), &fHost) << "the host for no context";
}

} // namespace
