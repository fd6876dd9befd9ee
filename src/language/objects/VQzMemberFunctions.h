#pragma once

// Native member functions as the language sees them: a VQzMemberFunction is the JSON object
// implementation behind a member function value (its properties "name" and "prototype"),
// holding the routine or command number that runs it and the syntax and grammar buffers of
// its prototype line. The table below lists the member functions of collections, in
// registration order, with their prototype lines; the command registry binds their bodies.

#include "language/objects/VListSyntaxAnalyser.h"

#include "platform/base/VJSONObject.h"
#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {
class VJSONArray;
}
struct CommandCallBlock;

// A member function body: the receiver collection and the call's parameter block.
using VQzMemberFunctionBody = void (*)(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);

class VQzMemberFunction : public ulmo::IJSONObject {
public:
	// Made by a command number (component bridge) or a native routine (registered member
	// functions); both analyse the prototype into the syntax and grammar buffers.
	VQzMemberFunction(int32_t inCommandNumber, const ulmo::VString& inName, const ulmo::VString& inPrototype);
	VQzMemberFunction(VQzMemberFunctionBody inBody, const ulmo::VString& inName, const ulmo::VString& inPrototype);

	int32_t GetCommandNumber() const { return fCommandNumber; }
	VQzMemberFunctionBody GetBody() const { return fBody; }
	const ulmo::VString& GetName() const { return fName; }
	const ulmo::VString& GetPrototype() const { return fPrototype; }
	const VSyntaxBuffer& GetSyntaxBuffer() const { return fSyntax; }
	const VSyntaxBuffer& GetGrammarBuffer() const { return fGrammar; }
	// Whether both buffers were made from the prototype.
	bool IsAnalysed() const { return fAnalysed; }
	// Whether a call reads its receiver and arguments only: it changes no collection, object or
	// variable and runs no method or formula (a registered collection member that says so).
	bool IsReadOnly() const { return fReadOnly; }

	// --- IJSONObject
	ulmo::JSONImplStatus IJSON_GetProperty(const ulmo::VJSONObject& inObject, const ulmo::VString& inName, ulmo::VJSONValue& outValue) const override;
	bool IJSON_Clear(ulmo::VJSONObject& inObject) override;
	bool IJSON_IsEmpty(const ulmo::VJSONObject& inObject) const override;
	ulmo::JSONImplStatus IJSON_Stringify(const ulmo::VJSONObject& inObject, ulmo::VJSONWriter& inWriter, ulmo::VString& outText, ulmo::VError& outError) const override;
	// A new member function from the number, name and prototype (never the routine), in a new
	// object into which the source object's own properties are cloned.
	ulmo::JSONImplStatus IJSON_Clone(const ulmo::VJSONObject& inObject, ulmo::VJSONCloner& inCloner, ulmo::VJSONValue& outValue, ulmo::VError& outError) const override;
	void IJSON_GetPropertyNames(const ulmo::VJSONObject& inObject, std::vector<ulmo::VString>& outNames) const override;
	bool IJSON_GetDescription(const ulmo::VJSONObject& inObject, ulmo::VString& outDescription) const override;

	// "<<Native Function: " name " >>".
	void GetDescription(ulmo::VString& outDescription) const;

private:
	void Analyse();

	int32_t fCommandNumber = 0;
	VQzMemberFunctionBody fBody = nullptr;
	ulmo::VString fName;
	ulmo::VString fPrototype;
	VSyntaxBuffer fGrammar;
	VSyntaxBuffer fSyntax;
	bool fAnalysed = false;
	bool fReadOnly = false;
};

// --- The member functions of collections, in registration order.
struct MemberFunctionPrototype {
	const char* fName;
	const char* fPrototype; // the syntax line as registered
	bool fReadOnly = false; // see VQzMemberFunction::IsReadOnly
};
int32_t CountCollectionMemberFunctions();
// 0-based; null out of range.
const MemberFunctionPrototype* GetCollectionMemberFunction(int32_t inIndex);
// The index of the name (exact, case counts), or -1.
int32_t FindCollectionMemberFunction(const ulmo::VString& inName);
int32_t FindCollectionMemberFunction(const char* inName);
