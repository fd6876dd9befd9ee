#pragma once

// A PostgreSQL server of the test's own, started by initdb and pg_ctl (as the postgres user
// when the test runs as root: initdb refuses root) on a port of this process, reached only by
// its socket in a temporary folder, logging every statement; and the DSN "pg" on it through
// psqlODBC in a temporary ODBC configuration named by ODBCSYSINI and ODBCINI. Tests skip,
// saying so, when PostgreSQL 15 or psqlODBC is not installed.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qztest {

class PostgresODBCSource {
public:
	// With inTCP the server also listens on 127.0.0.1, where logins need a password
	// (scram-sha-256), and the role "clerk" has the password "clerk pw". With inTLS it speaks
	// TLS there too, with a certificate for 127.0.0.1 from a test authority (Authority()), and
	// Stranger() is the certificate of an authority that signed nothing of the server's.
	explicit PostgresODBCSource(bool inTCP = false, bool inTLS = false)
		: fFolder("qz-pg")
	{
		namespace fs = std::filesystem;
		const fs::path bin = "/usr/lib/postgresql/15/bin";
		std::error_code ec;
		for (const char* candidate : { "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", "/usr/lib/aarch64-linux-gnu/odbc/psqlodbcw.so" })
			if (fs::exists(candidate, ec))
				fDriver = candidate;
		if (fDriver.empty() || !fs::exists(bin / "pg_ctl", ec)) {
			fMissing = "PostgreSQL 15 (postgresql) or psqlODBC (odbc-postgresql) is not installed";
			return;
		}
		fs::permissions(fFolder.GetPath(), fs::perms::all, ec);
		fPort = std::to_string(20000 + getpid() % 20000);
		const std::string as = geteuid() == 0 ? "runuser -u postgres -- " : "";
		const std::string data = fFolder.Path("data");
		const std::string authentication = inTCP ? " --auth-local=trust --auth-host=scram-sha-256" : " -A trust";
		CommandResult made = RunCommand(as + (bin / "initdb").string() + authentication + " -U postgres -D " + Quote(data) + " >/dev/null 2>&1");
		std::string listen = inTCP ? "-c listen_addresses=127.0.0.1 -c log_connections=on" : "-c listen_addresses=''";
		if (made.fStatus == 0 && inTLS) {
			const std::string tls = "cd " + Quote(fFolder.GetPath().string())
				+ " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 2 -subj '/CN=Qz test authority'"
				  " && openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.crt -days 2 -subj '/CN=Qz other authority'"
				  " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj '/CN=127.0.0.1'"
				  " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext"
				  " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days 2 -extfile san.ext"
				  " && chmod 600 server.key"
				+ (geteuid() == 0 ? " && chown postgres server.key server.crt" : "");
			made = RunCommand("(" + tls + ") >/dev/null 2>&1");
			listen += " -c ssl=on -c ssl_cert_file=" + fFolder.Path("server.crt") + " -c ssl_key_file=" + fFolder.Path("server.key");
		}
		CommandResult started = made.fStatus == 0
			? RunCommand(as + (bin / "pg_ctl").string() + " -D " + Quote(data) + " -w -l " + Quote(Log()) + " -o " + Quote("-k " + fFolder.GetPath().string() + " -p " + fPort + " " + listen + " -c log_statement=all") + " start 2>&1")
			: made;
		if (started.fStatus != 0) {
			fMissing = "the PostgreSQL server did not start: " + started.fOutput;
			return;
		}
		fStarted = true;
		fStop = as + (bin / "pg_ctl").string() + " -D " + Quote(data) + " -m immediate stop >/dev/null 2>&1";
		std::ofstream(fFolder.Path("odbcinst.ini")) << "[PostgreSQL Unicode]\nDriver=" << fDriver << "\n";
		// The driver by its path: the driver manager reads odbcinst.ini's place once a process.
		std::ofstream(fFolder.Path("odbc.ini")) << "[pg]\nDriver=" << fDriver << "\nServername=" << fFolder.GetPath().string() << "\nPort=" << fPort
												<< "\nDatabase=postgres\nUsername=postgres\nBoolsAsChar=0\n";
		setenv("ODBCSYSINI", fFolder.GetPath().c_str(), 1);
		setenv("ODBCINI", fFolder.Path("odbc.ini").c_str(), 1);
		if (inTCP && Psql("CREATE ROLE clerk LOGIN PASSWORD 'clerk pw'") != "CREATE ROLE\n")
			fMissing = "the role clerk was not made";
	}
	~PostgresODBCSource()
	{
		if (fStarted)
			RunCommand(fStop);
		unsetenv("ODBCSYSINI");
		unsetenv("ODBCINI");
	}
	PostgresODBCSource(const PostgresODBCSource&) = delete;
	PostgresODBCSource& operator=(const PostgresODBCSource&) = delete;

	const std::string& Missing() const { return fMissing; }
	const std::string& Port() const { return fPort; }
	std::string Authority() const { return fFolder.Path("ca.crt"); }
	std::string Stranger() const { return fFolder.Path("other.crt"); }
	std::string Log() const { return fFolder.Path("server.log"); }
	// What psql -At prints for the statements.
	std::string Psql(const std::string& inStatements) const
	{
		return RunCommand("/usr/lib/postgresql/15/bin/psql -At -h " + Quote(fFolder.GetPath().string()) + " -p " + fPort + " -U postgres -d postgres -c " + Quote(inStatements) + " 2>&1").fOutput;
	}

private:
	TempFolder fFolder;
	std::string fDriver;
	std::string fPort;
	std::string fMissing;
	std::string fStop;
	bool fStarted = false;
};

#define QZ_SKIP_WITHOUT_POSTGRES(inSource) \
	if (!(inSource).Missing().empty())    \
	GTEST_SKIP() << (inSource).Missing()

} // namespace qztest
