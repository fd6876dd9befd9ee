/*
 * Runs project methods and internal commands through a process context and checks three traces:
 * the code answered, the descriptor left in the attached context that ran, and the error left on
 * the task. The fixture fills a host database and two components with methods; the tests make a
 * Process from the harness and call ExecuteMethodByRef or ExecuteMethodByName on it. Calls meant
 * for a server go to LoopbackRequest, which reads the written request and answers from the same
 * address space. The group and server slots, LoopbackRequest's static settings and the task's
 * errors outlive a single call, so tests set them before a call and clear them afterwards.
 */
#include "ContextHarness.h"

#include "database/application/ServerRequests.h"
#include "language/context/VDBLanguageRoot_compiled.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VUUID.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/errors/VErrorQz.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace ulmo;

namespace {

// The cast is unchecked, so pass only contexts that really are TestContext objects, such as those
// of the harness's processes.
TestContext* AsTest(VDBLanguageContext* inContext)
{
	return static_cast<TestContext*>(inContext);
}

// A compiled root whose routines are preemptive-capable when listed.
class TestCompiledRoot : public VDBLanguageRoot_compiled {
public:
	explicit TestCompiledRoot(VQzDatabase* inDatabase)
		: VDBLanguageRoot_compiled(inDatabase, nullptr, true)
	{}
	// A routine counts as capable only after its number was inserted in fCapable; with the set
	// empty every routine is refused.
	bool IsRoutinePreemptiveCapable(int32_t inRoutine) const override { return fCapable.count(inRoutine) != 0; }
	void SetRealComparisonPrecision(double) override {}
	double GetRealComparisonPrecision() const override { return 0; }
	// Makes no context, so this root can answer questions about routines but offers nothing to run
	// them in.
	VDBLanguageContext* NewContext(VDBBaseContext*, VDBLanguageContext*) override { return nullptr; }
	// Holds routine numbers, which match method ids here: inserting 7 marks the first component's
	// method 7.
	std::set<int32_t> fCapable;
};

// Id 7 and the name "shared" exist in both components on purpose: which context runs "shared"
// shows the search order. Attached context 0 belongs to the host, 1 to the first component and 2
// to the second.
class MethodsTest : public ::testing::Test {
protected:
	MethodsTest()
	{
		AddMethod(fHarness.fHost, 1, "hostMethod");
		AddMethod(fHarness.fComponents[0], 7, "shared");
		AddMethod(fHarness.fComponents[1], 7, "shared"); // found in the first component first
		AddMethod(fHarness.fComponents[1], 8, "second");
	}
	// Cleanup sits in the destructor because a failed ASSERT returns from the test body at once,
	// while the fixture is still destroyed. Without it a later test would meet this one's group
	// checker, server or errors.
	~MethodsTest() override
	{
		GroupMembershipSlot().Install(nullptr);
		ServerRequestsSlot().Install(nullptr);
		VErrorTaskContext::GetCurrent()->FlushErrors();
	}
	VMethodInfo_resource* AddMethod(TestDatabase& ioDatabase, int32_t inID, const char* inName)
	{
		// The false makes the VRefPtr adopt the reference the object was created with instead of
		// adding one. That reference ends on return, so the pointer handed back is borrowed and
		// relies on the database's hold on the method.
		VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(&ioDatabase, inID, VString(inName)), false);
		ioDatabase.AddMethod(method.Get());
		return method.Get();
	}
	// Looks at the current task's errors and may answer null, so callers assert on the pointer
	// before they read its code.
	VErrorBase* LastError() { return VErrorTaskContext::GetCurrent()->GetContext()->GetLast(); }

	// Googletest builds a new fixture for each test, so changes to these databases and roots do
	// not carry over. A Process is a local of the test body and therefore ends before the harness
	// does.
	ContextHarness fHarness;
};

// A users and groups layer that knows every group and puts the user in all or none.
struct EveryGroupAnswer : IGroupMembership {
	explicit EveryGroupAnswer(bool inMember)
		: fMember(inMember)
	{}
	// The group number plays no part: a method owned by group 12 gets the same answer as one owned
	// by another group.
	bool UserInGroup(int32_t) override { return fMember; }
	bool IsKnownGroup(int32_t) override { return true; }
	bool fMember;
};
// The slot is given this object's address, so the object has to live as long as it may be
// installed; namespace scope ensures that.
EveryGroupAnswer RefuseEveryGroup{ false };

