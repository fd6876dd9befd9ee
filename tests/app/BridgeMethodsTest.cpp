// The database's side of calls from outside threads, run in a process of a database with
// methods: published methods only, values in and out, and the method's own errors; then the
// same calls made from a thread of their own, run by the bridge process.

#include "MethodDatabase.h"
#include "support/WindowEventsFixture.h"

#include "app/ProgramEntry.h"
#include "database/access/VDBBaseContext.h"
#include "database/application/VBridgeMethods.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/VDBLanguageRoot_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "platform/base/VNumbers.h"
#include "runtime/bridges/BridgeErrors.h"
#include "runtime/bridges/VBridgeMethodCall.h"
#include "runtime/errors/VErrorQz.h"
#include "runtime/tasks/VQzTaskManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace ulmo;

namespace {

class BridgeMethodsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(StartRuntime());
		fHost.AddMethodText("Double", "$0:=$1*2")->SetPublishedSql(true);
		fHost.AddMethodText("Hidden", "$0:=1");
		fHost.AddMethodText("Fails", "error_throw(77;\"broken\")\n$0:=3")->SetPublishedWeb(true);
		fHost.BecomeHost();
		fContext = fHost.GetTestContext();
		ASSERT_TRUE(fContext);
		fFrame = std::make_unique<calcblock>(fContext, nullptr);
		fPrevious = fContext->SwapCurrentFrame(fFrame.get());
	}
	void TearDown() override
	{
		fContext->SwapCurrentFrame(fPrevious);
		fHost.StopBeingHost();
	}

	// Runs the method by name with the values; the error, the result in outResult.
	VError Call(const char* inName, std::vector<const VValueSingle*> inValues, sLONG& outResult, VString* outText = nullptr)
	{
		VString name(inName);
		VBridgeMethodCall call;
		call.fMethodName = &name;
		call.fParameters = &inValues;
		call.fResultKind = 4; // a long integer
		VError err = ExecuteBridgeMethodCall(call, false);
		EXPECT_EQ(call.fError, err);
		EXPECT_TRUE(call.fDone->fEvent.TryToLock());
		outResult = call.fResult ? call.fResult->GetLong() : -1;
		if (outText)
			*outText = call.fErrorText;
		return err;
	}

	MethodDatabase fHost;
	VDBLanguageContext* fContext = nullptr;
	std::unique_ptr<calcblock> fFrame;
	calcblock* fPrevious = nullptr;
};

TEST_F(BridgeMethodsTest, PublishedMethodsRunWithTheCallsValues)
{
	VLong twentyOne(21);
	sLONG result = 0;
	EXPECT_EQ(Call("Double", { &twentyOne }, result), 0);
	EXPECT_EQ(result, 42);
}

TEST_F(BridgeMethodsTest, WhatIsRefusedBeforeAnythingRuns)
{
	VLong one(1);
	const struct {
		const char* fName;
		std::vector<const VValueSingle*> fValues;
		VError fError;
	} cases[] = {
		{ "Missing", {}, kBridgeNoSuchMethod },
		{ "Hidden", {}, kBridgeMethodNotPublished },
		{ "Double", { &one, nullptr }, kBridgeBadParameter },
	};
	for (const auto& test : cases) {
		sLONG result = 0;
		EXPECT_EQ(Call(test.fName, test.fValues, result), test.fError) << test.fName;
		EXPECT_EQ(result, -1) << test.fName;
	}
}

TEST_F(BridgeMethodsTest, AMethodsErrorWithTextFailsTheCallAndTravelsWithIt)
{
	sLONG result = 0;
	VString text;
	VError err = Call("Fails", {}, result, &text);
	EXPECT_NE(err, VError(0));
	EXPECT_EQ(result, -1) << "no result for a failed call";
	EXPECT_NE(text.ToUTF8().find("broken"), std::string::npos) << text.ToUTF8();
	// The error does not stay pending for the process's next call.
	VLong two(2);
	EXPECT_EQ(Call("Double", { &two }, result), 0);
	EXPECT_EQ(result, 4);
}

// Calls from a thread that is no process: the bridge process runs the real methods while the
// main task runs the processes.
class BridgeProcessTest : public WindowEventsFixture {
protected:
	void SetUp() override
	{
		WindowEventsFixture::SetUp();
		ASSERT_TRUE(StartRuntime());
		fHost.AddMethodText("Double", "$0:=$1*2")->SetPublishedSql(true);
		fHost.AddMethodText("Where", "$0:=process_current")->SetPublishedSql(true);
		fHost.AddMethodText("Fails", "error_throw(77;\"broken\")\n$0:=3")->SetPublishedWeb(true);
		fHost.AddMethodText("Hidden", "$0:=1");
		fHost.BecomeHost();
	}
	void TearDown() override
	{
		for (VQzTaskIterator it; it.GetCurrentTask(); it.Next())
			it.GetCurrentTask()->Abort();
		WindowEventsFixture::TearDown();
		fHost.StopBeingHost();
	}

