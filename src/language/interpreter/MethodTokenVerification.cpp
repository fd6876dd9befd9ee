/*
 * Checks tokenized code against the structure and the catalogue and answers with a fault code, not
 * a message. The walk over a line stops at its first fault and on the way lists variable names
 * that contain object notation characters. A whole method is that walk repeated for each line,
 * with the first fault kept as the result. A separate helper cuts the first argument of a call out
 * of a token buffer into a formula of its own.
 */
#include "language/interpreter/MethodTokenVerification.h"

#include "database/application/VQzDatabase.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/tokens/VQzTokens.h"

using ulmo::VString;

namespace {

constexpr int16_t kMaxSubtableSteps = 5;

bool IsLiteralType(uBYTE inType)
{
	switch (inType) {
		case kLiteralText:
		case kLiteralReal:
		case kLiteralDate:
		case kLiteralLong:
		case kLiteralTime:
		case kLiteralMemoryText:
		case kLiteralLong8:
			return true;
		default:
			return false;
	}
}

// A field reference: 0 or the code of its fault. No subtable path is longer than five steps.
int32_t VerifyFieldReference(const ICodeDatabase& inStructure, int16_t inMethodTable, const TokenRecord& inToken)
{
	int16_t field = inToken.Int16At2();
	int16_t table = inToken.Get<int16_t>(4);
	int16_t steps = inToken.Get<int16_t>(6);
	if (table < 0 || field < 0)
		return kVerifyNoSuchField;
	// A reference with its own table is checked there, and with field 0 only the table has to
	// exist. One without a table is looked up in the method's table, or passes this test when that
	// is 0 too.
	if (table != 0) {
		if (!inStructure.TableExists(table) || (field != 0 && !inStructure.FieldExists(table, field)))
			return kVerifyNoSuchField;
	} else if (field != 0 && inMethodTable != 0 && !inStructure.FieldExists(inMethodTable, field)) {
		return kVerifyNoSuchField;
	}
	if (steps == 0)
		return 0;
	if (steps > kMaxSubtableSteps || steps < 0)
		return kVerifyNoSuchField;
	// The steps are 1-based field numbers, two bytes each from byte 8 on, each read in the
	// subtable reached so far. Steps 3 and 2 need a third field in the first subtable that leads
	// to another subtable with at least two fields. With no owner the subtable is 0 and the first
	// step is refused.
	int16_t owner = table != 0 ? table : inMethodTable;
	int16_t subtable = owner != 0 ? inStructure.GetSubtableOfField(owner, field) : 0;
	for (int16_t i = 0; i < steps; ++i) {
		int16_t step = inToken.Get<int16_t>(8 + 2 * i);
		if (subtable == 0 || step < 1 || step > inStructure.GetFieldCount(subtable))
			return kVerifyNoSuchField;
		// The last step is not followed, so it may be a field without a subtable.
		if (i + 1 < steps)
			subtable = inStructure.GetSubtableOfField(subtable, step);
	}
	return 0;
}

void ListDottedName(const TokenRecord& inToken, VerifyNameList& ioNames, int32_t inLine)
{
	VString name;
	ConvertFromPascalUTF8(inToken.PascalAt(2), name);
	std::string text = name.ToUTF8();
	if (text.find_first_of(".[]") == std::string::npos)
		return;
	// The prefix is added only when the token's text lacks it: a local stored as "a.b" is listed
	// as "$a.b", and one stored as "$a.b" stays as it is.
	if (inToken.Kind() == TokenLocalVariable && text.compare(0, 1, "$") != 0)
		text.insert(0, "$");
	else if (inToken.Kind() == TokenInterprocessVariable && text.compare(0, 2, "<>") != 0)
		text.insert(0, "<>");
	AddUniqueName(ioNames, text, inLine);
}

} // namespace

void AddUniqueName(VerifyNameList& ioNames, const std::string& inName, int32_t inLine)
{
	// An existing entry is left alone by emplace, so the first line survives when lines are added
	// in order.
	ioNames.emplace(inName, inLine);
}

