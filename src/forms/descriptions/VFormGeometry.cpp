/*
 * Keeps a tree of geometry descriptions, one node for a form and one for each subform, and
 * converts between their JSON keys and plain structures. SetJSON builds the tree by recursing
 * through "subforms"; the read methods then answer from the node's own description and fail when
 * it has none. The free functions below do the key work for both the class and callers that hold
 * only a JSON object. Most readers leave the caller's value alone when a key is missing, so
 * callers set their defaults first.
 */
#include "forms/descriptions/VFormGeometry.h"

#include "database/access/BagKeys.h"
#include "forms/records/FormRecords.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VValueBag.h"

#include <cmath>
#include <functional>

using namespace ulmo;

namespace {

// A number truncated to 32 bits; false when the value is no number.
bool ReadInteger(const VJSONObject& inObject, const char* inName, int32_t& ioValue)
{
	// On false ioValue is untouched, which lets callers preload a default.
	VJSONValue value = inObject.GetProperty(VString(inName));
	if (!value.IsNumber())
		return false;
	// The fraction is dropped first, then fmod brings the value within the range of int64_t, so
	// the cast is defined for huge numbers too. Examples: -1.7 gives -1, 4294967297 gives 1 and
	// 3000000000 wraps to -1294967296.
	double number = std::trunc(value.GetNumber());
	// NaN and the infinities have no integer value and count as no number.
	if (!std::isfinite(number))
		return false;
	// Truncation to 32 bits, as the integer conversion of the file's numbers does.
	ioValue = int32_t(uint32_t(int64_t(std::fmod(number, 4294967296.0))));
	return true;
}

// Starts from the current value so that a missing key changes nothing. A number beyond 16 bits
// wraps: 40000 becomes -25536.
void ReadShort(const VJSONObject& inObject, const char* inName, int16_t& ioValue)
{
	int32_t value = ioValue;
	if (ReadInteger(inObject, inName, value))
		ioValue = int16_t(value);
}

bool ReadRectMember(const VJSONObject& inObject, const char* inName, const char* const inKeys[4], GeometryRect& outRect)
{
	VJSONValue member = inObject.GetProperty(VString(inName));
	VJSONObject* rect = member.GetObject();
	if (!rect)
		return false;
	// This order must match the order of the key tables: left, top, width, height. Each field is
	// zeroed before its read, so an old value never shows through a missing key.
	int32_t* fields[4] = { &outRect.fLeft, &outRect.fTop, &outRect.fWidth, &outRect.fHeight };
	for (int i = 0; i < 4; ++i) {
		*fields[i] = 0;
		(void)ReadInteger(*rect, inKeys[i], *fields[i]);
	}
	return true;
}

void WriteRectMember(VJSONObject& ioObject, const char* inName, const char* const inKeys[4], const GeometryRect& inRect)
{
	// The false adopts the reference that new already gives; the pointer releases it on return.
	VRefPtr<VJSONObject> rect(new VJSONObject, false);
	const int32_t fields[4] = { inRect.fLeft, inRect.fTop, inRect.fWidth, inRect.fHeight };
	for (int i = 0; i < 4; ++i)
		rect->SetPropertyAsLong(VString(inKeys[i]), fields[i]);
	ioObject.SetProperty(VString(inName), VJSONValue(rect.Get()));
}

// Both tables follow the field order of GeometryRect. A screen names its left and top "x" and "y".
const char* const kBoundsKeys[4] = { "left", "top", "width", "height" };
const char* const kScreenKeys[4] = { "x", "y", "width", "height" };

} // namespace

// Hashes the exact characters. The map needs equal keys to hash alike, so this must stay in step
// with VString's equality.
size_t VFormGeometry::NameHash::operator()(const VString& inName) const
{
	return std::hash<std::u16string_view>()(inName.View());
}

VFormGeometry::VFormGeometry() = default;

// Only the description is a raw retained pointer; the map's smart pointers release the children.
VFormGeometry::~VFormGeometry()
{
	if (fDescription)
		fDescription->Release();
}

