/*
 * Loads the engine's module when the first view is made and keeps its function table in sModule,
 * which the functions here share. Until a load succeeds, pumping, counting and waiting answer
 * false and load nothing. A wait runs from Begin to End: Begin hands the module's descriptors to a
 * watch built with fWake, and End stops that watch before the module takes its main context up
 * again.
 */
#include "platform/javascript/IWebKitView.h"

#include "platform/base/RuntimeModules.h"
#include "platform/base/VDescriptorWatch.h"

#include <atomic>

namespace ulmo {

namespace {

constexpr const char* kWebKitModuleName = "libqzwebkit.so";
constexpr const char* kWebKitModuleEntry = "QzWebKitModule";
// The web process extension's folder beside the runtime library.
constexpr const char* kBridgeExtensionFolder = "qzwebextension";

std::atomic<const WebKitModuleEntry*> sModule{ nullptr };

const WebKitModuleEntry* LoadModule(std::string& outWhy)
{
	if (const WebKitModuleEntry* module = sModule.load())
		return module;
	using Entry = const WebKitModuleEntry* (*)();
	auto entry = reinterpret_cast<Entry>(LoadRuntimeModuleEntry(kWebKitModuleName, kWebKitModuleEntry, outWhy));
	const WebKitModuleEntry* module = entry ? entry() : nullptr;
	// A failed load stores null, so the next view made tries again.
	sModule.store(module);
	return module;
}

} // namespace

std::unique_ptr<IWebKitView> MakeWebKitView(IWebKitViewOwner* inOwner, const WebKitBridgeSetup& inBridge, std::string& outWhy)
{
	const WebKitModuleEntry* module = LoadModule(outWhy);
	if (!module)
		return nullptr;
	return std::unique_ptr<IWebKitView>(module->fMakeView(inOwner, inBridge, GetRuntimeModulePath(kBridgeExtensionFolder).c_str(), outWhy));
}

bool PumpWebKit()
{
	const WebKitModuleEntry* module = sModule.load();
	if (!module)
		return false;
	module->fPump();
	return true;
}

bool HasWebKitViews()
{
	const WebKitModuleEntry* module = sModule.load();
	return module && module->fCountViews() > 0;
}

VWebKitWait::VWebKitWait(std::function<void()> inWake)
	: fWake(std::move(inWake))
{}

VWebKitWait::~VWebKitWait() { End(); }

bool VWebKitWait::Begin(int32_t& outTimeoutMs)
{
	const WebKitModuleEntry* module = sModule.load();
	std::vector<pollfd> descriptors;
	// The tests come before fBeginWait because its success must be matched by fEndWait, which End
	// calls only while fWaiting is set.
	if (fWaiting || !module || module->fCountViews() <= 0 || !module->fBeginWait(descriptors, outTimeoutMs))
		return false;
	fWaiting = true;
	// Made at the first wait: a program without views starts no thread.
	if (!fWatch)
		fWatch = std::make_unique<VDescriptorWatch>(fWake);
	fWatch->Start(descriptors);
	return true;
}

void VWebKitWait::End()
{
	if (!fWaiting)
		return;
	fWaiting = false;
	fWatch->Stop();
	// fWaiting is set only after Begin found a module, so the pointer is used without a test.
	sModule.load()->fEndWait();
}

} // namespace ulmo
