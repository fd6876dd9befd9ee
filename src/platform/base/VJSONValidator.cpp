#include "platform/base/VJSONValidator.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

// Refusals of the schema parser come back as exceptions rather than ending the program.
#define VALIJSON_USE_EXCEPTIONS 1
#include <nlohmann/json.hpp>
#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <exception>
#include <string>

namespace ulmo {

const char* const VJSONValidator::ErrorInfo_success = "success";
const char* const VJSONValidator::ErrorInfo_errors = "errors";
const char* const VJSONValidator::ErrorInfo_jsonPath = "jsonPath";
const char* const VJSONValidator::ErrorInfo_code = "code";
const char* const VJSONValidator::ErrorInfo_message = "message";
const char* const VJSONValidator::ErrorInfo_schemaPaths = "schemaPaths";

namespace {

// A failure of the validation itself.
constexpr sLONG kValidationFailed = 1;
constexpr sLONG kSchemaUnreadable = 2;

bool ToNlohmann(const VJSONValue& inValue, nlohmann::json& outJSON)
{
	VString text;
	if (inValue.Stringify(text) != VE_OK)
		return false;
	outJSON = nlohmann::json::parse(text.ToUTF8(), nullptr, false);
	return !outJSON.is_discarded();
}

void PushError(VJSONArray* ioErrors, const std::string& inPath, sLONG inCode, const std::string& inMessage, const std::string& inSchemaPath)
{
	if (!ioErrors)
		return;
	VRefPtr<VJSONObject> error(new VJSONObject, false);
	VString text;
	text.FromUTF8(inPath);
	error->SetPropertyAsString(VString(VJSONValidator::ErrorInfo_jsonPath), text);
	error->SetPropertyAsLong(VString(VJSONValidator::ErrorInfo_code), inCode);
	text.FromUTF8(inMessage);
	error->SetPropertyAsString(VString(VJSONValidator::ErrorInfo_message), text);
	VRefPtr<VJSONArray> paths(new VJSONArray, false);
	text.FromUTF8(inSchemaPath);
	paths->Push(VJSONValue(text));
	error->SetProperty(VString(VJSONValidator::ErrorInfo_schemaPaths), VJSONValue(paths.Get()));
	ioErrors->Push(VJSONValue(error.Get()));
}

} // namespace

VJSONValidator::VJSONValidator(const VJSONValue& inValue, const VJSONValue& inSchema)
	: fValue(inValue)
	, fSchema(inSchema)
{}

bool VJSONValidator::Validate(VJSONArray* ioErrors) const
{
	nlohmann::json value, schemaJSON;
	if (!ToNlohmann(fValue, value) || !ToNlohmann(fSchema, schemaJSON)) {
		PushError(ioErrors, std::string(), kSchemaUnreadable, "the value or the schema cannot be read", std::string());
		return false;
	}
	valijson::Schema schema;
	try {
		valijson::SchemaParser parser(valijson::SchemaParser::kDraft4);
		valijson::adapters::NlohmannJsonAdapter schemaAdapter(schemaJSON);
		parser.populateSchema(schemaAdapter, schema); // no fetch callback: nothing remote is read
	} catch (const std::exception& e) {
		PushError(ioErrors, std::string(), kSchemaUnreadable, e.what(), std::string());
		return false;
	}
	valijson::Validator validator;
	valijson::ValidationResults results;
	valijson::adapters::NlohmannJsonAdapter valueAdapter(value);
	bool valid = false;
	try {
		valid = validator.validate(schema, valueAdapter, &results);
	} catch (const std::exception& e) {
		PushError(ioErrors, std::string(), kSchemaUnreadable, e.what(), std::string());
		return false;
	}
	valijson::ValidationResults::Error error;
	while (results.popError(error)) {
		std::string path;
		for (const std::string& step : error.context)
			path += step;
		PushError(ioErrors, path, kValidationFailed, error.description, path);
	}
	return valid;
}

} // namespace ulmo