EveryGroupAnswer GrantEveryGroup{ true };

} // namespace

TEST_F(MethodsTest, MethodRunsInTheProcessContextOfItsDatabase)
{
	Process process(fHarness.NewProcess());
	VDBLanguageContext* target = process->GetAttachedContext(2);
	VRefPtr<VMethodInfo_resource> method(fHarness.fComponents[1].GetMethodInfo(8), false);
	ASSERT_TRUE(method);
	StLanguageValue result, first;
	// Cell 0 receives the result and cell 1 is the first parameter. The result is not counted, so
	// the call below passes a count of 1 for two cells.
	LanguageValue* cells[2] = { &result.Get(), &first.Get() };
	// Starts at a value the test does not expect, so the check for 3 also fails when the lambda
	// was never run.
	int16_t tableSeen = -1;
	AsTest(target)->fMethod = [&](calcblock& ioFrame) -> int16_t {
		tableSeen = ioFrame.GetDefaultTableNumber();
		EXPECT_EQ(ioFrame.GetParameterCount(), 1);
		EXPECT_EQ(ioFrame.GetParameters(), cells);
		EXPECT_EQ(ioFrame.GetCallerValue(), 4);
		return 0;
	};
	// The table argument -3 has to show up in the frame as default table 3, while the last
	// argument, 4, arrives unchanged as the caller value.
	EXPECT_EQ(process->ExecuteMethodByRef(method.Get(), 1, cells, nullptr, nullptr, -3, 4), 0);
	EXPECT_EQ(tableSeen, 3);
	VCodeDescriptor* descriptor = AsTest(target)->fLastDescriptor.Get();
	ASSERT_NE(descriptor, nullptr);
	EXPECT_EQ(descriptor->GetKind(), VCodeDescriptor::kProjectMethod);
	EXPECT_EQ(descriptor->GetDatabase(), &fHarness.fComponents[1]);
	EXPECT_EQ(descriptor->GetCodeResourceID(), 8);
	VString name;
	descriptor->GetName(name, false);
	EXPECT_EQ(name.ToUTF8(), "second") << "the name is looked up by id";
	EXPECT_TRUE(descriptor->IsValid());
	EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
}

// Covers two ways of refusing: most cases raise an error and store its code in the process, but a
// method whose database has no context here just answers -1 and leaves both the descriptor and the
// error stack empty.
TEST_F(MethodsTest, MethodsThatCannotRunRaiseAndAnswerTheirCode)
{
	Process process(fHarness.NewProcess());
	// Not one of the harness's databases, so the process has no attached context for it. It is
	// declared before the method that refers to it and so is destroyed after it.
	VQzDatabase elsewhere(nullptr);
	VRefPtr<VMethodInfo_resource> foreign(new VMethodInfo_resource(&elsewhere, 3, VString("foreign")), false);
	VRefPtr<VMethodInfo_resource> unavailable(new VMethodInfo_resource(&fHarness.fHost, 4, VString("off")), false);
	unavailable->SetUnavailable(true);
	VRefPtr<VMethodInfo_resource> guarded(new VMethodInfo_resource(&fHarness.fHost, 5, VString("guarded")), false);
	guarded->SetOwnerGroup(12);
	GroupMembershipSlot().Install(&RefuseEveryGroup);
	struct Case {
		const char* fName;
		VMethodInfo_resource* fMethod;
		int16_t fExpected;
		bool fRaised;
	};
	const Case cases[] = {
		{ "no method", nullptr, kErrorNoMethod, true },
		{ "unavailable", unavailable.Get(), kErrorNoMethod, true },
		{ "user not in the owner group", guarded.Get(), kErrorMethodAccessDenied, true },
		{ "database without a context in the process", foreign.Get(), -1, false },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// Cleared before the call, so a descriptor found afterwards can only come from this case.
		AsTest(process.Get())->fLastDescriptor = nullptr;
		// The first two cases expect the same code. Without this reset the second could pass on
		// what the first left behind.
		SetLanguageErrorCode(process.Get(), 0);
		EXPECT_EQ(process->ExecuteMethodByRef(c.fMethod, -1, nullptr, nullptr, nullptr, 0, 0), c.fExpected);
		EXPECT_EQ(AsTest(process.Get())->fLastDescriptor.Get(), nullptr) << "nothing ran";
		if (c.fRaised) {
			ASSERT_NE(LastError(), nullptr);
			EXPECT_EQ(LastError()->GetError(), MakeLanguageError(c.fExpected));
			EXPECT_EQ(process->GetLanguageErrorCode(), c.fExpected);
		} else {
			EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
		}
		// The last case expects an empty error context and would otherwise see the errors the
		// three before it raised.
		VErrorTaskContext::GetCurrent()->FlushErrors();
	}
	// Without a users and groups layer the user is in no group: refused, as with a checker
	// that refuses; a method without a group still runs.
	GroupMembershipSlot().Install(nullptr);
	EXPECT_FALSE(guarded->UserMayAccess());
	EXPECT_EQ(process->ExecuteMethodByRef(guarded.Get(), -1, nullptr, nullptr, nullptr, 0, 0), kErrorMethodAccessDenied);
	EXPECT_EQ(AsTest(process.Get())->fLastDescriptor.Get(), nullptr);
	VErrorTaskContext::GetCurrent()->FlushErrors();
	VRefPtr<VMethodInfo_resource> open(new VMethodInfo_resource(&fHarness.fHost, 6, VString("open")), false);
	EXPECT_TRUE(open->UserMayAccess());
	// With the group granted the method runs.
	GroupMembershipSlot().Install(&GrantEveryGroup);
	// The same method object was refused a moment ago and now runs, so access has to be asked for
	// at every call and not remembered on the method.
	EXPECT_EQ(process->ExecuteMethodByRef(guarded.Get(), -1, nullptr, nullptr, nullptr, 0, 0), 0);
	EXPECT_NE(AsTest(process.Get())->fLastDescriptor.Get(), nullptr);
}

