#include "web/soap/VProcInfoManager.h"

#include "database/application/MethodListEntry.h"
#include "database/application/VMethodInfo_resource.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "resources/CPseudoResContainer.h"
#include "values/LanguageValue.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"
#include "web/soap/SOAPConversions.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

using namespace ulmo;

namespace {

// The compiler declaration commands and the kind each declares.
uBYTE DeclaredKindOfCommand(int16_t inCommand)
{
	switch (inCommand) {
		case 282:
		case 283: return lkLongInteger;
		case 284:
		case 293: return lkUnicodeText;
		case 285: return lkReal;
		case 305: return lkBoolean;
		case 306: return lkTime;
		case 307: return lkDate;
		case 604: return lkBlob;
		default: return lkUndefined;
	}
}
constexpr int16_t kSOAPDeclarationCommand = 782;
constexpr int16_t kMaxMarkedParameter = 99;

std::string LowerArgumentName(const VString& inText)
{
	std::string text = inText.ToUTF8();
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
	return text;
}

bool SameNameNoCase(const VString& inA, const VString& inB) { return LowerArgumentName(inA) == LowerArgumentName(inB); }

// "$" and a digit: the parameter number of a variable name, else -1.
int16_t NumberOfVariableName(const VString& inName)
{
	const std::string text = inName.ToUTF8();
	if (text.size() < 2 || text[0] != '$' || text[1] < '0' || text[1] > '9')
		return -1;
	return int16_t(std::strtol(text.c_str() + 1, nullptr, 10));
}

VProcInfoManager*& RegistrySlot()
{
	static VProcInfoManager* sRegistry = nullptr;
	return sRegistry;
}

} // namespace

// --- Arguments

VString VProcInfoArgument::GetPublishedName() const
{
	if (fPublishedName.IsEmpty() && fNumber >= 0)
		return VString::Printf("Qz_arg%ld", long(fNumber));
	return fPublishedName;
}

VString VProcInfoArgument::GetVariableName() const
{
	if (fVariableName.IsEmpty() && fNumber >= 0)
		return VString::Printf("$%ld", long(fNumber));
	return fVariableName;
}

// --- Cells

VProcInfoArgument& VProcInfoCell::GetArgumentByNumber(int16_t inNumber)
{
	for (VProcInfoArgument& argument : fArguments)
		if (argument.fNumber == inNumber)
			return argument;
	return fArguments.emplace_back();
}

VProcInfoArgument& VProcInfoCell::GetArgumentByName(const VString& inName)
{
	for (VProcInfoArgument& argument : fArguments)
		if (!inName.IsEmpty() && SameNameNoCase(argument.GetPublishedName(), inName))
			return argument;
	return fArguments.emplace_back();
}

const VProcInfoArgument* VProcInfoCell::FindArgumentByNumber(int16_t inNumber) const
{
	for (const VProcInfoArgument& argument : fArguments)
		if (argument.fNumber == inNumber)
			return &argument;
	return nullptr;
}

const VProcInfoArgument* VProcInfoCell::FindInputArgumentByName(const VString& inName) const
{
	for (const VProcInfoArgument& argument : fArguments)
		if (argument.fDirection == 0 && SameNameNoCase(argument.GetPublishedName(), inName))
			return &argument;
	return nullptr;
}

int16_t VProcInfoCell::GetHighestInputNumber() const
{
	int16_t highest = 0;
	for (const VProcInfoArgument& argument : fArguments)
		if (argument.fDirection == 0)
			highest = std::max(highest, argument.fNumber);
	return highest;
}

