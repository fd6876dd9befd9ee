/*
 * Drives a request logger directly, then through a running server, and checks the tab-separated
 * files it leaves on disk. The direct tests log against hand-made contexts, then read the request
 * file (kind 0) and the process-info file (kind 1) of the same log number back as lines and
 * columns. A process index in the request file points to the line of the process-info file that
 * describes that process. Expected line counts include the headers, three in a request file and
 * two in a process-info file, so data starts at index 3 and index 2.
 */
#include "ServerFixture.h"

#include "network/requestlog/VRequestLogger.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

using namespace ulmo;
using nettest::ServerSession;

namespace {

// A file that cannot be opened gives an empty list rather than a failure, which lets a caller poll
// for a log that has not been written yet.
std::vector<std::string> LinesOf(const std::string& inPath)
{
	std::ifstream file(inPath);
	std::vector<std::string> lines;
	for (std::string line; std::getline(file, line);)
		lines.push_back(line);
	return lines;
}

std::vector<std::string> Columns(const std::string& inLine)
{
	std::vector<std::string> columns;
	std::stringstream stream(inLine);
	for (std::string column; std::getline(stream, column, '\t');)
		columns.push_back(column);
	// getline yields nothing after a final tab, so the empty last column is added by hand:
	// "a\tb\t" gives "a", "b" and "", three columns instead of two. An empty line gives no
	// columns.
	if (!inLine.empty() && inLine.back() == '\t')
		columns.emplace_back();
	return columns;
}

// Each call generates new UUIDs, so two contexts count as two processes even with the same names.
// The fixed numbers and address are read back from the process line.
VRequestLogContext Context(const char* inTask, const char* inUser, const char* inHost)
{
	VRequestLogContext context;
	context.fUUID = VUUID::Generate();
	context.fTaskID = 12;
	context.fTaskName = inTask;
	context.fUserName = inUser;
	context.fHostName = inHost;
	context.fServerProcessID = 3;
	context.fIP = "10.99.0.2";
	context.fConnectionUUID = VUUID::Generate();
	return context;
}

class RequestLogger : public ::testing::Test {
protected:
	std::string Logs() const { return fFolder.Path("Logs"); }
	std::string File(sLONG inKind, sLONG inNumber) const { return Logs() + "/" + GetRequestLogFileName(inKind, inNumber); }