// Expects the host to be searched first and then the components in order, without regard to case:
// "SECOND" finds "second" in context 2, and "shared" stops at context 1 although context 2 has
// that name too.
TEST_F(MethodsTest, ByNameLooksInTheDatabaseThenItsComponents)
{
	Process process(fHarness.NewProcess());
	struct Case {
		const char* fName;
		int fContext; // attached context expected to run it; -1: none
		int16_t fExpected;
	};
	const Case cases[] = { { "hostMethod", 0, 0 }, { "shared", 1, 0 }, { "SECOND", 2, 0 }, { "missing", -1, kErrorNoMethod } };
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fName);
		// All three are cleared, because the check after the call also has to prove that the other
		// two contexts ran nothing.
		for (int i = 0; i < 3; ++i)
			AsTest(process->GetAttachedContext(i))->fLastDescriptor = nullptr;
		EXPECT_EQ(process->ExecuteMethodByName(VString(c.fName), -1, nullptr, nullptr, nullptr, 0, 0), c.fExpected);
		// Compares "ran" with "should have run" for every context. For "missing" fContext is -1,
		// which equals no index, so all three must be without a descriptor.
		for (int i = 0; i < 3; ++i)
			EXPECT_EQ(AsTest(process->GetAttachedContext(i))->fLastDescriptor.Get() != nullptr, i == c.fContext) << i;
		VErrorTaskContext::GetCurrent()->FlushErrors();
	}
}

// The rule under test has two halves: an unmarked compiled method is refused in a preemptive
// process but still runs in a cooperative one.
TEST_F(MethodsTest, CompiledMethodsRunPreemptivelyOnlyWhenMarked)
{
	VRefPtr<TestCompiledRoot> compiled(new TestCompiledRoot(&fHarness.fComponents[0]), false);
	compiled->fCapable.insert(7);
	fHarness.fComponentRoots[0]->fCompiledRoot = compiled.Get();
	VRefPtr<VMethodInfo_resource> capable(fHarness.fComponents[0].GetMethodInfo(7), false);
	// Id 9 is absent from fCapable and the method is never added to the database; running by
	// reference works from the info object alone.
	VRefPtr<VMethodInfo_resource> notCapable(new VMethodInfo_resource(&fHarness.fComponents[0], 9, VString("cooperativeOnly")), false);
	int16_t codes[2] = { 1, 1 };
	// A process made on a thread other than the main task is preemptive, so both the making and
	// the calls have to happen inside this lambda.
	std::thread thread([&] {
		Process process(fHarness.NewProcess());
		codes[0] = process->ExecuteMethodByRef(capable.Get(), -1, nullptr, nullptr, nullptr, 0, 0);
		codes[1] = process->ExecuteMethodByRef(notCapable.Get(), -1, nullptr, nullptr, nullptr, 0, 0);
		// Errors belong to the task that raised them, so the refused call's error is flushed here;
		// the fixture's flush runs on the main task.
		VErrorTaskContext::GetCurrent()->FlushErrors();
	});
	// The codes are plain integers written by the thread, so they may be read only after the join.
	thread.join();
	EXPECT_EQ(codes[0], 0);
	EXPECT_EQ(codes[1], kErrorNotPreemptiveCapable);
	// A cooperative process runs it.
	Process process(fHarness.NewProcess());
	EXPECT_EQ(process->ExecuteMethodByRef(notCapable.Get(), -1, nullptr, nullptr, nullptr, 0, 0), 0);
	// The component root lives until the fixture ends, while the compiled root's local reference
	// ends with this body, so the link is cut first.
	fHarness.fComponentRoots[0]->fCompiledRoot = nullptr;
}

