/*
 * Carries out single structure edits on a table or field given by its table proxy, with the engine
 * doing the work and deciding the outcome. The lock functions hand back the engine's token, which
 * UnlockForEdit takes later; the name checks turn an engine error into false and, for some errors,
 * an alert; renames and comments return the engine's error. No state is kept between calls: engine
 * objects are held for one call and let go by their VRefPtr on return. Renames and comments take
 * no edit lock themselves.
 */
#include "database/access/StructureMaintenance.h"

#include "database/access/BagKeys.h"
#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzTable.h"
#include "runtime/dialogs/Alerts.h"

using namespace ulmo;

namespace {

constexpr sLONG kNameAlertList = 550;

// What the refused caller is told about the holder of a lock.
VValueBag* NewHolderBag(CDBQzContext* inHolder)
{
	// The bag is returned with its first reference, which the caller takes over. Without a holder
	// it is empty rather than null, so the alert gets a bag either way.
	auto* bag = new VValueBag;
	if (inHolder) {
		VString text;
		inHolder->GetUserName(text);
		bag->SetString("user_name", text);
		inHolder->GetTaskName(text);
		bag->SetString("task_name", text);
	}
	return bag;
}

void AlertAlreadyEdited(const VString& inDesignation, CDBQzContext* inHolder, const char* inMessageKey, const void* inWindow)
{
	// Here and below, false as the second argument makes the pointer take over a reference that
	// already exists. Without it, as for the borrowed context in ContextFor, the pointer adds its
	// own.
	VRefPtr<VValueBag> object(new VValueBag, false);
	SetBagStringOrRemoveDefault(PropertyKeys::object_name, object.Get(), inDesignation);
	VRefPtr<VValueBag> holder(NewHolderBag(inHolder), false);
	ShowAlreadyEditedAlert(object.Get(), holder.Get(), VString(inMessageKey), VString("LOCKED_CS_ExplainCantEdit"), inWindow);
}

// Sets the text of the element "comment" of a format, adding the element when missing.
void SetCommentOfFormat(VValueBag* ioBag, const char* inFormat, const VString& inText)
{
	VString format;
	// Elements count from 1. The text is compared only when the element has a format, so what an
	// earlier element left in the variable cannot match.
	for (VIndex i = 1; i <= ioBag->GetElementsCount("comment"); ++i) {
		VValueBag* comment = ioBag->GetNthElement("comment", i);
		if (comment && comment->GetString("format", format) && format.EqualToStringRaw(VString(inFormat))) {
			comment->SetCData(inText);
			return;
		}
	}
	VValueBag* comment = ioBag->AddNewElement("comment");
	comment->SetString("format", VString(inFormat));
	comment->SetCData(inText);
}

template <class Object>
VError StoreComment(Object* inObject, const VString& inRTF, const VString& inPlainText, CDBQzContext* inContext)
{
	VRefPtr<VValueBag> stored(inObject->RetainProperties(), false);
	// The change is made on a clone, so the object's own bag is not edited in place, and its other
	// properties are written back along with the comment.
	VRefPtr<VValueBag> bag(stored ? stored->Clone() : new VValueBag, false);
	SetCommentOfFormat(bag.Get(), "rtf", inRTF);
	VError err = inObject->SetProperties(bag.Get(), inContext);
	// The plain text goes in a second write, made only once the RTF has been accepted. If the
	// second write fails, its error is returned with the RTF already stored.
	if (err == VE_OK) {
		SetCommentOfFormat(bag.Get(), "text", inPlainText);
		err = inObject->SetProperties(bag.Get(), inContext);
	}
	return err;
}

// The given context, or a new one of the database's engine database.
VRefPtr<CDBQzContext> ContextFor(CDBQzContext* inContext, VQzDatabase* inDatabase)
{
	if (inContext)
		return VRefPtr<CDBQzContext>(inContext);
	// Without a context and without an engine database to make one, the result is a null pointer.
	CDBQzDatabase* engine = inDatabase ? inDatabase->GetEngineDatabase() : nullptr;
	return VRefPtr<CDBQzContext>(engine ? engine->NewContext() : nullptr, false);
}

} // namespace

sLONG8 LockFieldForEdit(CDBQzContext* inContext, VDBQzTableProxy* inProxy, sWORD inField, sLONG inMode, const void* inWindow)
{
	if (!inContext || !inProxy)
		return 0;
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	CDBQzContext* holder = nullptr;
	// Only ELM_SHARED asks for a shared lock. ELM_SILENT and ELM_ALERT ask for the same kind of
	// lock and differ only in what happens when it is refused.
	sLONG8 token = inContext->LockFieldForEdit(field.Get(), inMode == ELM_SHARED, 0, &holder);
	// Taken over before the alert, so the holder is released on every way out; it stays null when
	// the engine names none.
	VRefPtr<CDBQzContext> holderRef(holder, false);
	if (token == 0 && inMode == ELM_ALERT) {
		VString designation;
		GetFieldReferenceText(inProxy, inField, designation);
		AlertAlreadyEdited(designation, holder, "LOCKED_CS_Field", inWindow);
	}
	return token;
}

