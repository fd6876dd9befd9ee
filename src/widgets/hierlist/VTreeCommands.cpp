/*
 * Keeps two maps in step, from number to list and from list to number, so that either leads to the
 * other. GetListReference adds to both and UnregisterList takes from both, and each tells the list
 * through its registry flag. NewList and LoadListFromBlob pass a list's creation reference to the
 * language, and the destructor gives such holds back. The maps hold plain pointers, so a caller
 * that needs a list to stay alive wraps what FindList returns in a VRefPtr.
 */
#include "widgets/hierlist/VTreeCommands.h"

#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeDescriptions.h"

using ulmo::VRefPtr;

VTreeCommands::~VTreeCommands()
{
	// The held lists are taken before any is released: a release may destroy lists that are
	// not held (sublists), never one that still is.
	std::vector<VTree*> held;
	for (const auto& entry : fLists) {
		entry.second->SetInListRegistry(false);
		if (entry.second->IsLanguageHeld())
			held.push_back(entry.second);
	}
	// Both maps are emptied before the first release, so an UnregisterList call made while a list
	// goes finds nothing to remove.
	fLists.clear();
	fReferences.clear();
	for (VTree* list : held) {
		// The flag is cleared first because the list may be gone after Release.
		list->SetLanguageHeld(false);
		list->Release();
	}
}

int32_t VTreeCommands::GetListReference(VTree* inList)
{
	if (!inList)
		return 0;
	auto found = fReferences.find(inList);
	if (found != fReferences.end() && found->second != 0)
		return found->second;
	// Counting up before use makes 1 the first number and keeps 0 free to mean no list.
	int32_t reference = ++fLastReference;
	fLists[reference] = inList;
	fReferences[inList] = reference;
	inList->SetInListRegistry(true);
	return reference;
}

int32_t VTreeCommands::FindListReference(const VTree* inList) const
{
	auto found = fReferences.find(inList);
	return found == fReferences.end() ? 0 : found->second;
}

void VTreeCommands::UnregisterList(int32_t inReference)
{
	auto found = fLists.find(inReference);
	if (found == fLists.end())
		return;
	found->second->SetInListRegistry(false);
	fReferences.erase(found->second);
	fLists.erase(found);
}

VTree* VTreeCommands::FindList(int32_t inReference) const
{
	auto found = fLists.find(inReference);
	return found == fLists.end() ? nullptr : found->second;
}

bool VTreeCommands::IsList(int32_t inReference, VQzDatabase* inCallingDatabase) const
{
	VTree* list = inReference != 0 ? FindList(inReference) : nullptr;
	if (!list)
		return false;
	if (!inCallingDatabase)
		return true;
	VQzDatabase* owner = list->GetDatabase();
	// A list of another database is hidden only when that database is an internal dialog's;
	// otherwise the menu test decides.
	if (owner && owner != inCallingDatabase)
		if (ITreeDatabaseServices* services = GetTreeDatabaseServices(); services && services->IsInternalDialogDatabase(owner))
			return false;
	return !list->IsMenuTree();
}

int32_t VTreeCommands::NewList(VQzDatabase* inDatabase)
{
	// The creation reference becomes the language's hold.
	VTree* list = new VTree(inDatabase);
	list->SetLanguageHeld(true);
	int32_t reference = list->GetListReference();
	return reference != 0 ? reference : GetListReference(list);
}

bool VTreeCommands::AppendListToBlob(std::vector<uint8_t>& ioBlob, int32_t inReference)
{
	VTree* list = FindList(inReference);
	std::vector<uint8_t> image;
	if (list && MakeListImage(*list, image) == ulmo::VE_OK)
		ioBlob.insert(ioBlob.end(), image.begin(), image.end());
	return true;
}

void VTreeCommands::LoadListFromBlob(const void* inBlob, size_t inSize, int32_t& outReference, int32_t& ioOffset, VQzDatabase* inDatabase)
{
	outReference = 0;
	// An offset slightly past the end gets through here but is refused by ReadListImage: with 100
	// bytes, 105 passes this test and still reads no list.
	if (!inBlob || ioOffset < 0 || int64_t(ioOffset) > int64_t(inSize) + 10)
		return;
	size_t end = 0;
	VTree* list = ReadListImage(inBlob, inSize, size_t(ioOffset), inDatabase, &end);
	if (!list)
		return;
	// The creation reference is the language's hold.
	list->SetLanguageHeld(true);
	outReference = list->GetListReference();
	if (outReference == 0)
		outReference = GetListReference(list);
	ioOffset = int32_t(end);
}

VRefPtr<VTree> GetTreeFromRegistry(VTreeCommands* inRegistry, int32_t inReference)
{
	return VRefPtr<VTree>(inRegistry ? inRegistry->FindList(inReference) : nullptr);
}

VRefPtr<VTree> GetTreeByListReference(int32_t inReference, VQzDatabase* inDatabase)
{
	ITreeDatabaseServices* services = GetTreeDatabaseServices();
	VTreeCommands* registry = (services && inDatabase) ? services->GetTreeCommands(inDatabase) : nullptr;
	return GetTreeFromRegistry(registry, inReference);
}
