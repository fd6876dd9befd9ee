// Logins to an SQL server by address ("IP:") or by the name it publishes ("Qz:"): the server is
// a PostgreSQL of the test's own on the loopback address, whose log shows who logged in and how
// the values travelled; the name is published by a discovery responder of the test's.

#include "sql/ODBCSources.h"
#include "sql/PostgresSource.h"

#include "network/server/VDiscoveryResponder.h"
#include "platform/base/VValueBag.h"
#include "platform/sql/SQLQzConnector.h"
#include "platform/wire/ldap/VDirectoryService.h"
#include "sql/embedded/SQLServerConnections.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qztest::MethodCase;

TEST(SQLServerAddresses, TheTextsPartsAreTheAddressThePortAndTLS)
{
	struct Case {
		const char* fText;
		bool fParsed;
		const char* fAddress;
		uint16_t fPort;
		bool fTLS;
	};
	// The prefix and the flag are read in either case, and a flag other than ssl, such as plain,
	// is accepted and leaves TLS off. Brackets keep the colons of an IPv6 address apart from the
	// one before the port. Ports run from 1 to 65535: 0, 65536 and 54x make the whole text fail
	// instead of falling back to the default port.
	const Case cases[] = {
		{ "IP:127.0.0.1", true, "127.0.0.1", kDefaultSQLServerPort, false },
		{ "ip:127.0.0.1:5433", true, "127.0.0.1", 5433, false },
		{ "IP:127.0.0.1:5433:ssl", true, "127.0.0.1", 5433, true },
		{ "IP:127.0.0.1:5433:SSL", true, "127.0.0.1", 5433, true },
		{ "IP:127.0.0.1:5433:plain", true, "127.0.0.1", 5433, false },
		{ "IP:[::1]:5433:ssl", true, "::1", 5433, true },
		{ "IP:[::1]", true, "::1", kDefaultSQLServerPort, false },
		{ "IP:db.example:0", false, "", 0, false },
		{ "IP:db.example:65536", false, "", 0, false },
		{ "IP:db.example:54x", false, "", 0, false },
		{ "IP:", false, "", 0, false },
		{ "Qz:Shop", false, "", 0, false },
		{ ";DBQz_SQL_LOCAL;", false, "", 0, false },
	};
	for (const Case& c : cases) {
		SQLServerAddress address;
		ASSERT_EQ(ParseSQLServerAddress(ulmo::VString(c.fText), SQLServerAddress(), address), c.fParsed) << c.fText;
		// For a refused text the result alone is checked, so the address and port given in those
		// rows are fillers.
		if (!c.fParsed)
			continue;
		EXPECT_EQ(address.fAddress, c.fAddress) << c.fText;
		EXPECT_EQ(address.fPort, c.fPort) << c.fText;
		EXPECT_EQ(address.fUseTLS, c.fTLS) << c.fText;
	}
}

// A text without port takes the publication's port; TLS is used when the settings or the
// text ask for it.
TEST(SQLServerAddresses, ThePublicationSettingsGiveThePortAndMayAskForTLS)
{
	// fPort is wider than fWantedPort so that a case can hold 70000, which does not fit 16 bits.
	struct Case {
		const char* fName;
		bool fWithSettings;
		ulmo::sLONG fPort;
		bool fTLS;
		const char* fText;
		uint16_t fWantedPort;
		bool fWantedTLS;
	};
	// The text's port wins over the settings' port, while TLS is on when either side asks for it.
	// The last case guards against a port cut to 16 bits: 70000 would turn into 4464, but the
	// default port must come out.
	const Case cases[] = {
		{ "no settings", false, 0, false, "IP:127.0.0.1", kDefaultSQLServerPort, false },
		{ "the port and TLS of the settings", true, 4444, true, "IP:127.0.0.1", 4444, true },
		{ "the text's port, the settings' TLS", true, 4444, true, "IP:127.0.0.1:5433", 5433, true },
		{ "the text asks for TLS", true, 4444, false, "IP:127.0.0.1:5433:ssl", 5433, true },
		{ "a port out of range is no setting", true, 70000, false, "IP:127.0.0.1", kDefaultSQLServerPort, false },
	};
	for (const Case& c : cases) {
		ulmo::VRefPtr<ulmo::VValueBag> settings(new ulmo::VValueBag, false);
		// Without settings the bag is still passed, just empty, so this case covers a missing
		// publication element and not a null bag.
		if (c.fWithSettings) {
			ulmo::VValueBagKeyPath path;
			ulmo::VValueBag::GetKeysFromUTF8PathNoCopy("com.qz/sql/publication", path);
			ulmo::VValueBag* publication = settings->GetElementByPathAndCreateIfDontExists(path);
			publication->SetLong("port_number", c.fPort);
			publication->SetBool("enable_ssl", c.fTLS);
		}
		SQLServerAddress address;
		// The settings become the defaults of the parse, so they count just where the text leaves
		// a part out, except for TLS, which the text cannot switch off.
		ASSERT_TRUE(ParseSQLServerAddress(ulmo::VString(c.fText), ReadSQLPublicationDefaults(settings.Get()), address)) << c.fName;
		EXPECT_EQ(address.fPort, c.fWantedPort) << c.fName;
		EXPECT_EQ(address.fUseTLS, c.fWantedTLS) << c.fName;
	}
}

