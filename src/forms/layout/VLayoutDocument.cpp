/*
 * Covers the document's property reset, its release from the view, object naming and the listing
 * of object methods. Naming works in two ways: MakeObjectNameUnique tests candidates against the
 * objects of the pages, while MakeDefaultName only advances the kind's counter in fNameCounters
 * and compares with no existing name. Page numbers are checked before fPages is indexed, since
 * GetPage does no range check.
 */
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutDocumentView.h"

#include "forms/layout/LayoutObjectIterator.h"

#include <cstdio>

using namespace ulmo;

namespace {

// The base of default names by kind; kinds without one count without a base.
const char* DefaultNameBase(int16_t inKind)
{
	switch (inKind) {
	case 1: return "Field";
	case 2: return "Rectangle";
	case 3: return "Rounded Rectangle";
	case 4: return "Oval";
	case 5: return "Text";
	case 6: return "Line";
	case 9: return "Variable";
	case 10: return "Picture";
	case 11: return "Subform";
	case 18: return "Group";
	case 19: return "Matrix";
	case 20: return "Group Box";
	default: return "";
	}
}

// Searches depth first through group members. inExcept's own name is passed over, but its members
// are still compared, so a group cannot take the name of an object inside it.
bool NameInChain(const LayoutObjectChain& inChain, const VString& inName, const LayoutObject* inExcept)
{
	for (const auto& object : inChain) {
		if (object.get() != inExcept && object->GetName() == inName)
			return true;
		if (NameInChain(object->GetMembers(), inName, inExcept))
			return true;
	}
	return false;
}

} // namespace

// The version, marker, layers, extended bag, custom entry order and form kind are not touched and
// keep what was read before.
void FormProperties::ResetFlags(bool inForCompilation)
{
	int16_t margin = inForCompilation ? -5 : 0;
	fEvents.Clear();
	fMinWidth = margin;
	fMaxWidth = 32767;
	fMinHeight = margin;
	fMaxHeight = 32767;
	fWidth = margin;
	fHeight = margin;
	fSizing = fSecondSizing = false;
	fFixedWidth = fFixedHeight = 0;
	fOptionB = 0;
	fOptionE = fOptionF = fOptionG = false;
	fMemorizeGeometry = false;
	fSizeAnchor.Clear();
	fWindowTitle.Clear();
	fLook = 0;
	fInheritedTable = 0;
	fInheritedName.Clear();
	fStamp = 0;
}

VLayoutDocument::VLayoutDocument(CPseudoResContainer* inContainer, int32_t inResourceNumber)
: fContainer(inContainer)
, fResourceNumber(inResourceNumber)
{
}

VLayoutDocument::~VLayoutDocument()
{
	// A view that outlives the document no longer reaches it.
	if (fView)
		fView->ReleaseDocument();
}

void VLayoutDocument::ReleasePageObjects(sLONG inPage)
{
	// The page is emptied but stays in the list, so the numbers of the other pages do not shift.
	// The chain owns its objects, so pointers to them are invalid afterwards.
	if (fPages && inPage >= 0 && inPage < fPages->CountPages())
		fPages->GetPage(inPage).clear();
}

VString AppendNumberToName(const VString& inName, int16_t inNumber)
{
	VString name = inName;
	VIndex length = name.GetLength();
	// The old number is removed before the new one is added: "Field12" with 3 gives "Field3", not
	// "Field123".
	while (length > 0 && name[length - 1] >= '0' && name[length - 1] <= '9')
		--length;
	name.Truncate(length);
	VString number;
	number.AppendLong(inNumber);
	// A base of 255 characters with the number 12 is cut to 253, which keeps the digits whole and
	// the total at 255.
	if (name.GetLength() + number.GetLength() >= 256)
		name.Truncate(255 - number.GetLength());
	name.AppendString(number);
	return name;
}

VString VLayoutDocument::MakeObjectNameUnique(const VString& inName, const LayoutObject* inObject, const std::vector<VString>* inReserved) const
{
	VString candidate;
	for (VIndex i = 0; i < inName.GetLength(); ++i) {
		UniChar c = inName[i];
		if (c >= 32 && c != 127)
			candidate.AppendUniChar(c);
	}
	if (!fPages)
		return candidate;
	int16_t counter = 0;
	auto clashes = [&](const VString& inCandidate) {
		for (int32_t page = fPages->CountPages() - 1; page >= 0; --page) {
			if (NameInChain(fPages->GetPage(page), inCandidate, inObject))
				return true;
		}
		if (inReserved) {
			for (const VString& reserved : *inReserved) {
				if (reserved == inCandidate)
					return true;
			}
		}
		return false;
	};
	// A free name is returned with its own digits. If "Field7" is taken, the tries are "Field1",
	// "Field2" and so on, each made from the base, until one is free.
	VString base = candidate;
	while (clashes(candidate)) {
		++counter;
		candidate = AppendNumberToName(base, counter);
	}
	return candidate;
}

void VLayoutDocument::AssignDefaultName(LayoutObject& ioObject)
{
	VString name;
	if (MakeDefaultName(ioObject.GetKind(), name))
		ioObject.SetName(name);
}

bool VLayoutDocument::MakeDefaultName(int16_t inKind, VString& outName)
{
	// Kinds 1 to 26 have a counter; other values would index outside the array or use its unused
	// entry 0.
	if (inKind <= 0 || inKind >= kDefaultNameCounters)
		return false;
	// Incremented before use, so a counter at 0 gives "Rectangle1" for the first rectangle.
	int32_t count = ++fNameCounters[size_t(inKind)];
	// One conversion of the ASCII text: this runs for every unnamed object a form compiles.
	char text[40];
	// The longest base has 17 characters and an int at most 11, so with the terminator 29 of the
	// 40 bytes are used. snprintf returns the untruncated length, so a longer base must still fit
	// for the length to be valid.
	int length = std::snprintf(text, sizeof(text), "%s%d", DefaultNameBase(inKind), int(count));
	outName.FromUTF8(text, size_t(length));
	return true;
}

void VLayoutDocument::GetObjectMethodIDs(sLONG inPage, std::vector<sLONG>& ioIDs) const
{
	// The empty page must leave here, because front() on an empty chain is undefined.
	if (!fPages || inPage < 0 || inPage >= fPages->CountPages() || fPages->GetPage(inPage).empty())
		return;
	for (LayoutObjectIterator it(fPages->GetPage(inPage).front().get(), false, true, true); it.GetCurrent(); it.Next()) {
		if (it.GetCurrent()->CanHaveMethod()) {
			// Zero stands for no method. Numbers are appended without looking for duplicates, so a
			// method shared by two objects is listed twice.
			int32_t method = it.GetCurrent()->GetMethodNumber();
			if (method != 0)
				ioIDs.push_back(method);
		}
	}
}
