// Method code as text from the language: exported with its attributes line (1190), stored
// back (1194), its modification date and time (1170), the process's method lock mode (1191),
// and the method editor, which can't be opened here (1213).
// New code can't be made (no new code resource is ever given). A folder named in the
// attributes line moves the method into that Explorer folder when it exists.

#include "database/access/StructureAccess.h"
#include "language/parser/StructureCodeNames.h"
#include "database/application/MethodListEntry.h"
#include "database/application/ObjectQzGroupManager.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/MethodCommandsInternal.h"
#include "language/commands/MethodText.h"
#include "language/commands/TextCommandBodies.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/calcblock.h"
#include "language/parser/CTokens2Text.h"
#include "language/parser/ILanguageCatalog.h"
#include "language/parser/VListCodeDatabase.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/registry/VMethodPath.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"
#include "language/values/VDataSource_array_link.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResContainer.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/formats/DateTimeText.h"

#include <memory>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

const char kAttributesLineStart[] = "  //%attributes = ";
const char kAttributesLineEnd[] = " comment added and reserved by Qz.";
// Command names are written in English.
constexpr DialectCode kCommandLanguage = 1033;

// The names code of the database refers to: its tables and fields, its project methods.
void CollectCodeNames(VQzDatabase* inDatabase, VListCodeDatabase& ioNames)
{
	if (!inDatabase)
		return;
	AddStructureCodeNames(inDatabase->GetApplication(), ioNames);
	for (VMethodListIterator it(inDatabase, false); it.GetCurrent(); (void)it.Next())
		ioNames.AddMethod(it.GetCurrent()->GetName());
	ioNames.SetAcceptsDotSyntax(inDatabase->AcceptsDotSyntax());
}

int16_t TableNumberOf(const VCodeDescriptor* inDescriptor)
{
	VDBQzTableProxy* table = inDescriptor ? inDescriptor->GetTable() : nullptr;
	return table ? GetTableNumber(table) : 0;
}

// The attributes line's object: the keys that differ from their defaults, then "lang".
void BuildExportAttributes(VCodeDescriptor* inDescriptor, VJSONObject& ioObject)
{
	VRefPtr<VMethodInfo_resource> method(dynamic_cast<VProjectMethodDesc*>(inDescriptor) ? inDescriptor->GetMethodInfo() : nullptr, false);
	if (method) {
		VRefPtr<VJSONObject> all(new VJSONObject, false);
		(void)WriteMethodAttributesJSON(inDescriptor, all.Get(), true, true);
		for (const char* key : { "access", "owner" })
			if (VJSONValue value = all->GetProperty(VString(key)); value.IsString())
				ioObject.SetProperty(VString(key), value);
		for (const char* key : { "invisible", "shared", "publishedWeb", "publishedSoap", "publishedWsdl", "publishedSql", "executedOnServer" })
			if (VJSONValue value = all->GetProperty(VString(key)); value.IsTrue())
				ioObject.SetProperty(VString(key), value);
		if (VJSONValue value = all->GetProperty(VString("preemptive")); !value.EqualsString(VString("indifferent")))
			ioObject.SetProperty(VString("preemptive"), value);
		VJSONValue mobile = all->GetProperty(VString("publishedQzMobile"));
		if (mobile.GetObject() && mobile.GetObject()->HasProperty(VString("table")))
			ioObject.SetProperty(VString("publishedQzMobile"), mobile);
		if (VJSONValue value = all->GetProperty(VString("folder")); value.IsString())
			ioObject.SetProperty(VString("folder"), value);
	}
	VString language;
	(void)VIntlMgr::GetISO6391LanguageCode(kCommandLanguage, language);
	ioObject.SetPropertyAsString("lang", language);
}

// Attributes a stored attributes line lacks take these values.
void SetMissingDefaults(VJSONObject& ioObject)
{
	auto fill = [&](const char* inKey, const VJSONValue& inValue) {
		if (!ioObject.HasProperty(VString(inKey)))
			ioObject.SetProperty(VString(inKey), inValue);
	};
	fill("access", VJSONValue(VString()));
	fill("owner", VJSONValue(VString()));
	for (const char* key : { "invisible", "shared", "publishedWeb", "publishedSoap", "publishedWsdl", "publishedSql", "executedOnServer" })
		fill(key, VJSONValue(false));
	fill("preemptive", VJSONValue(VString("indifferent")));
	VRefPtr<VJSONObject> mobile(new VJSONObject, false);
	mobile->SetPropertyAsString("scope", VString("none"));
	fill("publishedQzMobile", VJSONValue(mobile.Get()));
}

