#include "forms/objects/VTabOrderManager.h"

#include "forms/context/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/FormRecords.h"

using namespace ulmo;

VTabOrderManager::VTabOrderManager(VFormContext* inContext)
	: fFormContext(inContext)
{}

VTabOrderManager::~VTabOrderManager() = default;

int32_t VTabOrderManager::GetPageCount() const { return fFormContext ? fFormContext->GetPageCount() : 0; }

void VTabOrderManager::EnsureBuilt()
{
	if (!fIsBuilt)
		Build(fFormContext);
}

void VTabOrderManager::Build(VFormContext* inContext)
{
	fPages.clear();
	fDeclaredOrders.clear();
	fFormContext = inContext;
	if (fFormContext) {
		const int32_t current = fFormContext->GetCurrentPage();
		for (int32_t page = 1, count = GetPageCount(); page <= count; ++page) {
			fFormContext->SetCurrentPage(page);
			TabPageOrder order;
			BuildPageOrder(order);
			fPages.push_back(std::move(order));
			fDeclaredOrders.emplace_back();
		}
		fFormContext->SetCurrentPage(current);
	}
	fIsBuilt = true;
}

void VTabOrderManager::BuildPageOrder(TabPageOrder& outOrder)
{
	std::vector<VFormObject*> chain = fFormContext->GetCurrentObjects();
	outOrder = TabPageOrder();
	size_t index = 0;
	bool processed = false;
	VString previous;
	VString last;
	while (index < chain.size()) {
		VFormObject* entry = chain[index];
		if (!outOrder.fHasFirst && entry->GetPage() != 0) {
			outOrder.fFirst = entry->GetName();
			outOrder.fHasFirst = true;
		}
		const VString current = entry->GetName();
		// The next name not yet in the ring: entries named twice are linked once.
		size_t next = index + 1;
		while (next < chain.size() && outOrder.fLinks.count(chain[next]->GetName()) != 0)
			++next;
		VString nextName = next < chain.size() ? chain[next]->GetName() : VString();
		outOrder.fLinks[current] = TabLink{ nextName, processed ? previous : VString(), entry->GetDescription() };
		processed = true;
		previous = current;
		last = current;
		index = next;
	}
	if (processed) {
		const VString head = chain.front()->GetName();
		outOrder.fLinks[head].fPrevious = last;
		outOrder.fLinks[last].fNext = head;
		if (!outOrder.fHasFirst) {
			outOrder.fFirst = head;
			outOrder.fHasFirst = true;
		}
	}
}

VTabOrderManager::TabPageOrder* VTabOrderManager::GetPageOrder(int32_t inPage)
{
	return inPage >= 1 && size_t(inPage) <= fPages.size() ? &fPages[size_t(inPage - 1)] : nullptr;
}

VString VTabOrderManager::GetObjectName(MemHandle inObject) const
{
	RecordHeader* header = GetRecordHeader(inObject);
	return header && header->fName ? *header->fName : VString();
}

MemHandle VTabOrderManager::FindObjectNamed(const VString& inName) const
{
	VFormObject* object = fFormContext && !inName.IsEmpty() ? fFormContext->FindReferencedFormObject(inName) : nullptr;
	return object ? object->GetDescription() : nullptr;
}

MemHandle VTabOrderManager::FindEntryObject(const TabPageOrder& inOrder, const VString& inName) const
{
	auto entry = inOrder.fLinks.find(inName);
	if (entry != inOrder.fLinks.end() && entry->second.fObject && fFormContext) {
		const VFormObject* object = fFormContext->GetObjectOf(entry->second.fObject);
		if (object && object->GetName().EqualToStringRaw(inName))
			return entry->second.fObject;
	}
	return FindObjectNamed(inName);
}

bool VTabOrderManager::IsFocusable(MemHandle inObject) const
{
	if (!inObject || !GetRecordHeader(inObject))
		return false;
	VFormObject* object = fFormContext->GetObjectOf(inObject);
	return !object || object->CanTakeFocus(2, -1, nullptr, true);
}

