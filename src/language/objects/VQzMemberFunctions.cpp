/*
 * Backs the native member functions of collections. A static table gives each member its name,
 * prototype line and read-only mark, and a function object answers the JSON calls made about it.
 * Both constructors end in Analyse, which turns the prototype into the syntax and grammar buffers
 * and records whether both passes succeeded. The constructor that takes a body also looks its name
 * up in the table to decide the read-only mark. Nothing here runs a body: the object carries it,
 * or a command number, for its callers. Table indexes follow the order of declaration.
 */
#include "language/objects/VQzMemberFunctions.h"

#include "platform/base/VJSONCloner.h"

#include <cstring>
#include <iterator>
#include <new>

using namespace ulmo;

namespace {

// The member functions of collections with their prototype lines, in registration order.
constexpr MemberFunctionPrototype kCollectionMembers[] = {
	{ "push", "j <== push : 1 : E ; { E }" },
	{ "unshift", "j <== unshift : 1 : E ; { E }" },
	{ "pop", "E <== pop : 1" },
	{ "shift", "E <== shift : 1" },
	{ "join", "S <== join : 1 : a ; L'" , true },
	{ "map", "j <== map : 1 : { E }" },
	{ "extract", "j <== extract : 1 : E ; { E }" , true },
	{ "query", "j <== query : 1 : a ; { E }" , true },
	{ "indices", "j <== indices : 1 : a ; { E }" , true },
	{ "insert", "j <== insert : 1 : L ; E" },
	{ "remove", "j <== remove : 1 : L ; L'" },
	{ "combine", "j <== combine : 1 : j ; L'" },
	{ "concat", "j <== concat : 1 : E ; { E }" , true },
	{ "reverse", "j <== reverse : 1" },
	{ "orderBy", "j <== orderBy : 1 :  L' | a' | j' " , true },
	{ "orderByMethod", "j <== orderByMethod : 1 :  { E }" },
	{ "clear", "j <== clear : 1" },
	{ "sort", "j <== sort : 1 : { E }" },
	{ "filter", "j <== filter : 1 : a ; { E }" },
	{ "some", "B <== some : 1 : ( L ; a ) | a ; { E }" },
	{ "every", "B <== every : 1 : ( L ; a ) | a ; { E }" },
	{ "findIndex", "L <== findIndex : 1 : ( L ; a ) | a ; { E }" },
	{ "find", "E <== find : 1 : ( L ; a ) | a ; { E }" },
	{ "reduce", "E <== reduce : 1 : a ; L' ; { E }" },
	{ "lastIndexOf", "L <== lastIndexOf : 1 : E ; L'" , true },
	{ "indexOf", "L <== indexOf : 1 : E ; L'" , true },
	{ "slice", "j <== slice : 1 : L ; L'" , true },
	{ "equal", "B <== equal : 1 : j ; L'" , true },
	{ "distinct", "j <== distinct : 1 : a' ; L'" , true },
	{ "countValues", "j <== countValues : 1 : E ; a'" , true },
	{ "sum", "j <== sum : 1 : a'" , true },
	{ "average", "j <== average : 1 : a'" , true },
	{ "count", "j <== count : 1 : a'" , true },
	{ "min", "j <== min : 1 : a'" , true },
	{ "max", "j <== max : 1 : a'" , true },
	{ "copy", "j <== copy : 1 : L'" , true },
	{ "resize", "j <== resize : 1 : L ; E'" },
	{ "fill", "j <== fill : 1 : E ; L' ; L'" },
};

// Built on first use and shared afterwards, so property lookups compare against one constant
// instead of building a string per call.
const VString& NameProperty()
{
	static const VString name("name");
	return name;
}

const VString& PrototypeProperty()
{
	static const VString prototype("prototype");
	return prototype;
}

} // namespace

// --- VQzMemberFunction

VQzMemberFunction::VQzMemberFunction(int32_t inCommandNumber, const VString& inName, const VString& inPrototype)
	: fCommandNumber(inCommandNumber)
	, fName(inName)
	, fPrototype(inPrototype)
{
	Analyse();
}

// A name outside the table gives index -1 and then a null entry, so fReadOnly keeps its default of
// false. "join" with the table's exact line gives true; "join" with another line, or "push", whose
// entry has no mark, gives false.
VQzMemberFunction::VQzMemberFunction(VQzMemberFunctionBody inBody, const VString& inName, const VString& inPrototype)
	: fBody(inBody)
	, fName(inName)
	, fPrototype(inPrototype)
{
	// Only a registered member's own body is known to change nothing.
	if (const MemberFunctionPrototype* registered = GetCollectionMemberFunction(FindCollectionMemberFunction(inName)))
		fReadOnly = registered->fReadOnly && inPrototype == VString(registered->fPrototype);
	Analyse();
}

