// Kept rows of calls, bindings kept between runs, arguments read where they are, and calls in
// conditions, command arguments and For headers.

#include "CompiledMethodFixture.h"

namespace {

// Runs kept code in a context as the interpreter runs a method: a fresh locals table each time.
int16_t RunKept(VDBLanguageContext* inContext, VQzTokens& ioCode)
{
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(inContext->GetInterpretedContext());
	EXPECT_TRUE(interpreted);
	if (!interpreted)
		return -1;
	ulmo::VRefPtr<VQzVariables> locals(new VQzVariables(true), false);
	SetLanguageErrorCode(inContext, 0);
	calcblock frame(inContext, nullptr, 0, nullptr);
	calcblock* previous = inContext->SwapCurrentFrame(&frame);
	int16_t code = interpreted->ExecuteMethodTokens(frame, &ioCode, nullptr, 0, locals.Get());
	inContext->SwapCurrentFrame(previous);
	return code;
}

ulmo::VRefPtr<VQzTokens> KeptCode(const char* inText)
{
	std::string text = inText;
	for (char& c : text)
		if (c == '\n')
			c = '\r';
	return ulmo::VRefPtr<VQzTokens>(TokenizeText(VString(text.c_str()), 0), false);
}

} // namespace

// A row of runs of one method by reference, kept from run to run, in a process whose context
// wraps the interpreted one: each run's error code is the process's, set by the run that
// raised it and cleared for the next; a failed run ends the row and the next starts another;
// the interprocess variable the row updates is the same one throughout.
TEST_F(CompiledMethodTest, AKeptRowReportsEachRunsErrorToTheWrappingContext)
{
	ASSERT_NE(static_cast<VDBLanguageContext*>(fInterpreted), fContext.Get()) << "the process's context wraps the interpreted one";
	fDatabase.AddMethod(VString("tally"));
	fDb.AddMethodText("tally", "<>n:=<>n+$1\nIf ($1=0)\n$x:=text_regular_expression_match(\"!\";\"a\")\nEnd if\n<>n:=<>n+1");
	// FindMethodByName answers a reference of the caller's own.
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("tally")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	ASSERT_EQ(RunKept(fContext.Get(), *KeptCode("<>n:=0")), 0);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const struct {
		double fParameter;
		bool fFails;
		const char* fN; // <>n after the run
	} rows[] = {
		{ 10, false, "11" }, { 20, false, "32" }, { 30, false, "63" }, { 0, true, "63" }, { 40, false, "104" }, { 0, true, "104" }, { 0, true, "104" }, { 50, false, "155" }, { 60, false, "216" },
	};
	VKeptMethodRun kept;
	for (const auto& row : rows) {
		VLanguageParameterList parameters(2, lkUndefined);
		SetRealValue(*parameters.GetCell(1), row.fParameter);
		auto** cells = reinterpret_cast<LanguageValue**>(parameters.GetCells());
		SetLanguageErrorCode(fContext.Get(), 0);
		const int16_t code = ExecuteMethodByRefKept(*fContext, method.Get(), 1, cells, descriptor.Get(), kept);
		const int16_t pending = fContext->PeekLanguageErrorCode();
		EXPECT_EQ(code != 0, row.fFails) << row.fParameter << " " << row.fN;
		EXPECT_EQ(pending, code) << row.fParameter << " " << row.fN;
		EXPECT_EQ(Variable(shared, "n"), row.fN) << row.fParameter;
		// A failed run's set-up is not the next run's: its caller lets it go.
		if (code != 0)
			kept.Clear();
		EXPECT_EQ(kept.IsKept(), code == 0) << row.fParameter << " " << row.fN;
	}
}

namespace {

// A row's calls in one parameter list, as a worker's message hands them to RunKeptMethodRow:
// each NextCall notes the code it is given, then loads the next value (the row ends after the
// last, or at a code); fBetween runs before a call is loaded, given how many ran.
struct ListedRowCalls final : IKeptRowCalls {
	explicit ListedRowCalls(std::vector<double> inValues)
		: fValues(std::move(inValues))
	{
		Load();
	}
	bool NextCall(int16_t& ioCode) override
	{
		fCodes.push_back(ioCode);
		if (ioCode != 0 || fNext == fValues.size())
			return false;
		if (fBetween)
			fBetween(fNext);
		Load();
		return true;
	}
	void Load()
	{
		ClearLanguageValue(*fList.GetCell(0));
		SetRealValue(*fList.GetCell(1), fValues[fNext++]);
		fCells = reinterpret_cast<LanguageValue**>(fList.GetCells());
		fCount = 1;
	}
	std::vector<double> fValues;
	size_t fNext = 0; // the values loaded
	VLanguageParameterList fList{ 2, lkUndefined };
	std::vector<int16_t> fCodes;
	std::function<void(size_t)> fBetween;
};

} // namespace

