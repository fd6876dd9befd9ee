#pragma once

// The texts the debug log shows of a call: the parameters of a command, a method or a
// plug-in command, and the names of plug-in messages. A parameter whose variable's name
// holds "password" is never shown by its value: "***" stands for it.

#include "platform/base/VString.h"

#include <cstdint>

struct CommandCallBlock;
class VDataSource;
class VDBLanguageContext;
struct LanguageValue;

// A value's display longer than this many characters is cut and ends with "...".
constexpr int32_t kDebugLogParameterLength = 100;

// True for a variable name holding "password" in any case (its prefix included).
bool IsSecretVariableName(const ulmo::VString& inName);

// The command's parameters joined with ";": references by their names, values by their
// display, cut (except for the commands whose texts are never cut) and escaped.
void FormatCommandParameters(VDBLanguageContext* inContext, const CommandCallBlock& inBlock, ulmo::VString& outText);
// A method's parameters ($1 onwards) by their display, the same way.
void FormatMethodParameters(VDBLanguageContext* inContext, LanguageValue* const* inParameters, int32_t inCount, ulmo::VString& outText);
// A plug-in command's arguments by their declared kinds: numbers, quoted escaped texts,
// dates and times by their display; an argument read from a secret variable as "***".
void FormatPluginParameters(const int32_t* inKinds, VDataSource* const* inSources, int32_t inCount, ulmo::VString& outText);

// The name of plug-in message inCode ("Unknown" for a code without one).
const char* GetPluginMessageName(int32_t inCode);
