// Layout objects on the scrap: a FORM "OBJS" of their chunks, as the form editor copies and
// pastes them.

#include "forms/layout/VLayoutDocumentInternal.h"

#include "forms/layout/NewObjectSettings.h"
#include "forms/layout/listbox/VLayoutGrid.h"

#include "platform/panes/VScrap.h"
#include "runtime/dialogs/Alerts.h"

#include <cstring>

using namespace ulmo;

namespace {

// Copies layout objects to the scrap as one IFF stream and builds objects again from such a
// stream. Writing collects objects of the current page, checks them all, then writes version,
// default specs and objects into a memory handle, whose bytes reach the scrap only if every step
// succeeded. Reading parses the scrap bytes through a LayoutReadingContext and returns the chain,
// or an empty one on failure or refusal.
constexpr int32_t kScrapWriteFailed = -36;
constexpr int32_t kIFF_CCQz = MakeIFFID("CCQz");
// The restricted editor's alerts: objects with a method are neither copied nor pasted.
constexpr sLONG kLayoutAlertList = 809;
constexpr sLONG kLayoutAlertCopyRefused = 2;
constexpr sLONG kLayoutAlertPasteRefused = 3;

// A method shows in two ways: a nonzero number on an object that can have one, or a kept CCQz
// chunk, which counts even when CanHaveMethod says no.
bool CarriesMethod(const LayoutObject& inObject)
{
	if (inObject.CanHaveMethod() && inObject.GetMethodNumber() != 0)
		return true;
	for (const KeptChunk& chunk : inObject.GetKeptChunks())
		if (chunk.fID == kIFF_CCQz)
			return true;
	return false;
}

// The object or one of its members (groups entered).
bool AnyInTree(const LayoutObject& inObject, bool (*inTest)(const LayoutObject&))
{
	if (inTest(inObject))
		return true;
	for (const auto& member : inObject.GetMembers())
		if (AnyInTree(*member, inTest))
			return true;
	return false;
}

void SetThemesInTree(LayoutObject& ioObject)
{
	ioObject.SetAllThemeFlags();
	for (const auto& member : ioObject.GetMembers())
		SetThemesInTree(*member);
}

} // namespace

int32_t VLayoutDocument::WriteObjectsToScrap(VScrap& ioScrap, bool inSelectedOnly)
{
	std::vector<const LayoutObject*> objects;
	// An invalid current page leaves the list empty; the stream then holds only its header chunks
	// and still goes to the scrap. Selection is asked of the page's top objects, so a selected
	// member of an unselected group is not collected by itself.
	if (fPages && fCurrentPage >= 0 && fCurrentPage < fPages->CountPages()) {
		for (const auto& object : fPages->GetPage(fCurrentPage))
			if (!inSelectedOnly || object->IsSelected())
				objects.push_back(object.get());
	}
	// The checks come before any writing, so a refused copy leaves the scrap as it was.
	for (const LayoutObject* object : objects) {
		if (fRestricted && AnyInTree(*object, CarriesMethod)) {
			ShowAlertFromList(nullptr, kLayoutAlertList, kLayoutAlertCopyRefused);
			return kLayoutScrapRefused;
		}
		// Bytes of the other byte order cannot be swapped without their layout.
		if (AnyInTree(*object, [](const LayoutObject& inObject) { return inObject.HoldsForeignBytes(); }))
			return kScrapWriteFailed;
	}
	const NewObjectSettings& settings = GetNewObjectSettings();
	SetDefaultSpecs(settings.fDrawing, settings.fFont);
	MemHandle handle = NewMemHandle(0);
	if (!handle)
		return kScrapWriteFailed;
	IFFContext root;
	int32_t err = IFFOpenHandleRoot(handle, 0, true, root);
	IFFContext form;
	if (err == 0)
		err = IFFStartGroup(root, kIFF_FORM, IFFSizeUnknown, kIFF_OBJS, form);
	if (err == 0) {
		// Same layout as the version chunk of a stored form: version low byte first, four marker
		// bytes, here zero, then the string flags copied in memory order.
		uint8_t vers[8] = { kLayoutFormatVersion & 0xFF, kLayoutFormatVersion >> 8, 0, 0, 0, 0, 0, 0 };
		const uint16_t stringFlags = (fProperties.fStringFlags & 1) ? 15 : 8;
		std::memcpy(vers + 6, &stringFlags, 2);
		err = IFFPutChunk(form, kIFF_Vers, int32_t(sizeof(vers)), vers);
	}
	LayoutSpecWriter specs;
	specs.fWithoutThemes = true;
	if (err == 0)
		err = WriteDrawingSpecChunk(specs, true, fDefaultDrawing, form);
	if (err == 0)
		err = WriteFontSpecChunk(specs, true, fDefaultFont, form, nullptr);
	for (size_t i = 0; err == 0 && i < objects.size(); ++i)
		err = objects[i]->WriteIFF(form, specs);
	if (err == 0)
		err = IFFEndGroup(form);
	const int32_t closed = IFFCloseRoot(root);
	if (err == 0 && closed == 0) {
		// The address is taken after the root is closed, because the handle starts at size 0 and
		// grows during writing.
		const uint8_t* bytes = reinterpret_cast<const uint8_t*>(*handle);
		ioScrap.PutData(VString(kLayoutScrapType), std::vector<uint8_t>(bytes, bytes + GetMemHandleSize(handle)));
	}
	DisposeMemHandle(handle);
	return err != 0 || closed != 0 ? kScrapWriteFailed : 0;
}

LayoutObjectChain VLayoutDocument::ReadObjectsFromScrap(const VScrap& inScrap)
{
	std::vector<uint8_t> bytes;
	if (!inScrap.GetData(VString(kLayoutScrapType), bytes)) {
		if (!inScrap.GetData(VString(kLegacyLayoutScrapType), bytes) || bytes.size() < 4)
			return {};
		// Under the legacy type four bytes precede the stream; without them both types are read
		// alike.
		bytes.erase(bytes.begin(), bytes.begin() + 4);
	}
	MemHandle handle = NewMemHandle(int32_t(bytes.size()));
	if (!handle)
		return {};
	if (!bytes.empty())
		std::memcpy(*handle, bytes.data(), bytes.size());
	LayoutObjectChain chain;
	{
		// The block ends the context's life before the handle it reads from is disposed.
		LayoutReadingContext context(*this, false);
		// Objects outside any page: what is read stays in the chain in progress.
		if (ReadLayoutStream(context, handle) == 0 && !context.fPages)
			chain = std::move(context.fChain);
	}
	DisposeMemHandle(handle);
	if (fRestricted) {
		// One object with a method refuses the entire paste, the objects without one included.
		for (const auto& object : chain)
			if (AnyInTree(*object, CarriesMethod)) {
				ShowAlertFromList(nullptr, kLayoutAlertList, kLayoutAlertPasteRefused);
				return {};
			}
		for (const auto& object : chain)
			SetThemesInTree(*object);
	}
	// A pasted list box's columns, headers and footers take names the form does not have.
	for (const auto& object : chain)
		if (auto* grid = dynamic_cast<VLayoutGrid*>(object.get()))
			grid->RegisterSubObjects(this);
	LinkLayoutChain(chain);
	return chain;
}
