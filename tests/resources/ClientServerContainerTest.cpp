// The client's container of its server's resources over a scripted server: the copy's stamp
// counter and the stamps that come ahead of it, pushed actions and their listeners, the
// placeholder fetched once, the copy rebuilt when the server says it is stale, and replies
// whose counts and sizes their bytes cannot hold.

#include "ResourceTestSupport.h"

#include "platform/base/VPtrStream.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/VResourceAction.h"

#include <filesystem>
#include <functional>
#include <map>

using namespace ulmo;
using namespace restest;

namespace {

constexpr ResType kTest = Type("TEST");
constexpr ResType kForm = Type("FORM");

// Writes a reply's fields in the order the container reads them.
class VReply {
public:
	VReply() { (void)fStream.OpenWriting(); }
	VReply& Long(sLONG inValue)
	{
		(void)fStream.PutLong(inValue);
		return *this;
	}
	VReply& Long8(sLONG8 inValue)
	{
		(void)fStream.PutLong8(inValue);
		return *this;
	}
	VReply& Byte(uBYTE inValue)
	{
		(void)fStream.PutByte(inValue);
		return *this;
	}
	VReply& Info(const char* inName)
	{
		(void)fStream.PutValue(VString(inName), false);
		(void)fStream.PutValue(VTime(), false);
		return *this;
	}
	VReply& Bytes(const std::string& inBytes)
	{
		(void)fStream.PutData(inBytes.data(), inBytes.size());
		return *this;
	}
	std::string Take()
	{
		(void)fStream.CloseWriting();
		return std::string(static_cast<const char*>(fStream.GetDataPtr()), fStream.GetDataSize());
	}

private:
	VPtrStream fStream;
};

// A synchronisation reply: the server's stamp and marker, the validity byte, no removals
// unless given, and one placeholder entry per (type, id, stamp, name).
std::string SyncReply(sLONG inStamp, sLONG8 inMarker, bool inValid, const std::vector<std::pair<ResType, sLONG>>& inRemovals, const std::vector<std::tuple<ResType, sLONG, sLONG, const char*>>& inEntries)
{
	VReply reply;
	reply.Long(inStamp).Long8(inMarker).Byte(inValid ? 1 : 0).Long(sLONG(inRemovals.size()));
	for (auto [type, id] : inRemovals)
		reply.Long(sLONG(type)).Long(id);
	reply.Long(sLONG(inEntries.size()));
	for (auto [type, id, stamp, name] : inEntries)
		reply.Long(sLONG(type)).Long(id).Long(stamp).Info(name);
	return reply.Take();
}

std::string FetchReply(sLONG inStamp, const std::string& inBytes)
{
	return VReply().Byte(1).Long(inStamp).Info("").Long(sLONG(inBytes.size())).Bytes(inBytes).Take();
}

class VScriptedRequest final : public IResourceRequest {
public:
	VScriptedRequest(int16_t inCode, std::function<int16_t(int16_t, const std::string&, std::string&)> inAnswer)
		: fCode(inCode)
		, fAnswer(std::move(inAnswer))
	{
		(void)fOut.OpenWriting();
	}
	VStream& GetOutputStream() override { return fOut; }
	int16_t Send() override
	{
		(void)fOut.CloseWriting();
		std::string request(static_cast<const char*>(fOut.GetDataPtr()), fOut.GetDataSize());
		int16_t status = fAnswer(fCode, request, fReplyBytes);
		fReply = std::make_unique<VConstPtrStream>(fReplyBytes.data(), fReplyBytes.size());
		(void)fReply->OpenReading();
		return status;
	}
	VStream& GetReplyStream() override { return *fReply; }
	bool CarriesServerMarker() const override { return true; }

private:
	int16_t fCode;
	std::function<int16_t(int16_t, const std::string&, std::string&)> fAnswer;
	VPtrStream fOut;
	std::string fReplyBytes;
	std::unique_ptr<VConstPtrStream> fReply;
};

// Answers each request code with the next scripted reply of that code (status 0), or -1
// when none is left; counts the requests of each code.
class VScriptedServer final : public IResourceServer {
public:
	std::unique_ptr<IResourceRequest> MakeResourceRequest(int16_t inCode) override
	{
		return std::make_unique<VScriptedRequest>(inCode, [this](int16_t inRequestCode, const std::string& inRequest, std::string& outReply) {
			++fCounts[inRequestCode];
			fLastRequest[inRequestCode] = inRequest;
			if (fBeforeAnswer)
				fBeforeAnswer(inRequestCode);
			auto& queue = fReplies[inRequestCode];
			if (queue.empty())
				return int16_t(-1);
			outReply = queue.front();
			queue.erase(queue.begin());
			return int16_t(0);
		});
	}
	void Script(int16_t inCode, std::string inReply) { fReplies[inCode].push_back(std::move(inReply)); }

