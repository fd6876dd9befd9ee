#include "platform/base/VServiceSlot.h"

#include <algorithm>
#include <mutex>

namespace ulmo {

namespace {

struct SlotRegistry {
	std::mutex fLock;
	std::vector<const VServiceSlotBase*> fSlots;
};

SlotRegistry& GetSlotRegistry()
{
	static SlotRegistry registry;
	return registry;
}

} // namespace

VServiceSlotBase::VServiceSlotBase(const char* inName)
	: fName(inName)
{
	SlotRegistry& registry = GetSlotRegistry();
	std::lock_guard<std::mutex> lock(registry.fLock);
	registry.fSlots.push_back(this);
}

VServiceSlotBase::~VServiceSlotBase()
{
	SlotRegistry& registry = GetSlotRegistry();
	std::lock_guard<std::mutex> lock(registry.fLock);
	std::erase(registry.fSlots, this);
}

std::vector<const VServiceSlotBase*> VServiceSlotBase::GetSlots()
{
	SlotRegistry& registry = GetSlotRegistry();
	std::lock_guard<std::mutex> lock(registry.fLock);
	return registry.fSlots;
}

std::vector<std::string> ListUnfilledServiceSlots()
{
	std::vector<std::string> unfilled;
	for (const VServiceSlotBase* slot : VServiceSlotBase::GetSlots()) {
		if (!slot->IsFilled())
			unfilled.emplace_back(slot->GetName());
	}
	return unfilled;
}

} // namespace ulmo