bool IsProjectMethodPath(const VMethodPath& inPath)
{
	return inPath.GetKind() == VMethodPath::kProjectMethod && !inPath.GetName().IsEmpty();
}

} // namespace

int64_t MoveMethodToFolder(VCodeDescriptor* inDescriptor, const VString& inFolderName)
{
	if (!inDescriptor)
		return kMethodStatusMissingArgument;
	VQzDatabase* database = inDescriptor->GetDatabase();
	ObjectQzGroupManager* manager = database ? database->GetGroupManager() : nullptr;
	if (!manager || inDescriptor->GetCodeResourceID() == 0)
		return 0;
	ObjectQzEntry entry = manager->FindObjectGroupEntry(inDescriptor->GetCodeResourceID());
	if (inFolderName.IsEmpty())
		manager->RemoveObjectFromFolder(entry, true);
	else
		(void)manager->MoveObjectToFolder(entry, manager->FindFolderByName(inFolderName), true);
	return 0;
}

int64_t ExportMethodText(CommandCallBlock* inBlock, const VString& inPath, VCodeDescriptor* inDescriptor, int32_t inOptions, VString& outText)
{
	outText.Clear();
	if (!inBlock || !inDescriptor)
		return kMethodStatusMissingArgument;
	VQzDatabase* database = inDescriptor->GetDatabase();
	VRefPtr<VQzTokens> tokens;
	if (inDescriptor->GetCodeResourceID() != 0) {
		sWORD err = 0;
		tokens = VRefPtr<VQzTokens>(database ? database->RetainMethodTokens(inDescriptor->GetCodeResourceID(), &err) : nullptr, false);
		if (!tokens)
			return ThrowGenericErrorWithPath(GetCommandContext(*inBlock), kErrorMethodCodeUnreadable, inPath);
	}
	VRefPtr<VJSONObject> attributes(new VJSONObject, false);
	BuildExportAttributes(inDescriptor, *attributes);
	VString json;
	if (VJSONValue(attributes.Get()).Stringify(json, 1) != VE_OK)
		json.Clear();
	outText = VString(kAttributesLineStart);
	outText += json;
	outText += VString(kAttributesLineEnd);
	std::vector<VString> lines;
	VListCodeDatabase names;
	CollectCodeNames(database, names);
	RenderMethodCodeLines(tokens.Get(), TableNumberOf(inDescriptor), (inOptions & 1) != 0, lines, &names);
	for (const VString& line : lines) {
		outText.AppendUniChar('\r');
		outText += line;
	}
	return 0;
}

namespace {

// The code of the tokens without attributes lines (lines joined by CR), and the JSON text of
// the first attributes line (empty when none).
void SplitAttributesLine(const VQzTokens& inTokens, int16_t inTable, const ICodeDatabase* inNames, VString& outCode, VString& outJSON)
{
	outCode.Clear();
	outJSON.Clear();
	const bool continuations = inTokens.GetVersion() >= 12;
	bool first = true;
	for (int32_t i = 1; i <= inTokens.GetCount(); ++i) {
		MemHandle buffer = inTokens.GetBuffer(i);
		VString line, attributes;
		bool attributesLine = false;
		TokenRecord token, previous(kNoTokenKind);
		int16_t offset = 0;
		bool commentSeen = false;
		while (ReadNextToken(buffer, token, offset) == 0 && token.Kind() != TokenEnd) {
			if (token.Kind() == TokenComment && !commentSeen) {
				commentSeen = true;
				VString text;
				ConvertFromPascalUTF8(token.PascalAt(4), text);
				if (text.BeginsWith(VString("%attributes"), true)) {
					attributesLine = true;
					attributes = text;
					break;
				}
			}
			previous = token;
		}
		if (attributesLine) {
			// Only the tokens in front of the comment stay in the code.
			offset = 0;
			TokenRecord before(kNoTokenKind);
			while (ReadNextToken(buffer, token, offset) == 0 && token.Kind() != TokenEnd && token.Kind() != TokenComment) {
				AppendTokenAsText(inTable, token, line, 0, &before, nullptr, inNames);
				if (continuations && (token.Flags() & 2))
					line += VString("\\\r");
				before = token;
			}
			if (outJSON.IsEmpty()) {
				VIndex equal = attributes.FindUniChar('=');
				VIndex open = equal > 0 ? attributes.FindUniChar('{', equal) : 0;
				VIndex close = attributes.GetLength();
				while (close > 0 && attributes[close - 1] != '}')
					--close;
				if (open > 0 && close >= open)
					attributes.GetSubString(open, close - open + 1, outJSON);
			}
			if (line.IsEmpty())
				continue;
		} else {
			CTokens2Text renderer(buffer, inTable, false, continuations, nullptr, inNames);
			renderer.GetText(line);
		}
		if (!first)
			outCode.AppendUniChar('\r');
		outCode += line;
		first = false;
	}
}

} // namespace

