#include "widgets/lists/VTree.h"

VTree::VTree(const VTree& inSource)
	: IEntryControlList()
{
	fItems.reserve(inSource.fItems.size());
	for (const Item& item : inSource.fItems) {
		Item copy{ item.fText, item.fReference, nullptr };
		if (item.fSubList)
			copy.fSubList = ulmo::VRefPtr<VTree>(new VTree(*item.fSubList), false);
		fItems.push_back(std::move(copy));
	}
}

int32_t VTree::InsertNewItem(const ulmo::VString& inText, int32_t inReference)
{
	fItems.push_back(Item{ inText, inReference, nullptr });
	return int32_t(fItems.size());
}

const VTree::Item* VTree::GetItem(int32_t inPosition) const
{
	return (inPosition >= 1 && inPosition <= GetCount()) ? &fItems[size_t(inPosition - 1)] : nullptr;
}

void VTree::SetSubList(int32_t inPosition, VTree* inSubList)
{
	if (inPosition >= 1 && inPosition <= GetCount())
		fItems[size_t(inPosition - 1)].fSubList.Set(inSubList);
}
