#include "language/context/debuglog/DebugLogTexts.h"

#include "database/access/StructureAccess.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/plugins/QzPluginInterface.h"
#include "language/objects/VQzVariables.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DesignationParameters.h"
#include "language/values/ValueTexts.h"
#include "values/LanguageValueDisplay.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>
#include <cctype>
#include <string>

using namespace ulmo;

namespace {

constexpr char kSecretText[] = "***";
constexpr char kTokenizedFormula[] = "_tokenized_formula_";

// Commands whose parameters are shown whole, however long.
bool IsNeverCut(int32_t inCommand)
{
	switch (inCommand) {
		case 820: case 947: case 948: case 949: case 1089: return true;
		default: return false;
	}
}

// Cut after the limit (unless inWhole), then escaped.
void FinishParameter(VString& ioText, bool inWhole)
{
	if (!inWhole && ioText.GetLength() > kDebugLogParameterLength) {
		ioText.Truncate(kDebugLogParameterLength);
		ioText += "...";
	}
	EscapeControlCharacters(ioText);
}

void AppendParameter(VString& ioText, const VString& inParameter, bool inFirst)
{
	if (!inFirst)
		ioText += ";";
	ioText += inParameter;
}

void ShowValue(VDBLanguageContext* inContext, const LanguageValue& inCell, VString& outText)
{
	FormatLanguageValueForDisplay(inCell, -1, outText, 0, inContext);
}

void ShowTable(VDBQzTableProxy* inTable, sWORD inField, VString& outText)
{
	if (!inTable)
		return;
	VString table;
	GetTableName(inTable, table);
	outText = "[" + table + "]";
	if (inField != 0) {
		VString field;
		GetFieldName(inTable, inField, field);
		outText += field;
	}
}

// A reference cell by its name; false for a cell that is a value.
bool ShowReference(CommandCallBlock& ioBlock, int32_t inNumber, VString& outText)
{
	const LanguageValue& cell = *ioBlock.params[inNumber - 1];
	if (!IsReferenceCell(cell))
		return false;
	VariableDescriptor variable;
	switch (cell.fKind) {
		case kFieldReference: {
			VDBQzTableProxy* table = nullptr;
			sWORD field = 0;
			if (GetParamTableRef(ioBlock, inNumber, &table, &field, false))
				ShowTable(table, field, outText);
			break;
		}
		case kMethodParameterReference:
			outText = "$";
			outText.AppendLong(std::abs(int32_t(CellGet<int16_t>(&cell, kReferenceOffset))));
			break;
		case kTokenRangeReference: outText = kTokenizedFormula; break;
		case kOperatorReference: outText = CellBytes(cell)[kOperatorCodeOffset] == kMarkerStar ? "*" : ""; break;
		default:
			if (GetVariableDescriptor(cell, variable)) {
				VariableNameToString(variable.fName, outText);
				if (variable.fIndex1 >= 0) {
					outText += "{";
					outText.AppendLong(variable.fIndex1);
					outText += "}";
				}
			}
			break;
	}
	return true;
}

thread_local const StCommandArgumentOrigins* tOrigins = nullptr;

// Whether parameter N's value was read from a secret variable.
bool IsSecretOrigin(const uBYTE* const* inOrigins, int32_t inNumber)
{
	const uBYTE* name = inOrigins ? inOrigins[inNumber - 1] : nullptr;
	if (!name)
		return false;
	VString text;
	ConvertFromPascalUTF8(name, text);
	return IsSecretVariableName(text);
}

bool IsVariableToken(uBYTE inKind)
{
	return inKind == TokenLocalVariable || inKind == TokenProcessVariable || inKind == TokenInterprocessVariable;
}

int32_t NestingOf(uBYTE inKind)
{
	switch (inKind) {
		case TokenOpenParen: case TokenOpenBrace: case TokenOpenBracket: case TokenOpenCharIndex: return 1;
		case TokenCloseParen: case TokenCloseBrace: case TokenCloseBracket: case TokenCloseCharIndex: return -1;
		default: return 0;
	}
}

} // namespace

StCommandArgumentOrigins::StCommandArgumentOrigins(LanguageValue* const* inParams, const uBYTE* const* inOrigins)
	: fParams(inParams)
	, fOrigins(inOrigins)
	, fOuter(tOrigins)
{
	tOrigins = this;
}

StCommandArgumentOrigins::~StCommandArgumentOrigins()
{
	tOrigins = fOuter;
}

const uBYTE* const* StCommandArgumentOrigins::Of(LanguageValue* const* inParams)
{
	// Only the innermost call told counts: a call made inside it tells its own or nothing.
	const StCommandArgumentOrigins* told = tOrigins;
	return told && inParams && told->fParams == inParams ? told->fOrigins : nullptr;
}