int64_t StoreMethodText(CommandCallBlock* inBlock, const VMethodPath& inPath, VCodeDescriptor* inDescriptor, const VString& inText, VCodeDescriptorSearchContext&, VMethodResourcesUserLock& ioHolder)
{
	if (!inBlock || !inDescriptor)
		return kMethodStatusMissingArgument;
	VDBLanguageContext* context = GetCommandContext(*inBlock);
	VString pathText;
	inPath.GetPathText(pathText);
	VString text(inText);
	text.ConvertCarriageReturns(VString("\r"));
	const int16_t table = TableNumberOf(inDescriptor);
	VQzDatabase* database = inDescriptor->GetDatabase();
	VListCodeDatabase names;
	CollectCodeNames(database, names);
	int32_t result = 0;
	VRefPtr<VQzTokens> all(TokenizeTextInContext(&names, GetProgramLanguageCatalog(), 0, table, text, &result), false);
	if (!all)
		return ThrowGenericErrorWithPath(context, kErrorMethodTextRefused, pathText);
	VString code, json;
	SplitAttributesLine(*all, table, &names, code, json);

	VRefPtr<VMethodInfo_resource> method(dynamic_cast<VProjectMethodDesc*>(inDescriptor) ? inDescriptor->GetMethodInfo() : nullptr, false);
	MethodListEntry record;
	bool attributesGiven = false;
	VString folder;
	bool folderGiven = false;
	if (!json.IsEmpty()) {
		VJSONValue parsed;
		VRefPtr<VJSONObject> object;
		if (VJSONImporter::ParseString(json, parsed) == VE_OK && parsed.GetObject())
			object = VRefPtr<VJSONObject>(parsed.GetObject(), true);
		else
			object = VRefPtr<VJSONObject>(new VJSONObject, false);
		SetMissingDefaults(*object);
		VJSONValue language = object->GetProperty(VString("lang"));
		if (language.IsString()) {
			DialectCode dialect = 0;
			if (!VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(language.GetString(), dialect) || dialect != kCommandLanguage)
				return ThrowGenericErrorWithPath(context, kErrorMethodTextLanguage, pathText);
		}
		if (IsProjectMethodPath(inPath) && method && database) {
			// Fields the JSON can't name (the parenthesised-name mark among them) keep theirs.
			method->GetAttributes(record);
			(void)ReadMethodAttributesJSON(object.Get(), database, record, true);
			attributesGiven = true;
			VJSONValue named = object->GetProperty(VString("folder"));
			if (named.IsString()) {
				named.GetString(folder);
				folderGiven = true;
			}
		}
	}
	VRefPtr<VQzTokens> tokens(TokenizeTextInContext(&names, GetProgramLanguageCatalog(), 0, table, code, &result), false);
	if (!tokens)
		return 0;
	if (inDescriptor->GetCodeResourceID() == 0)
		return ThrowGenericErrorWithPath(context, kErrorMethodNotCreated, pathText);
	if (!database || database->StoreMethodTokens(inDescriptor->GetCodeResourceID(), tokens.Get()) != 0)
		return ThrowGenericErrorWithPath(context, kErrorMethodTextRefused, pathText);
	if (attributesGiven) {
		VMethodList_resource* list = database->GetMethodList();
		if (!list || !list->UpdateMethodInfo(record, ioHolder.GetProjectMethodListLock()))
			return ThrowGenericErrorWithPath(context, kErrorMethodListRefused, pathText);
	}
	if (folderGiven && ioHolder.LockGroupManager())
		(void)MoveMethodToFolder(inDescriptor, folder);
	return 0;
}

