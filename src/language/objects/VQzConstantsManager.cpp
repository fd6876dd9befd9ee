#include "language/objects/VQzConstantsManager.h"

#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cstdio>

using ulmo::VString;

namespace {

VQzConstantsManager* sManager = nullptr;

// An untyped value text: an integer, a real, else the text itself.
ulmo::VValueSingle* ParseXMLValue(const VString& inText)
{
	std::string utf8 = inText.ToUTF8();
	if (!utf8.empty()) {
		char* end = nullptr;
		long long asLong = std::strtoll(utf8.c_str(), &end, 10);
		if (*end == 0 && asLong >= INT32_MIN && asLong <= INT32_MAX)
			return new ulmo::VLong(int32_t(asLong));
		double asReal = 0;
		if (ulmo::VReal::XMLStringToReal(inText, asReal))
			return new ulmo::VReal(asReal);
	}
	return new VString(inText);
}

// A value text typed by the letter after its last colon; null for an unknown letter.
ulmo::VValueSingle* MakeTypedValue(const VString& inBefore, UniChar inLetter)
{
	switch (inLetter) {
		case 'I':
		case 'L':
		case 'i':
		case 'l':
			return new ulmo::VLong(inBefore.GetLong());
		case 'R':
		case 'r': {
			VString text(inBefore);
			int32_t comma = text.FindUniChar(',');
			if (comma > 0)
				text.SetUniChar(comma, '.');
			return new ulmo::VReal(text.GetReal());
		}
		case 'S':
		case 'T':
		case 's':
		case 't':
			return new VString(inBefore);
		default:
			return nullptr;
	}
}

VString PlaceholderName(int16_t inTheme, int16_t inIndex)
{
	VString name(UniChar(0x2018));
	name += "k";
	name.AppendLong(inTheme);
	name += ";";
	name.AppendLong(inIndex);
	name.AppendUniChar(0x2018);
	return name;
}

} // namespace

bool IsBinaryReference(const uBYTE* inPascal)
{
	return inPascal[0] == kBinaryReferenceLength && inPascal[1] == kBinaryReferenceMarker;
}

void MakeBinaryConstantToken(int16_t inTheme, int16_t inIndex, TokenRecord& outToken)
{
	outToken.Clear();
	outToken.SetKind(TokenConstant);
	outToken.fBytes[2] = kBinaryReferenceLength;
	outToken.fBytes[3] = kBinaryReferenceMarker;
	outToken.Set<int16_t>(4, inTheme);
	outToken.Set<int16_t>(6, inIndex);
}

// --- VQzConstant

VQzConstant::VQzConstant(const VString& inName, int32_t inId, int16_t inTheme, int16_t inIndex, ulmo::VValueSingle* inValue)
	: fName(inName)
	, fId(inId)
	, fTheme(inTheme)
	, fIndex(inIndex)
	, fValue(inValue)
{
}

VQzConstant::~VQzConstant()
{
	delete fValue;
}

void VQzConstant::MakeToken(TokenRecord& outToken) const
{
	if (fTheme >= kFirstNamedThemeId) {
		outToken.Clear();
		outToken.SetKind(TokenConstant);
		ConvertToPascalUTF8(fName, outToken.fBytes + 2, 256);
	} else {
		MakeBinaryConstantToken(fTheme, fIndex, outToken);
	}
}

bool VQzConstant::EqualsNumber(int32_t inNumber) const
{
	return fValue && fValue->EqualTo(ulmo::VLong(inNumber));
}

// --- VQzConstantList

VQzConstantList::~VQzConstantList()
{
	for (VQzConstant* c : fInOrder)
		delete c;
}

