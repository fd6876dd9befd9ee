/*
 * Checks server discovery from the bytes of its datagrams up to the client that gathers answers.
 * The first test packs and reads datagrams in memory; the responder tests then start a real
 * responder on loopback and query it with the client's own functions. Each responder starts on
 * port 0, so the system picks a free port and GetPort must be asked after Start. Silence can only
 * be shown by letting a time-out pass, so the short waits in milliseconds are part of what is
 * tested. The last tests cover duplicate entries and the target address taken from the
 * environment.
 */
#include "network/client/ServerDiscovery.h"
#include "network/server/VDiscoveryResponder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Cuts one field out of the raw bytes, its zeros included, which the parsed texts no longer show.
// With 32-byte fields, field 2 is bytes 64 to 95.
std::string Field(const VDiscoveryDatagram& inDatagram, size_t inField)
{
	return std::string(reinterpret_cast<const char*>(inDatagram.data() + inField * kDiscoveryFieldSize), kDiscoveryFieldSize);
}

TEST(DiscoveryDatagrams, AnswersKeepTheirTextsInTheirFields)
{
	VDiscoveryDatagram answer = MakeDiscoveryAnswer("office\t2", "Qz Server II", std::string(40, 'n'));
	VDiscoveryFields fields;
	ASSERT_TRUE(ReadDiscoveryDatagram(answer.data(), answer.size(), fields));
	EXPECT_EQ(fields.fFirst, "office_2") << "a TAB is published as _";
	EXPECT_EQ(fields.fKind, "Qz Server II");
	EXPECT_EQ(fields.fDatabase, std::string(31, 'n')) << "cut to 31 bytes and a zero";
	// The parsed text cannot prove the closing zero, since a field without one is read as well; so
	// the last raw byte is looked at.
	EXPECT_EQ(Field(answer, 2).back(), '\0');

	// A request's find marker is the TAB itself.
	VDiscoveryDatagram find = MakeDiscoveryRequest("Qz Server II", "Sales", true);
	ASSERT_TRUE(ReadDiscoveryDatagram(find.data(), find.size(), fields));
	EXPECT_EQ(fields.fFirst, "\t");
	EXPECT_EQ(fields.fDatabase, "Sales");

	// Only 96 bytes are a datagram; a field without its zero stops at its 32 bytes.
	for (size_t size : { size_t(0), size_t(95), size_t(97) })
		EXPECT_FALSE(ReadDiscoveryDatagram(answer.data(), size, fields)) << size;
	VDiscoveryDatagram full;
	full.fill('x');
	ASSERT_TRUE(ReadDiscoveryDatagram(full.data(), full.size(), fields));
	// Without the bound at 32 the first text would run on through all 96 bytes.
	EXPECT_EQ(fields.fFirst, std::string(32, 'x'));
	EXPECT_EQ(fields.fDatabase, std::string(32, 'x'));
}

TEST(DiscoveryResponder, AnswersOnlyRequestsOfItsKindAndName)
{
	VDiscoveryResponder responder;
	ASSERT_EQ(responder.Start("127.0.0.1", 0, "Sales", kDefaultDiscoveryKind, "office"), VE_OK);
	const struct {
		const char* fWhat;
		VDiscoveryDatagram fRequest;
		// The datagram has a fixed size, so a short one is played by passing a smaller length. The
		// 95-byte case is otherwise the listing that is answered, which leaves its length as the
		// only reason for the no.
		size_t fLength;
		bool fAnswered;
	} cases[] = {
		{ "a listing of its kind", MakeDiscoveryRequest(kDefaultDiscoveryKind, "", false), 96, true },
		{ "a listing of another kind", MakeDiscoveryRequest("Other", "", false), 96, false },
		{ "a find of its name", MakeDiscoveryRequest(kDefaultDiscoveryKind, "Sales", true), 96, true },
		{ "a find of another name", MakeDiscoveryRequest(kDefaultDiscoveryKind, "Stock", true), 96, false },
		{ "95 bytes", MakeDiscoveryRequest(kDefaultDiscoveryKind, "", false), 95, false },
	};
	// Asked directly, without the network, a refusal is known at once instead of after a time-out.
	for (const auto& test : cases)
		EXPECT_EQ(responder.ShouldAnswer(test.fRequest.data(), test.fLength), test.fAnswered) << test.fWhat;

	std::vector<VServerInfo> servers = DiscoverServers("127.0.0.1", responder.GetPort(), 500);
	ASSERT_EQ(servers.size(), 1u);
	EXPECT_EQ(servers[0].fDatabase, "Sales");
	EXPECT_EQ(servers[0].fComputer, "office");
	EXPECT_EQ(servers[0].fAddress, "127.0.0.1");
	EXPECT_TRUE(DiscoverServers("127.0.0.1", responder.GetPort(), 300, "Other").empty());

	responder.SetDrop(true);
	// Read after the drop is set and compared after the query: a dropped request must not count as
	// an answer.
	uint64_t answered = responder.GetAnswerCount();
	EXPECT_TRUE(DiscoverServers("127.0.0.1", responder.GetPort(), 300).empty());
	EXPECT_EQ(responder.GetAnswerCount(), answered);
}

