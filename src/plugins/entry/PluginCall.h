#pragma once

// One call through a callback entry, the record of the plug-in that runs, and the rows by which
// the selector families hand their handlers to the dispatchers.

#include "plugins/entry/QzPluginAPI.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class calcblock;
class PluginCV_GarbageCollector;
class VDBLanguageContext;

struct PluginCall {
	void* fBlock = nullptr; // UnicodeParamBlock or ClassicParamBlock, by the dispatcher
	int16_t fSelector = 0; // made positive by the entry
	int16_t fPluginNumber = 0; // 0 when no plug-in runs
	calcblock* fFrame = nullptr;
	bool fFromClassic = false; // the call came through a classic entry (its block, or one made of it)

	UnicodeParamBlock& Unicode() const { return *static_cast<UnicodeParamBlock*>(fBlock); }
	ClassicParamBlock& Classic() const { return *static_cast<ClassicParamBlock*>(fBlock); }
};

// Pushed on the current task while a plug-in runs: the callbacks learn from it which plug-in
// calls and in which language context.
class VQzPluginContext {
public:
	VQzPluginContext(int16_t inPluginNumber, VDBLanguageContext* inContext);
	~VQzPluginContext();
	VQzPluginContext(const VQzPluginContext&) = delete;
	VQzPluginContext& operator=(const VQzPluginContext&) = delete;

	int16_t GetPluginNumber() const { return fPluginNumber; }
	VDBLanguageContext* GetLanguageContext() const { return fContext; }
	// The innermost context of the current task; null when no plug-in runs.
	static VQzPluginContext* GetCurrent();
	// The keeper of the values handed over during the outermost call (made on first use);
	// what it keeps is freed when that call returns.
	PluginCV_GarbageCollector& GetValueKeeper();

private:
	int16_t fPluginNumber;
	VDBLanguageContext* fContext;
	VQzPluginContext* fPrevious;
	std::unique_ptr<PluginCV_GarbageCollector> fKeeper;
};

// The current plug-in run's keeper; null when no plug-in runs.
PluginCV_GarbageCollector* GetPluginValueKeeper();

using SelectorHandler = void (*)(PluginCall& ioCall);

// A family's handler of one selector; the route tables say which block it receives.
struct SelectorHandlerRow {
	int16_t fSelector;
	SelectorHandler fHandler;
};

// Registers a family's rows at start-up (one static object a family).
class StSelectorFamily {
public:
	StSelectorFamily(const SelectorHandlerRow* inRows, size_t inCount);
	template <size_t N>
	explicit StSelectorFamily(const SelectorHandlerRow (&inRows)[N])
		: StSelectorFamily(inRows, N)
	{
	}
};

// The registered handler of a selector; null when no family serves it.
SelectorHandler FindSelectorHandler(int16_t inSelector);

// The number of the process that runs the design environment's editors; -1 for none.
void SetDesignProcessNumber(int32_t inNumber);
int32_t GetDesignProcessNumber();
bool IsInDesignProcess();