void VProcInfoCell::DeriveArguments(const VQzTokens& inCode)
{
	fArguments.clear();
	for (sLONG line = 0; line < inCode.GetCount(); ++line) {
		MemHandle buffer = inCode.GetBuffer(line);
		if (!buffer || GetCheckedTokensLength(buffer) < 0)
			continue;
		uBYTE kind = lkUndefined;
		sLONG step = 0;
		bool output = false;
		VString alias, variable;
		std::vector<bool> marked(kMaxMarkedParameter + 1, false);
		bool anyMarked = false;
		sLONG depth = 0, closings = 0;
		auto reset = [&] {
			std::fill(marked.begin(), marked.end(), false);
			anyMarked = false;
			alias.Clear();
			variable.Clear();
			step = 0;
			output = false;
			kind = lkUndefined;
		};
		int16_t offset = 0;
		for (;;) {
			TokenRecord token;
			if (ReadNextToken(buffer, token, offset) != 0 || token.Kind() == TokenOperator || token.Kind() == TokenEnd)
				break;
			switch (token.Kind()) {
				case TokenCommand: {
					const int16_t command = token.Int16At2();
					if (command == kSOAPDeclarationCommand)
						step = 1;
					else
						kind = DeclaredKindOfCommand(command);
					break;
				}
				case TokenOpenParen: ++depth; break;
				case TokenParameter: {
					const int16_t number = token.Int16At2();
					if (kind == lkUndefined && step != 1)
						break;
					if (number >= 0 && number <= kMaxMarkedParameter) {
						marked[size_t(number)] = true;
						anyMarked = true;
					}
					if (step == 1)
						step = 2;
					break;
				}
				case TokenProcessVariable:
				case TokenLocalVariable:
				case TokenInterprocessVariable:
					if (step == 1) {
						ConvertFromPascalUTF8(token.PascalAt(2), variable);
						step = 2;
					}
					break;
				case TokenLiteral: {
					if (step == 2 || step == 3) {
						sLONG value = 0;
						if (token.LiteralType() == kLiteralLong)
							value = token.Get<int32_t>(4);
						else if (token.LiteralType() == kLiteralReal)
							value = sLONG(token.Get<double>(4));
						if (step == 2) {
							kind = value == lkInteger ? uBYTE(lkLongInteger) : uBYTE(value);
							step = 3;
						} else {
							output = value == 2;
							step = 4;
						}
					} else if (step == 4 && token.LiteralType() == kLiteralText) {
						ConvertFromPascalUTF8(token.PascalAt(4), alias);
					}
					break;
				}
				case TokenCloseParen:
					++closings;
					if (closings == depth && (kind != lkUndefined || step != 0)) {
						if (anyMarked) {
							for (int16_t n = 0; n <= kMaxMarkedParameter; ++n) {
								if (!marked[size_t(n)])
									continue;
								VProcInfoArgument& argument = GetArgumentByNumber(n);
								argument.fDirection = n == 0 ? 1 : 0;
								argument.fNumber = n;
								argument.fKind = kind;
								if (!alias.IsEmpty())
									argument.fPublishedName = alias;
							}
						} else if (!variable.IsEmpty()) {
							VProcInfoArgument& argument = GetArgumentByName(alias);
							argument.fDirection = output ? 1 : 0;
							argument.fKind = kind;
							argument.fPublishedName = alias.IsEmpty() ? variable : alias;
							argument.fVariableName = variable;
							argument.fNumber = NumberOfVariableName(variable);
						}
					}
					reset();
					break;
				case TokenSemicolon: break;
				default: kind = lkUndefined; break;
			}
		}
	}
}

std::string VProcInfoCell::ToResourceData() const
{
	std::string data;
	auto put = [&](const VString& inText) {
		std::string bytes = inText.ToUTF8();
		if (bytes.size() > 255)
			bytes.resize(255);
		data += bytes;
		data += '\0';
	};
	for (const VProcInfoArgument& argument : fArguments) {
		put(VString(argument.fDirection == 1 ? "OUT" : "IN"));
		put(argument.GetPublishedName());
		put(argument.GetVariableName());
		put(VString::Printf("%ld", long(argument.fKind)));
	}
	data += '\0';
	return data;
}

void VProcInfoCell::LoadFromResource(const void* inData, size_t inSize)
{
	fArguments.clear();
	std::string_view rest(static_cast<const char*>(inData), inSize);
	auto next = [&](VString& outText) {
		const size_t end = rest.find('\0');
		if (end == std::string_view::npos || end == 0)
			return false;
		outText.FromUTF8(rest.substr(0, std::min<size_t>(end, 255)));
		rest.remove_prefix(end + 1);
		return true;
	};
	VString text;
	while (next(text)) {
		const bool in = text == VString("IN");
		if (!in && text != VString("OUT"))
			continue;
		VString published, variable, kind;
		if (!next(published))
			break;
		VProcInfoArgument& argument = GetArgumentByName(published);
		argument.fPublishedName = published;
		argument.fDirection = in ? 0 : 1;
		if (!next(variable))
			break;
		argument.fVariableName = variable;
		if (int16_t number = NumberOfVariableName(variable); number >= 0)
			argument.fNumber = number;
		if (!next(kind))
			break;
		sLONG value = 0, sign = 1;
		for (char c : kind.ToUTF8()) {
			if (c == '-')
				sign = -sign;
			else if (c >= '0' && c <= '9')
				value = value * 10 + (c - '0');
		}
		argument.fKind = uBYTE(sign * value);
	}
}

VString VProcInfoCell::GetComment() const
{
	VString text;
	CPseudoResContainer* resources = fDatabase ? fDatabase->GetResourceContainer() : nullptr;
	int16_t err = 0;
	// The container keeps the handle.
	if (MemHandle bytes = resources && resources->HasResource(kMethodHelpResType, fMethodID) ? resources->GetResource(kMethodHelpResType, fMethodID, &err) : nullptr)
		text.FromUTF8(std::string_view(*bytes, size_t(GetMemHandleSize(bytes))));
	return text;
}

// --- Registry

VProcInfoManager::VProcInfoManager(VQzDatabase* inDatabase)
	: fDatabase(inDatabase)
{
	fKinds.fill(lkUndefined);
}

VProcInfoManager* VProcInfoManager::Get() { return RegistrySlot(); }

