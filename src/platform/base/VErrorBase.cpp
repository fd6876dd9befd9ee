/*
 * Builds the texts of an error object and keeps the process-wide table of localizers that supply
 * messages. A description is looked up when asked for, from the bag first, then the component's
 * localizer, then the bare code, so a localizer registered after the error was raised still
 * counts.
 */
#include "platform/base/VErrorBase.h"

#include "platform/base/VErrorContext.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace ulmo {

namespace {

struct LocalizerRegistry {
	std::mutex fMutex;
	std::map<OsType, ILocalizer*> fLocalizers;
};

LocalizerRegistry& GetRegistry()
{
	// Built on first use, so registration works even from another file's static initialisers.
	static LocalizerRegistry sRegistry;
	return sRegistry;
}

} // namespace

VErrorBase::VErrorBase(VError inError)
	: VErrorBase(inError, nullptr)
{
}

// fBag starts out non-null, with a clone or an empty bag, and false makes it take over the new
// object's reference.
VErrorBase::VErrorBase(VError inError, const VValueBag* inParameters)
	: fError(inError)
	, fBag(inParameters ? inParameters->Clone() : new VValueBag, false)
{
	if (VErrorTaskContext* task = VErrorTaskContext::GetCurrent())
		fTaskName = task->GetTaskName();
}

void VErrorBase::DebugDump() const
{
	VString dump;
	DumpToString(dump);
	std::fprintf(stderr, "%s\n", dump.ToUTF8().c_str());
}

VString VErrorBase::GetComponentText(OsType inComponent)
{
	VString text;
	// The high byte comes first: 0x756C6D6F gives "ulmo", and 0x756C0A6F gives "ul?o".
	for (int shift = 24; shift >= 0; shift -= 8) {
		uBYTE c = uBYTE(inComponent >> shift);
		// Signatures are printable; anything else shows as '?' rather than a control character.
		text.AppendUniChar(c >= 0x20 && c < 0x7F ? UniChar(c) : UniChar('?'));
	}
	return text;
}

void VErrorBase::GetErrorString(VString& outText) const
{
	outText = VString::Printf("Error %d (%s)", GetErrorNumber(), GetComponentText(GetComponentSignature()).ToUTF8().c_str());
}

void VErrorBase::GetErrorDescription(VString& outText) const
{
	outText.Clear();
	// A description found in the bag skips the localizer, even when it is empty; the generic text
	// then stands in.
	if (!fBag->GetString(kErrorDescription, outText)) {
		if (ILocalizer* localizer = GetLocalizer(GetComponentSignature()))
			localizer->LocalizeErrorMessage(fError, outText);
	}
	if (outText.IsEmpty())
		GetErrorString(outText);
	else
		outText.Format(*fBag);
}

void VErrorBase::GetActionDescription(VString& outText) const
{
	outText.Clear();
	if (fBag->GetString(kActionDescription, outText))
		outText.Format(*fBag);
}

void VErrorBase::GetLocation(VString& outText) const
{
	outText = fLocation;
}

void VErrorBase::GetTaskName(VString& outText) const
{
	outText = fTaskName;
}

void VErrorBase::DumpToString(VString& outText) const
{
	VString text;
	GetErrorString(outText);
	GetErrorDescription(text);
	outText.AppendCString("\n").AppendString(text);
	const struct {
		const char* fLabel;
		void (VErrorBase::*fGetter)(VString&) const;
	} kLines[] = {
		{ "action: ", &VErrorBase::GetActionDescription },
		{ "location: ", &VErrorBase::GetLocation },
		{ "task: ", &VErrorBase::GetTaskName },
	};
	// The getters are called through member pointers, which still dispatch virtually, so a
	// subclass's override shows up here.
	for (const auto& line : kLines) {
		(this->*line.fGetter)(text);
		if (!text.IsEmpty())
			outText.AppendCString("\n").AppendCString(line.fLabel).AppendString(text);
	}
}

void VErrorBase::RegisterLocalizer(OsType inComponent, ILocalizer* inLocalizer)
{
	LocalizerRegistry& registry = GetRegistry();
	std::lock_guard lock(registry.fMutex);
	if (inLocalizer)
		registry.fLocalizers[inComponent] = inLocalizer;
	else
		registry.fLocalizers.erase(inComponent);
}

void VErrorBase::UnregisterLocalizer(OsType inComponent, ILocalizer* inLocalizer)
{
	LocalizerRegistry& registry = GetRegistry();
	std::lock_guard lock(registry.fMutex);
	// If B has replaced A, a late unregister of A finds B and leaves it in place; a null localizer
	// removes whichever is there.
	auto it = registry.fLocalizers.find(inComponent);
	if (it != registry.fLocalizers.end() && (!inLocalizer || it->second == inLocalizer))
		registry.fLocalizers.erase(it);
}

// The lock ends with the return, so the pointer stays usable just as long as its owner keeps the
// localizer alive.
ILocalizer* VErrorBase::GetLocalizer(OsType inComponent)
{
	LocalizerRegistry& registry = GetRegistry();
	std::lock_guard lock(registry.fMutex);
	auto it = registry.fLocalizers.find(inComponent);
	return it == registry.fLocalizers.end() ? nullptr : it->second;
}

} // namespace ulmo
