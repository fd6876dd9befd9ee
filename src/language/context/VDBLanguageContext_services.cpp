/*
 * Hands a language process its services: objects made on first use, objects other layers put in
 * and take out, and a debug log stack. Most accessors go through Effective(), so contexts that
 * resolve to the same effective one share that state; the HTTP, ODBC, engine SQL and settings
 * buffer members stay on the context the call is made on. Two ownership conventions run side by
 * side: getters built on RetainOf give the caller a reference to release, while the others lend a
 * pointer that the context keeps. DropConnections ends the SQL and ODBC side by closing what
 * belongs to this process alone, then clearing the slots.
 */
#include "language/context/VDBLanguageContext.h"

#include "database/access/VDBQzTableProxy.h"
#include "database/access/VNamedSelection.h"
#include "database/access/VNamedSet.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VQRLanguageDatabase.h"
#include "values/VQzPointer.h"

#include <cstring>

using namespace ulmo;

namespace {

// Retains the new object into the slot and releases the old one; nothing for the same object.
template <class T>
void Replace(VRefPtr<T>& ioSlot, T* inObject)
{
	if (ioSlot.Get() != inObject)
		ioSlot.Set(inObject);
}

// The caller gets a reference of its own and must release it, which keeps the object alive even if
// the slot is replaced meanwhile. An empty slot gives null and nothing to release.
template <class T>
T* RetainOf(const VRefPtr<T>& inSlot)
{
	if (T* object = inSlot.Get()) {
		object->Retain();
		return object;
	}
	return nullptr;
}

const char kLocalSQLConnectionName[] = ";DBQz_SQL_LOCAL;";

} // namespace

// --- Made on first use

VWindowStack* VDBLanguageContext::GetWindowStack()
{
	// Resolved once, so that the test, the creation and the answer all concern the same slot. The
	// false given to VRefPtr keeps the reference that new already made instead of adding a second
	// one, which would never be released.
	VDBLanguageContext* effective = Effective();
	if (!effective->fWindowStack)
		effective->fWindowStack = VRefPtr<VWindowStack>(new VWindowStack(true), false);
	return effective->fWindowStack.Get();
}

// Null empties the slot, after which the next GetWindowStack makes a new stack.
void VDBLanguageContext::SetWindowStack(VWindowStack* inStack)
{
	Replace(Effective()->fWindowStack, inStack);
}

// With inCreate false a null answer means that no list exists yet, so a caller that only looks
// must test for it.
VNamedSetList* VDBLanguageContext::GetNamedSetList(bool inCreate)
{
	VDBLanguageContext* effective = Effective();
	if (!effective->fNamedSets && inCreate)
		effective->fNamedSets = VRefPtr<VNamedSetList>(new VNamedSetList(false), false);
	return effective->fNamedSets.Get();
}

VNamedSelectionList* VDBLanguageContext::GetNamedSelectionList(bool inCreate)
{
	VDBLanguageContext* effective = Effective();
	if (!effective->fNamedSelections && inCreate)
		effective->fNamedSelections = VRefPtr<VNamedSelectionList>(new VNamedSelectionList, false);
	return effective->fNamedSelections.Get();
}

IContextAttachment* VDBLanguageContext::GetXMLSettingsSlot()
{
	return Effective()->fXMLSettings.get();
}

void VDBLanguageContext::SetXMLSettingsSlot(std::unique_ptr<IContextAttachment> inSettings)
{
	// The move puts the new settings in the slot before the old ones are destroyed, the reverse of
	// the order in SetFormPrintingSlot.
	Effective()->fXMLSettings = std::move(inSettings);
}

IContextAttachment* VDBLanguageContext::GetFormPrintingSlot()
{
	return Effective()->fFormPrinting.get();
}

// While the old form's destructor runs, GetFormPrintingSlot already answers null, since reset
// clears the pointer before it deletes.
void VDBLanguageContext::SetFormPrintingSlot(std::unique_ptr<IContextAttachment> inForm)
{
	// The old form goes before the new one takes its place.
	Effective()->fFormPrinting.reset();
	Effective()->fFormPrinting = std::move(inForm);
}

IContextAttachment* VDBLanguageContext::GetImportExportSlot()
{
	return Effective()->fImportExport.get();
}