namespace {

// A server on the other end of the stream: reads the request, answers with its own cells.
class LoopbackRequest : public VQzRequest {
public:
	// Set by the constructor to the newest request, which keeps an extra reference for it. A test
	// has to release that reference and clear the pointer before the next call, or the null checks
	// on it mean nothing.
	static LoopbackRequest* sLast;
	// Static because the request is made inside the execute call, where a test has no object to
	// set up; sSwap and sUnwritable are likewise read in the constructor and must be set before
	// the call.
	static int16_t sAnswer;
	static bool sSwap;
	static bool sUnwritable; // the output stream refuses every write

	explicit LoopbackRequest(int32_t inCode)
		: fCode(inCode)
	{
		fOutput.SetNeedSwap(sSwap);
		// Refusal is played by leaving the stream unopened, so the caller's writes to it fail.
		if (!sUnwritable) {
			EXPECT_EQ(fOutput.OpenWriting(), VE_OK);
		}
		sLast = this;
		Retain(); // kept for the test's checks
	}
	VStream* GetOutputStream() override { return &fOutput; }
	// Does the server's work before returning: it closes the request, reads it back and leaves a
	// reply opened for reading, so the caller can use the reply stream at once. The read order is
	// fixed: twin id, component name, method id, then the parameters.
	void Send() override
	{
		fSent = true;
		EXPECT_EQ(fOutput.CloseWriting(), VE_OK);
		VConstPtrStream in(fOutput.GetDataPtr(), fOutput.GetDataSize());
		in.SetNeedSwap(sSwap);
		EXPECT_EQ(in.OpenReading(), VE_OK);
		VUUID twin(true);
		EXPECT_EQ(twin.ReadFromStream(&in), VE_OK);
		EXPECT_TRUE(twin.IsNullUUID()) << "a process of no remote base names no twin";
		EXPECT_EQ(fComponent.ReadFromStream(&in), VE_OK);
		fMethodID = in.GetLong();
		// Keeps everything after the method id as raw bytes, from the reader's position to the
		// end, so a test can compare the encoding byte for byte and not just the decoded values.
		fParameterBytes.assign(static_cast<const uint8_t*>(fOutput.GetDataPtr()) + in.GetPos(), static_cast<const uint8_t*>(fOutput.GetDataPtr()) + fOutput.GetDataSize());
		// The answer: the result 42 and the first parameter changed to "changed".
		VLanguageParameterList answer(2, lkUndefined);
		answer.SetLong(0, 42);
		answer.SetString(1, VString("changed"));
		EXPECT_EQ(fReply.OpenWriting(), VE_OK);
		EXPECT_EQ(answer.WriteToStream(fReply), VE_OK);
		EXPECT_EQ(fReply.CloseWriting(), VE_OK);
		EXPECT_EQ(fReply.OpenReading(), VE_OK);
	}
	VStream* GetReplyStream() override { return &fReply; }
	// Independent of the reply: Send writes a complete answer even when this reports an error, so
	// the failing case can prove that such an answer is ignored.
	int16_t GetErrorCode() const override { return sAnswer; }

