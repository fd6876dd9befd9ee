/*
 * Drives the error raisers and the text lookups against a fake language service, then reads back
 * what they left: the returned VError, the newest error on the task's context, and the statuses
 * the fake recorded. The fixture installs the fake and a private error context for each test and
 * resets the two file-level records, so exact counts can be checked. Most expected texts are built
 * with ListText instead of being spelled out, so a test checks which list and item are chosen, not
 * the wording. The fake answers no names or formulas and handles no errors until a test turns on
 * its flag.
 */
#include "runtime/errors/ErrorMessages.h"
#include "runtime/errors/ErrorRaisers.h"

#include "../RuntimeTestSupport.h"

#include "platform/base/VValueBag.h"

using namespace ulmo;

namespace {

// Statuses in the order they were set. File-level, so it outlives each fixture and SetUp has to
// clear it.
std::vector<sWORD> sStatus;
// Counts only the HandleTaskErrors calls made while fHandles is on. Its address also serves one
// test as a non-null context handle.
int sHandled = 0;

// STAND-IN for the language contexts: records the status set, and answers what a test sets.
struct RecordingLanguage : VNoLanguageContexts {
	void SetLanguageErrorCode(VDBLanguageContext*, sWORD inCode) override { sStatus.push_back(inCode); }
	// The name is written even when the answer is false, so a caller has to go by the return
	// value. Only reference 77 is known, and only with fNames on.
	bool GetReferencedObjectName(sLONG inReference, VString& outName) override
	{
		outName = "M_Start";
		return fNames && inReference == 77;
	}
	bool GetCurrentFormulaText(VDBLanguageContext*, VString& outText) override
	{
		outText = "current";
		return fFormula;
	}
	VDBLanguageContext* GetCurrentDatabaseContext() override { return fCurrent; }
	// With fHandles off this returns before counting, and pending errors stay where they are. With
	// it on, errors are flushed only for a null context; a call with a context is counted but
	// leaves them, so a test can still read the last one.
	void HandleTaskErrors(VDBLanguageContext* inContext) override
	{
		if (!fHandles)
			return;
		++sHandled;
		if (!inContext)
			VErrorTaskContext::GetCurrent()->FlushErrors();
	}
	bool fNames = false;
	bool fFormula = false;
	bool fHandles = false;
	VDBLanguageContext* fCurrent = nullptr;
};

// fLanguage is declared before fInstalled because the installer takes its address. Members are
// destroyed in reverse order, so the installer goes first, while the fake still exists.
class ErrorsTest : public RuntimeServicesTest {
protected:
	void SetUp() override
	{
		RuntimeServicesTest::SetUp();
		sStatus.clear();
		sHandled = 0;
	}
	// The fixture's own address: non-null, but no VDBLanguageContext lives there. Code reached
	// from these tests may pass it on or compare it with null, never read through it.
	VDBLanguageContext* Context() { return reinterpret_cast<VDBLanguageContext*>(this); } // an opaque handle
	StErrorContextInstaller fErrors = StErrorContextInstaller(false); // each test sees only its own errors
	RecordingLanguage fLanguage;
	StServiceInstaller<IRuntimeLanguage> fInstalled{ RuntimeLanguageSlot(), &fLanguage };
};

TEST_F(ErrorsTest, NumbersAreSignedSixteenBitsUnderTheRuntimeSignature)
{
	ulmo::StErrorContextInstaller leftErrors(false);
	// The number is cut to sixteen signed bits, then sign-extended into the low half of the code.
	// 70000 - 65536 gives 4464; 32768 wraps to -32768, so it yields the same 0xFFFF8000 as -32768
	// itself.
	struct Case {
		sLONG number;
		uLONG low;
	} cases[] = { { 70000, 4464 }, { -1, 0xFFFFFFFFu }, { 54, 54 }, { -32768, 0xFFFF8000u }, { 32768, 0xFFFF8000u } };
	for (const Case& c : cases) {
		VError code = ThrowGenericError(Context(), c.number);
		EXPECT_EQ(ERRCODE_FROM_VERROR(code), kCOMPONENT_QZRT) << c.number;
		EXPECT_EQ(uLONG(code & 0xFFFFFFFFu), c.low) << c.number;
		EXPECT_EQ(vGetLastError(), code);
	}
	EXPECT_TRUE(sStatus.empty()) << "the generic raiser sets no status";

	// The status recorded is the cut number too, 4464 and not 70000. The variant without status,
	// called next, must leave the list at that one entry.
	VError code = ThrowLanguageError(Context(), 5, 70000);
	EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(code), 4464);
	EXPECT_EQ(sStatus, std::vector<sWORD>{ 4464 });
	ThrowLanguageErrorNoStatus(Context(), 5, 12);
	EXPECT_EQ(sStatus.size(), 1u);
}

