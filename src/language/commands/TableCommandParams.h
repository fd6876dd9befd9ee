#pragma once

// What the bodies of the table, record, selection, query, sort and set commands share: the
// optional leading table, fields read as references, the process's table contexts of both,
// the star and order markers, and the success flag set once on every path.

#include "language/registry/CommandCallBlock.h"
#include "language/registry/DesignationParameters.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <vector>

struct LanguageValue;
class VDBBaseContext;
class VDBQzTableProxy;
class VDBTableContext;
class VDBTableContext_dbqz_Table;
class VQuerySettings;

// The table of the optional leading table parameter, else the default table; null when
// there is neither. *outTaken (may be null) tells whether parameter 1 was the table.
VDBQzTableProxy* GetLeadingTableProxy(CommandCallBlock& ioBlock, bool* outTaken = nullptr);
// The calling process's database context, null without one.
VDBBaseContext* GetCommandDatabaseContext(const CommandCallBlock& inBlock);
// The calling process's context of the leading table (borrowed), made on first use.
VDBTableContext* GetCommandTableContext(CommandCallBlock& ioBlock, bool* outTaken = nullptr);
// The calling process's context of a table (borrowed), made on first use; null for null.
VDBTableContext* GetCommandTableContextOfProxy(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable);
// The engine-backed table context, null for a table without an engine table.
VDBTableContext_dbqz_Table* GetEngineTableContext(VDBTableContext* inContext);

// The value of a query line in the field's kind (outCell holds nothing before): converted
// as the language converts values, else parsed from a text; pictures and objects are copied
// as they are and null stays null. False when nothing of the field's kind comes of it.
bool ConvertQueryValueToFieldKind(const LanguageValue& inValue, VDBQzTableProxy* inTable, ulmo::sWORD inField, LanguageValue& outCell);

// The parts of an attribute path: split at its dots, every "[]" made a part of its own.
void SplitAttributePath(const ulmo::VString& inPath, std::vector<ulmo::VString>& outParts);

// The database context's query settings; null without a database context.
VQuerySettings* GetCommandQuerySettings(const CommandCallBlock& inBlock);

// Sets the success flag when it goes out of scope: false unless Set was called, so that
// every early return reports a failure.
class StCommandSuccess {
public:
	explicit StCommandSuccess(CommandCallBlock& ioBlock)
		: fBlock(ioBlock)
	{}
	~StCommandSuccess();
	StCommandSuccess(const StCommandSuccess&) = delete;
	StCommandSuccess& operator=(const StCommandSuccess&) = delete;

	void Set(bool inSuccess) { fSuccess = inSuccess; }
	bool Get() const { return fSuccess; }

private:
	CommandCallBlock& fBlock;
	bool fSuccess = false;
};
