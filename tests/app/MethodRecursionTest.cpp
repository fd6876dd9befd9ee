// Endless recursion of a method in a process of its own through the commands that run code,
// method_execute and formula_execute: the stack check ends it with the stack error, which
// every level gets, none going on past its call, as for a direct call.

#include "MethodDatabase.h"
#include "support/WindowEventsFixture.h"

#include "app/ProgramEntry.h"
#include "language/context/VDBLanguageContext.h"
#include "runtime/RuntimeHooks.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/errors/TaskErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace ulmo;

namespace {

class MethodRecursion : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		WindowEventsFixture::SetUp();
		ASSERT_TRUE(StartRuntime());
		fHost.AddMethodText("ByCommand", "<>depth:=<>depth+1\rmethod_execute(\"ByCommand\";*)\r<>after:=<>after+1");
		fHost.AddMethodText("ByFormula", "<>depth:=<>depth+1\rformula_execute(\"method_execute(\\\"ByFormula\\\";*)\")\r<>after:=<>after+1");
		// The first error it sees is kept.
		fHost.AddMethodText("Caught", "<>caught:=<>caught+1\rIf (<>error=0)\r<>error:=Error\rEnd if");
		// Each call by a command: names in these texts are not read as calls.
		for (const char* method : { "ByCommand", "ByFormula" })
			fHost.AddMethodText((std::string("Go") + method).c_str(), (std::string("<>depth:=0\r<>after:=0\r<>caught:=0\r<>error:=0\rmethod_execute(\"") + method + "\";*)").c_str());
		fHost.BecomeHost();
	}
	void TearDown() override
	{
		WindowEventsFixture::TearDown();
		fHost.StopBeingHost();
	}

	// Runs the method in a process of its own until it ends; with inCaught under an error
	// method. The run's code.
	sWORD RunInProcess(const char* inMethod, bool inCaught)
	{
		std::atomic<bool> done{ false };
		sWORD code = 0;
		VString name((std::string("Go") + inMethod).c_str());
		sLONG number = NewLanguageProcess([&](VQzTask* inProcess, IRefCountable*) {
			VDBLanguageContext* context = inProcess->GetOwnLanguageContext();
			context->SetErrorMethodName(VString(inCaught ? "Caught" : ""));
			context->SetCatchErrors(inCaught ? 1 : 0);
			code = fHost.ExecuteProjectMethodByName(context, name);
			done.store(true);
		},
			0, name, kNewProcessType, kProcessDatabaseContext | kProcessLanguageContext, nullptr);
		EXPECT_GT(number, 0);
		EXPECT_TRUE(RunUntil([&] { return done.load(); })) << inMethod;
		return code;
	}

	sLONG Interprocess(const char* inName)
	{
		sLONG value = 0;
		GetRuntimeLanguage().ReadInterprocessLong(fHost.GetTestContext(), VString(inName), value);
		return value;
	}

	MethodDatabase fHost;
};

TEST_F(MethodRecursion, EveryLevelStopsWithTheStackError)
{
	for (const char* method : { "ByCommand", "ByFormula" }) {
		SCOPED_TRACE(method);
		sWORD code = RunInProcess(method, false);
		EXPECT_TRUE(code == kErrorStackOverflow || code == kErrorAborted) << code;
		EXPECT_GT(Interprocess("depth"), 2);
		EXPECT_EQ(Interprocess("after"), 0) << "a caller went on past its call";
	}
}

TEST_F(MethodRecursion, UnderAnErrorMethodTheFailingLevelsLineIsSkippedAndTheCallersGoOn)
{
	for (const char* method : { "ByCommand", "ByFormula" }) {
		SCOPED_TRACE(method);
		const int32_t reports = GetRuntimeErrorReportCount();
		EXPECT_EQ(RunInProcess(method, true), 0);
		const sLONG depth = Interprocess("depth");
		EXPECT_GT(depth, 2);
		// The error method saw the stack error, or ran out of stack itself: its own failure
		// then reached the error dialog, and was not caught again.
		if (Interprocess("caught") >= 1) {
			EXPECT_EQ(Interprocess("error"), kErrorStackOverflow);
		} else {
			EXPECT_GT(GetRuntimeErrorReportCount(), reports);
		}
		EXPECT_GE(Interprocess("after"), depth - 1) << "the callers go on";
	}
}

} // namespace
