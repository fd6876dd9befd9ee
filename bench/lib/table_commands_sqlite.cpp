// The SQL the table commands' benchmark compares with, through SQLite's C API with the
// collation extension loaded: 100 equalities on the indexed long field (ROUNDS times over,
// the time given per 100), the table in the order of the indexed alpha field, and three
// columns stepped into vectors. Prints the milliseconds of each, one per line.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Milliseconds(std::chrono::steady_clock::time_point inStart)
{
	return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inStart).count();
}

bool Prepare(sqlite3* inDB, const char* inSQL, sqlite3_stmt** outStatement)
{
	if (sqlite3_prepare_v2(inDB, inSQL, -1, outStatement, nullptr) == SQLITE_OK)
		return true;
	std::fprintf(stderr, "%s: %s\n", inSQL, sqlite3_errmsg(inDB));
	return false;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 5 || std::atoi(argv[4]) < 1) {
		std::fprintf(stderr, "usage: %s DATAFILE EXTENSION COLLATION ROUNDS\n", argv[0]);
		return 2;
	}
	const int rounds = std::atoi(argv[4]);
	sqlite3* db = nullptr;
	if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
		return 1;
	sqlite3_enable_load_extension(db, 1);
	char* error = nullptr;
	if (sqlite3_load_extension(db, argv[2], nullptr, &error) != SQLITE_OK) {
		std::fprintf(stderr, "%s\n", error ? error : "no extension");
		return 1;
	}
	sqlite3_stmt* statement = nullptr;
	std::vector<long long> numbers;

	auto start = std::chrono::steady_clock::now();
	if (!Prepare(db, "SELECT rec FROM t1 WHERE f1 = ?1 ORDER BY rec", &statement))
		return 1;
	for (int round = 0; round < rounds; ++round) {
		for (int i = 1; i <= 100; ++i) {
			sqlite3_bind_int(statement, 1, i * 7);
			numbers.clear();
			while (sqlite3_step(statement) == SQLITE_ROW)
				numbers.push_back(sqlite3_column_int64(statement, 0));
			sqlite3_reset(statement);
		}
	}
	sqlite3_finalize(statement);
	std::printf("%.2f\n", Milliseconds(start) / rounds);

	start = std::chrono::steady_clock::now();
	std::string order = std::string("SELECT rec FROM t1 ORDER BY f2 COLLATE ") + argv[3] + ", rec";
	if (!Prepare(db, order.c_str(), &statement))
		return 1;
	numbers.clear();
	while (sqlite3_step(statement) == SQLITE_ROW)
		numbers.push_back(sqlite3_column_int64(statement, 0));
	sqlite3_finalize(statement);
	std::printf("%.1f\n", Milliseconds(start));

	start = std::chrono::steady_clock::now();
	if (!Prepare(db, "SELECT f2, f3, f4 FROM t1 ORDER BY rec", &statement))
		return 1;
	std::vector<std::string> names, cities;
	std::vector<long long> ages;
	while (sqlite3_step(statement) == SQLITE_ROW) {
		names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
		cities.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
		ages.push_back(sqlite3_column_int64(statement, 2));
	}
	sqlite3_finalize(statement);
	std::printf("%.1f\n", Milliseconds(start));
	sqlite3_close(db);
	return 0;
}