// A row of calls run through one armed kept run: each call sees its own parameter and starts
// with no local (undefined); a failing call ends the row with its code (the calls after it not loaded); a
// change of the code sources between two calls ends it before the next, that call not run and
// nothing kept, and the general road then runs it with the new code.
TEST_F(CompiledMethodTest, AKeptRowOfCallsStopsAtAFailureOrAChangedCode)
{
	const char* const before = "<>said:=<>said+value_to_text(value_is_undefined($y))+\" \"\n$y:=$1\n<>n:=<>n+$y\nIf ($1=0)\n$x:=text_regular_expression_match(\"!\";\"a\")\nEnd if";
	AddMethod("rowed", before);
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("rowed")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const struct {
		const char* fName;
		std::vector<double> fValues;
		size_t fChangeAfter; // the calls run when the code changes; 0 for none
		bool fRan; // RunKeptMethodRow's answer
		std::vector<int16_t> fCodes; // the codes NextCall was given, 0 for a success
		const char* fN; // <>n after the row
		const char* fSaid;
	} cases[] = {
		{ "all run", { 1, 2, 3, 4 }, 0, true, { 0, 0, 0, 0 }, "10", "True True True True " },
		{ "fails at the third", { 1, 2, 0, 4 }, 0, true, { 0, 0, 1 }, "3", "True True True " },
		{ "code changed after two", { 1, 2, 3, 4 }, 2, false, { 0, 0 }, "3", "True True " },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fName);
		fDb.ReplaceMethodText("rowed", before);
		const ulmo::VRefPtr<VQzTokens> reset = KeptCode("<>n:=0\n<>said:=\"\"");
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		VKeptMethodRun kept;
		// The first call goes the general way and keeps the run for the row.
		{
			VLanguageParameterList first(2, lkUndefined);
			SetRealValue(*first.GetCell(1), 0.5);
			SetLanguageErrorCode(fContext.Get(), 0);
			ASSERT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), 1, reinterpret_cast<LanguageValue**>(first.GetCells()), descriptor.Get(), kept), 0);
			ASSERT_TRUE(kept.IsKeptFor(method.Get(), descriptor.Get(), fContext.Get()));
		}
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		ListedRowCalls calls(c.fValues);
		calls.fBetween = [&](size_t inRun) {
			if (inRun == c.fChangeAfter)
				fDb.ReplaceMethodText("rowed", "<>n:=<>n+(100*$1)");
		};
		int16_t code = 0;
		const bool ran = RunKeptMethodRow(method.Get(), descriptor.Get(), kept, calls, code);
		EXPECT_EQ(ran, c.fRan);
		std::vector<int16_t> failed;
		for (int16_t given : calls.fCodes)
			failed.push_back(given != 0);
		EXPECT_EQ(failed, c.fCodes);
		EXPECT_EQ(Variable(shared, "n"), c.fN);
		EXPECT_EQ(Variable(shared, "said"), c.fSaid);
		if (ran)
			continue;
		// The call the row stopped before is the list's; the general road runs the new code.
		EXPECT_FALSE(kept.IsKept());
		SetLanguageErrorCode(fContext.Get(), 0);
		EXPECT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), calls.fCount, calls.fCells, descriptor.Get(), kept), 0);
		EXPECT_EQ(Variable(shared, "n"), "303");
	}
	SetLanguageErrorCode(fContext.Get(), 0);
}

namespace {

// A row's calls laid out in place after the first, as a worker's message lays them out: records
// of a result and one parameter, stepped through by the row in a window over them; NextCall
// notes each code it is given and ends the row (the calls are all placed).
struct PlacedRowCalls final : IKeptRowCalls {
	PlacedRowCalls(const std::vector<double>& inValues, const VDBLanguageContext* inErrors)
		: fRecords(2 * inValues.size())
	{
		for (size_t n = 0; n < inValues.size(); ++n) {
			fRecords[2 * n].fKind = lkUndefined;
			fRecords[2 * n].fMode = 0;
			SetRealValue(fRecords[2 * n + 1], inValues[n]);
		}
		ClearLanguageValue(*fFirst.GetCell(0));
		SetRealValue(*fFirst.GetCell(1), inValues.front());
		fCells = reinterpret_cast<LanguageValue**>(fFirst.GetCells());
		fCount = 1;
		fNextPlaced = fRecords.data() + 2;
		fPlacedEnd = fRecords.data() + fRecords.size();
		fWindow = fWindowHandle.Get();
		fErrors = inErrors;
		fStop = &fNoStop;
	}
	~PlacedRowCalls()
	{
		for (LanguageValue& cell : fRecords)
			ClearLanguageValue(cell);
	}
	bool NextCall(int16_t& ioCode) override
	{
		fCodes.push_back(ioCode);
		return false;
	}
	// The calls loaded, the first included.
	size_t Loaded() const { return 1 + size_t(fNextPlaced - (fRecords.data() + 2)) / 2; }

	VLanguageParameterList fFirst{ 2, lkUndefined };
	std::vector<LanguageValue> fRecords;
	VMemHandleWindow fWindowHandle{ nullptr, int32_t(2 * sizeof(LanguageValue)) };
	VQzWorkerStopCheck fNoStop;
	std::vector<int16_t> fCodes;
};

} // namespace

// A row whose calls after the first lie in place: each call sees its own parameter, and what it
// leaves in its cells (a text result, a text over its parameter) goes as the next is loaded, the
// records of the calls that ran left holding nothing; a failing call ends the row with its code,
// the calls after it not loaded.
TEST_F(CompiledMethodTest, AKeptRowStepsThroughTheCallsPlacedAfterItsFirst)
{
	AddMethod("placed", "<>n:=<>n+$1\n<>said:=<>said+value_to_text($1)+\" \"\nIf ($1=0)\n$x:=text_regular_expression_match(\"!\";\"a\")\nEnd if\n$0:=\"r\"+value_to_text($1)\n$1:=$0+\" and a text too long to be held in the cell itself\"");
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("placed")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const struct {
		const char* fName;
		std::vector<double> fValues;
		size_t fLoaded; // the calls loaded when the row ended
		bool fFailed; // the row's code
		const char* fN;
		const char* fSaid;
		uBYTE fLastKind; // the kind of the last call's parameter and result once it ran
	} cases[] = {
		{ "all run", { 1, 2, 3, 4 }, 4, false, "10", "1 2 3 4 ", lkUnicodeText },
		{ "fails at the third", { 1, 2, 0, 4 }, 3, true, "3", "1 2 0 ", lkUndefined },
		{ "one call", { 5 }, 1, false, "5", "5 ", lkUnicodeText },
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.fName);
		const ulmo::VRefPtr<VQzTokens> reset = KeptCode("<>n:=0\n<>said:=\"\"");
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		VKeptMethodRun kept;
		{
			VLanguageParameterList first(2, lkUndefined);
			SetRealValue(*first.GetCell(1), 0.5);
			SetLanguageErrorCode(fContext.Get(), 0);
			ASSERT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), 1, reinterpret_cast<LanguageValue**>(first.GetCells()), descriptor.Get(), kept), 0);
		}
		ASSERT_EQ(RunKept(fContext.Get(), *reset), 0);
		PlacedRowCalls calls(c.fValues, fContext->GetErrorStateHolder());
		int16_t code = 0;
		EXPECT_TRUE(RunKeptMethodRow(method.Get(), descriptor.Get(), kept, calls, code));
		EXPECT_EQ(code != 0, c.fFailed);
		EXPECT_EQ(calls.fCodes.size(), 1u);
		EXPECT_EQ(calls.Loaded(), c.fLoaded);
		EXPECT_EQ(Variable(shared, "n"), c.fN);
		EXPECT_EQ(Variable(shared, "said"), c.fSaid);
		// The calls before the last loaded let go of their cells; the last one's hold what it left.
		const LanguageValue* const last = *calls.fCells;
		for (size_t n = 0; n + 1 < c.fLoaded; ++n) {
			const LanguageValue* const ran = n == 0 ? calls.fFirst.GetCell(0) : &calls.fRecords[2 * n];
			EXPECT_EQ(ran[0].fKind, lkUndefined) << n;
			EXPECT_EQ(ran[1].fKind, lkUndefined) << n;
		}
		EXPECT_EQ(last, c.fLoaded == 1 ? calls.fFirst.GetCell(0) : &calls.fRecords[2 * (c.fLoaded - 1)]);
		EXPECT_EQ(last[0].fKind, c.fLastKind);
		EXPECT_EQ(last[1].fKind, c.fLastKind == lkUndefined ? uBYTE(lkReal) : c.fLastKind);
		SetLanguageErrorCode(fContext.Get(), 0);
	}
}

