// What a word names: field, SQL block word, reference suffix, command, project method,
// plug-in command, keyword, constant, number or process variable, in that order; a name of
// nothing known followed by "(" calls a method by name.

#include "language/objects/VQzConstantsManager.h"
#include "language/parser/CParser.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"

#include <cmath>
#include <cstdlib>
#include <string>

using ulmo::VString;

namespace {

// Digits at the end of a text: their value (at most 65,535 + 1 to mark too large) and
// where they start (0-based); -1 when there are none.
int32_t TrailingNumber(const VString& inText, int32_t inEnd, int32_t& outStart)
{
	int32_t i = inEnd;
	while (i > 0 && inText[i - 1] >= '0' && inText[i - 1] <= '9')
		--i;
	if (i == inEnd)
		return -1;
	outStart = i;
	int64_t value = 0;
	for (int32_t k = i; k < inEnd; ++k) {
		value = value * 10 + (inText[k] - '0');
		if (value > 65535)
			return 65536;
	}
	return int32_t(value);
}

double ParseRealText(const VString& inText, UniChar inSeparator)
{
	std::string utf8 = inText.ToUTF8();
	for (char& c : utf8)
		if (c == char(inSeparator))
			c = '.';
	return std::strtod(utf8.c_str(), nullptr);
}

} // namespace

void CParser::ClassifyWord(const VString& inWord)
{
	if (inWord.FindUniChar('\'') > 0) {
		ParseSubtablePath(inWord);
		return;
	}
	if (inWord.FindUniChar('[') > 0) {
		ParseFieldReference(inWord);
		return;
	}
	// A field of the default table.
	if (fDefaultTable && fDatabase) {
		int16_t field = fDatabase->FindFieldNumberByName(fDefaultTable, inWord);
		if (field > 0) {
			TokenRecord t(TokenFieldRef);
			t.Set<int16_t>(2, field);
			t.Set<int16_t>(4, fExplicitTableNumbers ? fDefaultTable : int16_t(0));
			EmitToken(t);
			return;
		}
	}
	uBYTE sqlKind = 0;
	if (MatchSqlWord(inWord, sqlKind)) {
		EmitPunctuation(sqlKind);
		return;
	}
	if (ParseReferenceSuffix(inWord))
		return;

	const bool longWord = inWord.GetLength() >= 256;
	if (!longWord) {
		int32_t command = fCatalog ? fCatalog->FindCommandNumber(inWord) : 0;
		if (command > 0) {
			if (fFilter && !fFilter->IsCommandEnabled(command)) {
				EmitPascalToken(TokenUnparsedLine, inWord, 80);
			} else {
				TokenRecord t(TokenCommand);
				t.Set<int16_t>(2, int16_t(command));
				EmitToken(t);
			}
			return;
		}
		VString stored;
		bool visible = false, flagged = false;
		if (fDatabase && fDatabase->FindMethodByName(inWord, stored, visible, flagged) && (fAcceptEveryMethod || visible)) {
			if (fFlaggedMethodsOnly && !flagged) {
				EmitPascalToken(TokenUnparsedLine, inWord, 80);
			} else if (inWord.GetLength() < 32 && (!fFilter || fFilter->IsMethodNameEnabled(stored))) {
				EmitPascalToken(TokenMethodCall, stored, 255);
			} else {
				fError = kParseUnknownLongWord;
				EmitPascalToken(TokenUnparsedLine, inWord, 255);
			}
			return;
		}
		int16_t plugin = 0, pluginCommand = 0;
		if (fDatabase && fDatabase->FindPluginCommandByName(inWord, plugin, pluginCommand)) {
			if (fFilter) {
				EmitPascalToken(TokenUnparsedLine, inWord, 80);
			} else {
				TokenRecord t(TokenPluginCommand);
				t.fBytes[2] = kBinaryReferenceLength;
				t.fBytes[3] = kBinaryReferenceMarker;
				t.Set<int16_t>(4, plugin);
				t.Set<int16_t>(6, pluginCommand);
				EmitToken(t);
			}
			return;
		}
		uBYTE keyword = 0;
		if (fCatalog && fCatalog->FindKeyword(inWord, keyword)) {
			TokenRecord t(keyword);
			EmitToken(t);
			return;
		}
		TokenRecord constant;
		if (GetConstantsManager()->FindConstantToken(inWord, constant)) {
			EmitToken(constant);
			return;
		}
		UniChar first = inWord[0];
		UniChar separator = GetDecimalSeparator();
		bool numeric = (first >= '0' && first <= '9') || first == separator;
		if (numeric && IsNumberText(inWord, true)) {
			TokenRecord t(TokenLiteral);
			if (inWord.GetLength() > 2 && first == '0' && (inWord[1] == 'x' || inWord[1] == 'X')) {
				// The literal holds 32 bits: more digits than that would be cut silently.
				std::string digits = inWord.ToUTF8().substr(2);
				size_t significant = digits.find_first_not_of('0');
				if (significant != std::string::npos && digits.size() - significant > 8) {
					EmitPascalToken(TokenUnparsedLine, inWord, 80);
					return;
				}
				t.fBytes[2] = kLiteralLong;
				t.fBytes[3] = kLiteralHexFormat;
				uint64_t value = std::strtoull(digits.c_str(), nullptr, 16);
				t.Set<int32_t>(4, int32_t(uint32_t(value)));
			} else {
				// A literal past the largest real would be infinity, which no text reads back as.
				const double value = ParseRealText(inWord, separator);
				if (!std::isfinite(value)) {
					EmitPascalToken(TokenUnparsedLine, inWord, 80);
					return;
				}
				t.fBytes[2] = kLiteralReal;
				t.Set<double>(4, value);
			}
			EmitToken(t);
			return;
		}
		// A word that starts as a number but is none ("2 3", "1e", "12ab") is a malformed
		// number, not a variable that reads as nothing.
		if (numeric) {
			EmitPascalToken(TokenUnparsedLine, inWord, 80);
			return;
		}
		if (inWord.GetLength() < 32) {
			EmitPascalToken(IsCallOfUnknownMethod(inWord) ? TokenMethodCall : TokenProcessVariable, inWord, 255);
			return;
		}
	}
	fError = kParseUnknownLongWord;
	EmitPascalToken(TokenUnparsedLine, inWord, 80);
}

