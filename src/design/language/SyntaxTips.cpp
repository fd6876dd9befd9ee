/*
 * Builds the method editor's completion list from the catalogue, the code database and the
 * constants. GetWordBeforeCursor cuts a word out of a line; GetTipsForLine takes a word with its
 * line and answers either the choices of the argument at the cursor or the pattern search of
 * GetTips. GetTips lets its sources append to one array in a fixed order, and passes over the
 * later ones once three tips are there and the all flag is off. Both ways end in
 * SortAndRemoveDuplicateTips, after which a lone table tip may lose its opening bracket.
 */
#include "design/language/SyntaxTips.h"

#include "design/language/ArgumentSyntax.h"
#include "design/language/CatalogueQueries.h"
#include "language/objects/VQzConstantsManager.h"
#include "language/parser/ICodeDatabase.h"
#include "language/registry/LanguageCatalog.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

constexpr size_t kEnoughTips = 3;
constexpr VIndex kLongestPattern = 255;
constexpr UniChar kNoBreakSpace = 0xA0;
constexpr int16_t kPluginWithHiddenCommands = 12000;

// Collects the tips of one source: at most three without the all flag.
class VTipSource {
public:
	VTipSource(CTipInfoArray& ioTips, bool inAll)
		: fTips(ioTips)
		, fAll(inAll)
	{}
	// False once the source has given enough.
	bool Add(int16_t inKind, const VString& inText)
	{
		fTips.emplace_back(inKind, inText);
		// The tip is stored before the count is tested: calls one and two answer true, the third
		// stores its tip too and answers false, so the caller can stop at once without losing it.
		return fAll || ++fCount < kEnoughTips;
	}

private:
	CTipInfoArray& fTips;
	bool fAll;
	// Counts this source's own tips, not the array's, which may already hold those of earlier
	// sources; it stays 0 with the all flag.
	size_t fCount = 0;
};

VString TableName(const ICodeDatabase& inDatabase, int16_t inTable)
{
	VString reference;
	inDatabase.GetTableReferenceText(inTable, reference);
	// A main table's reference is its name in brackets; a subtable's is a field's.
	if (reference.GetLength() < 2 || reference[0] != '[' || reference[reference.GetLength() - 1] != ']')
		return VString();
	// "[Invoices]" has 10 characters, so 8 are taken from position 1. An empty answer makes
	// AddTableAndFieldTips skip the table, which keeps subtables out of the list.
	return VString(reference.View().substr(1, size_t(reference.GetLength() - 2)));
}

void AddFieldTips(const ICodeDatabase& inDatabase, int16_t inTable, const VString& inPattern, const VString& inPrefix, bool inAll, CTipInfoArray& ioTips)
{
	if (inTable <= 0 || !inDatabase.TableExists(inTable) || inPattern.GetLength() >= kLongestPattern)
		return;
	const VLikePattern pattern(inPattern);
	VTipSource source(ioTips, inAll);
	const int16_t fields = inDatabase.GetFieldCount(inTable);
	for (int16_t field = 1; field <= fields; ++field) {
		if (!inDatabase.FieldExists(inTable, field))
			continue;
		VString name;
		inDatabase.GetFieldName(inTable, field, name);
		if (pattern.Matches(name)) {
			VString text = inPrefix;
			text.AppendString(name);
			if (!source.Add(kTipField, text))
				return;
		}
	}
}

