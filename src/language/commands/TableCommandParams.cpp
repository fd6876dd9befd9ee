#include "language/commands/TableCommandParams.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

const LanguageValue* FieldReferenceCell(const CommandCallBlock& inBlock, int32_t inNumber)
{
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params || !inBlock.params[inNumber - 1])
		return nullptr;
	const LanguageValue& cell = *inBlock.params[inNumber - 1];
	return IsReferenceCell(cell) && cell.fKind == kFieldReference ? &cell : nullptr;
}

VDBQzTableProxy* TableOfNumber(const CommandCallBlock& inBlock, int16_t inNumber)
{
	if (inNumber == 0)
		return GetDefaultTableOfCall(inBlock);
	return GetTableProxyOfDatabase(inBlock.frame->GetDatabase(), inNumber);
}

} // namespace

bool IsParamTableRef(const CommandCallBlock& inBlock, int32_t inNumber)
{
	const LanguageValue* cell = FieldReferenceCell(inBlock, inNumber);
	return cell && CellGet<int16_t>(cell, kFieldReferenceFieldOffset) == 0;
}

bool IsParamFieldRef(const CommandCallBlock& inBlock, int32_t inNumber)
{
	const LanguageValue* cell = FieldReferenceCell(inBlock, inNumber);
	return cell && CellGet<int16_t>(cell, kFieldReferenceFieldOffset) != 0;
}

bool IsParamStar(const CommandCallBlock& inBlock, int32_t inNumber)
{
	uint8_t code = 0;
	return GetParamMarker(inBlock, inNumber, &code) && code == 3;
}

VDBQzTableProxy* GetDefaultTableOfCall(const CommandCallBlock& inBlock)
{
	if (!inBlock.frame)
		return nullptr;
	if (VDBLanguageContext* context = inBlock.frame->GetLanguageContext()) {
		if (int16_t number = context->GetDefaultTableNumber(); number > 0)
			return GetTableProxyOfDatabase(inBlock.frame->GetDatabase(), number);
	}
	return inBlock.frame->GetDefaultTable();
}

VDBQzTableProxy* GetLeadingTableParam(CommandCallBlock& ioBlock, bool* outTaken)
{
	if (outTaken)
		*outTaken = false;
	if (!ioBlock.frame)
		return nullptr;
	if (IsParamTableRef(ioBlock, 1)) {
		if (outTaken)
			*outTaken = true;
		return TableOfNumber(ioBlock, CellGet<int16_t>(ioBlock.params[0], kFieldReferenceTableOffset));
	}
	return GetDefaultTableOfCall(ioBlock);
}

VDBBaseContext* GetCommandDatabaseContext(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetDatabaseContext() : nullptr;
}

VDBTableContext* GetCommandTableContextOfProxy(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable)
{
	VDBBaseContext* database = GetCommandDatabaseContext(ioBlock);
	return inTable && database ? database->GetTableContext(inTable, true) : nullptr;
}

VDBTableContext* GetCommandTableContext(CommandCallBlock& ioBlock, bool* outTaken)
{
	return GetCommandTableContextOfProxy(ioBlock, GetLeadingTableParam(ioBlock, outTaken));
}

VDBTableContext_dbqz_Table* GetEngineTableContext(VDBTableContext* inContext)
{
	return dynamic_cast<VDBTableContext_dbqz_Table*>(inContext);
}

namespace {

// The table and field a reference cell reaches, subtable steps followed; false when the cell
// is no reference or a step or the field does not exist. A table reference gives field 0.
bool ResolveFieldReference(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField)
{
	const LanguageValue* cell = ioBlock.frame ? FieldReferenceCell(ioBlock, inNumber) : nullptr;
	VDBQzTableProxy* table = cell ? TableOfNumber(ioBlock, CellGet<int16_t>(cell, kFieldReferenceTableOffset)) : nullptr;
	if (!table)
		return false;
	sWORD field = CellGet<int16_t>(cell, kFieldReferenceFieldOffset);
	if (field == 0) {
		*outTable = table;
		*outField = 0;
		return true;
	}
	sWORD steps = CellGet<int16_t>(cell, kFieldReferenceStepsOffset);
	bool ok = steps >= 0 && steps <= kMaxFieldReferenceSteps;
	for (sWORD i = 0; ok && i < steps; ++i) {
		ok = IsSubtableField(table, field) && (table = GetSubtableProxy(table, field)) != nullptr;
		field = CellGet<int16_t>(cell, kFieldReferencePathOffset + 2 * i);
	}
	if (!ok || !FieldExists(table, field))
		return false;
	*outTable = table;
	*outField = field;
	return true;
}

} // namespace

bool GetParamFieldReference(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField, bool inRequired)
{
	*outTable = nullptr;
	*outField = 0;
	VDBQzTableProxy* table = nullptr;
	sWORD field = 0;
	if (!ResolveFieldReference(ioBlock, inNumber, &table, &field) || field == 0) {
		if (inRequired)
			RaiseCommandError(kErrorTooFewParameters, ioBlock); // 2, also "a field expected"
		return false;
	}
	*outTable = table;
	*outField = field;
	return true;
}

bool GetParamTableOrFieldReference(CommandCallBlock& ioBlock, int32_t inNumber, VDBQzTableProxy** outTable, sWORD* outField, bool inRequired)
{
	*outTable = nullptr;
	*outField = 0;
	if (!ResolveFieldReference(ioBlock, inNumber, outTable, outField)) {
		*outTable = nullptr;
		*outField = 0;
		if (inRequired)
			RaiseCommandError(kErrorNoTable, ioBlock);
		return false;
	}
	return true;
}

VQuerySettings* GetCommandQuerySettings(const CommandCallBlock& inBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(inBlock);
	return database ? &database->GetQuerySettings() : nullptr;
}

void SplitAttributePath(const VString& inPath, std::vector<VString>& outParts)
{
	std::string path = inPath.ToUTF8();
	std::string expanded;
	for (size_t i = 0; i < path.size(); ++i) {
		if (path.compare(i, 2, "[]") == 0) {
			expanded += ".[]";
			++i;
		} else {
			expanded += path[i];
		}
	}
	size_t start = 0;
	while (start <= expanded.size()) {
		size_t dot = expanded.find('.', start);
		std::string part = expanded.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
		if (!part.empty()) {
			VString text;
			text.FromUTF8(part);
			outParts.push_back(text);
		}
		if (dot == std::string::npos)
			break;
		start = dot + 1;
	}
}

StCommandSuccess::~StCommandSuccess()
{
	SetSuccessFlag(fBlock, fSuccess ? 1 : 0);
}
