// The PHP settings of a database ("com.qz/php" of its settings file) as methods run with
// qzlang meet them: interpreters started on the configured loopback port and the next one
// only (as `ss` lists their listening sockets), restarted before their request quota, and an
// address that is not a loopback one refused.

#include "SocketLines.h"

#include "support/HTTPTestServers.h"
#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using qztest::Quote;

namespace {

// A port P with P to P + 4 all free now.
int FreePortRun()
{
	for (int attempt = 0; attempt < 50; ++attempt) {
		const int port = qztest::FreePort();
		bool free = port > 0 && port < 65000;
		for (int i = 1; free && i < 5; ++i) {
			const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
			sockaddr_in address{};
			address.sin_family = AF_INET;
			address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			address.sin_port = htons(uint16_t(port + i));
			free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
			::close(probe);
		}
		if (free)
			return port;
	}
	return 0;
}

// The application of the SOAP fixture with the PHP settings given, its start-up method the
// text given, built and run with qz (which quits once the start is over); its output.
std::string RunWithSettings(const qztest::TempFolder& inFolder, const std::string& inPHPAttributes, const std::string& inOnStartup)
{
	const fs::path source = inFolder.GetPath() / "src";
	fs::copy(fs::path(QZ_FIXTURES_DIR) / "soap" / "service", source, fs::copy_options::recursive);
	qztest::WriteFile(source / "settings.QzSettings", "<preferences>\n  <com.qz>\n    <php " + inPHPAttributes + "/>\n  </com.qz>\n</preferences>\n");
	// Errors are written out and the start goes on.
	qztest::WriteFile(source / "methods" / "Quiet_Errors.qzm", "array_declare_long($codes;0)\narray_declare_text($components;0)\narray_declare_text($texts;0)\nerror_stack_to_arrays($codes;$components;$texts)\n"
		"For ($i;1;array_size($codes))\nevent_log_write(1;\"error \"+value_to_text($codes{$i})+\" \"+$components{$i})\nEnd for\n");
	qztest::WriteFile(source / "database" / "onStartup.qzm", "error_method_set(\"Quiet_Errors\")\n" + inOnStartup);
	const qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((inFolder.GetPath() / "out").string()) + " 2>&1");
	if (built.fStatus != 0)
		return "not built: " + built.fOutput;
	const fs::path package = inFolder.GetPath() / "out" / "Service.qzbase";
	return qztest::RunCommand(qztest::FolderHomePrefix(inFolder.GetPath()) + Quote(QZ_QZ_PATH) + " " + Quote(package.string()) + " 2>&1").fOutput;
}

// The lines of the output that follow a mark the method wrote ("MARK " and the text), the
// text's own lines included up to the next mark.
std::vector<std::string> LinesAfter(const std::string& inOutput, const std::string& inMark)
{
	// The log writes a text's line breaks as "\n".
	std::string output = inOutput;
	for (size_t at = output.find("\\n"); at != std::string::npos; at = output.find("\\n", at + 1))
		output.replace(at, 2, "\n");
	std::vector<std::string> lines;
	bool inside = false;
	for (size_t at = 0; at < output.size();) {
		const size_t end = output.find('\n', at);
		const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
		if (line.rfind(inMark + " ", 0) == 0) {
			inside = true;
			lines.push_back(line.substr(inMark.size() + 1));
		} else if (inside && line.rfind("end " + inMark, 0) == 0) {
			inside = false;
		} else if (inside) {
			lines.push_back(line);
		}
		at = end == std::string::npos ? output.size() : end + 1;
	}
	return lines;
}

// The local addresses of php-cgi's listening sockets among `ss -ltnpH` lines, on ports from
// inFirst to inFirst + 4, and the pids listed with them.
void PHPListeners(const std::vector<std::string>& inLines, int inFirst, std::set<std::string>& outAddresses, std::set<std::string>& outPIDs)
{
	for (const std::string& line : inLines) {
		if (line.find("php-cgi") == std::string::npos)
			continue;
		const std::vector<std::string> fields = SocketLineFields(line);
		if (fields.size() < 4)
			continue;
		const std::string& local = fields[3];
		const int port = std::atoi(local.substr(local.rfind(':') + 1).c_str());
		if (port < inFirst || port > inFirst + 4)
			continue;
		outAddresses.insert(local);
		for (size_t pid = line.find("pid="); pid != std::string::npos; pid = line.find("pid=", pid + 4))
			outPIDs.insert(line.substr(pid + 4, line.find_first_of(",)", pid) - pid - 4));
	}
}

// A text of the language.
std::string Text(const fs::path& inPath) { return "\"" + inPath.string() + "\""; }

