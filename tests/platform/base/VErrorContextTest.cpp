/*
 * Checks how raised errors gather in the current task's context, how nested scopes hand them
 * outward or drop them, and how an error becomes text. vThrowError pushes onto the context
 * installed last, and the end of an installer's scope merges its errors into the enclosing context
 * or discards them. Without a provider the current contexts belong to the running thread, so tests
 * share them and the fixture flushes before and after a test. A provider installed in
 * ErrorTaskContextProviderSlot redirects all of this to another task's contexts.
 */
#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ulmo;

namespace {

constexpr VError kA = MakeVError(MakeOsType("test"), 1);
constexpr VError kB = MakeVError(MakeOsType("test"), 2);
// Negative, so it shows whether the sign survives packing into a VError, unpacking and printing.
constexpr VError kC = MakeVError(MakeOsType("test"), -3);

class ErrorContextTest : public ::testing::Test {
protected:
	void SetUp() override { vFlushErrors(); }
	void TearDown() override { vFlushErrors(); }
	static VErrorContext* Current() { return VErrorTaskContext::GetCurrent()->GetContext(); }
};

// Stands in for a component's message table: it looks only at the native number, as it is
// registered for a single component. Returning false leaves outMessage alone and makes the error
// fall back to its generic "Error n (component)" text.
class TableLocalizer : public ILocalizer {
public:
	bool LocalizeErrorMessage(VError inError, VString& outMessage) override
	{
		switch (NATIVE_ERRCODE_FROM_VERROR(inError)) {
			case 1:
				outMessage = "The first test error";
				return true;
			case 2:
				// The names in braces are filled from the error's parameters when the description
				// is asked for; p1 is the one a plain text argument to vThrowError fills.
				outMessage = "Cannot read {p1} in {path}";
				return true;
			default:
				return false;
		}
	}
};

} // namespace

TEST_F(ErrorContextTest, CodesSplitIntoComponentAndSignedNumber)
{
	EXPECT_EQ(ERRCODE_FROM_VERROR(kC), MakeOsType("test"));
	EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(kC), -3);
	// The low 32 bits hold the number in two's complement: -3 is 0xFFFFFFFD. The component sits
	// above them, so the number must be masked out before it is compared as unsigned.
	EXPECT_EQ(kC & 0xFFFFFFFFu, 0xFFFFFFFDu);
	VRefPtr<VErrorBase> error(new VErrorBase(kC), false);
	EXPECT_EQ(error->GetComponentSignature(), MakeOsType("test"));
	EXPECT_EQ(error->GetErrorNumber(), -3);
	VString text;
	error->GetErrorString(text);
	EXPECT_EQ(text, VString("Error -3 (test)"));
	// The bytes are 0x41 'A', 0x42 'B', 0x0A, a line feed, and 0x43 'C'. The control character
	// shows as '?', so a damaged signature cannot break a line of text.
	EXPECT_EQ(VErrorBase::GetComponentText(0x41420A43), VString("AB?C"));
}

TEST_F(ErrorContextTest, InstallersKeepOrDropWhatTheirScopePushed)
{
	vThrowError(kA);
	{
		StErrorContextInstaller keep;
		vThrowError(kB);
		EXPECT_EQ(vGetLastError(), kB);
		EXPECT_EQ(keep.GetContext()->GetErrorCount(), 1u);
		// The outer context does not see it yet.
		EXPECT_EQ(VErrorTaskContext::GetCurrent()->GetContextDepth(), 1u);
	}
	// The kept kB joined kA when the scope closed, giving two errors with the newer one last.
	EXPECT_EQ(Current()->GetErrorCount(), 2u);
	EXPECT_EQ(vGetLastError(), kB);
	{
		StErrorContextInstaller drop(false);
		vThrowError(kC);
		{
			StErrorContextInstaller inner; // keeps into "drop", which then drops
			vThrowError(kC);
		}
		// The inner scope has ended, so its kC has already moved into this context: one raised
		// here plus one handed over makes two. Keeping reaches only the next context outward, and
		// "drop" then discards both.
		EXPECT_EQ(drop.GetLastError(), kC);
		EXPECT_EQ(drop.GetContext()->GetErrorCount(), 2u);
	}
	EXPECT_EQ(Current()->GetErrorCount(), 2u);
	EXPECT_FALSE(Current()->Find(kC));
	EXPECT_EQ(Current()->GetFirst()->GetError(), kA);
}

