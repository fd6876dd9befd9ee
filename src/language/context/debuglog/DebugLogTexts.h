#pragma once

// The texts the debug log shows of a call: the parameters of a command, a method or a
// plug-in command, and the names of plug-in messages. A variable whose name holds "password"
// is secret: a parameter read from one, or whose shown value holds the current value of one
// the running code reaches (a value made from it, a callee's parameter given it), is shown
// as "***", and so is an object or collection whose JSON text holds "password". Only the log's
// records with parameters look, so nothing is paid while it is off.

#include "platform/base/VString.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <optional>
#include <vector>

struct CommandCallBlock;
class VDataSource;
class VDBLanguageContext;
struct LanguageValue;

// A value's display longer than this many characters is cut and ends with "...".
constexpr int32_t kDebugLogParameterLength = 100;

// True for a variable name holding "password" in any case (its prefix included).
bool IsSecretVariableName(const ulmo::VString& inName);

// Where the arguments of a call come from: for each of the inCount arguments of the call whose
// tokens (in inTokens) start at inStart with its "(", the Pascal name of the variable it is
// when it is one alone ("$a", nothing after it) into outOrigins, null for any other argument.
// Answers outOrigins, or null for a call without parentheses.
const ulmo::uBYTE* const* ReadArgumentOrigins(MemHandle inTokens, uint16_t inStart, int32_t inCount, const ulmo::uBYTE** outOrigins);

// Where the value parameters of the command or method call about to be made come from, told to
// the log's record of it while this stands (on this thread): entry N - 1 the Pascal name of the
// variable parameter N's value was read from, null for any other value or a reference. Told for
// the call whose parameter cells are inParams (a method's: its handle of cells); inOrigins null
// tells nothing.
class StCommandArgumentOrigins {
public:
	StCommandArgumentOrigins(LanguageValue* const* inParams, const ulmo::uBYTE* const* inOrigins);
	~StCommandArgumentOrigins();
	StCommandArgumentOrigins(const StCommandArgumentOrigins&) = delete;
	StCommandArgumentOrigins& operator=(const StCommandArgumentOrigins&) = delete;

	// The origins told for the call of those parameter cells; null when none were.
	static const ulmo::uBYTE* const* Of(LanguageValue* const* inParams);

private:
	LanguageValue* const* fParams;
	const ulmo::uBYTE* const* fOrigins;
	const StCommandArgumentOrigins* fOuter;
};

// While the log is on, the origins of a call's parameters read from its tokens (as
// ReadArgumentOrigins does) and told for its cells inParams as long as this stands; nothing is
// read while the log is off.
class StToldArgumentOrigins {
public:
	StToldArgumentOrigins(bool inLogOn, LanguageValue* const* inParams, MemHandle inTokens, uint16_t inStart, int32_t inCount)
	{
		if (inLogOn) [[unlikely]]
			Tell(inParams, inTokens, inStart, inCount);
	}

private:
	void Tell(LanguageValue* const* inParams, MemHandle inTokens, uint16_t inStart, int32_t inCount);

	std::vector<const ulmo::uBYTE*> fOrigins;
	std::optional<StCommandArgumentOrigins> fTold;
};

// The command's parameters joined with ";": references by their names, values by their
// display (a secret one as "***"), cut (except for the commands whose texts are never cut)
// and escaped.
void FormatCommandParameters(VDBLanguageContext* inContext, const CommandCallBlock& inBlock, ulmo::VString& outText);
// A method's parameters ($1 onwards) by their display, the same way; inOrigins are those its
// caller told.
void FormatMethodParameters(VDBLanguageContext* inContext, const LanguageValue* inParameters, int32_t inCount, ulmo::VString& outText, const ulmo::uBYTE* const* inOrigins = nullptr);
// A plug-in command's arguments by their declared kinds: numbers, quoted escaped texts,
// dates and times by their display; a secret one as "***".
void FormatPluginParameters(VDBLanguageContext* inContext, const int32_t* inKinds, VDataSource* const* inSources, int32_t inCount, ulmo::VString& outText);

// The name of plug-in message inCode ("Unknown" for a code without one).
const char* GetPluginMessageName(int32_t inCode);
