// The database's forms: its form lists, the deletion of a form with its stored parts, the
// re-save of forms listed for an upgrade, and the per-user geometry file of a form.

#include "database/application/FormGeometryFile.h"
#include "database/application/VQzDatabase.h"

#include "database/access/StructureAccess.h"
#include "database/opening/OpenSequenceStandIns.h"
#include "platform/base/VBlob.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONWriter.h"
#include "resources/CPseudoResContainer.h"
#include "resources/SpecialFolders.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/locks/VQzUserLockManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace ulmo;

namespace fs = std::filesystem;

namespace {

constexpr sLONG kFormRemovalMessage = 44;
constexpr sLONG kGeometryFolderKind = 48;
constexpr ResType kFormPartTypes[] = { MakeOsType("LAYc"), MakeOsType("FOHE"), MakeOsType("PSQz") };

} // namespace

QZ_DEFINE_SERVICE_SLOT(IFormServices, VFormServicesStandIn, FormServicesSlot);

IFormList* VQzDatabase::GetTableFormList(sWORD inTable) const
{
	auto found = fTableForms.find(inTable);
	return found == fTableForms.end() ? nullptr : found->second.get();
}

void VQzDatabase::SetTableFormList(sWORD inTable, std::unique_ptr<IFormList> inList)
{
	if (inList)
		fTableForms[inTable] = std::move(inList);
	else
		fTableForms.erase(inTable);
}

void VQzDatabase::ReleaseFormLists()
{
	fTableForms.clear();
	fProjectForms.reset();
}

bool VQzDatabase::GetFormInfoByID(sLONG inFormID, VFormInfo& outForm, sWORD* outTable) const
{
	if (fProjectForms && fProjectForms->GetFormInfoByID(inFormID, outForm)) {
		if (outTable)
			*outTable = 0;
		return true;
	}
	for (const auto& [table, list] : fTableForms) {
		if (list->GetFormInfoByID(inFormID, outForm)) {
			if (outTable)
				*outTable = table;
			return true;
		}
	}
	return false;
}

bool VQzDatabase::FindFormInfo(VDBQzTableProxy* inTable, const VString& inName, VFormInfo& outForm)
{
	if (inName.IsEmpty())
		return false;
	if (inTable) {
		IFormList* list = GetTableFormList(GetTableNumber(inTable));
		if (sLONG id = list ? list->GetFormIDByName(inName) : 0; id != 0 && list->GetFormInfoByID(id, outForm))
			return true;
	}
	if (sLONG id = fProjectForms ? fProjectForms->GetFormIDByName(inName) : 0; id != 0 && fProjectForms->GetFormInfoByID(id, outForm))
		return true;
	return FormServicesSlot().Get().LoadProjectForm(*this, inTable, inName, outForm);
}

sLONG VQzDatabase::LoadFormLayout(sWORD, sLONG inFormID, sLONG inVariantID, MemHandle& outLayout)
{
	constexpr sLONG kLayoutMissing = -5;
	outLayout = nullptr;
	CPseudoResContainer* container = fResources;
	if (container && inVariantID != 0)
		container = container->GetCompanion();
	const sLONG number = inVariantID != 0 ? inVariantID : inFormID;
	if (!container || number == 0)
		return kLayoutMissing;
	int16_t error = 0;
	MemHandle data = container->GetResource(kFormLayoutResType, number, &error);
	if (!data || GetMemHandleSize(data) <= 0)
		return kLayoutMissing;
	// The services tell a stored form (IFF in either order, or an older binary description)
	// from other data. The container keeps the data it handed out while the record is built.
	outLayout = FormServicesSlot().Get().BuildFormLayout(*this, container, number, data);
	return outLayout ? 0 : kLayoutMissing;
}

bool VQzDatabase::DeleteForm(sWORD inTable, sLONG inFormID)
{
	IFormList* list = inTable > 0 ? GetTableFormList(inTable) : fProjectForms.get();
	VFormInfo form;
	if (!list || !list->GetFormInfoByID(inFormID, form))
		return false;
	LockObjectList objects = { { "form", inFormID }, { "form_comment", inFormID }, { "form_list", list->GetID() } };
	// A method id of 0 would lock every method: only a form that has one locks it.
	if (form.fMethodID > 0) {
		objects.emplace_back("method", form.fMethodID);
		objects.emplace_back("method_comment", form.fMethodID);
	}
	std::unique_ptr<IFormLayoutDocument> document = FormServicesSlot().Get().OpenLayoutDocument(*this, inTable, inFormID);
	if (document && !document->Load())
		document.reset();
	if (document) {
		std::vector<sLONG> objectMethods;
		for (sLONG page = 1, pages = document->CountPages(); page <= pages; ++page)
			document->GetObjectMethodIDs(page, objectMethods);
		for (sLONG id : objectMethods) {
			bool listed = std::any_of(objects.begin(), objects.end(), [id](const auto& inObject) { return inObject.first == "method" && inObject.second == id; });
			if (id > 0 && !listed)
				objects.emplace_back("method", id);
		}
	}
	VRefPtr<VQzUserLock> lock(fUserLocks->LockObjects(objects, "LOCKED_CS_Form", "LOCKED_CS_ExplainRetryLater", &form.fName, kLockShowDialog), false);
	// Refused: another editor holds the form or one of its methods, and has been told.
	if (!lock)
		return false;
	if (document) {
		for (sLONG page = 1, pages = document->CountPages(); page <= pages; ++page)
			document->ReleasePageObjects(page);
	}
	if (!list->RemoveForm(inFormID, lock.Get()))
		return false;
	if (fDesignNotifier)
		fDesignNotifier->FormDeleted(*this, inTable, inFormID);
	int16_t err = kPseudoResOK;
	if (fResources) {
		err = fResources->RemoveResource(kFormLayoutResType, inFormID);
		for (ResType type : kFormPartTypes)
			(void)fResources->RemoveResource(type, inFormID);
	}
	(void)DeleteMethodResources(form.fMethodID);
	if (err != kPseudoResOK && err != kPseudoResNotFound) {
		ThrowLanguageErrorNoStatus(nullptr, kFormRemovalMessage, err);
		return false;
	}
	return true;
}