const uBYTE* const* ReadArgumentOrigins(MemHandle inTokens, uint16_t inStart, int32_t inCount, const uBYTE** outOrigins)
{
	int16_t offset = int16_t(inStart);
	if (!inTokens || inCount <= 0 || NextTokenInPlace(inTokens, offset)[0] != TokenOpenParen)
		return nullptr;
	std::fill_n(outOrigins, inCount, nullptr);
	int32_t argument = 0;
	int32_t depth = 0;
	bool first = true;
	const uBYTE* lone = nullptr; // the argument's variable while nothing followed it
	while (argument < inCount) {
		const uBYTE* token = NextTokenInPlace(inTokens, offset);
		const uBYTE kind = token[0];
		const bool ends = kind == TokenEnd || (depth == 0 && (kind == TokenSemicolon || kind == TokenCloseParen));
		if (ends) {
			outOrigins[argument++] = lone ? lone + GetTokenTextOffset(lone[0]) : nullptr;
			if (kind != TokenSemicolon)
				break;
			first = true;
			lone = nullptr;
			continue;
		}
		lone = first && IsVariableToken(kind) ? token : nullptr;
		first = false;
		depth += NestingOf(kind);
	}
	return outOrigins;
}

bool IsSecretVariableName(const VString& inName)
{
	std::string name = inName.ToUTF8();
	std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
	return name.find("password") != std::string::npos;
}

void FormatCommandParameters(VDBLanguageContext* inContext, const CommandCallBlock& inBlock, VString& outText)
{
	outText.Clear();
	if (!inBlock.params)
		return;
	// The getters read the block, never change it: a copy lets them run on a const one.
	CommandCallBlock block = inBlock;
	block.variables = nullptr;
	block.site = nullptr;
	const bool whole = IsNeverCut(inBlock.commandNumber);
	const uBYTE* const* origins = StCommandArgumentOrigins::Of(inBlock.params);
	for (int32_t i = 1; i <= inBlock.count; ++i) {
		VString text;
		const bool value = inBlock.params[i - 1] && !ShowReference(block, i, text);
		if (value && IsSecretOrigin(origins, i))
			text = kSecretText;
		else if (value)
			ShowValue(inContext, *inBlock.params[i - 1], text);
		FinishParameter(text, whole);
		AppendParameter(outText, text, i == 1);
	}
}

void FormatMethodParameters(VDBLanguageContext* inContext, const LanguageValue* inParameters, int32_t inCount, VString& outText, const uBYTE* const* inOrigins)
{
	outText.Clear();
	for (int32_t i = 0; inParameters && i < inCount; ++i) {
		VString text;
		if (IsSecretOrigin(inOrigins, i + 1))
			text = kSecretText;
		else
			ShowValue(inContext, inParameters[i], text);
		FinishParameter(text, false);
		AppendParameter(outText, text, i == 0);
	}
}

void FormatPluginParameters(const int32_t* inKinds, VDataSource* const* inSources, int32_t inCount, VString& outText)
{
	outText.Clear();
	for (int32_t i = 0; i < inCount; ++i) {
		VString text;
		VDataSource* source = inSources[i];
		auto* variable = dynamic_cast<VDataSource_variable*>(source);
		VString name;
		if (variable)
			VariableNameToString(variable->GetName(), name);
		if (variable && IsSecretVariableName(name)) {
			text = kSecretText;
		} else if (source && (inKinds[i] == kQzPluginString || inKinds[i] == kQzPluginText)) {
			(void)source->GetString(text);
			FinishParameter(text, false);
			text = "\"" + text + "\"";
		} else if (source) {
			LanguageValue cell{};
			cell.fKind = lkUndefined;
			if (source->GetValue(cell) == 0)
				ShowValue(source->GetLanguageContext(), cell, text);
			ClearLanguageValue(cell);
			FinishParameter(text, false);
		}
		AppendParameter(outText, text, i == 0);
	}
}

const char* GetPluginMessageName(int32_t inCode)
{
	switch (inCode) {
		case -1: return "PackMsgClientInit";
		case -2: return "PackMsgClientDeInit";
		case -3: return "PackMsgProcessInit";
		case -4: return "PackMsgProcessDeInit";
		case -200: return "PackMsgServerInit";
		case -201: return "PackMsgServerNewClient";
		case -202: return "PackMsgServerKillClient";
		case -205: return "PackMsgServerReadData";
		case -206: return "PackMsgServerWriteData";
		case -207: return "PackMsgServerDisposeData";
		case -220: return "PackMsgServerDeInit";
		default: return "Unknown";
	}
}