bool VQzConstantList::AddConstant(VQzConstantTheme& ioTheme, int16_t inThemeId, int16_t inIndex, const VString& inName,
	const VString& inValueText, bool inFromResource)
{
	int32_t length = inValueText.GetLength();
	int32_t colon = 0;
	for (int32_t i = length; i >= 1; --i)
		if (inValueText.GetUniChar(i) == ':') {
			colon = i;
			break;
		}
	std::unique_ptr<ulmo::VValueSingle> value;
	if (colon > 0) {
		if (inFromResource || colon == length - 1)
			value.reset(colon < length ? MakeTypedValue(inValueText.GetSubString(1, colon - 1), inValueText.GetUniChar(colon + 1)) : nullptr);
		else
			value.reset(new VString(inValueText));
	} else if (inFromResource) {
		value.reset(new ulmo::VLong(inValueText.GetLong()));
	} else {
		value.reset(ParseXMLValue(inValueText));
	}
	if (!value)
		return false;
	int32_t id = 0;
	auto named = fByName.find(inName);
	if (inThemeId < kFirstNamedThemeId) {
		id = int32_t(uint32_t(uint16_t(inThemeId)) << 16 | uint16_t(inIndex));
	} else if (named != fByName.end()) {
		return false; // a named theme's constant is known by its name: the first one stays
	} else {
		id = ++fCounter;
	}
	if (fById.count(id))
		return false;
	auto* constant = new VQzConstant(inName, id, inThemeId, inIndex, value.release());
	fInOrder.push_back(constant);
	ioTheme.push_back(constant);
	fByName.emplace(inName, constant);
	fById.emplace(id, constant);
	return true;
}

void VQzConstantList::AddTheme(std::unique_ptr<VQzConstantTheme> inTheme, const VString& inName, int16_t inId)
{
	VQzConstantTheme* theme = inTheme.get();
	fThemes.push_back(std::move(inTheme));
	bool byId = fThemesById.emplace(inId, theme).second;
	fThemesByName.emplace(inName, theme);
	if (!byId)
		++fThemesWithoutId;
}

void VQzConstantList::LoadXliffTheme(const ulmo::VValueBag& inGroup, const XliffResolver& inResolver)
{
	const ulmo::VBagArray* units = inGroup.GetElements("trans-unit");
	if (!units || units->GetCount() == 0)
		return;
	VString themeName;
	VString groupName;
	bool hasGroupName = inGroup.GetString("zq:groupName", groupName);
	if (hasGroupName && !(inResolver && inResolver(groupName, themeName)))
		themeName = VString::Printf("!! resname '%s' not found !!", groupName.ToUTF8().c_str());
	ulmo::sLONG themeId = kFirstNamedThemeId;
	inGroup.GetLong("zq:groupID", themeId);
	auto theme = std::make_unique<VQzConstantTheme>();
	int16_t index = 0;
	for (ulmo::VIndex i = 1; i <= units->GetCount(); ++i) {
		const ulmo::VValueBag* unit = units->GetNth(i);
		VString target, value, valueName;
		unit->GetString("target", target);
		if (target.IsEmpty()) {
			++index;
			continue;
		}
		if (unit->GetString("zq:value", value)) {
			++index;
			AddConstant(*theme, int16_t(themeId), index, target, value, false);
		} else if (unit->GetString("zq:valueName", valueName)) {
			if (!(inResolver && inResolver(valueName, value)))
				value = VString::Printf("!! resname '%s' unfound !!", valueName.ToUTF8().c_str());
			++index;
			AddConstant(*theme, int16_t(themeId), index, target, value, false);
		} else if (!hasGroupName && themeName.IsEmpty()) {
			themeName = target;
		}
	}
	if (themeName.IsEmpty())
		themeName = "!! undefined group name";
	AddTheme(std::move(theme), themeName, int16_t(themeId));
}

bool VQzConstantList::LoadResourceTheme(int16_t inThemeId, const VString& inThemeName, const uBYTE* inData, int32_t inSize)
{
	if (!inData || inSize < 2)
		return false;
	int16_t count = 0;
	std::memcpy(&count, inData, 2);
	auto theme = std::make_unique<VQzConstantTheme>();
	int32_t pos = 2;
	bool complete = true;
	for (int16_t index = 1; index <= count; ++index) {
		// Every string must lie inside the resource.
		if (pos >= inSize || pos + 1 + inData[pos] > inSize) {
			complete = false;
			break;
		}
		VString entry;
		if (inData[pos])
			entry.FromBlock(inData + pos + 1, inData[pos], ulmo::VTC_MacOSAnsi);
		pos += 1 + inData[pos];
		int32_t colon = entry.FindUniChar(':');
		if (colon <= 0)
			continue;
		AddConstant(*theme, inThemeId, index, entry.GetSubString(1, colon - 1), entry.GetSubString(colon + 1, entry.GetLength() - colon), true);
	}
	AddTheme(std::move(theme), inThemeName, inThemeId);
	return complete;
}

const VQzConstant* VQzConstantList::FindConstantByName(const VString& inName) const
{
	auto it = fByName.find(inName);
	return it == fByName.end() ? nullptr : it->second;
}