// A loop that fails on every turn keeps the first errors and the newest, and counts the rest.
TEST_F(ErrorContextTest, TheStackIsBoundedKeepingTheFirstAndTheNewest)
{
	constexpr size_t kPushed = 100000;
	constexpr size_t kMax = VErrorContext::kMaxKeptErrors;
	constexpr size_t kFirst = VErrorContext::kKeptFirstErrors;
	// Each turn gets its own number, so an error found in the stack tells which turn raised it.
	auto code = [](size_t i) { return MakeVError(MakeOsType("test"), sLONG(i)); };
	{
		StErrorContextInstaller scope(false);
		for (size_t i = 0; i < kPushed; ++i)
			vThrowError(code(i));
		VErrorContext* context = scope.GetContext();
		EXPECT_EQ(context->GetErrorCount(), kMax);
		EXPECT_EQ(context->GetDroppedErrorCount(), kPushed - kMax);
		const VErrorStack& stack = context->GetErrorStack();
		EXPECT_EQ(stack[0]->GetError(), code(0));
		EXPECT_EQ(stack[kFirst - 1]->GetError(), code(kFirst - 1));
		// Right after the kept first errors come the newest kMax - kFirst. With a kMax of 10 and a
		// kFirst of 4, for instance, index 4 would hold code 99994 and the last index code 99999;
		// everything between turns 3 and 99994 would only be counted.
		EXPECT_EQ(stack[kFirst]->GetError(), code(kPushed - (kMax - kFirst)));
		EXPECT_EQ(stack.back()->GetError(), code(kPushed - 1));
	}
	// Handed to the enclosing context with the count of those dropped.
	vThrowError(kA);
	{
		StErrorContextInstaller scope;
		for (size_t i = 0; i < 1000; ++i)
			vThrowError(code(i));
	}
	EXPECT_EQ(Current()->GetErrorCount(), kMax);
	EXPECT_EQ(Current()->GetFirst()->GetError(), kA);
	EXPECT_EQ(Current()->GetLast()->GetError(), code(999));
	// kA and the 1000 turns make 1001 errors, so the count covers those dropped inside the scope
	// and those dropped while merging. The subtraction is unsigned and needs kMax to stay below
	// 1001.
	EXPECT_EQ(Current()->GetDroppedErrorCount(), 1001 - kMax);
	vFlushErrors();
	EXPECT_EQ(Current()->GetDroppedErrorCount(), 0u);
}

TEST_F(ErrorContextTest, FilteredCodesAreDroppedOthersKept)
{
	{
		// The filter acts on this scope's own context: kA and kC never count in it, so only kB is
		// left to hand outward.
		StErrorContextInstaller filter({ kA, kC });
		vThrowError(kA);
		vThrowError(kB);
		vThrowError(kC);
		EXPECT_EQ(filter.GetContext()->GetErrorCount(), 1u);
	}
	ASSERT_EQ(Current()->GetErrorCount(), 1u);
	EXPECT_EQ(vGetLastError(), kB);
}

TEST_F(ErrorContextTest, CopiesShareErrorsAndOutliveTheScope)
{
	VRefPtr<VErrorContext> copy;
	{
		// The first argument drops the errors at the end, the second silences the task for as long
		// as the scope lasts.
		StErrorContextInstaller scope(false, true);
		EXPECT_TRUE(VErrorTaskContext::GetCurrent()->IsSilent());
		vThrowError(kA);
		vThrowError(kB);
		// Must be taken before the scope closes, as the scope then drops its errors. The copy
		// holds them on its own account, and flushing it later empties the copy alone.
		copy = VRefPtr<VErrorContext>(new VErrorContext(*scope.GetContext()), false);
	}
	EXPECT_FALSE(VErrorTaskContext::GetCurrent()->IsSilent());
	EXPECT_TRUE(Current()->IsEmpty());
	ASSERT_EQ(copy->GetErrorCount(), 2u);
	EXPECT_EQ(copy->GetLastError(), kB);
	copy->Flush();
	EXPECT_EQ(copy->GetLast(), nullptr);

	// An existing context installed for a scope keeps what was pushed in it.
	VRefPtr<VErrorContext> own = VRefPtr<VErrorContext>::Make(false);
	{
		// Errors go into the caller's context and stay there; they are not passed on to the
		// enclosing one, which is still empty afterwards.
		StErrorContextInstaller install(own.Get());
		vThrowError(kC);
	}
	EXPECT_EQ(own->GetLastError(), kC);
	EXPECT_TRUE(Current()->IsEmpty());
}