void VDBLanguageContext::SetImportExportSlot(std::unique_ptr<IContextAttachment> inState)
{
	Effective()->fImportExport = std::move(inState);
}

VEnvironmentVariables* VDBLanguageContext::GetEnvironmentVariables()
{
	VDBLanguageContext* effective = Effective();
	if (!effective->fEnvironment)
		effective->fEnvironment = std::make_unique<VEnvironmentVariables>();
	return effective->fEnvironment.get();
}

// Only a factory made here is given a database. One installed through SetQRControllerFactory is
// returned as it was set.
VQRControllerFactory* VDBLanguageContext::GetQRControllerFactory()
{
	VDBLanguageContext* effective = Effective();
	if (!effective->fQRControllerFactory) {
		effective->fQRControllerFactory = VRefPtr<VQRControllerFactory>(new VQRControllerFactory, false);
		// Built on the effective context, whose slot holds the factory, and not on the context
		// this call happened to come through.
		effective->fQRControllerFactory->AdoptDatabase(std::make_unique<VQRLanguageDatabase>(effective));
	}
	return effective->fQRControllerFactory.Get();
}

void VDBLanguageContext::SetQRControllerFactory(VQRControllerFactory* inFactory)
{
	Replace(Effective()->fQRControllerFactory, inFactory);
}

// Follows the wrappers outward until a context has none, and that outermost one keeps the style
// sheet; Effective() plays no part here.
VGraphSVG_xsl* VDBLanguageContext::GetSVGStyleSheet()
{
	if (fWrapper)
		return fWrapper->GetSVGStyleSheet();
	if (!fSVGStyleSheet)
		fSVGStyleSheet = VRefPtr<VGraphSVG_xsl>(new VGraphSVG_xsl, false);
	return fSVGStyleSheet.Get();
}

VQzFileManager* VDBLanguageContext::GetFileManager()
{
	// Cooperative processes share the root's manager; a preemptive one never sees it.
	if (!fPreemptive)
		return fRoot->GetFileManager();
	return PublishOnce(Effective()->fPreemptiveFileManager, [] { return new VQzFileManager; });
}

// The caller supplies the maker, so this class handles the manager only as a counted object. Both
// branches pass inMake on and neither calls it here.
ulmo::IRefCountable* VDBLanguageContext::GetXMLManager(ProcessObjectMaker inMake)
{
	if (!fPreemptive)
		return fRoot->GetXMLManager(inMake);
	return PublishOnce(Effective()->fPreemptiveXMLManager, inMake);
}

VTreeCommands* VDBLanguageContext::GetTreeCommands()
{
	return fRoot->GetTreeCommands();
}

// Kept on this context itself, so a context and the one it resolves to can hold different
// credentials.
VAuthInfos* VDBLanguageContext::GetHTTPAuthInfos()
{
	if (!fHTTPAuthInfos)
		fHTTPAuthInfos = std::make_unique<VAuthInfos>();
	return fHTTPAuthInfos.get();
}

VAuthInfos* VDBLanguageContext::GetHTTPProxyAuthInfos()
{
	if (!fHTTPProxyAuthInfos)
		fHTTPProxyAuthInfos = std::make_unique<VAuthInfos>();
	return fHTTPProxyAuthInfos.get();
}

void VDBLanguageContext::SetHTTPClient(VHTTPClient* inClient)
{
	// Takes ownership of the client. The test matters: resetting a unique_ptr to the pointer it
	// already holds would delete the client and leave the slot pointing at freed memory.
	if (fHTTPClient.get() != inClient)
		fHTTPClient.reset(inClient);
}

MemHandle VDBLanguageContext::GetCachedFormula(VDBQzTableProxy* inTable, const VString& inText, bool inOption, bool inFiltered)
{
	// Read on each call, so a changed size takes effect at the next lookup. If it goes from 20 to
	// 0, an existing cache is cut to capacity 0 and still asked for the formula; with no cache
	// yet, size 0 creates none and the answer is null.
	uint32_t size = VDBLanguageRoot::GetOutermostRoot(fRoot)->GetFormulaCacheSize();
	VDBLanguageContext* effective = Effective();
	auto& cache = effective->fFormulaCache;
	if (cache) {
		// At size 0 the cache keeps no entry, but the buffers it handed out stay valid
		// while an evaluation of the process may still hold one: until no frame runs.
		cache->SetCapacity(size);
		// A running frame may still be executing a buffer that the cache has dropped, so retired
		// buffers wait for a call made with no current frame.
		if (!effective->fCurrentFrame)
			cache->FreeRetired();
	} else if (size > 0) {
		cache = std::make_unique<VQzFormulaCache>(fRoot->GetDatabase(), size);
	}
	return cache ? cache->GetFormula(inTable, inText, inOption, inFiltered) : nullptr;
}

