#include "language/objects/ObjectCycles.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <unordered_map>

using namespace ulmo;

namespace {

struct Node {
	VJSONObject* fObject = nullptr;
	VJSONArray* fArray = nullptr;
	sLONG fHeld = 0; // references from the walked nodes and the released cells
	bool fLive = false;

	IRefCountable* Counted() const { return fObject ? static_cast<IRefCountable*>(fObject) : static_cast<IRefCountable*>(fArray); }
};

class CycleWalk {
public:
	// False when the graph is larger than the bound.
	bool Add(const VJSONValue& inValue)
	{
		if (++fVisits > kMaxCycleWalk)
			return false;
		IRefCountable* counted = inValue.GetObject() ? static_cast<IRefCountable*>(inValue.GetObject()) : static_cast<IRefCountable*>(inValue.GetArray());
		if (!counted)
			return true;
		auto found = fIndex.find(counted);
		if (found != fIndex.end()) {
			++fNodes[found->second].fHeld;
			return true;
		}
		Node node;
		node.fObject = inValue.GetObject();
		node.fArray = inValue.GetArray();
		node.fHeld = 1;
		fIndex.emplace(counted, fNodes.size());
		fNodes.push_back(node);
		return true;
	}

	// Every node reachable from those added, with the references they hold on each other.
	bool Walk()
	{
		for (size_t next = 0; next < fNodes.size(); ++next) {
			Node node = fNodes[next];
			if (node.fObject) {
				// Own properties only: what an implementation holds is not seen, so an object
				// with one keeps all it reaches.
				for (VIndex i = 0; i < node.fObject->GetCount(); ++i)
					if (!Add(node.fObject->GetValueAt(i)))
						return false;
			} else {
				for (const VJSONValue& element : *node.fArray)
					if (!Add(element))
						return false;
			}
		}
		return true;
	}

	// A node held by more than the walked nodes and the cells is live, and so is all it
	// reaches; the others are held only by the cells and by each other.
	void MarkLive()
	{
		std::vector<size_t> pending;
		for (size_t i = 0; i < fNodes.size(); ++i) {
			const Node& node = fNodes[i];
			if (node.Counted()->GetRefCount() > node.fHeld || (node.fObject && node.fObject->GetImplementation()))
				pending.push_back(i);
		}
		while (!pending.empty()) {
			size_t at = pending.back();
			pending.pop_back();
			Node& node = fNodes[at];
			if (node.fLive)
				continue;
			node.fLive = true;
			auto reach = [&](const VJSONValue& inValue) {
				IRefCountable* counted = inValue.GetObject() ? static_cast<IRefCountable*>(inValue.GetObject()) : static_cast<IRefCountable*>(inValue.GetArray());
				if (counted)
					pending.push_back(fIndex.at(counted));
			};
			if (node.fObject) {
				for (VIndex i = 0; i < node.fObject->GetCount(); ++i)
					reach(node.fObject->GetValueAt(i));
			} else {
				for (const VJSONValue& element : *node.fArray)
					reach(element);
			}
		}
	}

	// Empties the unreachable nodes that hold another walked node: they break the cycles.
	void EmptyUnreachable()
	{
		std::vector<IRefCountable*> kept;
		for (const Node& node : fNodes) {
			if (!node.fLive)
				kept.push_back(RetainRefCountable(node.Counted()));
		}
		// Held while they are emptied: emptying one releases the others.
		for (const Node& node : fNodes) {
			if (node.fLive)
				continue;
			if (node.fObject)
				node.fObject->Clear();
			else
				node.fArray->Clear();
		}
		for (IRefCountable* counted : kept)
			counted->Release();
	}

private:
	std::vector<Node> fNodes;
	std::unordered_map<IRefCountable*, size_t> fIndex;
	size_t fVisits = 0;
};

} // namespace

void EmptyUnreachableCycles(const std::vector<const LanguageValue*>& inHeld)
{
	CycleWalk walk;
	bool any = false;
	for (const LanguageValue* cell : inHeld) {
		IRefCountable* counted = GetCellReference(*cell);
		if (!counted || (cell->fKind != lkObject && cell->fKind != lkCollection))
			continue;
		// One reference, the cell's: nothing else holds it, reference counting frees it.
		if (counted->GetRefCount() <= 1)
			continue;
		VJSONValue value = cell->fKind == lkObject ? VJSONValue(static_cast<VJSONObject*>(counted)) : VJSONValue(static_cast<VJSONArray*>(counted));
		if (!walk.Add(value))
			return;
		any = true;
	}
	if (!any || !walk.Walk())
		return;
	walk.MarkLive();
	walk.EmptyUnreachable();
}