TEST_F(ErrorContextTest, EachThreadHasItsOwnContext)
{
	vThrowError(kA);
	VError seen = kB;
	std::thread other([&] {
		seen = vGetLastError();
		vThrowError(kC);
	});
	// The join comes before "seen" is read, so the two threads never touch it at the same time.
	// VE_OK there means the new thread began with no errors, although this one already held kA.
	other.join();
	EXPECT_EQ(seen, VE_OK);
	EXPECT_EQ(vGetLastError(), kA);
	EXPECT_EQ(Current()->GetErrorCount(), 1u);
}

TEST_F(ErrorContextTest, ProviderRepointsTheCurrentContext)
{
	// Static, so the task's contexts outlast the provider scope and the test body. That is also
	// why its errors are flushed by hand at the end: the fixture flushes only this thread's own.
	static VErrorTaskContext sTask;
	sTask.SetTaskName("worker 7");
	struct WorkerContexts : IErrorTaskContextProvider {
		VErrorTaskContext* GetCurrentErrorTaskContext() override { return &sTask; }
	} worker;
	VRefPtr<VErrorBase> last;
	{
		StServiceInstaller<IErrorTaskContextProvider> installed(ErrorTaskContextProviderSlot(), &worker);
		vThrowError(kA);
		// Takes a reference of its own, so the error can be asked for its task name after the
		// provider is gone.
		last = VRefPtr<VErrorBase>(sTask.GetContext()->GetLast());
	}
	ASSERT_TRUE(last);
	VString name;
	last->GetTaskName(name);
	EXPECT_EQ(name, VString("worker 7"));
	EXPECT_TRUE(Current()->IsEmpty());
	sTask.FlushErrors();
}

// Whether the current context is empty, told mostly by the count of error events: after every
// step it answers what the context itself says, whatever came since it last looked (an error
// raised or pushed on the context directly, a context installed or removed, a provider that
// answers another task's contexts, an error raised on another thread, a task switch noted).
TEST_F(ErrorContextTest, EmptinessFollowsEveryChangeOfTheCurrentContext)
{
	// Compares the quick answer with the context's own after a step. Asking twice covers both the
	// first look after a change and the repeated look, when no event came between.
	auto expectAnswered = [](const char* inStep) {
		SCOPED_TRACE(inStep);
		const bool empty = Current()->IsEmpty();
		EXPECT_EQ(VErrorTaskContext::IsCurrentContextEmpty(), empty);
		EXPECT_EQ(VErrorTaskContext::IsCurrentContextEmpty(), empty); // asked again, nothing between
	};
	expectAnswered("at the start");
	vThrowError(kA);
	expectAnswered("raised");
	vFlushErrors();
	expectAnswered("flushed");
	VErrorContext* own = Current();
	// Goes to the context directly, without vThrowError, and must still be noticed.
	own->PushError(VRefPtr<VErrorBase>(new VErrorBase(kB), false).Get());
	expectAnswered("pushed on the context");
	{
		StErrorContextInstaller quiet(false);
		expectAnswered("installed, nothing raised in it");
	}
	expectAnswered("removed with nothing in it");
	{
		StErrorContextInstaller inner(false);
		expectAnswered("installed over errors");
		vThrowError(kC);
		expectAnswered("raised in the installed one");
	}
	expectAnswered("removed, dropping its errors");
	vFlushErrors();
	expectAnswered("flushed again");
	{
		StErrorContextInstaller kept(true);
		vThrowError(kA);
	}
	expectAnswered("removed, keeping its errors");
	vFlushErrors();
	expectAnswered("flushed once more");
	std::thread other([] { vThrowError(kC); });
	other.join();
	expectAnswered("raised on another thread");

	// Another task's contexts, answered by a provider installed or by a switch the task layer
	// notes.
	static VErrorTaskContext sTask;
	// This task is not current yet, so its error must not show in the answer until the provider is
	// installed.
	sTask.GetContext()->PushError(VRefPtr<VErrorBase>(new VErrorBase(kA), false).Get());
	expectAnswered("before the provider");
	struct Contexts : IErrorTaskContextProvider {
		VErrorTaskContext* fAnswered = &sTask;
		VErrorTaskContext* GetCurrentErrorTaskContext() override { return fAnswered; }
	} contexts;
	VErrorTaskContext* mine = VErrorTaskContext::GetCurrent();
	{
		StServiceInstaller<IErrorTaskContextProvider> installed(ErrorTaskContextProviderSlot(), &contexts);
		expectAnswered("another task's, raised");
		contexts.fAnswered = mine;
		// Changing what the provider answers raises no error and installs nothing, so the switch
		// has to be noted, and after the new answer is in place.
		VErrorTaskContext::NoteTaskSwitch();
		expectAnswered("switched back to this one's");
		contexts.fAnswered = &sTask;
		VErrorTaskContext::NoteTaskSwitch();
		expectAnswered("switched to the other again");
	}
	expectAnswered("the provider removed");
	sTask.FlushErrors();
}