bool CParser::IsCallOfUnknownMethod(const VString& inWord) const
{
	// A variable followed by "(" means nothing: the name is a method made after this code
	// (or never). The call finds it by name when it runs and raises -10508 while there is
	// none; read as a variable, the line would do nothing without an error. Parsers that
	// admit only some methods keep the name a variable: what it finds later is unchecked.
	if (!fLex || fLex->PeekChar(0) != '(' || !fAcceptEveryMethod || fFlaggedMethodsOnly)
		return false;
	return !fFilter || fFilter->IsMethodNameEnabled(inWord);
}

bool CParser::ParseReferenceSuffix(const VString& inWord)
{
	int32_t n = inWord.GetLength();
	int32_t start = 0;
	int32_t last = TrailingNumber(inWord, n, start);
	if (last < 0 || start < 2)
		return false;
	UniChar letter = inWord[start - 1];
	if (letter == 'C' && inWord[start - 2] == ':') {
		if (last < 1 || last > 65535 || !fCatalog || last > fCatalog->GetCommandCount())
			return false;
		if (fFilter && !fFilter->IsCommandEnabled(last)) {
			EmitPascalToken(TokenUnparsedLine, inWord, 80);
			return true;
		}
		TokenRecord t(TokenCommand);
		t.Set<int16_t>(2, int16_t(last));
		EmitToken(t);
		return true;
	}
	// ":K" or ":P", a number, ":" and a second number.
	if (inWord[start - 1] != ':')
		return false;
	int32_t firstStart = 0;
	int32_t firstNumber = TrailingNumber(inWord, start - 1, firstStart);
	if (firstNumber < 0 || firstStart < 2 || inWord[firstStart - 2] != ':')
		return false;
	UniChar kind = inWord[firstStart - 1];
	if ((kind != 'K' && kind != 'P') || firstNumber == 0 || last == 0 || firstNumber > 65535 || last > 65535)
		return false;
	TokenRecord t(kind == 'K' ? TokenConstant : TokenPluginCommand);
	t.fBytes[2] = kBinaryReferenceLength;
	t.fBytes[3] = kBinaryReferenceMarker;
	t.Set<int16_t>(4, int16_t(firstNumber));
	t.Set<int16_t>(6, int16_t(last));
	EmitToken(t);
	return true;
}

