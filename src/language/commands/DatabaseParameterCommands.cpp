// The database parameters the language reads and changes by number (642 sets, 643 reads;
// one body). Built so far: the debug log (34) and its list of logged commands (80), the
// client/server request log (45), the
// spell checker's implementation (81), the parameters that answer a constant and those that
// do nothing; any other selector raises 48, as an unknown one does, rather than seem to have
// been set.

#include "database/application/RequestLogControl.h"
#include "database/application/VQzDatabase.h"
#include "database/opening/MaintenanceLogNames.h"
#include "language/commands/CommandBodies.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/debuglog/VDebugLogFile.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/errors/LanguageErrors.h"

#include "platform/base/VFilePath.h"
#include "platform/panes/VSpellChecker.h"

using namespace ulmo;

namespace {

constexpr int32_t kSelectorDebugLog = 34;
constexpr int32_t kSelectorAlwaysOne = 33;
constexpr int32_t kSelectorRequestLog = 45;
constexpr int32_t kSelectorLoggedCommands = 80;
constexpr int32_t kSelectorSpellChecker = 81;

// Selectors that answer 0 and change nothing.
bool IsInertSelector(int32_t inSelector)
{
	switch (inSelector) {
		case 1: case 2: case 3: case 4: case 5: case 8: case 23: case 26: case 28: case 36: case 67: case 75: case 96: return true;
		default: return false;
	}
}

// The debug log's flags; with inSet the log started, tuned or stopped first (the set form
// answers 0). False when the log could not start.
bool DebugLogParameter(CommandCallBlock& ioBlock, bool inSet, int32_t inValue, int32_t& outResult)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	outResult = 0;
	if (!inSet) {
		outResult = GetDebugLogFlags(context);
		return true;
	}
	VQzDatabase* database = GetCommandApplicationDatabase(ioBlock);
	VString logs;
	if (inValue != 0) {
		const VFilePath folder = database ? GetLogsFolderBeside(VFilePath(database->GetStructureFilePath()), true) : VFilePath();
		if (!folder.IsValid())
			return false;
		logs = folder.GetPath();
	}
	return context && SetDebugLogFlags(context->GetRoot(), logs, inValue);
}

// The commands the debug log writes, a text only: set from the value, read into the text
// variable after the selector (the result is 0).
void LoggedCommandsParameter(CommandCallBlock& ioBlock, bool inSet, int32_t inNext)
{
	VString text;
	if (inSet) {
		if (GetParamString(ioBlock, inNext + 1, text))
			SetLoggedCommands(text);
		return;
	}
	GetLoggedCommands(text);
	if (ioBlock.count >= inNext + 1)
		SetParamString(ioBlock, inNext + 1, text);
}

// The parameters the program's services keep: 81, whether the spell checker runs over
// Hunspell (1) or none (0; Linux has no system checker); other values change nothing.
void ApplyDatabaseParameter(int32_t inSelector, bool inSet, int32_t inValue, int32_t& outResult)
{
	VSpellChecker& checker = VSpellChecker::Get();
	if (inSelector == kSelectorSpellChecker && inSet && (inValue == 0 || inValue == 1))
		checker.UseHunSpell(inValue == 1);
	outResult = checker.IsImplHunSpell() ? 1 : 0;
}

void DatabaseParameterCommand(CommandCallBlock& ioBlock)
{
	const bool set = ioBlock.commandNumber == 642;
	int16_t table = 0;
	const int32_t next = GetTableParam(ioBlock, 1, table, false);
	const int32_t selector = GetParamLong(ioBlock, next);
	if (selector == kSelectorLoggedCommands) {
		LoggedCommandsParameter(ioBlock, set, next);
		if (!set)
			SetResultReal(ioBlock, 0);
		return;
	}
	const int32_t value = set ? GetParamLong(ioBlock, next + 1) : 0;
	int32_t result = 0;
	bool known = true;
	if (selector == kSelectorDebugLog)
		known = DebugLogParameter(ioBlock, set, value, result);
	else if (selector == kSelectorAlwaysOne)
		result = 1;
	else if (selector == kSelectorRequestLog) {
		IRequestLogControl& log = RequestLogControlSlot().Get();
		if (set)
			log.SetRequestLogNumber(value);
		result = log.GetRequestLogNumber();
	}
	else if (selector == kSelectorSpellChecker)
		ApplyDatabaseParameter(selector, set, value, result);
	else
		known = IsInertSelector(selector);
	if (!known) {
		RaiseCommandError(kErrorInvalidExpression, ioBlock);
		return;
	}
	if (!set)
		SetResultReal(ioBlock, result);
}

} // namespace

const CommandRow kDatabaseParameterRows[] = {
	{ 642, &DatabaseParameterCommand, 0 },
	{ 643, &DatabaseParameterCommand, 0 },
};

QZ_REGISTER_COMMAND_ROWS(DatabaseParameterCommands, kDatabaseParameterRows);