const VQzConstant* VQzConstantList::FindConstantByToken(const TokenRecord& inToken) const
{
	const uBYTE* p = inToken.PascalAt(2);
	if (IsBinaryReference(p)) {
		int32_t id = int32_t(uint32_t(uint16_t(inToken.Get<int16_t>(4))) << 16 | uint16_t(inToken.Get<int16_t>(6)));
		auto it = fById.find(id);
		return it == fById.end() ? nullptr : it->second;
	}
	VString name;
	ConvertFromPascalUTF8(p, name);
	return FindConstantByName(name);
}

const VQzConstantTheme* VQzConstantList::FindThemeById(int16_t inId) const
{
	auto it = fThemesById.find(inId);
	return it == fThemesById.end() ? nullptr : it->second;
}

const VQzConstantTheme* VQzConstantList::FindThemeByName(const VString& inName) const
{
	auto it = fThemesByName.find(inName);
	return it == fThemesByName.end() ? nullptr : it->second;
}

void VQzConstantList::ListThemeNames(std::vector<VString>& ioNames) const
{
	for (const auto& [name, theme] : fThemesByName)
		ioNames.push_back(name);
}

void VQzConstantList::CompleteConstantNames(const VString& inPrefix, std::vector<VString>& ioNames) const
{
	// Not case sensitive, so every name is looked at, in name order.
	for (auto it = fByName.begin(); it != fByName.end(); ++it)
		if (it->first.BeginsWith(inPrefix))
			ioNames.push_back(it->first);
}

bool VQzConstantList::ForEachConstant(const std::function<bool(const VQzConstant&)>& inCallback) const
{
	bool result = true;
	for (const VQzConstant* c : fInOrder)
		if (!(result = inCallback(*c)))
			break;
	return result;
}

// --- VQzConstantsManager

VQzConstantsManager* GetConstantsManager()
{
	if (!sManager)
		sManager = new VQzConstantsManager;
	return sManager;
}

void DeleteConstantsManager()
{
	delete sManager;
	sManager = nullptr;
}

VQzConstantsManager::~VQzConstantsManager()
{
	for (VQzConstantList* list : fLists)
		list->Release();
}

void VQzConstantsManager::AddConstantList(VQzConstantList* inList)
{
	if (!inList || std::find(fLists.begin(), fLists.end(), inList) != fLists.end())
		return;
	inList->Retain();
	fLists.push_back(inList);
}

void VQzConstantsManager::RemoveConstantList(VQzConstantList* inList)
{
	auto it = std::find(fLists.begin(), fLists.end(), inList);
	if (it == fLists.end())
		return;
	fLists.erase(it);
	inList->Release();
}

bool VQzConstantsManager::FindConstantToken(const VString& inName, TokenRecord& outToken) const
{
	for (const VQzConstantList* list : fLists)
		if (const VQzConstant* c = list->FindConstantByName(inName)) {
			c->MakeToken(outToken);
			return true;
		}
	return false;
}

bool VQzConstantsManager::GetConstantName(const TokenRecord& inToken, VString& outName) const
{
	for (const VQzConstantList* list : fLists)
		if (const VQzConstant* c = list->FindConstantByToken(inToken)) {
			outName = c->GetName();
			return true;
		}
	if (IsBinaryReference(inToken.PascalAt(2)))
		outName = PlaceholderName(inToken.Get<int16_t>(4), inToken.Get<int16_t>(6));
	else
		ConvertFromPascalUTF8(inToken.PascalAt(2), outName);
	return false;
}

bool VQzConstantsManager::GetConstantNameById(int16_t inTheme, int16_t inIndex, VString& outName) const
{
	TokenRecord token;
	MakeBinaryConstantToken(inTheme, inIndex, token);
	return GetConstantName(token, outName);
}

const ulmo::VValueSingle* VQzConstantsManager::GetConstantValueByToken(const TokenRecord& inToken) const
{
	for (const VQzConstantList* list : fLists)
		if (const VQzConstant* c = list->FindConstantByToken(inToken))
			return c->GetValue();
	return nullptr;
}

const ulmo::VValueSingle* VQzConstantsManager::GetConstantValueByName(const VString& inName) const
{
	for (const VQzConstantList* list : fLists)
		if (const VQzConstant* c = list->FindConstantByName(inName))
			return c->GetValue();
	return nullptr;
}

