#include "app/application/VQzServerApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(ServerArguments, CommandLines)
{
	const struct {
		std::vector<std::string> fArgs;
		bool fParsed;
		const char* fIP;
		int fPort;
		size_t fRules;
		unsigned fSleepTimeout = 172800;
		int fDiscoveryPort = 19813;
	} cases[] = {
		{ { "App.QzB", "--listen", "127.0.0.1:0", "--users", "u" }, true, "127.0.0.1", 0, 0 },
		{ { "App.QzB", "Data.QzD", "--listen", "[::1]:19813", "--users", "u", "--access-rule", "+10.0.0.*", "--access-rule", "-10.0.0.7" }, true, "::1", 19813, 2 },
		{ { "App.QzB", "--users", "u" }, true, "127.0.0.1", 19813, 0 },
		// Without a password file the structure's users log in.
		{ { "App.QzB", "--listen", "127.0.0.1:0" }, true, "127.0.0.1", 0, 0 },
		{ { "App.QzB", "--listen", "localhost:0", "--users", "u" }, false, "", 0, 0 },
		{ { "App.QzB", "--listen", "127.0.0.1", "--users", "u" }, false, "", 0, 0 },
		{ { "App.QzB", "--users", "u", "--access-rule", "10.0.0.1" }, false, "", 0, 0 },
		{ { "App.QzB", "--users", "u", "--verbose" }, false, "", 0, 0 },
		{ { "--users", "u" }, false, "", 0, 0 },
		{ { "A", "B", "C", "--users", "u" }, false, "", 0, 0 },
		{ { "App.QzB", "--users", "u", "--sleep-timeout", "5" }, true, "127.0.0.1", 19813, 0, 5 },
		{ { "App.QzB", "--users", "u", "--sleep-timeout", "0" }, true, "127.0.0.1", 19813, 0, 0 },
		{ { "App.QzB", "--users", "u", "--sleep-timeout", "-3" }, false, "", 0, 0 },
		{ { "App.QzB", "--users", "u", "--sleep-timeout", "5s" }, false, "", 0, 0 },
		{ { "App.QzB", "--users", "u", "--sleep-timeout", "" }, false, "", 0, 0 },
		{ { "App.QzB", "--users", "u", "--publish", "Sales", "--discovery-port", "0" }, true, "127.0.0.1", 19813, 0, 172800, 0 },
		{ { "App.QzB", "--users", "u", "--discovery-port", "65536" }, false, "", 0, 0 },
		{ { "App.QzB", "--users", "u", "--discovery-port", "x" }, false, "", 0, 0 },
		// Help needs no application; an unknown option still fails.
		{ { "--help" }, true, "127.0.0.1", 19813, 0 },
		{ { "-h", "App.QzB", "--listen", "127.0.0.1:0" }, true, "127.0.0.1", 0, 0 },
		{ { "--help", "--verbose" }, false, "", 0, 0 },
	};
	for (const auto& test : cases) {
		VQzServerApplication::Options options;
		std::string error;
		EXPECT_EQ(VQzServerApplication::ParseArguments(test.fArgs, options, error), test.fParsed) << test.fArgs.size() << " " << error;
		const bool help = std::find(test.fArgs.begin(), test.fArgs.end(), "--help") != test.fArgs.end() || std::find(test.fArgs.begin(), test.fArgs.end(), "-h") != test.fArgs.end();
		if (test.fParsed) {
			EXPECT_EQ(options.fHelp, help);
			EXPECT_EQ(options.fListenIP, test.fIP);
			EXPECT_EQ(options.fPort, test.fPort);
			EXPECT_EQ(options.fAccessRules.size(), test.fRules);
			const bool named = std::find(test.fArgs.begin(), test.fArgs.end(), "--users") != test.fArgs.end();
			EXPECT_EQ(options.fUsersFile, named ? "u" : "");
			EXPECT_EQ(options.fSleepTimeoutSeconds, test.fSleepTimeout);
			EXPECT_EQ(options.fDiscoveryPort, test.fDiscoveryPort);
		} else {
			EXPECT_FALSE(error.empty());
		}
	}
}

// A misused option is named as such: one of a single dash is no application path, and an
// option that ends the line says what it takes.
TEST(ServerArguments, MisusedOptionsSayWhy)
{
	const struct {
		std::vector<std::string> fArgs;
		const char* fError;
	} cases[] = {
		{ { "App.QzB", "-x" }, "unknown option -x" },
		{ { "-v", "App.QzB" }, "unknown option -v" },
		{ { "App.QzB", "--listen" }, "--listen takes ADDRESS:PORT" },
		{ { "App.QzB", "--users" }, "--users takes FILE" },
		{ { "App.QzB", "--sleep-timeout" }, "--sleep-timeout takes SECONDS" },
		{ { "-s" }, "-s takes APP.QzB" },
		{ { "--help", "--listen" }, "--listen takes ADDRESS:PORT" },
	};
	for (const auto& test : cases) {
		VQzServerApplication::Options options;
		std::string error;
		EXPECT_FALSE(VQzServerApplication::ParseArguments(test.fArgs, options, error)) << test.fError;
		EXPECT_EQ(error.rfind(test.fError, 0), 0u) << error;
	}
}
