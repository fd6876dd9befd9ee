#include "language/context/VDBLanguageContext.h"

#include "database/access/VDBBaseContext.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageRoot.h"
#include "values/VQzPointer.h"
#include "platform/base/VCollator.h"
#include "platform/base/VErrorBase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VRegexMatcher.h"
#include "platform/base/VTask.h"
#include "platform/base/VTime.h"

#include <atomic>
#include <cstring>

using namespace ulmo;

// Contexts are made by any process: the count is shared between threads.
uint64_t VDBLanguageContext::NextContextSerial()
{
	static std::atomic<uint64_t> sSerials{ 0 };
	return sSerials.fetch_add(1, std::memory_order_relaxed) + 1;
}

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* inRoot, VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
	: fRoot(inRoot)
	, fBaseContext(inBaseContext)
	, fHost(inHostContext)
{
	if (fBaseContext)
		fBaseContext->Retain();
	fRangeChecking = VDBLanguageRoot::GetOutermostRoot(inRoot)->GetRangeChecking();
	VTask* task = VTask::GetCurrent();
	fPreemptive = task->GetTaskStyle() == eTaskStylePreemptive && !task->IsMain();
	fCommands = GetLanguageCommandTable(fPreemptive);
	inRoot->RegisterContext(this, &fID);
	VQzDatabase* database = inRoot->GetDatabase();
	const VValueBag* settings = database ? database->GetSettings() : nullptr;
	if (settings) {
		const VValueBag* misc = settings->GetUniqueElementByPath(VString("com.qz/database/misc"));
		if (!misc || misc->GetBoolOrDefault("allow_json_dates", true))
			fDateConversionMode = 2;
	}
}

VDBLanguageContext::~VDBLanguageContext()
{
	// A form printed object by object goes while its language context is whole.
	fFormPrinting.reset();
	fRoot->UnregisterContext(this);
	DropConnections();
	fAttached.clear();
	ReleaseSlot(fPreemptiveFileManager);
	ReleaseSlot(fPreemptiveXMLManager);
	if (fBaseContext)
		fBaseContext->Release();
}

VQzDatabase* VDBLanguageContext::GetDatabase() const
{
	return fRoot->GetDatabase();
}

VDBLanguageContext* VDBLanguageContext::GetOutermostWrapper()
{
	VDBLanguageContext* context = this;
	while (context->fWrapper)
		context = context->fWrapper;
	return context;
}

// --- Base behaviour of the kinds

bool VDBLanguageContext::PrepareExecution(VQzDatabase*, const std::vector<VDBLanguageContext*>&)
{
	return true;
}

LanguageValue* VDBLanguageContext::GetVariableCell(uint8_t, const uint8_t*, uint32_t)
{
	return nullptr;
}

bool VDBLanguageContext::CountVariableChange(uint8_t, const uint8_t*, uint32_t)
{
	return false;
}

bool VDBLanguageContext::FindVariableRecord(uint8_t, const uint8_t*, uint32_t, CommandParamVariable&)
{
	return false;
}

bool VDBLanguageContext::GetVariableName(const uint8_t* inReference, uint8_t* outName, size_t inBufferSize)
{
	if (!outName || inBufferSize == 0)
		return false;
	size_t length = inReference ? inReference[0] : 0;
	if (length + 1 > inBufferSize)
		length = inBufferSize - 1;
	outName[0] = uint8_t(length);
	if (length)
		memcpy(outName + 1, inReference + 1, length);
	return true;
}

bool VDBLanguageContext::ResolveVariableReference(uint8_t, const uint8_t*, VDBLanguageContext**)
{
	return false;
}

bool VDBLanguageContext::EncodeVariableReference(uint8_t inScope, const uint8_t* inPascalName, uint8_t* outBuffer, size_t inBufferSize, size_t* outLength)
{
	if (outLength)
		*outLength = 0;
	size_t length = inPascalName ? inPascalName[0] : 0;
	if (!outBuffer || inBufferSize < length + 2)
		return false;
	outBuffer[0] = inScope;
	outBuffer[1] = uint8_t(length);
	if (length)
		memcpy(outBuffer + 2, inPascalName + 1, length);
	if (outLength)
		*outLength = length + 2;
	return true;
}

bool VDBLanguageContext::DecodeVariableReference(const uint8_t* inData, size_t inLength, size_t* outConsumed, uint8_t* outScope, uint8_t* outName, size_t inBufferSize)
{
	if (inData && inLength > 2 && inData[0] <= 3 && size_t(inData[1]) + 2 <= inLength && outName && inBufferSize > inData[1]) {
		*outScope = inData[0];
		outName[0] = inData[1];
		memcpy(outName + 1, inData + 2, inData[1]);
		if (outConsumed)
			*outConsumed = size_t(inData[1]) + 2;
		return true;
	}
	*outScope = 1;
	if (outName && inBufferSize)
		outName[0] = 0;
	if (outConsumed)
		*outConsumed = 0;
	return false;
}

bool VDBLanguageContext::GetCurrentMethodName(VString& outText, bool, int32_t*)
{
	outText.Clear();
	return false;
}

bool VDBLanguageContext::GetCurrentLineText(VString& outText)
{
	outText.Clear();
	return false;
}

void VDBLanguageContext::SetRangeChecking(uint8_t inRangeChecking)
{
	StLocker<VCriticalSection> lock(VDBLanguageRoot::GetOutermostRoot(fRoot)->GetLock());
	WrapperOrSelf()->fRangeChecking = inRangeChecking;
}

// --- Component contexts