	qztest::TempFolder fFolder{ "qz-requestlog" };
};

TEST_F(RequestLogger, ANumberedLogWritesItsHeadersThenAProcessLineBeforeItsFirstRequest)
{
	VRequestLogger log(Logs());
	EXPECT_FALSE(log.IsEnabled());
	// Logged before any number is set, so it must leave no trace; the count of six lines below
	// covers it together with request 99, logged after the stop.
	log.LogRequest(MakeOsType("srvQ"), nullptr, 52, 6, 6, 0);
	log.SetRequestLogNumber(5);
	ASSERT_TRUE(log.IsEnabled());
	EXPECT_EQ(log.GetRequestLogNumber(), 5);

	VRequestLogContext first = Context("Application process", "ann", "desk");
	VRequestLogContext second = Context("Worker", "bob", "laptop");
	log.LogRequest(MakeOsType("srvQ"), &first, 52, 10, 20, 3);
	// A component of 0 is written as 'INFO', and the second request of the same context reuses
	// process index 1.
	log.LogRequest(0, &first, 14, 1, 2, 0);
	log.LogRequest(MakeOsType("srvQ"), &second, 13, 7, 8, 1);
	log.SetRequestLogNumber(0);
	EXPECT_FALSE(log.IsEnabled());
	EXPECT_EQ(log.GetRequestLogNumber(), 0);
	log.LogRequest(MakeOsType("srvQ"), &first, 99, 0, 0, 0);

	std::vector<std::string> requests = LinesOf(File(0, 5));
	ASSERT_EQ(requests.size(), 6u) << "three header lines and three requests, none after the stop";
	EXPECT_EQ(requests[0].rfind("Log Session Identifer\t", 0), 0u);
	EXPECT_EQ(requests[1].rfind("5 nth log opened on ", 0), 0u);
	EXPECT_EQ(requests[2], "sequence_number\ttime\tsystemID\tcomponent\tprocess_info_index\trequest\tbytes_in\tbytes_out\tduration\ttask_kind");
	const struct {
		const char* fComponent;
		const char* fIndex;
		const char* fRequest;
		const char* fIn;
		const char* fOut;
	} rows[] = { { "'srvQ'", "1", "52", "10", "20" }, { "'INFO'", "1", "14", "1", "2" }, { "'srvQ'", "2", "13", "7", "8" } };
	// Starts below zero so that a first sequence number of 0 passes.
	long previous = -1;
	for (size_t i = 0; i < 3; ++i) {
		SCOPED_TRACE(requests[3 + i]);
		std::vector<std::string> columns = Columns(requests[3 + i]);
		ASSERT_EQ(columns.size(), 10u);
		EXPECT_GT(std::stol(columns[0]), previous) << "the sequence goes up";
		previous = std::stol(columns[0]);
		EXPECT_EQ(columns[3], rows[i].fComponent);
		EXPECT_EQ(columns[4], rows[i].fIndex);
		EXPECT_EQ(columns[5], rows[i].fRequest);
		EXPECT_EQ(columns[6], rows[i].fIn);
		EXPECT_EQ(columns[7], rows[i].fOut);
		EXPECT_EQ(columns[9], "c") << "logged from the main task";
	}

	std::vector<std::string> processes = LinesOf(File(1, 5));
	ASSERT_EQ(processes.size(), 4u);
	EXPECT_EQ(Columns(processes[1]).size(), 15u);
	std::vector<std::string> line = Columns(processes[2]);
	ASSERT_EQ(line.size(), 15u);
	EXPECT_EQ(line[2], "1");
	// Both files draw on one sequence, which makes their numbers comparable: the description of a
	// process gets a lower number than the request that caused it.
	EXPECT_LT(std::stol(line[0]), std::stol(Columns(requests[3])[0])) << "the process line comes before its first request";
	EXPECT_EQ(line[5], "3");
	EXPECT_EQ(line[6], "12");
	EXPECT_EQ(line[7], "\"Application process\"");
	EXPECT_EQ(line[10], "10.99.0.2");
	EXPECT_EQ(line[12], "\"ann\"");
	EXPECT_EQ(Columns(processes[3])[2], "2");

	// A later log describes no process again.
	log.SetRequestLogNumber(7);
	log.LogRequest(MakeOsType("srvQ"), &first, 52, 0, 0, 0);
	// Two lines are the headers alone. The request in log 7 still carries index 1, so its
	// description has to be looked up in log 5.
	EXPECT_EQ(LinesOf(File(1, 7)).size(), 2u);
	EXPECT_EQ(Columns(LinesOf(File(0, 7)).back())[4], "1");
}

TEST_F(RequestLogger, PeerTextsAndSanitizedMessagesStayInTheirColumns)
{
	VRequestLogger log(Logs());
	log.StartNumbered(1);
	VRequestLogContext hostile = Context("Task\tOne\r\nTwo", "an\nn", "ho\rst");
	log.LogRequest(MakeOsType("srvQ"), &hostile, 52, 0, 0, 0);
	std::vector<std::string> processes = LinesOf(File(1, 1));
	ASSERT_EQ(processes.size(), 3u) << "a name broke the line";
	std::vector<std::string> line = Columns(processes[2]);
	ASSERT_EQ(line.size(), 15u);
	// Each tab, carriage return or line feed becomes one space, so "\r\n" leaves two and the line
	// keeps its 15 columns.
	EXPECT_EQ(line[7], "\"Task One  Two\"");
	EXPECT_EQ(line[11], "\"ho st\"");
	EXPECT_EQ(line[12], "\"an n\"");

	const struct {
		const char* fMessage;
		bool fSanitize;
		const char* fWritten;
	} cases[] = {
		{ "a\tb", true, "a b" },
		{ "a\r\nb", true, "a  b" },
		{ "plain", false, "plain" },
	};
	for (const auto& test : cases) {
		VString message;
		message.FromUTF8(test.fMessage);
		log.LogString(MakeOsType("test"), &hostile, message, 4, test.fSanitize);
	}
	// Messages are not flushed: the stop writes them.
	log.Stop();
	std::vector<std::string> requests = LinesOf(File(0, 1));
	// Three headers, the one request and three messages make seven lines, so the messages start at
	// index 4. A message line has 7 columns where a request line has 10.
	ASSERT_EQ(requests.size(), 7u);
	for (size_t i = 0; i < std::size(cases); ++i) {
		std::vector<std::string> columns = Columns(requests[4 + i]);
		ASSERT_EQ(columns.size(), 7u) << cases[i].fWritten;
		EXPECT_EQ(columns[3], "'test'");
		EXPECT_EQ(columns[5], cases[i].fWritten);
		EXPECT_EQ(columns[6], "4");
	}
}

TEST_F(RequestLogger, TableAccessStatesNameEverySlot)
{
	VRequestLogger log(Logs());
	log.StartNumbered(2);
	VRequestLogContext context = Context("p", "u", "h");
	const uBYTE one[] = { 0x05 };
	const uBYTE two[] = { 0xFF, 0x01 };
	log.LogTableAccessState(one, sizeof one, 10, &context);
	log.LogTableAccessState(two, sizeof two, 10, &context);
	// Neither a length of zero nor a null context writes a line, so two state lines follow the
	// three headers.
	log.LogTableAccessState(one, 0, 10, &context);
	log.LogTableAccessState(one, sizeof one, 10, nullptr);
	log.Stop();
	std::vector<std::string> requests = LinesOf(File(0, 2));
	ASSERT_EQ(requests.size(), 5u);
	EXPECT_EQ(Columns(requests[3])[5], "ROS-rwrwwwww??");
	EXPECT_EQ(Columns(requests[3])[3], "'INFO'");
	EXPECT_EQ(Columns(requests[4])[5], "ROS-rrrrrrrrrw");
}

TEST_F(RequestLogger, ListsOnlyANumberWithBothFiles)
{
	// The folder has to exist first, because opening an ofstream does not create directories.
	std::filesystem::create_directories(Logs());
	auto touch = [&](sLONG inKind, sLONG inNumber) { std::ofstream(File(inKind, inNumber)) << "x\n"; };
	const VRequestLogger logger(Logs());
	std::vector<std::string> files{ "kept from before" };
	touch(1, 3);
	logger.ListLogFiles(files, 3);
	// The list is emptied before it is filled, and a process-info file alone does not get its
	// number listed.
	EXPECT_TRUE(files.empty());
	EXPECT_FALSE(logger.HasLogFiles(3));
	touch(0, 3);
	touch(0, 4);
	touch(0, 6);
	EXPECT_TRUE(logger.HasLogFiles(3));
	EXPECT_FALSE(logger.HasLogFiles(4)) << "no process-info file of 4";
	logger.ListLogFiles(files, 3);
	// Listing from 3 gives the process-info file before the request file, then the lone request
	// file of 4. Number 5 has no file, and 6 beyond that gap is not listed.
	ASSERT_EQ(files.size(), 3u);
	EXPECT_EQ(files[0], File(1, 3));
	EXPECT_EQ(files[1], File(0, 3));
	EXPECT_EQ(files[2], File(0, 4));
	EXPECT_EQ(ListRequestLogFiles(Logs(), 3), files) << "a folder no logger writes lists alike";
	EXPECT_EQ(GetRequestLogFileName(2, 3), "");
}

// The server logs each request it serves, its peer's names kept to their columns.
TEST_F(ServerSession, RequestsServedAreLogged)
{
	qztest::TempFolder logs{ "qz-requestlog-server" };
	VRequestLogger log(logs.Path("Logs"));
	// Attached before the login so that the requests made while connecting are logged too.
	fServer->SetRequestLogger(&log);
	log.SetRequestLogNumber(5);
	VServerLogin login = Login("ann", "secret");
	login.fTaskName = "Task\tWith\r\nBreaks";
	std::unique_ptr<VQzServerSession> session;
	VValueBag answer;
	ASSERT_EQ(VQzServerSession::ConnectToServer(login, session, answer), 0);
	EXPECT_EQ(Ask(session->GetConnection(), kRequestNoOperation), 0);
	EXPECT_EQ(Ask(session->GetConnection(), 777), kReplyUnknownRequest);
	session->Close();
	// The reply leaves before its line is written.
	std::vector<std::string> requests;
	// Polls for up to 5 seconds (500 turns of 10 ms) until the three headers and four requests are
	// there; on a timeout the count below fails.
	for (int i = 0; i < 500 && requests.size() < 7; ++i) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		requests = LinesOf(logs.Path("Logs/QzRequestsLog_5.txt"));
	}
	// The logger is local to this test while the server belongs to the fixture, so the server has
	// to drop its pointer before the logger is destroyed.
	fServer->SetRequestLogger(nullptr);
	ASSERT_EQ(requests.size(), 7u);
	std::vector<std::string> codes;
	std::vector<std::string> indexes;
	for (size_t i = 3; i < requests.size(); ++i) {
		std::vector<std::string> columns = Columns(requests[i]);
		ASSERT_EQ(columns.size(), 10u);
		EXPECT_EQ(columns[3], "'srvQ'");
		EXPECT_EQ(columns[9], "p") << "served by a thread of its own";
		indexes.push_back(columns[4]);
		codes.push_back(columns[5]);
	}
	// Connecting sends 13 and 14, and the two calls to Ask send 52 and 777. The unknown code is
	// logged although it was refused.
	EXPECT_EQ(codes, (std::vector<std::string>{ "13", "14", "52", "777" }));
	// The process is described once its user logged in.
	EXPECT_EQ(indexes, (std::vector<std::string>{ "-1", "1", "1", "1" }));
	std::vector<std::string> processes = LinesOf(logs.Path("Logs/QzRequestsLog_ProcessInfo_5.txt"));
	// Two headers and one process line: the three requests with index 1 share a single
	// description.
	ASSERT_EQ(processes.size(), 3u);
	std::vector<std::string> line = Columns(processes[2]);
	ASSERT_EQ(line.size(), 15u);
	EXPECT_EQ(line[7], "\"Task With  Breaks\"");
	EXPECT_EQ(line[10], "127.0.0.1");
	EXPECT_EQ(line[12], "\"ann\"");
}

} // namespace
