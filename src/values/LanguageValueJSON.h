#pragma once

// Language values as JSON values and back. Objects and collections are JSON already; every
// other kind is converted, with option bits that say how dates and times travel.

#include "values/LanguageValue.h"

#include "platform/base/VJSONCloner.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VJSONWriter.h"

class VDBLanguageContext;

// Option bits of the conversions (other bits are ignored).
constexpr uint32_t kJSONLocalDates = 1; // dates read and written as local dates, else UTC
constexpr uint32_t kJSONDatesAsStrings = 2; // dates as date-time strings, else JSON dates
constexpr uint32_t kJSONTimesInMilliseconds = 4; // times × 1000, else seconds

// The option bits a data source's option flags ask for.
uint32_t GetJSONConversionOptions(uint32_t inDataSourceFlags);

// Fills the JSON value; 0, -2 for a kind without JSON form, -3 when a text cannot be read,
// -4 when a picture cannot be made into JSON.
int32_t LanguageValueToJSON(const LanguageValue& inCell, ulmo::VJSONValue& outValue, uint32_t inOptions);
// Fills a typed cell (kind 5 chooses the kind) whose previous content is gone; 0 or -2.
// *outOwned tells whether the cell now holds storage of its own made from the JSON.
int32_t SetLanguageValueFromJSON(const ulmo::VJSONValue& inValue, LanguageValue& ioCell, uint32_t inOptions, bool* outOwned);
void SetUntypedValueFromJSON(const ulmo::VJSONValue& inValue, LanguageValue& outCell);
// The kind a JSON type maps to for older code.
uBYTE GetValueKindForJSONType(ulmo::JSONType inType);

// A cloner that knows the language context it clones for.
class VJSONClonerQz : public ulmo::VJSONCloner {
public:
	VJSONClonerQz(VDBLanguageContext* inContext, uint32_t inOptions)
		: VJSONCloner(ulmo::JSON_CLONER_CALL_IMPLEMENTATIONS)
		, fContext(inContext)
		, fQzOptions(inOptions)
	{}
	~VJSONClonerQz() override = default;
	VDBLanguageContext* GetContext() const { return fContext; }
	uint32_t GetQzOptions() const { return fQzOptions; }

private:
	VDBLanguageContext* fContext;
	uint32_t fQzOptions;
};

// A writer whose context decides how dates and times are written.
class VJSONWriterQz : public ulmo::VJSONWriter {
public:
	VJSONWriterQz(VDBLanguageContext* inContext, ulmo::sLONG inOptions)
		: VJSONWriter(inOptions)
		, fContext(inContext)
	{}
	~VJSONWriterQz() override = default;
	VDBLanguageContext* GetContext() const { return fContext; }
	using VJSONWriter::StringifyValue;
	// The JSON text of a value; 0 or a toolkit error (3 for kinds without a text form).
	[[nodiscard]] ulmo::VError StringifyValue(const LanguageValue& inCell, ulmo::VString& outText);

private:
	VDBLanguageContext* fContext;
};
