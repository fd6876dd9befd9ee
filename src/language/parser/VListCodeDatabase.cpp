/*
 * Answers the parser's questions about tables, fields, methods and plug-in commands from lists
 * held in memory. LoadNamesFile turns each line it knows into a call of one of the Add methods,
 * and the query methods only read what those calls stored. A subtable's storage is an ordinary
 * entry in the table map that also records its parent table and field, and reference texts are
 * built by following that link upward. Names are compared in folded form throughout. The file also
 * keeps the process-wide code database, which falls back on the open structure while none is
 * installed.
 */
#include "language/parser/VListCodeDatabase.h"

#include "language/parser/VDatabaseCodeNames.h"
#include "language/parser/VListLanguageCatalog.h"

#include <fstream>
#include <sstream>

namespace {

// A plain pointer that is never deleted here: whoever installs a database keeps it alive until it
// is replaced or reset to null.
ICodeDatabase* sHostDatabase = nullptr;

// Folds both sides at each call, so names that differ only in letter case match.
bool SameName(const ulmo::VString& inA, const ulmo::VString& inB)
{
	return FoldNameForLookup(inA) == FoldNameForLookup(inB);
}

ulmo::VString RestOfLine(std::istringstream& ioIn)
{
	// std::ws drops the blanks between the last word read and the name, while blanks inside the
	// name stay: after "table 3", the rest "  Order Lines" gives "Order Lines".
	std::string rest;
	std::getline(ioIn >> std::ws, rest);
	return ulmo::VString(std::string_view(rest));
}

} // namespace

// Can still return null, as the structure's names are null when no database is open.
ICodeDatabase* GetHostCodeDatabase()
{
	return sHostDatabase ? sHostDatabase : GetStructureCodeDatabase();
}

// Passing null goes back to the structure's names.
void SetHostCodeDatabase(ICodeDatabase* inDatabase)
{
	sHostDatabase = inDatabase;
}

// Adds to what is already held, as nothing is emptied first. Fails only when the file can't be
// opened; lines with an unknown first word are skipped.
bool VListCodeDatabase::LoadNamesFile(const std::filesystem::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	if (!in)
		return false;
	std::string line;
	while (std::getline(in, line)) {
		// The file is opened in binary mode, so a CR LF line end may leave its CR here, where it
		// would become part of the name.
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		std::istringstream words(line);
		std::string what;
		words >> what;
		if (what == "table") {
			int t = 0;
			words >> t;
			AddTable(int16_t(t), RestOfLine(words));
		} else if (what == "field" || what == "subtable") {
			int t = 0, f = 0, s = 0;
			words >> t >> f;
			if (what == "subtable")
				words >> s;
			AddField(int16_t(t), int16_t(f), RestOfLine(words), int16_t(s));
		} else if (what == "method") {
			bool visible = true, flagged = false;
			// Options are read one word ahead, so the place after the last accepted option is
			// remembered. With "method hidden Check Stock", "Check" is read and refused, and the
			// stream goes back to just after "hidden" so that the name comes out whole.
			std::streampos mark = words.tellg();
			std::string option;
			while (words >> option && (option == "hidden" || option == "flagged")) {
				(option == "hidden" ? visible : flagged) = option == "flagged";
				mark = words.tellg();
			}
			// Reading a one-word name as a possible option reaches the end of the line and sets
			// the stream's end state, which must be cleared before the name can be read again.
			words.clear();
			words.seekg(mark);
			AddMethod(RestOfLine(words), visible, flagged);
		} else if (what == "plugin") {
			int p = 0, c = 0;
			words >> p >> c;
			AddPluginCommand(int16_t(p), int16_t(c), RestOfLine(words));
		} else if (what == "dotsyntax") {
			std::string on;
			words >> on;
			// Any word but "on" turns dot syntax off; with several such lines the last one counts.
			fDotSyntax = on == "on";
		}
	}
	return true;
}

// Keeps the fields and the parent link of an entry that already exists, so a table line may come
// after its field lines.
void VListCodeDatabase::AddTable(int16_t inTable, const ulmo::VString& inName)
{
	fTables[inTable].fName = inName;
}

void VListCodeDatabase::AddField(int16_t inTable, int16_t inField, const ulmo::VString& inName, int16_t inSubtable)
{
	Field& f = fTables[inTable].fFields[inField];
	f.fName = inName;
	f.fSubtable = inSubtable;
	// The storage table is made or completed along with the field that leads to it. "subtable 1 3
	// 7 Lines" gives field 3 of table 1 the subtable 7, and table 7 the name "Lines", parent 1 and
	// parent field 3.
	if (inSubtable) {
		Table& sub = fTables[inSubtable];
		sub.fName = inName;
		sub.fParent = inTable;
		sub.fParentField = inField;
	}
}

void VListCodeDatabase::AddMethod(const ulmo::VString& inName, bool inVisible, bool inFlagged)
{
	// The first of two names that fold alike answers, as a walk in order would: a later one
	// is not kept.
	if (fMethodIndex.emplace(FoldNameForLookup(inName), fMethods.size()).second)
		fMethods.push_back({ inName, inVisible, inFlagged });
}

void VListCodeDatabase::AddPluginCommand(int16_t inPlugin, int16_t inCommand, const ulmo::VString& inName)
{
	fPluginCommands.push_back({ inPlugin, inCommand, inName });
}

const VListCodeDatabase::Table* VListCodeDatabase::GetTable(int16_t inTable) const
{
	auto it = fTables.find(inTable);
	return it == fTables.end() ? nullptr : &it->second;
}