// "Qz:" name [":" port [":" flag]]: the port and TLS as for "IP:"; the settings' TLS is kept
// whatever the flag.
TEST(SQLServerAddresses, APublishedNameTakesThePortAndTLSAsAnAddressDoes)
{
	struct Case {
		const char* fText;
		bool fSettingsTLS;
		bool fParsed;
		const char* fName;
		uint16_t fPort;
		bool fTLS;
	};
	// The prefix is matched in any case but the name keeps its own, so qz:Shop still gives Shop.
	// An empty name is refused even when a port follows it, and an "IP:" text is left to
	// ParseSQLServerAddress.
	const Case cases[] = {
		{ "Qz:Shop", false, true, "Shop", 4444, false },
		{ "Qz:Shop", true, true, "Shop", 4444, true },
		{ "qz:Shop:5433", false, true, "Shop", 5433, false },
		{ "QZ:Shop:5433:ssl", false, true, "Shop", 5433, true },
		{ "Qz:Shop:5433:plain", true, true, "Shop", 5433, true },
		{ "Qz:", false, false, "", 0, false },
		{ "Qz::5433", false, false, "", 0, false },
		{ "Qz:Shop:0", false, false, "", 0, false },
		{ "Qz:Shop:port", false, false, "", 0, false },
		{ "IP:127.0.0.1", false, false, "", 0, false },
	};
	for (const Case& c : cases) {
		SQLServerAddress defaults;
		// The settings' port is set by hand here, so a result of 4444 shows that the port came
		// from the defaults passed in.
		defaults.fPort = 4444;
		defaults.fUseTLS = c.fSettingsTLS;
		SQLServerAddress address;
		std::string name;
		ASSERT_EQ(ParsePublishedSQLServer(ulmo::VString(c.fText), defaults, name, address), c.fParsed) << c.fText;
		if (!c.fParsed)
			continue;
		EXPECT_EQ(name, c.fName) << c.fText;
		EXPECT_EQ(address.fPort, c.fPort) << c.fText;
		EXPECT_EQ(address.fUseTLS, c.fTLS) << c.fText;
	}
}

// Sets QZ_DISCOVERY_ADDRESS for the test's life.
class DiscoveryTarget {
public:
	// The last argument makes setenv replace a value already there, so a later object takes over
	// from one still alive.
	explicit DiscoveryTarget(const std::string& inTarget) { setenv("QZ_DISCOVERY_ADDRESS", inTarget.c_str(), 1); }
	// The variable is removed, not set back to an earlier value. When two objects overlap, the end
	// of the inner one also ends the outer one's target.
	~DiscoveryTarget() { unsetenv("QZ_DISCOVERY_ADDRESS"); }
};