void AddTableAndFieldTips(const ICodeDatabase& inDatabase, const VString& inWord, int16_t inDefaultTable, bool inAll, CTipInfoArray& ioTips)
{
	VString tablePattern = inWord;
	VString fieldPattern = inWord;
	bool bracketed = inWord.GetLength() > 0 && inWord[0] == '[';
	VIndex close = -1;
	if (bracketed) {
		const std::u16string_view word = inWord.View();
		const size_t found = word.find(u']');
		// Without a closing bracket the rest of the word is the table pattern: for "[Inv" close is
		// 4, substr(1, 3) gives "Inv" and the field pattern is empty.
		close = found == std::u16string_view::npos ? inWord.GetLength() : VIndex(found);
		tablePattern = VString(word.substr(1, size_t(close - 1)));
		fieldPattern = close + 1 < inWord.GetLength() ? VString(word.substr(size_t(close + 1))) : VString();
	}
	// A bracketed word starts with no table, so "[Inv@]" gives tables only and AddFieldTips
	// returns at once for 0. A word without a bracket is also tried on the default table's fields,
	// without a prefix.
	int16_t fieldTable = bracketed ? 0 : inDefaultTable;
	VString prefix;
	const VLikePattern pattern(tablePattern);
	VTipSource tables(ioTips, inAll);
	const int16_t count = inDatabase.CountTables();
	for (int16_t table = 1; table <= count; ++table) {
		if (!inDatabase.TableExists(table))
			continue;
		const VString name = TableName(inDatabase, table);
		if (name.IsEmpty() || !pattern.Matches(name))
			continue;
		if (bracketed && !fieldPattern.IsEmpty()) {
			// A later match replaces the table and the prefix, so of several matching tables the
			// last one's fields are proposed.
			fieldTable = table;
			prefix = VString("[");
			prefix.AppendString(name);
			prefix.AppendString(VString("]"));
		} else if (!tables.Add(kTipTable, VString("[") + name + VString("]"))) {
			// Leaves the loop, not the function: after three table tips a word without a bracket
			// still gets its field tips.
			break;
		}
	}
	AddFieldTips(inDatabase, fieldTable, fieldPattern, prefix, inAll, ioTips);
}

void AddNames(int16_t inKind, const std::vector<VString>& inNames, CTipInfoArray& ioTips)
{
	for (const VString& name : inNames)
		ioTips.emplace_back(inKind, name);
}

void AddConstantTips(const VString& inWord, bool inAll, CTipInfoArray& ioTips)
{
	const VQzConstantsManager* constants = GetConstantsManager();
	if (!constants)
		return;
	VString prefix = inWord;
	if (prefix.GetLength() > 0 && prefix[prefix.GetLength() - 1] == '@')
		prefix.Truncate(prefix.GetLength() - 1);
	std::vector<VString> names;
	constants->CompleteConstantNames(prefix, names, true);
	VTipSource source(ioTips, inAll);
	for (const VString& name : names)
		if (!source.Add(kTipConstant, name))
			return;
}

void AddMethodTips(const ICodeDatabase& inDatabase, const VString& inWord, bool inAll, CTipInfoArray& ioTips)
{
	std::vector<VString> names;
	inDatabase.GetVisibleMethodNames(names);
	const VLikePattern pattern(inWord);
	VTipSource source(ioTips, inAll);
	for (const VString& name : names)
		if (pattern.Matches(name) && !source.Add(kTipMethod, name))
			return;
}

// The obsolete "KV O" and "KV R" commands of plug-in 12000 are not proposed.
bool IsHiddenPluginCommand(int16_t inPlugin, const VString& inName)
{
	if (inPlugin != kPluginWithHiddenCommands || inName.GetLength() < 4)
		return false;
	const VString start(inName.View().substr(0, 4));
	return start.EqualToString(VString("KV O")) || start.EqualToString(VString("KV R"));
}

void AddPluginCommandTips(const ICodeDatabase& inDatabase, const VString& inWord, bool inAll, CTipInfoArray& ioTips)
{
	if (!inWord.IsEmpty() && (inWord[0] == '%' || inWord[0] == '_'))
		return;
	std::vector<std::pair<int16_t, VString>> commands;
	inDatabase.GetPluginCommandNames(commands);
	const VLikePattern pattern(inWord);
	VTipSource source(ioTips, inAll);
	// Add stands last in the condition because it stores the tip: a hidden or non-matching name
	// has to end the test before it.
	for (const auto& [plugin, name] : commands)
		if (!IsHiddenPluginCommand(plugin, name) && pattern.Matches(name) && !source.Add(kTipPluginCommand, name))
			return;
}

// Looks at the tips of all sources together: two tables and one field make 3, and the later
// sources are skipped.
bool Enough(const CTipInfoArray& inTips, bool inAll) { return !inAll && inTips.size() > 2; }

// Trailing returns, spaces and no-break spaces, then leading characters below 33 and no-break
// spaces.
VString TrimTipText(const VString& inText)
{
	std::u16string_view text = inText.View();
	while (!text.empty() && (text.back() == u'\r' || text.back() == u' ' || text.back() == kNoBreakSpace))
		text.remove_suffix(1);
	while (!text.empty() && (text.front() < 33 || text.front() == kNoBreakSpace))
		text.remove_prefix(1);
	return VString(text);
}