TEST(DiscoveryResponder, AnswersOnlyWhileItsConditionHolds)
{
	// A server publishes itself while it listens for new clients.
	std::atomic<bool> listening{ true };
	VDiscoveryResponder responder;
	// Set before Start, so no request can be taken without the condition. The lambda refers to
	// listening, which is declared before the responder and so outlives it.
	responder.AnswerOnlyWhile([&listening] { return listening.load(); });
	ASSERT_EQ(responder.Start("127.0.0.1", 0, "Sales", kDefaultDiscoveryKind, "office"), VE_OK);
	EXPECT_EQ(DiscoverServers("127.0.0.1", responder.GetPort(), 500).size(), 1u);
	// The same responder falls silent and comes back without a restart, so the condition has to be
	// asked again for later requests.
	listening.store(false);
	EXPECT_TRUE(DiscoverServers("127.0.0.1", responder.GetPort(), 300).empty());
	listening.store(true);
	EXPECT_EQ(DiscoverServers("127.0.0.1", responder.GetPort(), 500).size(), 1u);
}

TEST(DiscoveryResponder, AClientFindsTheServerPublishingItsName)
{
	VDiscoveryResponder responder;
	ASSERT_EQ(responder.Start("127.0.0.1", 0, "Sales", kDefaultDiscoveryKind, "office"), VE_OK);
	const struct {
		const char* fWhat;
		const char* fName;
		bool fFound;
	} cases[] = {
		{ "its name", "Sales", true },
		{ "another case", "SALES", true },
		{ "another name", "Stock", false },
		{ "a longer name", "Sales2", false },
	};
	for (const auto& test : cases) {
		// Set anew for each case: a failed search must leave the path as it was, and an address
		// found earlier cannot pass for a new one.
		std::string path = "unchanged";
		auto started = std::chrono::steady_clock::now();
		EXPECT_EQ(DiscoverServerByName(VString(test.fName), path, "127.0.0.1", responder.GetPort(), 400), test.fFound) << test.fWhat;
		EXPECT_EQ(path, test.fFound ? "127.0.0.1" : "unchanged") << test.fWhat;
		// Nothing found: asked again until the time given has passed.
		if (!test.fFound) {
			// Only a lower bound, since a busy machine may take longer.
			EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400)) << test.fWhat;
		}
	}
	responder.SetDrop(true);
	std::string path;
	EXPECT_FALSE(DiscoverServerByName(VString("Sales"), path, "127.0.0.1", responder.GetPort(), 300)) << "a server that does not answer";
}

} // namespace

