// Commands of the environment's own tools: formula text normalised through the parser (1576),
// the method names formulas may call (805, 908), run-time facts by a four-character selector
// (488), the success flag cleared (871), the internal feature registry ("_Qz With feature"), the
// trace log ("_Qz ULMO_TRACE"), the token kinds of a method or a text ("_Qz_GET_METHOD_TOKENS",
// "_Qz_TOKENIZE"), the structure's token switch ("_Qz_FORCE_DISABLE_TOKENS"), the client
// connection's facts ("_Qz Get Connection Infos"), the store's sign-in commands (no store: a null
// object, nothing) and the command kept only for its error (926).

#include "language/commands/SystemCommands.h"
#include "language/commands/DeveloperCommands.h"
#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/tokens/VQzTokenIterator.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/tasks/VQzTask.h"
#include "values/tokens/VQzTokens.h"
#include "platform/base/ILogger.h"
#include "platform/base/VProcess.h"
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

// "_Qz ULMO_TRACE": both texts, at level 1, to the process's logger when it takes that level.
void UlmoTrace(CommandCallBlock& ioBlock)
{
	VString first;
	VString second;
	(void)GetParamString(ioBlock, 1, first);
	(void)GetParamString(ioBlock, 2, second);
	VRefPtr<ILogger> logger = VProcess::Get() ? VProcess::Get()->GetLogger() : VRefPtr<ILogger>();
	if (logger && logger->ShouldLog(1))
		logger->LogMessage(1, first + VString(" ") + second);
}

void AppendTokenKindNames(MemHandle inBuffer, VString& ioText)
{
	for (VQzTokenIterator it(inBuffer); it.HasToken(); it.Next()) {
		ioText += TokenKindName(it.GetToken().Kind());
		ioText += VString(" ");
	}
}

// "_Qz_GET_METHOD_TOKENS": the kinds of every line's tokens, the lines not separated; empty for
// an unknown method or one without code.
void GetMethodTokens(CommandCallBlock& ioBlock)
{
	VString name;
	(void)GetParamString(ioBlock, 1, name);
	VString text;
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	sLONG method = database ? database->GetMethodHandleByName(name) : 0;
	if (method > 0) {
		sWORD error = 0;
		VRefPtr<VQzTokens> tokens(database->RetainMethodTokens(method, &error), false);
		for (int32_t line = 0, count = tokens ? tokens->GetCount() : 0; line < count; ++line)
			AppendTokenKindNames(tokens->GetBuffer(line), text);
	}
	SetResultString(ioBlock, text);
}

// "_Qz_TOKENIZE": the kinds of the text's tokens as the parser makes them; the flag turns object
// notation on (else off).
void Tokenize(CommandCallBlock& ioBlock)
{
	VString source;
	(void)GetParamString(ioBlock, 1, source);
	bool dotSyntax = ioBlock.count >= 2 && GetParamBoolean(ioBlock, 2);
	CParser parser(true, GetHostCodeDatabase(), false, nullptr, dotSyntax ? 1 : 2);
	parser.ParseString(0, source);
	VString text;
	const int16_t count = int16_t(parser.GetTokenCount());
	for (int16_t i = 0; i < count; ++i) {
		text += TokenKindName(parser.GetToken(i)->fToken.Kind());
		text += VString(" ");
	}
	SetResultString(ioBlock, text);
}

// The structure resource's word that tells how code is stored.
constexpr size_t kCodeStorageOffset = 4;
constexpr uLONG kCodeStorageWithoutTokens = 24;

// "_Qz_FORCE_DISABLE_TOKENS": the structure resource says code is stored without tokens; nothing
// on a client, whose structure is the server's.
void ForceDisableTokens(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	if (!database || database->IsApplicationRemote())
		return;
	std::vector<uBYTE>& resource = database->GetStructureResource();
	if (resource.size() < kCodeStorageOffset + sizeof(uLONG))
		return;
	std::memcpy(resource.data() + kCodeStorageOffset, &kCodeStorageWithoutTokens, sizeof(uLONG));
	(void)database->SaveStructureResource();
}

// "_Qz Get Connection Infos": a process serving no client connection (this one never does)
// answers the ids 0, an empty address and its own number.
void GetConnectionInfo(CommandCallBlock& ioBlock)
{
	VRefPtr<VJSONObject> info(new VJSONObject, false);
	info->SetProperty(VString("clientId"), VJSONValue(Real(0)));
	info->SetProperty(VString("clientConnectionId"), VJSONValue(Real(0)));
	info->SetProperty(VString("clientIP"), VJSONValue(VString()));
	VQzTask* process = GetCurrentProcessContext();
	info->SetProperty(VString("PID"), VJSONValue(Real(process ? process->GetNumber() : 0)));
	SetResultObject(ioBlock, info.Get());
}

// "_Qz_STORE_GetSigned", "_Qz_STORE_SignIn": no store to sign in to.
void StoreNullObject(CommandCallBlock& ioBlock)
{
	SetResultObject(ioBlock, nullptr);
}

// "_Qz_STORE_SIGNOUT"
void StoreSignOut(CommandCallBlock&)
{
}

// 926: the error and the success flag cleared, nothing read.
void ErrorOnlyCommand(CommandCallBlock& ioBlock)
{
	SetLanguageErrorCode(GetCommandContext(ioBlock), kErrorCommandKeptForItsError);
	SetSuccessFlag(ioBlock, 0);
}

const CommandRow kDeveloperRows[] = {
	{ 1576, &FormulaTextParse, 0 },
	{ 805, &AllowedMethodsSet, 0 },
	{ 908, &AllowedMethodsGet, 0 },
	{ 871, &SuccessFlagClear, kCommandPreemptive },
	{ 488, &SystemSelectorQuery, kCommandPreemptive | kCommandSideEffectFree },
	{ 1524, &WithFeature, 0 },
	{ 1423, &UlmoTrace, 0 },
	{ 1460, &GetMethodTokens, kCommandPreemptive },
	{ 1467, &Tokenize, kCommandPreemptive },
	{ 1483, &ForceDisableTokens, kCommandPreemptive },
	{ 1403, &GetConnectionInfo, 0 },
	{ 1506, &StoreNullObject, 0 },
	{ 1507, &StoreNullObject, 0 },
	{ 1508, &StoreSignOut, 0 },
	{ 926, &ErrorOnlyCommand, kCommandPreemptive },
};

} // namespace

VString TokenKindName(uBYTE inKind)
{
	static constexpr const char* kNames[] = { "operation", "fonction", "constante", "xcritere", "pareng", "parend", "virgule", "assigne", "plusrien",
		"variab", "ordre", "xproc", "spec1", "parametre", "tantque", "fintant", "si", "sinon", "finsi", "caseof", "deuxpoint", "endcase", "externqz",
		"comment", "leftbracket", "rightbracket", "localvar", "errchar", "pointeur", "pour", "finpour", "repeter", "jusqua", "leftstring",
		"rightstring", "globglobvar", "xconstant", "beginSQL", "endSQL", "codeSQL", "unused", "tokenMember", "tokenVariable", "tokenLeftSubscript",
		"tokenRightSubscript", "", "tokenForEach", "tokenEndForEach", "", "tokenUse", "tokenEndUse", "lastTokenConst" };
	return inKind < std::size(kNames) ? VString(kNames[inKind]) : VString();
}

QZ_REGISTER_COMMAND_ROWS(DeveloperCommands, kDeveloperRows);
