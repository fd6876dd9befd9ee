/*
 * Turns the parameters of commands, methods and plug-in calls into the one-line texts of the debug
 * log, with secrets replaced by "***". Each Format function walks its parameters in order, shows a
 * reference by name or a value by its display, masks it, then cuts, escapes and joins it with ";".
 * A value is secret through the variable it came from or through its text. The first is told by
 * the caller, for commands through a per-thread chain of StCommandArgumentOrigins; the second is
 * found by SecretTexts, which collects the reachable secret variables once per formatted call.
 */
#include "language/context/debuglog/DebugLogTexts.h"

#include "database/access/StructureAccess.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/debuglog/ReachableVariables.h"
#include "language/datasources/VDataSource.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/plugins/QzPluginInterface.h"
#include "language/objects/VQzVariables.h"
#include "language/objects/VariableReferenceCells.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DesignationParameters.h"
#include "language/values/ValueTexts.h"
#include "values/LanguageArray.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueDisplay.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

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
	// A text of exactly the limit stays whole; a longer one ends up three characters over it
	// because of the dots.
	if (!inWhole && ioText.GetLength() > kDebugLogParameterLength) {
		ioText.Truncate(kDebugLogParameterLength);
		ioText += "...";
	}
	// Escaping comes last, so the cut can't split an escape sequence; the escaped text may
	// therefore be longer than the limit.
	EscapeControlCharacters(ioText);
}

void AppendParameter(VString& ioText, const VString& inParameter, bool inFirst)
{
	// Asks for the position and not whether the text is empty: an empty first parameter followed
	// by 5 must give ";5", or the 5 would seem to be the first.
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
	// Field 0 stands for the table alone: "[People]" against "[People]Name". Without a table the
	// text is left as it was.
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
	// Parameters are numbered from 1, the array from 0. The cell must not be null;
	// FormatCommandParameters checks that first.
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
			// Only the magnitude names the parameter: 2 and -2 both show "$2". Widening to 32 bits
			// first keeps the negation of the lowest 16-bit value in range.
			outText.AppendLong(std::abs(int32_t(CellGet<int16_t>(&cell, kReferenceOffset))));
			break;
		case kTokenRangeReference: outText = kTokenizedFormula; break;
		case kOperatorReference: outText = CellBytes(cell)[kOperatorCodeOffset] == kMarkerStar ? "*" : ""; break;
		default:
			if (GetVariableDescriptor(cell, variable)) {
				VariableNameToString(variable.fName, outText);
				// A negative index means the variable itself; otherwise the element is shown, as
				// in "name{3}".
				if (variable.fIndex1 >= 0) {
					outText += "{";
					outText.AppendLong(variable.fIndex1);
					outText += "}";
				}
			}
			break;
	}
	// True even when no name was found: the parameter is then shown empty, and the caller doesn't
	// go on to format a reference as if it were a value.
	return true;
}

// A value that holds nothing to hide: its kind's empty value (a number or time of 0, the empty
// date, false), or one shown by a size (a BLOB).
bool IsEmptyOfItsKind(const LanguageValue& inValue)
{
	// Keeps such values out of the secret texts: a secret number of 0 would be displayed as "0"
	// and then mask every parameter with a 0 in it. Strings fall to the default, as Add drops
	// empty texts itself.
	switch (inValue.fKind) {
		case lkReal: return CellGet<double>(&inValue, kValueOffset) == 0;
		case lkInteger: return CellGet<int16_t>(&inValue, kValueOffset) == 0;
		case lkLongInteger:
		case lkTime: return CellGet<int32_t>(&inValue, kValueOffset) == 0;
		case lkInt64: return CellGet<int64_t>(&inValue, kValueOffset) == 0;
		case lkDate:
			return CellGet<int16_t>(&inValue, kDateDayOffset) == 0 && CellGet<int16_t>(&inValue, kDateMonthOffset) == 0 && CellGet<int16_t>(&inValue, kDateYearOffset) == 0;
		case lkBoolean: return inValue.fPayload[0] == 0;
		case lkBlob:
		case lkUndefined:
		case lkNull: return true;
		default: return false;
	}
}

