/*
 * Serves menu bars and form lists from memory, filled from the structure's resource container.
 * Loading menu bars takes ids and names, while form lists are decoded by ReadStoredFormList,
 * whether the block comes from a resource or from the caller. Storing a menu bar and making a new
 * form list can write to the container. The lists hold copies of what was read, so later changes
 * to the resources do not show in them.
 */
#include "database/opening/OpenSequenceStandIns.h"

#include "database/application/PictureLibraryAccess.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VBlob.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResContainer.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

bool VMenuListStandIn::LoadMenuBars()
{
	// Cleared first so that loading twice does not double the bars. Without a container the list
	// is empty and that counts as success.
	fBars.clear();
	CPseudoResContainer* container = fDatabase.GetResourceContainer();
	if (!container)
		return true;
	std::vector<sLONG> ids;
	if (container->GetResourceIDList(kMenuBarResType, ids) != kPseudoResOK)
		return false;
	for (sLONG id : ids) {
		VString name;
		(void)container->GetResourceName(kMenuBarResType, id, name);
		// Bars the stand-in stores carry their resource number as their identity.
		fBars.push_back(VMenuBarRecord{ id, name.ToUTF8(), {}, 0, false, id });
	}
	return true;
}

// The bar and its menus join the lists in memory even when nothing could be stored; the result
// tells only whether the resource was written.
bool VMenuListStandIn::AddStoredMenuBar(const VMenuBarRecord& inBar, const std::vector<VMenuRecord>& inMenus)
{
	bool written = false;
	if (CPseudoResContainer* container = fDatabase.GetResourceContainer()) {
		VRefPtr<VValueBag> bag(NewMenuBarBag(inBar, inBar.fID), false);
		VPtrStream stream;
		VString name;
		name.FromUTF8(inBar.fName);
		VResourceInfo info(name, VTime::Now());
		// The stream is closed before its data pointer and size are taken, and a failed step skips
		// the rest.
		written = stream.OpenWriting() == VE_OK && bag->WriteToStream(&stream) == VE_OK && stream.CloseWriting() == VE_OK
			&& container->AddResourceData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kMenuBarResType, inBar.fID, &info, nullptr, false) == kPseudoResOK;
	}
	for (const VMenuRecord& menu : inMenus)
		AddMenu(menu);
	AddMenuBar(inBar);
	return written;
}

bool VMenuListStandIn::SetMenuBarIcon(sLONG inBarID, sLONG inPicture)
{
	for (VMenuBarRecord& bar : fBars) {
		if (bar.fID == inBarID) {
			bar.fIcon = inPicture;
			bar.fChanged = true;
			return true;
		}
	}
	return false;
}

bool ReadStoredFormList(const uBYTE* inBytes, size_t inSize, std::vector<VFormInfo>& outForms)
{
	outForms.clear();
	// Must come before the subtraction below, which would wrap round for a shorter block.
	if (inSize < kFormListHeaderSize)
		return false;
	sLONG count;
	std::memcpy(&count, inBytes, sizeof(count));
	// Dividing the space left avoids a product that could overflow. With records of 282 bytes, 563
	// bytes after the header hold one record, so a count of 2 is refused.
	if (count < 0 || size_t(count) > (inSize - kFormListHeaderSize) / kFormRecordSize)
		return false;
	for (sLONG i = 0; i < count; ++i) {
		const uBYTE* record = inBytes + kFormListHeaderSize + size_t(i) * kFormRecordSize;
		VFormInfo form;
		// The length byte is capped, so a damaged one cannot take more than kFormNameLength
		// characters.
		form.fName.FromBlock(record + 1, std::min<size_t>(record[0], kFormNameLength), VTC_MacOSAnsi);
		std::memcpy(&form.fID, record + 32, sizeof(sLONG));
		std::memcpy(&form.fMethodID, record + 36, sizeof(sLONG));
		outForms.push_back(form);
	}
	return true;
}

bool VFormListStandIn::GetFormInfoByID(sLONG inFormID, VFormInfo& outForm) const
{
	for (const VFormInfo& form : fForms) {
		if (form.fID == inFormID) {
			outForm = form;
			return true;
		}
	}
	return false;
}

// The first form of that name wins; 0 means that there is none.
sLONG VFormListStandIn::GetFormIDByName(const VString& inName) const
{
	for (const VFormInfo& form : fForms) {
		if (form.fName == inName)
			return form.fID;
	}
	return 0;
}

std::unique_ptr<IFormList> VFormServicesStandIn::LoadFormList(VQzDatabase& inDatabase, sLONG inID)
{
	CPseudoResContainer* container = inDatabase.GetResourceContainer();
	if (!container || inID == 0)
		return nullptr;
	VBlobWithPtr blob;
	bool swap = false;
	std::vector<VFormInfo> forms;
	// The other byte order is the forms area's to read.
	if (container->GetResourceIntoValue(kFormListResType, inID, 0, blob, &swap) != kPseudoResOK || swap || !ReadStoredFormList(blob.GetDataPtr(), blob.GetSize(), forms))
		return nullptr;
	return std::make_unique<VFormListStandIn>(inID, std::move(forms));
}

// The list gets id 0 because it comes from a block and not from a numbered resource.
std::unique_ptr<IFormList> VFormServicesStandIn::BuildFormList(VQzDatabase&, const std::vector<uBYTE>& inBlock)
{
	std::vector<VFormInfo> forms;
	if (!ReadStoredFormList(inBlock.data(), inBlock.size(), forms))
		return nullptr;
	return std::make_unique<VFormListStandIn>(0, std::move(forms));
}

std::unique_ptr<IFormList> VFormServicesStandIn::NewFormList(VQzDatabase& inDatabase, bool)
{
	CPseudoResContainer* container = inDatabase.GetResourceContainer();
	// With nowhere to write, the list exists in memory alone under id 0; null is kept for a
	// failure to get an id or to store the block.
	if (!container || container->IsReadOnly())
		return std::make_unique<VFormListStandIn>(0, std::vector<VFormInfo>());
	int16_t err = kPseudoResOK;
	sLONG id = container->GetUniqueID1(kFormListResType, &err);
	if (err != kPseudoResOK || id <= 0)
		return nullptr;
	// The zeros give a form count of 0, which LoadFormList later reads as an empty list; the size
	// must therefore cover at least the header.
	std::vector<uBYTE> bytes(kNewFormListSize, 0);
	if (container->AddResourceData(bytes.data(), sLONG(bytes.size()), kFormListResType, id, nullptr, nullptr, false) != kPseudoResOK)
		return nullptr;
	return std::make_unique<VFormListStandIn>(id, std::vector<VFormInfo>());
}

IPictureLibrary* VMenuServicesStandIn::GetPictureLibrary(VQzDatabase& inDatabase) { return inDatabase.GetPictureLibrary(); }