// A component (without the star) or compiled code refuses changes; false then.
bool MethodCodeMayChange(CommandCallBlock& ioBlock, VQzDatabase* inDatabase, bool inStar)
{
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	if (!inDatabase)
		return false;
	if (inDatabase->IsComponent() && !inStar) {
		ThrowGenericError(context, kErrorComponentDesign);
		return false;
	}
	if (inDatabase->IsCompiled()) {
		ThrowGenericError(context, kErrorStructureLocked);
		return false;
	}
	return true;
}

// The text array of parameter N (null, the error raised, for anything else); an output
// array becomes a text array.
std::unique_ptr<VDataSource_array_link> OpenMethodTextArray(CommandCallBlock& ioBlock, int32_t inNumber, bool inForReading)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -1, lkUnicodeTextArray);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock);
	if (inForReading ? !array->CheckElementKind(lkUnicodeText) : !IsTextArrayKind(GetParamKind(ioBlock, inNumber)) && !array->ResizeChecked(0, lkUnicodeText))
		return nullptr;
	return array;
}

// The array of the kind of parameter N: an input one must hold its elements, an output one
// is made of the kind.
std::unique_ptr<VDataSource_array_link> OpenMethodArrayOfKind(CommandCallBlock& ioBlock, int32_t inNumber, uint8_t inArrayKind, uint8_t inElementKind, bool inForReading)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source) {
		ReportDataSourceError(ioBlock.frame, -1, inArrayKind);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock);
	if (inForReading ? !array->CheckElementKind(inElementKind) : GetParamKind(ioBlock, inNumber) != inArrayKind && !array->ResizeChecked(0, inArrayKind))
		return nullptr;
	return array;
}

namespace {

// Text array of paths, text array (out); optional options; optional star.
void MethodCodeGetArrays(CommandCallBlock& ioBlock)
{
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	int32_t options = 0;
	if (ioBlock.count >= 3 && !(star && ioBlock.count == 3))
		(void)GetOptionalParamLong(ioBlock, 3, options);
	std::unique_ptr<VDataSource_array_link> paths(OpenMethodTextArray(ioBlock, 1, true));
	std::unique_ptr<VDataSource_array_link> texts(paths ? OpenMethodTextArray(ioBlock, 2, false) : nullptr);
	if (!texts)
		return;
	const int32_t count = paths->GetArraySize();
	if (!texts->ResizeChecked(count, lkUnicodeText))
		return;
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	if (!database)
		return;
	if (database->IsCompiled()) {
		ThrowGenericError(GetCommandContext(ioBlock), kErrorStructureLocked);
		return;
	}
	VCodeDescriptorSearchContext search(database, 31, true, true);
	for (int32_t n = 1; n <= count; ++n) {
		VString path, text;
		if (int32_t code = paths->GetElementString(n, path); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
		VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(path), search), false);
		if (!descriptor || ExportMethodText(&ioBlock, path, descriptor.Get(), options, text) != 0)
			continue;
		if (int32_t code = texts->SetElementString(n, text); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
	}
}

// Text array of paths, text array of codes; optional star. Every lock is taken before
// anything is stored.
void MethodCodeSetArrays(CommandCallBlock& ioBlock)
{
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	std::unique_ptr<VDataSource_array_link> paths(OpenMethodTextArray(ioBlock, 1, true));
	std::unique_ptr<VDataSource_array_link> codes(paths ? OpenMethodTextArray(ioBlock, 2, true) : nullptr);
	if (!codes)
		return;
	const int32_t count = paths->GetArraySize();
	if (codes->GetArraySize() != count) {
		RaiseCommandError(74, ioBlock);
		return;
	}
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	if (!MethodCodeMayChange(ioBlock, database, star))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VCodeDescriptorSearchContext search(database, 31, true, false);
	VMethodResourcesUserLock holder(database, GetMethodLockFlags(ioBlock));
	std::vector<std::pair<VMethodPath, VRefPtr<VCodeDescriptor>>> entries;
	std::vector<VCodeDescriptor*> existing;
	for (int32_t n = 1; n <= count; ++n) {
		VString text;
		if (int32_t code = paths->GetElementString(n, text); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
		VMethodPath path(text);
		VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, path, search), false);
		if (descriptor) {
			if (IsProjectMethodPath(path) && !holder.LockProjectMethodList()) {
				ThrowGenericError(context, kErrorMethodLockRefused);
				return;
			}
			if (descriptor->GetCodeResourceID() != 0)
				existing.push_back(descriptor.Get());
			else if (!LockResourcesForPath(path, descriptor.Get(), holder)) {
				ThrowGenericError(context, kErrorMethodLockRefused);
				return;
			}
		}
		entries.emplace_back(path, descriptor);
	}
	if (!existing.empty() && !holder.LockMethods(existing)) {
		ThrowGenericError(context, kErrorMethodLockRefused);
		return;
	}
	int32_t stored = 0;
	for (size_t i = 0; i < entries.size(); ++i) {
		if (!entries[i].second)
			continue;
		VString code;
		if (int32_t err = codes->GetElementString(int32_t(i + 1), code); err != 0) {
			ReportDataSourceError(ioBlock.frame, err, lkUndefined);
			break;
		}
		if (StoreMethodText(&ioBlock, entries[i].first, entries[i].second.Get(), code, search, holder) == 0)
			++stored;
	}
	if (stored > 0) {
		NotifyMethodsChanged(0, 0, 0, 1);
		database->IncrementSourceCodeStamp();
	}
}

