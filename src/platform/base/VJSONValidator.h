#pragma once

// Validates a JSON value against a JSON schema over valijson: draft 7, or draft 4 when the
// schema's "$schema" names draft-04. A schema's references to its own parts are followed;
// references to other documents must have been resolved first (a schema naming one is
// refused, nothing is fetched). "format" judges strings only, and checks "date", "time" and
// "date-time"; other formats are accepted as they are. Each failure becomes an object of the
// errors array.

#include "platform/base/VJSONValue.h"

namespace ulmo {

class VJSONArray;

class VJSONValidator {
public:
	// The property names of the status and error objects.
	static const char* const ErrorInfo_success;
	static const char* const ErrorInfo_errors;
	static const char* const ErrorInfo_jsonPath;
	static const char* const ErrorInfo_code;
	static const char* const ErrorInfo_message;
	static const char* const ErrorInfo_schemaPaths;

	VJSONValidator(const VJSONValue& inValue, const VJSONValue& inSchema);

	// True when the value satisfies the schema; otherwise one error object a failure is
	// pushed on ioErrors (jsonPath, code, message, schemaPaths). A schema that cannot be read
	// gives false and one error of code 2.
	bool Validate(VJSONArray* ioErrors) const;

private:
	VJSONValue fValue;
	VJSONValue fSchema;
};

} // namespace ulmo