TEST_F(ErrorsTest, StandardTextsOfNumbers)
{
	// The sign does not matter for 43 and -43, which share an item. A number without a text still
	// fills the string, either with item 1 of list 90 followed by the number or with "Error" and
	// the number, and the lookup then returns false.
	struct Case {
		sLONG number;
		VString expected;
		bool found;
	} cases[] = {
		{ 4101, ListText(90, 26), true },
		{ -43, ListText(90, 9), true },
		{ 43, ListText(90, 9), true },
		{ 44, ListText(90, 10), true },
		{ 46, ListText(90, 10), true }, // two numbers share a text
		{ 12, ListText(90, 1) + VString("12"), false },
		{ -12, ListText(90, 1) + VString("-12"), false },
		{ -10599, VString("Error -10599"), false }, // no xliff key Error-10599
		{ 9001, VString("Error 9001"), false },
	};
	for (const Case& c : cases) {
		VString text;
		EXPECT_EQ(GetErrorMessageText(c.number, text), c.found) << c.number;
		EXPECT_EQ(text, c.expected) << c.number;
	}
}

// A positive language number whose size is also a system error's (33, -33 "directory full")
// shows the language's own text; the system's negative numbers keep theirs.
TEST_F(ErrorsTest, LanguageErrorsShowTheirOwnTexts)
{
	// Numbers above 1000 read list 35 with 1000 taken off, so 2001 reads item 1001; smaller ones
	// read list 29 directly.
	struct Case {
		sLONG number;
		VString expected;
	} cases[] = {
		{ 33, ListText(29, 33) },
		{ 54, ListText(29, 54) },
		{ 12, ListText(29, 12) },
		{ 2001, ListText(35, 1001) },
		{ -33, ListText(90, 2) },
		{ 43, ListText(90, 9) }, // no language text of its own: the standard one
		{ 4101, ListText(90, 26) },
	};
	for (const Case& c : cases) {
		VString text;
		EXPECT_TRUE(GetLanguageErrorText(c.number, text)) << c.number;
		EXPECT_EQ(text, c.expected) << c.number;
		// The same number now goes through an error object and then the localizer, and all three
		// routes must give one text. The detail is empty, so no parenthesis is added to the
		// description.
		VRefPtr<VErrorQz_generic> error(new VErrorQz_generic(MakeLanguageError(c.number), VString(), VString(), nullptr), false);
		error->GetErrorDescription(text);
		EXPECT_EQ(text, c.expected) << c.number;
		VErrorLocalizer localizer;
		EXPECT_TRUE(localizer.Localize(c.number, text));
		EXPECT_EQ(text, c.expected) << c.number;
	}
	// If both items held the same text, the cases 33 and -33 could not tell which list was read.
	EXPECT_NE(ListText(29, 33), ListText(90, 2));
	// Negative numbers without a standard text read their key, as from -9001 on.
	for (sLONG number : { -50, -10518 }) {
		VString text, key;
		// The key is "Error" directly followed by the signed number, as in Error-50. It has to
		// exist, or the comparison below would have no real text to compare with.
		EXPECT_TRUE(GetApplicationLocalizationManager()->GetXliffString(VString::Printf("Error%d", int(number)), key)) << number;
		EXPECT_TRUE(GetLanguageErrorText(number, text)) << number;
		EXPECT_EQ(text, key) << number;
		// The fallback would read "Error -50", so the word itself must not appear.
		EXPECT_EQ(text.ToUTF8().find("Error"), std::string::npos) << text.ToUTF8();
	}
	VString text;
	EXPECT_FALSE(GetLanguageErrorText(-10599, text)) << "no text of its own";
	EXPECT_EQ(text, VString("Error -10599"));
}