MemHandle VTabOrderManager::GetAdjacentObject(MemHandle inObject, int32_t inPage, bool inForward, bool inWrap)
{
	EnsureBuilt();
	TabPageOrder* order = GetPageOrder(inPage);
	if (!inObject || !order || order->fLinks.empty() || !order->fHasFirst)
		return nullptr;
	auto firstEntry = order->fLinks.find(order->fFirst);
	if (firstEntry == order->fLinks.end())
		return nullptr;
	auto lastEntry = order->fLinks.find(firstEntry->second.fPrevious);
	if (lastEntry == order->fLinks.end())
		lastEntry = firstEntry;
	auto start = order->fLinks.find(GetObjectName(inObject));
	if (start == order->fLinks.end())
		start = inForward ? firstEntry : lastEntry;
	const VString stop = inWrap ? start->first : (inForward ? firstEntry->first : lastEntry->first);
	const size_t limit = order->fLinks.size() + 2;
	VString candidate = inForward ? start->second.fNext : start->second.fPrevious;
	for (size_t steps = 0;; ++steps) {
		MemHandle reference = FindEntryObject(*order, candidate);
		if (!reference || candidate == stop)
			return nullptr;
		VFormObject* object = fFormContext->GetObjectOf(reference);
		if (!object || object->CanTakeFocus(2, -1, nullptr, true))
			return IsFocusable(reference) && steps <= limit ? reference : nullptr;
		if (steps > limit)
			return nullptr;
		auto entry = order->fLinks.find(candidate);
		if (entry == order->fLinks.end())
			return nullptr;
		candidate = inForward ? entry->second.fNext : entry->second.fPrevious;
	}
}

MemHandle VTabOrderManager::GetFirstObject(int32_t inPage)
{
	EnsureBuilt();
	TabPageOrder* order = GetPageOrder(inPage);
	if (!order || !order->fHasFirst)
		return nullptr;
	MemHandle reference = FindEntryObject(*order, order->fFirst);
	if (!reference)
		return nullptr;
	VFormObject* object = fFormContext->GetObjectOf(reference);
	if (!object || object->CanTakeFocus(2, -1, nullptr, true))
		return reference;
	return GetAdjacentObject(reference, inPage, true, false);
}

MemHandle VTabOrderManager::GetRingLast(int32_t inPage)
{
	TabPageOrder* order = GetPageOrder(inPage);
	if (!order || !order->fHasFirst || order->fLinks.empty())
		return nullptr;
	auto first = order->fLinks.find(order->fFirst);
	return first == order->fLinks.end() ? nullptr : FindEntryObject(*order, first->second.fPrevious);
}

MemHandle VTabOrderManager::GetLastObject(int32_t inPage)
{
	EnsureBuilt();
	if (inPage < 1)
		return nullptr;
	MemHandle reference = GetRingLast(inPage);
	if (!reference)
		return nullptr;
	VFormObject* object = fFormContext->GetObjectOf(reference);
	if (!object || object->CanTakeFocus(2, -1, nullptr, true))
		return reference;
	return GetAdjacentObject(reference, inPage, false, false);
}

void VTabOrderManager::GetOrderNames(std::vector<VString>& outNames, int32_t inPage)
{
	EnsureBuilt();
	outNames.clear();
	TabPageOrder* order = GetPageOrder(inPage);
	if (!order || order->fLinks.empty() || !order->fHasFirst)
		return;
	VString name = order->fFirst;
	// Each entry once at most, whatever the links say.
	for (size_t steps = 0; steps < order->fLinks.size(); ++steps) {
		auto entry = order->fLinks.find(name);
		if (name.IsEmpty() || entry == order->fLinks.end())
			break;
		outNames.push_back(name);
		name = entry->second.fNext;
		if (name == order->fFirst)
			break;
	}
}

void VTabOrderManager::GetEnterableNames(std::vector<VString>& outNames, int32_t inPage)
{
	GetOrderNames(outNames, inPage);
	const TabPageOrder* order = GetPageOrder(inPage);
	std::erase_if(outNames, [this, order](const VString& inName) {
		MemHandle reference = order ? FindEntryObject(*order, inName) : nullptr;
		VFormObject* object = reference ? fFormContext->GetObjectOf(reference) : nullptr;
		return !object || !object->CanTakeFocus(2, -1, nullptr, true);
	});
}

void VTabOrderManager::GetDeclaredNames(std::vector<VString>& outNames, int32_t inPage) const
{
	outNames.clear();
	if (inPage >= 1 && size_t(inPage) <= fDeclaredOrders.size())
		outNames = fDeclaredOrders[size_t(inPage - 1)];
}

