/*
 * Parses an XML tree of commands, parameters and items into a map from a packed 64-bit key to the
 * proposal for that parameter, then answers lookups from that map. ReadSmartConstantsNode carries
 * the current command and proposal down its recursion and stores a proposal once its children have
 * been read. A lookup tries the exact key first and the key without a previous constant second.
 * One program-wide set is loaded by LoadProgramSmartConstants, which has to succeed before
 * GetSmartConstantNames can answer true.
 */
#include "language/registry/VSmartConstants.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VTableIterator.h"
#include "language/objects/VQzConstantsManager.h"
#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValueBag.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <memory>

using namespace ulmo;

namespace {

// An attribute read as an integer; 0 when absent.
sLONG GetXmlAttributeLong(const VValueBag& inNode, const char* inName)
{
	VString text;
	return inNode.GetString(inName, text) ? text.GetLong() : 0;
}

// Needed beside the integer read, which gives 0 both for an absent attribute and for one written
// as 0.
bool HasAttribute(const VValueBag& inNode, const char* inName)
{
	return inNode.GetAttribute(inName) != nullptr;
}

} // namespace

void VMapConstantContent::GetConstantNames(VQzDatabase* inDatabase, VString& outText)
{
	outText.Clear();
	std::vector<VString> names;
	if (fTables) {
		VString reference;
		for (VTableIterator tables(inDatabase); !tables.IsAtEnd(); tables.Next()) {
			VDBQzTableProxy* proxy = tables.GetTableProxy();
			if (!proxy || proxy->IsTrashed())
				continue;
			GetTableReferenceText(proxy, reference);
			names.push_back(reference);
		}
	} else {
		VQzConstantsManager* manager = GetConstantsManager();
		// Theme constants are added only while the list is empty, so a parameter that has items of
		// its own ignores its theme, and later calls reuse the filled list.
		if (fConstants.empty() && fTheme != 0) {
			if (const VQzConstantTheme* theme = manager->FindThemeById(int16_t(fTheme)))
				for (const VQzConstant* constant : *theme)
					AddConstant(constant->GetThemeId(), constant->GetIndex());
		}
		VString name;
		for (const auto& [theme, constant] : fConstants)
			if (manager->GetConstantNameById(int16_t(theme), constant, name))
				names.push_back(name);
	}
	std::sort(names.begin(), names.end(), [](const VString& inA, const VString& inB) { return inA.CompareToString(inB) == CR_SMALLER; });
	for (const VString& name : names) {
		outText += name;
		outText += UniChar('|');
	}
}

uint64_t VSmartConstants::MakeKey(int16_t inCommand, int16_t inPosition, int16_t inPreviousTheme, int16_t inPreviousConstant)
{
	// The step through uint16_t stops sign extension: -1 becomes 0xFFFF in its own 16 bits instead
	// of setting the bits of the fields above it. Command 1, position 2 and no previous constant
	// give 0x0001000200000000.
	auto field = [](int16_t inValue) { return uint64_t(uint16_t(inValue)); };
	return field(inCommand) << 48 | field(inPosition) << 32 | field(inPreviousTheme) << 16 | field(inPreviousConstant);
}

bool VSmartConstants::Load(const VFile& inFile)
{
	VString xml;
	if (!inFile.Exists() || inFile.GetContentAsString(xml) != VE_OK)
		return false;
	return LoadXML(xml);
}

bool VSmartConstants::LoadXML(const VString& inXML)
{
	VRefPtr<VValueBag> root(new VValueBag, false);
	VString rootName;
	if (root->LoadFromXML(inXML) != VE_OK)
		return false;
	ReadSmartConstantsNode(*root, rootName, nullptr, 0);
	return true;
}