	std::map<int16_t, std::vector<std::string>> fReplies;
	// What happens on the server's side while it answers a request (another client's change).
	std::function<void(int16_t)> fBeforeAnswer;
	std::map<int16_t, int> fCounts;
	std::map<int16_t, std::string> fLastRequest;
};

struct Notice {
	ResType fType;
	sLONG fID;
	int16_t fAction;
	bool operator==(const Notice&) const = default;
};
std::vector<Notice> gNotices;
void Listen(ResType inType, sLONG inID, int16_t inAction)
{
	gNotices.push_back({ inType, inID, inAction });
}

class ClientServerContainer : public StoreFixture {
protected:
	void TearDown() override
	{
		UnregisterResourceTypeListener(kTest, Listen);
		gNotices.clear();
	}

	// A container opened over the scripted synchronisation, in the manager's chain.
	CPseudoResClientServer* OpenWith(const std::string& inSync, const std::string& inName = "Cache.QzB")
	{
		fServer.Script(kResRequestSynchronize, inSync);
		auto* container = new CPseudoResClientServer(FileAt(Path(inName)).Get(), VUUID::Generate(), &fManager, fServer);
		container->SetRole(kRoleBaseContainer);
		int16_t err = container->Open(7, 8);
		EXPECT_EQ(err, 0);
		if (err != 0) {
			delete container;
			return nullptr;
		}
		return container;
	}

	static VResourceAction Action(EResourceAction inKind, ResType inType, sLONG inID, sLONG inStamp, const char* inName = "")
	{
		VResourceAction action(inKind, 7, inType, inID, inStamp);
		action.SetName(VString(inName));
		return action;
	}

	VScriptedServer fServer;
};

} // namespace

// The copy's counter advances only by consecutive stamps: one further ahead waits in the set
// until a pushed action fills the gap, and a stamp already passed is dropped from the set.
TEST_F(ClientServerContainer, StampsAheadWaitUntilTheGapIsFilled)
{
	CPseudoResClientServer* container = OpenWith(SyncReply(5, 99, false, {}, { { kTest, 1, 5, "one" } }));
	ASSERT_NE(container, nullptr);
	EXPECT_EQ(container->GetCurrentStamp(), 5);
	EXPECT_EQ(fServer.fLastRequest[kResRequestSynchronize].size(), 2u + 4 + 8) << "container number, stamp, marker";

	fServer.Script(kResRequestAdd, VReply().Long(6).Take());
	ASSERT_EQ(Add(container, kTest, 2, "two"), 0);
	EXPECT_EQ(container->GetCurrentStamp(), 6) << "the next stamp advances the counter";

	fServer.Script(kResRequestAdd, VReply().Long(8).Take());
	ASSERT_EQ(Add(container, kTest, 3, "three"), 0);
	EXPECT_EQ(container->GetCurrentStamp(), 6);
	EXPECT_EQ(container->GetOutOfOrderStamps(), std::set<sLONG>{ 8 });

	// Another client's change, stamp 7, fills the gap: the counter goes to 8 at once.
	container->ApplyResourceAction(Action(EResourceAction::kAdd, kForm, 1, 7, "pushed"));
	EXPECT_EQ(container->GetCurrentStamp(), 8);
	EXPECT_TRUE(container->GetOutOfOrderStamps().empty());
	EXPECT_TRUE(container->HasResource(kForm, 1));

	// What the client added itself is answered from the copy, without a fetch.
	int16_t err = 0;
	EXPECT_EQ(Bytes(container->GetResource(kTest, 3, &err)), "three");
	EXPECT_EQ(fServer.fCounts[kResRequestFetch], 0);
}