// The interprocess variable a kept row's calls update, removed and made again, or its table's
// other variables changed, between two calls of the row or after it: each call, and the first
// kept run after the row, sees the variable as it is then.
TEST_F(CompiledMethodTest, AKeptRowSeesAVariableRemadeBetweenItsCalls)
{
	AddMethod("addG", "<>g:=<>g+$1\n$y:=$1");
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("addG")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const ulmo::VCollator* collator = fContext->GetCollator();
	auto remove = [&](const char* inName) {
		std::array<uBYTE, 256> bytes{};
		MakeVariableName(VString(inName), bytes.data());
		EXPECT_GE(shared->RemoveVariables(collator, bytes.data()), 1) << inName;
	};
	auto set = [&](const char* inText) { ASSERT_EQ(RunKept(fContext.Get(), *KeptCode(inText)), 0) << inText; };
	set("<>g:=0");
	VKeptMethodRun kept;
	auto runKept = [&](double inValue) {
		VLanguageParameterList list(2, lkUndefined);
		SetRealValue(*list.GetCell(1), inValue);
		SetLanguageErrorCode(fContext.Get(), 0);
		EXPECT_EQ(ExecuteMethodByRefKept(*fContext, method.Get(), 1, reinterpret_cast<LanguageValue**>(list.GetCells()), descriptor.Get(), kept), 0);
	};
	runKept(1);
	ASSERT_TRUE(kept.IsKeptFor(method.Get(), descriptor.Get(), fContext.Get()));
	const struct {
		const char* fChange; // after the row's call of its index and one
		std::function<void()> fApply;
	} changes[] = {
		{ "removed and made again", [&] { remove("g"); set("<>g:=100"); } },
		{ "another variable beside it", [&] { set("<>other:=1"); } },
		{ "every variable removed, then it alone", [&] { remove("@"); set("<>g:=1000"); } },
	};
	ListedRowCalls calls({ 1, 2, 3, 4 });
	std::vector<std::string> seen;
	calls.fBetween = [&](size_t inRun) {
		seen.push_back(Variable(shared, "g"));
		changes[inRun - 1].fApply();
	};
	int16_t code = 0;
	EXPECT_TRUE(RunKeptMethodRow(method.Get(), descriptor.Get(), kept, calls, code));
	EXPECT_EQ(code, 0);
	seen.push_back(Variable(shared, "g"));
	EXPECT_EQ(seen, (std::vector<std::string>{ "2", "102", "105", "1004" }));
	// The next run of the working state set up anew, after the variable was made again.
	kept.Clear();
	remove("g");
	set("<>g:=7");
	runKept(5);
	EXPECT_EQ(Variable(shared, "g"), "12");
	runKept(1);
	EXPECT_EQ(Variable(shared, "g"), "13");
	SetLanguageErrorCode(fContext.Get(), 0);
}

// Errors a kept row's run leaves deferred on its context are reported by the end of that run,
// each run's own, none left for the next: the row goes on, the variable it updates throughout.
TEST_F(CompiledMethodTest, AKeptRowReportsTheErrorsEachRunDefers)
{
	fDatabase.AddMethod(VString("defersSome"));
	fDb.AddMethodText("defersSome", "If ($1>1)\nalert_show(\"defer\")\nEnd if\n<>m:=<>m+$1");
	const VRefPtr<VMethodInfo_resource> method(fDb.FindMethodByName(VString("defersSome")), false);
	ASSERT_TRUE(method);
	ulmo::VRefPtr<VCodeDescriptor> descriptor(new VProjectMethodDesc(&fDb, method->GetMethodID()), false);
	ASSERT_EQ(RunKept(fContext.Get(), *KeptCode("<>m:=0")), 0);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	int32_t call = 0;
	sHook = [&](CommandCallBlock&) {
		ulmo::VRefPtr<ulmo::VErrorBase> error(new ulmo::VErrorBase(ulmo::MakeVError(ulmo::MakeOsType("test"), call)), false);
		fContext->PushDeferredError(error.Get());
	};
	ulmo::VErrorTaskContext* task = ulmo::VErrorTaskContext::GetCurrent();
	task->FlushErrors();
	VKeptMethodRun kept;
	const ulmo::VError none = task->GetLastError();
	const struct {
		double fParameter;
		bool fDefers;
		const char* fM; // <>m after the run
	} rows[] = { { 2, true, "2" }, { 1, false, "3" }, { 3, true, "6" }, { 4, true, "10" }, { 1, false, "11" } };
	for (const auto& row : rows) {
		++call;
		VLanguageParameterList parameters(2, lkUndefined);
		SetRealValue(*parameters.GetCell(1), row.fParameter);
		auto** cells = reinterpret_cast<LanguageValue**>(parameters.GetCells());
		const int16_t code = ExecuteMethodByRefKept(*fContext, method.Get(), 1, cells, descriptor.Get(), kept);
		EXPECT_EQ(code, 0) << call;
		EXPECT_EQ(fContext->CountDeferredErrors(), 0u) << call;
		EXPECT_EQ(task->GetLastError(), row.fDefers ? ulmo::MakeVError(ulmo::MakeOsType("test"), call) : none) << call;
		EXPECT_EQ(Variable(shared, "m"), row.fM) << call;
		EXPECT_TRUE(kept.IsKept()) << call;
		task->FlushErrors();
	}
	sHook = nullptr;
}

