// Commands of the environment's own tools: formula text normalised through the parser (1576),
// the method names formulas may call (805, 908), run-time facts by a four-character selector
// (488), the success flag cleared (871), and the internal feature registry ("_Qz With feature").

#include "language/commands/SystemCommands.h"
#include "language/context/FormulaFilter.h"
#include "language/parser/CParser.h"
#include "language/parser/CTokens2Text.h"
#include "language/parser/ICodeDatabase.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VTask.h"
#include "values/LanguageValue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

using namespace ulmo;

namespace {

// The longest description of the parser's current command a variable receives.
constexpr VIndex kMaxCommandDescription = 32767;

// 1576: options bit 0 to the parser, bit 1 the converter's show-references switch, bit 2 its
// line-continuation switch; the variable after them receives what the parser echoed.
void FormulaTextParse(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	int32_t options = 0;
	bool hasOptions = ioBlock.count >= 2 && IsNumericKind(GetParamKind(ioBlock, 2));
	if (hasOptions)
		options = GetParamLong(ioBlock, 2);
	int32_t variable = hasOptions ? 3 : 2;
	CParser parser((options & 1) != 0, GetHostCodeDatabase(), false);
	parser.Parse(0, text);
	if (variable <= ioBlock.count) {
		VString echoed = parser.GetEchoedText();
		if (echoed.GetLength() > kMaxCommandDescription)
			echoed.Truncate(kMaxCommandDescription);
		SetParamString(ioBlock, variable, echoed);
	}
	VString result;
	if (parser.GetTokenCount() > 0) {
		MemHandle tokens = parser.MakeFormulaHandle();
		if (tokens) {
			CTokens2Text renderer(tokens, 0, (options & 2) != 0, (options & 4) != 0);
			renderer.GetText(result);
			DisposeMemHandleAndClear(&tokens);
		}
	}
	SetResultString(ioBlock, result);
}

// 805: the array's names replace the formula filter's names and patterns.
void AllowedMethodsSet(CommandCallBlock& ioBlock)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, true), false);
	if (!source)
		return;
	VDataSource_array_link array(source.Get(), &ioBlock);
	if (!array.CheckElementKind(lkUnicodeText))
		return;
	std::vector<VString> names;
	for (int32_t i = 1, count = array.GetArraySize(); i <= count; ++i) {
		VString name;
		array.GetElementString(i, name);
		names.push_back(name);
	}
	GetCommandEnabler()->SetMethodNames(names);
}

// 908: the exact names in their order, then the patterns.
void AllowedMethodsGet(CommandCallBlock& ioBlock)
{
	std::vector<VString> names;
	GetCommandEnabler()->ListMethodNames(names);
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, false), false);
	if (!source)
		return;
	VDataSource_array_link array(source.Get(), &ioBlock);
	if (!array.ResizeChecked(0, lkUnicodeText))
		return;
	for (const VString& name : names)
		array.AppendString(name);
}

// 871
void SuccessFlagClear(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
}

// The answer of a selector no fact here has.
constexpr int32_t kUnknownSelector = -5551;

// 488: the value into parameter 2, the result code as the result; -1 for a selector shorter
// than four characters.
void SystemSelectorQuery(CommandCallBlock& ioBlock)
{
	VString text;
	(void)GetParamString(ioBlock, 1, text);
	if (text.GetLength() > 255)
		text.Truncate(255);
	if (text.GetLength() < 4) {
		SetResultLong(ioBlock, -1);
		return;
	}
	std::string selector = VString(text.GetCPointer(), 4).ToUTF8();
	int32_t value = 0;
	int32_t code = 0;
	if (selector == "Qthr") {
		VTask* task = VTask::GetCurrent();
		value = task && task->GetTaskStyle() == eTaskStylePreemptive ? 1 : 0;
	} else if (selector == "Qjsa") {
		value = VJSONArray::GetInstanceCount();
	} else if (selector == "Qjso") {
		value = VJSONObject::GetInstanceCount();
	} else if (selector == "sync") {
		// The local Resources folder is the only copy without a server connection.
		value = 0;
	} else {
		code = kUnknownSelector;
	}
	if (ioBlock.count >= 2)
		SetParamLong(ioBlock, 2, value);
	SetResultLong(ioBlock, code);
}

struct Feature {
	std::string_view fName;
	int32_t fNumber;
};

constexpr Feature kFeatures[] = {
	{ "VULMOSCRIBE_ENABLE_TABLES", 32168 },
	{ "VTEXTSTYLE_ENABLE_EX_URLS", 87189 },
	{ "VULMOSCRIBE_ENABLE_EX_URLS", 87189 },
	{ "QUILLON_ENABLE_COMMANDS_PH17", 89432 },
	{ "VTEXTSTYLE_ENABLE_IMAGE_EXPRESSIONS", 87172 },
	{ "VULMOSCRIBE_ENABLE_IMAGE_EXPRESSIONS", 87172 },
	{ "VULMOSCRIBE_ENABLE_PAPER_BOX", 89928 },
	{ "WITH_XML_CASE_SENSITIVITY_OPTION", 89783 },
	{ "VULMOSCRIBE_ENABLE_FIXED_IMAGES", 13250 },
	{ "WITH_QUILLON_GET_ELEMENT_BY_ID", 91953 },
	{ "VULMOSCRIBE_ENABLE_TAB_LEADINGS", 93538 },
	{ "QUILLON_ENABLE_PICTURE_OBJECT", 95082 },
	{ "VULMOSCRIBE_ENABLE_PAGINATION_COLUMNS", 88176 },
	{ "WITH_QUILLON_COMMANDS_95099", 95099 },
	{ "WITH_QUILLON_COMMANDS_95321", 95321 },
};

// "_Qz With feature": a number is looked up among the numbers, anything else among the names.
void WithFeature(CommandCallBlock& ioBlock)
{
	bool found = false;
	if (IsNumericKind(GetParamKind(ioBlock, 1))) {
		int32_t number = GetParamLong(ioBlock, 1);
		found = std::any_of(std::begin(kFeatures), std::end(kFeatures), [number](const Feature& inFeature) { return inFeature.fNumber == number; });
	} else {
		VString text;
		(void)GetParamString(ioBlock, 1, text);
		std::string name = text.ToUTF8();
		found = std::any_of(std::begin(kFeatures), std::end(kFeatures), [&name](const Feature& inFeature) { return inFeature.fName == name; });
	}
	SetResultBoolean(ioBlock, found);
}

const CommandRow kDeveloperRows[] = {
	{ 1576, &FormulaTextParse, 0 },
	{ 805, &AllowedMethodsSet, 0 },
	{ 908, &AllowedMethodsGet, 0 },
	{ 871, &SuccessFlagClear, kCommandPreemptive },
	{ 488, &SystemSelectorQuery, kCommandPreemptive | kCommandSideEffectFree },
	{ 1524, &WithFeature, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(DeveloperCommands, kDeveloperRows);