TEST_F(ErrorsTest, ToolkitAndWindowsErrorsMapToClassicNumbers)
{
	// VE_OK maps to 0, and an error the table does not know maps to -1, including those of other
	// components.
	struct Case {
		VError error;
		sWORD classic;
	} cases[] = {
		{ VE_OK, 0 },
		{ VE_FILE_NOT_FOUND, -43 },
		{ VE_FILE_BAD_NAME, -37 },
		{ VE_FOLDER_NOT_FOUND, -120 },
		{ VE_FOLDER_NOT_EMPTY, -47 },
		{ VE_DISK_FULL, -34 },
		{ VE_MEMORY_FULL, -1 }, // not in the table
		{ VE_UNIMPLEMENTED, -45 },
		{ MakePosixError(2), -1 }, // other components
		{ MakeVError(kCOMPONENT_WIN32, 5), -1 }, // on no stack, and not a toolkit error
	};
	for (const Case& c : cases)
		EXPECT_EQ(MapErrorToLanguageCode(c.error), c.classic) << c.error;

	// A Windows error pushed before the toolkit error decides.
	struct Stacked {
		sLONG windows;
		sWORD classic;
	} stacked[] = { { 5, -54 }, { 3, -120 }, { 123, -37 }, { 183, -48 }, { 9999, -43 }, { 0, -43 } };
	// Each case has its own context, so the Windows error of one is not found by the next. Windows
	// 5 turns the result into -54, while 9999 and 0 have no classic number and leave the toolkit
	// error's own -43.
	for (const Stacked& s : stacked) {
		StErrorContextInstaller scope(false);
		PushErrorQuietly(new VErrorBase(MakeVError(kCOMPONENT_WIN32, s.windows)));
		PushErrorQuietly(new VErrorBase(VE_FILE_NOT_FOUND));
		EXPECT_EQ(MapErrorToLanguageCode(VE_FILE_NOT_FOUND), s.classic) << s.windows;
	}
	{
		// A Windows error newer than the error asked about does not count.
		StErrorContextInstaller scope(false);
		PushErrorQuietly(new VErrorBase(VE_FILE_NOT_FOUND));
		PushErrorQuietly(new VErrorBase(MakeVError(kCOMPONENT_WIN32, 5)));
		EXPECT_EQ(MapErrorToLanguageCode(VE_FILE_NOT_FOUND), -43);
	}
}

TEST_F(ErrorsTest, DescriptionsOfEachClass)
{
	// The wording follows the error code: one made with the ODBC component reads "SQL error",
	// while the bare code 1 further down reads "ODBC error".
	VRefPtr<VErrorQz_odbc> sql(new VErrorQz_odbc(MakeVError(MakeOsType("ODBC"), 1), 9918, "x", "connecting"), false);
	VString text;
	sql->GetErrorDescription(text);
	EXPECT_EQ(text, VString("SQL error 9918. x"));
	sql->GetActionDescription(text);
	EXPECT_EQ(text, VString("connecting"));
	VRefPtr<VErrorQz_odbc> odbc(new VErrorQz_odbc(1, 100, "y", ""), false);
	odbc->GetErrorDescription(text);
	EXPECT_EQ(text, VString("ODBC error 100. y"));

	// The two numbers in braces are items of list 143. They are joined by item 5 of list 142 and
	// enclosed by its items 3 and 4.
	VRefPtr<VSyntaxErrorQz> syntax(new VSyntaxErrorQz(MakeLanguageError(1), 0, { 7, 9 }), false);
	syntax->GetErrorDescription(text);
	EXPECT_EQ(text, ListText(142, 3) + ListText(143, 7) + ListText(142, 5) + ListText(143, 9) + ListText(142, 4));
	VRefPtr<VSyntaxErrorQz> named(new VSyntaxErrorQz(MakeLanguageError(1001), 77), false);
	// Turned on after the error was made: the name is asked for when the description is read, not
	// when the error is constructed.
	fLanguage.fNames = true;
	named->GetErrorDescription(text);
	EXPECT_EQ(text, VString("The method M_Start was not found."));
	// With neither expected items nor a reference, the text is the plain one of list 29.
	VRefPtr<VSyntaxErrorQz> classic(new VSyntaxErrorQz(MakeLanguageError(20), 0), false);
	classic->GetErrorDescription(text);
	EXPECT_EQ(text, ListText(29, 20));

	// Numbers from -20000 down read list 159 by what lies beyond 20000, so -20003 reads item 3.
	VRefPtr<VErrorQz_compiler_runtime> compiled(new VErrorQz_compiler_runtime(MakeLanguageError(-20003)), false);
	compiled->GetErrorDescription(text);
	EXPECT_EQ(text, ListText(159, 3));

	// A mark that occurs twice is filled twice: both ^0 become GET.
	VRefPtr<VErrorQz_Web> web(new VErrorQz_Web(MakeLanguageError(-1), "^0 failed: ^1 (^0)", "GET", "404"), false);
	web->GetErrorDescription(text);
	EXPECT_EQ(text, VString("GET failed: 404 (GET)"));
}