// Path, text variable; optional options; optional star.
void MethodCodeGet(CommandCallBlock& ioBlock)
{
	if (!IsTextKind(GetParamKind(ioBlock, 1)))
		return MethodCodeGetArrays(ioBlock);
	VString path;
	GetParamString(ioBlock, 1, path);
	if (HasPendingLanguageError(ioBlock))
		return;
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	int32_t options = 0;
	if (ioBlock.count >= 3 && !(star && ioBlock.count == 3))
		(void)GetOptionalParamLong(ioBlock, 3, options);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	VString text;
	if (database && database->IsCompiled())
		ThrowGenericError(GetCommandContext(ioBlock), kErrorStructureLocked);
	else if (database) {
		VCodeDescriptorSearchContext search(database, 31, true, true);
		VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(path), search), false);
		if (descriptor && ExportMethodText(&ioBlock, path, descriptor.Get(), options, text) != 0)
			text.Clear();
	}
	SetParamString(ioBlock, 2, text);
}

// Path, code; optional star.
void MethodCodeSet(CommandCallBlock& ioBlock)
{
	if (!IsTextKind(GetParamKind(ioBlock, 1)))
		return MethodCodeSetArrays(ioBlock);
	VString pathText, code;
	GetParamString(ioBlock, 1, pathText);
	GetParamString(ioBlock, 2, code);
	if (HasPendingLanguageError(ioBlock))
		return;
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	if (!MethodCodeMayChange(ioBlock, database, star))
		return;
	VDBLanguageContext* context = GetCommandContext(ioBlock);
	VMethodPath path(pathText);
	VCodeDescriptorSearchContext search(database, 31, true, false);
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, path, search), false);
	if (!descriptor)
		return;
	VMethodResourcesUserLock holder(database, GetMethodLockFlags(ioBlock));
	if (IsProjectMethodPath(path) && !holder.LockProjectMethodList()) {
		ThrowGenericError(context, kErrorMethodLockRefused);
		return;
	}
	if (descriptor->GetCodeResourceID() != 0) {
		if (!holder.LockMethod(descriptor.Get())) {
			ThrowGenericError(context, kErrorMethodCodeLocked);
			return;
		}
	} else if (!LockResourcesForPath(path, descriptor.Get(), holder)) {
		ThrowGenericError(context, kErrorMethodLockRefused);
		return;
	}
	if (StoreMethodText(&ioBlock, path, descriptor.Get(), code, search, holder) == 0 && !HasPendingLanguageError(ioBlock)) {
		NotifyMethodsChanged(descriptor->GetCodeResourceID(), 0, 0, 1);
		database->IncrementSourceCodeStamp();
	}
}

// The local date and the time of day in seconds of the last change of a method's code; false
// when its container keeps no date for it.
bool GetMethodModificationStamp(VCodeDescriptor* inDescriptor, DateFields& outDate, int32_t& outSeconds)
{
	CPseudoResContainer* resources = inDescriptor->GetDatabase() ? inDescriptor->GetDatabase()->GetResourceContainer() : nullptr;
	VTime date;
	if (!resources || !resources->GetResourceDate(kMethodCodeResType, inDescriptor->GetCodeResourceID(), date))
		return false;
	sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
	date.GetLocalTime(year, month, day, hour, minute, second, millisecond);
	outDate.fYear = year;
	outDate.fMonth = month;
	outDate.fDay = day;
	outSeconds = hour * 3600 + minute * 60 + second;
	return true;
}