	// The call made from a thread of its own; the error, the result in outResult (-1 for none).
	VError CallFromThread(const char* inName, std::vector<const VValueSingle*> inValues, sLONG& outResult)
	{
		std::atomic<bool> done{ false };
		VError err = 0;
		sLONG result = -1;
		std::thread caller([&] {
			VString name(inName);
			VBridgeMethodCall call;
			call.fMethodName = &name;
			call.fParameters = &inValues;
			call.fResultKind = 4; // a long integer
			VValueSingle* value = nullptr;
			err = CallMethodFromAnyTask(call, &value);
			result = value ? value->GetLong() : -1;
			delete value;
			done.store(true);
		});
		bool answered = RunUntil([&] { return done.load(); });
		if (!answered) {
			for (VQzTaskIterator it; it.GetCurrentTask(); it.Next())
				it.GetCurrentTask()->Abort();
			fScheduler->RunWhile([&] { return !done.load(); });
		}
		caller.join();
		EXPECT_TRUE(answered) << inName;
		outResult = result;
		return err;
	}

	MethodDatabase fHost;
};

TEST_F(BridgeProcessTest, MethodsRunInTheBridgeProcessWithTheCallsValues)
{
	VLong twentyOne(21);
	sLONG result = 0;
	EXPECT_EQ(CallFromThread("Double", { &twentyOne }, result), VError(0));
	EXPECT_EQ(result, 42);
	sLONG where = 0;
	EXPECT_EQ(CallFromThread("Where", {}, where), VError(0));
	EXPECT_GT(where, 0);
	VRefPtr<VQzTask> process(FindProcessByNumber(where), false);
	ASSERT_TRUE(process);
	EXPECT_EQ(process->GetType(), kBridgeProcessType);
	// The process stays for the next call.
	sLONG again = 0;
	EXPECT_EQ(CallFromThread("Where", {}, again), VError(0));
	EXPECT_EQ(again, where);
	EXPECT_EQ(CallFromThread("Hidden", {}, result), kBridgeMethodNotPublished);
	EXPECT_EQ(result, -1);
}

TEST_F(BridgeProcessTest, AnErrorThrownByTheMethodReachesTheCallerWithItsNumber)
{
	sLONG result = 0;
	VError err = CallFromThread("Fails", {}, result);
	EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(err), 77);
	EXPECT_EQ(result, -1) << "no result for a failed call";
	// The error is not left pending for the next call.
	VLong two(2);
	EXPECT_EQ(CallFromThread("Double", { &two }, result), VError(0));
	EXPECT_EQ(result, 4);
}

TEST(BridgeResultKinds, EngineKindsMapToLanguageTypes)
{
	const std::pair<sWORD, uint8_t> kinds[] = { { 1, 6 }, { 2, 8 }, { 3, 8 }, { 4, 9 }, { 5, 9 }, { 6, 1 }, { 7, 1 }, { 8, 4 }, { 9, 11 }, { 10, 33 }, { 11, 30 }, { 14, 2 }, { 0, 12 }, { 12, 12 } };
	for (auto [engine, language] : kinds)
		EXPECT_EQ(VLanguageBridgeMethods::MapResultKind(engine), language) << engine;
}

// A worker's message after its call: a reusable one empties its cells and answers the memory
// it keeps as a spare, its room alone while the cells fit in it and the block grown out of it
// besides; one of more cells than a spare keeps, or one made for a single call, is not kept.
TEST(WorkerMessageRecycling, ASpareTellsTheMemoryItKeepsAfterCallsOfAnyCount)
{
	VRefPtr<VQzMethodWorkerMessage> message(VQzMethodWorkerMessage::NewReusable(2), false);
	VLanguageParameterList& cells = message->GetParameters();
	// Fills inCount cells, texts past the result cell, as a call's values; answers Recycle.
	auto callWith = [&](int32_t inCount) {
		EXPECT_TRUE(cells.Reset(inCount, lkUndefined));
		for (int32_t i = 1; i < inCount; ++i) {
			VString text("value ");
			text += std::to_string(i).c_str();
			cells.SetString(i, text);
		}
		const size_t bytes = message->Recycle();
		// A message kept has let go of its values; one not kept holds them until it goes.
		for (int32_t i = 1; i < cells.GetCount(); ++i)
			EXPECT_EQ(cells.GetCell(i)->fKind, bytes != 0 ? lkUndefined : lkUnicodeText) << inCount << " cell " << i;
		return bytes;
	};
	const size_t room = callWith(2);
	EXPECT_GE(room, sizeof(VQzMethodWorkerMessage) + 2 * sizeof(LanguageValue));
	EXPECT_EQ(callWith(1), room);
	// Four cells grow out of the room of two: their block counts as well.
	EXPECT_GE(callWith(4), room + 4 * sizeof(LanguageValue));
	EXPECT_EQ(callWith(5), 0u);

	VLanguageParameterList values(2, lkUndefined);
	values.SetString(1, VString("once"));
	VRefPtr<VQzMethodWorkerMessage> single(new VQzMethodWorkerMessage(static_cast<IRefCountable*>(nullptr), values, false), false);
	EXPECT_EQ(single->Recycle(), 0u);
}

} // namespace