TEST_F(ErrorsTest, RaisersFillMessageAndDetail)
{
	ulmo::StErrorContextInstaller leftErrors(false);
	// The 2 picks the action text from list 91 and -43 the error text from list 90; the path
	// becomes the detail, behind a prefix from list 92.
	ThrowLanguageErrorWithText(Context(), 2, -43, VString("/data/file.txt"));
	auto* error = dynamic_cast<VErrorQz_generic*>(VErrorTaskContext::GetCurrent()->GetContext()->GetLast());
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->GetDetail(), ListText(92, 1) + VString("/data/file.txt"));
	VString text;
	error->GetActionDescription(text);
	EXPECT_EQ(text, ListText(91, 2));
	// A detail that is not empty follows the error's text in parentheses.
	error->GetErrorDescription(text);
	EXPECT_EQ(text, ListText(90, 9) + VString(" (") + ListText(92, 1) + VString("/data/file.txt)"));

	ThrowLanguageErrorWithName(Context(), 9, 53, "Table1", 4);
	error = dynamic_cast<VErrorQz_generic*>(VErrorTaskContext::GetCurrent()->GetContext()->GetLast());
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->GetDetail(), ListText(92, 7) + VString("Table1") + ListText(92, 8) + VString("4"));
	// An index of -1 leaves out both the index and the words before it; the 4 above was appended.
	ThrowLanguageErrorWithName(Context(), 9, 53, "Table1", -1);
	error = dynamic_cast<VErrorQz_generic*>(VErrorTaskContext::GetCurrent()->GetContext()->GetLast());
	EXPECT_EQ(error->GetDetail(), ListText(92, 7) + VString("Table1"));

	// The first byte is the length, 3; no zero ends the string.
	const uBYTE pascal[] = { 3, 'a', 0x8E, 'c' }; // Mac Roman 0x8E is e with acute accent
	ThrowLanguageErrorWithPascalDetail(Context(), 1, 12, pascal);
	error = dynamic_cast<VErrorQz_generic*>(VErrorTaskContext::GetCurrent()->GetContext()->GetLast());
	EXPECT_EQ(error->GetDetail(), VString(u"a\u00E9c"));

	VString dataText;
	// The literal is split because a hex escape takes every hex digit that follows: in one piece,
	// the d and a of "data" would become part of \xFF.
	const char bytes[] = "bad\xFF"
						 "data";
	// The size less one leaves out the literal's closing zero, so eight bytes are passed.
	ThrowErrorWithData(Context(), 1, 500, bytes, sizeof(bytes) - 1, dataText);
	// Find counts from 1, so this says the text starts with the prefix and the bytes before 0xFF;
	// what follows them is not checked.
	EXPECT_EQ(dataText.Find(ListText(94, 1) + VString(" : bad")), 1);

	VValueBag bag;
	bag.SetString("path", "/tmp/a");
	ThrowGenericErrorWithPath(Context(), 43, "/tmp/a");
	VErrorBase* last = VErrorTaskContext::GetCurrent()->GetContext()->GetLast();
	ASSERT_NE(last->GetBag(), nullptr);
	EXPECT_EQ(last->GetBag()->GetStringOrDefault("path", ""), VString("/tmp/a"));
}

TEST_F(ErrorsTest, FileErrorsUseTheClassicNumberAndStatusOfTheToolkitError)
{
	ulmo::StErrorContextInstaller leftErrors(false);
	// VE_OK raises nothing: no error is pushed, and the status list checked at the end of the test
	// holds no entry for it.
	EXPECT_EQ(ThrowFileError(Context(), 2, VE_OK, VString("x")), VE_OK);
	EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
	VError code = ThrowFileError(Context(), 2, VE_FILE_NOT_FOUND, VString("/x"));
	EXPECT_EQ(code, MakeLanguageError(-43));
	// The code carries the classic number -43, but the status set is 600.
	EXPECT_EQ(sStatus, std::vector<sWORD>{ 600 });
}