// The shown values of the secret variables the running code reaches, gathered at the first
// value to show: a value whose text holds one of them (case and accents aside) is secret.
class SecretTexts {
public:
	bool Reveals(VDBLanguageContext* inContext, const VString& inShown)
	{
		if (!fGathered)
			Gather(inContext);
		// Find counts positions from 1, so above 0 means found. The secret must lie whole inside
		// the shown text: with the secret "abcd", "xabcdx" is masked and "abc" is not.
		return std::any_of(fTexts.begin(), fTexts.end(), [&](const VString& secret) { return inShown.Find(secret) > 0; });
	}

private:
	void Gather(VDBLanguageContext* inContext)
	{
		// Set before the visit, so a context with nothing to gather isn't asked again for each
		// parameter.
		fGathered = true;
		fContext = inContext;
		VDBLanguageContext* running = inContext ? inContext->GetInterpretedContext() : nullptr;
		// The cast gives null for a null context as well as for one that can't list its variables;
		// no secret text is then known, and only origins and names mask.
		if (auto* variables = dynamic_cast<IReachableVariables*>(running))
			variables->VisitReachableVariables(&SecretTexts::Take, this);
	}
	static void Take(void* inData, const VString& inName, const LanguageValue& inValue)
	{
		if (!IsSecretVariableName(inName))
			return;
		auto& self = *static_cast<SecretTexts*>(inData);
		if (!IsArrayValue(inValue)) {
			self.Add(inValue);
			return;
		}
		// An array's elements each (a two-dimensional one's rows show only their counts).
		const int32_t last = inValue.fKind == lkTwoDimArray ? -1 : GetArrayCount(inValue);
		// Runs from element 0 up to and including the count, so an array of count 0 still has its
		// element 0 looked at. The -1 of a two-dimensional array skips the loop.
		for (int32_t index = 0; index <= last; ++index) {
			LanguageValue element{};
			element.fKind = lkUndefined;
			bool owned = false;
			if (GetLanguageArrayElement(inValue, index, -1, element, &owned, true) == kLvOK)
				self.Add(element);
			// Cleared only when the call says the element is ours; otherwise its content still
			// belongs to the array.
			if (owned)
				ClearLanguageValue(element);
		}
	}
	void Add(const LanguageValue& inValue)
	{
		if (IsEmptyOfItsKind(inValue))
			return;
		VString text;
		ShowValue(fContext, inValue, text);
		if (!text.IsEmpty())
			fTexts.push_back(std::move(text));
	}

	bool fGathered = false;
	VDBLanguageContext* fContext = nullptr;
	std::vector<VString> fTexts;
};

// The value's display, or "***" for a secret one: read from a secret variable (as the call's
// origins tell), holding a secret text, or an object or collection whose JSON text names a
// password anywhere.
void ShowValueMasked(VDBLanguageContext* inContext, const LanguageValue& inCell, bool inSecretOrigin, SecretTexts& ioSecrets, VString& outText)
{
	// A value of secret origin isn't formatted at all, as its text would be thrown away.
	if (!inSecretOrigin)
		ShowValue(inContext, inCell, outText);
	// The word is looked for in the text of objects and collections only: a plain string that
	// merely mentions a password is still shown.
	const bool json = inCell.fKind == lkObject || inCell.fKind == lkCollection;
	if (inSecretOrigin || (json && IsSecretVariableName(outText)) || ioSecrets.Reveals(inContext, outText))
		outText = kSecretText;
}

// Innermost call told on this thread; each entry links to the one outside it.
thread_local const StCommandArgumentOrigins* tOrigins = nullptr;