namespace {

// The chooser's client: a responder per database on loopback; the client gathers their
// answers as they come, each server once, a name asking only for its database.
TEST(DiscoveryClient, GathersTheAnswersOfEachStartWithoutWaiting)
{
	VDiscoveryResponder sales;
	VDiscoveryResponder stock;
	ASSERT_EQ(sales.Start("127.0.0.1", 0, "Sales", kDefaultDiscoveryKind, "office"), VE_OK);
	ASSERT_EQ(stock.Start("127.0.0.1", 0, "Stock", kDefaultDiscoveryKind, "depot"), VE_OK);
	const struct {
		const char* fWhat;
		const char* fName;
		std::vector<std::string> fFound;
	} cases[] = {
		{ "every database", "", { "Sales", "Stock" } },
		{ "one by name", "Stock", { "Stock" } },
		{ "a name nobody publishes", "Other", {} },
	};
	for (const auto& test : cases) {
		std::vector<std::string> found;
		for (VDiscoveryResponder* responder : { &sales, &stock }) {
			// Both responders share one address and differ by port, so each client reaches just
			// one of them. The names are gathered in the order sales, stock, which the expected
			// lists follow.
			VQzServerDiscoveryServiceClient client("127.0.0.1", responder->GetPort(), VString(test.fName));
			std::vector<VServerInfo> servers;
			EXPECT_EQ(ListDiscoveredServers(&client, servers), 0) << "before a start: nothing";
			EXPECT_TRUE(servers.empty());
			for (int start = 0; start < 2; ++start) {
				ASSERT_EQ(StartDiscovery(&client), 0) << test.fWhat;
				auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
				// Polls up to the deadline even once an answer is in, so a second entry for the
				// same server would still show.
				while (std::chrono::steady_clock::now() < deadline)
					EXPECT_EQ(ListDiscoveredServers(&client, servers), 0);
				// None is right too, when the name asked for is the other responder's; the exact
				// result is compared after both clients.
				EXPECT_LE(servers.size(), 1u) << test.fWhat << ": a server answering each start is listed once";
			}
			for (const VServerInfo& server : servers) {
				found.push_back(server.fDatabase);
				EXPECT_EQ(server.fAddress, "127.0.0.1");
				EXPECT_EQ(server.fComputer, server.fDatabase == "Sales" ? "office" : "depot");
			}
		}
		EXPECT_EQ(found, test.fFound) << test.fWhat;
	}
	EXPECT_EQ(StartDiscovery(nullptr), 0) << "no client: nothing to start";
}

TEST(DiscoveryClient, AServerIsAddedOnceForItsThreeTexts)
{
	std::vector<VServerInfo> list;
	EXPECT_TRUE(AddServerInfo(list, "Sales", "office", "10.0.0.1"));
	EXPECT_FALSE(AddServerInfo(list, "Sales", "office", "10.0.0.1"));
	// One differing text is enough for a new entry: this call changes the address, the next the
	// computer, so four calls leave three entries.
	EXPECT_TRUE(AddServerInfo(list, "Sales", "office", "10.0.0.2"));
	EXPECT_TRUE(AddServerInfo(list, "Sales", "desk", "10.0.0.1"));
	EXPECT_EQ(list.size(), 3u);
}

TEST(DiscoveryClient, TheTargetIsTheGivenNumericAddressElseTheBroadcast)
{
	const char* kept = std::getenv("QZ_DISCOVERY_ADDRESS");
	// Copied because setenv may invalidate the text getenv returned. Later, kept is only tested
	// for null, which tells an unset variable from an empty one.
	const std::string before = kept ? kept : "";
	const struct {
		const char* fGiven;
		const char* fIP;
		uint16_t fPort;
	} cases[] = {
		{ nullptr, "255.255.255.255", kDefaultDiscoveryPort },
		{ "127.0.0.1:4000", "127.0.0.1", 4000 },
		{ "localhost:4000", "255.255.255.255", kDefaultDiscoveryPort },
		{ "127.0.0.1", "255.255.255.255", kDefaultDiscoveryPort },
		{ "127.0.0.1:0", "255.255.255.255", kDefaultDiscoveryPort },
	};
	for (const auto& test : cases) {
		if (test.fGiven)
			setenv("QZ_DISCOVERY_ADDRESS", test.fGiven, 1);
		else
			unsetenv("QZ_DISCOVERY_ADDRESS");
		std::string ip;
		uint16_t port = 0;
		GetDiscoveryTarget(ip, port);
		// EXPECT rather than ASSERT, so a failure still reaches the lines that restore the
		// variable for later tests in this process.
		EXPECT_EQ(ip, test.fIP) << (test.fGiven ? test.fGiven : "none");
		EXPECT_EQ(port, test.fPort) << (test.fGiven ? test.fGiven : "none");
	}
	if (kept)
		setenv("QZ_DISCOVERY_ADDRESS", before.c_str(), 1);
	else
		unsetenv("QZ_DISCOVERY_ADDRESS");
}

} // namespace