void VQzConstantsManager::GetConstantValueCell(const TokenRecord& inToken, LanguageValue& outCell) const
{
	const ulmo::VValueSingle* value = GetConstantValueByToken(inToken);
	if (!value || SetLanguageValueFromVValue(*value, outCell) != 0)
		InitLanguageValue(lkUndefined, 0, outCell);
}

const VQzConstantTheme* VQzConstantsManager::FindThemeById(int16_t inId) const
{
	for (const VQzConstantList* list : fLists)
		if (const VQzConstantTheme* theme = list->FindThemeById(inId))
			return theme;
	return nullptr;
}

const VQzConstantTheme* VQzConstantsManager::FindThemeByName(const VString& inName) const
{
	for (const VQzConstantList* list : fLists)
		if (const VQzConstantTheme* theme = list->FindThemeByName(inName))
			return theme;
	return nullptr;
}

void VQzConstantsManager::ListThemeNames(std::vector<VString>& ioNames) const
{
	for (const VQzConstantList* list : fLists)
		list->ListThemeNames(ioNames);
}

void VQzConstantsManager::CompleteConstantNames(const VString& inPrefix, std::vector<VString>& ioNames, bool inAllLists) const
{
	for (const VQzConstantList* list : fLists) {
		list->CompleteConstantNames(inPrefix, ioNames);
		if (!inAllLists && ioNames.size() > 2)
			break;
	}
}

bool VQzConstantsManager::ForEachConstant(const std::function<bool(const VQzConstant&)>& inCallback) const
{
	bool result = true;
	for (const VQzConstantList* list : fLists)
		if (!(result = list->ForEachConstant(inCallback)))
			break;
	return result;
}

bool VQzConstantsManager::FindConstantNameByValue(int16_t inTheme, int32_t inNumber, VString& outName) const
{
	const VQzConstantTheme* theme = FindThemeById(inTheme);
	if (!theme)
		return false;
	for (const VQzConstant* c : *theme)
		if (c->EqualsNumber(inNumber)) {
			outName = c->GetName();
			return true;
		}
	return false;
}

void VQzConstantsManager::GetConstantValueCellByName(const uBYTE* inPascalName, LanguageValue& outCell) const
{
	VString name;
	ConvertFromPascalUTF8(inPascalName, name);
	const ulmo::VValueSingle* value = GetConstantValueByName(name);
	if (!value || SetLanguageValueFromVValue(*value, outCell) != 0)
		InitLanguageValue(lkUndefined, 0, outCell);
}

std::vector<VString> VQzConstantsManager::CheckConstantList(const VQzConstantList& inList) const
{
	std::vector<VString> messages;
	inList.ForEachConstant([&](const VQzConstant& inConstant) {
		VString message;
		TokenRecord token;
		bool knownName = false, knownId = false;
		for (const VQzConstantList* list : fLists) {
			knownName = knownName || list->FindConstantByName(inConstant.GetName()) != nullptr;
			if (inConstant.GetThemeId() < kFirstNamedThemeId) {
				MakeBinaryConstantToken(inConstant.GetThemeId(), inConstant.GetIndex(), token);
				knownId = knownId || list->FindConstantByToken(token) != nullptr;
			}
		}
		const char* what = knownName ? "name" : (knownId ? "id" : nullptr);
		if (what) {
			message = VString::Printf("Duplicate constant %s: %s, QzK# %d,%d\n", what, inConstant.GetName().ToUTF8().c_str(),
				int(inConstant.GetThemeId()), int(inConstant.GetIndex()));
			std::fputs(message.ToUTF8().c_str(), stderr);
			messages.push_back(message);
		}
		return true;
	});
	return messages;
}

void FormatConstantTag(const TokenRecord& inToken, uBYTE* outPascal)
{
	const uBYTE* p = inToken.PascalAt(2);
	if (!IsBinaryReference(p)) {
		std::memcpy(outPascal, p, size_t(p[0]) + 1);
		return;
	}
	VString name;
	GetConstantsManager()->GetConstantName(inToken, name);
	VString tag("%%K");
	tag.AppendLong(inToken.Get<int16_t>(4));
	tag += ";";
	tag.AppendLong(inToken.Get<int16_t>(6));
	tag += ":";
	tag += name;
	tag += "%%";
	ConvertToPascalUTF8(tag, outPascal, 256);
}