// A placeholder is fetched at its first read only; a pushed change makes it stale again,
// and a pushed removal or removal of the type leaves nothing to read. Listeners hear each
// action, DELETE ALL with id 0.
TEST_F(ClientServerContainer, PushedActionsKeepTheCopyCurrent)
{
	RegisterResourceTypeListener(kTest, Listen);
	CPseudoResClientServer* container = OpenWith(SyncReply(3, 99, false, {}, { { kTest, 1, 2, "one" }, { kTest, 2, 3, "two" } }));
	ASSERT_NE(container, nullptr);

	int16_t err = 0;
	fServer.Script(kResRequestFetch, FetchReply(2, "first"));
	EXPECT_EQ(Bytes(container->GetResource(kTest, 1, &err)), "first");
	EXPECT_EQ(Bytes(container->GetResource(kTest, 1, &err)), "first");
	EXPECT_EQ(fServer.fCounts[kResRequestFetch], 1) << "the second read is the copy's";

	const struct {
		VResourceAction fAction;
		std::string fBytes; // "<null>": nothing to read
		int fFetches;
	} steps[] = {
		{ Action(EResourceAction::kModify, kTest, 1, 4), "second", 2 },
		{ Action(EResourceAction::kName, kTest, 1, 5, "renamed"), "second", 2 },
		{ Action(EResourceAction::kDelete, kTest, 1, 6), "<null>", 2 },
		{ Action(EResourceAction::kDeleteAll, kTest, 0, 7), "<null>", 2 },
	};
	fServer.Script(kResRequestFetch, FetchReply(4, "second"));
	for (const auto& step : steps) {
		container->ApplyResourceAction(step.fAction);
		EXPECT_EQ(container->GetCurrentStamp(), step.fAction.GetStamp());
		EXPECT_EQ(Bytes(container->GetResource(kTest, 1, &err)), step.fBytes) << int(step.fAction.GetKind());
		EXPECT_EQ(fServer.fCounts[kResRequestFetch], step.fFetches) << int(step.fAction.GetKind());
	}
	EXPECT_FALSE(container->HasResource(kTest, 2)) << "DELETE ALL removed the type";
	DispatchPendingResourceMessages();
	const std::vector<Notice> expected = { { kTest, 1, 1 }, { kTest, 1, 2 }, { kTest, 1, 4 }, { kTest, 0, 5 } };
	EXPECT_EQ(gNotices, expected);
}

// Another client's change pushed while a read's fetch is answered is what the read gets: not
// the older bytes, kept for good, nor nothing. A pushed change the copy already holds (its
// fetch answered after the change) leaves it read from the copy.
TEST_F(ClientServerContainer, AChangePushedDuringAFetchIsReadNotLost)
{
	CPseudoResClientServer* container = OpenWith(SyncReply(3, 99, false, {}, { { kTest, 1, 2, "one" } }));
	ASSERT_NE(container, nullptr);
	fServer.Script(kResRequestFetch, FetchReply(2, "older"));
	fServer.Script(kResRequestFetch, FetchReply(3, "newer"));
	fServer.fBeforeAnswer = [&](int16_t inCode) {
		if (inCode == kResRequestFetch && fServer.fCounts[inCode] == 1)
			container->ApplyResourceAction(Action(EResourceAction::kModify, kTest, 1, 3));
	};
	int16_t err = 0;
	EXPECT_EQ(Bytes(container->GetResource(kTest, 1, &err)), "newer");
	EXPECT_EQ(fServer.fCounts[kResRequestFetch], 2);
	EXPECT_EQ(Bytes(container->GetResource(kTest, 1, &err)), "newer");
	EXPECT_EQ(fServer.fCounts[kResRequestFetch], 2) << "the copy holds it";

	container->ApplyResourceAction(Action(EResourceAction::kAdd, kTest, 1, 3, "one"));
	EXPECT_EQ(Bytes(container->GetResource(kTest, 1, &err)), "newer");
	EXPECT_EQ(fServer.fCounts[kResRequestFetch], 2) << "stamp 3 was already fetched";
	EXPECT_EQ(container->GetCurrentStamp(), 3);
}