bool VDBLanguageContext::AttachComponentContexts()
{
	VDBLanguageContext* effective = Effective();
	auto& list = effective->fAttached;
	VQzDatabase* database = GetDatabase();
	int32_t count = database ? database->CountComponents() : 0;
	list.resize(size_t(count) + 1);
	if (list[0].Get() != this)
		list[0] = VRefPtr<VDBLanguageContext>(this);
	for (int32_t i = 1; i <= count; ++i) {
		VQzDatabase* component = database->GetComponent(i);
		VDBLanguageContext* made = component ? component->CreateLanguageContext(fBaseContext, this) : nullptr;
		if (!made) {
			// The list keeps no context of this component or of the ones after it.
			for (size_t j = size_t(i); j < list.size(); ++j)
				list[j] = nullptr;
			return false;
		}
		list[size_t(i)] = VRefPtr<VDBLanguageContext>(made, false);
	}
	std::vector<VDBLanguageContext*> attached;
	for (auto& element : list)
		attached.push_back(element.Get());
	bool result = true;
	for (VDBLanguageContext* element : attached) {
		result = element->PrepareExecution(database, attached);
		if (!result)
			break;
	}
	return result;
}

void VDBLanguageContext::DetachComponentContexts()
{
	// Moved out first: releasing a context must not find the list half cleared.
	auto list = std::move(Effective()->fAttached);
	Effective()->fAttached.clear();
	list.clear();
}

VDBLanguageContext* VDBLanguageContext::GetAttachedContext(int32_t inIndex)
{
	auto& list = Effective()->fAttached;
	if (inIndex < 0 || size_t(inIndex) >= list.size())
		return nullptr;
	return list[size_t(inIndex)].Get();
}

int32_t VDBLanguageContext::CountAttachedContexts()
{
	return int32_t(Effective()->fAttached.size());
}

bool VDBLanguageContext::IsAttachedComponentContext(const VDBLanguageContext* inContext)
{
	if (!inContext)
		return false;
	for (auto& element : Effective()->fAttached)
		if (element.Get() == inContext)
			return true;
	return false;
}

VDBLanguageContext* VDBLanguageContext::FindContextForDatabase(const VQzDatabase* inDatabase)
{
	if (GetDatabase() == inDatabase)
		return this;
	for (auto& element : Effective()->fAttached)
		if (element && element->GetDatabase() == inDatabase)
			return element.Get();
	return nullptr;
}

VDBLanguageContext* VDBLanguageContext::FindContextById(uint32_t inOwnerID, bool inByRootSerial)
{
	return fRoot->FindContextById(this, inOwnerID, inByRootSerial);
}

// --- International settings

void VDBLanguageContext::SetIntlManager(VIntlMgr* inManager)
{
	Effective()->fIntlManager = VRefPtr<VIntlMgr>(inManager);
	VCollator::NoteSettingsChanged();
}

void VDBLanguageContext::SetCollator(VCollator* inCollator, bool inAdopt)
{
	VDBLanguageContext* effective = Effective();
	std::unique_ptr<VCollator> previous = std::move(effective->fOwnCollator);
	effective->fCollator = inCollator;
	if (inAdopt)
		effective->fOwnCollator.reset(inCollator);
	VCollator::NoteSettingsChanged();
}

VRegexMatcher* VDBLanguageContext::GetRegexMatcher()
{
	return Effective()->fRegexMatcher.Get();
}

void VDBLanguageContext::SetRegexMatcher(VRegexMatcher* inMatcher)
{
	Effective()->fRegexMatcher = VRefPtr<VRegexMatcher>(inMatcher);
}

// --- Per-process stacks

void VDBLanguageContext::PushCurrentObject(VQzPointer* inPointer, VFormObject* inObject)
{
	Effective()->fCurrentObjects.emplace_back(VRefPtr<VQzPointer>(inPointer), inObject);
}

bool VDBLanguageContext::PopCurrentObject()
{
	auto& stack = Effective()->fCurrentObjects;
	if (stack.empty())
		return false;
	stack.pop_back();
	return true;
}

VQzPointer* VDBLanguageContext::GetCurrentObjectPointer()
{
	auto& stack = Effective()->fCurrentObjects;
	return stack.empty() ? nullptr : stack.back().first.Get();
}

size_t VDBLanguageContext::CountCurrentObjects()
{
	return Effective()->fCurrentObjects.size();
}

void VDBLanguageContext::PushThisObject(VJSONObject* inObject)
{
	Effective()->fThisStack.emplace_back(inObject);
}

void VDBLanguageContext::PopThisObject()
{
	auto& stack = Effective()->fThisStack;
	if (!stack.empty())
		stack.pop_back();
}

void VDBLanguageContext::ReplaceThisObject(VJSONObject* inObject)
{
	auto& stack = Effective()->fThisStack;
	if (!stack.empty())
		stack.back() = VRefPtr<VJSONObject>(inObject);
}

VJSONObject* VDBLanguageContext::GetThisObject()
{
	auto& stack = Effective()->fThisStack;
	return stack.empty() ? nullptr : stack.back().Get();
}

size_t VDBLanguageContext::CountThisObjects()
{
	return Effective()->fThisStack.size();
}

void VDBLanguageContext::PushMenuSelection(int32_t inMenuReference, uint8_t inFlag)
{
	Effective()->fMenuSelections.emplace_back(inMenuReference, inFlag);
}

void VDBLanguageContext::PopMenuSelection()
{
	auto& stack = Effective()->fMenuSelections;
	if (!stack.empty())
		stack.pop_back();
}

int32_t VDBLanguageContext::GetMenuSelection(uint8_t* outFlag)
{
	auto& stack = Effective()->fMenuSelections;
	if (stack.empty())
		return 0;
	if (outFlag)
		*outFlag = stack.back().second;
	return stack.back().first;
}
