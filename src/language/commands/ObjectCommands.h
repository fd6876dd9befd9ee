#pragma once

// The object and collection commands, split by family: objects and their properties
// (ObjectCommands.cpp), JSON text and value classes (ObjectCommands_json.cpp), collections
// and arrays and tree flattening (ObjectCommands_arrays.cpp).

#include "language/registry/CommandCallBlock.h"

#include "platform/base/VString.h"

struct LanguageValue;

// object_create of inCount cells, pairs of a name and its value, made by moving them out of the
// cells (left undefined) into the new object in outResult (undefined on entry); a name given
// again takes its last value at its first place. False, nothing moved, when a name is no Unicode
// text, a value is of a kind the object does not take as it stands, or a cell is a reference.
bool MakeObjectMovingPairs(LanguageValue* ioCells, int32_t inCount, LanguageValue& outResult);
// A data source on parameter N when it holds an array (the caller releases it); else null,
// with error 52 raised.
VDataSource* GetParamArraySource(CommandCallBlock& ioBlock, int32_t inNumber);
// The class name the language gives a value: "String", "Number", "Date" ..., an object's or
// a collection's own class name, "Array" for the array kinds.
ulmo::VString GetValueClassName(const LanguageValue& inCell);
// An object or collection answers itself; any other value by its class name, exactly.
bool IsValueOfClass(const LanguageValue& inCell, const ulmo::VString& inName);