	int32_t fCode;
	bool fSent = false;
	VPtrStream fOutput;
	VPtrStream fReply;
	VString fComponent;
	int32_t fMethodID = 0;
	std::vector<uint8_t> fParameterBytes;
};

LoopbackRequest* LoopbackRequest::sLast = nullptr;
int16_t LoopbackRequest::sAnswer = 0;
bool LoopbackRequest::sSwap = false;
bool LoopbackRequest::sUnwritable = false;

struct LoopbackServer : IServerRequests {
	VQzRequest* MakeRequest(VDBLanguageContext*, int32_t inCode) override { return new LoopbackRequest(inCode); }
};
LoopbackServer MakeLoopback;

// A handle of empty cells, freed with their values.
class CellHandle {
public:
	explicit CellHandle(int32_t inCount)
		: fCount(inCount)
		, fHandle(NewMemHandle(inCount * int32_t(sizeof(LanguageValue))))
	{
		// The handle's memory is given a kind cell by cell before use, since the destructor clears
		// every cell according to what it holds.
		for (int32_t i = 0; i < fCount; ++i)
			(*this)[i].fKind = lkUndefined;
	}
	// Values go first and the handle last: a cell may own memory of its own, such as a string,
	// which could no longer be reached once the block is gone.
	~CellHandle()
	{
		for (int32_t i = 0; i < fCount; ++i)
			ClearLanguageValue((*this)[i]);
		DisposeMemHandle(fHandle);
	}
	// A copy would dispose of the same handle a second time.
	CellHandle(const CellHandle&) = delete;
	CellHandle& operator=(const CellHandle&) = delete;
	LanguageValue& operator[](int32_t inIndex) { return reinterpret_cast<LanguageValue*>(*fHandle)[inIndex]; }
	// Yields a single pointer behind which all cells lie in a row. That differs from an array with
	// one pointer per cell, as the in-process test above passes, so only element 0 of the result
	// may be read.
	LanguageValue** Parameters() { return reinterpret_cast<LanguageValue**>(fHandle); }

private:
	int32_t fCount;
	MemHandle fHandle;
};

} // namespace

TEST_F(MethodsTest, ServerMethodsOfARemoteApplicationRunOnTheServer)
{
	fHarness.fComponents[0].SetComponentName(VString("tools"));
	VRefPtr<VMethodInfo_resource> method(fHarness.fComponents[0].GetMethodInfo(7), false);
	method->SetRunOnServer(true);
	Process process(fHarness.NewProcess());
	// Installed before the local call, so sLast staying null shows that the mark alone sends
	// nothing while the application is local.
	ServerRequestsSlot().Install(&MakeLoopback);

	// Run locally while the application is local.
	EXPECT_EQ(process->ExecuteMethodByRef(method.Get(), -1, nullptr, nullptr, nullptr, 0, 0), 0);
	EXPECT_EQ(LoopbackRequest::sLast, nullptr);
	EXPECT_NE(AsTest(process->GetAttachedContext(1))->fLastDescriptor.Get(), nullptr);
	AsTest(process->GetAttachedContext(1))->fLastDescriptor = nullptr;

	fHarness.fComponents[0].SetApplicationRemote(true);
	for (bool swap : { false, true }) {
		SCOPED_TRACE(swap ? "swapped" : "same byte order");
		LoopbackRequest::sSwap = swap;
		LoopbackRequest::sAnswer = 0;
		// The caller's cells as frames hold them: a handle of the result and the parameters.
		CellHandle cells(2);
		LanguageValue& result = cells[0];
		LanguageValue& parameter = cells[1];
		SetLanguageValueFromString(VString("sent"), parameter);
		// The count is 1 although the handle has two cells, because cell 0 is the result.
		EXPECT_EQ(process->ExecuteMethodByRef(method.Get(), 1, cells.Parameters(), nullptr, nullptr, 0, 0), 0);
		LoopbackRequest* request = LoopbackRequest::sLast;
		ASSERT_NE(request, nullptr);
		EXPECT_EQ(request->fCode, kRequestExecuteMethod);
		EXPECT_EQ(request->fComponent.ToUTF8(), "tools");
		EXPECT_EQ(request->fMethodID, 7);
		// The parameters travel in the parameter list's own form.
		VLanguageParameterList sent(2, lkUndefined);
		// Builds the expected bytes from an equal list: cell 0 undefined, cell 1 "sent". A result
		// cell sent with other contents, or a swap setting that was ignored, would show as a
		// difference.
		SetLanguageValueFromString(VString("sent"), *sent.GetCell(1));
		VPtrStream expected;
		expected.SetNeedSwap(swap);
		EXPECT_EQ(expected.OpenWriting(), VE_OK);
		EXPECT_EQ(sent.WriteWithPointersToStream(expected, process.Get()), VE_OK);
		EXPECT_EQ(expected.CloseWriting(), VE_OK);
		const auto* bytes = static_cast<const uint8_t*>(expected.GetDataPtr());
		EXPECT_EQ(request->fParameterBytes, std::vector<uint8_t>(bytes, bytes + expected.GetDataSize()));
		// The answer reaches the caller's cells.
		EXPECT_EQ(GetLanguageValueAsLong(result), 42);
		VString text;
		LanguageValueToString(parameter, text);
		EXPECT_EQ(text.ToUTF8(), "changed");
		EXPECT_EQ(AsTest(process->GetAttachedContext(1))->fLastDescriptor.Get(), nullptr) << "nothing ran locally";
		// Gives up the reference the request took on itself, so it may not be read after this;
		// sLast is cleared next for the following round.
		request->Release();
		LoopbackRequest::sLast = nullptr;
	}

	// A failing call is raised; its cells stay as they were.
	LoopbackRequest::sAnswer = -10503;
	CellHandle cells(1);
	EXPECT_EQ(process->ExecuteMethodByRef(method.Get(), 0, cells.Parameters(), nullptr, nullptr, 0, 0), -10503);
	// The reply carried 42 all the same, so an undefined cell shows that the answer was dropped
	// because of the error code.
	EXPECT_EQ(cells[0].fKind, lkUndefined);
	ASSERT_NE(LastError(), nullptr);
	EXPECT_EQ(LastError()->GetError(), MakeLanguageError(-10503));
	LoopbackRequest::sLast->Release();
	LoopbackRequest::sLast = nullptr;
	VErrorTaskContext::GetCurrent()->FlushErrors();

	// Without a connection to a server the call fails.
	ServerRequestsSlot().Install(nullptr);
	EXPECT_EQ(process->ExecuteMethodByRef(method.Get(), -1, nullptr, nullptr, nullptr, 0, 0), kErrorUnavailable);
}

