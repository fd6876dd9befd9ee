// The registry's operations on the database's choice lists: they reach the choice-list
// manager of the database, which sits above the lists.

#include "database/application/VEnumManager.h"
#include "database/application/VQzDatabase.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

namespace {

// The manager's list, or a new empty one, held for the language.
VTree* BuildChoiceList(VEnumManager* inManager, int32_t inNumber, VQzDatabase* inDatabase)
{
	VTree* list = inManager ? inManager->LoadListTree(inNumber) : nullptr;
	if (!list)
		list = new VTree(inDatabase);
	list->SetLanguageHeld(true);
	return list;
}

VEnumManager* ChoiceListManagerOf(VQzDatabase* inDatabase)
{
	return inDatabase ? inDatabase->GetChoiceListManager() : nullptr;
}

} // namespace

VTree* GetChoiceListTree(int32_t inNumber, VQzDatabase* inDatabase)
{
	if (inNumber == 0 || inNumber == -1)
		return nullptr;
	return BuildChoiceList(ChoiceListManagerOf(inDatabase), inNumber, inDatabase);
}

int32_t VTreeCommands::GetChoiceListReference(int32_t inNumber, VQzDatabase* inDatabase)
{
	VTree* list = GetChoiceListTree(inNumber, inDatabase);
	if (!list)
		return 0;
	list->SetCustomDataValue(inNumber);
	return list->GetListReference();
}

VTree* VTreeCommands::GetChoiceListByName(const ulmo::VString& inName, VQzDatabase* inDatabase)
{
	VEnumManager* manager = ChoiceListManagerOf(inDatabase);
	int32_t number = 0;
	if (!manager || !manager->FindListByName(inName, &number))
		return nullptr;
	return BuildChoiceList(manager, number, inDatabase);
}

int32_t VTreeCommands::GetChoiceListReferenceByName(const ulmo::VString& inName, VQzDatabase* inDatabase)
{
	VTree* list = GetChoiceListByName(inName, inDatabase);
	return list ? list->GetListReference() : 0;
}

// The design environment hears of changed choice lists once it exists (NotifyChoiceListsChanged).
// A save refused for the choice lists' lock answers 0 without counting a change: that is a
// failure too.
bool VTreeCommands::SaveListAsChoiceList(const VTree& inList, int32_t inNumber, VQzDatabase* inDatabase)
{
	VEnumManager* manager = ChoiceListManagerOf(inDatabase);
	if (!manager)
		return false;
	const int32_t count = manager->GetModificationCount();
	return manager->SaveListContent(inList, inNumber, nullptr) == 0 && manager->GetModificationCount() != count;
}

bool VTreeCommands::SaveListByName(const VTree& inList, const ulmo::VString& inName, VQzDatabase* inDatabase)
{
	VEnumManager* manager = ChoiceListManagerOf(inDatabase);
	if (!manager)
		return false;
	const int32_t count = manager->GetModificationCount();
	return manager->SaveList(inList, inName, nullptr, nullptr) == 0 && manager->GetModificationCount() != count;
}