TEST_F(ErrorsTest, PushingHandsPendingErrorsToTheHandler)
{
	ulmo::StErrorContextInstaller leftErrors(false);
	// Default: the error stays on the stack, nothing else happens.
	ThrowGenericError(nullptr, 10);
	EXPECT_EQ(VErrorTaskContext::GetCurrent()->GetContext()->GetErrorCount(), 1u);

	fLanguage.fHandles = true;
	// The handler flushes the whole context, so the error left by number 10 goes together with
	// this one.
	ThrowGenericError(nullptr, 11);
	EXPECT_EQ(sHandled, 1) << "without a context: at once";
	EXPECT_TRUE(VErrorTaskContext::GetCurrent()->GetContext()->IsEmpty());
	ThrowGenericError(Context(), 12);
	EXPECT_EQ(sHandled, 1) << "with a context: left for the language's reporting point";
	ThrowSQLError(Context(), MakeVError(MakeOsType("SQLS"), 1), "100% wrong", nullptr, -1, -1, true);
	EXPECT_EQ(sHandled, 1) << "no current database context";
	// Any non-null address will do, as the fake only tests its argument for null.
	fLanguage.fCurrent = reinterpret_cast<VDBLanguageContext*>(&sHandled);
	// Now there is a current context, so the error is handled at once and VE_OK comes back. It can
	// still be read below because the fake flushes only for a null context.
	EXPECT_EQ(ThrowSQLError(Context(), MakeVError(MakeOsType("SQLS"), 1), "100% wrong", nullptr, -1, -1, true), VE_OK);
	EXPECT_EQ(sHandled, 2);
	VString text;
	VErrorTaskContext::GetCurrent()->GetContext()->GetLast()->GetErrorDescription(text);
	// The percent sign comes through as written: the text is not taken as a format.
	EXPECT_EQ(text, VString("100% wrong"));
	// A null error is accepted by both ways of pushing and answers VE_OK.
	EXPECT_EQ(PushRuntimeError(Context(), nullptr, true), VE_OK);
	EXPECT_EQ(PushErrorQuietly(nullptr), VE_OK);
}

// A missing or empty context gives 0. Otherwise the last error decides if it is a language error,
// then the first; when neither is one the answer is -1, even for a toolkit error that has a
// classic number.
TEST_F(ErrorsTest, LanguageErrorCodeOfAContext)
{
	EXPECT_EQ(GetLanguageErrorCode(nullptr), 0);
	VRefPtr<VErrorContext> context = VRefPtr<VErrorContext>::Make();
	EXPECT_EQ(GetLanguageErrorCode(context.Get()), 0);
	context->PushError(VRefPtr<VErrorBase>::Make(MakeLanguageError(-43)).Get());
	context->PushError(VRefPtr<VErrorBase>::Make(VE_FILE_NOT_FOUND).Get());
	EXPECT_EQ(GetLanguageErrorCode(context.Get()), -43) << "the first, since the last is no language error";
	context->PushError(VRefPtr<VErrorBase>::Make(MakeLanguageError(70000)).Get());
	EXPECT_EQ(GetLanguageErrorCode(context.Get()), 4464);
	VRefPtr<VErrorContext> toolkit = VRefPtr<VErrorContext>::Make();
	toolkit->PushError(VRefPtr<VErrorBase>::Make(VE_FILE_NOT_FOUND).Get());
	EXPECT_EQ(GetLanguageErrorCode(toolkit.Get()), -1);
}

TEST_F(ErrorsTest, FormulaInfoAndTheRegisteredLocalizer)
{
	VRefPtr<VErrorQz_formula> formula(new VErrorQz_formula(MakeLanguageError(1), "a:=b+", 3, 5), false);
	VString text;
	sLONG begin, end;
	// An error that carries its formula needs no context: text and positions come from the error
	// itself.
	GetFormulaErrorInfo(nullptr, formula.Get(), text, begin, end);
	EXPECT_EQ(text, VString("a:=b+"));
	EXPECT_EQ(begin, 3);
	EXPECT_EQ(end, 5);
	fLanguage.fFormula = true;
	VRefPtr<VErrorBase> plain = VRefPtr<VErrorBase>::Make(VE_FILE_NOT_FOUND);
	// A plain error has no formula, so the context's current one is used, and -1 says that no
	// position is known.
	GetFormulaErrorInfo(Context(), plain.Get(), text, begin, end);
	EXPECT_EQ(text, VString("current"));
	EXPECT_EQ(begin, -1);
	// Without a context there is no formula to ask for, and the text left from the call before
	// must be emptied.
	GetFormulaErrorInfo(nullptr, plain.Get(), text, begin, end);
	EXPECT_TRUE(text.IsEmpty());

	// Registers for the runtime's component, so that even a plain VErrorBase with such a code gets
	// a text. The registration is not tied to the fixture, hence the removal at the end.
	VErrorLocalizer::Install();
	VRefPtr<VErrorBase> generic = VRefPtr<VErrorBase>::Make(MakeLanguageError(20));
	generic->GetErrorDescription(text);
	EXPECT_EQ(text, ListText(29, 20)) << "no standard text: list 29";
	VRefPtr<VErrorBase> above = VRefPtr<VErrorBase>::Make(MakeLanguageError(1003));
	above->GetErrorDescription(text);
	EXPECT_EQ(text, ListText(35, 3));
	VErrorBase::UnregisterLocalizer(kCOMPONENT_QZRT);
}

} // namespace
