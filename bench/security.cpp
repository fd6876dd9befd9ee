// The users and groups' two hot paths beside their usual stand-ins. Nested membership: 2,000
// groups in chains 8 deep and 20,000 users, 100,000 checks of IsMemberOfGroup against python3's
// sqlite3 running a prepared recursive query on the same membership table in one process
// (target: at most half its time). Logins: 50 OpenTokenForUserName with the right passwords
// against perl's crypt verifying the same 50 hashes in one process (target: within 1.2x).
// Python and perl time their own work, so that starting them and making the data do not count.

#include "security/VSecurityManager.h"

#include "PythonTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ulmo;

namespace {

// Times membership checks and logins in VSecurityManager, each followed by the same work in
// another program. Nested and WithPasswords build their managers once, before any timed loop, and
// also keep what the other side needs: the membership edges and the password hashes. The SQLite
// and perl benchmarks write these to files in the temporary folder and run a script that prints
// its own elapsed time. Each side checks its answers, so a wrong result does not pass for a fast
// one.
constexpr int kChains = 250;
constexpr int kDepth = 8;
constexpr int kUsers = 20000;
constexpr int kChecks = 100000;
constexpr int kLogins = 50;

struct Membership {
	VRefPtr<VSecurityManager> fManager;
	std::vector<sLONG> fUsers;
	std::vector<std::vector<sLONG>> fChains; // bottom group first
	// One entry for each SetGroupMember call in Nested, so that the SQLite table holds the same
	// memberships: 250 * 7 links between groups and 20,000 users, 21,750 rows.
	std::vector<std::pair<sLONG, sLONG>> fEdges; // (group, member)
};

Membership& Nested()
{
	static Membership m = [] {
		Membership made;
		made.fManager = VRefPtr<VSecurityManager>(new VSecurityManager(nullptr), false);
		made.fManager->InitEmpty();
		for (int c = 0; c < kChains; ++c) {
			std::vector<sLONG> chain;
			for (int d = 0; d < kDepth; ++d) {
				chain.push_back(made.fManager->CreateGroup(0, VString::Printf("g%d_%d", c, d)));
				if (d > 0) {
					// The lower group becomes a member of the one above it, so membership climbs
					// from chain[0] to chain[7].
					made.fManager->SetGroupMember(chain[d], chain[d - 1], false);
					made.fEdges.emplace_back(chain[d], chain[d - 1]);
				}
			}
			made.fChains.push_back(chain);
		}
		for (int u = 0; u < kUsers; ++u) {
			// Provider 0 holds 15,000 users; the others are provider 1's.
			const sLONG id = made.fManager->CreateUser(u < 14990 ? 0 : 1, VString::Printf("u%d", u));
			made.fUsers.push_back(id);
			// Users join only the bottom group, 80 to a chain, so a check against the top has to
			// climb through all 8 levels.
			const sLONG group = made.fChains[size_t(u % kChains)][0];
			made.fManager->SetGroupMember(group, id, false);
			made.fEdges.emplace_back(group, id);
		}
		return made;
	}();
	return m;
}

// Check n: a user and the top of its own chain (a member 8 deep) or of another (not one).
std::pair<sLONG, sLONG> CheckOf(const Membership& inM, int inN)
{
	// 7919 shares no factor with 20,000, so the checks jump about the users yet reach each one
	// equally often, 5 times in 100,000.
	const int u = int((inN * 7919LL) % kUsers);
	// Odd checks move 1 to 97 chains on from the user's own, which can never come round to it
	// among 250. Check 1 takes user 7919 of chain 169 and asks about chain 171; check 2 takes user
	// 15838 and asks about its own chain, 88.
	const int chain = inN % 2 == 0 ? u % kChains : (u + 1 + inN % 97) % kChains;
	return { inM.fUsers[size_t(u)], inM.fChains[size_t(chain)][kDepth - 1] };
}

void BM_IsMemberOfGroup(benchmark::State& ioState)
{
	Membership& m = Nested();
	int members = 0;
	for (auto _ : ioState) {
		// Reset in each iteration, so that the test after the loop sees the count of one pass: the
		// even checks, 50,000.
		members = 0;
		for (int n = 0; n < kChecks; ++n) {
			const auto [user, group] = CheckOf(m, n);
			members += m.fManager->IsMemberOfGroup(group, user) ? 1 : 0;
		}
		benchmark::DoNotOptimize(members);
	}
	if (members != kChecks / 2)
		ioState.SkipWithError("wrong memberships");
}
BENCHMARK(BM_IsMemberOfGroup)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_IsMemberOfGroup_SQLite(benchmark::State& ioState)
{
	Membership& m = Nested();
	const std::filesystem::path edges = std::filesystem::temp_directory_path() / "qz_bench_security_edges.txt";
	const std::filesystem::path checks = std::filesystem::temp_directory_path() / "qz_bench_security_checks.txt";
	{
		// The inner block closes both streams, which flushes them before python opens the files.
		std::ofstream out(edges);
		for (const auto& [group, member] : m.fEdges)
			out << group << ' ' << member << '\n';
		std::ofstream wanted(checks);
		for (int n = 0; n < kChecks; ++n) {
			// The user comes first here, in the order the query binds its two values; the edges
			// file has the group first, as its table does.
			const auto [user, group] = CheckOf(m, n);
			wanted << user << ' ' << group << '\n';
		}
	}
	// The query starts from the user's direct groups and adds the groups holding those until no
	// new one turns up; UNION drops groups already found. The clock covers only the checks, not
	// the loading or the index.
	qzbench::RunPythonTimed(ioState, "security_members",
		"import sqlite3, time\n"
		"def main():\n"
		"    db = sqlite3.connect(':memory:')\n"
		"    db.execute('CREATE TABLE m(group_id INTEGER, member_id INTEGER)')\n"
		"    db.executemany('INSERT INTO m VALUES (?, ?)', [tuple(map(int, l.split())) for l in open('" + edges.string() + "')])\n"
		"    db.execute('CREATE INDEX m_member ON m(member_id)')\n"
		"    checks = [tuple(map(int, l.split())) for l in open('" + checks.string() + "')]\n"
		"    q = 'WITH RECURSIVE up(g) AS (SELECT group_id FROM m WHERE member_id = ? UNION SELECT m.group_id FROM m JOIN up ON m.member_id = up.g) "
		"SELECT 1 FROM up WHERE g = ? LIMIT 1'\n"
		"    t = time.perf_counter()\n"
		"    found = sum(1 for u, g in checks if db.execute(q, (u, g)).fetchone())\n"
		"    print(time.perf_counter() - t)\n"
		"    assert found == " + std::to_string(kChecks / 2) + "\n"
		"main()\n");
}
BENCHMARK(BM_IsMemberOfGroup_SQLite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

struct Logins {
	VRefPtr<VSecurityManager> fManager;
	// Entry n is the stored hash of user n, whose password is "secret" followed by n. The logins
	// and the perl input build the same text again, so the three must change together.
	std::vector<std::string> fHashes;
};

Logins& WithPasswords()
{
	static Logins l = [] {
		Logins made;
		made.fManager = VRefPtr<VSecurityManager>(new VSecurityManager(nullptr), false);
		made.fManager->InitEmpty();
		for (int n = 0; n < kLogins; ++n) {
			const sLONG id = made.fManager->CreateUser(0, VString::Printf("user%d", n));
			made.fManager->SetUserPassword(id, VString::Printf("secret%d", n));
			std::string hash;
			made.fManager->GetUserByID(id)->GetPassword(hash);
			made.fHashes.push_back(hash);
		}
		return made;
	}();
	return l;
}

void BM_OpenTokenForUserName(benchmark::State& ioState)
{
	Logins& l = WithPasswords();
	for (auto _ : ioState)
		for (int n = 0; n < kLogins; ++n) {
			// The token is released at the end of each pass, so the time covers its release as
			// well as the login.
			VRefPtr<VSecurityToken> token(l.fManager->OpenTokenForUserName(VString::Printf("user%d", n), VString::Printf("secret%d", n), false, nullptr), false);
			if (!token)
				ioState.SkipWithError("a right password was refused");
		}
}
BENCHMARK(BM_OpenTokenForUserName)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenTokenForUserName_PerlCrypt(benchmark::State& ioState)
{
	Logins& l = WithPasswords();
	const std::filesystem::path hashes = std::filesystem::temp_directory_path() / "qz_bench_security_hashes.txt";
	{
		std::ofstream out(hashes);
		for (int n = 0; n < kLogins; ++n)
			out << "secret" << n << ' ' << l.fHashes[size_t(n)] << '\n';
	}
	// crypt takes its salt and settings from the stored hash given as second argument, so the
	// right password yields that same hash again. The script dies before printing a time unless
	// all 50 match.
	const std::string program = "use Time::HiRes qw(time); open(my $f, '<', '" + hashes.string() + "'); my @p = map { chomp; [split / /] } <$f>; "
		"my $t = time; my $ok = 0; for my $x (@p) { $ok++ if crypt($x->[0], $x->[1]) eq $x->[1]; } "
		"my $d = time - $t; die unless $ok == " + std::to_string(kLogins) + "; print \"$d\\n\";";
	const std::filesystem::path script = std::filesystem::temp_directory_path() / "qz_bench_security_crypt.pl";
	// The unnamed stream is closed at the end of this statement, so the script is complete on disk
	// before perl starts.
	std::ofstream(script) << program;
	qzbench::RunTimedCommand(ioState, "perl '" + script.string() + "'", "perl");
}
// Manual time makes the benchmark report the time handed to it, not the wall time of starting
// perl.
BENCHMARK(BM_OpenTokenForUserName_PerlCrypt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