void VFormGeometry::SetJSON(VJSONObject* inObject)
{
	// Retained before the old one is released, so setting the same object again cannot destroy it
	// in between.
	if (inObject)
		inObject->Retain();
	if (fDescription)
		fDescription->Release();
	fDescription = inObject;
	if (!fDescription)
		return;
	VJSONValue subforms = fDescription->GetProperty(VString("subforms"));
	if (VJSONObject* members = subforms.GetObject()) {
		for (VIndex i = 0; i < members->GetCount(); ++i) {
			// The local pointer holds the new child's first reference and the map adds its own, so
			// the child survives the end of the loop body. Its SetJSON builds the deeper levels
			// before it is filed here.
			VRefPtr<VFormGeometry> child(new VFormGeometry, false);
			child->SetJSON(members->GetValueAt(i).GetObject());
			SetSubformGeometry(members->GetNameAt(i), child.Get());
		}
	}
}

void VFormGeometry::SetSubformGeometry(const VString& inName, VFormGeometry* inChild)
{
	// Without the false argument the pointer adds a reference, so the caller keeps its own.
	if (inChild)
		fSubforms[inName] = VRefPtr<VFormGeometry>(inChild);
	else
		fSubforms.erase(inName);
}

VFormGeometry* VFormGeometry::GetSubformGeometry(const VString& inName) const
{
	auto found = fSubforms.find(inName);
	return found == fSubforms.end() ? nullptr : found->second.Get();
}

VJSONObject* VFormGeometry::GetObjectJSON(const VString& inObjectName) const
{
	if (!fDescription)
		return nullptr;
	VJSONValue objects = fDescription->GetProperty(VString("objects"));
	VJSONObject* members = objects.GetObject();
	if (!members)
		return nullptr;
	// The member lives as long as the description that holds it.
	return members->GetProperty(inObjectName).GetObject();
}

// Without a description or a number under "page", outPage keeps its value.
bool VFormGeometry::ReadPage(int32_t& outPage) const
{
	return fDescription && ReadInteger(*fDescription, "page", outPage);
}

bool VFormGeometry::ReadScreen(GeometryRect& outRect) const
{
	return fDescription && ReadGeometryScreen(*fDescription, outRect);
}

bool VFormGeometry::ReadBoundsAndMaximized(GeometryRect& outRect, bool* outMaximized, int32_t* outX, int32_t* outY, VValueBag* ioConstraints) const
{
	// Bounds are the one required part: without them neither the maximized state nor the
	// constraints are read.
	if (!fDescription || !ReadGeometryBounds(*fDescription, outRect))
		return false;
	bool maximized = false;
	// Only a JSON boolean counts; a number 1 leaves the window not maximized.
	VJSONValue flag = fDescription->GetProperty(VString("maximized"));
	if (flag.IsBool())
		maximized = flag.GetBool();
	if (outMaximized)
		*outMaximized = maximized;
	// A window that is not maximized always gets 0. A maximized one without the key keeps what the
	// caller put in *outX, and the same holds for Y below.
	if (outX) {
		if (!maximized)
			*outX = 0;
		else
			(void)ReadInteger(*fDescription, "maximizedX", *outX);
	}
	if (outY) {
		if (!maximized)
			*outY = 0;
		else
			(void)ReadInteger(*fDescription, "maximizedY", *outY);
	}
	int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
	// The constraints are looked up only with a bag to fill and a maximized window; otherwise the
	// bag stays as it was.
	if (ioConstraints && maximized && ReadMaximizedConstraints(*fDescription, minWidth, maxWidth, minHeight, maxHeight)) {
		// Each bag key carries its default: 0 for a minimum, 32767 for a maximum.
		SetBagLongOrRemoveDefault(VBagKeyLong{ "minWidth", 0 }, ioConstraints, minWidth);
		SetBagLongOrRemoveDefault(VBagKeyLong{ "maxWidth", 32767 }, ioConstraints, maxWidth);
		SetBagLongOrRemoveDefault(VBagKeyLong{ "minHeight", 0 }, ioConstraints, minHeight);
		SetBagLongOrRemoveDefault(VBagKeyLong{ "maxHeight", 32767 }, ioConstraints, maxHeight);
	}
	return true;
}

