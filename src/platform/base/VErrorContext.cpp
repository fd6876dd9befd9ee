#include "platform/base/VErrorContext.h"

#include <algorithm>
#include <atomic>
#include <string_view>

namespace ulmo {

VErrorContext::VErrorContext(const VErrorContext& inOther)
	: IRefCountable()
	, fStack(inOther.fStack)
	, fDropped(inOther.fDropped)
	, fFilteredErrors(inOther.fFilteredErrors)
	, fKeepingErrors(inOther.fKeepingErrors)
	, fSilent(inOther.fSilent)
{
}

VError VErrorContext::PushError(VErrorBase* inError)
{
	if (!inError || IsFiltered(inError->GetError()))
		return VE_OK;
	if (fStack.size() == kMaxKeptErrors) {
		// The oldest error after the first ones makes room.
		fStack.erase(fStack.begin() + kKeptFirstErrors);
		++fDropped;
	}
	fStack.emplace_back(inError);
	// Counted once the error is there: whoever reads the count first sees it after.
	VErrorTaskContext::NoteErrorEvent();
	return inError->GetError();
}

void VErrorContext::PushErrorsFrom(const VErrorContext& inOther)
{
	if (&inOther == this)
		return;
	// Those the other context dropped came after its first ones: they count as dropped here.
	for (size_t i = 0; i < inOther.fStack.size(); ++i) {
		if (i == kKeptFirstErrors)
			fDropped += inOther.fDropped;
		PushError(inOther.fStack[i].Get());
	}
	if (inOther.fStack.size() <= kKeptFirstErrors)
		fDropped += inOther.fDropped;
}

bool VErrorContext::Find(VError inError) const
{
	return std::any_of(fStack.begin(), fStack.end(), [inError](const VRefPtr<VErrorBase>& e) { return e->GetError() == inError; });
}

bool VErrorContext::IsFiltered(VError inError) const
{
	return std::find(fFilteredErrors.begin(), fFilteredErrors.end(), inError) != fFilteredErrors.end();
}

// --- VErrorTaskContext

VErrorTaskContext* VThreadErrorTaskContexts::GetCurrentErrorTaskContext()
{
	thread_local VErrorTaskContext sContext;
	return &sContext;
}

VServiceSlot<IErrorTaskContextProvider>& ErrorTaskContextProviderSlot()
{
	static auto* slot = new VServiceSlotWith<IErrorTaskContextProvider, VThreadErrorTaskContexts>("IErrorTaskContextProvider");
	return *slot;
}

namespace {

[[maybe_unused]] const bool sErrorProviderSlotMade = (ErrorTaskContextProviderSlot(), true);

} // namespace

VErrorTaskContext::~VErrorTaskContext() = default;

VErrorContext* VErrorTaskContext::GetContext()
{
	if (!fContexts.empty())
		return fContexts.back().Get();
	if (!fBase)
		fBase = VRefPtr<VErrorContext>::Make();
	return fBase.Get();
}

void VErrorTaskContext::PushContext(VErrorContext* inContext)
{
	if (!inContext)
		return;
	fContexts.emplace_back(inContext);
	NoteErrorEvent();
}

void VErrorTaskContext::PopContext(VErrorContext* inContext)
{
	// Installers are scoped, so the innermost one ends first; anything else is a caller's
	// mistake that must not drop another scope's context.
	if (fContexts.empty() || fContexts.back().Get() != inContext)
		return;
	VRefPtr<VErrorContext> context = std::move(fContexts.back());
	fContexts.pop_back();
	if (context->IsKeepingErrors())
		GetContext()->PushErrorsFrom(*context);
	NoteErrorEvent();
}

bool VErrorTaskContext::IsSilent() const
{
	if (fBase && fBase->IsSilent())
		return true;
	return std::any_of(fContexts.begin(), fContexts.end(), [](const VRefPtr<VErrorContext>& c) { return c->IsSilent(); });
}

VErrorTaskContext* VErrorTaskContext::GetCurrent() { return ErrorTaskContextProviderSlot().Get().GetCurrentErrorTaskContext(); }

// Starts past 0, the count no thread has seen yet.
std::atomic<uint64_t> VErrorTaskContext::sErrorEvents{ 1 };

namespace {

// The slot, found once when the library is loaded (its accessor until then).
VServiceSlot<IErrorTaskContextProvider>* const sProviderSlot = &ErrorTaskContextProviderSlot();

// When this thread last found its task's innermost context empty: the count of error events
// read before it looked, and the provider that answered.
struct QuietMark {
	uint64_t fEvents = 0;
	const IErrorTaskContextProvider* fProvider = nullptr;
};
__thread QuietMark tQuietMark __attribute__((tls_model("initial-exec")));

} // namespace

bool VErrorTaskContext::IsCurrentContextEmpty()
{
	// Read before the context is: an event after it moves the count past the mark.
	const uint64_t events = sErrorEvents.load(std::memory_order_acquire);
	IErrorTaskContextProvider& provider = (sProviderSlot ? *sProviderSlot : ErrorTaskContextProviderSlot()).Get();
	QuietMark& mark = tQuietMark;
	if (mark.fEvents == events && mark.fProvider == &provider)
		return true;
	if (!provider.GetCurrentErrorTaskContext()->GetContext()->IsEmpty())
		return false;
	mark.fEvents = events;
	mark.fProvider = &provider;
	return true;
}

// --- StErrorContextInstaller

StErrorContextInstaller::StErrorContextInstaller(bool inKeepingErrors, bool inSilentContext)
	: fTaskContext(VErrorTaskContext::GetCurrent())
	, fContext(VRefPtr<VErrorContext>::Make(inKeepingErrors, inSilentContext))
{
	fTaskContext->PushContext(fContext.Get());
}

StErrorContextInstaller::StErrorContextInstaller(std::initializer_list<VError> inFilteredErrors, bool inKeepingErrors)
	: fTaskContext(VErrorTaskContext::GetCurrent())
	, fContext(VRefPtr<VErrorContext>::Make(inKeepingErrors, false))
{
	for (VError error : inFilteredErrors)
		fContext->AddFilteredError(error);
	fTaskContext->PushContext(fContext.Get());
}

StErrorContextInstaller::StErrorContextInstaller(VErrorContext* inContext)
	: fTaskContext(VErrorTaskContext::GetCurrent())
	, fContext(inContext ? VRefPtr<VErrorContext>(inContext) : VRefPtr<VErrorContext>::Make())
{
	fTaskContext->PushContext(fContext.Get());
}

StErrorContextInstaller::~StErrorContextInstaller()
{
	fTaskContext->PopContext(fContext.Get());
}

// --- Raisers

VError vThrowError(VErrorBase* inError)
{
	if (!inError)
		return VE_OK;
	VError code = inError->GetError();
	VErrorTaskContext::GetCurrent()->PushError(inError);
	inError->Release();
	return code;
}

namespace {

VError ThrowWithBag(VError inError, const VValueBag* inParameters, const std::source_location& inLocation)
{
	if (inError == VE_OK)
		return VE_OK;
	VErrorBase* error = new VErrorBase(inError, inParameters);
	// The path from the source folder on is enough to find the place.
	std::string_view file(inLocation.file_name());
	if (size_t src = file.rfind("src/"); src != std::string_view::npos)
		file.remove_prefix(src + 4);
	error->SetLocation(VString::Printf("%.*s:%u %s", int(file.size()), file.data(), unsigned(inLocation.line()), inLocation.function_name()));
	return vThrowError(error);
}

} // namespace

VError vThrowError(VError inError, const std::source_location& inLocation)
{
	return ThrowWithBag(inError, nullptr, inLocation);
}

VError vThrowError(VError inError, const VString& inParam1, const VString& inParam2, const VString& inParam3, const std::source_location& inLocation)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	const StPackedDictionaryKey kKeys[] = { "p1", "p2", "p3" };
	const VString* params[] = { &inParam1, &inParam2, &inParam3 };
	for (size_t i = 0; i < 3; ++i)
		if (!params[i]->IsEmpty())
			bag->SetString(kKeys[i], *params[i]);
	return ThrowWithBag(inError, bag.Get(), inLocation);
}

VError vThrowError(VError inError, const VValueBag& inParameters, const std::source_location& inLocation)
{
	return ThrowWithBag(inError, &inParameters, inLocation);
}

VError vThrowUserGeneratedError(VError inError, const VString& inDescription, const std::source_location& inLocation)
{
	VRefPtr<VValueBag> bag(new VValueBag, false);
	bag->SetString(VErrorBase::kErrorDescription, inDescription);
	return ThrowWithBag(inError, bag.Get(), inLocation);
}

VError vGetLastError()
{
	return VErrorTaskContext::GetCurrent()->GetLastError();
}

void vFlushErrors()
{
	VErrorTaskContext::GetCurrent()->FlushErrors();
}

} // namespace ulmo