// Tells the capacity last given to the cache, not the root's present setting. A size raised from 0
// shows here only once GetCachedFormula has applied it.
bool VDBLanguageContext::HasFormulaCache()
{
	auto& cache = Effective()->fFormulaCache;
	return cache && cache->GetCapacity() > 0;
}

// --- Set by their layers

VQzUserLock* VDBLanguageContext::GetUserLock()
{
	// Lent, not retained: the caller must not release it, unlike the SOAP, SQL and directory
	// objects below.
	return Effective()->fUserLock.Get();
}

void VDBLanguageContext::SetUserLock(VQzUserLock* inLock)
{
	Replace(Effective()->fUserLock, inLock);
}

// Adds a reference in spite of its plain name, so each non-null answer must be matched by a
// release.
VSOAPRequestContext* VDBLanguageContext::GetSoapContext()
{
	return RetainOf(Effective()->fSoapContext);
}

// Tests the slot without taking a reference, so there is nothing to release afterwards.
bool VDBLanguageContext::HasSoapContext()
{
	return Effective()->fSoapContext.Get() != nullptr;
}

void VDBLanguageContext::SetSoapContext(VSOAPRequestContext* inContext)
{
	Replace(Effective()->fSoapContext, inContext);
}

VSOAPClientObject* VDBLanguageContext::GetSoapClient()
{
	return RetainOf(Effective()->fSoapClient);
}

void VDBLanguageContext::SetSoapClient(VSOAPClientObject* inClient)
{
	Replace(Effective()->fSoapClient, inClient);
}

// The caller releases the answer, as with GetSoapContext.
VBeginEndSQLSession* VDBLanguageContext::GetSQLSession()
{
	return RetainOf(Effective()->fSQLSession);
}

void VDBLanguageContext::SetSQLSession(VBeginEndSQLSession* inSession)
{
	Replace(Effective()->fSQLSession, inSession);
}

VSQLConnection* VDBLanguageContext::GetSQLConnection()
{
	return RetainOf(Effective()->fSQLConnection);
}

void VDBLanguageContext::SetSQLConnection(VSQLConnection* inConnection)
{
	Replace(Effective()->fSQLConnection, inConnection);
}

VDirectoryConnection* VDBLanguageContext::GetDirectoryConnection()
{
	return RetainOf(Effective()->fDirectoryConnection);
}

void VDBLanguageContext::SetDirectoryConnection(VDirectoryConnection* inConnection)
{
	Replace(Effective()->fDirectoryConnection, inConnection);
}

VPHPContext* VDBLanguageContext::GetPHPContext()
{
	return Effective()->fPHPContext.Get();
}

void VDBLanguageContext::SetPHPContext(VPHPContext* inContext)
{
	Replace(Effective()->fPHPContext, inContext);
}

IHTTPResponse* VDBLanguageContext::RetainWebRequest()
{
	return RetainOf(Effective()->fWebRequest);
}

void VDBLanguageContext::SetWebRequest(IHTTPResponse* inRequest)
{
	Replace(Effective()->fWebRequest, inRequest);
}

VPluginNotifierList* VDBLanguageContext::GetPluginNotifierList()
{
	return Effective()->fPluginNotifiers.Get();
}

void VDBLanguageContext::SetPluginNotifierList(VPluginNotifierList* inList)
{
	Replace(Effective()->fPluginNotifiers, inList);
}

