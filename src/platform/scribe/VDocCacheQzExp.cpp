/*
 * Caches expression values by source text and puts them into references as they are drawn. fValues
 * and fOrder hold the same sources, the latter by age, while fPending notes those to evaluate
 * later. MarkStale or a deferred miss fills fPending, and EvaluateDeferred empties it.
 */
#include "platform/scribe/VDocCacheQzExp.h"

#include <algorithm>

namespace ulmo {

VDocCacheQzExp::VDocCacheQzExp(VDBLanguageContext* inContext, size_t inCapacity)
	: fContext(inContext)
	, fCapacity(std::max<size_t>(1, inCapacity))
{}

VString VDocCacheQzExp::Evaluate(const std::u16string& inSource) const
{
	VString value;
	VSpanTextRef::GetDelegate().IDSTR_Eval(kSpanTextRef_Expression, VString(inSource), value, VString(), fContext);
	return value;
}

void VDocCacheQzExp::Keep(const std::u16string& inSource, const VString& inValue)
{
	auto [found, added] = fValues.insert_or_assign(inSource, inValue);
	// A replaced value keeps its place in fOrder, so a source stands there once and age counts
	// from its first insertion.
	if (!added)
		return;
	fOrder.push_back(inSource);
	while (fValues.size() > fCapacity) {
		fPending.erase(fOrder.front());
		fValues.erase(fOrder.front());
		fOrder.pop_front();
	}
}

void VDocCacheQzExp::Eval(VSpanTextRef& ioReference)
{
	if (ioReference.GetKind() != kSpanTextRef_Expression)
		return;
	const std::u16string source(ioReference.GetReference().View());
	const auto found = fValues.find(source);
	const bool stale = fPending.count(source) != 0;
	// A stale value is still shown while deferred; otherwise it is evaluated again.
	if (found != fValues.end() && (!stale || fDeferred)) {
		ioReference.SetValue(found->second);
		return;
	}
	if (fDeferred) {
		fPending.insert(source);
		return;
	}
	fPending.erase(source);
	const VString value = Evaluate(source);
	Keep(source, value);
	ioReference.SetValue(value);
}

bool VDocCacheQzExp::EvaluateDeferred()
{
	bool changed = false;
	// Taken first: an evaluation may draw, and drawing note sources again.
	const std::set<std::u16string> pending = std::move(fPending);
	// A moved-from set has no specified content, so it is emptied explicitly.
	fPending.clear();
	for (const std::u16string& source : pending) {
		const VString value = Evaluate(source);
		const auto found = fValues.find(source);
		if (found != fValues.end() && found->second == value)
			continue;
		Keep(source, value);
		changed = true;
	}
	return changed;
}

void VDocCacheQzExp::MarkStale()
{
	fPending.insert(fOrder.begin(), fOrder.end());
}

void VDocCacheQzExp::AppendFromCache(const VSpanExpressionCache& inCache)
{
	for (const auto& [source, value] : inCache) {
		Keep(source, value);
		fPending.erase(source);
	}
}

void VDocCacheQzExp::Clear()
{
	fValues.clear();
	fOrder.clear();
	fPending.clear();
}

} // namespace ulmo
