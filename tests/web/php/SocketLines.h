#pragma once

// Reading the lines `ss -ltnpH` prints about listening sockets.

#include <string>
#include <vector>

// The fields of a line, split at spaces and tabs: the state, the two queues, the local and the
// peer address, then the processes.
inline std::vector<std::string> SocketLineFields(const std::string& inLine)
{
	std::vector<std::string> fields;
	for (size_t at = 0; at < inLine.size();) {
		size_t next = inLine.find_first_of(" \t", at);
		if (next == std::string::npos)
			next = inLine.size();
		if (next > at)
			fields.push_back(inLine.substr(at, next - at));
		at = next + 1;
	}
	return fields;
}