void VDBLanguageContext::SetEngineSQLContext(VEngineSQLContext* inContext)
{
	if (fEngineSQLContext.Get() == inContext)
		return;
	// The old context is held here until the manager has been told, so the pointer it receives is
	// still alive. By then the member already shows the new context to code that reads it during
	// the call.
	VRefPtr<VEngineSQLContext> previous = std::move(fEngineSQLContext);
	fEngineSQLContext = VRefPtr<VEngineSQLContext>(inContext);
	if (previous)
		if (ISQLConnectionManager* manager = GetSQLConnectionManager())
			manager->StatementContextDropped(previous.Get());
}

void VDBLanguageContext::SetODBCConnection(VODBCStatement* inStatement)
{
	Replace(fODBCStatement, inStatement);
}

void VDBLanguageContext::AdoptODBCLink(VODBCLink* inConnection)
{
	// Owning slot with the same guard as SetHTTPClient: adopting the link already held must not
	// delete it.
	if (fODBCConnection.get() != inConnection)
		fODBCConnection.reset(inConnection);
}

void VDBLanguageContext::SetSettingsBuffer(int32_t inIndex, const void* inData, size_t inSize)
{
	if (inIndex < 0 || inIndex > 1)
		return;
	auto& buffer = fSettingsBuffers[inIndex];
	// Null data counts as zero bytes whatever inSize says, so (1, nullptr, 16) empties buffer 1
	// instead of reading from null.
	buffer.assign(static_cast<const uint8_t*>(inData), static_cast<const uint8_t*>(inData) + (inData ? inSize : 0));
}

// An emptied buffer and one that was never set both answer null. The vector returned is the live
// one, so the next SetSettingsBuffer for that index changes it under the caller.
const std::vector<uint8_t>* VDBLanguageContext::GetSettingsBuffer(int32_t inIndex) const
{
	if (inIndex < 0 || inIndex > 1 || fSettingsBuffers[inIndex].empty())
		return nullptr;
	return &fSettingsBuffers[inIndex];
}

void VDBLanguageContext::DropConnections()
{
	// Without a manager nothing can be closed, yet the references below are still dropped.
	ISQLConnectionManager* manager = GetSQLConnectionManager();
	// A login connection nobody named or kept, and the local ODBC connection, were opened
	// for this process alone: they are closed with it.
	if (fSQLConnection && manager) {
		VSQLConnection* connection = fSQLConnection.Get();
		// All three conditions must hold. A connection with ID 4, no name and no kept mark is
		// closed; the same one with a name only loses this context's reference.
		if (connection->GetID() > 0 && connection->GetName().IsEmpty() && !connection->IsKept())
			manager->CloseConnection(connection->GetID());
	}
	fSQLConnection = nullptr;
	if (fODBCConnection && manager) {
		// Any ODBC link under another name is let go without asking the manager to close its
		// connection.
		if (fODBCConnection->GetID() > 0 && fODBCConnection->GetName().EqualToStringRaw(VString(kLocalSQLConnectionName)))
			manager->CloseConnection(fODBCConnection->GetID());
	}
	fODBCConnection.reset();
	fODBCStatement = nullptr;
	// Goes through the setter, not a plain clear, so that the manager hears that the statement
	// context is dropped.
	SetEngineSQLContext(nullptr);
}

// --- Stacks

void VDBLanguageContext::PushTableObject(VDBQzTableProxy* inTable)
{
	// A table is pushed as field 0 of its number, so table 5 becomes MakeField(5, 0). A null table
	// still pushes an entry, with table 0, so the stack grows by one either way.
	VRefPtr<VQzPointer> pointer(VQzPointer::MakeField(inTable ? int16_t(inTable->GetNumber()) : int16_t(0), 0), false);
	PushCurrentObject(pointer.Get(), nullptr);
}

void VDBLanguageContext::PushDebugLogEntry(VDebugLoggerInfo* inEntry)
{
	Effective()->fDebugLogStack.emplace_back(inEntry);
}

VDebugLoggerInfo* VDBLanguageContext::PopDebugLogEntry()
{
	auto& stack = Effective()->fDebugLogStack;
	if (stack.empty())
		return nullptr;
	// Forget hands the stack's reference to the caller; without it pop_back would release the
	// entry about to be returned.
	VDebugLoggerInfo* entry = stack.back().Forget();
	stack.pop_back();
	return entry;
}

size_t VDBLanguageContext::CountDebugLogEntries()
{
	return Effective()->fDebugLogStack.size();
}
