// JSON references from the language: a reference into a file of the database's Resources
// folder is replaced by what it designates; references that leave the folder (".."
// steps, absolute paths, file and http URLs) are refused and listed, and no connection is
// made; a cycle of references ends in errors; a root folder of the options is used instead.
// A schema's references are resolved from the same folder before it validates a value.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Each line of the method: the status of one resolution; $1 the root folder, $2 the port.
const char kResolve[] =
	"$o:=json_text_to_value(\"{\\\"v\\\":{\\\"$ref\\\":\\\"a.json#/x\\\"}}\")\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve($o)))\n"
	"$o:=json_text_to_value(\"{\\\"a\\\":{\\\"$ref\\\":\\\"../s.json\\\"},\\\"b\\\":{\\\"$ref\\\":\\\"/etc/passwd\\\"},\\\"c\\\":{\\\"$ref\\\":\\\"file:///etc/passwd\\\"},\\\"d\\\":{\\\"$ref\\\":\\\"http://127.0.0.1:\"+$2+\"/x.json\\\"}}\")\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve($o)))\n"
	"$o:=json_text_to_value(\"{\\\"l\\\":{\\\"$ref\\\":\\\"b.json#/b\\\"}}\")\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve($o;json_text_to_value(\"{\\\"merge\\\":true}\"))))\n"
	"$o:=json_text_to_value(\"{\\\"v\\\":{\\\"$ref\\\":\\\"s.json#/s\\\"}}\")\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve($o;json_text_to_value(\"{\\\"rootFolder\\\":\\\"\"+$1+\"\\\"}\"))))\n"
	"$schema:=json_text_to_value(\"{\\\"properties\\\":{\\\"y\\\":{\\\"$ref\\\":\\\"a.json#/t\\\"}}}\")\n"
	"$r:=json_schema_validate(json_text_to_value(\"{\\\"y\\\":3}\");$schema)\n"
	"event_log_write(1;value_to_text(object_property_get($r;\"success\")))\n"
	"$r:=json_schema_validate(json_text_to_value(\"{\\\"y\\\":\\\"x\\\"}\");$schema)\n"
	"event_log_write(1;value_to_text(object_property_get($r;\"success\")))\n"
	"event_log_write(1;\"end\")\n";

// Each line of the method: the status of one resolution, nested references and "merge".
const char kNested[] =
	"$o:=json_text_to_value(\"{\\\"v\\\":{\\\"$ref\\\":\\\"n1.json#/a\\\"}}\")\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve($o)))\n"
	"$text:=\"{\\\"v\\\":{\\\"$ref\\\":\\\"n1.json#/a\\\",\\\"x\\\":{\\\"$ref\\\":\\\"#/w\\\"}},\\\"w\\\":7}\"\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve(json_text_to_value($text))))\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve(json_text_to_value($text);json_text_to_value(\"{\\\"merge\\\":true}\"))))\n"
	"$o:=json_text_to_value(\"{\\\"l\\\":{\\\"$ref\\\":\\\"b.json#/b\\\"}}\")\n"
	"event_log_write(1;json_text_from_value(json_pointers_resolve($o)))\n"
	"event_log_write(1;\"end\")\n";

// The shop built with the method NAME, its Resources folder holding the files of the cases.
fs::path BuildShopWithResources(const qztest::TempFolder& inFolder, const std::string& inName, const char* inMethod)
{
	fs::path source = inFolder.GetPath() / "src";
	fs::create_directories(source);
	fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
	qztest::WriteFile(source / "methods" / (inName + ".qzm"), inMethod);
	qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((inFolder.GetPath() / "out").string()) + " 2>&1");
	EXPECT_EQ(built.fStatus, 0) << built.fOutput;
	fs::path package = inFolder.GetPath() / "out" / "Shop.qzbase";
	fs::create_directories(package / "Resources");
	qztest::WriteFile(package / "Resources" / "b.json", "{\"b\":{\"$ref\":\"c.json#/c\"}}");
	qztest::WriteFile(package / "Resources" / "c.json", "{\"c\":{\"$ref\":\"b.json#/b\"}}");
	return package;
}

