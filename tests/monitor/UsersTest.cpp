/*
 * Checks how user sessions on a server become lines in the monitor's list of users, and how those
 * lines reach a remote monitor. Users are added to a manager that the server's data controller was
 * given at Init; once users are wanted, UpdateAt brings the list in line with the open sessions.
 * Between two ticks the list stays as it was, so the tests call UpdateAt before they look.
 * WriteUpdate then turns the state into bytes, and ReadUpdate builds the same lines in a second
 * controller that has no manager.
 */
#include "MonitorTestSupport.h"

#include "monitor/data/VQzServerDataController.h"
#include "monitor/data/VUserControllers.h"
#include "network/users/VQzServerUser.h"
#include "platform/base/VStream.h"
#include "platform/base/VValueBag.h"

using namespace ulmo;
using namespace monitor_test;

namespace {

using Proxy = VValueController_UserProxy;

// A kind the object lacks gives "?", which can't be mistaken for a value that is there but empty.
std::string TextOf(VObjectController* inObject, sLONG inKind)
{
	VRefPtr<VValueController> value(inObject->FindValueByKind(inKind), false);
	VString text;
	return value ? value->GetString(text).ToUTF8() : "?";
}

// A missing value gives -999, apart from the 0 and -1 that a value may really show.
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
	// This user never opens a session and so never gets a line, which is why the counts below are
	// 2 and then 1.
	VRefPtr<VQzServerUser> pending = users.AddServerUser(VUUID(true), "peer-p", "127.0.0.2", "nobody", 0);
	server->UpdateAt(100);
	EXPECT_TRUE(list.GetObjects().empty()); // no session yet

	// Taken before the session opens, so the login time can't be earlier.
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
	// No information was set for this user, and the machine type is then 1.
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
	// The time is added from outside, and the refresh asks for it to be reported: Update gives
	// true for the change and leaves the sum of 4 as it is.
	cpu->AddLong(4);
	cpu->RequestRefresh(false);
	EXPECT_TRUE(cpu->Update(300, 9));
	EXPECT_EQ(cpu->GetLong(), 4);

	// A user that leaves the server leaves the list at the next tick.
	sLONG annID = objects[0]->GetID();
	users.Remove(*ann);
	server->UpdateAt(400);
	// The pointers are fetched anew, since the tick has dropped one of the objects.
	objects = list.GetObjects();
	ASSERT_EQ(objects.size(), 1u);
	EXPECT_EQ(TextOf(objects[0], Proxy::kKindName), "bob");
	EXPECT_FALSE(server->GetRemovedKeys(annID).empty());

	// A remote monitor gets the users with their figures.
	Bytes full = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, 0, 0), VE_OK); });
	// Without a manager this controller can have its users only from the bytes it reads. The 4 of
	// processor time added above must travel with them.
	VRefPtr<VQzServerDataController> client(new VQzServerDataController, false);
	ASSERT_TRUE(client->Init(true));
	ASSERT_EQ(ReadBytes(full, [&](VStream& ioStream) { return client->ReadUpdate(&ioStream); }), VE_OK);
	ASSERT_EQ(client->GetUsersArray()->GetObjects().size(), 1u);
	EXPECT_EQ(TextOf(client->GetUsersArray()->GetObjects()[0], Proxy::kKindMachineName), "bob-desk");
	EXPECT_EQ(LongOf(client->GetUsersArray()->GetObjects()[0], Proxy::kKindProcessorTime), 4);
}

// A user's figures come from its processes; a sleeping client that does nothing shows -1, and
// 0 again once it wakes; the users list finds a server user's line and no other.
TEST(UsersList, ProcessesFiguresAndASleepingClientsActivity)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false, &users));
	VObjectsArrayController_Users& list = *server->GetUsersArray();
	server->SetUsersWanted(true);
	VRefPtr<VQzServerUser> ann = users.AddServerUser(VUUID(true), "peer-a", "127.0.0.1", "ann-laptop", 0);
	ann->OpenSession("ann", 1, "task");
	// Known to the manager but without a session, so the search below must find no line for this
	// user rather than fall back on another's.
	VRefPtr<VQzServerUser> gone = users.AddServerUser(VUUID(true), "peer-g", "127.0.0.3", "gone", 0);
	// The session is already open, but no tick has run, so there is no line to find yet.
	EXPECT_EQ(VRefPtr<VObjectController_User>(list.FindUserObject(ann.Get()), false).Get(), nullptr) << "an empty list";
	server->UpdateAt(100);
	ASSERT_EQ(list.GetObjects().size(), 1u);
	VRefPtr<VObjectController_User> line(list.FindUserObject(ann.Get()), false);
	ASSERT_TRUE(line);
	EXPECT_EQ(line.Get(), list.GetObjects().front());
	EXPECT_EQ(VRefPtr<VObjectController_User>(list.FindUserObject(gone.Get()), false).Get(), nullptr) << "a user without a line";
	EXPECT_EQ(VRefPtr<VObjectController_User>(list.FindUserObject(nullptr), false).Get(), nullptr);
	VRefPtr<VQzServerUser> held(line->RetainServerUser(), false);
	EXPECT_EQ(held.Get(), ann.Get());
	EXPECT_TRUE(line->IsForServerUser(ann.Get()));
	EXPECT_FALSE(line->IsForServerUser(gone.Get()));

	// Both figures are sums of what the processes add: 3 and 2 make 5, and 40 less 15 makes 25. A
	// negative amount takes activity back when a process has less of it.
	line->AddProcessorTime(3);
	line->AddProcessorTime(2);
	line->AddActivity(40.0);
	line->AddActivity(-15.0);
	EXPECT_EQ(LongOf(line.Get(), Proxy::kKindProcessorTime), 5);
	VRefPtr<VValueController> activity(line->FindValueByKind(Proxy::kKindActivity), false);
	EXPECT_DOUBLE_EQ(activity->GetReal(), 25.0);

	struct Step {
		bool fSleeping;
		Real fAdded;
		Real fShown;
	};
	// Each sample of the activity value: what the processes added since, what it shows.
	uLONG now = 2000;
	// While asleep, a sum of 25 still shows as 25; once -25 brings it to 0, the value shows -1.
	// Awake it shows 0 again, and adding 12.5 gives 12.5 and not 11.5, so the -1 is only shown and
	// never enters the sum.
	for (const Step& step : { Step{ true, 0, 25.0 }, Step{ true, -25.0, -1.0 }, Step{ true, 0, -1.0 }, Step{ false, 0, 0.0 }, Step{ false, 12.5, 12.5 } }) {
		SCOPED_TRACE(testing::Message() << step.fSleeping << " " << step.fAdded);
		// The sleeping state is set before the sample, because the sample decides between 0 and
		// -1.
		ann->SetSleeping(step.fSleeping, 0);
		// A step of 0 makes no call at all, so it tests a client whose processes reported nothing.
		if (step.fAdded != 0)
			line->AddActivity(step.fAdded);
		activity->RequestRefresh(false);
		(void)activity->Update(now += 1000, 1);
		EXPECT_DOUBLE_EQ(activity->GetReal(), step.fShown);
	}
}

