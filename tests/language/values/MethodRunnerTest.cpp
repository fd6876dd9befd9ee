#include "values/LanguageValueHooks.h"
#include "values/VLanguageParameterList.h"
#include "values/_qzMethodRunner.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace ulmo;

namespace {

// STAND-IN for the databases and language contexts the method runner calls, until the
// application and the language contexts install theirs: a host with two components, each
// with a few methods written in C++, and database methods 9 and 10 on the host. A
// database's language context is the database object itself.
struct StandInDatabase;

struct StandInMethod : IRefCountable {
	StandInMethod(StandInDatabase* inOwner, std::string inName)
		: fOwner(inOwner)
		, fName(std::move(inName))
	{}
	StandInDatabase* fOwner;
	std::string fName;
};

struct StandInDatabase {
	std::string fName;
	std::map<std::string, int16_t> fMethods; // name → error the run reports
	std::vector<StandInDatabase*> fComponents;
	std::vector<std::string> fRuns; // "method:parameter count" in the order run
};

StandInDatabase sHost{ "Host", { { "Add", 0 }, { "Fails", 5 } }, {}, {} };
StandInDatabase sComponentA{ "CompA", { { "OnlyInA", 0 } }, {}, {} };
StandInDatabase sComponentB{ "CompB", { { "OnlyInB", 0 }, { "OnlyInA", 0 } }, {}, {} };
std::map<uint16_t, int32_t> sDatabaseMethodResults; // slot → value left in cell 0

StandInDatabase* Of(VQzDatabase* inDatabase)
{
	return reinterpret_cast<StandInDatabase*>(inDatabase);
}

VQzDatabase* AsDatabase(StandInDatabase* inDatabase)
{
	return reinterpret_cast<VQzDatabase*>(inDatabase);
}

void SumIntoResult(int32_t inCount, LanguageValue* ioCells)
{
	int32_t sum = 0;
	for (int32_t i = 1; i <= inCount; ++i)
		sum += CellGet<int32_t>(&ioCells[i], kValueOffset);
	ioCells[0].fKind = lkLongInteger;
	CellSet<int32_t>(&ioCells[0], kValueOffset, sum);
}

LanguageValue* CellsOf(MemHandle inCells)
{
	return reinterpret_cast<LanguageValue*>(*inCells);
}

struct StandInMethods : ILanguageMethodDatabases {
	VQzDatabase* GetHostDatabase() override { return AsDatabase(&sHost); }
	IRefCountable* FindMethodInfoByName(VQzDatabase* inDatabase, const VString& inName) override
	{
		StandInDatabase* db = Of(inDatabase);
		return db->fMethods.count(inName.ToUTF8()) ? new StandInMethod(db, inName.ToUTF8()) : nullptr;
	}
	int32_t CountComponents(VQzDatabase* inDatabase) override { return int32_t(Of(inDatabase)->fComponents.size()); }
	VQzDatabase* GetComponent(VQzDatabase* inDatabase, int32_t inIndex) override
	{
		auto& components = Of(inDatabase)->fComponents;
		return inIndex >= 1 && size_t(inIndex) <= components.size() ? AsDatabase(components[size_t(inIndex - 1)]) : nullptr;
	}
	void GetDatabaseName(VQzDatabase* inDatabase, VString& outName) override { outName = VString(Of(inDatabase)->fName.c_str()); }
	VQzDatabase* FindOpenDatabaseByName(const VString& inName) override
	{
		for (StandInDatabase* db : { &sHost, &sComponentA, &sComponentB })
			if (db->fName == inName.ToUTF8())
				return AsDatabase(db);
		return nullptr;
	}
	VDBLanguageContext* GetDatabaseLanguageContext(VQzDatabase* inDatabase) override { return reinterpret_cast<VDBLanguageContext*>(inDatabase); }
	bool HasDatabaseMethod(VQzDatabase*, uint16_t inSlot) override { return sDatabaseMethodResults.count(inSlot) != 0; }
	ErrorOr<void> ExecuteDatabaseMethod(VQzDatabase* inDatabase, VDBLanguageContext*, uint16_t inSlot, int32_t inCount, MemHandle ioCells) override
	{
		if (!sDatabaseMethodResults.count(inSlot))
			return VFailure(MakeLanguageError(kErrorUnavailable));
		Of(inDatabase)->fRuns.push_back("db" + std::to_string(inSlot) + ":" + std::to_string(inCount));
		CellsOf(ioCells)[0].fKind = lkLongInteger;
		CellSet<int32_t>(&CellsOf(ioCells)[0], kValueOffset, sDatabaseMethodResults[inSlot]);
		return {};
	}
	ErrorOr<void> ExecuteMethodByRef(VDBLanguageContext* inContext, IRefCountable* inMethod, int32_t inCount, MemHandle ioCells, int32_t) override
	{
		auto* method = static_cast<StandInMethod*>(inMethod);
		StandInDatabase* db = reinterpret_cast<StandInDatabase*>(inContext);
		db->fRuns.push_back(method->fName + ":" + std::to_string(inCount));
		if (method->fName == "Add")
			SumIntoResult(inCount, CellsOf(ioCells));
		if (int16_t error = db->fMethods[method->fName])
			return VFailure(MakeLanguageError(error));
		return {};
	}
};

void ResetStandIn()
{
	sHost.fComponents = { &sComponentA, &sComponentB };
	for (StandInDatabase* db : { &sHost, &sComponentA, &sComponentB })
		db->fRuns.clear();
	sDatabaseMethodResults = { { 9, 7 }, { 10, 0 } };
}

class MethodRunner : public ::testing::Test {
protected:
	void SetUp() override { ResetStandIn(); }
	StandInMethods fMethods;
	StServiceInstaller<ILanguageMethodDatabases> fInstalled{ LanguageMethodDatabasesSlot(), &fMethods };
};

TEST_F(MethodRunner, RunsAHostMethodWithItsParametersAndResult)
{
	_qzMethodRunner runner;
	ASSERT_TRUE(runner.SetMethodName(VString("Add")));
	EXPECT_EQ(runner.GetComponentName(), nullptr);
	VLanguageParameterList list(3, lkUndefined);
	list.SetLong(1, 20);
	list.SetLong(2, 22);
	EXPECT_TRUE(runner.Run(list));
	EXPECT_EQ(list.GetLong(0), 42);
	EXPECT_EQ(sHost.fRuns, std::vector<std::string>{ "Add:2" });
	// A run that reports an error is a failed run; a list without cell 0 runs nothing.
	ASSERT_TRUE(runner.SetMethodName(VString("Fails")));
	EXPECT_FALSE(runner.Run(list));
	VLanguageParameterList empty(0, lkUndefined);
	EXPECT_FALSE(runner.Run(empty));
}

TEST_F(MethodRunner, FindsMethodsInComponentsAndRunsThemThere)
{
	struct Case {
		const char* component; // asked for beforehand, or null
		const char* method;
		bool found;
		const char* componentAfter; // null: the host
		StandInDatabase* runsIn;
	} cases[] = {
		{ nullptr, "OnlyInB", true, "CompB", &sComponentB }, // found only in the second component
		{ nullptr, "OnlyInA", true, "CompA", &sComponentA }, // the first component that has it
		{ "CompB", "OnlyInA", true, "CompB", &sComponentB }, // the named component only
		{ "CompA", "Add", true, nullptr, &sHost }, // the host wins and the component is forgotten
		{ "CompA", "OnlyInB", false, "CompA", nullptr },
		{ nullptr, "Nowhere", false, nullptr, nullptr },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.method);
		ResetStandIn();
		_qzMethodRunner runner(VString(c.component ? c.component : ""));
		EXPECT_EQ(runner.SetMethodName(VString(c.method)), c.found);
		if (c.componentAfter) {
			ASSERT_NE(runner.GetComponentName(), nullptr);
			EXPECT_EQ(runner.GetComponentName()->ToUTF8(), c.componentAfter);
		} else {
			EXPECT_EQ(runner.GetComponentName(), nullptr);
		}
		VLanguageParameterList list(1, lkUndefined);
		EXPECT_EQ(runner.Run(list), c.found);
		if (c.runsIn) {
			EXPECT_EQ(c.runsIn->fRuns, std::vector<std::string>{ std::string(c.method) + ":0" });
		}
	}
}