bool IsNameCharacter(UniChar inCharacter)
{
	return (inCharacter >= 'a' && inCharacter <= 'z') || (inCharacter >= 'A' && inCharacter <= 'Z') || (inCharacter >= '0' && inCharacter <= '9') || inCharacter == '_'
		|| inCharacter == '$' || inCharacter == '@' || inCharacter >= 0x80;
}

} // namespace

void SortAndRemoveDuplicateTips(CTipInfoArray& ioTips)
{
	// The stable sort leaves tips of equal text in the order the sources gave them, so the
	// earliest source's tip is kept. std::unique compares neighbours only and depends on this
	// sort.
	std::stable_sort(ioTips.begin(), ioTips.end(), [](const CTipInfo& inA, const CTipInfo& inB) { return inA.GetInsertText().CompareToString(inB.GetInsertText(), true) == CR_SMALLER; });
	ioTips.erase(std::unique(ioTips.begin(), ioTips.end(), [](const CTipInfo& inA, const CTipInfo& inB) { return inA.GetInsertText() == inB.GetInsertText(); }), ioTips.end());
}

CTipInfoArray GetTips(const VLegacyLanguage& inCatalog, const ICodeDatabase* inDatabase, const VString& inWord, int16_t inDefaultTable, bool inSQLBlock, bool inAll)
{
	CTipInfoArray tips;
	const bool shortWord = inWord.GetLength() <= kLongestPattern;
	if (inSQLBlock) {
		if (shortWord)
			AddNames(kTipCommand, FindCommandNamesLike(inCatalog, inWord, true, inAll), tips);
	} else {
		// Without a database, commands, keywords and constants are still searched. The order of
		// the sources decides which names survive the limit, so moving one changes the answers
		// when the all flag is off.
		if (inDatabase)
			AddTableAndFieldTips(*inDatabase, inWord, inDefaultTable, inAll, tips);
		if (shortWord && !Enough(tips, inAll))
			AddNames(kTipCommand, FindCommandNamesLike(inCatalog, inWord, false, inAll), tips);
		if (inDatabase && !Enough(tips, inAll))
			AddMethodTips(*inDatabase, inWord, inAll, tips);
		if (inDatabase && !Enough(tips, inAll))
			AddPluginCommandTips(*inDatabase, inWord, inAll, tips);
		if (!Enough(tips, inAll))
			AddNames(kTipKeyword, FindKeywordsLike(inCatalog, inWord, inAll), tips);
		if (!Enough(tips, inAll))
			AddConstantTips(inWord, inAll, tips);
	}
	SortAndRemoveDuplicateTips(tips);
	// A single table for a word typed without its bracket: the bracket is typed already.
	if (tips.size() == 1 && !inWord.IsEmpty() && inWord[0] != '[' && tips[0].GetKind() == kTipTable)
		tips[0].SetInsertText(VString(tips[0].GetInsertText().View().substr(1)));
	return tips;
}

namespace {

bool CountsAsName(const VString& inWord)
{
	if (inWord.IsEmpty())
		return false;
	const UniChar first = inWord[0];
	return (first < 128 && std::isalnum(int(first))) || first == '[' || first == '$';
}

// The choices of the argument at the cursor as tips; those a name typed does not begin.
CTipInfoArray MakeChoiceTips(const VString& inChoices, const VString& inWord)
{
	const std::u16string_view choices = inChoices.View();
	VString prefix = inWord;
	// With the choices "[Clients]|[Invoices]" the word "In" becomes "[In" and then "[In@", which
	// matches "[Invoices]"; without the added bracket it would match neither.
	if (choices.starts_with(u"[") && !inWord.View().starts_with(u"[")) {
		prefix = VString("[");
		prefix.AppendString(inWord);
	}
	prefix.AppendString(VString("@"));
	const VLikePattern pattern(prefix);
	const bool filter = CountsAsName(inWord);
	CTipInfoArray tips;
	// For "A||B" the pieces start at 0, 2 and 3 and the empty middle one is skipped. The last
	// piece ends at the size, 4, so start becomes 5 and the loop ends.
	for (size_t start = 0; start <= choices.size();) {
		size_t end = choices.find(u'|', start);
		if (end == std::u16string_view::npos)
			end = choices.size();
		const VString choice(choices.substr(start, end - start));
		if (!choice.IsEmpty() && (!filter || pattern.Matches(choice)))
			tips.emplace_back(choice.View().starts_with(u"[") ? kTipTable : kTipConstant, choice);
		start = end + 1;
	}
	SortAndRemoveDuplicateTips(tips);
	if (tips.size() == 1 && filter && prefix.View().starts_with(u"[") && !inWord.View().starts_with(u"["))
		tips[0].SetInsertText(VString(tips[0].GetInsertText().View().substr(1)));
	return tips;
}

} // namespace

