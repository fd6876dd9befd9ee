#pragma once

// The XML Schema type names that SOAP messages and WSDL documents give the language's value
// kinds, in both directions, and the array types the WSDL writer declares.

#include "platform/base/VString.h"

#include <string>

// The name without prefix, or null: mode 0 (the WSDL writer, array items) names every kind;
// another mode is the argument's declared kind (a BLOB declared as text, 2, is a string).
const char* GetSOAPTypeName(ulmo::uBYTE inKind, ulmo::sLONG inMode);
// The kind of a type name, after its namespace prefix, by the words it contains.
ulmo::uBYTE GetValueKindForSOAPType(const ulmo::VString& inName, bool inArray);
bool IsSOAPArrayKind(ulmo::uBYTE inKind);
ulmo::uBYTE GetSOAPArrayElementKind(ulmo::uBYTE inArrayKind);
// "ArrayOf" and the lower-case type name of the array kind.
void AppendArrayTypeName(ulmo::uBYTE inArrayKind, std::string& ioBuffer);
// The ArrayOf names a WSDL reader takes for arrays.
bool IsArrayTypeName(const ulmo::VString& inName);