TEST_F(MethodRunner, DatabaseMethodsBySlot)
{
	_qzMethodRunner runner(VString("CompA"));
	EXPECT_FALSE(runner.SetDatabaseMethod(0));
	EXPECT_FALSE(runner.SetDatabaseMethod(3));
	EXPECT_FALSE(runner.SetDatabaseMethod(17));
	ASSERT_TRUE(runner.SetDatabaseMethod(9));
	VLanguageParameterList result(1, lkLongInteger);
	EXPECT_TRUE(runner.Run(result)); // on the host, whatever the component
	EXPECT_EQ(result.GetLong(0), 7);
	ASSERT_TRUE(runner.SetDatabaseMethod(10));
	VLanguageParameterList one(2, lkUndefined);
	one.SetLong(1, 5);
	EXPECT_TRUE(runner.Run(one));
	EXPECT_EQ(sHost.fRuns, (std::vector<std::string>{ "db9:0", "db10:1" }));
	// A method name set afterwards replaces the slot.
	ASSERT_TRUE(runner.SetMethodName(VString("Add")));
	EXPECT_TRUE(runner.Run(one));
	EXPECT_EQ(sHost.fRuns.back(), "Add:1");
}

TEST(MethodRunnerWithoutDatabase, NothingRuns)
{
	StServiceInstaller<ILanguageMethodDatabases> none(LanguageMethodDatabasesSlot(), nullptr);
	_qzMethodRunner runner;
	EXPECT_FALSE(runner.SetMethodName(VString("Add")));
	EXPECT_FALSE(runner.SetDatabaseMethod(9));
	VLanguageParameterList list(1, lkUndefined);
	EXPECT_FALSE(runner.Run(list));
}

} // namespace
