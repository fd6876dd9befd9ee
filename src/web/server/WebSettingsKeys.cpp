#include "web/server/WebSettingsKeys.h"

#include "platform/base/VValueBag.h"

#include <string>

using namespace ulmo;

namespace websettings {

namespace {

const VValueBag* ElementOf(const VValueBag* inBag, bool inRemote, const char* inElement)
{
	return inBag ? inBag->GetUniqueElementByPath(FamilyPath(inRemote, inElement)) : nullptr;
}

// The element of the first of the two bags that holds the attribute.
const VValueBag* HolderOf(const VValueBag* inSettings, const VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName)
{
	for (const VValueBag* bag : { inSettings, inDefaults }) {
		const VValueBag* element = ElementOf(bag, inRemote, inElement);
		if (element && element->AttributeExists(inName))
			return element;
	}
	return nullptr;
}

VValueBag* MakeElement(VValueBag* ioSettings, bool inRemote, const char* inElement)
{
	std::string path = FamilyPath(inRemote, inElement).ToUTF8();
	VValueBag* bag = ioSettings;
	size_t start = 0;
	while (bag && start < path.size()) {
		size_t end = path.find('/', start);
		std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
		start = end == std::string::npos ? path.size() : end + 1;
		if (name.empty())
			continue;
		VValueBag* child = bag->GetUniqueElement(name.c_str());
		if (!child) {
			VRefPtr<VValueBag> made(new VValueBag, false);
			bag->AddElement(name.c_str(), made.Get());
			child = made.Get();
		}
		bag = child;
	}
	return bag;
}

} // namespace

VString FamilyPath(bool inRemote, const char* inElement)
{
	std::string path = inRemote ? "com.qz/web/remote/" : "com.qz/web/standalone_server/";
	path += inElement;
	return VString(path.c_str());
}

bool FindLong(const VValueBag* inSettings, const VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, sLONG& outValue)
{
	const VValueBag* holder = HolderOf(inSettings, inDefaults, inRemote, inElement, inName);
	return holder && holder->GetLong(inName, outValue);
}

sLONG ReadLong(const VValueBag* inSettings, const VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, sLONG inDefault)
{
	sLONG value = inDefault;
	if (!FindLong(inSettings, inDefaults, inRemote, inElement, inName, value))
		return inDefault;
	return value;
}

bool ReadBool(const VValueBag* inSettings, const VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, bool inDefault)
{
	const VValueBag* holder = HolderOf(inSettings, inDefaults, inRemote, inElement, inName);
	bool value = inDefault;
	if (!holder || !holder->GetBool(inName, value))
		return inDefault;
	return value;
}

VString ReadString(const VValueBag* inSettings, const VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName, const char* inDefault)
{
	const VValueBag* holder = HolderOf(inSettings, inDefaults, inRemote, inElement, inName);
	VString value;
	if (!holder || !holder->GetString(inName, value))
		return VString(inDefault);
	return value;
}

bool Holds(const VValueBag* inSettings, const VValueBag* inDefaults, bool inRemote, const char* inElement, const char* inName)
{
	return HolderOf(inSettings, inDefaults, inRemote, inElement, inName) != nullptr;
}

void WriteLong(VValueBag* ioSettings, bool inRemote, const char* inElement, const char* inName, sLONG inValue)
{
	if (VValueBag* element = MakeElement(ioSettings, inRemote, inElement))
		element->SetLong(inName, inValue);
}

void WriteBool(VValueBag* ioSettings, bool inRemote, const char* inElement, const char* inName, bool inValue)
{
	if (VValueBag* element = MakeElement(ioSettings, inRemote, inElement))
		element->SetBool(inName, inValue);
}

void WriteString(VValueBag* ioSettings, bool inRemote, const char* inElement, const char* inName, const VString& inValue)
{
	if (VValueBag* element = MakeElement(ioSettings, inRemote, inElement))
		element->SetString(inName, inValue);
}

} // namespace websettings
