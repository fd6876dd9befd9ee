// What the language contexts serve to the layers below them, as StartLanguage installs it
// (the test environment installs the same), seen from a process that runs methods.

#include "../interpreter/InterpretedHarness.h"

#include "language/context/VLanguageContextServices.h"
#include "values/VQzPointer.h"
#include "values/LanguageValueJSON.h"
#include "values/VLanguageParameterList.h"
#include "platform/base/VErrorContext.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

class LanguageServicesTest : public InterpretedTest {
protected:
	void TearDown() override
	{
		sHook = nullptr;
		VErrorTaskContext::GetCurrent()->FlushErrors();
		InterpretedTest::TearDown();
	}
};

TEST_F(LanguageServicesTest, RaisersThatSetTheStatusSetTheContextsErrorCode)
{
	ThrowLanguageError(fInterpreted, 1, 58);
	EXPECT_EQ(fContext->GetLanguageErrorCode(), 58);
	ThrowLanguageErrorNoStatus(fInterpreted, 1, 59);
	EXPECT_EQ(fContext->GetLanguageErrorCode(), 58);
	ThrowLanguageErrorWithName(fContext.Get(), 1, 70000, VString("x"), -1);
	EXPECT_EQ(fContext->GetLanguageErrorCode(), 4464) << "cut to 16 bits";
}

TEST_F(LanguageServicesTest, SyntaxErrorsCarryTheLineThatRuns)
{
	VString formula("none");
	bool hasFormula = false;
	sHook = [&](CommandCallBlock& ioBlock) {
		RaiseCommandError(57, ioBlock);
		auto* error = dynamic_cast<VErrorQz_formula*>(VErrorTaskContext::GetCurrent()->GetContext()->GetLast());
		if (error) {
			formula = error->GetFormula();
			hasFormula = error->HasFormula();
		}
	};
	EXPECT_EQ(Run("$x:=1\nalert_show(\"boom\")\n$y:=2"), 57);
	EXPECT_TRUE(hasFormula);
	EXPECT_EQ(formula.ToUTF8(), "alert_show(\"boom\")");
	EXPECT_EQ(Local("y"), "<none>");
}

TEST_F(LanguageServicesTest, TheRunningProcessIsTheCurrentDatabaseContext)
{
	EXPECT_EQ(GetRuntimeLanguage().GetCurrentDatabaseContext(), nullptr);
	VDBLanguageContext* seen = nullptr;
	sHook = [&](CommandCallBlock&) { seen = GetRuntimeLanguage().GetCurrentDatabaseContext(); };
	EXPECT_EQ(Run("alert_show(\"who\")"), 0);
	EXPECT_EQ(seen, GetEffectiveLanguageContext(fContext.Get()));
	EXPECT_EQ(GetRuntimeLanguage().GetCurrentDatabaseContext(), nullptr) << "nothing runs any more";
}

TEST_F(LanguageServicesTest, NumberReferencesReadInterprocessVariables)
{
	ASSERT_EQ(Run("<>list:=12\n<>name:=\"text\""), 0);
	EXPECT_EQ(ResolveNumberReference(VString("<>list"), fContext.Get()), 12);
	EXPECT_EQ(ResolveNumberReference(VString("\u25CAlist"), fContext.Get()), 12);
	EXPECT_EQ(ResolveNumberReference(VString("<>missing"), fContext.Get()), 0);
	EXPECT_EQ(ResolveNumberReference(VString("<>name"), fContext.Get()), 0) << "not a number";
}

TEST_F(LanguageServicesTest, ErrorsRaisedWithoutAContextAreReportedAtOnce)
{
	std::vector<std::string> alerts;
	AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert.fText.ToUTF8()); });
	ThrowGenericError(nullptr, 4242);
	ThrowGenericError(fContext.Get(), 4243); // left for the process's own check
	SetAlertSink(previous);
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_NE(alerts[0].find("4242"), std::string::npos) << alerts[0];
	VErrorContext* pending = VErrorTaskContext::GetCurrent()->GetContext();
	ASSERT_EQ(pending->GetErrorCount(), 1u);
	EXPECT_EQ(NATIVE_ERRCODE_FROM_VERROR(pending->GetLast()->GetError()), 4243);
}

TEST_F(LanguageServicesTest, ErrorsToHandleNowStopAProcessThatCatchesNone)
{
	bool abortingAfter = false;
	sHook = [&](CommandCallBlock&) {
		ThrowSQLError(fInterpreted, MakeVError(MakeOsType("SQLS"), 1), VString("no table"), nullptr, -1, -1, true);
		abortingAfter = fContext->IsAborting();
	};
	EXPECT_NE(Run("alert_show(\"sql\")\n$after:=1"), 0);
	EXPECT_TRUE(abortingAfter) << "handled in the running process, not left on the stack";
	EXPECT_EQ(Local("after"), "<none>");
}

TEST_F(LanguageServicesTest, PointerParametersReadAndWriteTheProcessVariables)
{
	ASSERT_EQ(Run("vA:=11"), 0);
	VLanguageParameterList list(2, lkUndefined);
	LanguageValue* cell = list.GetCell(1);
	cell->fKind = lkPointer;
	SetCellReference(*cell, VQzPointer::MakeVariable(kProcessScope, VString("vA")));
	VRefPtr<VQzVariables> own(new VQzVariables(true), false);
	ASSERT_TRUE(list.LocalizePointerParameters(own.Get(), fContext->GetCollator(), fInterpreted));
	EXPECT_EQ(Variable(own.Get(), "p1"), "11") << "a copy of the variable, in the call's own variables";

	uBYTE name[256] = { 2, 'v', 'A' };
	StLanguageValue value;
	value->fKind = lkLongInteger;
	CellSet<int32_t>(&*value, kValueOffset, 5);
	EXPECT_EQ(GetLanguageValueContexts().SetVariableByName(fInterpreted, kProcessScope, name, *value, 4), 0);
	EXPECT_EQ(Variable(fInterpreted->GetScopeVariables(kProcessScope, 0), "vA"), "5");
}

TEST_F(LanguageServicesTest, JSONTextFollowsTheSettingsOfTheProcess)
{
	StLanguageValue time;
	time->fKind = lkTime;
	CellSet<int32_t>(&*time, kValueOffset, 3);
	VJSONWriterQz writer(fInterpreted, 0);
	VString text;
	ASSERT_EQ(writer.StringifyValue(*time, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "3");
	// Set on the process (its effective context), read from any of its contexts.
	GetEffectiveLanguageContext(fContext.Get())->SetWritesMillisecondTimesInJSON(true);
	ASSERT_EQ(writer.StringifyValue(*time, text), VE_OK);
	EXPECT_EQ(text.ToUTF8(), "3000");
	EXPECT_FALSE(GetLanguageValueContexts().WritesLocalDates(fInterpreted));
}

} // namespace
