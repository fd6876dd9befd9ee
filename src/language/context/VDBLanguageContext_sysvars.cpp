/*
 * Creates the system variables of a process, reads and writes them afterwards, and names form
 * variables and value types. "OK" and "Document" are reached through data sources kept on a
 * context, the delimiters and "Error" through the general variable calls, and all five are looked
 * up by the same Pascal names. InitSystemVariables has to run first: until then IsOKSet answers
 * false and the setters do nothing. The type name functions are independent of this and look only
 * at the cell they are given.
 */
#include "language/context/VDBLanguageContext.h"

#include "language/datasources/VDataSource_variable.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"

#include <cstring>

using namespace ulmo;

namespace {

// Pascal names of the system variables: one spelling for creation and lookup.
struct PascalName {
	// One length byte, then the characters with no terminator: "OK" is stored as 2, 'O', 'K'. That
	// leaves room for 31 characters, and the constructor does not check the length.
	uint8_t fBytes[32];
	explicit PascalName(const char* inName)
	{
		size_t length = strlen(inName);
		fBytes[0] = uint8_t(length);
		memcpy(fBytes + 1, inName, length);
	}
};

const PascalName kOK("OK");
const PascalName kDocument("Document");
const PascalName kFieldDelimiter("FldDelimit");
const PascalName kRecordDelimiter("RecDelimit");
const PascalName kError("Error");

void MakeLong(LanguageValue& outCell, int32_t inValue)
{
	// Writes over the cell without clearing it, so it must not hold anything that needs releasing.
	outCell.fKind = lkLongInteger;
	CellSet<int32_t>(&outCell, kValueOffset, inValue);
}

} // namespace

void VDBLanguageContext::InitSystemVariables()
{
	// "OK" and "Document" are kept as data sources on this context; the others are set on
	// the wrapper (this context when it has none), which routes them to their keeper.
	fOKVariable = VRefPtr<VDataSource_variable>(new VDataSource_variable(this, 1, kOK.fBytes, VDataSource::kConvert | VDataSource::kLenient), false);
	// IsOKSet therefore answers false until SetOK(true) is called.
	fOKVariable->SetLong(0);
	MarkVariable(1, kOK.fBytes);
	fDocumentVariable = VRefPtr<VDataSource_variable>(new VDataSource_variable(this, 1, kDocument.fBytes, VDataSource::kConvert), false);
	fDocumentVariable->SetString(VString());
	MarkVariable(1, kDocument.fBytes);
	VDBLanguageContext* target = WrapperOrSelf();
	StLanguageValue cell;
	// The defaults 9 and 13 are repeated in GetTextDelimiters, which falls back on them when a
	// variable cannot be read; change both places together.
	const std::pair<const PascalName*, int32_t> longs[] = { { &kFieldDelimiter, 9 }, { &kRecordDelimiter, 13 }, { &kError, 0 } };
	for (const auto& [name, value] : longs) {
		MakeLong(cell.Get(), value);
		target->SetVariableValue(1, name->fBytes, 0, cell.Get(), 6, nullptr, nullptr);
		// The value is set on the target, but the variable is marked on this context, as for the
		// two data sources above.
		MarkVariable(1, name->fBytes);
	}
}

// The sources live on the context the process was made with; the contexts it wraps (the
// ones a called method's frame holds) reach them through it.
bool VDBLanguageContext::IsOKSet()
{
	VDataSource_variable* source = WrapperOrSelf()->fOKVariable.Get();
	int32_t value = 0;
	// A missing source, a failed read, zero and a negative number all count as not set.
	return source && source->GetLong(value) == kDsOK && value > 0;
}

void VDBLanguageContext::SetOK(bool inOK)
{
	if (VDataSource_variable* source = WrapperOrSelf()->fOKVariable.Get())
		source->SetLong(inOK ? 1 : 0);
}

void VDBLanguageContext::SetDocument(const VString& inPath)
{
	if (VDataSource_variable* source = WrapperOrSelf()->fDocumentVariable.Get())
		source->SetString(inPath);
}

