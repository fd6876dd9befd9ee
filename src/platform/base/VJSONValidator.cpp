/*
 * Validates a JSON value against a JSON schema with valijson and reports failures as JSON objects.
 * The schema goes through text into an nlohmann-json document, which ConfineFormatsToStrings edits
 * before valijson parses it. A plain value is walked in place through the Qz adapter classes;
 * another goes through text like the schema. Both roads must show valijson the same value, hence
 * the care taken over integers and doubles. The adapters point into the value without holding it,
 * so it must stay alive and unchanged while validation runs.
 */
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

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

// valijson reads plain values in place: what Stringify writes and nlohmann-json would read back,
// without the text between. Values with anything else (an object's own implementation, dates,
// undefined, numbers that are not finite) take the text road instead.
namespace valijson {
namespace adapters {

class QzJSONAdapter;
class QzJSONArrayValueIterator;
class QzJSONObjectMemberIterator;
typedef std::pair<std::string, QzJSONAdapter> QzJSONObjectMember;

// A view that is cheap to copy: it points at the array without owning it, and a null pointer reads
// as an empty array, since size() is 0 and begin() equals end().
class QzJSONArray {
public:
	typedef QzJSONArrayValueIterator const_iterator;
	typedef QzJSONArrayValueIterator iterator;
	QzJSONArray()
		: fArray(nullptr)
	{}
	explicit QzJSONArray(const ulmo::VJSONArray* inArray)
		: fArray(inArray)
	{}
	QzJSONArrayValueIterator begin() const;
	QzJSONArrayValueIterator end() const;
	size_t size() const { return fArray ? fArray->GetCount() : 0; }

private:
	const ulmo::VJSONArray* fArray;
};

class QzJSONObject {
public:
	typedef QzJSONObjectMemberIterator const_iterator;
	typedef QzJSONObjectMemberIterator iterator;
	QzJSONObject()
		: fObject(nullptr)
	{}
	explicit QzJSONObject(const ulmo::VJSONObject* inObject)
		: fObject(inObject)
	{}
	QzJSONObjectMemberIterator begin() const;
	QzJSONObjectMemberIterator end() const;
	QzJSONObjectMemberIterator find(const std::string& inName) const;
	size_t size() const { return fObject ? size_t(fObject->GetCount()) : 0; }

private:
	const ulmo::VJSONObject* fObject;
};

// valijson keeps frozen values beyond the adapter they came from, so this type holds a VJSONValue
// of its own where QzJSONValue has only a pointer.
class QzJSONFrozenValue : public FrozenValue {
public:
	explicit QzJSONFrozenValue(const ulmo::VJSONValue& inValue)
		: fValue(inValue)
	{}
	FrozenValue* clone() const override { return new QzJSONFrozenValue(fValue); }
	bool equalTo(const Adapter& inOther, bool inStrict) const override;

private:
	ulmo::VJSONValue fValue; // holds its object or array
};

// Numbers as nlohmann-json reads what the writer writes: integers when the text has neither a
// point nor an exponent.
inline bool IsIntegerText(double inNumber)
{
	if (!std::isfinite(inNumber) || inNumber != std::trunc(inNumber))
		return false; // -0 is written "-0", an integer
	// Up to 2^53 either way a whole number is taken as an integer without formatting it, which
	// spares the common case.
	if (inNumber >= -9007199254740992.0 && inNumber <= 9007199254740992.0)
		return true;
	// Whole numbers below -2^63 or from 2^64 up fit neither 64-bit integer type, and nlohmann-json
	// reads them as doubles.
	if (inNumber < -9223372036854775808.0 || inNumber >= 18446744073709551616.0)
		return false;
	// In between, the shortest text decides: 1e18 comes out as "1e+18" and is a double, while
	// 9007199254740994 comes out as digits alone and is an integer. The shortest form of a double
	// takes at most 24 characters, so the buffer holds it.
	char buffer[32];
	auto written = std::to_chars(buffer, buffer + sizeof(buffer), inNumber);
	return std::find_if(buffer, written.ptr, [](char c) { return c == '.' || c == 'e'; }) == written.ptr;
}

// Answers valijson's questions about one value through a borrowed pointer. A getter returns false,
// or an empty optional, and leaves its output alone when the value is of another kind. A default
// one points at the shared undefined value, so fValue needs no null test.
class QzJSONValue {
public:
	QzJSONValue()
		: fValue(&ulmo::VJSONValue::sUndefined)
	{}
	explicit QzJSONValue(const ulmo::VJSONValue& inValue)
		: fValue(&inValue)
	{}