int32_t VerifyTokenLine(const ICodeDatabase* inStructure, int16_t inTable, MemHandle inLine, VerifyNameList& ioNames, int32_t inLineNumber,
	const ILanguageCatalog* inCatalog)
{
	if (!inLine)
		return kVerifyNoCode;
	if (!inStructure)
		inStructure = GetHostCodeDatabase();
	if (!inCatalog)
		inCatalog = GetProgramLanguageCatalog();
	int32_t length = GetCheckedTokensLength(inLine);
	if (length < 0)
		return kVerifyUnreadable;
	// Without a catalogue the count is 0, and a command with a number above 0 is refused.
	int32_t commandCount = inCatalog ? inCatalog->GetCommandCount() : 0;
	int16_t offset = 0;
	while (offset < length) {
		// Kinds and literal types that no reader knows end a walk silently: look first.
		const uBYTE* raw = reinterpret_cast<const uBYTE*>(*inLine) + kTokenHeaderSize + offset;
		if (raw[0] > kLastTokenKind)
			return kVerifyUnknownKind;
		// The value type is the literal's third byte; a literal too short to hold it is left for
		// the reader to judge.
		if (raw[0] == TokenLiteral && length - offset >= 3 && !IsLiteralType(raw[2]))
			return kVerifyUnknownLiteral;
		TokenRecord token;
		if (ReadNextToken(inLine, token, offset) != 0 || offset < 0)
			return kVerifyUnreadable;
		switch (token.Kind()) {
			case TokenEnd:
				return 0;
			case TokenOperator:
				if (token.OperatorCodeOf() > kLastOperatorCode)
					return kVerifyUnknownOperator;
				break;
			case TokenCommand:
				if (token.Int16At2() > commandCount)
					return kVerifyUnknownCommand;
				break;
			case TokenFieldRef:
				if (inStructure) {
					int32_t code = VerifyFieldReference(*inStructure, inTable, token);
					if (code != 0)
						return code;
				}
				break;
			case TokenProcessVariable:
			case TokenLocalVariable:
			case TokenInterprocessVariable:
				ListDottedName(token, ioNames, inLineNumber);
				break;
			case TokenParameter:
				if (token.Int16At2() < -1)
					return kVerifyBadParameter;
				break;
			default:
				break;
		}
	}
	// A line that runs out without an end token is sound as well.
	return 0;
}

int32_t VerifyTokens(const ICodeDatabase* inStructure, int16_t inTable, const VQzTokens* inTokens, VerifyNameList& ioNames, const ILanguageCatalog* inCatalog)
{
	if (!inTokens)
		return kVerifyNoCode;
	int32_t result = 0;
	for (int32_t line = 1; line <= inTokens->GetCount(); ++line) {
		int32_t code = VerifyTokenLine(inStructure, inTable, inTokens->GetBuffer(line), ioNames, line, inCatalog);
		if (result == 0)
			result = code;
	}
	return result;
}

int32_t VerifyMethodTokens(VQzDatabase* inDatabase, const ICodeDatabase* inStructure, int16_t inTable, int32_t inMethodID, VerifyNameList& ioNames)
{
	if (!inDatabase)
		return kVerifyNoCode;
	ulmo::sWORD error = 0;
	ulmo::VRefPtr<VQzTokens> code(inDatabase->RetainMethodCode(inMethodID, &error), false);
	// The error tells code that exists but is malformed from code that could not be had.
	if (!code)
		return error == kTokensMalformed ? kVerifyUnreadable : kVerifyNoCode;
	return VerifyTokens(inStructure, inTable, code.Get(), ioNames);
}

// For "f(a+(b;c);d)" the copy is "a+(b;c)": the inner ";" stands at depth 1 and is copied, the
// next one at depth 0 and ends the argument.
MemHandle CopyFirstArgumentTokens(MemHandle inBuffer, int16_t inOffset)
{
	VQzFormulaBuilder builder;
	TokenRecord token;
	int16_t offset = inOffset;
	bool started = false;
	int32_t depth = 0;
	int32_t copied = 0;
	while (ReadNextToken(inBuffer, token, offset) == 0 && token.Kind() != TokenEnd) {
		uBYTE kind = token.Kind();
		// Everything up to and including the first "(" is skipped.
		if (!started) {
			started = kind == TokenOpenParen;
			continue;
		}
		// Tested before the depth changes, so the call's own ")" ends the copy instead of taking
		// the depth to -1.
		if (depth == 0 && (kind == TokenSemicolon || kind == TokenCloseParen))
			break;
		if (kind == TokenOpenParen)
			++depth;
		else if (kind == TokenCloseParen)
			--depth;
		if (!builder.AppendToken(token))
			return nullptr;
		++copied;
	}
	// An empty argument, as in "f()", copies nothing and gives null.
	return copied > 0 ? builder.MakeFormulaHandle() : nullptr;
}
