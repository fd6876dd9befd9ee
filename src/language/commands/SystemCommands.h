#pragma once

// What the command files about the machine and other programs share: their registration and
// the writing of a text, real or long array parameter.

#include "language/commands/CommandBodies.h"

#include "platform/base/VString.h"

#include <cstddef>
#include <vector>

// Texts of the Mac character set are held in at most this many bytes.
constexpr size_t kMaxMacTextBytes = 32000;

// The texts become the text array of parameter N, in the database's text kind; false when
// the array could not be written (the error is raised).
bool SetParamTextArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<ulmo::VString>& inTexts);
// The same for a real array and a long array.
bool SetParamRealArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<double>& inValues);
bool SetParamLongArray(CommandCallBlock& ioBlock, int32_t inNumber, const std::vector<ulmo::sLONG>& inValues);