TEST_F(MethodsTest, ServerMethodIsNotSentWhenItsRequestCannotBeWritten)
{
	VRefPtr<VMethodInfo_resource> method(fHarness.fComponents[0].GetMethodInfo(7), false);
	method->SetRunOnServer(true);
	fHarness.fComponents[0].SetApplicationRemote(true);
	Process process(fHarness.NewProcess());
	ServerRequestsSlot().Install(&MakeLoopback);
	struct Case {
		const char* what;
		bool unwritable;
		uBYTE parameterKind;
	};
	const Case cases[] = {
		{ "the connection refuses the bytes", true, lkLongInteger },
		{ "a parameter with no form to send", false, lkPascalText },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		LoopbackRequest::sUnwritable = c.unwritable;
		CellHandle cells(2);
		// Setting the kind without a value is enough, since the failure depends on the kind having
		// no form to send.
		cells[1].fKind = c.parameterKind;
		EXPECT_EQ(process->ExecuteMethodByRef(method.Get(), 1, cells.Parameters(), nullptr, nullptr, 0, 0), kErrorOtherFailure);
		// The request is made before the writing fails, so it exists here; fSent still being false
		// is what shows that half a request was not sent.
		ASSERT_NE(LoopbackRequest::sLast, nullptr);
		EXPECT_FALSE(LoopbackRequest::sLast->fSent);
		EXPECT_EQ(cells[0].fKind, lkUndefined);
		ASSERT_NE(LastError(), nullptr);
		EXPECT_EQ(LastError()->GetError(), MakeLanguageError(kErrorOtherFailure));
		LoopbackRequest::sLast->Release();
		LoopbackRequest::sLast = nullptr;
		VErrorTaskContext::GetCurrent()->FlushErrors();
	}
	// A static outlives the test, and a request made later would get an unopened stream.
	LoopbackRequest::sUnwritable = false;
}