	FrozenValue* freeze() const { return new QzJSONFrozenValue(*fValue); }
	opt::optional<QzJSONArray> getArrayOptional() const
	{
		if (fValue->IsArray())
			return opt::make_optional(QzJSONArray(fValue->GetArray()));
		return {};
	}
	bool getArraySize(size_t& outSize) const
	{
		if (!fValue->IsArray())
			return false;
		outSize = fValue->GetArray()->GetCount();
		return true;
	}
	bool getBool(bool& outValue) const
	{
		if (!fValue->IsBool())
			return false;
		outValue = fValue->GetBool();
		return true;
	}
	bool getDouble(double& outValue) const
	{
		// Whole numbers such as 3 are refused here and answered by getInteger: a number is one or
		// the other, not both.
		if (!isDouble())
			return false;
		outValue = fValue->GetNumber();
		return true;
	}
	bool getInteger(int64_t& outValue) const
	{
		if (!isInteger())
			return false;
		// The conversion below goes through uint64_t because turning a double of 2^63 or more
		// straight into int64_t is undefined. 2^63 itself comes back as -9223372036854775808.
		const double number = fValue->GetNumber();
		// Past the signed range nlohmann-json keeps an unsigned number, read back as it wraps.
		outValue = number >= 9223372036854775808.0 ? int64_t(uint64_t(number)) : int64_t(number);
		return true;
	}
	opt::optional<QzJSONObject> getObjectOptional() const
	{
		if (fValue->IsObject())
			return opt::make_optional(QzJSONObject(fValue->GetObject()));
		return {};
	}
	bool getObjectSize(size_t& outSize) const
	{
		if (!fValue->IsObject())
			return false;
		outSize = size_t(fValue->GetObject()->GetCount());
		return true;
	}
	bool getString(std::string& outValue) const
	{
		if (!fValue->IsString())
			return false;
		outValue = fValue->GetString().ToUTF8();
		return true;
	}
	// Tells valijson that kinds are distinct in this source, so that the text "1" is not taken for
	// a number.
	static bool hasStrictTypes() { return true; }
	bool isArray() const { return fValue->IsArray(); }
	bool isBool() const { return fValue->IsBool(); }
	// isDouble and isInteger split the numbers by how they would be written, since GetNumber gives
	// a double for both: 3.0 is an integer, 3.5 a double.
	bool isDouble() const { return fValue->IsNumber() && !IsIntegerText(fValue->GetNumber()); }
	bool isInteger() const { return fValue->IsNumber() && IsIntegerText(fValue->GetNumber()); }
	bool isNull() const { return fValue->IsNull(); }
	bool isNumber() const { return fValue->IsNumber(); }
	bool isObject() const { return fValue->IsObject(); }
	bool isString() const { return fValue->IsString(); }

private:
	const ulmo::VJSONValue* fValue;
};

class QzJSONAdapter : public BasicAdapter<QzJSONAdapter, QzJSONArray, QzJSONObjectMember, QzJSONObject, QzJSONValue> {
public:
	QzJSONAdapter()
		: BasicAdapter()
	{}
	explicit QzJSONAdapter(const ulmo::VJSONValue& inValue)
		: BasicAdapter(QzJSONValue(inValue))
	{}
};

// Walks an array by position, building an adapter for an element on demand. Equality looks at the
// position alone, so only iterators over the same array can be compared.
class QzJSONArrayValueIterator {
public:
	using iterator_category = std::bidirectional_iterator_tag;
	using value_type = QzJSONAdapter;
	using difference_type = QzJSONAdapter;
	using pointer = QzJSONAdapter*;
	using reference = QzJSONAdapter&;