// A validity byte of 0 replaces the copy whole: what it held is gone before the new entries
// land; a valid reply applies only the removals and the new entries, the store's own record
// types 0 and 1 skipped. The copy and its counter outlive the container.
TEST_F(ClientServerContainer, SynchronisationRebuildsOrFollowsTheCopy)
{
	CPseudoResClientServer* container = OpenWith(SyncReply(4, 99, false, {}, { { kTest, 1, 1, "a" }, { kTest, 2, 2, "b" }, { kTest, 3, 3, "c" } }));
	ASSERT_NE(container, nullptr);
	fServer.Script(kResRequestFetch, FetchReply(3, "kept"));
	int16_t err = 0;
	ASSERT_EQ(Bytes(container->GetResource(kTest, 3, &err)), "kept");
	container->CloseAndDelete(true);

	// Reopened: the server removed 1 and changed 2; 3 stays as the copy has it.
	container = OpenWith(SyncReply(6, 99, true, { { kTest, 1 } }, { { kTest, 2, 6, "b2" }, { 0, 0, 6, "" }, { 1, 1, 6, "" } }));
	ASSERT_NE(container, nullptr);
	EXPECT_EQ(container->GetCurrentStamp(), 6);
	EXPECT_FALSE(container->HasResource(kTest, 1));
	EXPECT_TRUE(container->HasResource(kTest, 2));
	EXPECT_FALSE(container->HasResource(0, 0)) << "internal records are never copied";
	EXPECT_EQ(Bytes(container->GetResource(kTest, 3, &err)), "kept");
	EXPECT_EQ(fServer.fCounts[kResRequestFetch], 1);
	VString name;
	EXPECT_EQ(container->GetResourceName(kTest, 2, name), 0);
	EXPECT_EQ(name.ToUTF8(), "b2");
	container->CloseAndDelete(true);

	// Another store's copy (the server says so): only the server's entries are left.
	container = OpenWith(SyncReply(2, 55, false, {}, { { kForm, 9, 2, "f" } }));
	ASSERT_NE(container, nullptr);
	EXPECT_FALSE(container->HasResource(kTest, 3));
	EXPECT_TRUE(container->HasResource(kForm, 9));
}

// Counts and sizes are the peer's: a count its bytes cannot hold fails the synchronisation
// (nothing is made for it), and a fetched size past the reply leaves the placeholder.
TEST_F(ClientServerContainer, RepliesAreBoundedByTheirBytes)
{
	std::string huge = VReply().Long(3).Long8(1).Byte(0).Long(0x7FFFFFFF).Take();
	fServer.Script(kResRequestSynchronize, huge);
	fServer.Script(kResRequestSynchronize, huge);
	auto* refused = new CPseudoResClientServer(FileAt(Path("Refused.QzB")).Get(), VUUID::Generate(), &fManager, fServer);
	EXPECT_NE(refused->Open(7, 8), 0);
	EXPECT_EQ(fManager.FindNumberedContainer(7), nullptr) << "not registered";
	delete refused;

	std::string entries = VReply().Long(3).Long8(1).Byte(0).Long(0).Long(1000000).Long(sLONG(kTest)).Take();
	fServer.Script(kResRequestSynchronize, entries);
	fServer.Script(kResRequestSynchronize, entries);
	refused = new CPseudoResClientServer(FileAt(Path("Refused2.QzB")).Get(), VUUID::Generate(), &fManager, fServer);
	EXPECT_NE(refused->Open(7, 8), 0);
	delete refused;

	CPseudoResClientServer* container = OpenWith(SyncReply(1, 1, false, {}, { { kTest, 1, 1, "one" } }));
	ASSERT_NE(container, nullptr);
	fServer.Script(kResRequestFetch, VReply().Byte(1).Long(1).Info("").Long(1 << 30).Bytes("abc").Take());
	int16_t err = 0;
	EXPECT_EQ(container->GetResource(kTest, 1, &err), nullptr);
	EXPECT_EQ(err, kPseudoResEmpty) << "the placeholder answers as before";
}