CTipInfoArray GetTipsForLine(const VLegacyLanguage& inCatalog, const ICodeDatabase* inDatabase, const VString& inWord, const VString& inLine,
	int16_t inDefaultTable, bool& outValueExpected, bool inSQLBlock, bool inAll)
{
	outValueExpected = false;
	const ICodeDatabase* database = inDatabase ? inDatabase : GetHostCodeDatabase();
	// A word with a bracket and more, such as "[In", goes straight to the pattern search; a lone
	// "[" can still get the argument's choices.
	if (inLine.GetLength() > 2 && (!inWord.View().starts_with(u"[") || inWord.GetLength() < 2)) {
		const VSyntaxAtCursor syntax = GetSyntaxAtCursor(inCatalog, inLine, inDefaultTable, database);
		outValueExpected = syntax.fValueExpected;
		if (syntax.fValueExpected && !syntax.fText.IsEmpty())
			return MakeChoiceTips(syntax.fText, inWord);
	}
	if (inWord.IsEmpty())
		return {};
	VString word = inWord;
	if (word[word.GetLength() - 1] != '@')
		word.AppendString(VString("@"));
	const std::u16string_view view = word.View();
	// "[Inv" is "[Inv@" by now and becomes "[Inv@]". The "@" has to be added before the bracket,
	// or it would fall into the field pattern.
	if (view.find(u'[') != std::u16string_view::npos && view.find(u']') == std::u16string_view::npos)
		word.AppendString(VString("]"));
	word = TrimTipText(word);
	const std::u16string_view trimmed = word.View();
	// The length includes the appended "@": "a" is "a@" and passes, while a single space becomes "
	// @", is trimmed to "@" and gives no tips.
	if (trimmed.size() < 2 || trimmed.front() == u'`' || trimmed.starts_with(u"//") || trimmed.front() == u'"')
		return {};
	return GetTips(inCatalog, database, word, inDefaultTable, inSQLBlock, inAll);
}

VString GetWordBeforeCursor(const VString& inLine, sLONG inColumn)
{
	const std::u16string_view line = inLine.View();
	// The sign is tested before the cast: -1 as a size_t would be huge and end up at the line's
	// end instead of 0.
	const size_t cursor = inColumn < 0 ? 0 : std::min(size_t(inColumn), line.size());
	const std::u16string_view before = line.substr(0, cursor);
	// From a comment's or a text's opening on, the rest is the word.
	const size_t opening = std::min({ before.find(u"//"), before.find(u'`'), before.find(u'"') });
	// A search without a result gives npos, the largest size_t, so the minimum is npos only when
	// none of the three openings occurs.
	if (opening != std::u16string_view::npos)
		return VString(before.substr(opening));
	// A table's name in brackets may hold spaces: an unclosed bracket starts the word.
	const size_t bracket = before.rfind(u'[');
	if (bracket != std::u16string_view::npos && before.find(u']', bracket) == std::u16string_view::npos)
		return VString(before.substr(bracket));
	// In "QUERY([Invoices]Da" the scan stops behind the "]"; start then moves back to the "[" and
	// the word is "[Invoices]Da".
	size_t start = cursor;
	while (start > 0 && IsNameCharacter(before[start - 1]))
		--start;
	// A field after its table: the table's brackets too.
	if (start > 0 && before[start - 1] == u']' && bracket != std::u16string_view::npos)
		start = bracket;
	return VString(before.substr(start));
}
