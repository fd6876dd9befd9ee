#pragma once

// A built-in command run by its number, as if written "command($1;...;$n)" in a frame: the
// method command's ":C" names and the plug-ins' calls share it.

#include <cstdint>

class calcblock;
struct LanguageValue;

// The cells are a handle's: cell 0 is left to the caller, cells 1 to inCount are the
// parameters. Answers the run's code; kErrorUnknownCommand, nothing run and nothing raised,
// for a number that names no command the formula filter allows (never an internal one);
// -108 when memory is short.
int16_t RunCommandInFrame(calcblock& ioFrame, int32_t inCommand, int32_t inCount, LanguageValue** inCells, LanguageValue* outResult);