// Elements are walked depth first; the children of one name keep their order.
void VSmartConstants::ReadSmartConstantsNode(const VValueBag& inNode, const VString& inName, VMapConstantContent* inProposal, int16_t inCommand)
{
	const bool hasAttributes = inNode.GetAttributesCount() > 0;
	std::unique_ptr<VMapConstantContent> made;
	// Position -1 means that no parameter was read here, and previous values of 0 mean that the
	// proposal holds whatever constant comes before.
	int16_t position = -1, previousTheme = 0, previousConstant = 0;
	if (hasAttributes && inName == "command") {
		// The command is passed by value, so it reaches this element's descendants but not its
		// siblings.
		inCommand = int16_t(GetXmlAttributeLong(inNode, "topic"));
	} else if (hasAttributes && inName == "param") {
		position = int16_t(GetXmlAttributeLong(inNode, "position"));
		// Both attributes are needed; with only one of them the proposal is stored under 0, 0, the
		// general key.
		if (HasAttribute(inNode, "previoustheme") && HasAttribute(inNode, "previousconstant")) {
			previousTheme = int16_t(GetXmlAttributeLong(inNode, "previoustheme"));
			previousConstant = int16_t(GetXmlAttributeLong(inNode, "previousconstant"));
		}
		made = std::make_unique<VMapConstantContent>();
		VString type;
		if (inNode.GetString("type", type) && type == "table")
			made->fTables = true;
		else if (HasAttribute(inNode, "theme"))
			made->fTheme = GetXmlAttributeLong(inNode, "theme");
		// Items below this element add to the new proposal, so it is copied into the map only
		// after the child loop.
		inProposal = made.get();
	} else if (hasAttributes && inName == "item" && inProposal) {
		inProposal->AddConstant(GetXmlAttributeLong(inNode, "theme"), int16_t(GetXmlAttributeLong(inNode, "constant")));
	}
	for (VIndex n = 1; n <= inNode.GetElementNamesCount(); ++n) {
		VString childName;
		const VBagArray* children = inNode.GetNthElementName(n, &childName);
		for (VIndex i = 1; children && i <= children->GetCount(); ++i)
			ReadSmartConstantsNode(*children->GetNth(i), childName, inProposal, inCommand);
	}
	// The first proposal of a key stays.
	if (made && inCommand != 0 && position != -1)
		fMap.try_emplace(MakeKey(inCommand, position, previousTheme, previousConstant), *made);
}

bool VSmartConstants::GetConstantNames(VQzDatabase* inDatabase, int16_t inCommand, int16_t inPosition, int16_t inPreviousTheme, int16_t inPreviousConstant, VString& outText)
{
	auto found = fMap.find(MakeKey(inCommand, inPosition, inPreviousTheme, inPreviousConstant));
	if (found == fMap.end())
		found = fMap.find(MakeKey(inCommand, inPosition, 0, 0));
	if (found == fMap.end())
		return false;
	// The first lookup may append the theme's constants to the shared proposal, so filling and
	// reading it are done under the lock.
	std::lock_guard<std::mutex> lock(fFillMutex);
	found->second.GetConstantNames(inDatabase, outText);
	return true;
}

VSmartConstants* LoadSmartConstantsFile(const VFile& inFile)
{
	auto constants = std::make_unique<VSmartConstants>();
	return constants->Load(inFile) ? constants.release() : nullptr;
}

namespace {

std::unique_ptr<VSmartConstants>& ProgramSmartConstants()
{
	static std::unique_ptr<VSmartConstants> sConstants;
	return sConstants;
}

} // namespace

bool LoadProgramSmartConstants()
{
	VRefPtr<VFolder> resources(RetainApplicationResourcesFolder(), false);
	if (!resources)
		return false;
	VRefPtr<VFile> file(new VFile(*resources, VString("smart constants.xml")), false);
	// A failed load gives null here, which also drops a set loaded earlier.
	ProgramSmartConstants().reset(LoadSmartConstantsFile(*file));
	return ProgramSmartConstants() != nullptr;
}

bool GetSmartConstantNames(VQzDatabase* inDatabase, int16_t inCommand, int16_t inPosition, int16_t inPreviousTheme, int16_t inPreviousConstant, VString& outText)
{
	VSmartConstants* constants = ProgramSmartConstants().get();
	return constants && constants->GetConstantNames(inDatabase, inCommand, inPosition, inPreviousTheme, inPreviousConstant, outText);
}
