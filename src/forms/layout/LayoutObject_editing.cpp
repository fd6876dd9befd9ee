// Layout objects in the editor: their sub-object chain, selection, construction brackets and
// the attributes they copy from one another.

#include "forms/layout/LayoutObject.h"

#include "forms/layout/GroupObject.h"
#include "forms/layout/LayoutObjectIterator.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/CPseudoResContainer.h"
#include "resources/MacFontNames.h"
#include "forms/context/StyleSheetAccess.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/text/MacText.h"
#include "widgets/painters/VI_Manager.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace ulmo;

namespace {

// Answers the chain's size when the object is not in it, so callers must compare with the size
// before using the index.
size_t SubObjectIndex(const LayoutObjectChain& inChain, const LayoutObject* inObject)
{
	auto found = std::find_if(inChain.begin(), inChain.end(), [&](const auto& inEntry) { return inEntry.get() == inObject; });
	return size_t(found - inChain.begin());
}

} // namespace

// Moves one member to the front and keeps the others in order: with A, B, C, D, choosing C gives
// C, A, B, D. An object that is not a member changes nothing. As after the other changes to
// fMembers here, LinkLayoutChain must follow so that the links agree with the new order.
void LayoutObject::SetFirstSubObject(LayoutObject* inObject)
{
	size_t index = SubObjectIndex(fMembers, inObject);
	if (index < fMembers.size()) {
		std::rotate(fMembers.begin(), fMembers.begin() + ptrdiff_t(index), fMembers.begin() + ptrdiff_t(index) + 1);
		LinkLayoutChain(fMembers);
	}
}

// The mirror of SetFirstSubObject, rotating only the tail: with A, B, C, D, choosing B gives A, C,
// D, B.
void LayoutObject::SetLastSubObject(LayoutObject* inObject)
{
	size_t index = SubObjectIndex(fMembers, inObject);
	if (index < fMembers.size()) {
		std::rotate(fMembers.begin() + ptrdiff_t(index), fMembers.begin() + ptrdiff_t(index) + 1, fMembers.end());
		LinkLayoutChain(fMembers);
	}
}

// Takes ownership and returns the sub-object that was last before the call, not the one added.
// That is why the last one is fetched before push_back. A null object adds nothing and gives null.
LayoutObject* LayoutObject::AppendSubObject(std::unique_ptr<LayoutObject> inObject)
{
	if (!inObject)
		return nullptr;
	LayoutObject* last = GetLastSubObject();
	inObject->fParent = this;
	inObject->fDocument = fDocument;
	fMembers.push_back(std::move(inObject));
	LinkLayoutChain(fMembers);
	return last;
}

// Erasing the owning entry destroys the object, so after a true result the caller's pointer must
// not be used again. False means it was not a direct member and still exists.
bool LayoutObject::DeleteSubObject(LayoutObject* inObject)
{
	size_t index = SubObjectIndex(fMembers, inObject);
	if (index == fMembers.size())
		return false;
	fMembers.erase(fMembers.begin() + ptrdiff_t(index));
	LinkLayoutChain(fMembers);
	return true;
}

// Removes and destroys just the direct members that call themselves sub-objects; the other members
// stay in their order.
void LayoutObject::DeleteListBoxSubObjects()
{
	std::erase_if(fMembers, [](const auto& inMember) { return inMember->IsSubObject(); });
	LinkLayoutChain(fMembers);
}

// The flag is set before the parent is told, and Deselect tells the parent before clearing it. In
// both calls the parent therefore finds the sub-object's own flag still set.
void LayoutObject::Select()
{
	fSelected = true;
	if (IsSubObject() && fParent)
		fParent->SelectSubObject(this);
}

void LayoutObject::Deselect()
{
	if (IsSubObject() && fParent)
		fParent->DeselectSubObject(this);
	fSelected = false;
}

// Goes through Deselect rather than clearing flags, so that parents of sub-objects are told. A
// null inKept spares none of the objects visited.
void LayoutObject::DeselectAllExcept(const LayoutObject* inKept)
{
	for (LayoutObjectIterator it(this, false, true, true); it.GetCurrent(); it.Next()) {
		if (it.GetCurrent() != inKept && it.GetCurrent()->IsSelected())
			it.GetCurrent()->Deselect();
	}
}

LayoutObject* LayoutObject::FirstSelected()
{
	return fSelected ? this : NextSelected();
}