bool CParser::ResolveFieldDesignation(const VString& inText, int16_t& outTable, int16_t& outField) const
{
	outTable = outField = 0;
	if (!fDatabase || inText.IsEmpty() || inText[0] != '[')
		return false;
	int32_t close = inText.FindUniChar(']');
	if (close <= 0)
		return false;
	VString tableText = inText.GetSubString(2, close - 2);
	VString fieldText = inText.GetSubString(close + 1, inText.GetLength() - close);
	int32_t numberStart = 0;
	int32_t number = TrailingNumber(tableText, tableText.GetLength(), numberStart);
	int16_t table = 0;
	if (number > 0 && numberStart > 0 && tableText[numberStart - 1] == ':' && number <= fDatabase->CountTables()
		&& fDatabase->TableExists(int16_t(number)))
		table = int16_t(number);
	else
		table = fDatabase->FindTableNumberByName(tableText);
	if (!table)
		return false;
	int16_t field = 0;
	if (!fieldText.IsEmpty()) {
		number = TrailingNumber(fieldText, fieldText.GetLength(), numberStart);
		if (number > 0 && numberStart > 0 && fieldText[numberStart - 1] == ':' && number <= fDatabase->GetFieldCount(table)
			&& fDatabase->FieldExists(table, int16_t(number)))
			field = int16_t(number);
		else
			field = fDatabase->FindFieldNumberByName(table, fieldText);
		if (!field)
			return false;
	}
	outTable = table;
	outField = field;
	return true;
}

void CParser::ParseFieldReference(const VString& inWord)
{
	if (inWord[0] != '[' || inWord.FindUniChar(']') <= 0) {
		fError = kParseBadBracket;
		EmitPascalToken(TokenUnparsedLine, inWord, 255);
		return;
	}
	int16_t table = 0, field = 0;
	if (!ResolveFieldDesignation(inWord, table, field)) {
		EmitPascalToken(TokenUnparsedLine, inWord, 255);
		return;
	}
	TokenRecord t(TokenFieldRef);
	t.Set<int16_t>(2, field);
	t.Set<int16_t>(4, table);
	EmitToken(t);
}

void CParser::ParseSubtablePath(const VString& inWord)
{
	// A subtable path is at most five steps deep, as field references in value cells are.
	constexpr int16_t kMaxSteps = 5;
	ulmo::VectorOfVString parts;
	inWord.GetSubStrings('\'', parts, true, false);
	int16_t table = 0, field = 0;
	bool ok = fDatabase && parts.size() >= 2;
	if (ok) {
		if (!parts[0].IsEmpty() && parts[0][0] == '[') {
			ok = ResolveFieldDesignation(parts[0], table, field);
		} else if (fDefaultTable) {
			field = fDatabase->FindFieldNumberByName(fDefaultTable, parts[0]);
			table = fExplicitTableNumbers ? fDefaultTable : int16_t(0);
			ok = field > 0;
		} else {
			ok = false;
		}
	}
	TokenRecord t(TokenFieldRef);
	if (ok) {
		int16_t current = fDatabase->GetSubtableOfField(table ? table : fDefaultTable, field);
		ok = current > 0;
		int16_t steps = 0;
		bool ended = false;
		for (size_t i = 1; ok && i < parts.size(); ++i) {
			bool lastPart = i + 1 == parts.size();
			int16_t f = fDatabase->FindFieldNumberByName(current, parts[i]);
			if (!f) {
				if (lastPart)
					ok = false;
				continue;
			}
			if (steps >= kMaxSteps) {
				ok = false;
				break;
			}
			t.Set<int16_t>(8 + 2 * steps, f);
			++steps;
			int16_t sub = fDatabase->GetSubtableOfField(current, f);
			if (lastPart) {
				ok = sub == 0;
				ended = true;
			} else if (sub) {
				current = sub;
			} else {
				ok = false; // every step but the last leads into a subtable
			}
		}
		ok = ok && ended && steps > 0;
		t.Set<int16_t>(6, steps);
	}
	if (!ok) {
		EmitPascalToken(TokenUnparsedLine, inWord, 255);
		return;
	}
	t.Set<int16_t>(2, field);
	t.Set<int16_t>(4, table);
	EmitToken(t);
}