// Sizes and resize flags missing from the object keep their header values, but a missing anchor
// clears the header's anchor text.
void ReadFormSizeProperties(const VJSONObject& inObject, FormHeaderRecord& ioHeader)
{
	ReadShort(inObject, "sizeX", ioHeader.fFormWidth);
	ReadShort(inObject, "sizeY", ioHeader.fFormHeight);
	ReadShort(inObject, "minX", ioHeader.fMinWidth);
	ReadShort(inObject, "minY", ioHeader.fMinHeight);
	ReadShort(inObject, "maxX", ioHeader.fMaxWidth);
	ReadShort(inObject, "maxY", ioHeader.fMaxHeight);
	// The file states whether a side can be resized, the header whether it is fixed, so the flag
	// is inverted: true gives 0.
	VJSONValue resize = inObject.GetProperty(VString("resizeX"));
	if (resize.IsBool())
		ioHeader.fFixedWidth = resize.GetBool() ? 0 : 1;
	resize = inObject.GetProperty(VString("resizeY"));
	if (resize.IsBool())
		ioHeader.fFixedHeight = resize.GetBool() ? 0 : 1;
	VJSONValue anchor = inObject.GetProperty(VString("sizeObjectAnchor"));
	// A null pointer means the header has no text to fill, and the anchor is then ignored.
	if (ioHeader.fSizeAnchor) {
		if (anchor.IsString())
			anchor.GetString(*ioHeader.fSizeAnchor);
		else
			ioHeader.fSizeAnchor->Clear();
	}
}

void WriteFormSizeProperties(VJSONObject& ioObject, const FormHeaderRecord& inHeader)
{
	ioObject.SetPropertyAsLong(VString("sizeX"), inHeader.fFormWidth);
	ioObject.SetPropertyAsLong(VString("sizeY"), inHeader.fFormHeight);
	ioObject.SetPropertyAsLong(VString("minX"), inHeader.fMinWidth);
	ioObject.SetPropertyAsLong(VString("minY"), inHeader.fMinHeight);
	ioObject.SetPropertyAsLong(VString("maxX"), inHeader.fMaxWidth);
	ioObject.SetPropertyAsLong(VString("maxY"), inHeader.fMaxHeight);
	ioObject.SetPropertyAsBool(VString("resizeX"), inHeader.fFixedWidth == 0);
	ioObject.SetPropertyAsBool(VString("resizeY"), inHeader.fFixedHeight == 0);
	// An empty anchor is not written; reading the missing key clears the text, so it comes back
	// empty.
	if (inHeader.fSizeAnchor && !inHeader.fSizeAnchor->IsEmpty())
		ioObject.SetPropertyAsString(VString("sizeObjectAnchor"), *inHeader.fSizeAnchor);
}

bool ReadGeometryBounds(const VJSONObject& inObject, GeometryRect& outRect)
{
	return ReadRectMember(inObject, "bounds", kBoundsKeys, outRect);
}

void WriteGeometryBounds(VJSONObject& ioObject, const GeometryRect& inRect)
{
	WriteRectMember(ioObject, "bounds", kBoundsKeys, inRect);
}

bool ReadGeometryScreen(const VJSONObject& inObject, GeometryRect& outRect)
{
	return ReadRectMember(inObject, "screen", kScreenKeys, outRect);
}

void WriteGeometryScreen(VJSONObject& ioObject, const GeometryRect& inRect)
{
	WriteRectMember(ioObject, "screen", kScreenKeys, inRect);
}

bool ReadMaximizedConstraints(const VJSONObject& inObject, int32_t& outMinWidth, int32_t& outMaxWidth, int32_t& outMinHeight, int32_t& outMaxHeight)
{
	VJSONValue member = inObject.GetProperty(VString("maximizedConstraints"));
	VJSONObject* constraints = member.GetObject();
	if (!constraints)
		return false;
	// Zeroed only once the object is found, so a false answer leaves the four outputs untouched.
	outMinWidth = outMaxWidth = outMinHeight = outMaxHeight = 0;
	(void)ReadInteger(*constraints, "minWidth", outMinWidth);
	(void)ReadInteger(*constraints, "maxWidth", outMaxWidth);
	(void)ReadInteger(*constraints, "minHeight", outMinHeight);
	(void)ReadInteger(*constraints, "maxHeight", outMaxHeight);
	return true;
}

void WriteBoundsAndMaximized(VJSONObject& ioObject, const GeometryRect& inRect, bool inMaximized, int32_t inX, int32_t inY)
{
	// Written in both cases because ReadBoundsAndMaximized fails without bounds. The maximized
	// keys can be left out, since their absence reads as not maximized at point 0, 0.
	WriteGeometryBounds(ioObject, inRect);
	if (!inMaximized)
		return;
	ioObject.SetPropertyAsBool(VString("maximized"), true);
	ioObject.SetPropertyAsLong(VString("maximizedX"), inX);
	ioObject.SetPropertyAsLong(VString("maximizedY"), inY);
}
