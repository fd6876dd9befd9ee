/*
 * Finds the table a command works on and the calling process's contexts for it. The path runs from
 * the call block's leading parameter to a table proxy, and from there, through the frame's
 * database context, to a table context and its engine form. Each step passes a null on, so a
 * caller can chain them and test the last result. Two helpers stand apart: one splits attribute
 * paths, the other writes the success flag at scope exit.
 */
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

VDBQzTableProxy* GetLeadingTableProxy(CommandCallBlock& ioBlock, bool* outTaken)
{
	int16_t number = 0;
	bool taken = GetLeadingTableParam(ioBlock, number, false) > 1;
	// Set before the frame is checked, so the caller learns whether parameter 1 was taken even
	// when the result is null.
	if (outTaken)
		*outTaken = taken;
	if (!ioBlock.frame)
		return nullptr;
	// Without a table parameter the default table's own proxy (a subtable's included).
	if (!taken || CellGet<int16_t>(ioBlock.params[0], kFieldReferenceTableOffset) == 0)
		return GetDefaultTableOfCall(ioBlock);
	return number > 0 ? GetTableProxyOfDatabase(ioBlock.frame->GetDatabase(), number) : nullptr;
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
	return GetCommandTableContextOfProxy(ioBlock, GetLeadingTableProxy(ioBlock, outTaken));
}

VDBTableContext_dbqz_Table* GetEngineTableContext(VDBTableContext* inContext)
{
	return dynamic_cast<VDBTableContext_dbqz_Table*>(inContext);
}

VQuerySettings* GetCommandQuerySettings(const CommandCallBlock& inBlock)
{
	VDBBaseContext* database = GetCommandDatabaseContext(inBlock);
	return database ? &database->GetQuerySettings() : nullptr;
}

// Appends to outParts without clearing it and drops empty parts. "a[].b" is first expanded to
// "a.[].b" and then gives "a", "[]" and "b".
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
	// The bound is inclusive because a path ending in a dot leaves start equal to the size, where
	// substr still returns an empty part.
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

// Overwrites whatever the flag held before, so the last Set call decides.
StCommandSuccess::~StCommandSuccess()
{
	SetSuccessFlag(fBlock, fSuccess ? 1 : 0);
}