// The variables a run of a method found stay bound for its next runs while their tables are
// the same: a process that ends takes its table with it, and the next process's table (often
// at the same address) is searched anew.
TEST_F(CompiledMethodTest, BindingsKeptBetweenRunsGoWithTheProcessThatEnds)
{
	ulmo::VRefPtr<VQzTokens> code = KeptCode("vx:=vx+1\n<>seen:=vx");
	ASSERT_TRUE(code);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	std::set<const VQzVariables*> tables;
	for (int process = 0; process < 6; ++process) {
		ulmo::VRefPtr<VDBLanguageContext> context = NewProcess();
		ASSERT_TRUE(context);
		auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext());
		ASSERT_TRUE(interpreted);
		VQzVariables* own = interpreted->GetScopeVariables(kProcessScope, 0);
		ASSERT_TRUE(own);
		tables.insert(own);
		ASSERT_EQ(RunKept(context.Get(), *KeptCode(("vx:=" + std::to_string(process * 100)).c_str())), 0);
		for (int run = 1; run <= 3; ++run) {
			ASSERT_EQ(RunKept(context.Get(), *code), 0) << process << " " << run;
			EXPECT_EQ(Variable(shared, "seen"), std::to_string(process * 100 + run)) << process << " " << run;
		}
		EXPECT_TRUE(code->GetCompiledForm());
	}
	// Not required, but what the test is for: later processes' tables took earlier ones' places.
	if (tables.size() == 6)
		GTEST_LOG_(INFO) << "no table was made at a freed one's address";
}

// An interprocess variable a kept binding found, cleared and made again (or the table's other
// variables cleared) between runs, is the new one; a variable added beside it leaves the
// binding as it is.
TEST_F(CompiledMethodTest, AnInterprocessVariableClearedOrRemadeBetweenRunsIsSeenAnew)
{
	ulmo::VRefPtr<VQzTokens> code = KeptCode("<>g:=<>g+1\n$x:=1\n<>copy:=<>g");
	ASSERT_TRUE(code);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(shared);
	const ulmo::VCollator* collator = fContext->GetCollator();
	auto name = [](const char* inName) {
		std::array<uBYTE, 256> bytes{};
		MakeVariableName(VString(inName), bytes.data());
		return bytes;
	};
	auto set = [&](const char* inName, int inValue) {
		ASSERT_EQ(RunKept(fContext.Get(), *KeptCode((std::string(inName) + ":=" + std::to_string(inValue)).c_str())), 0);
	};
	set("<>g", 10);
	ASSERT_EQ(RunKept(fContext.Get(), *code), 0);
	EXPECT_EQ(Variable(shared, "g"), "11");
	struct Case {
		const char* fChange;
		std::function<void()> fApply;
		const char* fAfter; // <>g after the next run
	} cases[] = {
		{ "nothing", [] {}, "12" },
		{ "cleared and made again", [&] {
			 EXPECT_EQ(shared->RemoveVariables(collator, name("g").data()), 1);
			 set("<>g", 50);
		 }, "51" },
		{ "another variable beside it", [&] { set("<>other", 1); }, "52" },
		{ "another variable cleared", [&] { EXPECT_EQ(shared->RemoveVariables(collator, name("other").data()), 1); }, "53" },
		{ "every variable cleared, then it alone", [&] {
			 EXPECT_GE(shared->RemoveVariables(collator, name("@").data()), 2);
			 set("<>g", 7);
		 }, "8" },
	};
	for (const Case& c : cases) {
		c.fApply();
		ASSERT_EQ(RunKept(fContext.Get(), *code), 0) << c.fChange;
		EXPECT_EQ(Variable(shared, "g"), c.fAfter) << c.fChange;
		EXPECT_EQ(Variable(shared, "copy"), c.fAfter) << c.fChange;
	}
}

// A method called directly again and again, while the caller's lines (and what an alert does
// between calls) remove and remake the process and interprocess variables it reads: each call
// sees them as they are then, as in the walk.
TEST_F(CompiledMethodTest, DirectCallsSeeProcessVariablesChangedBetweenThem)
{
	AddMethod("bumpP", "pv:=pv+$1\n<>gv:=<>gv+1\n$0:=value_to_text(pv)+\"/\"+value_to_text(<>gv)");
	AddMethod("readP", "$0:=pv*10");
	const char* const text = "pv:=0\n<>gv:=0\n$r:=\"\"\nFor ($i;1;6)\n$b:=bumpP($i)\n$r:=$r+$b+\";\"\nalert_show(\"x\")\nIf ($i%2=0)\npv:=100*$i\n<>gv:=$i\nEnd if\n"
							 "other:=$i\n$n:=readP\n$r:=$r+value_to_text($n)+\" \"\nEnd for";
	EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
	VQzVariables* process = fInterpreted->GetScopeVariables(kProcessScope, 0);
	VQzVariables* shared = fInterpreted->GetScopeVariables(kInterprocessScope, 0);
	ASSERT_TRUE(process && shared);
	auto remove = [&](VQzVariables* inTable, const char* inName) {
		std::array<uBYTE, 256> bytes{};
		MakeVariableName(VString(inName), bytes.data());
		inTable->RemoveVariables(fContext->GetCollator(), bytes.data());
	};
	std::string results[2];
	for (bool compiled : { false, true }) {
		int alerts = 0;
		// Every other alert removes pv and <>gv (the caller makes them again); the others
		// remove a variable beside them.
		fOnAlert = [&](const std::string&) {
			if (++alerts % 2 == 0) {
				remove(process, "pv");
				remove(shared, "gv");
			} else {
				remove(process, "other");
			}
		};
		RunOutcome outcome = RunOnce(text, compiled, false);
		EXPECT_EQ(outcome.fCode, 0);
		results[compiled] = outcome.Text();
	}
	fOnAlert = nullptr;
	EXPECT_EQ(results[1], results[0]);
	EXPECT_NE(results[1].find("1/1;10 3/2;2000 203/3;2030 207/4;4000 405/5;4050 411/6;6000 "), std::string::npos) << results[1];
}