// What a client sent when it opened: its operating-system user shows as the session name and
// its "host_type" as the machine type, on the server and on a remote monitor; a client that
// sent neither shows no session name and type 1.
TEST(UsersList, TheSessionNameAndMachineTypeAreWhatTheClientSentAtItsOpening)
{
	VQzServerUserManager users;
	VRefPtr<VQzServerDataController> server(new VQzServerDataController, false);
	ASSERT_TRUE(server->Init(false, &users));
	server->SetUsersWanted(true);
	struct Row {
		const char* fName;
		const char* fSessionName; // null: no "user_name" sent
		sLONG fHostType;		  // 0: no "host_type" sent
		bool fBag;
		const char* fShownSession;
		sLONG fShownType;
	};
	// The rows cover both entries sent, either one alone, and no bag at all. The second name has
	// bytes beyond ASCII, to show that they survive the way to the remote monitor.
	const Row rows[] = {
		{ "ann", "annlogin", 2, true, "annlogin", 2 },
		{ "bob", "Bob Smith \xC3\xA9", 0, true, "Bob Smith \xC3\xA9", 1 },
		{ "carl", nullptr, 3, true, "", 3 },
		{ "dora", nullptr, 0, false, "", 1 },
	};
	// Keeps the users in the order of the rows, so that one index serves both in the last checks.
	std::vector<VRefPtr<VQzServerUser>> held;
	for (const Row& row : rows) {
		VRefPtr<VQzServerUser> user = users.AddServerUser(VUUID(true), std::string("peer-") + row.fName, "127.0.0.1", "machine", 0);
		if (row.fBag) {
			VRefPtr<VValueBag> bag(new VValueBag, false);
			bag->SetString("host_name", VString("machine"));
			if (row.fSessionName)
				bag->SetString("user_name", VString(row.fSessionName));
			if (row.fHostType != 0)
				bag->SetLong("host_type", row.fHostType);
			// The information is set before the session opens, as a client sends it at its
			// opening.
			user->SetInfoBag(bag.Get());
		}
		user->OpenSession(row.fName, 1, "task");
		held.push_back(user);
	}
	server->UpdateAt(100);
	server->UpdateAt(1200);
	Bytes full = WriteBytes([&](VStream& ioStream) { EXPECT_EQ(server->WriteUpdate(&ioStream, 0, 0), VE_OK); });
	VRefPtr<VQzServerDataController> mirror(new VQzServerDataController, false);
	ASSERT_TRUE(mirror->Init(true));
	ASSERT_EQ(ReadBytes(full, [&](VStream& ioStream) { return mirror->ReadUpdate(&ioStream); }), VE_OK);
	// The server and its mirror must pass the same checks. They compare by index, so the lines
	// must also keep the order in which the users were added.
	for (VQzServerDataController* controller : { server.Get(), mirror.Get() }) {
		std::vector<VObjectController*> objects = controller->GetUsersArray()->GetObjects();
		ASSERT_EQ(objects.size(), std::size(rows));
		for (size_t i = 0; i < objects.size(); ++i) {
			SCOPED_TRACE(testing::Message() << rows[i].fName << (controller == mirror.Get() ? " mirrored" : ""));
			EXPECT_EQ(TextOf(objects[i], Proxy::kKindName), rows[i].fName);
			EXPECT_EQ(TextOf(objects[i], Proxy::kKindSessionName), rows[i].fShownSession);
			EXPECT_EQ(LongOf(objects[i], Proxy::kKindMachineType), rows[i].fShownType);
		}
	}
	// The server user itself gives the same name as its line, and an empty one when no bag was
	// set.
	EXPECT_EQ(held[0]->GetSessionName(), "annlogin");
	EXPECT_EQ(held[3]->GetSessionName(), "");
}
