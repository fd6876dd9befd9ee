// qzapp users APP.QzB ...: the structure's users and groups, read and changed through their
// manager, which saves each change into the structure's parts.

#include "QzAppBuild.h"

#include "app/application/StartupLogin.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "resources/CPseudoResDBQz.h"
#include "security/VSecurityManager.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace ulmo;

namespace {

// A 32-bit id or group number.
bool ParseItemNumber(const std::string& inText, sLONG& outValue)
{
	char* end = nullptr;
	const long value = std::strtol(inText.c_str(), &end, 10);
	outValue = sLONG(value);
	return !inText.empty() && end && *end == '\0';
}

void PrintJSON(const VJSONValue& inValue)
{
	VString text;
	if (inValue.Stringify(text) == VE_OK)
		std::printf("%s\n", text.ToUTF8().c_str());
}

VJSONValue ItemsJSON(VSecurityManager& ioManager, bool inUsers)
{
	VRefPtr<VJSONArray> items(new VJSONArray, false);
	for (sLONG kind : { 0, 1 }) {
		std::vector<VSecurityID> ids;
		if (inUsers)
			ioManager.GetUserList(kind, ids);
		else
			ioManager.GetItemList(kind, ids);
		for (const VSecurityID& id : ids) {
			VRefPtr<VJSONObject> item(new VJSONObject, false);
			item->SetProperty(VString("id"), VJSONValue(Real(id.fID)));
			item->SetPropertyAsString(VString("name"), id.fName);
			if (inUsers) {
				VRefPtr<VUser> user = ioManager.GetUserByID(id.fID);
				item->SetPropertyAsBool(VString("has_password"), user->HasPassword());
				item->SetProperty(VString("use_count"), VJSONValue(Real(user->GetUseCount())));
				VTime last;
				VString text;
				if (user->GetLastUseTime(last) && !last.IsNull())
					last.GetString(text);
				item->SetPropertyAsString(VString("last_use"), text);
			} else {
				VRefPtr<VGroup> group = ioManager.GetGroupByID(id.fID);
				std::set<sLONG> members;
				group->GetMemberIDs(members);
				VRefPtr<VJSONArray> list(new VJSONArray, false);
				for (sLONG member : members)
					(void)list->Push(VJSONValue(Real(member)));
				item->SetProperty(VString("members"), VJSONValue(list.Get()));
				item->SetProperty(VString("owner"), VJSONValue(Real(group->GetOwner())));
			}
			(void)items->Push(VJSONValue(item.Get()));
		}
	}
	return VJSONValue(items.Get());
}

// The password of "--password-file F" at inArgs[inAt]; false with the reason said.
bool ReadPasswordOption(const std::vector<std::string>& inArgs, size_t inAt, VString& outPassword)
{
	if (inArgs.size() != inAt + 2 || inArgs[inAt] != "--password-file")
		return false;
	if (!ReadPasswordFileLine(inArgs[inAt + 1], outPassword)) {
		qzapp::Fail(inArgs[inAt + 1] + " is not read: it is missing, empty, or others may read or write it");
		return false;
	}
	return true;
}

struct VerifyLines : ISecurityVerifyLog {
	void WriteEntry(const VSecurityVerifyEntry& inEntry) override
	{
		VRefPtr<VJSONObject> entry(new VJSONObject, false);
		entry->SetProperty(VString("message"), VJSONValue(Real(inEntry.fMessage)));
		entry->SetPropertyAsBool(VString("repaired"), inEntry.fRepaired);
		entry->SetPropertyAsString(VString("Name"), inEntry.fName);
		entry->SetPropertyAsString(VString("Name2"), inEntry.fName2);
		PrintJSON(VJSONValue(entry.Get()));
	}
};

int Run(VSecurityManager& ioManager, const std::vector<std::string>& inArgs)
{
	const std::string& verb = inArgs[1];
	const size_t count = inArgs.size();
	sLONG id = 0, other = 0;
	VString password;
	if (verb == "list" && count == 2) {
		VRefPtr<VJSONObject> all(new VJSONObject, false);
		all->SetProperty(VString("users"), ItemsJSON(ioManager, true));
		all->SetProperty(VString("groups"), ItemsJSON(ioManager, false));
		PrintJSON(VJSONValue(all.Get()));
		return 0;
	}
	if ((verb == "add-user" || verb == "add-group") && count == 3) {
		const VString name = qzapp::Text(inArgs[2]);
		id = verb == "add-user" ? ioManager.CreateUser(0, name) : ioManager.CreateGroup(0, name);
		if (id == 0)
			return qzapp::Fail("the name is empty or taken: " + inArgs[2]);
		std::printf("%d\n", int(id));
		return ioManager.RefreshModifiedParts() ? 0 : qzapp::Fail("cannot store the change");
	}
	if (verb == "member" && (count == 4 || (count == 5 && inArgs[4] == "--remove")) && ParseItemNumber(inArgs[2], id) && ParseItemNumber(inArgs[3], other)) {
		if (!ioManager.SetGroupMember(id, other, count == 5))
			return qzapp::Fail("no such group or member, or nothing to change");
		return ioManager.RefreshModifiedParts() ? 0 : qzapp::Fail("cannot store the change");
	}
	if (verb == "passwd" && count >= 3 && ParseItemNumber(inArgs[2], id)) {
		if (!ReadPasswordOption(inArgs, 3, password))
			return 2;
		return ioManager.SetUserPassword(id, password) ? 0 : qzapp::Fail("the password of " + inArgs[2] + " is not stored");
	}
	if (verb == "grant" && count == 4 && ParseItemNumber(inArgs[2], id) && ParseItemNumber(inArgs[3], other)) {
		ioManager.SetAccessGranterGroup(id, other, nullptr);
		return ioManager.RefreshModifiedParts() ? 0 : qzapp::Fail("cannot store the change");
	}
	if (verb == "schema" && count == 5 && ParseItemNumber(inArgs[2], id) && ParseItemNumber(inArgs[4], other)) {
		const sLONG type = inArgs[3] == "ro" ? kSchemaReadOnly : inArgs[3] == "rw" ? kSchemaReadWrite : inArgs[3] == "all" ? kSchemaFull : 0;
		if (type == 0)
			return 2;
		if (!ioManager.SchemaGranterExists(id) && ioManager.CreateSchemaGranter(id, VString::Printf("SCHEMA_%d", int(id))) != VE_OK)
			return qzapp::Fail("cannot make schema " + inArgs[2]);
		if (ioManager.SetSchemaGroup(type, id, other) != VE_OK)
			return qzapp::Fail("cannot set the group of schema " + inArgs[2]);
		return ioManager.RefreshModifiedParts() ? 0 : qzapp::Fail("cannot store the change");
	}
	if (verb == "login" && count >= 3) {
		if (!ReadPasswordOption(inArgs, 3, password))
			return 2;
		sLONG result = 0;
		VRefPtr<VSecurityToken> token(ioManager.OpenTokenForUserName(qzapp::Text(inArgs[2]), password, false, &result), false);
		std::printf("result %d user %d %s\n", int(result), int(token ? token->GetUserID() : 0), token ? token->GetUserName().ToUTF8().c_str() : "");
		return token ? 0 : 1;
	}
	if (verb == "verify" && (count == 2 || (count == 3 && inArgs[2] == "--repair"))) {
		VerifyLines lines;
		const sLONG result = ioManager.VerifyAndRepair(count == 3, &lines);
		std::printf("result %d\n", int(result));
		if (count == 3 && !ioManager.RefreshModifiedParts())
			return qzapp::Fail("cannot store the repairs");
		return 0;
	}
	if (verb == "rm" && count == 3 && ParseItemNumber(inArgs[2], id)) {
		if (id == kFirstUserID || id == kSecondUserID)
			return qzapp::Fail("the built-in users stay");
		if (!ioManager.DeleteItem(id))
			return qzapp::Fail("no user or group " + inArgs[2]);
		return ioManager.RefreshModifiedParts() ? 0 : qzapp::Fail("cannot store the change");
	}
	return 2;
}

} // namespace

int CommandUsers(const std::vector<std::string>& inArgs)
{
	if (inArgs.size() < 2)
		return 2;
	const bool readOnly = inArgs[1] == "list";
	qzapp::OpenStore store;
	if (!qzapp::Open(inArgs[0].c_str(), readOnly, store))
		return qzapp::Fail(qzapp::CannotOpenText(inArgs[0], store));
	VRefPtr<VSecurityManager> manager(new VSecurityManager(store.fStore), false);
	manager->SetRefusalWait([](sLONG8 inMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds)); });
	(void)manager->LoadAll();
	const int status = Run(*manager, inArgs);
	manager->ReleaseAll();
	return status;
}