std::string RunShopMethod(const fs::path& inPackage, const std::string& inArguments)
{
	qztest::CommandResult run = qztest::RunCommand(std::string(QZ_QZLANG_PATH) + " run --structure " + Quote((inPackage / "Shop.QzB").string()) + " " + inArguments + " 2>&1");
	EXPECT_EQ(run.fStatus, 0) << run.fOutput;
	return run.fOutput.substr(0, run.fOutput.find("end\n"));
}

TEST(JSONPointerCommands, ReferencesResolveOnlyInsideTheRootFolder)
{
	qztest::TempFolder folder("qz-json-pointers");
	fs::path package = BuildShopWithResources(folder, "Resolve", kResolve);
	qztest::WriteFile(package / "Resources" / "a.json", "{\"x\":{\"y\":1},\"t\":{\"type\":\"number\"}}");
	qztest::WriteFile(package / "s.json", "{\"s\":1}");

	// A listener the http reference names: it must see no connection.
	int listener = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_GE(listener, 0);
	sockaddr_in address {};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(listener, 4), 0);
	ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
	const std::string port = std::to_string(ntohs(address.sin_port));

	const std::string said = RunShopMethod(package, "Resolve " + Quote(package.string()) + " " + port);
	const std::string http = "http://127.0.0.1:" + port + "/x.json";
	EXPECT_EQ(said,
		"{\"success\":true,\"value\":{\"v\":{\"y\":1}}}\n"
		"{\"success\":false,\"errors\":[\"../s.json\",\"/etc/passwd\",\"file:///etc/passwd\",\"" + http + "\"],"
		"\"value\":{\"a\":{\"$ref\":\"../s.json\"},\"b\":{\"$ref\":\"/etc/passwd\"},\"c\":{\"$ref\":\"file:///etc/passwd\"},\"d\":{\"$ref\":\"" + http + "\"}}}\n"
		"{\"success\":false,\"errors\":[\"b.json#/b\",\"c.json#/c\",\"b.json#/b\"],\"value\":{\"l\":{\"$ref\":\"b.json#/b\"}}}\n"
		"{\"success\":true,\"value\":{\"v\":1}}\n"
		"True\nFalse\n");
	pollfd waiting { listener, POLLIN, 0 };
	EXPECT_EQ(poll(&waiting, 1, 0), 0) << "a connection reached the listener";
	close(listener);
}

TEST(JSONPointerCommands, NestedReferencesResolveAndMergeKeepsTheReferrersProperties)
{
	qztest::TempFolder folder("qz-json-nested");
	fs::path package = BuildShopWithResources(folder, "Nested", kNested);
	// A reference brings one that names another file, which names a part of its own.
	qztest::WriteFile(package / "Resources" / "n1.json", "{\"a\":{\"b\":{\"$ref\":\"n2.json#/c\"}}}");
	qztest::WriteFile(package / "Resources" / "n2.json", "{\"c\":{\"c\":3,\"d\":{\"$ref\":\"#/e\"}},\"e\":\"deep\"}");
	// Without options every level resolves; the referring object's other properties are
	// dropped, unless merged over what it designates (their own references resolved too);
	// a cycle is an error, merge or not.
	EXPECT_EQ(RunShopMethod(package, "Nested"),
		"{\"success\":true,\"value\":{\"v\":{\"b\":{\"c\":3,\"d\":\"deep\"}}}}\n"
		"{\"success\":true,\"value\":{\"v\":{\"b\":{\"c\":3,\"d\":\"deep\"}},\"w\":7}}\n"
		"{\"success\":true,\"value\":{\"v\":{\"b\":{\"c\":3,\"d\":\"deep\"},\"x\":7},\"w\":7}}\n"
		"{\"success\":false,\"errors\":[\"b.json#/b\",\"c.json#/c\",\"b.json#/b\"],\"value\":{\"l\":{\"$ref\":\"b.json#/b\"}}}\n");
}

} // namespace
