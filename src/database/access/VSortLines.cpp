/*
 * Edits and reads a list of sort keys held by value in a vector. The Add methods turn their input
 * into a SortLine and hand it to Insert, which checks the position and puts the line in; a formula
 * that is just one field reference becomes a field line on the way. A line's kind is told by
 * fFormula alone, so code that changes a line must keep that handle, the table and the field in
 * step. Insert, Remove, Clear, SetLastDirection and assignment set fFlag back to 0.
 */
#include "database/access/VSortLines.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzFormulaBuilder.h"
#include "values/LanguageValueHooks.h"
#include "platform/emulation/MacMemory.h"

using namespace ulmo;

namespace {

// Language field types a line cannot sort by.
bool IsUnsortableType(uBYTE inType)
{
	return inType == 3 || inType == 10 || inType == 7 || inType == 30;
}

// A copy of a handle; null when memory is short.
MemHandle CopyFormula(MemHandle inFormula)
{
	if (!inFormula)
		return nullptr;
	// HandToHand overwrites the handle it is given with that of the copy, so it works on a local
	// and the caller's handle stays as it was.
	MemHandle copy = inFormula;
	return HandToHand(&copy) == 0 ? copy : nullptr;
}

// The table and field of a formula that is one field reference and nothing else.
bool IsSingleFieldFormula(MemHandle inFormula, VDBQzTableProxy** outTable, sWORD* outField)
{
	TokenRecord token;
	int16_t offset = 0;
	// One read must use up the whole formula: a field reference followed by anything else leaves
	// the offset short of the total length, and the formula is then kept as a formula.
	if (ReadNextToken(inFormula, token, offset) != 0 || token.Kind() != TokenFieldRef || offset != GetTokensLength(inFormula))
		return false;
	sWORD field = token.Get<int16_t>(2);
	VDBQzTableProxy* table = GetTableProxy(token.Get<int16_t>(4));
	// A table number that finds no table also leaves it a formula; the outputs are written only on
	// success.
	if (!table || field == 0)
		return false;
	*outTable = table;
	*outField = field;
	return true;
}

} // namespace

// Each line owns its handle, so a copy needs its own, or both destructors would dispose of the
// same one. Lines have no move operations, so the vector also copies handles when it grows.
VSortLines::SortLine::SortLine(const SortLine& inOther)
	: fDatabaseName(inOther.fDatabaseName)
	, fFormula(CopyFormula(inOther.fFormula))
	, fTable(inOther.fTable)
	, fTitle(inOther.fTitle)
	, fField(inOther.fField)
	, fDirection(inOther.fDirection)
{
}

VSortLines::SortLine& VSortLines::SortLine::operator=(const SortLine& inOther)
{
	// Assigning a line to itself would put a copy in place of its handle and lose the old one.
	if (this == &inOther)
		return *this;
	if (fFormula != inOther.fFormula)
		DisposeHandleAndClear(&fFormula);
	fDatabaseName = inOther.fDatabaseName;
	fFormula = CopyFormula(inOther.fFormula);
	fTable = inOther.fTable;
	fTitle = inOther.fTitle;
	fField = inOther.fField;
	fDirection = inOther.fDirection;
	return *this;
}

VSortLines::SortLine::~SortLine()
{
	DisposeHandleAndClear(&fFormula);
}

VSortLines::VSortLines(const VSortLines& inOther)
	: fLines(inOther.fLines)
{
}

VSortLines& VSortLines::operator=(const VSortLines& inOther)
{
	if (this != &inOther)
		fLines = inOther.fLines;
	// The flag is not taken from the other list.
	fFlag = 0;
	return *this;
}

bool VSortLines::Insert(const SortLine& inLine, sLONG inPosition)
{
	try {
		// With three lines, position 2 inserts at index 1 and the old second line becomes the
		// third; positions 0 and 4 both append.
		if (InRange(inPosition))
			fLines.insert(fLines.begin() + (inPosition - 1), inLine);
		else
			fLines.push_back(inLine);
	} catch (const std::bad_alloc&) {
		return false;
	}
	fFlag = 0;
	return true;
}

bool VSortLines::AddField(VDBQzTableProxy* inTable, sWORD inField, uBYTE inDirection, sLONG inPosition)
{
	return AddFieldWithTitle(inTable, inField, inDirection, VString(), inPosition);
}

bool VSortLines::AddFieldWithTitle(VDBQzTableProxy* inTable, sWORD inField, uBYTE inDirection, const VString& inTitle, sLONG inPosition)
{
	if (!inTable || inField == 0)
		return false;
	sWORD length = 0;
	if (IsUnsortableType(GetFieldTypeAndLength(inTable, inField, &length, false)))
		return false;
	SortLine line;
	line.fTable = inTable;
	line.fField = inField;
	line.fDirection = inDirection;
	line.fTitle = inTitle;
	return Insert(line, inPosition);
}

bool VSortLines::AddFormula(VQzDatabase* inDatabase, MemHandle inFormula, uBYTE inDirection, sLONG inPosition)
{
	if (!inFormula)
		return false;
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	bool added = false;
	if (IsSingleFieldFormula(inFormula, &table, &field)) {
		// AddField's checks apply here too: a reference to a field of an unsortable type is
		// refused, not stored as a formula.
		added = AddField(table, field, inDirection, inPosition);
	} else if (GetTokensLength(inFormula) != 0) {
		SortLine line;
		GetLanguageMethodDatabases().GetDatabaseName(inDatabase, line.fDatabaseName);
		line.fFormula = CopyFormula(inFormula);
		line.fDirection = inDirection;
		// Insert stores a second copy; this one is disposed of with the local line.
		added = line.fFormula && Insert(line, inPosition);
	}
	DisposeHandleAndClear(&inFormula);
	return added;
}