// $said: "true" or "false" as $ok is.
const std::string kOk = "If ($ok)\n$said:=\"true\"\nElse\n$said:=\"false\"\nEnd if\n";

const char* const kListeners = "$in:=\"\"\n$ss:=\"\"\nexternal_process_launch(\"ss -ltnpH\";$in;$ss)\nevent_log_write(1;\"MARK \"+$ss)\nevent_log_write(1;\"end MARK\")\n";

std::string Listeners(const char* inMark)
{
	std::string text = kListeners;
	for (size_t at = text.find("MARK"); at != std::string::npos; at = text.find("MARK", at + 1))
		text.replace(at, 4, inMark);
	return text;
}

// Five free ports from fPort on, and a script that says hello.
class PHPSettingsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fPort = FreePortRun();
		ASSERT_GT(fPort, 0);
		qztest::WriteFile(fFolder.GetPath() / "hello.php", "<?php echo 'hello';\n");
	}

	int fPort = 0;
	qztest::TempFolder fFolder{ "qz-php-settings" };
	const std::string fHello = Text(fFolder.GetPath() / "hello.php");
};

} // namespace

TEST_F(PHPSettingsTest, InterpretersListenOnTheConfiguredLoopbackPortsOnly)
{
	const std::string output = RunWithSettings(fFolder, "ip_address=\"127.0.0.1\" port_number=\"" + std::to_string(fPort) + "\" children_count=\"5\"",
		"$ok:=php_script_run(" + fHello + ";\"\";$hello)\n" + kOk + "event_log_write(1;\"hello \"+$hello+\" \"+$said)\n" + Listeners("listening"));
	EXPECT_NE(output.find("hello hello true"), std::string::npos) << output;
	std::set<std::string> addresses, pids;
	PHPListeners(LinesAfter(output, "listening"), fPort, addresses, pids);
	EXPECT_EQ(addresses, (std::set<std::string>{ "127.0.0.1:" + std::to_string(fPort), "127.0.0.1:" + std::to_string(fPort + 1) })) << output;
}

// With a quota of 100 the interpreter of the port is another process after 91 requests, and
// the next call is served.
TEST_F(PHPSettingsTest, AnInterpreterIsRenewedBeforeItsQuotaAndServesOn)
{
	const std::string output = RunWithSettings(fFolder, "ip_address=\"127.0.0.1\" port_number=\"" + std::to_string(fPort) + "\" children_count=\"1\" max_requests=\"100\"",
		"$ok:=php_script_run(" + fHello + ";\"\";$hello)\n" + Listeners("before") + "$served:=1\nFor ($i;2;91)\nIf (php_script_run(" + fHello + ";\"\";$hello))\n$served:=$served+1\nEnd if\nEnd for\n"
			+ Listeners("after") + "$ok:=php_script_run(" + fHello + ";\"\";$hello)\n" + kOk + "event_log_write(1;\"served \"+value_to_text($served)+\" \"+$said+\" \"+$hello)\n");
	EXPECT_NE(output.find("served 91 true hello"), std::string::npos) << output;
	std::set<std::string> beforeAddresses, beforePIDs, afterAddresses, afterPIDs;
	PHPListeners(LinesAfter(output, "before"), fPort, beforeAddresses, beforePIDs);
	PHPListeners(LinesAfter(output, "after"), fPort, afterAddresses, afterPIDs);
	const std::set<std::string> one{ "127.0.0.1:" + std::to_string(fPort) };
	EXPECT_EQ(beforeAddresses, one) << output;
	EXPECT_EQ(afterAddresses, one) << output;
	ASSERT_FALSE(beforePIDs.empty()) << output;
	for (const std::string& pid : beforePIDs)
		EXPECT_EQ(afterPIDs.count(pid), 0u) << "pid " << pid << " still listens\n" << output;
}

// FastCGI has no authentication: an interpreter on every address would run PHP as us for
// whoever reaches the port. The call is refused (200 'FCGI') and nothing listens.
TEST_F(PHPSettingsTest, AnAddressThatIsNoLoopbackOneIsRefused)
{
	const std::string output = RunWithSettings(fFolder, "ip_address=\"0.0.0.0\" port_number=\"" + std::to_string(fPort) + "\"",
		"$hello:=\"untouched\"\n$ok:=php_script_run(" + fHello + ";\"\";$hello)\n" + kOk + "event_log_write(1;\"refused \"+$hello+\" \"+$said)\n" + Listeners("listening"));
	EXPECT_NE(output.find("refused untouched false"), std::string::npos) << output;
	EXPECT_NE(output.find("error 200 FCGI"), std::string::npos) << output;
	std::set<std::string> addresses, pids;
	PHPListeners(LinesAfter(output, "listening"), fPort, addresses, pids);
	EXPECT_TRUE(addresses.empty()) << output;
}