// A local's or parameter's text given to a command that reads it: the variable keeps its text,
// what shares its buffer keeps its own, the same line may assign it, and a call that is not
// made (arguments the command does not take, an error) leaves the walk what it would have.
TEST_F(CompiledMethodTest, TextsGivenToCommandsStayTheirVariables)
{
	AddMethod("twice", "$0:=text_length($1)+text_length($1)\n$1:=$1+\"!\"\n$0:=$0+text_length($1)");
	struct Case {
		const char* fText;
		const char* fVariable;
		const char* fExpected;
	};
	const Case cases[] = {
		{ "$t:=\"ab\"+\"c\"\n$t:=$t+value_to_text(text_length($t))", "t", "abc3" },
		{ "$t:=\"ab\"+\"c\"\n$t:=$t+text_length($t)\n$z:=1", "t", "abc" },
		{ "$t:=\"a\"+\"b\"\n$n:=0\nFor ($i;1;30)\n$n:=$n+text_length($t)\n$t:=$t+\"x\"\nEnd for\n$r:=value_to_text($n)+\"/\"+$t", "r",
			"495/abxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx" },
		{ "$t:=\"ab\"+\"c\"\n$u:=$t\n$n:=text_length($u)\n$u:=$u+\"d\"\n$r:=value_to_text(text_length($t)+$n)+$t+$u", "r", "6abcabcd" },
		{ "$t:=\"abc\"\n$n:=text_length($t)+text_length($t)\n$r:=$t+value_to_text($n)", "r", "abc6" },
		{ "$e:=\"!\"\n$n:=text_length($e)\n$r:=$e+\"?\"", "e", "!" },
		{ "$e:=\"!\"\nFor ($i;1;3)\n$n:=text_length($e)\n$e:=$e+\"\"\nEnd for\n$r:=$e", "e", "!" },
		{ "$t:=\"abcd\"+\"e\"\n$r:=text_substring(2;$t)\n$s:=text_substring($t;2;$t)\n$t:=$t+\"f\"", "t", "abcdef" },
		{ "$t:=\"abcd\"+\"e\"\n$r:=twice($t)\n$r:=value_to_text($r)+$t", "r", "16abcde" },
		{ "pt:=\"ab\"+\"c\"\n$n:=text_length(pt)\npt:=pt+value_to_text($n)", "n", "3" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		BothWays([&](bool) {
			Run(c.fText);
			EXPECT_EQ(Local(c.fVariable), c.fExpected);
		});
		ExpectSameBothWays(c.fText);
		if (HasFatalFailure())
			return;
	}
}

// The arguments a command that changes nothing reads in their own cells, by call of the
// method's compiled form: the places of those arguments ("02": the first and the third).
std::vector<std::string> LentArgumentsOf(const std::string& inText)
{
	std::string text = inText;
	std::replace(text.begin(), text.end(), '\n', '\r');
	ulmo::VRefPtr<VQzTokens> tokens(TokenizeText(VString(text.c_str()), 0), false);
	std::vector<std::string> lent;
	const std::shared_ptr<const CompiledMethod> form = tokens ? CompiledMethod::Compile(*tokens) : nullptr;
	if (!form) {
		ADD_FAILURE() << "not compiled: " << inText;
		return lent;
	}
	for (const auto& call : form->fCalls) {
		if (call->fCommand == 0)
			continue;
		std::string places;
		for (const CompiledCall::LentArgument& argument : call->fLent)
			places += std::to_string(argument.fArgument);
		lent.push_back(places);
	}
	return lent;
}

// Arguments of commands that change nothing read where they are kept (a local or process
// variable, a constant, a parameter, alone as the argument) rather than copied: the same
// values, errors and counters as the walk, whatever the cell holds from run to run (a text,
// a number, a date, nothing, an object, a text another variable shares), and the arguments
// the line may change before the call left to their registers (an interprocess variable, a
// variable the line read before, an expression).
TEST_F(CompiledMethodTest, ArgumentsReadWhereTheyAreLeaveWhatTheWalkLeaves)
{
	AddMethod("len", "$0:=text_length($1)");
	AddMethod("cut", "$0:=text_substring($1;$2;$3)+value_to_text($2)");
	struct Case {
		const char* fText;
		std::vector<std::string> fLent; // by command call
		const char* fName; // a variable and its value after the run
		const char* fValue;
		int32_t fCalls;
	};
	const Case cases[] = {
		{ "$t:=\"ab\"+\"c\"\n$n:=text_length($t)", { "0" }, "n", "3", 1 },
		{ "pt:=\"ab\"+\"c\"\n$n:=text_length(pt)", { "0" }, "n", "3", 1 },
		{ "<>it:=\"ab\"+\"cd\"\n$n:=text_length(<>it)", { "" }, "n", "4", 1 },
		{ "$s:=text_substring(\"hello\";2;3)", { "012" }, "s", "ell", 1 },
		{ "$t:=\"hello\"\n$i:=2\n$s:=text_substring($t;$i;$i+1)", { "01" }, "s", "ell", 1 },
		{ "$s:=\"ab\"\n$s:=$s+text_substring($s;1;1)", { "12" }, "s", "aba", 1 },
		{ "$t:=\"abc\"\n$t:=text_substring($t;2)", { "01" }, "t", "bc", 1 },
		{ "$t:=\"abc\"\n$n:=text_length($t)+text_length($t)", { "0", "0" }, "n", "6", 2 },
		{ "$t:=\"ab\"+\"c\"\n$u:=$t\n$n:=text_length($u)\n$u:=$u+\"d\"\n$r:=$t+$u+value_to_text($n)", { "0", "0" }, "r", "abcabcd3", 2 },
		{ "$d:=?00:00:02?\n$s:=value_to_text($d)+value_to_text(1.5;\"#0\")", { "0", "01" }, "s", "time 21.5|#0", 2 },
		{ "$a:=\"x\"\n$f:=\"#0\"\n$s:=value_to_text($a;$f)+value_to_text(\"y\";$a)", { "01", "01" }, "s", "x|#0y|x", 2 },
		// The kinds a call site meets change from call to call: matched again each time.
		{ "$s:=\"\"\nFor ($i;1;6)\nIf ($i%3=0)\n$v:=\"x\"\nElse\nIf ($i%3=1)\n$v:=$i*1.5\nElse\n$v:=?00:00:01?\nEnd if\nEnd if\n$s:=$s+value_to_text($v)+\"/\"\nEnd for", { "0" }, "s",
			"1.5/time 1/x/6/time 1/x/", 6 },
		{ "$n:=0\nFor ($i;1;4)\nIf ($i%2=1)\n$v:=\"abc\"\nElse\n$v:=5\nEnd if\n$n:=$n+text_length($v)\nEnd for\n$after:=1", { "0" }, "n", "6", 2 },
		// Nothing there, an object (the walk passes them over), an error inside the command.
		{ "$n:=text_length($never)\n$after:=1", { "0" }, "after", "1", 0 },
		{ "$o:=object_create(\"a\";1)\n$n:=text_length($o)\n$after:=1", { "", "0" }, "after", "1", 0 },
		{ "$e:=\"!\"\n$n:=1+text_length($e)\n$after:=1", { "0" }, "n", "<none>", 1 },
		{ "$e:=\"!\"\nFor ($i;1;3)\nIf ($i=3)\n$e:=\"!\"\nElse\n$e:=\"ab\"\nEnd if\n$n:=text_length($e)\nEnd for\n$after:=1", { "0" }, "n", "2", 3 },
		{ "$e:=\"!\"\nFor ($i;1;3)\nIf ($i=3)\n$e:=\"!!\"\nElse\n$e:=\"ab\"\nEnd if\n$n:=text_length($e)\nEnd for\n$after:=1", { "0" }, "n", "2", 3 },
		// Parameters of the methods called, constants and expressions among the arguments.
		{ "$t:=\"hello\"\n$n:=len($t)+len(\"ab\")\n$s:=cut($t;2;3)+cut(\"xyz\";1;$n-6)", {}, "s", "ell2x1", 6 },
		{ "$0:=text_length($1)", { "0" }, "0", "<none>", 0 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(LentArgumentsOf(c.fText), c.fLent);
		BothWays([&](bool) {
			const int32_t before = sCommandCalls;
			Run(c.fText);
			EXPECT_EQ(Local(c.fName), c.fValue);
			EXPECT_EQ(sCommandCalls - before, c.fCalls);
		});
		ExpectSameBothWays(c.fText);
		// Run again and again: the call sites' later calls take the kinds they matched first.
		const std::string looped = std::string("For ($k;1;3)\n") + c.fText + "\nEnd for";
		BothWays([&](bool) {
			Run(looped);
			EXPECT_EQ(Local(c.fName), c.fValue);
		});
		ExpectSameBothWays(looped);
		if (HasFatalFailure())
			return;
	}
	EXPECT_EQ(LentArgumentsOf("$0:=text_substring($1;$2;$3)+value_to_text($2)"), (std::vector<std::string>{ "012", "0" }));
}

// Code replaced in place between runs is compiled again and its runs bind their own
// variables, not what the slots of the code before held.
TEST_F(CompiledMethodTest, CodeReplacedBetweenRunsBindsItsOwnVariables)
{
	ulmo::VRefPtr<VQzTokens> code = KeptCode("va:=va+1");
	ASSERT_TRUE(code);
	VQzVariables* own = fInterpreted->GetScopeVariables(kProcessScope, 0);
	ASSERT_TRUE(own);
	ASSERT_EQ(RunKept(fContext.Get(), *KeptCode("va:=0\nvb:=0")), 0);
	for (int run = 0; run < 2; ++run)
		ASSERT_EQ(RunKept(fContext.Get(), *code), 0);
	EXPECT_EQ(Variable(own, "va"), "2");
	ulmo::VRefPtr<VQzTokens> edited = KeptCode("vb:=vb+10");
	ASSERT_TRUE(edited);
	MemHandle line = edited->GetBuffer(1);
	MemHandle copy = NewMemHandle(GetMemHandleSize(line));
	ASSERT_TRUE(copy);
	std::memcpy(*copy, *line, size_t(GetMemHandleSize(line)));
	ASSERT_TRUE(code->ReplaceBuffer(1, copy));
	for (int run = 0; run < 2; ++run)
		ASSERT_EQ(RunKept(fContext.Get(), *code), 0);
	EXPECT_EQ(Variable(own, "va"), "2");
	EXPECT_EQ(Variable(own, "vb"), "20");
}

// Calls in the first argument of another call are made before it, once, whatever takes the line
// after them: the compiled line, or the walk taking it over from their results (the store
// refusing the value, the outer call refusing its arguments, an error in either).
TEST_F(CompiledMethodTest, CallsInACallsFirstArgumentAreMadeOnce)
{
	AddMethod("counted", "<>made:=<>made+1\n$0:=\"x\"+value_to_text($1)");
	AddMethod("flag", "<>made:=<>made+1\n$0:=$1>1");
	const std::string cases[] = {
		"$n:=text_length(counted(12))",
		"$t:=value_to_text(text_length(counted(3)))+\"/\"+counted(4)",
		// A long variable refuses the real: the walk takes the line from the calls' results.
		"variable_declare_long($n)\n$n:=text_length(counted(2))*1.5",
		// A boolean the outer call does not take as it stands: the walk matches it.
		"$n:=text_length(flag(2))",
		"$n:=text_length(value_to_text(flag(1)))",
		// The inner call fails, then the outer one.
		"$n:=text_length(value_to_text(text_length(\"!\")))",
		"$n:=text_length(counted(1)+text_substring(\"!\";text_length(\"!\")))",
		// In a method's later arguments: made once those before hold values; an object before
		// leaves the line to the walk before the call.
		"$n:=text_length(counted(2;counted(1)))",
		"$o:=object_new(\"a\";1)\n$t:=counted($o;counted(1))",
		"$t:=counted(\"\";text_length(\"!\"))",
		// In a loop, the outer call meeting arguments of other kinds.
		"For ($i;1;4)\nIf ($i%2=0)\n$v:=flag($i)\nElse\n$v:=counted($i)\nEnd if\n$n:=$n+text_length(value_to_text(text_length(counted($i))))\nEnd for",
	};
	for (const std::string& text : cases) {
		ExpectSameBothWays("<>made:=0\n" + text + "\n$made:=<>made");
		if (HasFatalFailure())
			return;
	}
	BothWays([&](bool) {
		Run("<>made:=0\n$n:=text_length(counted(12))+text_length(counted(1))\n$made:=<>made");
		EXPECT_EQ(Local("n"), "5");
		EXPECT_EQ(Local("made"), "2");
	});
}

// A method called after locals read whole on its line is made by the compiled line only while no
// pointer to a local of the run exists: through one, the method may change them, and the walk,
// taking the line over past the call, would read them again changed.
TEST_F(CompiledMethodTest, LocalsReadBeforeAMethodThatMayChangeThem)
{
	AddMethod("through", "$1->:=100\n$0:=1.5");
	AddMethod("plain", "$0:=$1*2");
	const std::string cases[] = {
		"variable_declare_long($n)\n$n:=1\n$p:=->$n\n$n:=$n+through($p)",
		"variable_declare_long($n)\n$n:=1\n$p:=->$n\n$m:=0\n$n:=$m+$n+text_length(value_to_text(through($p)))",
		"variable_declare_long($n)\n$n:=3\n$n:=$n+plain($n)*0.5",
		"$n:=1\nFor ($i;1;3)\n$n:=$n+plain($i)\nEnd for",
	};
	ASSERT_NO_FATAL_FAILURE(ExpectEachSameBothWays(cases));
	EXPECT_EQ(WalkedLinesOf(cases[0]), std::vector<std::string>());
	EXPECT_EQ(WalkedLinesOf(cases[2]), std::vector<std::string>());
}

// A condition whose call fails: without an error method the run stops; under one, the walk goes
// on past the call in its own way, and the condition's branch is the walk's.
TEST_F(CompiledMethodTest, ConditionsStoppedByAFailedCallTakeTheWalksBranch)
{
	const char* const conditions[] = {
		"7<=7<text_length(\"!\")",
		"-3#3=text_length(\"!\")+text_length(\"ab\")",
		"3=text_length(\"!\")",
		"text_length(\"ab\")=2",
		"7<=7<text_length(value_to_text(text_length(\"!\")))",
		"text_length(value_to_text(3))=1",
	};
	for (const char* condition : conditions) {
		const std::string text = std::string("If (") + condition + ")\n$x:=\"then\"\nElse\n$x:=\"else\"\nEnd if\n$n:=0\nWhile ((" + condition + ") & ($n<2))\n$n:=$n+1\nEnd while\n$after:=1";
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// A condition whose method call fails after its callee changed something: the call is made once,
// on every road to the condition, not made again by the walk that takes the line over.
TEST_F(CompiledMethodTest, ConditionsWithAFailingCallMakeItOnce)
{
	AddMethod("failing", "$1->:=$1->+1\n$0:=nosuchmethod($1->)");
	const char* const conditions[] = {
		"failing(->$made)=1",
		"(failing(->$made)=1) | ($made>5)",
		"text_length(value_to_text(failing(->$made)))>0",
	};
	for (const char* condition : conditions) {
		for (const char* form : { "If (%s)\n$x:=1\nEnd if", "Case of\n: (%s)\n$x:=1\nEnd case", "While ((%s) & ($x<3))\n$x:=$x+1\nEnd while" }) {
			std::string line = form;
			line.replace(line.find("%s"), 2, condition);
			ExpectSameBothWays("$made:=0\n$x:=0\n" + line + "\n$after:=$made");
			if (HasFatalFailure())
				return;
		}
	}
}

// Calls in a command's later arguments: the walk evaluates such an argument only once those
// before it matched the command's syntax, so the compiled line makes the calls in it there and
// then only, at any depth, and takes the line to the walk (with the results made) where it
// cannot tell. Each row both ways, with and without an error method, the methods' calls counted.
TEST_F(CompiledMethodTest, CallsInACommandsLaterArgumentsAreMadeWhereTheWalkMakesThem)
{
	AddMethod("counted", "<>made:=<>made+1\n$0:=\"x\"+value_to_text($1)");
	AddMethod("number", "<>made:=<>made+1\n$0:=$1");
	struct Case {
		const char* fText;
		std::vector<std::string> fWalked;
	};
	const Case cases[] = {
		{ "$s:=text_substring(\"abcdef\";text_length(\"ab\");2)", {} },
		{ "$t:=\"hello\"\n$u:=\"world!\"\n$s:=text_substring($t;text_length($u)-3;2)", {} },
		// Arguments before of a kind the syntax refuses: the walk's error, the call never made.
		{ "$s:=text_substring(5;text_length(\"!\"))\n$after:=1", {} },
		{ "$s:=text_substring(5;text_length(counted(1)))\n$after:=1", {} },
		{ "$t:=5\n$r:=text_replace($t;\"a\";value_to_text(text_length(\"!\")))\n$after:=1", {} },
		// The call made, then its result refused by the command, or failing inside it.
		{ "$s:=text_substring(\"ab\";counted(1))\n$after:=1", {} },
		{ "$s:=text_substring(\"abc\";text_length(counted(1)))", {} },
		{ "$s:=text_substring(\"abc\";number(2);text_length(\"!\"))\n$after:=1", {} },
		{ "$s:=text_substring(counted(1);number(2);number(1))", {} },
		// Optional items and alternatives.
		{ "$s:=value_to_text(1.5;text_substring(\"#0.00\";1))", {} },
		{ "$s:=value_to_text(2;1;text_length(\"abc\"))", {} },
		{ "$s:=value_to_text(2;\"#0\";text_length(\"abc\"))\n$after:=1", {} },
		{ "$s:=value_to_text(2;\"#0\";3;text_length(\"!\"))\n$after:=1", {} },
		// A variable passed to the command and its star, before and after the call.
		{ "$c:=text_find(\"b\";\"abcb\";text_length(\"a\")+1;$len;*)", {} },
		{ "$c:=text_find(\"b\";\"abcb\";1;$len;text_length(\"!\"))\n$after:=1", {} },
		// Where the syntax asks for a variable, the walk reads a call as a pointer's expression.
		{ "$c:=text_find(\"b\";\"abcb\";1;text_length(\"x\"))\n$after:=1", {} },
		{ "For ($i;1;3)\n$r:=text_replace(\"hello\";\"l\";value_to_text($i))\n$b:=text_regular_expression_match(\"e1\";\"e\"+value_to_text($i);1;$pos;$len)\nEnd for", {} },
		// A method after a process variable read in an argument before: the walk's line.
		{ "<>p:=\"abc\"\n$s:=text_substring(<>p;number(2))", { "2: variable before a call" } },
		{ "$p:=\"abc\"\n$s:=text_substring($p;number(2))", {} },
		// Commands alone on their line.
		{ "alert_show(\"n\";value_to_text(2))", {} },
		{ "alert_show(\"n\";text_length(\"!\"))\n$after:=1", {} },
		{ "alert_show(5;text_length(\"!\"))\n$after:=1", {} },
		{ "<>sum:=3\nalert_show(\"n\";value_to_text(<>sum))", {} },
		// One site over turns whose arguments before change kind: matched, then refused.
		{ "For ($i;2;5)\nIf ($i%2=0)\n$v:=\"abcdef\"\nElse\n$v:=$i\nEnd if\n$s:=text_substring($v;text_length(value_to_text($i)))\nEnd for\n$after:=1", {} },
		{ "$t:=\"ab\"\nFor ($i;1;4)\n$c:=text_find(\"b\";$t;text_length(value_to_text($i)))\n$t:=$t+\"b\"\nEnd for", {} },
		{ "For ($i;1;3)\n$c:=text_find(\"b\";\"abcb\";1;$len;text_length(value_to_text($i)))\n$len:=\"x\"\nEnd for\n$after:=1", {} },
		{ "$d:=!2024-05-06!\nFor ($i;1;3)\n$s:=text_substring($d;text_length(value_to_text($i)))\n$d:=\"abcd\"\nEnd for\n$after:=1", {} },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fText);
		EXPECT_EQ(WalkedLinesOf(c.fText), c.fWalked);
		ExpectSameBothWays("<>made:=0\n" + std::string(c.fText) + "\n$made:=<>made");
		if (HasFatalFailure())
			return;
	}
	// The line's calls made once each, where the arguments before match.
	BothWays([&](bool) {
		Run("<>made:=0\n$s:=text_substring(counted(12);number(2);number(1))\n$made:=<>made");
		EXPECT_EQ(Local("s"), "1");
		EXPECT_EQ(Local("made"), "3");
		Run("<>made:=0\n$s:=text_substring(5;text_length(counted(1)))\n$made:=<>made");
		EXPECT_EQ(Local("made"), "0");
	});
}

// The same among generated lines: calls in later arguments of the commands, after arguments of
// every kind, and For headers whose bounds call commands and methods.
TEST_F(CompiledMethodTest, GeneratedCallsInLaterArgumentsLeaveWhatTheWalkLeaves)
{
	AddMethod("sum", "$0:=$1+$2\n<>calls:=<>calls+1");
	AddMethod("pick", "<>calls:=<>calls+1\nIf ($1=1)\n$0:=$2\nEnd if");
	AddMethod("point", "$0:=->$1");
	MethodGenerator generator(20261222);
	generator.UseCommands(true);
	generator.UseCalls(true);
	generator.UseLaterArguments(true);
	for (int n = 0; n < qztest::GeneratedCases(400); ++n) {
		std::string text = "<>calls:=0\n$s:=\"hello\"\n" + generator.Method() + "$calls:=<>calls";
		ExpectSameBothWays(text);
		if (HasFatalFailure())
			return;
	}
}

// For headers whose bounds call commands and methods: made once each in the walk's order (the
// start, the end, the step), failures and bounds that are no numbers as the walk leaves them.
TEST_F(CompiledMethodTest, ForHeadersWithCallsLeaveWhatTheWalkLeaves)
{
	AddMethod("bound", "<>order:=<>order+value_to_text($1)\n$0:=$1");
	const char* const cases[] = {
		"$n:=0\n$t:=\"abcd\"\nFor ($i;1;text_length($t))\n$n:=$n+$i\nEnd for",
		"$t:=\"abcd\"\nFor ($i;text_length($t)-1;0;-1)\n$s:=$s+value_to_text($i)\nEnd for",
		"$n:=0\nFor ($i;bound(3);bound(1);bound(-1))\n$n:=$n+$i\nEnd for",
		// A bound that fails, or is no number: the bounds after it are not read.
		"For ($i;1;text_length(\"!\"))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;text_length(\"!\");bound(2))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;\"a\";bound(2))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;bound(1);text_length(\"x\")+\"a\";bound(1))\n$n:=1\nEnd for\n$after:=1",
		"For ($i;bound(1);bound(2);text_length(\"!!\"))\n$n:=1\nEnd for\n$after:=1",
		// A step of 0 and one that is not finite, stepped by the walk.
		"For ($i;1;bound(3);text_length(\"\"))\n$n:=$n+1\n$i:=$i+1\nEnd for",
		"For ($i;1;bound(3);1/0)\n$n:=$n+1\nEnd for\n$after:=1",
		// Nested, the inner header evaluated at each step of the outer loop.
		"For ($i;1;3)\nFor ($j;bound($i);text_length(value_to_text(100*$i)))\n$s:=$s+value_to_text($j)\nEnd for\nEnd for",
	};
	for (const char* text : cases) {
		SCOPED_TRACE(text);
		EXPECT_EQ(WalkedLinesOf(text), std::vector<std::string>{});
		ExpectSameBothWays(std::string("<>order:=\"\"\n") + text + "\n$order:=<>order");
		if (HasFatalFailure())
			return;
	}
	BothWays([&](bool) {
		Run("<>order:=\"\"\n$n:=0\nFor ($i;bound(3);bound(1);bound(-1))\n$n:=$n+$i\nEnd for\n$order:=<>order");
		EXPECT_EQ(Local("order"), "31-1");
		EXPECT_EQ(Local("n"), "6");
	});
}
