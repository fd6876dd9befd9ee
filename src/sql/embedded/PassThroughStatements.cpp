/*
 * Runs a block of SQL text on the process's ODBC session, one statement after another. The text is
 * split at its semicolons, then each statement loses its trailing INTO list, whose names are
 * resolved to language data before anything is executed. References elsewhere in the statement
 * stay in place for ExecuteStatement to bind as parameters. The session must already be logged in,
 * as none is created here.
 */
#include "sql/embedded/PassThroughStatements.h"

#include "sql/commands/ODBCCommands.h"

#include "language/commands/CommandBodies.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/ParameterGetters.h"
#include "platform/sql/VSQLComponent.h"

#include <string>

using namespace ulmo;

namespace {

bool IsSpace(char16_t inChar)
{
	return inChar == u' ' || inChar == u'\t' || inChar == u'\r' || inChar == u'\n';
}

// ASCII only: a name with a space or an accented letter is recognised only when written in
// brackets.
bool IsNameChar(char16_t inChar)
{
	return inChar == u'_' || (inChar >= u'0' && inChar <= u'9') || (inChar >= u'a' && inChar <= u'z') || (inChar >= u'A' && inChar <= u'Z');
}

void TrimEnd(std::u16string& ioText, bool inSemicolons)
{
	while (!ioText.empty() && (IsSpace(ioText.back()) || (inSemicolons && ioText.back() == u';')))
		ioText.pop_back();
}

// A name at the end of ioText: letters, digits and "_", or "[...]" (its "]]" a "]") right after
// ":" or "."; taken off ioText. Empty when there is none.
std::u16string TakeTrailingName(std::u16string& ioText, bool& outBracketed)
{
	outBracketed = false;
	if (!ioText.empty() && ioText.back() == u']') {
		// Searches backwards for a '[' that directly follows ':' or '.', so a '[' within the name
		// does not stop it. The index stays at 1 or above, which keeps the look at the preceding
		// character in range.
		for (size_t i = ioText.size() - 1; i-- > 1;) {
			if (ioText[i] != u'[' || (ioText[i - 1] != u':' && ioText[i - 1] != u'.'))
				continue;
			const std::u16string inner = ioText.substr(i + 1, ioText.size() - i - 2);
			std::u16string name;
			for (size_t k = 0; k < inner.size(); ++k) {
				if (inner[k] == u']') {
					if (k + 1 >= inner.size() || inner[k + 1] != u']')
						return {}; // a lone "]"
					++k;
				}
				name += inner[k];
			}
			ioText.resize(i);
			outBracketed = true;
			return name;
		}
		return {};
	}
	size_t start = ioText.size();
	while (start > 0 && IsNameChar(ioText[start - 1]))
		--start;
	std::u16string name = ioText.substr(start);
	ioText.resize(start);
	return name;
}

// A reference at the end of ioText, taken off it; false when the text ends with none.
bool TakeTrailingReference(std::u16string& ioText, std::u16string& outName)
{
	if (!ioText.empty() && ioText.back() == u'>') {
		if (ioText.size() < 4 || ioText[ioText.size() - 2] != u'>')
			return false;
		const size_t open = ioText.rfind(u"<<", ioText.size() - 2);
		if (open == std::u16string::npos)
			return false;
		outName = ioText.substr(open + 2, ioText.size() - open - 4);
		// Drops brackets around a plain name, "<<[v]>>" giving "v". The position of the first ']'
		// tells this from "[T].[F]", which also starts and ends with brackets but has to keep
		// them.
		if (outName.size() >= 2 && outName.front() == u'[' && outName.back() == u']' && outName.find(u']') == outName.size() - 1)
			outName = outName.substr(1, outName.size() - 2);
		ioText.resize(open);
		return !outName.empty();
	}
	// The forms after ':' are taken from a copy, so a partial match such as "t.a" without its ':'
	// leaves ioText whole.
	std::u16string work = ioText;
	bool bracketed = false;
	const std::u16string name = TakeTrailingName(work, bracketed);
	if (name.empty() || work.empty())
		return false;
	if (work.back() == u':') {
		work.pop_back();
		outName = bracketed ? u"[" + name + u"]" : name;
	} else if (work.back() == u'$' && work.size() >= 2 && work[work.size() - 2] == u':') {
		work.resize(work.size() - 2);
		outName = u"$" + name;
	} else if (work.back() == u'.') {
		work.pop_back();
		bool tableBracketed = false;
		const std::u16string table = TakeTrailingName(work, tableBracketed);
		if (table.empty() || work.empty() || work.back() != u':')
			return false;
		work.pop_back();
		// As the ODBC commands name a field: "[Table]Field".
		outName = u"[" + table + u"]" + name;
	} else if (!bracketed && work.back() == u']') {
		// ":[Table]Field", as the language names a field.
		bool tableBracketed = false;
		// Here the unbracketed field name is already off: ":[T]F" has become ":[T]", and the table
		// is read the same way.
		const std::u16string table = TakeTrailingName(work, tableBracketed);
		if (!tableBracketed || table.empty() || work.empty() || work.back() != u':')
			return false;
		work.pop_back();
		outName = u"[" + table + u"]" + name;
	} else {
		return false;
	}
	ioText = work;
	return true;
}

} // namespace