	QzJSONArrayValueIterator(const ulmo::VJSONArray* inArray, size_t inIndex)
		: fArray(inArray)
		, fIndex(inIndex)
	{}
	QzJSONAdapter operator*() const { return QzJSONAdapter(fArray->GetNth(fIndex)); }
	// Dereferencing makes a temporary; the proxy holds it so that -> has an object to point to.
	DerefProxy<QzJSONAdapter> operator->() const { return DerefProxy<QzJSONAdapter>(**this); }
	bool operator==(const QzJSONArrayValueIterator& inOther) const { return fIndex == inOther.fIndex; }
	bool operator!=(const QzJSONArrayValueIterator& inOther) const { return fIndex != inOther.fIndex; }
	const QzJSONArrayValueIterator& operator++()
	{
		++fIndex;
		return *this;
	}
	QzJSONArrayValueIterator operator++(int)
	{
		QzJSONArrayValueIterator before(*this);
		++fIndex;
		return before;
	}
	const QzJSONArrayValueIterator& operator--()
	{
		--fIndex;
		return *this;
	}
	// Goes through a signed type so that a negative step works: from 5, -2 gives 3.
	void advance(std::ptrdiff_t inBy) { fIndex = size_t(std::ptrdiff_t(fIndex) + inBy); }

private:
	const ulmo::VJSONArray* fArray;
	size_t fIndex;
};

// The object's counterpart of the array iterator, going by property position. The name is
// converted to a new UTF-8 string at each dereference, while the value is only pointed at.
class QzJSONObjectMemberIterator {
public:
	using iterator_category = std::bidirectional_iterator_tag;
	using value_type = QzJSONObjectMember;
	using difference_type = QzJSONObjectMember;
	using pointer = QzJSONObjectMember*;
	using reference = QzJSONObjectMember&;

	QzJSONObjectMemberIterator(const ulmo::VJSONObject* inObject, ulmo::VIndex inIndex)
		: fObject(inObject)
		, fIndex(inIndex)
	{}
	QzJSONObjectMember operator*() const { return QzJSONObjectMember(fObject->GetNameAt(fIndex).ToUTF8(), QzJSONAdapter(fObject->GetValueAt(fIndex))); }
	DerefProxy<QzJSONObjectMember> operator->() const { return DerefProxy<QzJSONObjectMember>(**this); }
	bool operator==(const QzJSONObjectMemberIterator& inOther) const { return fIndex == inOther.fIndex; }
	bool operator!=(const QzJSONObjectMemberIterator& inOther) const { return fIndex != inOther.fIndex; }
	const QzJSONObjectMemberIterator& operator++()
	{
		++fIndex;
		return *this;
	}
	QzJSONObjectMemberIterator operator++(int)
	{
		QzJSONObjectMemberIterator before(*this);
		++fIndex;
		return before;
	}
	const QzJSONObjectMemberIterator& operator--()
	{
		--fIndex;
		return *this;
	}

private:
	const ulmo::VJSONObject* fObject;
	ulmo::VIndex fIndex;
};

template <>
struct AdapterTraits<valijson::adapters::QzJSONAdapter> {
	typedef ulmo::VJSONValue DocumentType;
	static std::string adapterName() { return "QzJSONAdapter"; }
};

// These bodies stand after the adapter and iterator classes because they need them complete.
inline bool QzJSONFrozenValue::equalTo(const Adapter& inOther, bool inStrict) const { return QzJSONAdapter(fValue).equalTo(inOther, inStrict); }
inline QzJSONArrayValueIterator QzJSONArray::begin() const { return QzJSONArrayValueIterator(fArray, 0); }
inline QzJSONArrayValueIterator QzJSONArray::end() const { return QzJSONArrayValueIterator(fArray, size()); }
inline QzJSONObjectMemberIterator QzJSONObject::begin() const { return QzJSONObjectMemberIterator(fObject, 0); }
inline QzJSONObjectMemberIterator QzJSONObject::end() const { return QzJSONObjectMemberIterator(fObject, ulmo::VIndex(size())); }
inline QzJSONObjectMemberIterator QzJSONObject::find(const std::string& inName) const
{
	if (!fObject)
		return end();
	ulmo::VString name;
	name.FromUTF8(inName);
	// A negative index means the name is absent, which valijson learns by getting end().
	const ulmo::sLONG index = fObject->FindPropertyIndex(name);
	return index < 0 ? end() : QzJSONObjectMemberIterator(fObject, index);
}

} // namespace adapters
} // namespace valijson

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
// Also given to a value that cannot be turned into JSON and to an exception thrown while
// validating, so it does not always point at the schema.
constexpr sLONG kSchemaUnreadable = 2;