TEST(CodeDescriptors, ProjectMethodsByNameAndById)
{
	VQzDatabase database(nullptr);
	VRefPtr<VMethodInfo_resource> method(new VMethodInfo_resource(&database, 21, VString("compute")), false);
	database.AddMethod(method.Get());
	VRefPtr<VProjectMethodDesc> byID(new VProjectMethodDesc(&database, 21), false);
	VRefPtr<VProjectMethodDesc> byName(new VProjectMethodDesc(&database, VString("compute")), false);
	VRefPtr<VProjectMethodDesc> unknown(new VProjectMethodDesc(&database, 99), false);
	VRefPtr<VProjectMethodDesc> noDatabase(new VProjectMethodDesc(nullptr, VString("compute")), false);
	EXPECT_TRUE(byID->IsValid());
	EXPECT_FALSE(unknown->IsValid());
	EXPECT_FALSE(noDatabase->IsValid());
	// Both lead to the method with id 21, one by number and one by name, so they are the same
	// method. Equals is stricter and also compares the resource ids the descriptors carry.
	EXPECT_TRUE(byID->IsSameAs(byName.Get()));
	EXPECT_FALSE(byID->IsSameAs(unknown.Get()));
	EXPECT_FALSE(byID->Equals(byName.Get())) << "the code resource ids differ";
	VString name;
	unknown->GetMethodName(name);
	EXPECT_TRUE(name.IsEmpty());
	byID->GetMethodName(name);
	EXPECT_EQ(name.ToUTF8(), "compute");
	VRefPtr<VMethodInfo_resource> info(byID->GetMethodInfo(), false);
	EXPECT_EQ(info.Get(), method.Get());
}

namespace {

// An internal command that answers the count and joined texts of its parameters.
std::string sInternalSaw;
// Parameters are numbered from 1 and the last is included. Called with "a" and "b c" it records "2
// a b c" and answers 2 * 10 = 20.
void JoinTexts(CommandCallBlock& ioBlock)
{
	sInternalSaw = std::to_string(ioBlock.count);
	for (int32_t n = 1; n <= ioBlock.count; ++n) {
		VString text;
		GetParamString(ioBlock, n, text);
		sInternalSaw += " " + text.ToUTF8();
	}
	SetResultLong(ioBlock, ioBlock.count * 10);
}
void RaiseFileError(CommandCallBlock&)
{
	vThrowError(VE_FILE_NOT_FOUND);
}

TEST_F(MethodsTest, ByNameRunsTheDatabasesInternalCommandWhenNoMethodHasTheName)
{
	Process process(fHarness.NewProcess());
	fHarness.fHost.RegisterInternalCommand(VString("$JOIN TEXTS"), &JoinTexts);
	fHarness.fHost.RegisterInternalCommand(VString("$FAILING"), &RaiseFileError);
	// Registered under the name of an existing method, to show below that the method is preferred.
	fHarness.fHost.RegisterInternalCommand(VString("hostMethod"), &JoinTexts);
	CellHandle cells(3);
	SetLanguageValueFromString(VString("a"), cells[1]);
	SetLanguageValueFromString(VString("b c"), cells[2]);
	cells[1].fMode = cells[2].fMode = kPassLiteral;
	sInternalSaw.clear();
	EXPECT_EQ(process->ExecuteMethodByName(VString("$JOIN TEXTS"), 2, cells.Parameters(), nullptr, nullptr, 0, 0), 0);
	EXPECT_EQ(sInternalSaw, "2 a b c");
	EXPECT_EQ(GetLanguageValueAsLong(cells[0]), 20);
	// No parameters at all; a command's error is the call's; a method of the name wins.
	EXPECT_EQ(process->ExecuteMethodByName(VString("$JOIN TEXTS"), -1, nullptr, nullptr, nullptr, 0, 0), 0);
	// A count of -1, meaning no cells at all, reaches the command as 0.
	EXPECT_EQ(sInternalSaw, "0");
	EXPECT_NE(process->ExecuteMethodByName(VString("$FAILING"), -1, nullptr, nullptr, nullptr, 0, 0), 0);
	VErrorTaskContext::GetCurrent()->FlushErrors();
	sInternalSaw.clear();
	EXPECT_EQ(process->ExecuteMethodByName(VString("hostMethod"), -1, nullptr, nullptr, nullptr, 0, 0), 0);
	EXPECT_EQ(sInternalSaw, "");
	EXPECT_NE(AsTest(process->GetAttachedContext(0))->fLastDescriptor.Get(), nullptr);
	// Registering null under a name withdraws the command, so the same call now finds nothing to
	// run.
	fHarness.fHost.RegisterInternalCommand(VString("$JOIN TEXTS"), nullptr);
	EXPECT_EQ(process->ExecuteMethodByName(VString("$JOIN TEXTS"), -1, nullptr, nullptr, nullptr, 0, 0), kErrorNoMethod);
	VErrorTaskContext::GetCurrent()->FlushErrors();
}

} // namespace