// Text array of paths, date array (out), time array (out); optional star.
void MethodModificationStampGetArrays(CommandCallBlock& ioBlock)
{
	std::unique_ptr<VDataSource_array_link> paths(OpenMethodTextArray(ioBlock, 1, true));
	std::unique_ptr<VDataSource_array_link> dates(paths ? OpenMethodArrayOfKind(ioBlock, 2, lkDateArray, lkDate, false) : nullptr);
	std::unique_ptr<VDataSource_array_link> times(dates ? OpenMethodArrayOfKind(ioBlock, 3, lkTimeArray, lkTime, false) : nullptr);
	if (!times)
		return;
	const int32_t count = paths->GetArraySize();
	if (!dates->ResizeChecked(count, lkDateArray) || !times->ResizeChecked(count, lkTimeArray))
		return;
	VQzDatabase* database = SelectCommandDatabase(ioBlock, IsStarParam(ioBlock, ioBlock.count));
	VCodeDescriptorSearchContext search(database, 31, true, true);
	for (int32_t n = 1; n <= count; ++n) {
		VString path;
		if (int32_t code = paths->GetElementString(n, path); code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
		VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(path), search), false);
		DateFields fields;
		int32_t seconds = 0;
		if (!descriptor || !GetMethodModificationStamp(descriptor.Get(), fields, seconds))
			continue;
		LanguageValue date{};
		date.fKind = lkDate;
		CellSet<int16_t>(&date, kDateDayOffset, fields.fDay);
		CellSet<int16_t>(&date, kDateMonthOffset, fields.fMonth);
		CellSet<int16_t>(&date, kDateYearOffset, fields.fYear);
		LanguageValue time{};
		time.fKind = lkTime;
		CellSet<int32_t>(&time, kValueOffset, seconds);
		int32_t code = dates->SetElementValue(n, date);
		if (code == 0)
			code = times->SetElementValue(n, time);
		if (code != 0) {
			ReportDataSourceError(ioBlock.frame, code, lkUndefined);
			return;
		}
	}
}

// Path, date variable, time variable; optional star.
void MethodModificationStampGet(CommandCallBlock& ioBlock)
{
	if (!IsTextKind(GetParamKind(ioBlock, 1)))
		return MethodModificationStampGetArrays(ioBlock);
	VString path;
	GetParamString(ioBlock, 1, path);
	if (HasPendingLanguageError(ioBlock))
		return;
	VQzDatabase* database = SelectCommandDatabase(ioBlock, IsStarParam(ioBlock, ioBlock.count));
	VCodeDescriptorSearchContext search(database, 31, true, true);
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(path), search), false);
	DateFields fields;
	int32_t seconds = 0;
	if (!descriptor || !GetMethodModificationStamp(descriptor.Get(), fields, seconds))
		return;
	SetParamDate(ioBlock, 2, fields);
	SetParamTime(ioBlock, 3, seconds);
}

// Mode 0, 1 or 2; any other value is ignored.
void MethodLockModeSet(CommandCallBlock& ioBlock)
{
	const sLONG mode = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	VDBLanguageContext* context = GetEffectiveLanguageContext(GetCommandContext(ioBlock));
	if (context && uLONG(mode) <= 2)
		context->SetMethodLockMode(mode);
}

// Path; optional star. No method editor runs here: -9801 after the checks.
void MethodEditorOpen(CommandCallBlock& ioBlock)
{
	VString path;
	GetParamString(ioBlock, 1, path);
	if (HasPendingLanguageError(ioBlock))
		return;
	const bool star = IsStarParam(ioBlock, ioBlock.count);
	VQzDatabase* database = SelectCommandDatabase(ioBlock, star);
	if (!MethodCodeMayChange(ioBlock, database, star))
		return;
	VCodeDescriptorSearchContext search(database, 31, true, true);
	VRefPtr<VCodeDescriptor> descriptor(ResolveMethodPath(&ioBlock, VMethodPath(path), search), false);
	ThrowGenericErrorWithPath(GetCommandContext(ioBlock), kErrorMethodEditorUnavailable, path);
}

} // namespace

const CommandRow kMethodCodeRows[] = {
	{ 1190, &MethodCodeGet, 0 },
	{ 1194, &MethodCodeSet, 0 },
	{ 1170, &MethodModificationStampGet, 0 },
	{ 1191, &MethodLockModeSet, 0 },
	{ 1213, &MethodEditorOpen, 0 },
};

QZ_REGISTER_COMMAND_ROWS(MethodCodeCommands, kMethodCodeRows);