// Whether the value reads the same through the adapter as through its text: nothing but
// plain objects, arrays, strings, finite numbers, booleans and null, within the writer's depth.
bool IsPlainJSON(const VJSONValue& inValue, sLONG inDepth)
{
	switch (inValue.GetType()) {
		case JSON_null:
		case JSON_true:
		case JSON_false:
		case JSON_string: return true;
		case JSON_number: return std::isfinite(inValue.GetNumber());
		case JSON_object: {
			const VJSONObject* object = inValue.GetObject();
			// The depth limit also ends the walk of an object that contains itself. False here
			// only sends the value to the text road; it is not yet a failure.
			if (inDepth >= kJSONMaxDepth || object->GetImplementation() != nullptr)
				return false;
			for (VIndex i = 0; i < object->GetCount(); ++i) {
				if (!IsPlainJSON(object->GetValueAt(i), inDepth + 1))
					return false;
			}
			return true;
		}
		case JSON_array: {
			const VJSONArray* array = inValue.GetArray();
			if (inDepth >= kJSONMaxDepth)
				return false;
			for (VSize i = 0; i < array->GetCount(); ++i) {
				if (!IsPlainJSON(array->GetNth(i), inDepth + 1))
					return false;
			}
			return true;
		}
		default: return false; // undefined, dates
	}
}

// The keywords whose value is a schema, a list of schemas, or names each with a schema
// ("items" is either of the first two, a dependency a schema or a list of names).
const char* const kSchemaKeywords[] = { "additionalItems", "additionalProperties", "contains", "else", "if", "items", "not", "propertyNames", "then" };
// "items" stands in two tables but is walked once: given an array, ConfineFormatsToStrings returns
// at its first test, and given an object, the list loop skips it.
const char* const kSchemaListKeywords[] = { "allOf", "anyOf", "items", "oneOf" };
const char* const kSchemaMapKeywords[] = { "definitions", "dependencies", "patternProperties", "properties" };

// "format" constrains strings only, but valijson reads whatever value it meets as a text
// (and refuses objects): each schema's format moves into its "allOf" as
// {"anyOf": [{"not": {"type": "string"}}, {"format": F}]}, whose first branch stops a value
// of another kind. Lists keep their positions, so that the schema's pointers still designate
// what they did.
void ConfineFormatsToStrings(nlohmann::json& ioSchema, sLONG inDepth)
{
	if (!ioSchema.is_object() || inDepth > kJSONMaxDepth)
		return;
	// Subschemas are rewritten before this level's format is. Were the wrapper added to "allOf"
	// first, the walk would enter it, find its "format" and wrap it again.
	for (const char* keyword : kSchemaKeywords) {
		auto found = ioSchema.find(keyword);
		if (found != ioSchema.end())
			ConfineFormatsToStrings(*found, inDepth + 1);
	}
	for (const char* keyword : kSchemaListKeywords) {
		auto found = ioSchema.find(keyword);
		if (found != ioSchema.end() && found->is_array())
			for (nlohmann::json& element : *found)
				ConfineFormatsToStrings(element, inDepth + 1);
	}
	for (const char* keyword : kSchemaMapKeywords) {
		auto found = ioSchema.find(keyword);
		if (found != ioSchema.end() && found->is_object())
			for (auto& [name, element] : found->items())
				ConfineFormatsToStrings(element, inDepth + 1);
	}
	auto format = ioSchema.find("format");
	auto all = ioSchema.find("allOf");
	// A format that is no string, or that stands beside an "allOf" that is no array, is left for
	// the schema parser to judge.
	if (format == ioSchema.end() || !format->is_string() || (all != ioSchema.end() && !all->is_array()))
		return;
	// The wrapper takes its copy of the format before erase() ends the iterator.
	nlohmann::json onStrings = { { "anyOf", nlohmann::json::array({ { { "not", { { "type", "string" } } } }, { { "format", *format } } }) } };
	ioSchema.erase(format);
	// Without an "allOf" the index creates a null, which push_back turns into an array. With one,
	// the wrapper goes last, so "/allOf/0" still names the same schema.
	ioSchema["allOf"].push_back(std::move(onStrings));
}

