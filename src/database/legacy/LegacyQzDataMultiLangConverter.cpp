/*
 * Maps table and field numbers to character sets, for the fields that have a line in the text
 * file. AddLine puts each accepted line into fTables, under a key that names a table or one of its
 * subtables. SelectTable, EnterSubtable and LeaveSubtable all go through SetKey, which moves
 * fCurrent, and the lookups read only fCurrent. Select a table before asking for its fields.
 */
#include "database/legacy/LegacyQzDataMultiLangConverter.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VTextConverters.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace {

// Tables and fields of legacy files are numbered from 1 to 255.
bool IsLegacyNumber(sLONG inNumber) { return inNumber >= 1 && inNumber < 256; }

// The table stays in the low 16 bits, so key % 65536 gives it back: table 3 with subtable field 5
// is 5 * 65536 + 3 = 327683.
sLONG TableKey(sLONG inTable, sLONG inSubtableField) { return inSubtableField * 65536 + inTable; }

} // namespace

CharSet LegacyCharSetOfDialect(sLONG inDialect)
{
	sLONG script = inDialect > 0 ? VIntlMgr::DialectCodeToScriptCode(VIntlMgr::ResolveDialectCode(DialectCode(inDialect))) : SCRIPT_UNKNOWN;
	// The low ten bits are the primary language and 0x400 selects its first dialect: 0x0C07
	// becomes 0x0407.
	if (script == SCRIPT_UNKNOWN && inDialect > 0)
		script = VIntlMgr::DialectCodeToScriptCode(DialectCode((inDialect & 0x3FF) | 0x400));
	if (script == SCRIPT_UNKNOWN)
		script = SCRIPT_ROMAN;
	return VTextConverters::GetCharSetFromMacScript(script);
}

LegacyQzDataMultiLangConverter::LegacyQzDataMultiLangConverter(const std::string& inFolder)
{
	std::ifstream in(std::filesystem::path(inFolder) / "multilang.txt", std::ios::binary);
	if (in)
		Load(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void LegacyQzDataMultiLangConverter::Load(const std::string& inBytes)
{
	VString text;
	if (!text.FromBlock(inBytes.data(), VSize(inBytes.size()), VTC_MacOSAnsi_Stored))
		return;
	text.ConvertCarriageReturns(VString(UniChar('\r')));
	VectorOfVString lines;
	text.GetSubStrings(UniChar('\r'), lines, false, true);
	for (const VString& line : lines)
		AddLine(line);
	// The lines may have created the current key's entry, so it is looked up again; otherwise
	// fCurrent could stay null.
	SetKey(fKey);
}

void LegacyQzDataMultiLangConverter::AddLine(const VString& inLine)
{
	VectorOfVString parts;
	inLine.GetSubStrings(UniChar(';'), parts, true, true);
	if (parts.size() != 3 && parts.size() != 4)
		return;
	std::vector<sLONG> numbers;
	for (const VString& part : parts)
		numbers.push_back(part.GetLong());
	const sLONG table = numbers[0];
	const sLONG field = numbers[1];
	const sLONG subfield = parts.size() == 4 ? numbers[2] : 0;
	if (!IsLegacyNumber(table) || !IsLegacyNumber(field) || (parts.size() == 4 && !IsLegacyNumber(subfield)))
		return;
	const CharSet charSet = LegacyCharSetOfDialect(numbers.back());
	if (charSet == VTC_UNKNOWN)
		return;
	// "3;5;2;1033" goes under key 327683 as entry 2, "3;5;1033" under key 3 as entry 5.
	FieldSets& fields = parts.size() == 4 ? fTables[TableKey(table, field)] : fTables[table];
	if (fields.emplace(parts.size() == 4 ? subfield : field, charSet).second)
		++fEntries;
}

void LegacyQzDataMultiLangConverter::SetKey(sLONG inKey)
{
	fKey = inKey;
	auto found = fTables.find(inKey);
	// Later insertions into a std::map don't move its elements, so this pointer stays valid while
	// lines are added.
	fCurrent = found == fTables.end() ? nullptr : &found->second;
}

void LegacyQzDataMultiLangConverter::SelectTable(sLONG inTable)
{
	SetKey(inTable);
}

sLONG LegacyQzDataMultiLangConverter::EnterSubtable(sLONG inField)
{
	const sLONG previous = fKey;
	// The remainder drops any subtable part of the key, leaving the table number.
	SetKey(TableKey(fKey % 65536, inField));
	return previous;
}

void LegacyQzDataMultiLangConverter::LeaveSubtable(sLONG inPreviousKey)
{
	SetKey(inPreviousKey);
}

CharSet LegacyQzDataMultiLangConverter::GetConverter(sLONG inField) const
{
	if (fCurrent)
		if (auto found = fCurrent->find(inField); found != fCurrent->end())
			return found->second;
	return VTC_MacOSAnsi;
}

bool LegacyQzDataMultiLangConverter::IsListed(sLONG inField) const
{
	return fCurrent && fCurrent->count(inField) != 0;
}