// Gives the highest main table number, not how many there are: tables 1, 2 and 5 give 5. Callers
// that go through the numbers must ask TableExists about the gaps, which also says yes to subtable
// storages.
int16_t VListCodeDatabase::CountTables() const
{
	int16_t count = 0;
	for (const auto& [number, table] : fTables)
		if (table.fParent == 0 && number > count)
			count = number;
	return count;
}

bool VListCodeDatabase::TableExists(int16_t inTable) const
{
	return GetTable(inTable) != nullptr;
}

// Walks in rising number order, so the lowest number wins among equal names. Storages are left
// out, since code reaches them through their field.
int16_t VListCodeDatabase::FindTableNumberByName(const ulmo::VString& inName) const
{
	for (const auto& [number, table] : fTables)
		if (table.fParent == 0 && SameName(table.fName, inName))
			return number;
	return 0;
}

void VListCodeDatabase::GetTableReferenceText(int16_t inTable, ulmo::VString& outText) const
{
	outText.Clear();
	const Table* table = GetTable(inTable);
	if (!table)
		return;
	// A storage has no bracketed name of its own; its text is that of the field it hangs from. For
	// table 7 hanging from field 3 "Lines" of table 1 "Invoice", the result is "[Invoice]Lines".
	// The two text methods call each other up the parent links until a main table ends the chain.
	if (table->fParent) {
		GetFieldReferenceText(table->fParent, table->fParentField, outText);
		return;
	}
	outText = "[";
	outText += table->fName;
	outText += "]";
}

void VListCodeDatabase::GetFieldReferenceText(int16_t inTable, int16_t inField, ulmo::VString& outText) const
{
	GetTableReferenceText(inTable, outText);
	const Table* table = GetTable(inTable);
	if (!table || inField == 0)
		return;
	// The apostrophe sets a subfield apart from its subtable: field 2 "Qty" of that storage reads
	// "[Invoice]Lines'Qty".
	if (table->fParent)
		outText += "'";
	// A separate string is needed because GetFieldName clears its output, which would lose the
	// table part already in outText.
	ulmo::VString name;
	GetFieldName(inTable, inField, name);
	outText += name;
}

// The highest field number, taken from the last key of the ordered map: fields 1 and 4 give 4, so
// FieldExists must still be asked for 2 and 3.
int16_t VListCodeDatabase::GetFieldCount(int16_t inTable) const
{
	const Table* table = GetTable(inTable);
	return table && !table->fFields.empty() ? table->fFields.rbegin()->first : 0;
}

bool VListCodeDatabase::FieldExists(int16_t inTable, int16_t inField) const
{
	const Table* table = GetTable(inTable);
	return table && table->fFields.count(inField) != 0;
}

int16_t VListCodeDatabase::FindFieldNumberByName(int16_t inTable, const ulmo::VString& inName) const
{
	const Table* table = GetTable(inTable);
	if (!table)
		return 0;
	// From the last field, as the structure does.
	for (auto it = table->fFields.rbegin(); it != table->fFields.rend(); ++it)
		if (SameName(it->second.fName, inName))
			return it->first;
	return 0;
}

void VListCodeDatabase::GetFieldName(int16_t inTable, int16_t inField, ulmo::VString& outName) const
{
	outName.Clear();
	const Table* table = GetTable(inTable);
	if (!table)
		return;
	auto it = table->fFields.find(inField);
	if (it != table->fFields.end())
		outName = it->second.fName;
}

int16_t VListCodeDatabase::GetSubtableOfField(int16_t inTable, int16_t inField) const
{
	const Table* table = GetTable(inTable);
	if (!table)
		return 0;
	auto it = table->fFields.find(inField);
	return it == table->fFields.end() ? 0 : it->second.fSubtable;
}

// Hidden methods are found too, with outVisible false. The outputs are left untouched when the
// name is unknown.
bool VListCodeDatabase::FindMethodByName(const ulmo::VString& inName, ulmo::VString& outStoredName, bool& outVisible, bool& outFlagged) const
{
	auto found = fMethodIndex.find(FoldNameForLookup(inName));
	if (found == fMethodIndex.end())
		return false;
	const Method& m = fMethods[found->second];
	outStoredName = m.fName;
	outVisible = m.fVisible;
	outFlagged = m.fFlagged;
	return true;
}

// Appends in the order the methods were added, without emptying the list first.
void VListCodeDatabase::GetVisibleMethodNames(std::vector<ulmo::VString>& outNames) const
{
	for (const Method& m : fMethods)
		if (m.fVisible)
			outNames.push_back(m.fName);
}

void VListCodeDatabase::GetPluginCommandNames(std::vector<std::pair<int16_t, ulmo::VString>>& outCommands) const
{
	for (const PluginCommand& c : fPluginCommands)
		outCommands.emplace_back(c.fPlugin, c.fName);
}

// Equal names are all kept in the list, and the one added first answers.
bool VListCodeDatabase::FindPluginCommandByName(const ulmo::VString& inName, int16_t& outPlugin, int16_t& outCommand) const
{
	for (const PluginCommand& c : fPluginCommands)
		if (SameName(c.fName, inName)) {
			outPlugin = c.fPlugin;
			outCommand = c.fCommand;
			return true;
		}
	return false;
}

bool VListCodeDatabase::GetPluginCommandName(int16_t inPlugin, int16_t inCommand, ulmo::VString& outName) const
{
	for (const PluginCommand& c : fPluginCommands)
		if (c.fPlugin == inPlugin && c.fCommand == inCommand) {
			outName = c.fName;
			return true;
		}
	return false;
}