namespace PassThrough {

// Cuts the text at semicolons outside '...' and [...], dropping empty statements. "SELECT 'a;b';
// ;COMMIT" gives "SELECT 'a;b'" and "COMMIT". The last statement needs no semicolon.
std::vector<VString> SplitSQLStatements(const VString& inText)
{
	const std::u16string_view text = inText.View();
	std::vector<VString> out;
	std::u16string current;
	bool open = false;
	for (size_t i = 0; i < text.size(); ++i) {
		const char16_t c = text[i];
		if (!open && (c == u';' || IsSpace(c)))
			continue;
		if (c == u';') {
			out.emplace_back(current.data(), VIndex(current.size()));
			current.clear();
			open = false;
			continue;
		}
		open = true;
		current += c;
		if (c == u'\'' || c == u'[') {
			const char16_t close = c == u'[' ? u']' : u'\'';
			for (++i; i < text.size(); ++i) {
				current += text[i];
				if (text[i] != close)
					continue;
				// A doubled closing character is part of the literal or name, so both are copied
				// and the inner scan goes on.
				if (i + 1 < text.size() && text[i + 1] == close) {
					current += text[++i];
					continue;
				}
				break;
			}
		}
	}
	if (open)
		out.emplace_back(current.data(), VIndex(current.size()));
	return out;
}

// Reads the statement from its end, since only a list that closes it counts as targets. "SELECT a,
// b FROM t INTO :x, :[T]F;" yields "x" and "[T]F" and leaves "SELECT a, b FROM t ". When the walk
// back meets anything but references, commas and INTO, the result is empty and ioStatement is
// unchanged, so the ":x" of "WHERE a = :x" remains a parameter.
std::vector<VString> ExtractIntoClause(VString& ioStatement)
{
	std::u16string statement(ioStatement.View());
	TrimEnd(statement, true);
	std::u16string work = statement;
	std::vector<VString> names;
	for (;;) {
		std::u16string name;
		if (!TakeTrailingReference(work, name))
			return {};
		// References are met right to left; inserting at the front restores the written order,
		// which pairs them with the result columns.
		names.insert(names.begin(), VString(name.data(), VIndex(name.size())));
		TrimEnd(work, false);
		// INTO counts in any letter case, but only after white space, so a longer word ending in
		// those letters does not match.
		if (work.size() >= 5 && IsSpace(work[work.size() - 5])) {
			std::u16string last = work.substr(work.size() - 4);
			for (char16_t& c : last)
				c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
			if (last == u"INTO") {
				work.resize(work.size() - 4);
				ioStatement = VString(work.data(), VIndex(work.size()));
				return names;
			}
		}
		if (work.empty() || work.back() != u',')
			return {};
		work.pop_back();
		TrimEnd(work, false);
	}
}

VError ExecutePassThroughStatement(CommandCallBlock& ioBlock, const VString& inStatement, VString& outText)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	ODBCCommands* session = ODBCCommands::Get(context, false);
	if (!session || !session->GetConnection()) {
		outText = VString("Not logged in.");
		return kSQLErrorExecution;
	}
	VString statement = inStatement;
	const std::vector<VString> names = ExtractIntoClause(statement);
	std::vector<VRefPtr<VDataSource>> targets;
	for (const VString& name : names) {
		// Targets may be variables not defined yet. One that designates nothing ends the call
		// before the statement has run.
		VRefPtr<VDataSource> target = ResolveReferenceName(context, ioBlock, name, true);
		if (!target) {
			outText = VString("Failed to extract INTO items.");
			return kSQLErrorBadTarget;
		}
		targets.push_back(target);
	}
	// A zero result is not enough: the connection's last call must not have failed either. Rows
	// are loaded only when there are targets to receive them.
	bool failed = session->ExecuteStatement(statement, targets, ioBlock) != 0 || !session->Succeeded();
	if (!failed && !names.empty())
		failed = !session->LoadRows(-1) || !session->Succeeded();
	// Reached on success and failure alike once execution was tried. An execution error leaves
	// outText as the caller passed it.
	session->CloseStatement();
	return failed ? kSQLErrorExecution : VE_OK;
}

VError ExecutePassThroughBlock(CommandCallBlock& ioBlock, VString& outText)
{
	VString text;
	GetParamString(ioBlock, 1, text);
	// Stops at the first error; the statements before it have already run and are not undone here.
	// A text without statements succeeds.
	for (const VString& statement : SplitSQLStatements(text))
		if (VError err = ExecutePassThroughStatement(ioBlock, statement, outText))
			return err;
	return VE_OK;
}

} // namespace PassThrough
