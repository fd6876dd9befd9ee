#pragma once

// The object and collection commands, split by family: objects and their properties
// (ObjectCommands.cpp), JSON text and value classes (ObjectCommands_json.cpp), collections
// and arrays and tree flattening (ObjectCommands_arrays.cpp).

#include "language/registry/CommandCallBlock.h"

#include "platform/base/VString.h"

struct LanguageValue;
class VLegacyLanguage;

void RegisterJSONCommands(VLegacyLanguage& ioCatalog);
void RegisterCollectionArrayCommands(VLegacyLanguage& ioCatalog);

// A data source on parameter N when it holds an array (the caller releases it); else null,
// with error 52 raised.
VDataSource* GetParamArraySource(CommandCallBlock& ioBlock, int32_t inNumber);
// The class name the language gives a value: "String", "Number", "Date" ..., an object's or
// a collection's own class name, "Array" for the array kinds.
ulmo::VString GetValueClassName(const LanguageValue& inCell);
// An object or collection answers itself; any other value by its class name, exactly.
bool IsValueOfClass(const LanguageValue& inCell, const ulmo::VString& inName);
