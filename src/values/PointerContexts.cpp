/*
 * Resolves pointers to variables and turns them into text without needing a language context.
 * VNoPointerContexts is the implementation named for the service slot; it answers from what the
 * pointer itself stores, so coded names stay unresolved. Its results go through
 * AnswerPointerResolution, which fills the outputs alike for success and failure.
 */
#include "values/PointerContexts.h"

#include "values/VQzPointer.h"

#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

using namespace ulmo;

QZ_DEFINE_SERVICE_SLOT(IPointerContexts, VNoPointerContexts, PointerContextsSlot);

// On success the caller must already have set the name; here it is only cleared on failure. Null
// outputs are skipped, and a failure gives kPointerProcess, indexes -1 and owner 0.
bool AnswerPointerResolution(const VQzPointer& inPointer, bool inResolved, uint8_t* outKind, VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID)
{
	if (!inResolved)
		outName.Clear();
	if (outKind)
		*outKind = inResolved ? inPointer.GetKind() : kPointerProcess;
	if (outIndex1)
		*outIndex1 = inResolved ? inPointer.GetIndex1() : -1;
	if (outIndex2)
		*outIndex2 = inResolved ? inPointer.GetIndex2() : -1;
	if (outOwnerID)
		*outOwnerID = inResolved ? inPointer.GetOwnerID() : 0;
	return inResolved;
}

void GetVariablePointerText(const VQzPointer& inPointer, VDBLanguageContext* inContext, VString& outText, bool inWithPrefix)
{
	outText = inWithPrefix ? "->" : "";
	uint8_t kind = 0;
	VString name;
	int32_t index1 = -1, index2 = -1;
	if (!inPointer.Resolve(inContext, &kind, name, &index1, &index2, nullptr)) {
		// Replaces the prefix too, so a failure never reads "->n/a".
		outText = "n/a";
		return;
	}
	if (kind == kPointerInterprocess)
		outText += "<>";
	else if (kind == kPointerLocal)
		outText += "$";
	outText += name;
	for (int32_t index : { index1, index2 }) {
		// -1 means no index, while 0 is written. A local "x" with indexes 3 and -1 gives "->$x{3}"
		// with the prefix.
		if (index == -1)
			continue;
		outText += "{";
		outText.AppendLong(index);
		outText += "}";
	}
}

bool VNoPointerContexts::Resolve(const VQzPointer& inPointer, VDBLanguageContext*, uint8_t* outKind, VString& outName, int32_t* outIndex1, int32_t* outIndex2, uint32_t* outOwnerID)
{
	bool resolved = inPointer.IsVariable() && !inPointer.IsNameCoded();
	if (resolved)
		outName = inPointer.GetName();
	return AnswerPointerResolution(inPointer, resolved, outKind, outName, outIndex1, outIndex2, outOwnerID);
}

void VNoPointerContexts::GetText(const VQzPointer& inPointer, VDBLanguageContext* inContext, VString& outText, bool inWithPrefix)
{
	if (inPointer.IsVariable()) {
		GetVariablePointerText(inPointer, inContext, outText, inWithPrefix);
		return;
	}
	outText = inWithPrefix ? "->[]" : "[]";
}

// Indexes are not compared, so two elements of one array count as the same variable.
bool VNoPointerContexts::DesignateSameVariable(VDBLanguageContext*, const VQzPointer& inA, const VQzPointer& inB)
{
	if (inA.IsNameCoded() || inB.IsNameCoded() || inA.GetKind() != inB.GetKind())
		return false;
	return VIntlMgr::GetDefaultMgr()->GetCollator()->EqualString(inA.GetName().View(), inB.GetName().View(), false);
}
