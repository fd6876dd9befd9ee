// Object readers of shapes and pictures: static text, group box, rectangle, oval, line and
// static picture.

#include "forms/descriptions/FormEvents.h"
#include "forms/descriptions/JSONFormInternal.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/records/VTipRef.h"
#include "resources/VQzPictureProxy.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"

using namespace ulmo;

namespace {

// Static text and group box: drawing -16/-1, styled font with alignment, painter; static
// text reads its border, the group box has none.
MemHandle StartTextual(const VJSONForm& inForm, uint8_t inKind, const VString& inName, const VJSONObject& inObject, bool inReadBorder)
{
	// Null goes back to the caller before anything is read, so each reader that uses the record
	// afterwards has to test the handle first.
	MemHandle h = NewObjectDescriptionRecord(inKind);
	if (!h)
		return nullptr;
	ReadRecordCommon(h, inName, inObject);
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	ReadEvents(inObject, record.fEvents);
	record.fMethodReference = inForm.ReadMethodReference(inObject);
	// Textual objects default to a transparent and an automatic foreground colour, unlike shapes,
	// which StartShape gives white and black.
	record.fParts->fDrawingSpec = ReadDrawingSpec(inObject, MakeDefaultColor(kColorCodeTransparent, false), MakeDefaultColor(kColorCodeAutomaticForeground, true));
	record.fParts->fFontSpec = ReadStyledFontSpec(record, inObject, true);
	record.fPainterLook = kScreenPainterLook;
	if (inReadBorder)
		ReadBorderStyle(inObject, record.fBorder);
	record.fParts->SetTip(VRefPtr<VTipRef>(VJSONForm::ReadTooltip(inObject), false));
	inObject.GetPropertyAsString("text", record.fParts->fText);
	return h;
}

// Common start of rectangles, ovals and lines. Unlike StartTextual it reads no events, method,
// font or tooltip here.
MemHandle StartShape(uint8_t inKind, const VString& inName, const VJSONObject& inObject)
{
	MemHandle h = NewObjectDescriptionRecord(inKind);
	if (!h)
		return nullptr;
	ReadRecordCommon(h, inName, inObject);
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	record.fParts->fDrawingSpec = ReadDrawingSpec(inObject, VQzColor::White(), VQzColor::Black());
	// Has to follow the assignment above, because the dash settings are written into that very
	// drawing spec.
	ReadDashPattern(inObject, *record.fParts->fDrawingSpec.Mutable());
	return h;
}

// True for a relative path whose segments never climb ("..") nor start at the root.
bool StaysInsideFolder(const VString& inPath)
{
	std::string path = inPath.ToUTF8();
	// A colon is refused wherever it stands, which rules out drive letters and prefixes as well as
	// a leading slash of either kind.
	if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos)
		return false;
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find_first_of("/\\", start);
		if (end == std::string::npos)
			end = path.size();
		// Whole segments are compared, so "a/../b" is refused even though it would end up inside,
		// while "..a/b" passes. At the last segment end equals the path's size, so start becomes
		// size + 1 and the loop ends.
		if (path.compare(start, end - start, "..") == 0)
			return false;
		start = end + 1;
	}
	return true;
}

} // namespace

MemHandle VJSONForm::ReadStaticText(const VString& inName, const VJSONObject& inObject) const
{
	// The text angle is read for static text and not for a group box. Without one of the four
	// right angles the new record keeps its own value.
	MemHandle h = StartTextual(*this, kRecordKindStaticText, inName, inObject, true);
	if (!h)
		return nullptr;
	(void)ReadTextAngle(inObject, GetObjectRecord(h)->fTextAngle);
	return h;
}

MemHandle VJSONForm::ReadGroupBox(const VString& inName, const VJSONObject& inObject) const
{
	return StartTextual(*this, kRecordKindGroupBox, inName, inObject, false);
}

MemHandle VJSONForm::ReadRectangle(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartShape(kRecordKindShape, inName, inObject);
	if (!h)
		return nullptr;
	VJSONValue radius = inObject.GetProperty("borderRadius");
	// The mere presence of a number turns the record into a rounded rectangle, even a radius of 0.
	if (radius.IsNumber()) {
		ObjectDescriptionRecord& record = *GetObjectRecord(h);
		record.fHeader.fKind = kRecordKindRoundRect;
		double value = radius.GetNumber();
		// The radius is brought within 32 bits before the cast, because converting a double
		// outside the integer's range is undefined. A fraction is cut: 12.7 gives 12.
		record.fParts->fDrawingSpec.Mutable()->SetCornerRadius(sLONG(value >= 2147483647.0 ? 2147483647 : value <= -2147483647.0 ? -2147483647 : value));
	}
	return h;
}

MemHandle VJSONForm::ReadOval(const VString& inName, const VJSONObject& inObject) const
{
	return StartShape(kRecordKindOval, inName, inObject);
}

MemHandle VJSONForm::ReadLine(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = StartShape(kRecordKindLine, inName, inObject);
	if (!h)
		return nullptr;
	VString start;
	// "topLeft" stores 0 and "bottomLeft" 1; another word leaves the direction of the new record.
	if (inObject.GetPropertyAsString("startPoint", start)) {
		if (start == "topLeft")
			GetObjectRecord(h)->fLineDirection = 0;
		else if (start == "bottomLeft")
			GetObjectRecord(h)->fLineDirection = 1;
	}
	return h;
}

MemHandle VJSONForm::ReadStaticPicture(const VString& inName, const VJSONObject& inObject) const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindStaticPicture);
	if (!h)
		return nullptr;
	ReadRecordCommon(h, inName, inObject);
	ObjectDescriptionRecord& record = *GetObjectRecord(h);
	record.fConstantFlags[3] = 1;
	record.fPictureFormat = 1;
	VString word;
	if (inObject.GetPropertyAsString("pictureFormat", word)) {
		// Kept in 32 bits until it is tested: a negative code means an unknown word and leaves
		// format 1, whereas narrowed to 8 bits first, -1 would turn into 255.
		int32_t code = MapStaticPictureFormat(word);
		if (code >= 0)
			record.fPictureFormat = uint8_t(code);
	}
	// A refused path skips the load and the record is still returned, just without a picture. A
	// file that cannot be loaded hands a null pointer to SetPicture.
	if (inObject.GetPropertyAsString("picture", word) && StaysInsideFolder(word))
		record.fParts->SetPicture(std::unique_ptr<VQzPictureProxy>(LoadPictureFromPath(word, fFormFolder, NamespaceOf(fDatabase))));
	return h;
}