bool VQzDatabase::UpgradeListedForms()
{
	if (!fResources)
		return true;
	VBlobWithPtr blob;
	bool swap = false;
	int16_t err = fResources->GetResourceIntoValue(kFormsToUpgradeResType, 1, 0, blob, &swap);
	if (err == kPseudoResNotFound || err == kPseudoResEmpty)
		return true;
	// A list that cannot be read stays for a later open.
	if (err != kPseudoResOK || (swap && !fResources->SwapAfterRead(true, kFormsToUpgradeResType, sLONG(blob.GetSize()), blob.GetDataPtr())))
		return false;
	size_t count = blob.GetSize() / sizeof(sLONG);
	if (count == 0)
		return true;
	std::vector<sLONG> ids(count);
	std::memcpy(ids.data(), blob.GetDataPtr(), count * sizeof(sLONG));
	bool upgraded = true;
	for (sLONG id : ids) {
		VFormInfo form;
		sWORD table = 0;
		if (!GetFormInfoByID(id, form, &table))
			continue;
		std::unique_ptr<IFormLayoutDocument> document = FormServicesSlot().Get().OpenLayoutDocument(*this, table, id);
		if (!document || !document->Load() || !document->SaveInCurrentFormat()) {
			upgraded = false;
			break;
		}
	}
	(void)fResources->RemoveResource(kFormsToUpgradeResType, 1);
	return upgraded;
}

VFile* GetFormGeometryFile(const VQzDatabase* inDatabase, sWORD inTable, const VString& inFormName)
{
	if (!inDatabase || inFormName.IsEmpty())
		return nullptr;
	VString folderName("[projectForm]");
	if (inTable > 0) {
		VDBQzTableProxy* proxy = inDatabase->GetTableProxy(inTable);
		if (!proxy)
			return nullptr;
		VString table;
		GetTableName(proxy, table);
		EscapeFileName(table);
		folderName = VString("[tableForm]");
		folderName += table;
	}
	// The per-user folder is made when missing; the form's own folder only by a save.
	VRefPtr<VFolder> geometry(RetainSpecialFolder(kGeometryFolderKind, true, inDatabase), false);
	if (!geometry)
		return nullptr;
	VString fileName(inFormName);
	EscapeFileName(fileName);
	fileName += VString(".json");
	fs::path path = fs::path(geometry->GetPath().GetNativePath()) / folderName.ToUTF8() / fileName.ToUTF8();
	return new VFile(VString(path.string().c_str()));
}

VJSONObject* LoadFormGeometry(const VFile* inFile, uLONG inExpectedStamp)
{
	if (!inFile || !inFile->Exists())
		return nullptr;
	StErrorContextInstaller silent(false);
	VJSONValue value;
	if (VJSONImporter::ParseFile(*inFile, value) != VE_OK || !value.IsObject())
		return nullptr;
	VJSONValue stamp = value.GetObject()->GetProperty(VString("geometryStamp"));
	if (!stamp.IsNumber())
		return nullptr;
	// Truncated to 32 bits; a number no 32-bit value truncates from matches nothing.
	double number = stamp.GetNumber();
	if (!std::isfinite(number) || number <= -2147483649.0 || number >= 4294967296.0)
		return nullptr;
	if (uLONG(sLONG8(number)) != inExpectedStamp)
		return nullptr;
	return RetainRefCountable(value.GetObject());
}

bool SaveFormGeometry(const VJSONObject* inGeometry, const VFile* inFile)
{
	if (!inGeometry || !inFile)
		return false;
	StErrorContextInstaller silent(false);
	VString text;
	if (VJSONWriter().StringifyObject(inGeometry, text) != VE_OK)
		return false;
	fs::path path(inFile->GetPath().GetNativePath());
	std::error_code ec;
	fs::create_directories(path.parent_path(), ec);
	if (ec)
		return false;
	// Written beside, then renamed over: a failed write leaves the previous file whole.
	fs::path saving = path;
	saving += ".saving";
	{
		std::string bytes = text.ToUTF8();
		std::ofstream out(saving, std::ios::binary | std::ios::trunc);
		if (!out.write(bytes.data(), std::streamsize(bytes.size())) || !out.flush()) {
			out.close();
			fs::remove(saving, ec);
			return false;
		}
	}
	fs::rename(saving, path, ec);
	if (ec) {
		fs::remove(saving, ec);
		return false;
	}
	return true;
}