TEST_F(ErrorContextTest, DescriptionsComeFromTheComponentsLocalizer)
{
	TableLocalizer localizer;
	// The registry hands back this very pointer, so the localizer must be unregistered before the
	// local object goes away.
	VErrorBase::RegisterLocalizer(MakeOsType("test"), &localizer);
	VRefPtr<VErrorBase> known(new VErrorBase(kA), false);
	VRefPtr<VErrorBase> unknown(new VErrorBase(kC), false);
	VString text;
	known->GetErrorDescription(text);
	EXPECT_EQ(text, VString("The first test error"));
	unknown->GetErrorDescription(text);
	EXPECT_EQ(text, VString("Error -3 (test)"));

	// Parameters fill the message; those it does not name stay out, missing ones stay visible.
	vThrowError(kB, "the header");
	Current()->GetLast()->GetErrorDescription(text);
	EXPECT_EQ(text, VString("Cannot read the header in {path}"));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetString("p1", "x");
	bag->SetString("path", "/data/base.qz");
	bag->SetString(VErrorBase::kActionDescription, "Opening {path}");
	// The error takes the parameters as they are now: the change to "path" below does not reach
	// its text. The action description is itself a template and is filled from the same bag.
	vThrowError(kB, *bag);
	bag->SetString("path", "changed after the push");
	Current()->GetLast()->GetErrorDescription(text);
	EXPECT_EQ(text, VString("Cannot read x in /data/base.qz"));
	Current()->GetLast()->GetActionDescription(text);
	EXPECT_EQ(text, VString("Opening /data/base.qz"));
	// A description given by the raiser wins over the localizer's.
	vThrowUserGeneratedError(kA, "Said by the user");
	Current()->GetLast()->GetErrorDescription(text);
	EXPECT_EQ(text, VString("Said by the user"));

	// Unregistering another localizer leaves this one in place.
	TableLocalizer other;
	VErrorBase::UnregisterLocalizer(MakeOsType("test"), &other);
	EXPECT_EQ(VErrorBase::GetLocalizer(MakeOsType("test")), &localizer);
	// Without a localizer given, whichever is registered for the component goes. The lookup
	// happens when the text is asked for, so the existing error "known" falls back to its generic
	// text at once.
	VErrorBase::UnregisterLocalizer(MakeOsType("test"));
	EXPECT_EQ(VErrorBase::GetLocalizer(MakeOsType("test")), nullptr);
	known->GetErrorDescription(text);
	EXPECT_EQ(text, VString("Error 1 (test)"));

	// The raiser records where it was called from.
	vThrowError(kA);
	vGetLastError();
	Current()->GetLast()->GetLocation(text);
	// Find counts positions from 1 and gives 0 when the text is absent; the dump below must
	// therefore begin with the error's text.
	EXPECT_NE(text.Find("VErrorContextTest.cpp"), 0);
	Current()->GetLast()->DumpToString(text);
	EXPECT_EQ(text.Find("Error 1 (test)"), 1);
}