TEST(SQLServerAddresses, APublishedNameResolvesToTheAddressOfTheServerThatAnswers)
{
	VDiscoveryResponder responder;
	// Port 0 lets the system pick a free port, so GetPort can be asked only after a successful
	// start.
	ASSERT_EQ(responder.Start("127.0.0.1", 0, "Shop", kDefaultDiscoveryKind, "office"), ulmo::VE_OK);
	DiscoveryTarget target("127.0.0.1:" + std::to_string(responder.GetPort()));
	std::string address;
	EXPECT_EQ(ResolvePublishedServer("Shop", 2000, address), ulmo::VE_OK);
	EXPECT_EQ(address, "127.0.0.1");
	// An unknown name and a silent server end with the same error, so a caller cannot tell them
	// apart. An unusable discovery address has its own code, 1002, checked last.
	const ulmo::VError notFound = ulmo::MakeVError(ulmo::MakeOsType("sqps"), 1001);
	EXPECT_EQ(ResolvePublishedServer("Stock", 300, address), notFound) << "a name no server publishes";
	responder.SetDrop(true);
	EXPECT_EQ(ResolvePublishedServer("Shop", 300, address), notFound) << "a server that does not answer";
	// This object replaces the first target while both are alive, and it comes last because no
	// later call needs the responder's address.
	DiscoveryTarget unusable("no address");
	EXPECT_EQ(ResolvePublishedServer("Shop", 300, address), ulmo::MakeVError(ulmo::MakeOsType("sqps"), 1002));
}

TEST(SQLServerAddresses, APasswordGoesInClearOnlyToThisMachine)
{
	for (const char* loopback : { "127.0.0.1", "127.5.6.7", "::1", "localhost" })
		EXPECT_TRUE(ulmo::IsLoopbackHost(loopback)) << loopback;
	for (const char* other : { "128.0.0.1", "10.0.0.1", "::2", "::ffff:127.0.0.1", "db.example", "" })
		EXPECT_FALSE(ulmo::IsLoopbackHost(other)) << other;
}

TEST(SQLServerAddresses, NumberedMarkersBecomeTheServersOutsideQuotes)
{
	// All the digits after the mark belong to the number, so ?12 becomes $12 and not $1 followed
	// by 2.
	EXPECT_EQ(NumberedParametersForServer("SELECT a FROM t WHERE b = ?1 AND c = ?12"), "SELECT a FROM t WHERE b = $1 AND c = $12");
	// Text in single or double quotes is copied unchanged. The doubled quote in it''s does not end
	// the literal, so ?4 stays as it is while ?3 before it is converted.
	EXPECT_EQ(NumberedParametersForServer("SELECT '?1', \"?2\" FROM t WHERE x = ?3 AND y = 'it''s ?4'"), "SELECT '?1', \"?2\" FROM t WHERE x = $3 AND y = 'it''s ?4'");
	// A question mark with no digit after it is not a marker and passes through.
	EXPECT_EQ(NumberedParametersForServer("SELECT ? , ?x"), "SELECT ? , ?x");
}

