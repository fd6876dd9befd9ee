#pragma once

// The REST entry's requests: a POST to "/PREFIX/$method/NAME" or "/PREFIX/TABLE/$method/NAME"
// whose body is a JSON array of the method's parameters.

#include "platform/base/VJSONValue.h"
#include "platform/base/VString.h"

#include <string_view>
#include <vector>

// A body larger than this is refused before it is parsed.
constexpr size_t kRESTBodyLimit = 8 * 1024 * 1024;

struct VRESTCall {
	ulmo::VString fTable; // empty when the path names none
	ulmo::VString fMethod;
};

// The call a URL path names under the prefix (without slashes, compared without case), its
// names' %HH escapes undone; false for any other path, an empty name or table, a bad escape,
// or a name with "/" or "@".
bool ParseRESTPath(std::string_view inPath, std::string_view inPrefix, VRESTCall& outCall);

// The parameters of a body: none for an empty body (white space only), else the elements of
// a JSON array. False, outParameters empty, for anything else or a body over kRESTBodyLimit.
bool ReadRESTParameters(std::string_view inBody, std::vector<ulmo::VJSONValue>& outParameters);

// The answer's body: {"result": VALUE}, null for an undefined value or one that cannot be
// written.
std::string MakeRESTResultBody(const ulmo::VJSONValue& inResult);
// The answer of a failed call: {"errorCode": CODE, "message": TEXT}.
std::string MakeRESTErrorBody(ulmo::sLONG inCode, const ulmo::VString& inMessage);
