// The span reference delegate: an expression runs in the context only when it is side-effect
// free; a refused one (a file, record or window command, a method, an assignment) shows an
// error text and never runs; a value shows the value display's text.

#include "ContextHarness.h"
#include "../parser/CodeTestSupport.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VQzDocSpanTextRefDelegate.h"
#include "language/context/VSideEffectFreeCommandEnabler.h"
#include "../values/ValueFixtures.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueDisplay.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using ulmo::VString;

using SpanTextRefDelegate = CodeTest;

TEST_F(SpanTextRefDelegate, RunsOnlySideEffectFreeExpressions)
{
	ContextHarness harness;
	Process process(harness.NewProcess());
	auto* context = static_cast<TestContext*>(process.Get());
	VQzDocSpanTextRefDelegate delegate;
	fDatabase.SetAcceptsDotSyntax(true);
	const VString refused = VQzDocSpanTextRefDelegate::MakeErrorText(kErrorUnknownCommand);
	struct Case {
		const char* fSource;
		bool fRuns;
		bool fRefused;
	};
	const Case cases[] = {
		{ "1+2", true, false },
		{ "text_length(\"ab\")", true, false },
		{ "document_create:C266(\"/tmp/qz-span-ref\")", false, true }, // a file
		{ "record_create:C68", false, true },
		{ "alert_show(\"x\")", false, true },
		{ "x:C216", false, true },
		{ "Compute total", false, true },
		{ "PL_Do thing", false, true },
		{ "$o.save()", false, true }, // a member call
		{ "$x:=1", false, true },
	};
	for (const Case& c : cases) {
		const int32_t before = context->fFormulas;
		VString value("stale");
		delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString(c.fSource), value, VString(), context);
		EXPECT_EQ(context->fFormulas - before, c.fRuns ? 1 : 0) << c.fSource;
		if (c.fRefused)
			EXPECT_EQ(value, refused) << c.fSource;
		else
			EXPECT_TRUE(value.IsEmpty()) << c.fSource;
	}
	// An evaluation error shows as "Error " and its code.
	context->fFormula = [](calcblock&) -> int16_t { return kErrorWrongKind; };
	VString value;
	delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString("1+2"), value, VString(), context);
	EXPECT_EQ(value, VQzDocSpanTextRefDelegate::MakeErrorText(kErrorWrongKind));
	EXPECT_NE(value.ToUTF8().find(std::to_string(kErrorWrongKind)), std::string::npos);
	context->fFormula = nullptr;
	// No context, no value; a URL keeps its label.
	delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString("1+2"), value, VString(), nullptr);
	EXPECT_TRUE(value.IsEmpty());
	VString label("site");
	delegate.IDSTR_Eval(ulmo::kSpanTextRef_URL, VString("https://example.org"), label, VString(), context);
	EXPECT_EQ(label, VString("site"));
}

TEST_F(SpanTextRefDelegate, TheFilterHoldsWhateverTheDatabaseSettingsSay)
{
	SetFormulaFilterSettings(true, true);
	const VSideEffectFreeCommandEnabler& enabler = GetSideEffectFreeCommandEnabler();
	EXPECT_TRUE(enabler.IsCommandEnabled(16));
	EXPECT_FALSE(enabler.IsCommandEnabled(216));
	EXPECT_FALSE(enabler.IsMethodNameEnabled(VString("Compute total")));
	// The editor's filter turned off lets a plug-in call parse; this filter still refuses it.
	MemHandle plugin = ParseFormulaText(nullptr, VString("PL_Do thing"), nullptr, false, 0);
	ASSERT_NE(plugin, nullptr);
	EXPECT_FALSE(enabler.AllowsSideEffectFreeFormula(plugin));
	DisposeMemHandle(plugin);
	SetFormulaFilterSettings(false, false);
}

TEST_F(SpanTextRefDelegate, AnExpressionShowsItsValuesDisplayText)
{
	ContextHarness harness;
	Process process(harness.NewProcess());
	auto* context = static_cast<TestContext*>(process.Get());
	VQzDocSpanTextRefDelegate delegate;
	struct Case {
		std::function<void(LanguageValue&)> fMake;
		const char* fShown;
	};
	// Numbers, texts and times as the value display writes them; the empty value shows nothing.
	const Case cases[] = {
		{ [](LanguageValue& c) { MakeRealCell(c, 3); }, "3" },
		{ [](LanguageValue& c) { MakeRealCell(c, 1.0 / 3); }, "0.3333333333333" },
		{ [](LanguageValue& c) { MakeLongCell(c, -42); }, "-42" },
		{ [](LanguageValue& c) { MakeUnicodeCell(c, "été"); }, "été" },
		{ [](LanguageValue& c) { EXPECT_EQ(SetLanguageValueFromVValue(ulmo::VDuration(int64_t(3723) * 1000), c), 0); }, "01:02:03" },
		{ [](LanguageValue& c) { InitLanguageValue(lkUndefined, 0, c); }, "" },
	};
	for (const Case& c : cases) {
		context->fFormulaValue = c.fMake;
		VString value("stale");
		delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString("1+2"), value, VString(), context);
		EXPECT_EQ(value.ToUTF8(), c.fShown) << c.fShown;
	}
	// A date in the value display's date format.
	const std::function<void(LanguageValue&)> others[] = {
		[](LanguageValue& c) {
			ulmo::VTime date;
			EXPECT_TRUE(date.FromUTCTime(2024, 3, 9));
			EXPECT_EQ(SetLanguageValueFromVValue(date, c), 0);
		},
	};
	for (const auto& make : others) {
		StLanguageValue cell;
		make(cell.Get());
		VString expected;
		FormatLanguageValueForDisplay(cell.Get(), -1, expected, 0, context);
		context->fFormulaValue = make;
		VString value;
		delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString("1+2"), value, VString(), context);
		EXPECT_FALSE(value.IsEmpty());
		EXPECT_EQ(value, expected);
	}
	context->fFormulaValue = nullptr;
}

TEST_F(SpanTextRefDelegate, AnExpressionEvaluatedInsideAnotherShowsNothing)
{
	ContextHarness harness;
	Process process(harness.NewProcess());
	auto* context = static_cast<TestContext*>(process.Get());
	VQzDocSpanTextRefDelegate delegate;
	VString inner("stale");
	int32_t innerRuns = -1;
	context->fFormula = [&](calcblock&) -> int16_t {
		const int32_t before = context->fFormulas;
		delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString("1+2"), inner, VString(), context);
		innerRuns = context->fFormulas - before;
		return 0;
	};
	context->fFormulaValue = [](LanguageValue& c) { MakeLongCell(c, 7); };
	VString outer;
	delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString("1+2"), outer, VString(), context);
	EXPECT_EQ(outer.ToUTF8(), "7");
	EXPECT_TRUE(inner.IsEmpty());
	EXPECT_EQ(innerRuns, 0);
	// Once the outer one is over, the next evaluates again.
	context->fFormula = nullptr;
	VString next;
	delegate.IDSTR_Eval(ulmo::kSpanTextRef_Expression, VString("1+2"), next, VString(), context);
	EXPECT_EQ(next.ToUTF8(), "7");
}
