#pragma once

// Plug-in commands in interpreted code: the command a plug-in command token names (by plug-in
// number and command index, or by name), its call with the arguments that follow the token,
// and the token's text.

#include "platform/base/VTypes.h"

#include <cstdint>

namespace ulmo {
class VString;
}
class calculLink;
struct LanguageValue;

using ulmo::uBYTE;

// The plug-in command number of a token's payload (the Pascal string at the token's byte 2);
// 0 when it names no installed command.
int32_t ResolvePluginCommandNumber(const uBYTE* inPayload);

// Calls the command of the token just read with the arguments in parentheses that follow it,
// each converted to the kind the plug-in declares: a whole variable or a $n that ends its
// argument is passed by reference and written back after the call, anything else evaluated
// and passed by value; parameters without an argument get empty values. With outResult the
// command's result goes there. Raises 21 for a token that names no command and 40 for a
// result asked of a command without one before reading any argument, and 58 for more
// arguments than the command declares before converting any.
void CallPluginCommand(calculLink& ioCursor, const uBYTE* inPayload, LanguageValue* outResult);

// A name payload is the name; a binary one the command's current name, or, when it names no
// installed command, the plug-in number and the command index between the reference marks
// (U+2018, the number, ";", the index, U+2018).
void PluginCommandReferenceToText(ulmo::VString& outText, const uBYTE* inPayload);