bool VSortLines::SetFormula(sLONG inPosition, VQzDatabase* inDatabase, MemHandle inFormula)
{
	if (!inFormula)
		return false;
	bool changed = false;
	if (InRange(inPosition) && GetTokensLength(inFormula) != 0) {
		// The line changes in place: its direction and title stay.
		SortLine& line = fLines[size_t(inPosition - 1)];
		VDBQzTableProxy* table = nullptr;
		sWORD field = 0;
		if (IsSingleFieldFormula(inFormula, &table, &field)) {
			// Once fFormula is cleared the line counts as a field line, and the database name no
			// longer applies.
			DisposeHandleAndClear(&line.fFormula);
			line.fDatabaseName.Clear();
			line.fTable = table;
			line.fField = field;
		} else {
			// The caller may hand back the very handle the line holds, since GetLine gives it out;
			// disposing of it here would leave the line with a dead one.
			if (line.fFormula != inFormula)
				DisposeHandleAndClear(&line.fFormula);
			line.fFormula = inFormula;
			inFormula = nullptr; // the line keeps it
			line.fTable = nullptr;
			line.fField = 0;
			GetLanguageMethodDatabases().GetDatabaseName(inDatabase, line.fDatabaseName);
		}
		changed = true;
	}
	// Null by now if the line kept the handle; otherwise it is disposed of here, also when the
	// position was out of range.
	DisposeHandleAndClear(&inFormula);
	return changed;
}

void VSortLines::Remove(sLONG inPosition)
{
	if (InRange(inPosition))
		fLines.erase(fLines.begin() + (inPosition - 1));
	fFlag = 0;
}

void VSortLines::Clear()
{
	fLines.clear();
	fFlag = 0;
}

bool VSortLines::GetLine(sLONG inPosition, VDBQzTableProxy** outTable, sWORD* outField, MemHandle* outFormula, uBYTE* outDirection, VString* outDatabaseName, VString* outTitle) const
{
	*outTable = nullptr;
	*outField = 0;
	*outFormula = nullptr;
	*outDirection = 0;
	outDatabaseName->Clear();
	if (outTitle)
		outTitle->Clear();
	// Still true out of range: a missing line shows by its null table and null formula.
	if (!InRange(inPosition))
		return true;
	const SortLine& line = fLines[size_t(inPosition - 1)];
	*outDirection = line.fDirection;
	if (line.IsFormula()) {
		*outFormula = line.fFormula;
		*outDatabaseName = line.fDatabaseName;
	} else {
		*outTable = line.fTable;
		*outField = line.fField;
		if (outTitle)
			*outTitle = line.fTitle;
	}
	return true;
}

bool VSortLines::GetFormula(sLONG inPosition, VQzDatabase** outDatabase, MemHandle* outFormula) const
{
	*outDatabase = nullptr;
	*outFormula = nullptr;
	if (!InRange(inPosition))
		return false;
	const SortLine& line = fLines[size_t(inPosition - 1)];
	// The line keeps its database by name, so the database is looked up again among the open ones.
	if (line.IsFormula()) {
		*outFormula = CopyFormula(line.fFormula);
		if (!*outFormula)
			return false;
		*outDatabase = GetLanguageMethodDatabases().FindOpenDatabaseByName(line.fDatabaseName);
		return true;
	}
	// A field line stores no tokens, so its reference is built afresh on each call.
	VQzFormulaBuilder builder;
	if (!builder.AppendTableToken(GetMainTableNumber(line.fTable), line.fField))
		return false;
	*outFormula = builder.MakeFormulaHandle();
	if (!*outFormula)
		return false;
	*outDatabase = VQzDatabase::GetHostDatabase();
	return true;
}

bool VSortLines::GetDirection(sLONG inPosition, uBYTE* outDirection) const
{
	if (!InRange(inPosition))
		return false;
	*outDirection = fLines[size_t(inPosition - 1)].fDirection;
	return true;
}

bool VSortLines::SetDirection(sLONG inPosition, uBYTE inDirection)
{
	if (!InRange(inPosition))
		return false;
	fLines[size_t(inPosition - 1)].fDirection = inDirection;
	return true;
}

void VSortLines::SetLastDirection(uBYTE inDirection)
{
	if (!fLines.empty())
		fLines.back().fDirection = inDirection;
	fFlag = 0;
}

sLONG VSortLines::FindField(const VDBQzTableProxy* inTable, sWORD inField) const
{
	// Formula lines hold a null table and field 0; testing the kind first keeps a search for those
	// values from matching them.
	for (size_t i = 0; i < fLines.size(); ++i)
		if (!fLines[i].IsFormula() && fLines[i].fTable == inTable && fLines[i].fField == inField)
			return sLONG(i + 1);
	return -1;
}

bool VSortLines::HasFormula() const
{
	for (auto& line : fLines)
		if (line.IsFormula())
			return true;
	return false;
}

bool VSortLines::IsAllFieldsOf(const VDBQzTableProxy* inTable) const
{
	// An empty list passes, as no line speaks against it.
	for (auto& line : fLines)
		if (line.IsFormula() || line.fTable != inTable)
			return false;
	return true;
}
