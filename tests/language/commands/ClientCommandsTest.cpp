// The client commands on a remote database: the requests they send to the server and what
// they make of its answers; on a local database (or a remote one without a connection) they
// keep their local answers.

#include "language/commands/ProcessCommands.h"
#include "language/commands/ShippedCatalogTest.h"
#include "database/application/ServerRequests.h"
#include "values/LanguageArray.h"
#include "platform/base/VPtrStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// A server that answers each request with the bytes its test wrote for that code.
class CannedRequest : public VQzRequest {
public:
	CannedRequest(int32_t inCode, const std::function<void(VStream&)>& inAnswer, int16_t inStatus)
		: fCode(inCode)
		, fAnswer(inAnswer)
		, fStatus(inStatus)
	{
		EXPECT_EQ(fOutput.OpenWriting(), VE_OK);
	}
	VStream* GetOutputStream() override { return &fOutput; }
	void Send() override
	{
		EXPECT_EQ(fOutput.CloseWriting(), VE_OK);
		EXPECT_EQ(fReply.OpenWriting(), VE_OK);
		if (fAnswer)
			fAnswer(fReply);
		EXPECT_EQ(fReply.CloseWriting(), VE_OK);
		EXPECT_EQ(fReply.OpenReading(), VE_OK);
	}
	VStream* GetReplyStream() override { return &fReply; }
	int16_t GetErrorCode() const override { return fStatus; }

	int32_t fCode;
	VPtrStream fOutput;

private:
	std::function<void(VStream&)> fAnswer;
	int16_t fStatus;
	VPtrStream fReply;
};

struct CannedServer : IServerRequests {
	VQzRequest* MakeRequest(VDBLanguageContext*, int32_t inCode) override
	{
		fCodes.push_back(inCode);
		auto* request = new CannedRequest(inCode, fAnswer, fStatus);
		request->Retain();
		fLast = VRefPtr<CannedRequest>(request, false);
		return request;
	}
	std::vector<int32_t> fCodes;
	std::function<void(VStream&)> fAnswer;
	int16_t fStatus = 0;
	VRefPtr<CannedRequest> fLast;
};

void PutClient(VStream& ioStream, const char* inName, sLONG inNumber)
{
	ioStream.PutByte(1);
	ioStream.PutValue(VString(inName), false);
	ioStream.PutLong(inNumber);
}

class ClientCommandsTest : public ShippedCatalogTest {
protected:
	void SetUp() override
	{
		ShippedCatalogTest::SetUp();
		fPrevious = ServerRequestsSlot().Install(&fServer);
		fHarness.fHost.SetApplicationRemote(true);
	}
	void TearDown() override
	{
		fHarness.fHost.SetApplicationRemote(false);
		ServerRequestsSlot().Install(fPrevious);
	}

	LanguageValue& Array(const std::string& inName, uBYTE inKind)
	{
		LanguageValue array;
		EXPECT_EQ(MakeLanguageArrayValue(array, inKind, 0, 0), kLvOK);
		LanguageValue& reference = Var(inName, array);
		ClearLanguageValue(array);
		return reference;
	}
	std::vector<std::string> Texts(const std::string& inName)
	{
		std::vector<std::string> texts;
		const LanguageValue& array = VarValue(inName);
		for (int32_t i = 1; i <= GetLanguageArraySize(array); ++i) {
			VString text;
			GetTextArrayElement(array, i, text);
			texts.push_back(text.ToUTF8());
		}
		return texts;
	}
	std::vector<int32_t> Longs(const std::string& inName)
	{
		std::vector<int32_t> values;
		const LanguageValue& array = VarValue(inName);
		for (int32_t i = 1; i <= GetLanguageArraySize(array); ++i)
			values.push_back(GetNumericArrayElementAsLong(array, i));
		return values;
	}
	sLONG ResultLong() const { return CellGet<int32_t>(&fResult, kValueOffset); }

	CannedServer fServer;
	IServerRequests* fPrevious = nullptr;
};

} // namespace

// 76: the clients come back as long as each entry starts with 1; the arrays are emptied and
// re-made of their kinds first, and a refused request leaves the success flag false.
TEST_F(ClientCommandsTest, RegisteredClientsAreReadFromTheAnswer)
{
	fServer.fAnswer = [](VStream& ioReply) {
		PutClient(ioReply, "anna@desk", 7);
		PutClient(ioReply, "$bob", -3);
		ioReply.PutByte(0);
		PutClient(ioReply, "after the end", 9);
	};
	LanguageValue& names = Array("names", lkLongArray);
	LanguageValue& numbers = Array("numbers", lkUnicodeTextArray);
	fContext->SetOK(false);
	Run(650, { &names, &numbers });
	EXPECT_EQ(fServer.fCodes, std::vector<int32_t>{ kRequestListClients });
	EXPECT_TRUE(fContext->IsOKSet());
	EXPECT_EQ(Texts("names"), (std::vector<std::string>{ "anna@desk", "$bob" }));
	EXPECT_EQ(Longs("numbers"), (std::vector<int32_t>{ 7, -3 }));

	// A cut answer ends the list where the data ends.
	fServer.fAnswer = [](VStream& ioReply) {
		PutClient(ioReply, "carl", 1);
		ioReply.PutByte(1);
		ioReply.PutValue(VString("dora"), false);
	};
	Run(650, { &VarRef("names"), &VarRef("numbers") });
	EXPECT_TRUE(fContext->IsOKSet());
	EXPECT_EQ(Texts("names"), std::vector<std::string>{ "carl" });
	EXPECT_EQ(Longs("numbers"), std::vector<int32_t>{ 1 });

	fServer.fStatus = -1;
	Run(650, { &VarRef("names"), &VarRef("numbers") });
	EXPECT_FALSE(fContext->IsOKSet());
	EXPECT_EQ(Texts("names"), std::vector<std::string>{ "carl" });
}