TEST(SQLServerLogin, StatementsRunOnTheServerWithTheirValuesBound)
{
	qztest::PostgresODBCSource server(true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	// Psql runs as postgres, which therefore owns the table, so clerk needs the GRANT to read and
	// fill it.
	ASSERT_EQ(server.Psql("CREATE TABLE items (n integer, name text, price double precision, sold boolean); GRANT ALL ON items TO clerk;"
						  "INSERT INTO items SELECT k, 'item ' || k, k * 1.5, k % 2 = 0 FROM generate_series(1, 30) k"),
		"CREATE TABLE\nGRANT\nINSERT 0 30\n");
	const std::string source = "IP:127.0.0.1:" + server.Port();
	const std::string login = "sql_data_source_login(\"" + source + "\";\"clerk\";\"clerk pw\")\n$login:=OK\n";
	// With vMax at 12 and the order descending, twelve rows load: the first is item 12, priced 12
	// * 1.5 = 18 and sold because 12 is even, and element 12 holds n = 1. The arrays fill at
	// sql_rows_load, not when the statement runs, which is why $end0 is read in between. In the
	// single INSERT the server adds 100 to the bound 12, giving 112.
	const std::string run = login
		+ "vMax:=12\nvName:=\"O'Brien'); DROP TABLE items; --\"\n"
		  "array_declare_long($n;0)\narray_declare_text($name;0)\narray_declare_real($price;0)\narray_declare_boolean($sold;0)\n"
		  "sql_statement_run(\"SELECT n, name, price, sold FROM items WHERE n <= :vMax AND name <> :vName ORDER BY n DESC\";$n;$name;$price;$sold)\n$run:=OK\n"
		  "$end0:=sql_end_of_result\nsql_rows_load(-1)\n$load:=OK\n$count:=array_size($n)\n$first:=$name{1}\n$price1:=$price{1}\n$sold1:=$sold{1}\n$last:=$n{12}\n"
		  "$source:=sql_current_data_source\n"
		  "sql_load_cancel\nsql_statement_run(\"SELECT n FROM missing\";$x)\n$missing:=OK\nsql_last_error_get($code;$text)\n"
		  "sql_statement_run(\"INSERT INTO items (n, name) VALUES (:vMax + 100, :vName)\")\n$insert:=OK\nsql_load_cancel\n"
		  "array_declare_long(aN;5)\narray_declare_text(aT;5)\nFor ($k;1;5)\naN{$k}:=200+$k\naT{$k}:=\"batch \"+value_to_text($k)\nEnd for\n"
		  "sql_statement_run(\"INSERT INTO items (n, name) VALUES (:aN, :aT)\")\n$batch:=OK\nsql_load_cancel\n"
		  "sql_data_source_logout\n";
	// The statement after the refused login shows that nothing runs on a session that was never
	// opened.
	const std::string wrong = "sql_data_source_login(\"" + source + "\";\"clerk\";\"not the password\")\n$login:=OK\n"
		+ "sql_statement_run(\"SELECT 1\";$x)\n$run:=OK\n";
	qztest::ExpectMethodCases(
		{
			{ "a session on the server", run.c_str(),
				{ "$login=1", "$run=1", "$end0=False", "$load=1", "$count=12", "$first=item 12", "$price1=18", "$sold1=True", "$last=1", "$source=" + source,
					// A failing statement leaves the next one free to run.
					"$missing=0", "$code=1017", "$text=relation \"missing\" does not exist", "$insert=1", "$batch=1" } },
			{ "a wrong password", wrong.c_str(), { "$login=0", "$run=0" } },
		},
		[&](const std::vector<std::string>& inMethods) { return qztest::RunODBCMethods(inMethods); });
	// The number ranges keep the sources apart: 1 to 30 were there from the start, 112 is the
	// single INSERT, and 201 to 205 come from the arrays.
	EXPECT_EQ(server.Psql("SELECT n, name FROM items WHERE n > 100 AND n < 200"), "112|O'Brien'); DROP TABLE items; --\n") << "the text stayed a value";
	EXPECT_EQ(server.Psql("SELECT string_agg(n || ':' || name, ',' ORDER BY n) FROM items WHERE n > 200"), "201:batch 1,202:batch 2,203:batch 3,204:batch 4,205:batch 5\n")
		<< "an INSERT bound to arrays ran once an element";
	const std::string log = qztest::ReadFile(server.Log());
	// The server writes this line because inTCP also turns on log_connections.
	EXPECT_NE(log.find("connection authorized: user=clerk"), std::string::npos) << "the server was reached over TCP as clerk";
	EXPECT_NE(log.find("WHERE n <= $1 AND name <> $2 ORDER BY n DESC"), std::string::npos) << "the references went as numbered parameters";
	// The refusal is found in the server's own log, so the wrong password was turned down there
	// and not by the client.
	EXPECT_NE(log.find("password authentication failed for user \"clerk\""), std::string::npos);
	// The log may list bound values beside a statement, so searching for the value alone could
	// match those. The ORDER after it would follow only if the value had been pasted into the
	// query.
	EXPECT_EQ(log.find("O'Brien'); DROP TABLE items; --' ORDER"), std::string::npos) << "no value entered a statement's text";
}

// An error method noting the codes and components of the error stack.
constexpr const char* kErrorCodes = "array_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\n"
									"error_stack_to_arrays($codes;$components;$texts)\nFor ($i;1;array_size($codes))\n"
									"vErrors:=vErrors+\" \"+value_to_text($codes{$i})+\"/\"+$components{$i}\nEnd for\n";

// "Qz:" then the name a server publishes and the port: the login reaches the server at the
// address of the discovery's answer; a name nobody publishes ends with 1001 'sqps'.
TEST(SQLServerLogin, APublishedNameReachesTheServerThatPublishesIt)
{
	qztest::PostgresODBCSource server(true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	VDiscoveryResponder responder;
	ASSERT_EQ(responder.Start("127.0.0.1", 0, "Shop", kDefaultDiscoveryKind, "office"), ulmo::VE_OK);
	// The variable has to be set before the methods run, because the qzlang process inherits it
	// and resolves the name itself.
	DiscoveryTarget target("127.0.0.1:" + std::to_string(responder.GetPort()));
	const std::string method = "sql_data_source_login(\"Qz:Shop:" + server.Port() + "\";\"clerk\";\"clerk pw\")\n$login:=OK\n"
		+ "sql_statement_run(\"SELECT current_user\";$user)\nsql_rows_load(1)\n$source:=sql_current_data_source\n";
	// vErrors starts empty because the error method appends to it, putting a space before each
	// entry. One entry in the result therefore means that the failed login left a single error on
	// the stack.
	const std::string unknown = "vErrors:=\"\"\nsql_data_source_login(\"Qz:Stock:" + server.Port() + "\";\"clerk\";\"clerk pw\")\n$login:=OK\n$source:=sql_current_data_source\n";
	// kErrorCodes replaces the default error method, so <>err is not set in these runs. After the
	// login the source reads back in capitals, QZ:SHOP and the port, while after the failed one it
	// is still the local database.
	qztest::ExpectMethodCases(
		{
			{ "a published name", method.c_str(), { "$login=1", "$user=clerk", "$source=QZ:SHOP:" + server.Port() } },
			{ "a name nobody publishes", unknown.c_str(), { "$login=0", "$source=;DBQz_SQL_LOCAL;", "vErrors= 1001/sqps" } },
		},
		[&](const std::vector<std::string>& inMethods) { return qztest::RunODBCMethods(inMethods, kErrorCodes); });
}

// With the star, or through 959, the process's blocks run on the server: each statement with its
// references bound, once per element of array parameters, its rows into its INTO targets; a
// failing statement raises its error and the next one runs.
TEST(SQLServerLogin, BlocksRunOnTheServerOfALoginForBlocks)
{
	qztest::PostgresODBCSource server(true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	ASSERT_EQ(server.Psql("CREATE TABLE items (n integer, name text); GRANT ALL ON items TO clerk;"
						  "INSERT INTO items SELECT k, 'item ' || k FROM generate_series(1, 30) k"),
		"CREATE TABLE\nGRANT\nINSERT 0 30\n");
	const std::string source = "IP:127.0.0.1:" + server.Port();
	// With vMin at 25 the first block gives items 26 to 30, five elements. The second adds 301 to
	// 303, fails on the missing table and still counts 30 + 3 = 33 rows, and OK is 1 because the
	// last statement succeeded. In the immediate text the maximum is read before the DELETE, so it
	// is 303. vSelf executes itself, which has to end in an error instead of running without end.
	const std::string blocks = "vMin:=25\narray_declare_long(aN;0)\narray_declare_text(aName;0)\n"
							   "sql_block_begin\nSELECT n, name FROM items WHERE n > :vMin ORDER BY n INTO :aN, :aName;\nsql_block_end\n"
							   "$select:=OK\n$count:=array_size(aN)\n$first:=aName{1}\n$last:=aN{5}\n"
							   "array_declare_long(aNew;3)\narray_declare_text(aNewName;3)\nFor ($k;1;3)\naNew{$k}:=300+$k\naNewName{$k}:=\"new '\"+value_to_text($k)\nEnd for\n"
							   "sql_block_begin\nINSERT INTO items (n, name) VALUES (:aNew, :aNewName);\nSELECT n FROM missing INTO :vNone;\n"
							   "SELECT count(*) FROM items INTO :vTotal;\nsql_block_end\n$insert:=OK\n$total:=vTotal\n"
							   "vText:=\"SELECT max(n) FROM items INTO :vMax; DELETE FROM items WHERE n = 303\"\n"
							   "sql_block_begin\nEXECUTE IMMEDIATE :vText;\nsql_block_end\n$immediate:=OK\n$max:=vMax\n"
							   "vSelf:=\"EXECUTE IMMEDIATE :vSelf\"\nsql_block_begin\nEXECUTE IMMEDIATE :vSelf;\nsql_block_end\n$self:=OK\n"
							   "$source:=sql_current_data_source\n";
	// The star is the fourth argument of the login and is what sends the blocks to the server.
	// After the logout the current source must be the local database again.
	const std::string star = "sql_data_source_login(\"" + source + "\";\"clerk\";\"clerk pw\";*)\n$login:=OK\n" + blocks
		+ "sql_data_source_logout\n$after:=sql_current_data_source\n";
	// vBelow is not set here but put before this text where the case is listed. Set to 11, it
	// makes the count 10, and the rows above 300 left by the star case do not change that.
	const std::string pass = "sql_pass_through_login(\"" + source + "\";\"clerk\";\"clerk pw\")\n$login:=OK\n"
							 "sql_block_begin\nSELECT count(*) FROM items WHERE n < :vBelow INTO :vCount;\nsql_block_end\n$block:=OK\n$source:=sql_current_data_source\n"
							 "sql_pass_through_logout\n$after:=sql_current_data_source\n";
	// The number 999 appears in no other statement of the test, so the log can be searched for it
	// afterwards. What the block itself gives is left open, and the case checks just the login.
	const std::string noStar = "sql_data_source_login(\"" + source + "\";\"clerk\";\"clerk pw\")\n$login:=OK\n"
							   "sql_block_begin\nSELECT n FROM items WHERE n = 999 INTO :vLocal;\nsql_block_end\n";
	qztest::ExpectMethodCases(
		{
			{ "the star", star.c_str(),
				{ "$login=1", "$select=1", "$count=5", "$first=item 26", "$last=30", "$insert=1", "$total=33", "$immediate=1", "$max=303", "$self=0", "$source=" + source,
					"$after=;DBQz_SQL_LOCAL;" } },
			{ "the pass-through login", ("vBelow:=11\n" + pass).c_str(), { "$login=1", "$block=1", "vCount=10", "$source=" + source, "$after=;DBQz_SQL_LOCAL;" } },
			{ "a login without the star", noStar.c_str(), { "$login=1" } },
		},
		[&](const std::vector<std::string>& inMethods) { return qztest::RunODBCMethods(inMethods); });
	// Row 303 is missing because the immediate DELETE removed it. The single quote inside the
	// names came through as part of the value.
	EXPECT_EQ(server.Psql("SELECT string_agg(n || ':' || name, ',' ORDER BY n) FROM items WHERE n > 300"), "301:new '1,302:new '2\n")
		<< "the INSERT ran once an element, the immediate DELETE after it";
	const std::string log = qztest::ReadFile(server.Log());
	EXPECT_NE(log.find("SELECT n, name FROM items WHERE n > $1 ORDER BY n"), std::string::npos) << "the reference went as a parameter, the INTO clause stayed here";
	// The server's log holds the error, so the failing statement in the middle of the block did
	// reach it.
	EXPECT_NE(log.find("relation \"missing\" does not exist"), std::string::npos);
	EXPECT_EQ(log.find("WHERE n = 999"), std::string::npos) << "without the star the block is not the server's";
}

// "ssl" as a third part: the server's certificate is checked against the authorities the
// client trusts (libpq's root certificate file, named here by PGSSLROOTCERT).
TEST(SQLServerLogin, TLSConnectsOnlyToAServerWhoseAuthorityIsTrusted)
{
	qztest::PostgresODBCSource server(true, true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	// The query asks the server about its own connection, so $tls=True means that this session is
	// encrypted, not merely that the server could do it.
	const std::string method = "sql_data_source_login(\"IP:127.0.0.1:" + server.Port() + ":ssl\";\"clerk\";\"clerk pw\")\n$login:=OK\n"
		+ "sql_statement_run(\"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()\";$tls)\nsql_rows_load(1)\n";
	struct Case {
		const char* fName;
		// This is a std::string because Authority() and Stranger() return temporaries, and a plain
		// pointer into one would dangle once the table is built.
		std::string fAuthority;
		std::vector<std::string> fLines;
	};
	// Login and server are the same in both cases and just the trusted authority differs, so the
	// second failure comes from the certificate check.
	const Case cases[] = {
		{ "the test authority trusted", server.Authority(), { "$login=1", "$tls=True" } },
		{ "another authority trusted", server.Stranger(), { "$login=0" } },
	};
	for (const Case& c : cases) {
		// Each case needs a qzlang run of its own, since the variable holds one file for the whole
		// process that inherits it.
		setenv("PGSSLROOTCERT", c.fAuthority.c_str(), 1);
		qztest::ExpectMethodCases({ { c.fName, method.c_str(), c.fLines } }, [&](const std::vector<std::string>& inMethods) { return qztest::RunODBCMethods(inMethods); });
	}
	// The variable belongs to the test process, so leaving it set would pass a path in a removed
	// folder on to later tests.
	unsetenv("PGSSLROOTCERT");
}

} // namespace
