#include "MonitorTestSupport.h"

#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VUserControllers.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VStream.h"

using namespace ulmo;
using namespace monitor_test;

namespace {

using Proxy = VValueController_UserProxy;

std::string TextOf(VObjectController* inObject, sLONG inKind)
{
	VRefPtr<VValueController> value(inObject->FindValueByKind(inKind), false);
	VString text;
	return value ? value->GetString(text).ToUTF8() : "?";
}

sLONG LongOf(VObjectController* inObject, sLONG inKind)
{
	VRefPtr<VValueController> value(inObject->FindValueByKind(inKind), false);
	return value ? value->GetLong() : -999;
}

} // namespace

TEST(UsersList, SessionsComeAndGoWithTheirFigures)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false, &users));
	VObjectsArrayController_Users& list = *server->GetUsersArray();
	server->SetUsersWanted(true);

	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID(true), "peer-a", "127.0.0.1", "ann-laptop", 0);
	VRefPtr<VQzServerUser> pending = users.AddServerUser(VUUID(true), "peer-p", "127.0.0.2", "nobody", 0);
	server->UpdateAt(100);
	EXPECT_TRUE(list.GetObjects().empty()); // no session yet

	sLONG8 before = VTime::Now().GetMillisecondsSince1970();
	ann->OpenSession("ann", 1, "task");
	VRefPtr<VQzServerUser> bob = users.AddServerUser(VUUID(true), "peer-b", "10.1.2.3", "bob-desk", 0);
	bob->OpenSession("bob", 2, "task");
	server->UpdateAt(200);
	std::vector<VObjectController*> objects = list.GetObjects();
	ASSERT_EQ(objects.size(), 2u);
	EXPECT_EQ(TextOf(objects[0], Proxy::kKindName), "ann");
	EXPECT_EQ(TextOf(objects[0], Proxy::kKindMachineName), "ann-laptop");
	EXPECT_EQ(TextOf(objects[1], Proxy::kKindAddress), "10.1.2.3");
	EXPECT_EQ(TextOf(objects[1], Proxy::kKindConnectionType), "-");
	EXPECT_EQ(LongOf(objects[1], Proxy::kKindMachineType), 1);
	VRefPtr<VValueController> login(objects[0]->FindValueByKind(Proxy::kKindLoginDate), false);
	VTime loginTime;
	login->GetTime(loginTime);
	EXPECT_GE(loginTime.GetMillisecondsSince1970(), before);
	EXPECT_EQ(login->GetValueType(), VValueController::kTypeDateTime);
	std::vector<VString> keys;
	objects[0]->CollectKeys(keys);
	EXPECT_EQ(keys.front().ToUTF8(), "_Moni_US_User_ID");
	EXPECT_EQ(keys[1].ToUTF8(), "_Moni_US_User_Name");

	// Processor time and activity are pushed by the processes and reported once each.
	VRefPtr<VValueController> cpu(objects[1]->FindValueByKind(Proxy::kKindProcessorTime), false);
	cpu->AddLong(4);
	cpu->RequestRefresh(false);
	EXPECT_TRUE(cpu->Update(300, 9));
	EXPECT_EQ(cpu->GetLong(), 4);

	// A user that leaves the server leaves the list at the next tick.
	sLONG annID = objects[0]->GetID();
	users.Remove(*ann);
	server->UpdateAt(400);
	objects = list.GetObjects();
	ASSERT_EQ(objects.size(), 1u);
	EXPECT_EQ(TextOf(objects[0], Proxy::kKindName), "bob");
	EXPECT_FALSE(server->GetRemovedKeys(annID).empty());

	// A remote monitor gets the users with their figures.
	Bytes full = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, 0, 0), VE_OK); });
	VRefPtr<VQzServerDataController> client(new VQzServerDataController, false);
	ASSERT_TRUE(client->Init(true));
	ASSERT_EQ(ReadBytes(full, [&](VStream& ioStream) { return client->ReadUpdate(&ioStream); }), VE_OK);
	ASSERT_EQ(client->GetUsersArray()->GetObjects().size(), 1u);
	EXPECT_EQ(TextOf(client->GetUsersArray()->GetObjects()[0], Proxy::kKindMachineName), "bob-desk");
	EXPECT_EQ(LongOf(client->GetUsersArray()->GetObjects()[0], Proxy::kKindProcessorTime), 4);
}