TEST_F(ClientCommandsTest, ReadClientListAnswerStopsAtTheFirstOtherByte)
{
	VPtrStream answer;
	ASSERT_EQ(answer.OpenWriting(), VE_OK);
	PutClient(answer, "one", 1);
	answer.PutByte(2);
	PutClient(answer, "two", 2);
	ASSERT_EQ(answer.CloseWriting(), VE_OK);
	ASSERT_EQ(answer.OpenReading(), VE_OK);
	LanguageValue& names = Array("names", lkUnicodeTextArray);
	LanguageValue& numbers = Array("numbers", lkLongArray);
	EXPECT_TRUE(ReadClientListAnswer(Call({ &names, &numbers }, 650), answer));
	EXPECT_EQ(Texts("names"), std::vector<std::string>{ "one" });
	EXPECT_EQ(Longs("numbers"), std::vector<int32_t>{ 1 });
	// Without the second array nothing can be listed.
	EXPECT_FALSE(ReadClientListAnswer(Call({ &VarRef("names") }, 650), answer));
}

// 40, 41 and 67 answer the server's numbers; 67 only with its second parameter, negated.
TEST_F(ClientCommandsTest, CountsAndServerProcessesComeFromTheServer)
{
	fServer.fAnswer = [](VStream& ioReply) { ioReply.PutLong(12); };
	Run(342, {});
	EXPECT_EQ(ResultLong(), 12);
	fServer.fAnswer = [](VStream& ioReply) { ioReply.PutWord(5); };
	Run(343, {});
	EXPECT_EQ(ResultLong(), 5);
	fServer.fAnswer = [](VStream& ioReply) { ioReply.PutWord(4); };
	Run(372, { &Text("Indexer"), &Text("*") });
	EXPECT_EQ(ResultLong(), -4);
	ASSERT_TRUE(fServer.fLast);
	VConstPtrStream sent(fServer.fLast->fOutput.GetDataPtr(), fServer.fLast->fOutput.GetDataSize());
	ASSERT_EQ(sent.OpenReading(), VE_OK);
	VString name;
	EXPECT_EQ(sent.GetValue(name), VE_OK);
	EXPECT_EQ(name.ToUTF8(), "Indexer");
	EXPECT_EQ(fServer.fCodes, (std::vector<int32_t>{ kRequestCountUsers, kRequestCountUserProcesses, kRequestFindServerProcess }));

	EXPECT_TRUE(TakeErrors().empty());
}

// A request the server refuses raises its error; one whose connection was lost or timed out
// stops the calling code. Either way its 0 is no answer the code goes on with.
TEST_F(ClientCommandsTest, AFailedCountIsNoAnswer)
{
	fServer.fAnswer = [](VStream& ioReply) { ioReply.PutLong(12); };
	const struct {
		int16_t fStatus;
		bool fAborts;
	} cases[] = { { 5, false }, { -9991, false }, { -10001, true }, { -10002, true }, { -10052, true } };
	for (const auto& c : cases) {
		fServer.fStatus = c.fStatus;
		for (const auto& [command, name] : { std::pair{ 342, "user_count" }, std::pair{ 343, "user_process_count" }, std::pair{ 372, "process_find_by_name" } }) {
			if (command == 372)
				Run(command, { &Text("Indexer"), &Text("*") });
			else
				Run(command, {});
			EXPECT_EQ(ResultLong(), 0) << name << ", " << c.fStatus;
			EXPECT_EQ(TakeErrors(), c.fAborts ? std::vector<int32_t>{} : std::vector<int32_t>{ c.fStatus }) << name << ", " << c.fStatus;
			EXPECT_EQ(fContext->IsAborting(), c.fAborts) << name << ", " << c.fStatus;
			fContext->EndAbort();
		}
	}
}

// Locally, or without a connection, the counts are the local ones and no request is made.
TEST_F(ClientCommandsTest, WithoutAServerTheLocalAnswersStand)
{
	ServerRequestsSlot().Install(nullptr);
	Run(342, {});
	EXPECT_EQ(ResultLong(), 1);
	fHarness.fHost.SetApplicationRemote(false);
	ServerRequestsSlot().Install(&fServer);
	Run(342, {});
	EXPECT_EQ(ResultLong(), 1);
	Run(372, { &Text("no such process"), &Text("*") });
	EXPECT_EQ(ResultLong(), 0);
	fContext->SetOK(true);
	Run(650, { &Array("names", lkUnicodeTextArray), &Array("numbers", lkLongArray) });
	EXPECT_TRUE(fContext->IsOKSet());
	EXPECT_TRUE(fServer.fCodes.empty());
}