void VQzMemberFunction::Analyse()
{
	// The syntax line's own name and theme are not kept: the function has its own name.
	VListSyntaxAnalyser analyser;
	VString lineName;
	int32_t theme = 0;
	const bool syntax = analyser.AnalyseSyntax(fPrototype, fSyntax, lineName, theme);
	// Runs even when the syntax pass failed, because the two results are joined only afterwards;
	// one buffer may therefore be filled while IsAnalysed is false.
	const bool grammar = analyser.AnalyseGrammar(fPrototype, fGrammar);
	fAnalysed = syntax && grammar;
}

void VQzMemberFunction::GetDescription(VString& outDescription) const
{
	outDescription = "<<Native Function: ";
	outDescription.AppendString(fName);
	outDescription.AppendCString(" >>");
}

// Answers the two built-in names only; for another name outValue is left untouched and
// JSON_IMPL_DEFAULT hands the question back to the caller.
JSONImplStatus VQzMemberFunction::IJSON_GetProperty(const VJSONObject&, const VString& inName, VJSONValue& outValue) const
{
	if (inName == NameProperty()) {
		outValue = VJSONValue(fName);
		return JSON_IMPL_OK;
	}
	if (inName == PrototypeProperty()) {
		outValue = VJSONValue(fPrototype);
		return JSON_IMPL_OK;
	}
	return JSON_IMPL_DEFAULT;
}

bool VQzMemberFunction::IJSON_Clear(VJSONObject&)
{
	return false;
}

bool VQzMemberFunction::IJSON_IsEmpty(const VJSONObject&) const
{
	return false;
}

// The text is the plain description, not JSON, and goes to outText; the writer is not used.
JSONImplStatus VQzMemberFunction::IJSON_Stringify(const VJSONObject&, VJSONWriter&, VString& outText, VError& outError) const
{
	outError = VE_OK;
	GetDescription(outText);
	return JSON_IMPL_OK;
}

// The clone goes through the command number constructor, so its body is null and IsReadOnly is
// false whatever the source had. A clone of the registered "join" keeps its name, prototype and
// buffers, but has command number 0.
JSONImplStatus VQzMemberFunction::IJSON_Clone(const VJSONObject& inObject, VJSONCloner& inCloner, VJSONValue& outValue, VError& outError) const
{
	outError = VE_OK;
	auto* function = new (std::nothrow) VQzMemberFunction(fCommandNumber, fName, fPrototype);
	VJSONObject* object = function ? new (std::nothrow) VJSONObject(function) : nullptr;
	if (function)
		function->Release(); // the object holds it now
	// Covers both failed allocations: without a function no object is tried, and without an object
	// the function's only reference has just been released.
	if (!object) {
		outError = VE_VALUE_CANNOT_BE_SERIALIZED;
		return JSON_IMPL_ERROR;
	}
	VError err = inObject.CloneProperties(inCloner, *object);
	if (err != VE_OK) {
		object->Release();
		outError = err;
		return JSON_IMPL_ERROR;
	}
	outValue = VJSONValue(object);
	object->Release();
	return JSON_IMPL_OK;
}

// Must list the same names that IJSON_GetProperty answers; a property added to one belongs in the
// other.
void VQzMemberFunction::IJSON_GetPropertyNames(const VJSONObject&, std::vector<VString>& outNames) const
{
	outNames.push_back(NameProperty());
	outNames.push_back(PrototypeProperty());
}

bool VQzMemberFunction::IJSON_GetDescription(const VJSONObject&, VString& outDescription) const
{
	GetDescription(outDescription);
	return true;
}

// --- The member functions of collections

int32_t CountCollectionMemberFunctions()
{
	return int32_t(std::size(kCollectionMembers));
}

const MemberFunctionPrototype* GetCollectionMemberFunction(int32_t inIndex)
{
	if (inIndex < 0 || inIndex >= CountCollectionMemberFunctions())
		return nullptr;
	return &kCollectionMembers[inIndex];
}

// Bytes are compared exactly, so "join" gives 4 while "Join" and null give -1.
int32_t FindCollectionMemberFunction(const char* inName)
{
	if (!inName)
		return -1;
	for (int32_t i = 0; i < CountCollectionMemberFunctions(); ++i)
		if (std::strcmp(kCollectionMembers[i].fName, inName) == 0)
			return i;
	return -1;
}

int32_t FindCollectionMemberFunction(const VString& inName)
{
	// The temporary UTF-8 string lives until the end of this statement, so its c_str() stays valid
	// during the search.
	return FindCollectionMemberFunction(inName.ToUTF8().c_str());
}
