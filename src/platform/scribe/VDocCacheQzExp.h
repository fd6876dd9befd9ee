#pragma once

// The values of the expressions shown in the styled texts of one owner (a list box's cells),
// shared by every text it draws: a source is evaluated once, and at most a capacity of sources
// are kept, the oldest forgotten first. Deferred, a source not yet known is only noted: the
// text shows the value it was stored with until the owner evaluates what was noted, outside
// drawing, and draws again.

#include "platform/base/VRefCountable.h"
#include "platform/scribe/VSpanTextRef.h"

#include <deque>
#include <set>
#include <string>
#include <unordered_map>

namespace ulmo {

class VDocCacheQzExp : public IRefCountable {
public:
	VDocCacheQzExp(VDBLanguageContext* inContext, size_t inCapacity);

	VDBLanguageContext* GetDBLanguageContext() const { return fContext; }
	void SetDeferred(bool inDeferred) { fDeferred = inDeferred; }
	bool IsDeferred() const { return fDeferred; }

	// An expression reference given its value: the kept one; deferred, a source not kept (or
	// kept but stale) is noted and the reference keeps its own; else it is evaluated and kept.
	// Other kinds are left alone.
	void Eval(VSpanTextRef& ioReference);
	bool HasDeferredEvaluations() const { return !fPending.empty(); }
	// The noted sources evaluated; true when a value shown may change (a new or changed one).
	bool EvaluateDeferred();
	// Every kept value to be evaluated again: still shown until then.
	void MarkStale();
	// The values another cache evaluated (an editor's), kept as this one's.
	void AppendFromCache(const VSpanExpressionCache& inCache);
	size_t GetCount() const { return fValues.size(); }
	void Clear();

private:
	~VDocCacheQzExp() override = default;

	VString Evaluate(const std::u16string& inSource) const;
	void Keep(const std::u16string& inSource, const VString& inValue);

	VDBLanguageContext* fContext;
	size_t fCapacity;
	bool fDeferred = false;
	std::unordered_map<std::u16string, VString> fValues;
	// The kept sources from the oldest.
	std::deque<std::u16string> fOrder;
	std::set<std::u16string> fPending;
};

} // namespace ulmo
