// Schema validation: the keywords a value passes or fails, draft 7 unless the schema names
// draft 4, one error object per failure with its path, and schemas that cannot be used (a
// reference to another document, a malformed keyword) refused without reading anything.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValidator.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

VJSONValue Parse(const char* inText)
{
	VJSONValue value;
	EXPECT_EQ(VJSONImporter::ParseUTF8(inText, value), VE_OK) << inText;
	return value;
}

struct ValidationCase {
	const char* fSchema;
	const char* fValue;
	bool fValid;
};

TEST(VJSONValidator, AcceptsAndRefusesByTheCommonKeywords)
{
	const ValidationCase cases[] = {
		{ R"({"type":"object"})", R"({})", true },
		{ R"({"type":"object","required":["a"]})", R"({"b":1})", false },
		{ R"({"properties":{"a":{"type":"integer","minimum":2}}})", R"({"a":2})", true },
		{ R"({"properties":{"a":{"type":"integer","minimum":2}}})", R"({"a":1})", false },
		{ R"({"properties":{"a":{"type":"integer"}}})", R"({"a":1.5})", false },
		{ R"({"properties":{"s":{"type":"string","maxLength":2,"pattern":"^a"}}})", R"({"s":"ab"})", true },
		{ R"({"properties":{"s":{"type":"string","maxLength":2}}})", R"({"s":"abc"})", false },
		{ R"({"additionalProperties":false,"properties":{"a":{}}})", R"({"a":1,"b":2})", false },
		{ R"({"properties":{"l":{"type":"array","items":{"enum":[1,2]},"uniqueItems":true}}})", R"({"l":[1,2]})", true },
		{ R"({"properties":{"l":{"type":"array","items":{"enum":[1,2]},"uniqueItems":true}}})", R"({"l":[1,1]})", false },
		{ R"({"definitions":{"p":{"type":"number"}},"properties":{"n":{"$ref":"#/definitions/p"}}})", R"({"n":"x"})", false },
		{ R"({"anyOf":[{"required":["a"]},{"required":["b"]}]})", R"({"b":0})", true },
		{ R"({"not":{"required":["a"]}})", R"({"a":0})", false },
	};
	for (const ValidationCase& c : cases) {
		SCOPED_TRACE(std::string(c.fSchema) + " " + c.fValue);
		VRefPtr<VJSONArray> errors(new VJSONArray, false);
		EXPECT_EQ(VJSONValidator(Parse(c.fValue), Parse(c.fSchema)).Validate(errors.Get()), c.fValid);
		EXPECT_EQ(errors->GetCount() == 0, c.fValid);
	}
}

TEST(VJSONValidator, DraftsAndFormatsJudgeAsTheDraftSays)
{
	const ValidationCase cases[] = {
		// Draft 7 unless "$schema" names draft 4: exclusiveMaximum a number, else a flag.
		{ R"({"exclusiveMaximum":3})", R"({})", true },
		{ R"({"properties":{"n":{"exclusiveMaximum":3}}})", R"({"n":3})", false },
		{ R"({"properties":{"n":{"exclusiveMaximum":3}}})", R"({"n":2})", true },
		{ R"({"$schema":"http://json-schema.org/draft-04/schema#","properties":{"n":{"maximum":3,"exclusiveMaximum":true}}})", R"({"n":3})", false },
		{ R"({"$schema":"http://json-schema.org/draft-04/schema#","properties":{"n":{"maximum":3,"exclusiveMaximum":true}}})", R"({"n":2})", true },
		// Boolean subschemas and property names.
		{ R"({"properties":{"a":false}})", R"({"a":1})", false },
		{ R"({"properties":{"a":true}})", R"({"a":1})", true },
		{ R"({"propertyNames":{"maxLength":2}})", R"({"ab":1})", true },
		{ R"({"propertyNames":{"maxLength":2}})", R"({"abc":1})", false },
		// A format judges strings only, wherever the schema has it.
		{ R"({"properties":{"d":{"format":"date"}}})", R"({"d":{"x":1}})", true },
		{ R"({"properties":{"d":{"format":"date"}}})", R"({"d":[1]})", true },
		{ R"({"properties":{"d":{"format":"date"}}})", R"({"d":"2020-12-01"})", true },
		{ R"({"properties":{"d":{"format":"date"}}})", R"({"d":"2020-13-01"})", false },
		{ R"({"format":"date-time","allOf":[{"required":["a"]}]})", R"({})", false },
		{ R"({"format":"date-time","allOf":[{"required":["a"]}]})", R"({"a":0})", true },
		{ R"({"definitions":{"d":{"format":"time"}},"properties":{"t":{"$ref":"#/definitions/d"}}})", R"({"t":5})", true },
		{ R"({"definitions":{"d":{"format":"time"}},"properties":{"t":{"$ref":"#/definitions/d"}}})", R"({"t":"25:00:00Z"})", false },
		// A property named "format", and an enum's value, are no keyword.
		{ R"({"properties":{"format":{"type":"string"}}})", R"({"format":3})", false },
		{ R"({"enum":[{"format":"date"}]})", R"({"format":"date"})", true },
		// A schema that refers to itself.
		{ R"({"properties":{"foo":{"$ref":"#"}},"additionalProperties":false})", R"({"foo":{"foo":{}}})", true },
		{ R"({"properties":{"foo":{"$ref":"#"}},"additionalProperties":false})", R"({"foo":{"bar":1}})", false },
	};
	for (const ValidationCase& c : cases) {
		SCOPED_TRACE(std::string(c.fSchema) + " " + c.fValue);
		VRefPtr<VJSONArray> errors(new VJSONArray, false);
		EXPECT_EQ(VJSONValidator(Parse(c.fValue), Parse(c.fSchema)).Validate(errors.Get()), c.fValid);
		EXPECT_EQ(errors->GetCount() == 0, c.fValid);
	}
}

TEST(VJSONValidator, ValuesReadInPlaceJudgeAsTheirText)
{
	// A value of plain parts is read in place; one with a date goes through its text. Numbers
	// and strings must be judged the same either way: a number is an integer when its text has
	// neither a point nor an exponent.
	const double numbers[] = { 1, -0.0, 2.5, 9007199254740992.0, 9007199254740994.0, 1e17, 1e21, 1e300, -9223372036854775808.0, 18446744073709551616.0, 123456789012345678.0 };
	// (No "multipleOf": valijson converts a large double to a 64-bit integer for it, out of range.)
	const char* schemas[] = { R"({"items":[{"type":"integer"}]})", R"({"items":[{"type":"number","maximum":1e18}]})", R"({"items":[{"type":"number","minimum":-1e19}]})" };
	for (const char* schema : schemas) {
		for (double number : numbers) {
			SCOPED_TRACE(std::string(schema) + " " + std::to_string(number));
			VRefPtr<VJSONArray> plain(new VJSONArray, false), dated(new VJSONArray, false);
			plain->Push(VJSONValue(number));
			dated->Push(VJSONValue(number));
			VJSONValue date;
			date.SetDate(0);
			dated->Push(date);
			const bool inPlace = VJSONValidator(VJSONValue(plain.Get()), Parse(schema)).Validate(nullptr);
			const bool throughText = VJSONValidator(VJSONValue(dated.Get()), Parse(schema)).Validate(nullptr);
			EXPECT_EQ(inPlace, throughText);
		}
	}
	// Strings are judged by their characters, outside the basic plane included.
	VRefPtr<VJSONArray> text(new VJSONArray, false);
	text->Push(VJSONValue(VString(std::u16string_view(u"\U0001F600ab"))));
	EXPECT_TRUE(VJSONValidator(VJSONValue(text.Get()), Parse(R"({"items":{"maxLength":3,"pattern":"b$"}})")).Validate(nullptr));
	EXPECT_FALSE(VJSONValidator(VJSONValue(text.Get()), Parse(R"({"items":{"maxLength":2}})")).Validate(nullptr));
}

TEST(VJSONValidator, EachFailureNamesItsPath)
{
	VRefPtr<VJSONArray> errors(new VJSONArray, false);
	EXPECT_FALSE(VJSONValidator(Parse(R"({"a":{"b":"x"}})"), Parse(R"({"properties":{"a":{"properties":{"b":{"type":"number"}}}}})")).Validate(errors.Get()));
	ASSERT_GE(errors->GetCount(), 1u);
	VJSONObject* first = errors->GetNth(0).GetObject();
	ASSERT_NE(first, nullptr);
	VString path, message;
	EXPECT_TRUE(first->GetPropertyAsString(VString(VJSONValidator::ErrorInfo_jsonPath), path));
	EXPECT_NE(path.ToUTF8().find("b"), std::string::npos) << path.ToUTF8();
	EXPECT_TRUE(first->GetPropertyAsString(VString(VJSONValidator::ErrorInfo_message), message));
	EXPECT_FALSE(message.IsEmpty());
	EXPECT_EQ(first->GetProperty(VString(VJSONValidator::ErrorInfo_code)).GetNumber(), 1);
}

TEST(VJSONValidator, SchemasThatCannotBeUsedAreRefused)
{
	const char* const schemas[] = {
		R"({"properties":{"a":{"$ref":"http://127.0.0.1:9/other.json"}}})",
		R"({"properties":{"a":{"$ref":"other.json#/x"}}})",
		R"({"type":12})",
	};
	for (const char* schema : schemas) {
		SCOPED_TRACE(schema);
		VRefPtr<VJSONArray> errors(new VJSONArray, false);
		EXPECT_FALSE(VJSONValidator(Parse(R"({"a":1})"), Parse(schema)).Validate(errors.Get()));
		ASSERT_EQ(errors->GetCount(), 1u);
		EXPECT_EQ(errors->GetNth(0).GetObject()->GetProperty(VString(VJSONValidator::ErrorInfo_code)).GetNumber(), 2);
	}
}

} // namespace
