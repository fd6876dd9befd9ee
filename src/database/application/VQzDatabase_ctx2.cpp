/*
 * Answers which project methods a database has, by name, by ID or as a whole. Methods come from
 * two places, the method list resource and those added by AddMethod, and lookups ask the list
 * first. FindMethodByName goes on to the components when the database itself has no match. Changes
 * are announced through a process-wide stamp, so that kept lookups can tell they are out of date.
 */
#include "database/application/VQzDatabase.h"
#include "database/application/ProjectMethodsStamp.h"

#include "database/application/VMethodList_resource.h"
#include "database/application/VMethodInfo_resource.h"
#include "resources/CodeSourcesEpoch.h"

#include <atomic>

using namespace ulmo;

// What the database knows of its code so far: its project methods and, for a component, its name.
struct VQzDatabaseCode {
	std::vector<VRefPtr<VMethodInfo_resource>> fMethods;
	VString fComponentName;
};

namespace {

// Adds a reference, so that a method from the added ones is handed out like one from the list: the
// caller releases it.
VMethodInfo_resource* Retained(VMethodInfo_resource* inMethod)
{
	if (inMethod)
		inMethod->Retain();
	return inMethod;
}

} // namespace

std::atomic<uLONG> gProjectMethodsStamp{ 1 };

void NoteProjectMethodsChanged()
{
	// The stamp is shared by every database in the process, so a change in one also outdates what
	// was kept for the others.
	gProjectMethodsStamp.fetch_add(1, std::memory_order_acq_rel);
	NoteCodeSourcesChanged();
}

void VQzDatabase::AddMethod(VMethodInfo_resource* inMethod)
{
	if (!inMethod)
		return;
	if (!fCode)
		fCode = std::make_shared<VQzDatabaseCode>();
	// Duplicates aren't checked: of two added methods with one name, lookups return the first.
	fCode->fMethods.emplace_back(inMethod);
	NoteProjectMethodsChanged();
}

VMethodInfo_resource* VQzDatabase::FindOwnMethodByName(const VString& inName) const
{
	if (fMethodList)
		if (VMethodInfo_resource* method = fMethodList->FindByName(inName))
			return method;
	if (fCode)
		for (auto& method : fCode->fMethods)
			if (method->GetName().EqualToString(inName))
				return Retained(method.Get());
	return nullptr;
}

VMethodInfo_resource* VQzDatabase::FindMethodByName(const VString& inName) const
{
	if (VMethodInfo_resource* method = FindOwnMethodByName(inName))
		return method;
	// Components are asked in order for their own methods only, so the search goes one level deep
	// and the first match wins.
	for (VQzDatabase* component : fComponents)
		if (VMethodInfo_resource* method = component ? component->FindOwnMethodByName(inName) : nullptr)
			return method;
	return nullptr;
}

void VQzDatabase::GetMethods(std::vector<VRefPtr<VMethodInfo_resource>>& outMethods) const
{
	outMethods.clear();
	// List indexes start at 1. The false takes over the reference GetByIndex returned, while the
	// added methods below are copied with references of their own.
	if (fMethodList)
		for (sLONG n = 1, count = fMethodList->CountMethods(); n <= count; ++n)
			if (VMethodInfo_resource* method = fMethodList->GetByIndex(n))
				outMethods.emplace_back(method, false);
	if (fCode)
		outMethods.insert(outMethods.end(), fCode->fMethods.begin(), fCode->fMethods.end());
}

// Components aren't searched: an ID is looked up in this database alone.
VMethodInfo_resource* VQzDatabase::GetMethodInfo(sLONG inMethodID) const
{
	if (fMethodList)
		if (VMethodInfo_resource* method = fMethodList->FindById(inMethodID))
			return method;
	if (fCode)
		for (auto& method : fCode->fMethods)
			if (method->GetMethodID() == inMethodID)
				return Retained(method.Get());
	return nullptr;
}

void VQzDatabase::GetComponentName(VString& outName) const
{
	// The name is empty until SetComponentName is called, also when AddMethod has already created
	// the record.
	outName = fCode ? fCode->fComponentName : VString();
}

void VQzDatabase::SetComponentName(const VString& inName)
{
	if (!fCode)
		fCode = std::make_shared<VQzDatabaseCode>();
	fCode->fComponentName = inName;
}