void VDBLanguageContext::GetTextDelimiters(int16_t* outFieldDelimiter, int16_t* outRecordDelimiter)
{
	// The default stays in place when the variable cannot be copied. Only the low byte is
	// returned, so the result lies between 0 and 255: a stored 265 comes back as 9.
	auto read = [this](const PascalName& inName, int32_t inDefault) -> int16_t {
		StLanguageValue cell;
		int32_t value = inDefault;
		if (CopyVariableValue(1, inName.fBytes, 0, cell.Get()) == 0)
			LanguageValueToLong(cell.Get(), &value, false);
		return int16_t(value & 0xFF);
	};
	if (outFieldDelimiter)
		*outFieldDelimiter = read(kFieldDelimiter, 9);
	if (outRecordDelimiter)
		*outRecordDelimiter = read(kRecordDelimiter, 13);
}

// The closing underscore keeps the form number apart from what is appended: form 1 with suffix 23
// cannot be confused with form 12 with suffix 3.
void MakeFormVariableName(int32_t inFormNumber, VString& outName)
{
	VString hex;
	hex.FromHexLong(uint32_t(inFormNumber), false);
	outName = VString("$form_");
	outName += hex;
	outName += "_";
}

// One counter on the effective context serves all form numbers and is advanced before use, so a
// second call for the same form gets a different name.
void VDBLanguageContext::MakeUniqueFormVariableName(int32_t inFormNumber, VString& outName)
{
	MakeFormVariableName(inFormNumber, outName);
	VString hex;
	hex.FromHexLong(uint32_t(++Effective()->fFormVariableCounter), false);
	outName += hex;
}

namespace {

// Null when the cell holds no reference or one of another class, so callers need a fallback.
VJSONObject* ObjectOf(const LanguageValue& inValue)
{
	return dynamic_cast<VJSONObject*>(GetCellReference(inValue));
}

VJSONArray* CollectionOf(const LanguageValue& inValue)
{
	return dynamic_cast<VJSONArray*>(GetCellReference(inValue));
}

} // namespace

void GetValueTypeName(const LanguageValue& inValue, VString& outName)
{
	const char* name = "unknown";
	// Kinds without a case, such as 36 and 37, keep "unknown".
	switch (inValue.fKind) {
		case 0:
		case 2:
		case 24:
		case 33: name = "String"; break;
		case 1:
		case 8:
		case 9:
		case 25:
		case 27:
		case 28:
		case 35: name = "Number"; break;
		case 3: name = "Graph"; break;
		case 4: name = "Date"; break;
		case 5: name = "None"; break;
		case 6: name = "Boolean"; break;
		case 7: name = "SubTable"; break;
		case 10: name = "Picture"; break;
		case 11: name = "Time"; break;
		case 12: name = "Variant"; break;
		case 13:
		case 14:
		case 15:
		case 16:
		case 17:
		case 18:
		case 19:
		case 20:
		case 21:
		case 22:
		case 26:
		case 29:
		case 31:
		case 32:
		case 34:
		case 39:
		case 41: name = "Array"; break;
		case 23:
		case 40: name = "Pointer"; break;
		case 30: name = "Blob"; break;
		case 38:
			// A live object reports its own class name; "Object" is left for a cell of this kind
			// with no object in it. Collections below work the same way.
			if (VJSONObject* object = ObjectOf(inValue)) {
				outName = object->getClassName();
				return;
			}
			name = "Object";
			break;
		case 42:
			if (VJSONArray* collection = CollectionOf(inValue)) {
				outName = collection->getClassName();
				return;
			}
			name = "Collection";
			break;
		default: break;
	}
	outName = VString(name);
}

// Objects and collections decide for themselves through TypeOf. Everything else, including such a
// cell with a null reference, is compared with the name from GetValueTypeName, so a cell of kind 4
// matches "Date".
bool ValueHasTypeName(const LanguageValue& inValue, const VString& inName)
{
	if (inValue.fKind == lkObject)
		if (VJSONObject* object = ObjectOf(inValue))
			return object->TypeOf(inName);
	if (inValue.fKind == lkCollection)
		if (VJSONArray* collection = CollectionOf(inValue))
			return collection->TypeOf(inName);
	VString name;
	GetValueTypeName(inValue, name);
	return name.EqualToStringRaw(inName);
}