// Changes go to the server first: a refusal there is the operation's result and leaves the
// copy as it was; the companion lives beside the copy under "REA".
TEST_F(ClientServerContainer, ARefusedChangeLeavesTheCopy)
{
	CPseudoResClientServer* container = OpenWith(SyncReply(1, 1, false, {}, { { kTest, 1, 1, "one" } }));
	ASSERT_NE(container, nullptr);
	EXPECT_NE(Add(container, kTest, 5, "five"), 0);
	EXPECT_FALSE(container->HasResource(kTest, 5));
	EXPECT_NE(container->RemoveResource(kTest, 1), 0);
	EXPECT_TRUE(container->HasResource(kTest, 1));
	EXPECT_EQ(container->GetCurrentStamp(), 1);
	EXPECT_FALSE(container->RemoveAllResources());

	fServer.Script(kResRequestSynchronize, SyncReply(1, 1, false, {}, {}));
	CPseudoResContainer* companion = container->OpenCompanionContainer();
	ASSERT_NE(companion, nullptr);
	EXPECT_EQ(companion->GetRole(), kRoleAlternate);
	EXPECT_EQ(std::filesystem::path(Path("Cache.REA")), std::filesystem::path(companion->GetFile()->GetPath().GetNativePath()));
	EXPECT_EQ(container->OpenCompanionContainer(), companion) << "made once";
	EXPECT_EQ(fServer.fLastRequest[kResRequestSynchronize].substr(0, 2), std::string("\x08\x00", 2)) << "the companion's number";
}

// Each kind's stream form read back as it was written, in either byte order; a kind outside
// 1 to 5 is refused.
TEST(ResourceAction, StreamFormRoundTrips)
{
	VTime date;
	date.FromSystemTime();
	for (bool swapped : { false, true }) {
		for (uBYTE kind = 1; kind <= 5; ++kind) {
			VResourceAction action(EResourceAction(kind), -3, Type("MeTh"), 70001, 123456);
			action.SetLeadingValue(42);
			action.SetName(VString("M\u00e9thode"));
			action.SetDate(date);
			VPtrStream out;
			out.SetNeedSwap(swapped);
			ASSERT_EQ(out.OpenWriting(), VE_OK);
			ASSERT_EQ(action.WriteToStream(out), VE_OK);
			ASSERT_EQ(out.CloseWriting(), VE_OK);
			// Kind 1: date; 2: name; 3: both; 4 and 5: nothing after the stamp.
			const size_t fixed = 4 + 1 + 2 + 4 + 4 + 4;
			if (kind >= 4)
				EXPECT_EQ(out.GetDataSize(), fixed);
			else
				EXPECT_GT(out.GetDataSize(), fixed);
			VConstPtrStream in(out.GetDataPtr(), out.GetDataSize());
			in.SetNeedSwap(swapped);
			ASSERT_EQ(in.OpenReading(), VE_OK);
			VResourceAction read;
			ASSERT_EQ(read.ReadFromStream(in), VE_OK) << int(kind);
			EXPECT_EQ(in.GetAvailableBytes(), 0);
			EXPECT_EQ(int(read.GetKind()), int(kind));
			EXPECT_EQ(read.GetContainerNumber(), -3);
			EXPECT_EQ(read.GetType(), Type("MeTh"));
			EXPECT_EQ(read.GetID(), 70001);
			EXPECT_EQ(read.GetStamp(), 123456);
			EXPECT_EQ(read.GetLeadingValue(), 42);
			EXPECT_EQ(read.GetName().ToUTF8(), kind == 2 || kind == 3 ? "M\u00e9thode" : "");
			EXPECT_EQ(read.GetDate().GetStamp() == date.GetStamp(), kind == 1 || kind == 3);
		}
	}
	for (uBYTE kind : { uBYTE(0), uBYTE(6), uBYTE(255) }) {
		std::string bytes = VReply().Long(0).Byte(kind).Long(0).Long(0).Long(0).Take();
		VConstPtrStream in(bytes.data(), bytes.size());
		ASSERT_EQ(in.OpenReading(), VE_OK);
		VResourceAction read;
		EXPECT_NE(read.ReadFromStream(in), VE_OK) << int(kind);
	}
}