// Whether parameter N's value was read from a secret variable.
bool IsSecretOrigin(const uBYTE* const* inOrigins, int32_t inNumber)
{
	// Null means that the origin is unknown or that the argument was more than a lone variable.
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

// Puts itself on top of the thread's chain. It holds the two arrays by address, so both must
// outlive it.
StCommandArgumentOrigins::StCommandArgumentOrigins(LanguageValue* const* inParams, const uBYTE* const* inOrigins)
	: fParams(inParams)
	, fOrigins(inOrigins)
	, fOuter(tOrigins)
{
	tOrigins = this;
}

StCommandArgumentOrigins::~StCommandArgumentOrigins()
{
	// Puts the outer call back, which is right only if entries are destroyed in the reverse order
	// of their making, on the thread that made them.
	tOrigins = fOuter;
}

const uBYTE* const* StCommandArgumentOrigins::Of(LanguageValue* const* inParams)
{
	// Only the innermost call told counts: a call made inside it tells its own or nothing.
	const StCommandArgumentOrigins* told = tOrigins;
	// The match is on the address of the parameter array, not its content, so a block must pass
	// the very array that was told.
	return told && inParams && told->fParams == inParams ? told->fOrigins : nullptr;
}

void StToldArgumentOrigins::Tell(LanguageValue* const* inParams, MemHandle inTokens, uint16_t inStart, int32_t inCount)
{
	if (inCount <= 0)
		return;
	// Sized before its address is taken: the entry made next points into this storage, which must
	// not move while it is in use.
	fOrigins.resize(size_t(inCount));
	// Made even when no origins could be read: the call then hides the outer one's entry and
	// answers null.
	fTold.emplace(inParams, ReadArgumentOrigins(inTokens, inStart, inCount, fOrigins.data()));
}

// Finds, for each argument of the call whose "(" is at inStart, the variable that is the whole
// argument. For "($a; $b+1; $c{2})" it gives $a, null, null. outOrigins needs room for inCount
// entries; they point into the tokens themselves, so they hold only while the tokens stay in place
// unchanged.
const uBYTE* const* ReadArgumentOrigins(MemHandle inTokens, uint16_t inStart, int32_t inCount, const uBYTE** outOrigins)
{
	int16_t offset = int16_t(inStart);
	if (!inTokens || inCount <= 0 || NextTokenInPlace(inTokens, offset)[0] != TokenOpenParen)
		return nullptr;
	// Arguments the source doesn't have keep null when the list ends before inCount.
	std::fill_n(outOrigins, inCount, nullptr);
	int32_t argument = 0;
	int32_t depth = 0;
	bool first = true;
	const uBYTE* lone = nullptr; // the argument's variable while nothing followed it
	while (argument < inCount) {
		const uBYTE* token = NextTokenInPlace(inTokens, offset);
		const uBYTE kind = token[0];
		// A semicolon or ")" inside a nested call or index belongs to that inner level; only the
		// end of the tokens stops the reading at any depth.
		const bool ends = kind == TokenEnd || (depth == 0 && (kind == TokenSemicolon || kind == TokenCloseParen));
		if (ends) {
			// Steps over the token's head to its name, the Pascal string that IsSecretOrigin
			// reads.
			outOrigins[argument++] = lone ? lone + GetTokenTextOffset(lone[0]) : nullptr;
			if (kind != TokenSemicolon)
				break;
			first = true;
			lone = nullptr;
			continue;
		}
		// Any second token makes this null again: in "$b+1" the "+" drops $b, as the value is no
		// longer the variable's own.
		lone = first && IsVariableToken(kind) ? token : nullptr;
		first = false;
		depth += NestingOf(kind);
	}
	return outOrigins;
}

// True when the name holds the word anywhere, in either case: "oldPassWord2" is secret, "passwd"
// is not. ShowValueMasked also passes it whole JSON texts.
bool IsSecretVariableName(const VString& inName)
{
	constexpr std::string_view kWord = "password";
	const std::u16string_view name = inName.View();
	// Only ASCII characters reach tolower, which is undefined for values beyond an unsigned char.
	// The word itself must be in lower case.
	const auto sameLetter = [](char16_t inChar, char inLower) { return inChar < 128 && std::tolower(int(inChar)) == inLower; };
	// Written as a sum, as subtracting from the size of a name shorter than the word would wrap
	// round to a huge bound.
	for (size_t start = 0; start + kWord.size() <= name.size(); ++start) {
		size_t i = 0;
		while (i < kWord.size() && sameLetter(name[start + i], kWord[i]))
			++i;
		if (i == kWord.size())
			return true;
	}
	return false;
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
	// Looked up by the caller's parameter array, which the copied block shares.
	const uBYTE* const* origins = StCommandArgumentOrigins::Of(inBlock.params);
	// One for the whole call, so the reachable variables are visited at most once and not at all
	// if only references are shown.
	SecretTexts secrets;
	for (int32_t i = 1; i <= inBlock.count; ++i) {
		VString text;
		if (inBlock.params[i - 1] && !ShowReference(block, i, text))
			ShowValueMasked(inContext, *inBlock.params[i - 1], IsSecretOrigin(origins, i), secrets, text);
		// A null parameter comes here with an empty text and so keeps its place between the
		// separators.
		FinishParameter(text, whole);
		AppendParameter(outText, text, i == 1);
	}
}

void FormatMethodParameters(VDBLanguageContext* inContext, const LanguageValue* inParameters, int32_t inCount, VString& outText, const uBYTE* const* inOrigins)
{
	outText.Clear();
	SecretTexts secrets;
	for (int32_t i = 0; inParameters && i < inCount; ++i) {
		VString text;
		// Origins count from 1 while this loop counts from 0. Masking precedes the cut, which
		// could otherwise leave part of a secret unrecognised.
		ShowValueMasked(inContext, inParameters[i], IsSecretOrigin(inOrigins, i + 1), secrets, text);
		FinishParameter(text, false);
		AppendParameter(outText, text, i == 0);
	}
}

void FormatPluginParameters(VDBLanguageContext* inContext, const int32_t* inKinds, VDataSource* const* inSources, int32_t inCount, VString& outText)
{
	outText.Clear();
	SecretTexts secrets;
	for (int32_t i = 0; i < inCount; ++i) {
		VString text;
		VDataSource* source = inSources[i];
		auto* variable = dynamic_cast<VDataSource_variable*>(source);
		VString name;
		if (variable)
			VariableNameToString(variable->GetName(), name);
		const bool quoted = inKinds[i] == kQzPluginString || inKinds[i] == kQzPluginText;
		if (source && quoted) {
			(void)source->GetString(text);
		} else if (source) {
			LanguageValue cell{};
			cell.fKind = lkUndefined;
			// Formatted in the source's own context, while secrets are sought from the calling
			// one. If the read fails the text stays empty.
			if (source->GetValue(cell) == 0)
				ShowValue(source->GetLanguageContext(), cell, text);
			ClearLanguageValue(cell);
		}
		// Tested on the full text, before it is cut or quoted. A secret variable is masked by its
		// name, whatever its value.
		if ((variable && IsSecretVariableName(name)) || (source && secrets.Reveals(inContext, text))) {
			text = kSecretText;
		} else {
			FinishParameter(text, false);
			// Added after the cut, so the quotes don't count towards the limit; a masked value
			// gets none.
			if (quoted)
				text = "\"" + text + "\"";
		}
		AppendParameter(outText, text, i == 0);
	}
}

const char* GetPluginMessageName(int32_t inCode)
{
	// The names are literals: the caller must not free them, and gets "Unknown" rather than null
	// for other codes.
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