sLONG8 LockTableForEdit(CDBQzContext* inContext, VDBQzTableProxy* inProxy, sLONG inOption, sLONG inMode, const void* inWindow)
{
	if (!inContext || !inProxy)
		return 0;
	CDBQzContext* holder = nullptr;
	sLONG8 token = inContext->LockTableForEdit(inProxy->GetEngineTable(), inOption, inMode == ELM_SHARED, 0, &holder);
	VRefPtr<CDBQzContext> holderRef(holder, false);
	if (token == 0 && inMode == ELM_ALERT) {
		VString designation;
		GetTableReferenceText(inProxy, designation);
		AlertAlreadyEdited(designation, holder, "LOCKED_CS_Table", inWindow);
	}
	return token;
}

VError UnlockForEdit(CDBQzContext* inContext, sLONG8 inToken)
{
	// Without a context the lock functions give no token but 0, so there is nothing to undo and
	// the call succeeds.
	return inContext ? inContext->UnlockForEdit(inToken) : VE_OK;
}

bool CheckFieldName(const VString& inName, bool inAlert, VDBQzTableProxy* inProxy, sWORD inField)
{
	// With no table, or below no engine manager, there is nothing to ask and the answer is true.
	if (!inProxy)
		return true;
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	if (!manager)
		return true;
	// For -1 the lookup is skipped and the engine gets a null field beside the table.
	VRefPtr<CDBQzField> field(inField == -1 ? nullptr : RetainFieldOfTable(inProxy, inField), false);
	VError err = manager->CheckFieldName(inName, DBN_SYNTAX_AND_UNIQUE, inProxy->GetEngineTable(), field.Get());
	if (err == VE_OK)
		return true;
	// Other engine errors also turn the name down, but show no alert.
	if (inAlert && err == VE_DBQZ_INVALID_FIELD_NAME)
		ShowAlertFromList(nullptr, kNameAlertList, 5);
	else if (inAlert && err == VE_DBQZ_DUPLICATE_FIELD_NAME)
		ShowAlertFromList(nullptr, kNameAlertList, 6);
	return false;
}

bool CheckTableName(const VString& inName, bool inAlert, VDBQzTableProxy* inProxy)
{
	VRefPtr<CDBQzManager> manager(CDBQzManager::RetainManager(), false);
	if (!manager)
		return true;
	// The name is checked in the host database, whatever database the proxy comes from.
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	CDBQzDatabase* engine = host ? host->GetEngineDatabase() : nullptr;
	VError err = manager->CheckTableName(inName, DBN_SYNTAX_AND_UNIQUE, engine, inProxy ? inProxy->GetEngineTable() : nullptr);
	if (err == VE_OK)
		return true;
	// The alert items run the other way round from those for fields: 4 is invalid and 3 duplicate
	// here, against 5 and 6 there.
	if (inAlert && err == VE_DBQZ_INVALID_TABLE_NAME)
		ShowAlertFromList(nullptr, kNameAlertList, 4);
	else if (inAlert && err == VE_DBQZ_DUPLICATE_TABLE_NAME)
		ShowAlertFromList(nullptr, kNameAlertList, 3);
	return false;
}

VError RenameField(VDBQzTableProxy* inProxy, sWORD inField, const VString& inName, VQzDatabase* inDatabase, CDBQzContext* inContext)
{
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	if (!field)
		return VE_UNKNOWN_ERROR;
	// Made only once the field is found. A new context lasts until this call returns; one passed
	// in stays the caller's.
	VRefPtr<CDBQzContext> context = ContextFor(inContext, inDatabase);
	return field->SetName(inName, context.Get());
}

VError RenameTable(VDBQzTableProxy* inProxy, const VString& inName, VQzDatabase* inDatabase, CDBQzContext* inContext)
{
	VRefPtr<CDBQzTable> table(RetainTableOfProxy(inProxy), false);
	if (!table)
		return VE_UNKNOWN_ERROR;
	VRefPtr<CDBQzContext> context = ContextFor(inContext, inDatabase);
	return table->SetName(inName, context.Get());
}

VError SetFieldComment(VDBQzTableProxy* inProxy, sWORD inField, const VString& inRTF, const VString& inPlainText, CDBQzContext* inContext)
{
	VRefPtr<CDBQzField> field(RetainFieldOfTable(inProxy, inField), false);
	if (!field)
		return VE_UNKNOWN_ERROR;
	// The context is passed on as given, null included; unlike the renames, no new one is made.
	return StoreComment(field.Get(), inRTF, inPlainText, inContext);
}

VError SetTableComment(VDBQzTableProxy* inProxy, const VString& inRTF, const VString& inPlainText, CDBQzContext* inContext)
{
	VRefPtr<CDBQzTable> table(RetainTableOfProxy(inProxy), false);
	if (!table)
		return VE_UNKNOWN_ERROR;
	return StoreComment(table.Get(), inRTF, inPlainText, inContext);
}