void VProcInfoManager::CreatePublishedMethodRegistry(VQzDatabase* inDatabase)
{
	auto* registry = new VProcInfoManager(inDatabase);
	registry->LoadAllFromResources();
	// The registry of an earlier opening stays valid for the cells calls still hold.
	delete RegistrySlot();
	RegistrySlot() = registry;
}

size_t VProcInfoManager::BucketOf(sLONG inMethodID) { return size_t(std::labs(long(inMethodID)) % 43); }

ProcInfoCellRef VProcInfoManager::MakeCell(sLONG inMethodID, const VString& inName) const
{
	auto cell = std::make_shared<VProcInfoCell>(fDatabase, inMethodID, inName);
	CPseudoResContainer* resources = fDatabase->GetResourceContainer();
	if (resources && resources->HasResource(kPublishedMethodResType, inMethodID)) {
		int16_t err = 0;
		if (MemHandle bytes = resources->GetResource(kPublishedMethodResType, inMethodID, &err))
			cell->LoadFromResource(*bytes, size_t(GetMemHandleSize(bytes)));
		return cell;
	}
	int16_t err = 0;
	VRefPtr<VQzTokens> code(fDatabase->RetainMethodTokens(inMethodID, &err), false);
	if (code)
		cell->DeriveArguments(*code);
	if (resources) {
		const std::string data = cell->ToResourceData();
		(void)resources->SetResourceData(kPublishedMethodResType, inMethodID, data.data(), sLONG(data.size()), nullptr);
	}
	return cell;
}

void VProcInfoManager::LoadAllFromResources()
{
	if (!fDatabase)
		return;
	std::vector<VRefPtr<VMethodInfo_resource>> methods;
	fDatabase->GetMethods(methods);
	for (const VRefPtr<VMethodInfo_resource>& method : methods)
		if (method->GetEntry().Flag(kEntrySoap))
			InsertCell(MakeCell(method->GetMethodID(), method->GetName()));
}

ProcInfoCellRef VProcInfoManager::FindCell(VQzDatabase* inDatabase, sLONG inMethodID) const
{
	for (const ProcInfoCellRef& cell : fBuckets[BucketOf(inMethodID)])
		if (cell->GetMethodID() == inMethodID && cell->GetDatabase() == inDatabase)
			return cell;
	return nullptr;
}

void VProcInfoManager::InsertCell(const ProcInfoCellRef& inCell)
{
	RemoveCell(inCell->GetDatabase(), inCell->GetMethodID());
	std::vector<ProcInfoCellRef>& bucket = fBuckets[BucketOf(inCell->GetMethodID())];
	bucket.insert(bucket.begin(), inCell);
}

void VProcInfoManager::RemoveCell(VQzDatabase* inDatabase, sLONG inMethodID)
{
	std::vector<ProcInfoCellRef>& bucket = fBuckets[BucketOf(inMethodID)];
	bucket.erase(std::remove_if(bucket.begin(), bucket.end(), [&](const ProcInfoCellRef& c) { return c->GetMethodID() == inMethodID && c->GetDatabase() == inDatabase; }), bucket.end());
}

ProcInfoCellRef VProcInfoManager::FindPublishedMethodByName(const VString& inName) const
{
	if (inName.GetLength() < 1 || inName.GetLength() > 31 || !fDatabase)
		return nullptr;
	VRefPtr<VMethodInfo_resource> method(fDatabase->FindOwnMethodByName(inName), false);
	return method && method->GetEntry().Flag(kEntrySoap) ? FindCell(method->GetDatabase(), method->GetMethodID()) : nullptr;
}

std::vector<ProcInfoCellRef> VProcInfoManager::GetWSDLMethods()
{
	std::vector<ProcInfoCellRef> cells;
	if (!fDatabase)
		return cells;
	std::vector<VRefPtr<VMethodInfo_resource>> methods;
	fDatabase->GetMethods(methods);
	for (const VRefPtr<VMethodInfo_resource>& method : methods) {
		if (!method->GetEntry().Flag(kEntrySoap) || !method->GetEntry().Flag(kEntryWsdl))
			continue;
		if (!IsValidSOAPName(method->GetName())) {
			if (fCollecting) {
				fErrorText.AppendCString("\tThe method \"");
				fErrorText.AppendString(method->GetName());
				fErrorText.AppendCString("\" could not be published because its name is not conform to the XML specs for tags.\n");
			}
			continue;
		}
		if (ProcInfoCellRef cell = FindCell(method->GetDatabase(), method->GetMethodID()))
			cells.push_back(cell);
	}
	return cells;
}

bool VProcInfoManager::CollectPublishedKinds()
{
	fErrorText.Clear();
	fCollecting = true;
	for (const ProcInfoCellRef& cell : GetWSDLMethods())
		for (const VProcInfoArgument& argument : cell->GetArguments())
			for (uBYTE& slot : fKinds) {
				if (slot == argument.fKind)
					break;
				if (slot == lkUndefined) {
					slot = argument.fKind;
					break;
				}
			}
	fCollecting = false;
	return !fErrorText.IsEmpty();
}
