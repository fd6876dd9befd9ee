// Logins to an SQL server by address ("IP:"): the server is a PostgreSQL of the test's own on
// the loopback address, whose log shows who logged in and how the values travelled.

#include "sql/ODBCSources.h"
#include "sql/PostgresSource.h"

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
	struct Case {
		const char* fName;
		bool fWithSettings;
		ulmo::sLONG fPort;
		bool fTLS;
		const char* fText;
		uint16_t fWantedPort;
		bool fWantedTLS;
	};
	const Case cases[] = {
		{ "no settings", false, 0, false, "IP:127.0.0.1", kDefaultSQLServerPort, false },
		{ "the port and TLS of the settings", true, 4444, true, "IP:127.0.0.1", 4444, true },
		{ "the text's port, the settings' TLS", true, 4444, true, "IP:127.0.0.1:5433", 5433, true },
		{ "the text asks for TLS", true, 4444, false, "IP:127.0.0.1:5433:ssl", 5433, true },
		{ "a port out of range is no setting", true, 70000, false, "IP:127.0.0.1", kDefaultSQLServerPort, false },
	};
	for (const Case& c : cases) {
		ulmo::VRefPtr<ulmo::VValueBag> settings(new ulmo::VValueBag, false);
		if (c.fWithSettings) {
			ulmo::VValueBagKeyPath path;
			ulmo::VValueBag::GetKeysFromUTF8PathNoCopy("com.qz/sql/publication", path);
			ulmo::VValueBag* publication = settings->GetElementByPathAndCreateIfDontExists(path);
			publication->SetLong("port_number", c.fPort);
			publication->SetBool("enable_ssl", c.fTLS);
		}
		SQLServerAddress address;
		ASSERT_TRUE(ParseSQLServerAddress(ulmo::VString(c.fText), ReadSQLPublicationDefaults(settings.Get()), address)) << c.fName;
		EXPECT_EQ(address.fPort, c.fWantedPort) << c.fName;
		EXPECT_EQ(address.fUseTLS, c.fWantedTLS) << c.fName;
	}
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
	EXPECT_EQ(NumberedParametersForServer("SELECT a FROM t WHERE b = ?1 AND c = ?12"), "SELECT a FROM t WHERE b = $1 AND c = $12");
	EXPECT_EQ(NumberedParametersForServer("SELECT '?1', \"?2\" FROM t WHERE x = ?3 AND y = 'it''s ?4'"), "SELECT '?1', \"?2\" FROM t WHERE x = $3 AND y = 'it''s ?4'");
	EXPECT_EQ(NumberedParametersForServer("SELECT ? , ?x"), "SELECT ? , ?x");
}

TEST(SQLServerLogin, StatementsRunOnTheServerWithTheirValuesBound)
{
	qztest::PostgresODBCSource server(true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	ASSERT_EQ(server.Psql("CREATE TABLE items (n integer, name text, price double precision, sold boolean); GRANT ALL ON items TO clerk;"
						  "INSERT INTO items SELECT k, 'item ' || k, k * 1.5, k % 2 = 0 FROM generate_series(1, 30) k"),
		"CREATE TABLE\nGRANT\nINSERT 0 30\n");
	const std::string source = "IP:127.0.0.1:" + server.Port();
	const std::string login = "sql_data_source_login(\"" + source + "\";\"clerk\";\"clerk pw\")\n$login:=OK\n";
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
	EXPECT_EQ(server.Psql("SELECT n, name FROM items WHERE n > 100 AND n < 200"), "112|O'Brien'); DROP TABLE items; --\n") << "the text stayed a value";
	EXPECT_EQ(server.Psql("SELECT string_agg(n || ':' || name, ',' ORDER BY n) FROM items WHERE n > 200"), "201:batch 1,202:batch 2,203:batch 3,204:batch 4,205:batch 5\n")
		<< "an INSERT bound to arrays ran once an element";
	const std::string log = qztest::ReadFile(server.Log());
	EXPECT_NE(log.find("connection authorized: user=clerk"), std::string::npos) << "the server was reached over TCP as clerk";
	EXPECT_NE(log.find("WHERE n <= $1 AND name <> $2 ORDER BY n DESC"), std::string::npos) << "the references went as numbered parameters";
	EXPECT_NE(log.find("password authentication failed for user \"clerk\""), std::string::npos);
	EXPECT_EQ(log.find("O'Brien'); DROP TABLE items; --' ORDER"), std::string::npos) << "no value entered a statement's text";
}

// "ssl" as a third part: the server's certificate is checked against the authorities the
// client trusts (libpq's root certificate file, named here by PGSSLROOTCERT).
TEST(SQLServerLogin, TLSConnectsOnlyToAServerWhoseAuthorityIsTrusted)
{
	qztest::PostgresODBCSource server(true, true);
	QZ_SKIP_WITHOUT_POSTGRES(server);
	const std::string method = "sql_data_source_login(\"IP:127.0.0.1:" + server.Port() + ":ssl\";\"clerk\";\"clerk pw\")\n$login:=OK\n"
		+ "sql_statement_run(\"SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()\";$tls)\nsql_rows_load(1)\n";
	struct Case {
		const char* fName;
		std::string fAuthority;
		std::vector<std::string> fLines;
	};
	const Case cases[] = {
		{ "the test authority trusted", server.Authority(), { "$login=1", "$tls=True" } },
		{ "another authority trusted", server.Stranger(), { "$login=0" } },
	};
	for (const Case& c : cases) {
		setenv("PGSSLROOTCERT", c.fAuthority.c_str(), 1);
		qztest::ExpectMethodCases({ { c.fName, method.c_str(), c.fLines } }, [&](const std::vector<std::string>& inMethods) { return qztest::RunODBCMethods(inMethods); });
	}
	unsetenv("PGSSLROOTCERT");
}

} // namespace