void VTabOrderManager::SetOrder(const std::vector<VString>& inNames, int32_t inPage)
{
	EnsureBuilt();
	TabPageOrder* order = GetPageOrder(inPage);
	if (!order)
		return;
	*order = TabPageOrder();
	std::vector<VString>& declared = fDeclaredOrders[size_t(inPage - 1)];
	declared.clear();
	std::vector<VString> kept;
	std::vector<MemHandle> keptObjects;
	for (const VString& name : inNames) {
		declared.push_back(name);
		MemHandle reference = FindObjectNamed(name);
		VFormObject* object = reference ? fFormContext->GetObjectOf(reference) : nullptr;
		if (object && (object->GetPage() == 0 || object->GetPage() == inPage) && std::find(kept.begin(), kept.end(), name) == kept.end()) {
			kept.push_back(name);
			keptObjects.push_back(reference);
		}
	}
	const size_t count = kept.size();
	for (size_t k = 0; k < count; ++k)
		order->fLinks[kept[k]] = TabLink{ kept[(k + 1) % count], kept[(k + count - 1) % count], keptObjects[k] };
	if (count > 0) {
		order->fFirst = kept[0];
		order->fHasFirst = true;
	}
}

void VTabOrderManager::LinkAfter(TabPageOrder& ioOrder, const VString* inPosition, const VString& inName, MemHandle inObject)
{
	auto position = inPosition ? ioOrder.fLinks.find(*inPosition) : ioOrder.fLinks.end();
	if (position == ioOrder.fLinks.end()) {
		if (ioOrder.fLinks.empty())
			ioOrder.fLinks[inName] = TabLink{ inName, inName, inObject };
		return;
	}
	const VString next = position->second.fNext;
	const VString previous = position->first;
	position->second.fNext = inName;
	ioOrder.fLinks[inName] = TabLink{ next, previous, inObject };
	ioOrder.fLinks[next].fPrevious = inName;
}

void VTabOrderManager::InsertFirst(MemHandle inObject, int32_t inPage)
{
	EnsureBuilt();
	const VString name = GetObjectName(inObject);
	TabPageOrder* order = GetPageOrder(inPage);
	if (!order || name.IsEmpty() || order->fLinks.count(name) != 0)
		return;
	MemHandle last = GetRingLast(inPage);
	order->fFirst = name;
	order->fHasFirst = true;
	const VString lastName = GetObjectName(last);
	LinkAfter(*order, last ? &lastName : nullptr, name, inObject);
}

void VTabOrderManager::InsertAfter(MemHandle inObject, MemHandle inAfter, int32_t inPage)
{
	EnsureBuilt();
	const VString name = GetObjectName(inObject);
	TabPageOrder* order = GetPageOrder(inPage);
	// A name already in the ring would be linked twice and break it: it stays where it is.
	if (!order || name.IsEmpty() || order->fLinks.count(name) != 0)
		return;
	const VString afterName = GetObjectName(inAfter ? inAfter : GetLastObject(inPage));
	const bool known = order->fLinks.count(afterName) != 0;
	const bool wasEmpty = order->fLinks.empty();
	LinkAfter(*order, known ? &afterName : nullptr, name, inObject);
	if (wasEmpty && order->fLinks.count(name) != 0) {
		order->fFirst = name;
		order->fHasFirst = true;
	}
}

void VTabOrderManager::InsertLast(MemHandle inObject, int32_t inPage)
{
	EnsureBuilt();
	if (inPage == 0) {
		for (int32_t page = 1, count = GetPageCount(); page <= count; ++page)
			InsertLast(inObject, page);
		return;
	}
	const VString name = GetObjectName(inObject);
	TabPageOrder* order = GetPageOrder(inPage);
	if (!order || name.IsEmpty() || order->fLinks.count(name) != 0)
		return;
	MemHandle last = GetRingLast(inPage);
	if (last) {
		const VString lastName = GetObjectName(last);
		LinkAfter(*order, &lastName, name, inObject);
	} else {
		order->fFirst = name;
		order->fHasFirst = true;
		LinkAfter(*order, nullptr, name, inObject);
	}
}

VString VTabOrderManager::DumpToString() const
{
	std::string text;
	for (const TabPageOrder& page : fPages) {
		text += "Page: {\n";
		text += "    First = '" + page.fFirst.ToUTF8() + "',\n";
		text += "    Order = [\n";
		for (const auto& [name, link] : page.fLinks)
			text += "        '" + link.fPrevious.ToUTF8() + "' <- '" + name.ToUTF8() + "' -> '" + link.fNext.ToUTF8() + "'\n";
		text += "      ]\n";
		text += "  }\n";
	}
	return VString(text.c_str());
}
