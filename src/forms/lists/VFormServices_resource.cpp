/*
 * Turns the database's requests for forms into objects of the resource-based classes. Form lists
 * come out in two kinds: those tied to a container and a resource id, and those held in memory
 * only, with no container and id 0. Layout documents are opened on the database's container and
 * are tied back to the form list of their table, so that a form can find the one it inherits from
 * by name. Failures are reported as null or false, and the caller has to test for them.
 */
#include "forms/lists/VFormServices_resource.h"

#include "database/application/VQzDatabase.h"
#include "forms/descriptions/VJSONFormLoader.h"
#include "forms/dialogs/ShippedDialogForms.h"
#include "forms/layout/VLayoutDocument.h"
#include "forms/lists/VFormList_resource.h"
#include "resources/CPseudoResContainer.h"

using namespace ulmo;

std::unique_ptr<IFormList> VFormServices_resource::LoadFormList(VQzDatabase& inDatabase, sLONG inID)
{
	std::unique_ptr<VFormList_resource> list = OpenFormList(inDatabase, nullptr, inID);
	return list;
}

std::unique_ptr<IFormList> VFormServices_resource::BuildFormList(VQzDatabase& inDatabase, const std::vector<uBYTE>& inBlock)
{
	// The block is measured before a list is made of it, so a damaged one gives null and no
	// half-read list. A good block becomes a list in memory only.
	FormListShape shape = ReadFormListShape(inBlock.data(), inBlock.size());
	if (shape.fDamaged)
		return nullptr;
	return std::make_unique<VFormList_resource>(&inDatabase, nullptr, nullptr, inBlock, 0);
}

std::unique_ptr<IFormList> VFormServices_resource::NewFormList(VQzDatabase& inDatabase, bool)
{
	std::vector<uBYTE> block(kNewFormListSize, 0);
	CPseudoResContainer* container = inDatabase.GetResourceContainer();
	// Without a container that can be written, the zeroed block still gives a usable list, in
	// memory only. Null is kept for a writable container that fails to give an id or to take the
	// resource.
	if (!container || container->IsReadOnly())
		return std::make_unique<VFormList_resource>(&inDatabase, nullptr, nullptr, std::move(block), 0);
	int16_t err = kPseudoResOK;
	sLONG id = container->GetUniqueID1(kFormListResType, &err);
	if (err != kPseudoResOK || id <= 0)
		return nullptr;
	// The resource is added while the block still holds its bytes; the list takes them over by
	// move afterwards, so the two steps can't change places.
	if (container->AddResourceData(block.data(), sLONG(block.size()), kFormListResType, id, nullptr, nullptr, false) != kPseudoResOK)
		return nullptr;
	return std::make_unique<VFormList_resource>(&inDatabase, container, nullptr, std::move(block), id);
}

bool VFormServices_resource::LoadProjectForm(VQzDatabase& inDatabase, VDBQzTableProxy* inTable, const VString& inPath, VFormInfo& outForm)
{
	// The internal-dialog database has no project folder: its own forms are the shipped ones.
	if (inDatabase.IsInternalDialogs())
		return !inTable && FindShippedDialogForm(&inDatabase, inPath, outForm);
	VFormInfo* form = LoadProjectFormByPath(&inDatabase, inTable, nullptr, inPath);
	if (!form)
		return false;
	// The form is copied before its reference is let go, since the release may free it. When
	// nothing was found, outForm has not been touched on this path.
	outForm = *form;
	form->Release();
	return true;
}

std::unique_ptr<IFormLayoutDocument> VFormServices_resource::OpenLayoutDocument(VQzDatabase& inDatabase, ulmo::sWORD inTable, ulmo::sLONG inFormID)
{
	CPseudoResContainer* container = inDatabase.GetResourceContainer();
	if (!container || inFormID == 0 || container->GetResourceSize(kFormLayoutResType, inFormID) <= 0)
		return nullptr;
	auto document = std::make_unique<VLayoutDocument>(container, inFormID);
	document->SetFormTable(inTable);
	// Table 0 stands for the project list. The cast gives null for a list of another class, and
	// the document is then handed a null list.
	document->SetFormList(dynamic_cast<VFormList_resource*>(inTable == 0 ? inDatabase.GetProjectFormList() : inDatabase.GetTableFormList(inTable)));
	VQzDatabase* database = &inDatabase;
	// The locator looks the list up again at each call, for the table it is asked about and not
	// for the document's own. It holds a bare pointer, so the database has to outlive its use. No
	// list gives 0, as for no form.
	document->SetInheritedFormLocator([database](ulmo::sWORD inTable, const ulmo::VString& inName) -> int32_t {
		IFormList* list = inTable == 0 ? database->GetProjectFormList() : database->GetTableFormList(inTable);
		return list ? list->GetFormIDByName(inName) : 0;
	});
	return document;
}

MemHandle VFormServices_resource::BuildFormLayout(VQzDatabase&, CPseudoResContainer* inContainer, ulmo::sLONG inNumber, MemHandle inData)
{
	return inData ? CompileFormResource(inContainer, inNumber, inData) : nullptr;
}