// Steps through the tree, parents before members, until it meets a selected object. A selected
// group counts as a whole: its members are not entered, and starting from one ends the search at
// once. An unselected group holding A and a selected B is entered, A is passed over and B is
// returned.
LayoutObject* LayoutObject::NextSelected()
{
	if (IsGroup() && fSelected)
		return nullptr;
	LayoutObject* current = this;
	for (;;) {
		LayoutObject* next = nullptr;
		// An object under construction is entered even if it is not a group or is itself selected,
		// so that selected parts inside it can be found.
		if ((current->fBuilding || (current->IsGroup() && !current->fSelected)) && current->GetFirstSubObject())
			next = current->GetFirstSubObject();
		else if (current->fNext)
			next = current->fNext;
		else {
			// At the end of a chain the walk climbs to the nearest ancestor with a following
			// sibling and goes on there. A search begun inside a group therefore continues past
			// that group.
			LayoutObject* parent = current->fParent;
			while (parent && !parent->fNext)
				parent = parent->fParent;
			next = parent ? parent->fNext : nullptr;
		}
		if (!next || next == this)
			return nullptr;
		if (next->fSelected)
			return next;
		current = next;
	}
}

void LayoutObject::BeginBuilding(int16_t, int16_t)
{
	fBuilding = true;
}

void LayoutObject::EndBuilding()
{
	fBuilding = false;
}

void LayoutObject::MarkDocumentChanged()
{
	if (fDocument)
		fDocument->MarkStructureChanged();
}

// The cast holds because IsGroup has just been checked. Objects without a parent, or with one that
// is not a group, need no refit here.
void LayoutObject::RefitParentGroup()
{
	if (fParent && fParent->IsGroup())
		static_cast<GroupObject*>(fParent)->RecomputeBounds();
}

// Takes the other's size but keeps this object's top left corner: with a left edge of 10 and a
// model running from 50 to 130, the right edge becomes 90. The object also keeps its name, passed
// through MakeObjectNameUnique when there is a document. A null model changes nothing.
void LayoutObject::CopyAttributes(const LayoutObject* inOther)
{
	if (!inOther)
		return;
	fRect.fBottom = int16_t(fRect.fTop + (inOther->fRect.fBottom - inOther->fRect.fTop));
	fRect.fRight = int16_t(fRect.fLeft + (inOther->fRect.fRight - inOther->fRect.fLeft));
	fLookCode = inOther->fLookCode;
	fBorderStyle = inOther->fBorderStyle;
	fResizing = inOther->fResizing;
	fChoice466 = inOther->fChoice466;
	fFlag180 = inOther->fFlag180;
	fFlag590 = inOther->fFlag590;
	fThemes = inOther->fThemes;
	fThemesInitialized = inOther->fThemesInitialized;
	CopyDrawingSpec(*inOther);
	// Called after the border style and the drawing spec are both copied, so that it works from
	// the new values.
	BorderChanged();
	if (fDocument && HasName())
		SetName(fDocument->MakeObjectNameUnique(GetName(), this, nullptr));
}

// This version only enforces a minimum of 1 by 1 and uses neither the context nor the flag.
void LayoutObject::ClampSize(VGraphicContext*, int16_t& ioWidth, int16_t& ioHeight, bool) const
{
	if (ioWidth <= 0)
		ioWidth = 1;
	if (ioHeight <= 0)
		ioHeight = 1;
}

void LayoutObject::GetNamePascal(uint8_t outName[256]) const
{
	CopyStringToPascal(GetName(), outName, 256);
}

// Writes the object and then the code of its method as a CCQz chunk. Method number 0 means there
// is no method. By the time a missing container or resource is reported, the object's own chunks
// are already in the stream.
int32_t LayoutObject::WriteIFFWithMethod(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	constexpr int32_t kIFF_CCQz = MakeIFFID("CCQz");
	int32_t err = WriteIFF(ioContext, ioSpecs);
	int32_t method = GetMethodNumber();
	if (err != 0 || method == 0)
		return err;
	// A CCQz chunk among the kept ones stands for the method's code, so no second one is written
	// from the container.
	for (const KeptChunk& chunk : fKeptChunks) {
		if (chunk.fID == kIFF_CCQz)
			return 0;
	}
	CPseudoResContainer* container = fDocument ? fDocument->GetContainer() : nullptr;
	if (!container)
		return kPseudoResNotFound;
	int16_t resErr = 0;
	MemHandle code = container->GetResource(MakeOsType("CCQz"), method, &resErr);
	// The container's own error is passed on if it gave one; otherwise the generic not-found code
	// is used, so a missing handle is not reported as success.
	if (!code)
		return resErr != 0 ? resErr : kPseudoResNotFound;
	(void)LockMemHandle(code);
	// The handle is locked while its bytes are written through the bare pointer, and unlocked
	// before the result is returned, whether or not the write succeeded.
	err = IFFPutChunk(ioContext, kIFF_CCQz, GetMemHandleSize(code), *code);
	(void)UnlockMemHandle(code);
	return err;
}