// Draft 4 when the schema says so in "$schema", else draft 7.
valijson::SchemaParser::Version DraftOf(const nlohmann::json& inSchema)
{
	// A schema may also be a plain true or false, which has no "$schema" and is read as draft 7,
	// where it is allowed.
	if (inSchema.is_object()) {
		auto named = inSchema.find("$schema");
		if (named != inSchema.end() && named->is_string() && named->get_ref<const std::string&>().find("draft-04") != std::string::npos)
			return valijson::SchemaParser::kDraft4;
	}
	return valijson::SchemaParser::kDraft7;
}

bool ToNlohmann(const VJSONValue& inValue, nlohmann::json& outJSON)
{
	VString text;
	if (inValue.Stringify(text) != VE_OK)
		return false;
	// With exceptions off, text that does not parse gives a discarded value instead of throwing,
	// and the caller gets false.
	outJSON = nlohmann::json::parse(text.ToUTF8(), nullptr, false);
	return !outJSON.is_discarded();
}

void PushError(VJSONArray* ioErrors, const std::string& inPath, sLONG inCode, const std::string& inMessage, const std::string& inSchemaPath)
{
	// A null list means the caller wants only the verdict.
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
	const bool plain = IsPlainJSON(fValue, 0);
	// A plain value skips the conversion and leaves its nlohmann document unused. The schema is
	// converted in either case, since the rewriting works on that copy and not on fSchema.
	if ((!plain && !ToNlohmann(fValue, value)) || !ToNlohmann(fSchema, schemaJSON)) {
		PushError(ioErrors, std::string(), kSchemaUnreadable, "the value or the schema cannot be read", std::string());
		return false;
	}
	valijson::Schema schema;
	// The rewriting must come before populateSchema, which builds the constraints from what it
	// finds then. A schema that valijson refuses arrives as an exception and becomes one error
	// entry.
	try {
		valijson::SchemaParser parser(DraftOf(schemaJSON));
		ConfineFormatsToStrings(schemaJSON, 0);
		valijson::adapters::NlohmannJsonAdapter schemaAdapter(schemaJSON);
		parser.populateSchema(schemaAdapter, schema); // no fetch callback: nothing remote is read
	} catch (const std::exception& e) {
		PushError(ioErrors, std::string(), kSchemaUnreadable, e.what(), std::string());
		return false;
	}
	valijson::Validator validator;
	valijson::ValidationResults results;
	bool valid = false;
	try {
		if (plain)
			valid = validator.validate(schema, valijson::adapters::QzJSONAdapter(fValue), &results);
		else
			valid = validator.validate(schema, valijson::adapters::NlohmannJsonAdapter(value), &results);
	} catch (const std::exception& e) {
		PushError(ioErrors, std::string(), kSchemaUnreadable, e.what(), std::string());
		return false;
	}
	valijson::ValidationResults::Error error;
	bool described = false;
	// popError takes entries out of the results until none is left. The steps of the context are
	// joined, "<root>" and "[0]" giving "<root>[0]", and the same text serves as value path and as
	// schema path.
	while (results.popError(error)) {
		std::string path;
		for (const std::string& step : error.context)
			path += step;
		PushError(ioErrors, path, kValidationFailed, error.description, path);
		described = true;
	}
	// Some refusals come without a description (a false schema, a property name refused).
	if (!valid && !described)
		PushError(ioErrors, "<root>", kValidationFailed, "the value does not satisfy the schema", "<root>");
	// The verdict is the validator's own and does not depend on whether errors were listed.
	return valid;
}

} // namespace ulmo