// --- Painter and fonts.

void LayoutObject::ClampSizeWithContext(int16_t& ioWidth, int16_t& ioHeight) const
{
	if (std::unique_ptr<VGraphicContext> context = VGraphicContext::CreateForComputingMetrics(0))
		ClampSize(context.get(), ioWidth, ioHeight);
}

namespace {

// Follows the same order as GetFont but for a given spec and without zoom. With no style sheet
// manager, or when the style sheet or theme gives no font, the spec's name and size are used, and
// an empty name means the standard family.
VFont MakeFontOfSpec(const VLayoutObjectFontSpec& inSpec, const VStyleSheetManager* inSheets)
{
	if (inSpec.fStyleSheet != -1 && inSheets) {
		VString name;
		uint16_t size = 0, face = 0;
		if (inSheets->GetStyleSheetFont(inSpec.fStyleSheet, name, size, face))
			return VFont(name, size, MacStyleToFontFace(uint8_t(face)));
	}
	VFont font;
	if (inSpec.HasTheme() && RetainThemeFont(nullptr, inSpec.fTheme, font))
		return inSpec.fFace != 0 ? font.DeriveFontFace(font.GetStyle() | inSpec.GetToolkitFace()) : font;
	const VString name = inSpec.fName.IsEmpty() ? VFont::RetainStdFont(2).GetFamily() : inSpec.fName;
	return VFont(name, inSpec.fSize, inSpec.GetToolkitFace());
}

} // namespace

void LayoutObject::ApplyFontSpecToContext(VGraphicContext& ioContext, const VLayoutObjectFontSpec& inSpec) const
{
	ioContext.SetFont(MakeFontOfSpec(inSpec, GetStyleSheetManager()));
}

// A null context is replaced by a temporary one that lives until the function returns. If even
// that cannot be made, the font is still measured, only without setting the rendering mode. The
// line height is rounded as in GetLineHeight, while the ascent gets no extra unit.
void LayoutObject::GetFontSpecMetrics(VGraphicContext* inContext, const VLayoutObjectFontSpec& inSpec, int16_t& outLineHeight, int16_t& outAscent) const
{
	std::unique_ptr<VGraphicContext> own;
	if (!inContext) {
		own = VGraphicContext::CreateForComputingMetrics(0);
		inContext = own.get();
	}
	const VFont font = MakeFontOfSpec(inSpec, GetStyleSheetManager());
	uLONG mode = 0;
	if (inContext) {
		mode = inContext->GetTextRenderingMode();
		inContext->SetTextRenderingMode(16);
	}
	outLineHeight = int16_t(std::ceil(font.GetLineHeight()) + 1);
	outAscent = int16_t(std::ceil(font.GetAscent()));
	if (inContext)
		inContext->SetTextRenderingMode(mode);
}

// The object's own look code wins, then the document's look if it is not 0. When neither says
// anything, inOrNull chooses between null and the painter of look 0, so a caller can tell an
// explicit look from the default.
GCVI_Handler* LayoutObject::GetPainter(bool inOrNull) const
{
	if (fLookCode != 0)
		return GetWidgetPainter(fLookCode);
	if (fDocument && fDocument->GetProperties().fLook != 0)
		return GetWidgetPainter(fDocument->GetProperties().fLook);
	return inOrNull ? nullptr : GetWidgetPainter(0);
}

const VStyleSheetManager* LayoutObject::GetStyleSheetManager() const { return GetCurrentStyleSheetManager(); }

void LayoutObject::UpdateFontSpecName(VLayoutObjectFontSpec& ioSpec) const
{
	if (ioSpec.fStyleSheet != -1) {
		ioSpec.ResolveFont(nullptr, GetStyleSheetManager(), true);
		return;
	}
	if (!ioSpec.HasTheme()) {
		ioSpec.fSize = 12;
		ioSpec.fFace = 0;
		return;
	}
	// The face is held across ResolveFont and put back, so the spec keeps its own face while the
	// theme supplies the rest.
	const uint16_t face = ioSpec.fFace;
	ioSpec.ResolveFont(nullptr, nullptr, true);
	ioSpec.fFace = face;
}
