// The process commands as methods use them: processes started from a method take a
// semaphore in turn, a worker sums the calls posted to it, a delay lets the other processes
// run, another process's variables are written and read, and the process list is JSON that
// python3 reads. Each case is a method of the shop structure, run by qzlang; processes a
// method leaves running end with the run.

#include "support/ShellRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qztest::Quote;

// Waits, letting the others run, until the named process has ended.
const char kWaitFor[] =
	"$n:=process_find_by_name($1)\n"
	"While ($n#0)\n"
	"process_delay(process_current;1)\n"
	"$n:=process_find_by_name($1)\n"
	"End while\n";

// Takes "s" (waiting for it), says so, lets the others run a while, then clears it.
const char kTurn[] =
	"If (semaphore_take(\"s\";600))\n"
	"event_log_write(1;\"refused \"+$1)\n"
	"Else\n"
	"event_log_write(1;\"enter \"+$1)\n"
	"process_delay(process_current;3)\n"
	"event_log_write(1;\"busy \"+value_to_text(semaphore_is_set(\"s\")))\n"
	"event_log_write(1;\"leave \"+$1)\n"
	"semaphore_clear(\"s\")\n"
	"End if\n";

const char kAdd[] = "<>sum:=<>sum+$1\n";

const char kSleeper[] = "process_delay(process_current;30)\n";

// Logs five times, 100 ms apart.
const char kTicker[] =
	"For ($i;1;5)\n"
	"event_log_write(1;\"tick\")\n"
	"process_delay(process_current;6)\n"
	"End for\n";

// Never ends by itself.
const char kLooper[] =
	"While (1=1)\n"
	"process_delay(process_current;1)\n"
	"End while\n";

// Waits for its variable to be written, then says it.
const char kHolder[] =
	"vValue:=0\n"
	"While (vValue=0)\n"
	"process_delay(process_current;1)\n"
	"End while\n"
	"event_log_write(1;\"holder has \"+value_to_text(vValue))\n";

// Adds the count and the texts it was given to <>said, then counts the call.
const char kShow[] =
	"$n:=method_parameter_count\n"
	"$t:=value_to_text($n)\n"
	"If ($n>=1)\n$t:=$t+\" \"+$1\nEnd if\n"
	"If ($n>=2)\n$t:=$t+\" \"+$2\nEnd if\n"
	"If ($n>=3)\n$t:=$t+\" \"+$3\nEnd if\n"
	"<>said:=<>said+$t+\";\"\n"
	"<>count:=<>count+1\n";

// A burst of calls to worker "b" tagged with the process's number $1, alternately with a text
// naming it and with none.
const char kBurst[] =
	"For ($i;1;1500)\n"
	"worker_call(\"b\";\"Tally\";$1;\"t\"+value_to_text($1))\n"
	"worker_call(\"b\";\"Tally\";$1)\n"
	"End for\n"
	"<>done:=<>done+1\n";

// Counts any value a call of Burst did not send, then the call (last: the caller waits on it).
const char kTally[] =
	"$n:=method_parameter_count\n"
	"<>sum:=<>sum+$1\n"
	"If (($n<1)|($n>2))\n<>bad:=<>bad+1\nEnd if\n"
	"If ($n=2)\nIf ($2#(\"t\"+value_to_text($1)))\n<>bad:=<>bad+1\nEnd if\nEnd if\n"
	"<>calls:=<>calls+1\n";

// A worker's method with locals: the local $x starts undefined in every run, a pointer to it
// lets another method change it, and a method called with it answers through $0.
const char kOuter[] =
	"<>said:=<>said+value_to_text(declared_type_code($x))+\" \"\n"
	"$x:=$1\n"
	"Bump(->$x)\n"
	"<>said:=<>said+value_to_text(Double($x))+\" \"\n"
	"<>sum:=<>sum+1\n";

// The unique ID of the current process: process numbers come back once a process ended.
#define QZ_PROCESS_ID "process_properties_get(process_current;$name;$state;$time;$flags;$id)\n"

// A call of a burst to worker "x": calls 1 to 500 run in order in the worker's first process,
// the 500th kills the worker, and any later call runs in order in its successor; -1 says done.
const char kKillAt[] =
	"If ($1=-1)\n<>done:=1\nElse\n" QZ_PROCESS_ID
	"If (<>first=0)\n<>first:=$id\nEnd if\n"
	"If ($id=<>first)\n<>inFirst:=<>inFirst+1\n"
	"If ($1#<>inFirst)\n<>bad:=<>bad+1\nEnd if\n"
	"If ($1=500)\nworker_kill(\"x\")\nEnd if\n"
	"Else\n"
	"If (($1<=<>lastOther)|($1<=500))\n<>bad:=<>bad+1\nEnd if\n"
	"<>lastOther:=$1\n"
	"End if\nEnd if\n";

// A call of a burst to worker "f": every call runs once, in order; the 300th fails after its
// first lines, and the calls after it run in another process. <>done, last, says a call ran to
// its end.
const char kFailAt[] = QZ_PROCESS_ID
	"If (<>first=0)\n<>first:=$id\nEnd if\n"
	"If ($1#(<>last+1))\n<>bad:=<>bad+1\nEnd if\n"
	"<>last:=$1\n"
	"If ($1=300)\nassertion_check(1=2;\"stop\")\nEnd if\n"
	"<>after:=<>after+1\n"
	"If ($id#<>first)\n<>moved:=<>moved+1\nEnd if\n"
	"<>done:=$1\n";
// A call of a row that fails at its third: each call tells its value and whether it runs in
// the worker's first process; the third stops before it says so.
const char kThird[] = QZ_PROCESS_ID
	"If (<>first=0)\n<>first:=$id\nEnd if\n"
	"<>said:=<>said+value_to_text($1)\n"
	"If ($1=3)\nassertion_check(1=2;\"stop\")\nEnd if\n"
	"<>said:=<>said+value_to_text($id=<>first)+\" \"\n"
	"<>n:=<>n+1\n";
#undef QZ_PROCESS_ID

// Calls in order from one caller: $1 counts them up, through two methods (OrdA with one value,
// OrdA2 with two, whose text's length adds up) and a second caller's own count (OrdB).
const char kOrdA[] = "If ($1#(<>la+1))\n<>bad:=<>bad+1\nEnd if\n<>la:=$1\n<>n:=<>n+1\n";
const char kOrdA2[] = "If ($1#(<>la+1))\n<>bad:=<>bad+1\nEnd if\n<>la:=$1\n<>len:=<>len+text_length($2)\n<>n:=<>n+1\n";
const char kOrdB[] = "If ($1#(<>lb+1))\n<>bad:=<>bad+1\nEnd if\n<>lb:=$1\n<>n:=<>n+1\n";
// The second caller: $1 calls, letting the others run every 50.
const char kFeedB[] = "For ($i;1;$1)\nworker_call(\"j\";\"OrdB\";$i)\nIf (($i%50)=0)\nprocess_delay(process_current;1)\nEnd if\nEnd for\n";
// Three lines over two values, in order: a number and a text of the caller's making. The
// count the caller waits on is written last.
const char kCat[] = "If ($1#(<>last+1))\n<>bad:=<>bad+1\nEnd if\n<>sum:=<>sum+$1\n<>len:=<>len+text_length($2)\n<>last:=$1\n";

// A row's method that leaves texts in its cells: its result, and its parameter over the number
// it was given; the text it was given (long, held apart from the cell) is said.
const char kScribble[] =
	"<>said:=<>said+value_to_text($1)+\"/\"+value_to_text(text_length($2))+\" \"\n"
	"$0:=\"r\"+value_to_text($1)\n$1:=$0+\" and a text too long to be held in the cell itself\"\n$2:=\"\"\n"
	"<>n:=<>n+1\n";

// Waits, at most inTicks ticks (five seconds by default), until the condition holds.
std::string WaitUntil(const std::string& inCondition, int inTicks = 300)
{
	return "$w:=0\nWhile (boolean_not(" + inCondition + ")&($w<" + std::to_string(inTicks) + "))\nprocess_delay(process_current;1)\n$w:=$w+1\nEnd while\n";
}

// Each parameter's type code and value (objects and collections as JSON), after their count.
const char kKinds[] =
	"$n:=method_parameter_count\n"
	"$t:=value_to_text($n)\n"
	"If ($n>=1)\n$t:=$t+\" \"+Describe($1)\nEnd if\n"
	"If ($n>=2)\n$t:=$t+\" \"+Describe($2)\nEnd if\n"
	"If ($n>=3)\n$t:=$t+\" \"+Describe($3)\nEnd if\n"
	"If ($n>=4)\n$t:=$t+\" \"+Describe($4)\nEnd if\n"
	"If ($n>=5)\n$t:=$t+\" \"+Describe($5)\nEnd if\n"
	"<>said:=<>said+$t+\";\"\n"
	"<>count:=<>count+1\n";

const char kDescribe[] =
	"$k:=value_type_code($1)\n"
	"If (($k=38)|($k=42))\n$0:=value_to_text($k)+\"=\"+json_text_from_value($1)\n"
	"Else\n$0:=value_to_text($k)+\"=\"+value_to_text($1)\nEnd if\n";

// The name of the process that runs the call, with its value.
const char kTag[] =
	"process_properties_get(process_current;$name;$state;$time)\n"
	"<>said:=<>said+$name+\"=\"+value_to_text($1)+\" \"\n"
	"<>count:=<>count+1\n";

// A row's method: each call finds no local $x before it makes one and its $x in the table after
// (the last call's went with its run); the third call ends making variables that sort before
// those it updates, in the interprocess and the process table: the calls after it must find <>t
// and vT again.
const char kSpread[] =
	"$d:=declared_type_code($x)\n$x:=$1\n"
	"If ($1=1)\nvT:=0\nEnd if\n"
	"<>t:=<>t+$x\nvT:=vT+$x\n"
	"<>said:=<>said+value_to_text($d)+value_to_text(declared_type_code($x))+\":\"+value_to_text(<>t)+\"/\"+value_to_text(vT)+\" \"\n"
	"<>sum:=<>sum+1\n"
	"If ($1=3)\n<>a1:=0\n<>a2:=0\n<>a3:=0\n<>a4:=0\n<>a5:=0\n<>a6:=0\n<>a7:=0\n<>a8:=0\n"
	"va1:=0\nva2:=0\nva3:=0\nva4:=0\nva5:=0\nva6:=0\nva7:=0\nva8:=0\nEnd if\n";

// A row's method whose lines leave what its run keeps until it ends: texts the kernels made
// (their buffers kept for the next results), a direct call (the stack it holds) and, at the
// third call, an error the worker's error method handles (the task's error context it reads).
const char kEcho[] =
	"$t:=value_to_text($1)+\":\"+value_to_text($1*$1)\n"
	"Inner\n"
	"If ($1=3)\nassertion_check(1=2;\"stop\")\nEnd if\n"
	"<>said:=<>said+$t+\" \"+value_to_text(declared_type_code($x))+\" \"\n$x:=$1\n"
	"<>sum:=<>sum+1\n";

// A call to worker "p", then a wait until it ran.
std::string ShowCall(const std::string& inParameters, int inCount)
{
	return "worker_call(\"p\";\"Show\"" + inParameters + ")\n" + WaitUntil("<>count>=" + std::to_string(inCount));
}

constexpr const char* kConversionReport = "alert: Error 15 (QzRT)\nThe value cannot be converted.\n";
constexpr const char* kStopReport = "alert: Error -10518 (QzRT)\nError -10518 (QzRT)\n";

struct Case {
	const char* fName;
	const char* fCode;
	const char* fSaid;
	bool fWritable = false; // the case changes the structure
};

class ProcessCommandsTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		fs::path source = fFolder.GetPath() / "src";
		fs::create_directories(source);
		fs::copy(fs::path(QZ_EXAMPLES_DIR) / "shop", source, fs::copy_options::recursive);
		const std::pair<const char*, const char*> methods[] = {
			{ "Wait_for", kWaitFor },
			{ "Turn", kTurn },
			{ "Add", kAdd },
			{ "Twice", "<>sum:=<>sum+(2*$1)\n" },
			{ "Sleeper", kSleeper },
			{ "Ticker", kTicker },
			{ "Holder", kHolder },
			{ "Looper", kLooper },
			{ "Mark", "object_properties_set($1;\"x\";2)\n<>marked:=object_property_get($1;\"x\")\n" },
			{ "Relay", "vKept:=$1\nworker_call(\"r\";\"Mark\";$1)\n" },
			{ "Report", "<>seen:=object_property_get(vKept;\"x\")\n" },
			{ "Show", kShow },
			{ "Plus", "<>sum:=<>sum+$1\n" },
			{ "Catch", "<>err:=Error\n" },
			{ "Burst", kBurst },
			{ "Tally", kTally },
			{ "Next", "If ($1#(<>last+1))\n<>bad:=<>bad+1\nEnd if\n<>last:=$1\n" },
			{ "KillAt", kKillAt },
			{ "FailAt", kFailAt },
			{ "Kinds", kKinds },
			{ "Describe", kDescribe },
			{ "Tag", kTag },
			{ "Killer", "worker_kill($1)\n" },
			{ "Keep", "<>said:=<>said+value_to_text(declared_type_code($x))+\" \"\n$x:=$1\n<>sum:=<>sum+$x\n" },
			{ "Step", "<>sum:=<>sum+$1\n" },
			{ "Grow", "If ($1=0)\nmethod_code_set(\"Grow\";\"<>sum:=<>sum+(1000*$1)\")\nElse\n<>sum:=<>sum+$1\nEnd if\n" },
			{ "Outer", kOuter },
			{ "SetCatch", "error_method_set(\"Count\")\n" },
			{ "Count", "<>err:=<>err+1\n" },
			{ "Risky", "<>said:=<>said+value_to_text(declared_type_code($x))+\" \"\n$x:=$1\nIf ($1=2)\nassertion_check(1=2;\"stop\")\nEnd if\n<>sum:=<>sum+$x\n" },
			{ "Bump", "$1->:=$1->+1\n" },
			{ "Double", "$0:=2*$1\n" },
			{ "Where", "<>said:=<>said+method_path_current+\" \"\nInner\n<>said:=<>said+method_path_current+\";\"\n<>sum:=<>sum+1\n" },
			{ "Inner", "<>said:=<>said+method_path_current+\" \"\n" },
			{ "Lean", "<>sum:=<>sum+1\nQuiet\nInner\n<>said:=<>said+method_path_current+\";\"\n" },
			{ "Quiet", "<>n:=<>n+1\n" },
			{ "Stopper", "<>sum:=<>sum+1\nexecution_abort\n<>sum:=<>sum+100\n" },
			{ "Spin", "For ($i;1;10000000)\n<>n:=<>n+1\nEnd for\n" },
			// Each counts a turn when it sees the other's count move, never waiting: the two
			// get on only while their loops' yield points give the processor away.
			{ "VolleyA", "$seen:=-1\nWhile (<>a<10)\nIf (<>b#$seen)\n$seen:=<>b\n<>a:=<>a+1\nEnd if\nEnd while\n" },
			{ "VolleyB", "$seen:=-1\nWhile (<>b<10)\nIf (<>a#$seen)\n$seen:=<>a\n<>b:=<>b+1\nEnd if\nEnd while\n" },
			{ "Tick", "For ($i;1;$1)\n<>n:=<>n+1\nEnd for\n" },
			{ "Tock", "For ($i;1;$1)\n<>n:=<>n+1\nEnd for\n<>done:=<>done+1\n" },
			{ "Gather", "<>q:=<>q+$1\n" },
			{ "Arity", "<>said:=<>said+value_to_text(method_parameter_count)+value_to_text(declared_type_code($x))+\" \"\n$x:=method_parameter_count\nIf (method_parameter_count>0)\n$x:=$x+$1\nEnd if\n<>sum:=<>sum+$x\n" },
			{ "SetNote", "error_method_set(\"Note\")\n" },
			{ "Note", "<>err:=<>err+1\n<>said:=<>said+value_to_text(Error)+\" \"+method_path_current+\" \"\n" },
			{ "Nap", "$x:=$1\nprocess_delay(process_current;1)\n<>sum:=<>sum+$x\n" },
			{ "Slow", "If (<>changed=1)\n<>bad:=<>bad+1\nEnd if\n<>n:=<>n+1\nprocess_delay(process_current;1)\n" },
			{ "Mix", "<>acc:=<>acc+$1\n<>done:=<>done+1\n" },
			{ "Spread", kSpread },
			{ "Third", kThird },
			{ "Fresh", "If ($1=20)\n<>sum:=<>sum+$x\nEnd if\n$x:=$1\n<>n:=<>n+1\n" },
			{ "OrdA", kOrdA },
			{ "OrdA2", kOrdA2 },
			{ "OrdB", kOrdB },
			{ "FeedB", kFeedB },
			{ "Cat", kCat },
			{ "Echo", kEcho },
			{ "Scribble", kScribble },
			// Empties <>iv and <>it, makes other variables, then gives them new values (a text
			// the longer each call).
			{ "Remake", "variable_clear(<>iv)\nvariable_clear(<>it)\n<>pad1:=$1\n<>pad2:=\"p\"\n<>iv:=$1\n<>it:=<>it2+value_to_text($1)\n<>it2:=<>it\n<>count:=<>count+1\n" },
		};
		for (const auto& [name, text] : methods)
			qztest::WriteFile(source / "methods" / (std::string(name) + ".qzm"), text);
		for (const Case& c : Cases())
			qztest::WriteFile(source / "methods" / (std::string("Case_") + c.fName + ".qzm"), c.fCode);
		for (const Case& c : LeftRunningCases())
			qztest::WriteFile(source / "methods" / (std::string("Case_") + c.fName + ".qzm"), c.fCode);
		for (const Case& c : CallSiteCases())
			qztest::WriteFile(source / "methods" / (std::string("Case_") + c.fName + ".qzm"), c.fCode);
		qztest::CommandResult built = qztest::RunCommand(std::string(QZ_QZAPP_PATH) + " build " + Quote(source.string()) + " " + Quote((fFolder.GetPath() / "out").string()) + " 2>&1");
		ASSERT_EQ(built.fStatus, 0) << built.fOutput;
	}

	// What the method wrote, up to the run's own report.
	std::string Run(const std::string& inMethod, bool inWritable = false, bool inWalk = false)
	{
		fs::path structure = fFolder.GetPath() / "out" / "Shop.qzbase" / "Shop.QzB";
		// Bounded: a run that never ends fails rather than hanging the suite.
		qztest::CommandResult run = qztest::RunCommand("timeout 120 " + std::string(QZ_QZLANG_PATH) + " run " + (inWalk ? "--walk " : "") + (inWritable ? "--writable " : "") + "--structure " + Quote(structure.string()) + " " + inMethod + " 2>&1");
		EXPECT_EQ(run.fStatus, 0) << run.fOutput;
		return run.fOutput.substr(0, run.fOutput.find('$'));
	}

	static std::vector<Case> Cases()
	{
		// A burst's wait ends when its last call ran to its end (<>done, FailAt's last line).
		static const std::string failsMidBatch = "<>first:=0\n<>last:=0\n<>bad:=0\n<>after:=0\n<>moved:=0\n<>done:=0\n"
			"For ($i;1;1000)\nworker_call(\"f\";\"FailAt\";$i)\nEnd for\n" + WaitUntil("<>done=1000", 3000) +
			"event_log_write(1;value_to_text(<>last)+\" \"+value_to_text(<>bad)+\" \"+value_to_text(<>after)+\" \"+value_to_text(<>moved))\n"
			"worker_kill(\"f\")\nWait_for(\"f\")\n";
		// A worker's failing call is reported where it failed (the error dialog's report
		// without a screen) before its process ends.
		static const std::string mixSaid = std::string(kConversionReport) + "task: m1\nmethod: Mix, line 1\n\n-2147483639 -2147483635.25 11\n";
		static const std::string aritySaid = std::string(kConversionReport) + "task: a\nmethod: Arity, line 4\n\n25 05 15 35 15 15 25 157\n";
		static const std::string failAtSaid = std::string(kStopReport) + "task: f\nparameters: assertion=\"stop\"\nmethod: FailAt, line 10\n\n1000 0 999 700\n";
		static const std::string thirdSaid = std::string(kStopReport) + "task: t\nparameters: assertion=\"stop\"\nmethod: Third, line 7\n\n1True 2True 34False 5False 6False \n";
		static const std::string freshSaid = std::string(kConversionReport) + "task: h\nmethod: Fresh, line 2\n\n0 39\n";
		static const std::string rowsPastTheirBound = "<>last:=0\n<>sum:=0\n<>len:=0\n<>bad:=0\nFor ($i;1;200)\nworker_call(\"c\";\"Cat\";$i;\"t\"+value_to_text($i))\nEnd for\n" +
			WaitUntil("<>last=200", 3000) +
			"event_log_write(1;value_to_text(<>sum)+\" \"+value_to_text(<>len)+\" \"+value_to_text(<>bad))\nworker_kill(\"c\")\nWait_for(\"c\")\n";
		// Plus adds 1 after each Lean: the sum is 6 once the third Lean ran to its end.
		static const std::string leanCallerStack = "$kept:=0\n<>sum:=0\n<>n:=0\n<>said:=\"\"\nFor ($i;1;3)\nworker_call(\"l\";\"Lean\")\nworker_call(\"l\";\"Plus\";1)\nEnd for\n" +
			WaitUntil("<>sum=6") +
			"event_log_write(1;<>said+value_to_text(<>n)+\" \"+method_path_current)\nworker_kill(\"l\")\nWait_for(\"l\")\n";
		return {
			// Three processes hold "s" one after the other; a try without waiting is refused.
			{ "Semaphore",
				"$a:=process_start(\"Turn\";0;\"t1\";\"1\")\n$b:=process_start(\"Turn\";0;\"t2\";\"2\")\n$c:=process_start(\"Turn\";0;\"t3\";\"3\")\n"
				"process_delay(process_current;1)\n"
				"event_log_write(1;\"main try \"+value_to_text(semaphore_take(\"s\")))\n"
				"Wait_for(\"t1\")\nWait_for(\"t2\")\nWait_for(\"t3\")\n"
				"event_log_write(1;\"free \"+value_to_text(semaphore_is_set(\"s\")))\n"
				"event_log_write(1;\"main takes \"+value_to_text(semaphore_take(\"s\")))\n",
				"enter 1\nmain try True\nbusy True\nleave 1\nenter 2\nbusy True\nleave 2\nenter 3\nbusy True\nleave 3\nfree False\nmain takes False\n" },
			// A wait of 2^31 - 1 ticks is a long wait, not an overflow that gives up at once.
			{ "HugeWait",
				"$a:=process_start(\"Turn\";0;\"t1\";\"1\")\nprocess_delay(process_current;1)\n"
				"event_log_write(1;\"main \"+value_to_text(semaphore_take(\"s\";2147483647)))\n"
				"Wait_for(\"t1\")\n",
				"enter 1\nbusy True\nleave 1\nmain False\n" },
			// Two processes busy in loops that never wait take turns, ten each, while this one
			// waits for them.
			{ "BusyProcessesTakeTurns",
				"<>a:=0\n<>b:=0\n$p:=process_start(\"VolleyA\";0;\"va\")\n$q:=process_start(\"VolleyB\";0;\"vb\")\n"
				"Wait_for(\"va\")\nWait_for(\"vb\")\n"
				"event_log_write(1;value_to_text(<>a)+\" \"+value_to_text(<>b))\n",
				"10 10\n" },
			// With "*" the running process of the name answers and nothing starts.
			{ "Unique",
				"$a:=process_start(\"Sleeper\";0;\"Sleepy\")\n$count:=user_process_count\n"
				"$b:=process_start(\"Sleeper\";0;\"Sleepy\";*)\n"
				"event_log_write(1;value_to_text($a=$b)+\" \"+value_to_text(user_process_count-$count))\n"
				"$c:=process_start(\"Sleeper\";0;\"Sleepy\")\n"
				"event_log_write(1;value_to_text($c=$a)+\" \"+value_to_text(user_process_count-$count))\n"
				"event_log_write(1;value_to_text(process_find_by_name(\"Sleep@\")=$a))\n"
				"Wait_for(\"Sleepy\")\n",
				"True 0\nFalse 1\nTrue\n" },
			// A thousand calls to a worker made by its first call; the killed worker's process ends.
			{ "Worker",
				"<>sum:=0\nFor ($i;1;1000)\nworker_call(\"w\";\"Add\";$i)\nEnd for\n"
				"$p:=process_find_by_name(\"w\")\n"
				"While (<>sum<500500)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>sum)+\" \"+value_to_text(process_state_get($p)>=0))\n"
				"worker_kill(\"w\")\nWait_for(\"w\")\n"
				"event_log_write(1;value_to_text(process_state_get($p)))\n"
				"process_properties_get($p;$name;$state;$time)\n"
				"event_log_write(1;$name+\" \"+value_to_text($state)+\" \"+value_to_text($time))\n"
				"process_properties_get(process_slot_count+1;$name;$state;$time;$flags;$id)\n"
				"event_log_write(1;\"[\"+$name+\"] \"+value_to_text($state)+\" \"+value_to_text($flags)+\" \"+value_to_text($id))\n",
				"500500 True\n-1\nw -1 0\n[] -100 0 0\n" },
			// Calls naming two methods in turn run each; a changed method runs as changed.
			{ "WorkerMethods",
				"<>sum:=0\nworker_call(\"m\";\"Add\";1)\nworker_call(\"m\";\"Twice\";10)\nworker_call(\"m\";\"Add\";100)\n"
				"While (<>sum<121)\nprocess_delay(process_current;1)\nEnd while\n"
				"$said:=value_to_text(<>sum)\n"
				"method_code_set(\"Add\";\"<>sum:=<>sum+(1000*$1)\")\n"
				"worker_call(\"m\";\"Add\";1)\n"
				"While (<>sum<1121)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;$said+\" \"+value_to_text(<>sum))\n"
				"worker_kill(\"m\")\nWait_for(\"m\")\n",
				"121 1121\n", true },
			// Calls of a method with a local and of one without, in turn in one worker: each run of
			// the first starts with no local (type 5), whatever the run before it left; the
			// caller's local of the same name is its own.
			{ "WorkerLocals", WorkerLocals().c_str(), "5 5 5 5 111111 5\n" },
			// A worker of another process gets its own copy of an object: the caller's stays as it was.
			{ "WorkerCopies",
				"<>marked:=0\n$o:=object_create(\"x\";1)\nworker_call(\"c\";\"Mark\";$o)\n"
				"While (<>marked=0)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>marked)+\" \"+value_to_text(object_property_get($o;\"x\")))\n"
				"worker_kill(\"c\")\nWait_for(\"c\")\n",
				"2 1\n" },
			// A worker's call to itself shares its objects: the call it posts marks the object it kept.
			{ "WorkerOwnCall",
				"<>marked:=0\n<>seen:=0\n$o:=object_create(\"x\";1)\nworker_call(\"r\";\"Relay\";$o)\n"
				"While (<>marked=0)\nprocess_delay(process_current;1)\nEnd while\n"
				"worker_call(\"r\";\"Report\")\n"
				"While (<>seen=0)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>seen)+\" \"+value_to_text(object_property_get($o;\"x\")))\n"
				"worker_kill(\"r\")\nWait_for(\"r\")\n",
				"2 1\n" },
			// A worker killed and made again under its name runs the calls that follow, whether
			// its old process had ended or not.
			{ "WorkerRemade", WorkerRemade().c_str(), "133\n" },
			// Bursts from three processes at once to one worker: every call runs once with the
			// values its process sent, none with a value left by the call its message carried before.
			{ "WorkerBursts",
				"<>sum:=0\n<>calls:=0\n<>bad:=0\n<>done:=0\n"
				"$a:=process_start(\"Burst\";0;\"b1\";1)\n$b:=process_start(\"Burst\";0;\"b2\";2)\n$c:=process_start(\"Burst\";0;\"b3\";3)\n"
				"While ((<>done<3)|(<>calls<9000))\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>sum)+\" \"+value_to_text(<>calls)+\" \"+value_to_text(<>bad))\n"
				"worker_kill(\"b\")\nWait_for(\"b\")\n",
				"18000 9000 0\n" },
			// A long burst to a worker is served while it is posted, in order: by the 2,000th
			// call the worker has run most of the calls before it.
			{ "WorkerServedDuringBurst",
				"<>last:=0\n<>bad:=0\n$seen:=0\nFor ($i;1;3000)\nworker_call(\"g\";\"Next\";$i)\n"
				"If ($i=2000)\n$seen:=<>last\nEnd if\nEnd for\n"
				"While (<>last<3000)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text($seen>=1000)+\" \"+value_to_text(<>last)+\" \"+value_to_text(<>bad))\n"
				"worker_kill(\"g\")\nWait_for(\"g\")\n",
				"True 3000 0\n" },
			// A call that kills its worker in the middle of a batch: the calls queued after it
			// never run there; those posted after the kill run in the successor.
			{ "WorkerKilledMidBatch", WorkerKilledMidBatch().c_str(), "500 0 1\n" },
			// Calls naming five workers and methods in turn, one pair more than a process
			// remembers, each many times: every call reaches its worker and runs its method.
			{ "WorkerCallsInTurn",
				"<>sum:=0\nFor ($i;1;200)\nworker_call(\"t1\";\"Plus\";$i)\nworker_call(\"t1\";\"Twice\";$i)\nworker_call(\"t2\";\"Plus\";$i)\n"
				"worker_call(\"t2\";\"Twice\";$i)\nworker_call(\"t3\";\"Twice\";$i)\nEnd for\n"
				"While (<>sum<160800)\nprocess_delay(process_current;1)\nEnd while\n"
				"$t1:=process_find_by_name(\"t1\")\n$t2:=process_find_by_name(\"t2\")\n$t3:=process_find_by_name(\"t3\")\n"
				"event_log_write(1;value_to_text(<>sum)+\" \"+value_to_text(($t1#$t2)&($t2#$t3)&($t1#$t3)&($t1*$t2*$t3#0)))\n"
				"worker_kill(\"t1\")\nworker_kill(\"t2\")\nworker_kill(\"t3\")\nWait_for(\"t1\")\nWait_for(\"t2\")\nWait_for(\"t3\")\n",
				"160800 True\n" },
			// A worker killed while a call of only computing lines runs: that call ends, the call
			// queued after it never runs, and a call after the kill runs in a new worker.
			{ "WorkerKilledDuringLeanRun",
				"$kept:=0\n<>n:=0\n<>sum:=0\nworker_call(\"z\";\"Spin\")\nworker_call(\"z\";\"Plus\";1000)\n"
				"While (<>n<1000)\nprocess_delay(process_current;1)\nEnd while\nworker_kill(\"z\")\nWait_for(\"z\")\n"
				"worker_call(\"z\";\"Plus\";1)\nWhile (<>sum=0)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>n)+\" \"+value_to_text(<>sum))\nworker_kill(\"z\")\nWait_for(\"z\")\n",
				"10000000 1\n" },
			// Rows of calls of a method that only computes, one call of the row long enough to
			// yield: a kill while it runs ends the row after it, and a method changed while it
			// runs is the one the row's later calls run. That call lasts many ticks, so that the
			// waiting process, delayed a tick at a time, looks in while it runs.
			{ "WorkerRowKilledInLeanCall",
				"<>n:=0\nFor ($i;1;5)\nworker_call(\"k\";\"Tick\";1)\nEnd for\nworker_call(\"k\";\"Tick\";30000000)\n"
				"For ($i;1;5)\nworker_call(\"k\";\"Tick\";1)\nEnd for\n"
				"While (<>n<1000)\nprocess_delay(process_current;1)\nEnd while\nworker_kill(\"k\")\nWait_for(\"k\")\n"
				"event_log_write(1;value_to_text(<>n))\n",
				"30000005\n" },
			{ "WorkerRowChangedInLeanCall",
				"<>n:=0\n<>done:=0\nFor ($i;1;5)\nworker_call(\"e\";\"Tock\";1)\nEnd for\nworker_call(\"e\";\"Tock\";30000000)\n"
				"For ($i;1;5)\nworker_call(\"e\";\"Tock\";1)\nEnd for\n"
				"While (<>n<1000)\nprocess_delay(process_current;1)\nEnd while\n"
				"method_code_set(\"Tock\";\"<>done:=<>done+1\")\n"
				"While (<>done<11)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>n))\nworker_kill(\"e\")\nWait_for(\"e\")\n",
				"30000005\n", true },
			// A call that aborts its own run mid-batch: the rest of that call is skipped, the calls
			// after it run, in the same process, and so does a later call.
			{ "WorkerAbortInBatch",
				"$kept:=0\n<>sum:=0\nworker_call(\"a\";\"Plus\";1000)\nworker_call(\"a\";\"Stopper\")\nworker_call(\"a\";\"Plus\";10)\nworker_call(\"a\";\"Plus\";10)\n"
				"While (<>sum<1021)\nprocess_delay(process_current;1)\nEnd while\n$said:=value_to_text(<>sum)\n$p:=process_find_by_name(\"a\")\n"
				"worker_call(\"a\";\"Plus\";5)\nWhile (<>sum<1026)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;$said+\" \"+value_to_text(<>sum)+\" \"+value_to_text(($p#0)&($p=process_find_by_name(\"a\"))))\nworker_kill(\"a\")\nWait_for(\"a\")\n",
				"1021 1026 True\n" },
			// A worker's method that computes, calls a method that computes too, then one that
			// reads the stack: the callee sees itself, and its caller itself once it returned.
			{ "WorkerLeanCallerStack", leanCallerStack.c_str(),
				"Inner Lean;Inner Lean;Inner Lean;3 Case_WorkerLeanCallerStack\n" },
			// An error raised by a line that only computes, mid-batch: the worker's error method
			// runs once, in its own place on the stack, and the calls after it run.
			{ "WorkerLeanRunError",
				"$kept:=0\n<>q:=0\n<>err:=0\n<>said:=\"\"\nworker_call(\"x\";\"SetNote\")\nworker_call(\"x\";\"Gather\";2)\nworker_call(\"x\";\"Gather\";\"x\")\n"
				"worker_call(\"x\";\"Gather\";5)\nWhile (<>q<7)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+value_to_text(<>q)+\" \"+value_to_text(<>err)+\" \"+method_path_current)\nworker_kill(\"x\")\nWait_for(\"x\")\n",
				"15 Note 7 1 Case_WorkerLeanRunError\n" },
			// Runs of one method in a row share their set-up: each still starts with no local,
			// sees its own parameter, and a call of another method between them breaks the row.
			{ "WorkerRowOfOneMethod",
				"<>sum:=0\n<>said:=\"\"\nFor ($i;1;4)\nworker_call(\"q\";\"Keep\";$i)\nEnd for\nworker_call(\"q\";\"Twice\";5)\n"
				"worker_call(\"q\";\"Keep\";6)\nworker_call(\"q\";\"Keep\";7)\n"
				"While (<>sum<33)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+value_to_text(<>sum))\nworker_kill(\"q\")\nWait_for(\"q\")\n",
				"5 5 5 5 5 5 33\n" },
			// Two workers' rows add their parameters to one interprocess variable: longs that
			// keep it a long, a text that fails in the middle of one row (its process ends, the
			// calls after it run in the next), then reals that make it a real, then longs again.
			{ "WorkerRowsShareAVariable",
				"<>acc:=0x7FFFFFFA\n<>done:=0\nFor ($i;1;3)\nworker_call(\"m1\";\"Mix\";0x2)\nworker_call(\"m2\";\"Mix\";0x3)\nEnd for\n"
				"While (<>done<6)\nprocess_delay(process_current;1)\nEnd while\n$long:=value_to_text(<>acc)\n"
				"worker_call(\"m1\";\"Mix\";0x1)\nworker_call(\"m1\";\"Mix\";\"x\")\nworker_call(\"m1\";\"Mix\";0.5)\nworker_call(\"m2\";\"Mix\";0.25)\n"
				"worker_call(\"m1\";\"Mix\";0x1)\nworker_call(\"m2\";\"Mix\";0x1)\n"
				"While (<>done<11)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;$long+\" \"+value_to_text(<>acc)+\" \"+value_to_text(<>done))\n"
				"worker_kill(\"m1\")\nworker_kill(\"m2\")\nWait_for(\"m1\")\nWait_for(\"m2\")\n",
				mixSaid.c_str() },
			// Each call of a row makes a local, and one in the middle makes variables in the
			// tables the row's calls update: every call sees its own local in its table, and the
			// calls after it update the same variables.
			{ "WorkerRowMakesVariables",
				"<>t:=0\n<>sum:=0\n<>said:=\"\"\nFor ($i;1;5)\nworker_call(\"s\";\"Spread\";$i)\nEnd for\n"
				"While (<>sum<5)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+value_to_text(<>t)+\" \"+value_to_text(<>a1))\nworker_kill(\"s\")\nWait_for(\"s\")\n",
				"51:1/1 51:3/3 51:6/6 51:10/10 51:15/15 15 0\n" },
			// A row of calls of one method with 2, 0, 1, 3, 1, 1 and 2 parameters, the fifth failing
			// (its process ends; the rest run in the next): each sees its own count and values and
			// starts with no local (type 5).
			{ "WorkerRowParameterCounts",
				"$calls:=7\n<>sum:=0\n<>said:=\"\"\nworker_call(\"a\";\"Arity\";10;20)\nworker_call(\"a\";\"Arity\")\nworker_call(\"a\";\"Arity\";7)\n"
				"worker_call(\"a\";\"Arity\";30;40;50)\nworker_call(\"a\";\"Arity\";\"x\")\nworker_call(\"a\";\"Arity\";100)\nworker_call(\"a\";\"Arity\";1;2)\n"
				"While (<>sum<157)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+value_to_text(<>sum))\nworker_kill(\"a\")\nWait_for(\"a\")\n",
				aritySaid.c_str() },
			// A row whose every call leaves texts, a held stack and (the third) a handled error for
			// its run's end: each next call of the row starts clear of them and runs in full.
			{ "WorkerRowLeavesNothing",
				"<>sum:=0\n<>err:=0\n<>said:=\"\"\nworker_call(\"h\";\"SetCatch\")\nFor ($i;1;5)\nworker_call(\"h\";\"Echo\";$i)\nEnd for\n"
				"While (<>sum<5)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+value_to_text(<>err))\nworker_kill(\"h\")\nWait_for(\"h\")\n",
				"Inner 1:1 5 Inner 2:4 5 Inner 3:9 5 Inner 4:16 5 Inner 5:25 5 1\n" },
			// Each call of a row of aborting calls stops only itself; the call after the row runs.
			{ "WorkerRowOfAborts",
				"<>sum:=0\nFor ($i;1;3)\nworker_call(\"v\";\"Stopper\")\nEnd for\nworker_call(\"v\";\"Plus\";10)\n"
				"While (<>sum<13)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>sum))\nworker_kill(\"v\")\nWait_for(\"v\")\n",
				"13\n" },
			// A row of calls of a method that yields mid-run while the caller runs the same
			// method itself: neither run sees the other's locals.
			{ "WorkerRowSharedWithCaller",
				"<>sum:=0\nFor ($i;1;5)\nworker_call(\"y\";\"Nap\";$i)\nEnd for\nFor ($i;1;3)\nNap(100)\nEnd for\n"
				"While (<>sum<315)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>sum))\nworker_kill(\"y\")\nWait_for(\"y\")\n",
				"315\n" },
			// Another process changes the method of a row of calls while the row runs: no call
			// begun after the change runs the old code, and the calls after it run the new.
			{ "WorkerRowCodeChanged",
				"<>n:=0\n<>m:=0\n<>bad:=0\n<>changed:=0\nFor ($i;1;20)\nworker_call(\"c\";\"Slow\")\nEnd for\n"
				"While (<>n<5)\nprocess_delay(process_current;1)\nEnd while\n"
				"method_code_set(\"Slow\";\"<>m:=<>m+1\"+text_from_character_code(13)+\"<>n:=<>n+1\")\n<>changed:=1\n"
				"While (<>n<20)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>bad)+\" \"+value_to_text(<>m>=1)+\" \"+value_to_text(<>n))\nworker_kill(\"c\")\nWait_for(\"c\")\n",
				"0 True 20\n", true },
			// Calls of one method posted at once run as one batch: the call that changes the
			// method's code runs the old code, the call after it the new.
			{ "WorkerCodeChangesInBatch",
				"<>sum:=0\nFor ($i;1;3)\nworker_call(\"n\";\"Grow\";1)\nEnd for\nworker_call(\"n\";\"Grow\";0)\nworker_call(\"n\";\"Grow\";2)\n"
				"While (<>sum<2003)\nprocess_delay(process_current;1)\nEnd while\n"
				"$said:=value_to_text(<>sum)\nevent_log_write(1;$said)\nworker_kill(\"n\")\nWait_for(\"n\")\n",
				"2003\n", true },
			// A batch of calls of a method that uses locals, a pointer to one and a method's $0,
			// between calls of a method with none: each run starts with no local.
			{ "WorkerMethodCalls",
				"<>sum:=0\n<>said:=\"\"\n$x:=9\nFor ($i;1;3)\nworker_call(\"o\";\"Outer\";$i)\nworker_call(\"o\";\"Plus\";0)\nEnd for\n"
				"While (<>sum<3)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+value_to_text($x))\nworker_kill(\"o\")\nWait_for(\"o\")\n",
				"5 4 5 6 5 8 9\n" },
			// What the stack shows during a worker's runs: the method the call names, the method
			// it calls in turn, the named method again once that one returned, from call to call
			// of a batch between calls of another method; the caller's own after the calls.
			{ "WorkerStackPicture",
				"<>sum:=0\n<>said:=\"\"\nFor ($i;1;3)\nworker_call(\"k\";\"Where\")\nworker_call(\"k\";\"Plus\";0)\nEnd for\n"
				"While (<>sum<3)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+method_path_current)\nworker_kill(\"k\")\nWait_for(\"k\")\n",
				"Where Inner Where;Where Inner Where;Where Inner Where;Case_WorkerStackPicture\n" },
			// An error in the middle of a batch with the worker's error method set: the method
			// runs once, the failing call goes on past its line, and each call after it starts
			// with no local.
			{ "WorkerErrorMethodInBatch",
				"<>sum:=0\n<>err:=0\n<>said:=\"\"\nworker_call(\"e\";\"SetCatch\")\nFor ($i;1;3)\nworker_call(\"e\";\"Risky\";$i)\nEnd for\n"
				"While (<>sum<6)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said+value_to_text(<>sum)+\" \"+value_to_text(<>err))\nworker_kill(\"e\")\nWait_for(\"e\")\n",
				"5 5 5 6 1\n" },
			// A call that fails in the middle of a batch ends its process; the calls after it run,
			// in order, in the next.
			{ "WorkerFailsMidBatch", failsMidBatch.c_str(), failAtSaid.c_str() },
			// Calls posted at once to a waiting worker: the third of them fails and ends the
			// worker's process; the calls after it run in order in the next.
			{ "WorkerRowFailsAtItsThird",
				"<>first:=0\n<>n:=0\n<>sum:=0\n<>said:=\"\"\nworker_call(\"t\";\"Plus\";1)\nWhile (<>sum#1)\nprocess_delay(process_current;1)\nEnd while\n"
				"For ($i;1;6)\nworker_call(\"t\";\"Third\";$i)\nEnd for\n"
				"While (<>n<5)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said)\nworker_kill(\"t\")\nWait_for(\"t\")\n",
				thirdSaid.c_str() },
			// Calls of a method that only computes, posted at once to a waiting worker: each starts
			// with no local, so the twentieth, reading the local the others set, fails and ends the
			// process; the calls after it run in the next.
			{ "WorkerRowLocalsFresh",
				"<>n:=0\n<>sum:=0\nworker_call(\"h\";\"Plus\";0)\nWhile (process_find_by_name(\"h\")=0)\nprocess_delay(process_current;1)\nEnd while\n"
				"For ($i;1;40)\nworker_call(\"h\";\"Fresh\";$i)\nEnd for\n"
				"While (<>n<39)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>sum)+\" \"+value_to_text(<>n))\nworker_kill(\"h\")\nWait_for(\"h\")\n",
				freshSaid.c_str() },
			// One caller's calls of two methods and counts, another caller's calls to the same
			// worker between them: each caller's calls run once each, in its order.
			{ "WorkerRowsOfTwoCallers",
				"<>la:=0\n<>lb:=0\n<>n:=0\n<>bad:=0\n<>len:=0\n$b:=process_start(\"FeedB\";0;\"fb\";600)\n"
				"For ($i;1;600)\nIf (($i%7)=0)\nworker_call(\"j\";\"OrdA2\";$i;\"xy\")\nElse\nworker_call(\"j\";\"OrdA\";$i)\nEnd if\n"
				"If (($i%50)=0)\nprocess_delay(process_current;1)\nEnd if\nEnd for\n"
				"While (<>n<1200)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>la)+\" \"+value_to_text(<>lb)+\" \"+value_to_text(<>bad)+\" \"+value_to_text(<>len))\n"
				"worker_kill(\"j\")\nWait_for(\"j\")\nWait_for(\"fb\")\n",
				"600 600 0 170\n" },
			// Calls of one method with values of changing kinds and texts short and long, posted
			// at once to a waiting worker: each arrives as it was sent.
			{ "WorkerRowChangingKinds",
				"<>count:=0\n<>said:=\"\"\nworker_call(\"k\";\"Kinds\")\nWhile (<>count#1)\nprocess_delay(process_current;1)\nEnd while\n"
				"$o:=object_create(\"a\";1)\n$long:=\"a text longer than any the cell holds in itself, by far\"\n"
				"worker_call(\"k\";\"Kinds\";7)\nworker_call(\"k\";\"Kinds\";\"w\")\nworker_call(\"k\";\"Kinds\";2.5)\nworker_call(\"k\";\"Kinds\";boolean_true)\nworker_call(\"k\";\"Kinds\";!2024-01-02!)\n"
				"worker_call(\"k\";\"Kinds\";$o)\nworker_call(\"k\";\"Kinds\";$long)\nworker_call(\"k\";\"Kinds\";\"w\"+\"z\")\nworker_call(\"k\";\"Kinds\";8)\n"
				"object_properties_set($o;\"a\";2)\n"
				"While (<>count<10)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said)\nworker_kill(\"k\")\nWait_for(\"k\")\n",
				"0;1 1=7;1 2=w;1 1=2.5;1 6=True;1 4=1/2/24;1 38={\"a\":1};1 2=a text longer than any the cell holds in itself, by far;1 2=wz;1 1=8;\n" },
			// More calls with a number and a text than a row holds, posted at once: every call
			// runs once, in order, with its own values.
			{ "WorkerRowsPastTheirBound", rowsPastTheirBound.c_str(), "20100 692 0\n" },
			// Calls posted at once to a waiting worker whose method writes texts into its result
			// and parameters: each call sees only its own values, and the texts go with their calls.
			{ "WorkerRowWritesItsCells",
				"<>sum:=0\n<>n:=0\n<>said:=\"\"\nworker_call(\"sc\";\"Plus\";1)\nWhile (<>sum#1)\nprocess_delay(process_current;1)\nEnd while\n"
				"$long:=\"a text longer than any the cell holds in itself, by far\"\n"
				"For ($i;1;5)\nworker_call(\"sc\";\"Scribble\";$i;text_substring($long;1;10*$i))\nEnd for\n"
				"While (<>n<5)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;<>said)\nworker_kill(\"sc\")\nWait_for(\"sc\")\n",
				"1/10 2/20 3/30 4/40 5/50 \n" },
			// Values the call evaluated move into the message; variables are read, and the
			// caller's keep their values whichever way they were passed.
			{ "WorkerTakesTemporaries", WorkerTakesTemporaries().c_str(), "3 kept ab kept!;2 42 kept;3 kept x 1; kept 1 2\n" },
			// Calls of 0 to 5 values of each kind (constants of the line, variables, evaluated
			// values): each arrives as it was sent, a constant as often as its line is run; the
			// caller's object and collection stay its own.
			{ "WorkerParameterKinds", WorkerParameterKinds().c_str(),
				"0;1 1=7;2 2=w 1=2.5;3 2=text 1=7 6=True;4 4=1/2/24 11=12:30:05 6=False 2=xtext;"
				"5 38={\"a\":1} 42=[1,\"two\"] 4=1/2/24 11=12:30:05 1=2.5;2 2=same 1=7;2 2=same 1=7;2 2=same 1=7; 1 two\n" },
			// Workers named by texts built as the method runs, and by constants naming the same
			// workers: each call reaches the worker its name names.
			{ "WorkerNamesAtRunTime", WorkerNamesAtRunTime().c_str(), "n1=1 n2=2 n3=3 n3=10 n2=20 n1=30 n2=100 n2=200 \n" },
			// A worker killed by another process between two calls of this one: the second call
			// makes a new worker of the name (a process of another unique ID) rather than posting
			// to the dead one.
			{ "WorkerRemadeElsewhere", WorkerRemadeElsewhere().c_str(), "11 True True\n" },
			// Calls that reuse the messages of earlier ones see only their own values.
			{ "WorkerReuse", WorkerReuse().c_str(), "2 a two;3 b x y;0;1 c;2 d four;1 e;\n" },
			// A call whose values cannot be copied for the worker (objects nested past the depth
			// a copy takes) is not posted: the caller gets the memory error, the worker never runs it.
			{ "WorkerUncopiable",
				"<>marked:=0\n<>err:=0\n$o:=object_create(\"x\";1)\nFor ($i;1;300)\n$o:=object_create(\"in\";$o)\nEnd for\n"
				"error_method_set(\"Catch\")\nworker_call(\"u\";\"Mark\";$o)\nerror_method_set(\"\")\n"
				"worker_call(\"u\";\"Mark\";object_create(\"x\";1))\n"
				"While (<>marked=0)\nprocess_delay(process_current;1)\nEnd while\n"
				"event_log_write(1;value_to_text(<>err)+\" \"+value_to_text(<>marked))\n"
				"worker_kill(\"u\")\nWait_for(\"u\")\n",
				"-108 2\n" },
			// The delay of one process lets another log meanwhile; a negative, zero or NaN delay
			// does not wait.
			{ "Delay",
				"$t:=process_start(\"Ticker\";0;\"ticker\")\n"
				"process_delay(process_current;120)\n"
				"event_log_write(1;\"awake\")\n"
				"process_delay(process_current;-5)\nprocess_delay(process_current;0)\nprocess_delay(process_current;math_square_root(-1))\n"
				"event_log_write(1;\"still\")\n",
				"tick\ntick\ntick\ntick\ntick\nawake\nstill\n" },
			// Another process's variable is written, read back, and seen by that process.
			{ "Variables",
				"$p:=process_start(\"Holder\";0;\"holder\")\nprocess_delay(process_current;1)\n"
				"process_variables_set($p;vValue;42)\n"
				"process_variables_get($p;vValue;$got)\n"
				"event_log_write(1;\"got \"+value_to_text($got))\n"
				"Wait_for(\"holder\")\n",
				"got 42\nholder has 42\n" },
			// The calling process's own variables, local ones included.
			{ "OwnVariables",
				"vOwn:=7\n$local:=\"x\"\n"
				"process_variables_get(process_current;vOwn;$got;$local;$text)\n"
				"process_variables_set(process_current;vSet;12)\n"
				"event_log_write(1;value_to_text($got)+\" \"+$text+\" \"+value_to_text(vSet))\n",
				"7 x 12\n" },
			// The list is an object of process entries; option 2 gives null.
			{ "List",
				"$p:=process_start(\"Sleeper\";0;\"listed\")\n"
				"$o:=process_list_get\n"
				"event_log_write(1;json_text_from_value($o))\n"
				"$n:=process_list_get(2)\nevent_log_write(1;value_to_text(object_is_defined($n)))\n"
				"Wait_for(\"listed\")\n",
				"" },
		};
	}

	static const std::string& WorkerRemade()
	{
		// The first call to a worker is remembered for the second: after a kill the next
		// call looks again.
		static const std::string code = "<>sum:=0\nworker_call(\"k\";\"Plus\";1)\nworker_call(\"k\";\"Plus\";2)\n" + WaitUntil("<>sum=3") +
			"worker_kill(\"k\")\nWait_for(\"k\")\n"
			"worker_call(\"k\";\"Plus\";10)\nworker_call(\"k\";\"Plus\";20)\n" + WaitUntil("<>sum=33") +
			"worker_kill(\"k\")\nworker_call(\"k\";\"Plus\";100)\n" + WaitUntil("<>sum=133") +
			"event_log_write(1;value_to_text(<>sum))\nworker_kill(\"k\")\nWait_for(\"k\")\n";
		return code;
	}

	static const std::string& WorkerKilledMidBatch()
	{
		// The -1 is posted once the first process ended: posted before the 500th call's kill,
		// it would go with the calls queued there.
		static const std::string code = "<>first:=0\n<>inFirst:=0\n<>bad:=0\n<>lastOther:=0\n<>done:=0\n"
										"For ($i;1;1000)\nworker_call(\"x\";\"KillAt\";$i)\nEnd for\n" +
			WaitUntil("<>inFirst>=500") + WaitUntil("process_find_by_name(\"x\")=0") + "worker_call(\"x\";\"KillAt\";-1)\n" + WaitUntil("<>done=1") +
			"event_log_write(1;value_to_text(<>inFirst)+\" \"+value_to_text(<>bad)+\" \"+value_to_text(<>done))\n"
			"worker_kill(\"x\")\nWait_for(\"x\")\n";
		return code;
	}

	static const std::string& WorkerTakesTemporaries()
	{
		static const std::string code = "<>said:=\"\"\n<>count:=0\n<>marked:=0\n$t:=\"kept\"\n$o:=object_create(\"x\";1)\n" +
			ShowCall(";$t;\"a\"+\"b\";$t+\"!\"", 1) + ShowCall(";value_to_text(40+2);$t", 2) +
			ShowCall(";$t;\"x\";value_to_text(object_property_get($o;\"x\"))", 3) +
			"worker_call(\"p\";\"Mark\";$o)\n" + WaitUntil("<>marked=2") +
			"event_log_write(1;<>said+\" \"+$t+\" \"+value_to_text(object_property_get($o;\"x\"))+\" \"+value_to_text(<>marked))\n"
			"worker_kill(\"p\")\nWait_for(\"p\")\n";
		return code;
	}

	static const std::string& WorkerLocals()
	{
		static const std::string code = "<>sum:=0\n<>said:=\"\"\n$x:=5\n"
										"worker_call(\"l\";\"Keep\";1)\nworker_call(\"l\";\"Plus\";10)\nworker_call(\"l\";\"Keep\";100)\n"
										"worker_call(\"l\";\"Keep\";1000)\nworker_call(\"l\";\"Plus\";10000)\n" +
			WaitUntil("<>sum>=11111") + "worker_call(\"l\";\"Keep\";100000)\n" + WaitUntil("<>sum>=111111") +
			"event_log_write(1;<>said+value_to_text(<>sum)+\" \"+value_to_text($x))\n"
			"worker_kill(\"l\")\nWait_for(\"l\")\n";
		return code;
	}

	static const std::string& WorkerParameterKinds()
	{
		auto kinds = [](const std::string& inParameters, int inCount) {
			return "worker_call(\"v\";\"Kinds\"" + inParameters + ")\n" + WaitUntil("<>count>=" + std::to_string(inCount));
		};
		static const std::string code = "<>said:=\"\"\n<>count:=0\n$o:=object_create(\"a\";1)\n$c:=collection_create(1;\"two\")\n"
										"$l:=7\n$r:=2.5\n$s:=\"text\"\n$d:=!2024-01-02!\n$h:=?12:30:05?\n$b:=boolean_true\n" +
			kinds("", 1) + kinds(";7", 2) + kinds(";\"w\";2.5", 3) + kinds(";$s;$l;$b", 4) + kinds(";!2024-01-02!;?12:30:05?;boolean_false;\"x\"+$s", 5) +
			kinds(";$o;$c;$d;$h;$r", 6) + "For ($k;1;3)\nworker_call(\"v\";\"Kinds\";\"same\";7)\n" + WaitUntil("<>count>=(6+$k)") + "End for\n" +
			"event_log_write(1;<>said+\" \"+value_to_text(object_property_get($o;\"a\"))+\" \"+$c[1])\n"
			"worker_kill(\"v\")\nWait_for(\"v\")\n";
		return code;
	}

	static const std::string& WorkerNamesAtRunTime()
	{
		static const std::string code = "<>said:=\"\"\n<>count:=0\n"
										"For ($k;1;3)\nworker_call(\"n\"+value_to_text($k);\"Tag\";$k)\n" +
			WaitUntil("<>count>=$k") + "End for\n" + "For ($k;1;3)\n$name:=\"n\"+value_to_text(4-$k)\nworker_call($name;\"Tag\";10*$k)\n" +
			WaitUntil("<>count>=(3+$k)") + "End for\n" + "worker_call(\"n2\";\"Tag\";100)\n" + WaitUntil("<>count>=7") +
			"worker_call(\"n\"+\"2\";\"Ta\"+\"g\";200)\n" + WaitUntil("<>count>=8") +
			"event_log_write(1;<>said)\n"
			"worker_kill(\"n1\")\nworker_kill(\"n2\")\nworker_kill(\"n3\")\nWait_for(\"n1\")\nWait_for(\"n2\")\nWait_for(\"n3\")\n";
		return code;
	}

	static const std::string& WorkerRemadeElsewhere()
	{
		static const std::string code = "<>sum:=0\nworker_call(\"k2\";\"Plus\";1)\n" + WaitUntil("<>sum=1") +
			"process_properties_get(process_find_by_name(\"k2\");$name;$state;$time;$flags;$id1)\n$q:=process_start(\"Killer\";0;\"killer\";\"k2\")\nWait_for(\"killer\")\nWait_for(\"k2\")\n"
			"worker_call(\"k2\";\"Plus\";10)\n" +
			WaitUntil("<>sum=11") +
			"process_properties_get(process_find_by_name(\"k2\");$name;$state;$time;$flags;$id2)\n"
			"event_log_write(1;value_to_text(<>sum)+\" \"+value_to_text($id1#$id2)+\" \"+value_to_text($id2#0))\n"
			"worker_kill(\"k2\")\nWait_for(\"k2\")\n";
		return code;
	}

	static const std::string& WorkerReuse()
	{
		static const std::string code = "<>said:=\"\"\n<>count:=0\n" + ShowCall(";\"a\";\"two\"", 1) + ShowCall(";\"b\";\"x\";\"y\"", 2) +
			ShowCall("", 3) + ShowCall(";\"c\"", 4) + ShowCall(";\"d\";\"four\"", 5) + ShowCall(";\"e\"", 6) +
			"event_log_write(1;<>said)\nworker_kill(\"p\")\nWait_for(\"p\")\n";
		return code;
	}

	// One call site in a loop (twice a round: the second call finds what the first did), called
	// again after what it found changed: its worker killed, by
	// the caller or by another process, its process not waited for (the next call goes to the
	// worker made after it), its worker's name or its method's name in a variable that
	// changes, its parameter a text variable.
	static std::vector<Case> CallSiteCases()
	{
		static const std::string remade = "<>sum:=0\n$last:=0\n$new:=0\nFor ($k;1;3)\nFor ($j;1;2)\nworker_call(\"s\";\"Plus\";$k)\nEnd for\n" + WaitUntil("<>sum=($k*($k+1))") +
			"process_properties_get(process_find_by_name(\"s\");$name;$state;$time;$flags;$id)\nIf (($id#0)&($id#$last))\n$new:=$new+1\nEnd if\n$last:=$id\nIf ($k=2)\n$q:=process_start(\"Killer\";0;\"killer\";\"s\")\nWait_for(\"killer\")\nElse\nworker_kill(\"s\")\nEnd if\nEnd for\nWait_for(\"s\")\n"
			"event_log_write(1;value_to_text(<>sum)+\" \"+value_to_text($new))\n";
		static const std::string renamed = "<>said:=\"\"\n<>count:=0\nFor ($k;1;4)\n$name:=\"n\"+value_to_text(($k%2)+1)\nworker_call($name;\"Tag\";$k)\n" +
			WaitUntil("<>count>=$k") + "End for\nevent_log_write(1;<>said)\nworker_kill(\"n1\")\nworker_kill(\"n2\")\nWait_for(\"n1\")\nWait_for(\"n2\")\n";
		static const std::string methods = "<>sum:=0\n$want:=0\n$m:=\"Plus\"\nFor ($k;1;4)\nworker_call(\"t\";$m;$k)\n"
			"If ($m=\"Plus\")\n$want:=$want+$k\n$m:=\"Twice\"\nElse\n$want:=$want+(2*$k)\n$m:=\"Plus\"\nEnd if\n" + WaitUntil("<>sum>=$want") + "End for\n"
			"event_log_write(1;value_to_text(<>sum))\nworker_kill(\"t\")\nWait_for(\"t\")\n";
		static const std::string texts = "<>said:=\"\"\n<>count:=0\n$t:=\"a\"\nFor ($k;1;3)\nworker_call(\"x\";\"Tag\";$t)\n" + WaitUntil("<>count>=$k") +
			"$t:=$t+\"b\"\nEnd for\nevent_log_write(1;<>said+$t)\nworker_kill(\"x\")\nWait_for(\"x\")\n";
		// Calls posted one after the other, each joining the row of the one before, their text
		// a variable extended after each (alone, then in an expression): each call has the text
		// it was given.
		static const std::string extended = "<>said:=\"\"\n<>count:=0\n$t:=\"a\"\nFor ($k;1;3)\nworker_call(\"x\";\"Tag\";$t)\n$t:=$t+\"b\"\nEnd for\n"
			"For ($k;1;2)\nworker_call(\"x\";\"Tag\";$t+\"!\")\n$t:=$t+\"c\"\nEnd for\n" +
			WaitUntil("<>count>=5") + "event_log_write(1;<>said+$t)\nworker_kill(\"x\")\nWait_for(\"x\")\n";
		// The worker's name in a variable given one of two constants in turn (their texts' own
		// buffers): each call goes to the worker it names.
		static const std::string constants = "<>said:=\"\"\n<>count:=0\nFor ($k;1;4)\nIf ($k%2=1)\n$name:=\"c1\"\nElse\n$name:=\"c2\"\nEnd if\nworker_call($name;\"Tag\";$k)\n" +
			WaitUntil("<>count>=$k") + "End for\nevent_log_write(1;<>said)\nworker_kill(\"c1\")\nworker_kill(\"c2\")\nWait_for(\"c1\")\nWait_for(\"c2\")\n";
		// The method's code changed by the caller between two calls of the site: each call runs
		// the code set before it.
		static const std::string recoded = "method_code_set(\"Step\";\"<>sum:=<>sum+$1\")\n<>sum:=0\n$want:=0\nFor ($k;1;4)\nworker_call(\"g\";\"Step\";$k)\n"
			"If ($k%2=1)\n$want:=$want+$k\n$code:=\"<>sum:=<>sum+(10*$1)\"\nElse\n$want:=$want+(10*$k)\n$code:=\"<>sum:=<>sum+$1\"\nEnd if\n" +
			WaitUntil("<>sum>=$want") + "method_code_set(\"Step\";$code)\nEnd for\n"
			"event_log_write(1;value_to_text(<>sum))\nworker_kill(\"g\")\nWait_for(\"g\")\n";
		// Other commands with effects whose lines call their bodies on the cells: a delay of
		// nothing, a semaphore cleared after it was taken, a log line, at sites whose variables
		// change kind (a real, then the process's number) and value; the last line of a loop.
		static const std::string direct = "$n:=process_current\n$s:=\"held\"\nFor ($k;1;4)\nIf ($k%2=0)\n$m:=\"even \"+value_to_text($k)\n$w:=-1\nElse\n$m:=\"odd\"\n$w:=$n\nEnd if\n"
			"$t:=semaphore_take($s)\nprocess_delay($w;-1)\nevent_log_write(1;value_to_text(semaphore_is_set($s)))\nsemaphore_clear($s)\n"
			"event_log_write(1;value_to_text(semaphore_is_set($s)))\nevent_log_write(1;$m)\nEnd for\nFor ($k;1;3)\nevent_log_write(1;\"turn\")\nEnd for\n"
			"event_log_write(1;\"end \"+value_to_text($k))\n";
		// The site's value a variable of another kind each turn (a number, a text, an object
		// changed right after the call, a date), with a number variable beside it: each call
		// has the values as they were given, the object a copy of its own.
		static const std::string kinds = "<>said:=\"\"\n<>count:=0\n$o:=object_create(\"a\";0)\nFor ($k;1;8)\nIf ($k%4=1)\n$v:=$k\nElse\nIf ($k%4=2)\n$v:=\"t\"+value_to_text($k)\n"
			"Else\nIf ($k%4=3)\n$v:=$o\nElse\n$v:=!2024-01-02!\nEnd if\nEnd if\nEnd if\nworker_call(\"v\";\"Kinds\";$v;$k)\n$o.a:=$k\n" +
			WaitUntil("<>count>=$k") + "End for\nevent_log_write(1;<>said)\nworker_kill(\"v\")\nWait_for(\"v\")\n";
		// Interprocess variables a loop reads, emptied and given new values by another process
		// (other variables made between) while the loop waits on it: each read finds the
		// variable as the other process left it.
		static const std::string remadeShared = "<>iv:=1\n<>it:=\"a\"\n<>it2:=\"\"\n<>count:=0\n$s:=0\n$t:=\"\"\nFor ($k;1;4)\n$s:=$s+<>iv\n$t:=$t+<>it+\",\"\nworker_call(\"r\";\"Remake\";$k*10)\n" +
			WaitUntil("<>count>=$k") + "End for\n$s:=$s+<>iv\n$t:=$t+<>it\nevent_log_write(1;value_to_text($s)+\" \"+$t)\nworker_kill(\"r\")\nWait_for(\"r\")\n";
		return {
			{ "SiteSharedVariablesRemade", remadeShared.c_str(), "101 a,10,1020,102030,10203040\n" },
			{ "SiteValueKinds", kinds.c_str(), "2 1=1 1=1;2 2=t2 1=2;2 38={\"a\":2} 1=3;2 4=1/2/24 1=4;2 1=5 1=5;2 2=t6 1=6;2 38={\"a\":6} 1=7;2 4=1/2/24 1=8;\n" },
			{ "SiteDirectCommands", direct.c_str(), "True\nFalse\nodd\nTrue\nFalse\neven 2\nTrue\nFalse\nodd\nTrue\nFalse\neven 4\nturn\nturn\nturn\nend 4\n" },
			{ "SiteWorkerRemade", remade.c_str(), "12 3\n" },
			{ "SiteWorkerRenamed", renamed.c_str(), "n2=1 n1=2 n2=3 n1=4 \n" },
			{ "SiteMethodRenamed", methods.c_str(), "16\n" },
			{ "SiteTextParameter", texts.c_str(), "x=a x=ab x=abb abbb\n" },
			{ "SiteTextsInARow", extended.c_str(), "x=a x=ab x=abb x=abbb! x=abbbc! abbbcc\n" },
			{ "SiteWorkerNamedByConstants", constants.c_str(), "c1=1 c2=2 c1=3 c2=4 \n" },
			{ "SiteMethodRecoded", recoded.c_str(), "64\n", true },
		};
	}

	// Methods that end with processes still running: the run's end kills them and waits for
	// each before the database goes.
	static std::vector<Case> LeftRunningCases()
	{
		const std::string sum = "<>sum:=0\nFor ($i;1;2000)\nworker_call(\"w\";\"Add\";$i)\nEnd for\n"
								"While (<>sum<2001000)\nprocess_delay(process_current;1)\nEnd while\n"
								"event_log_write(1;value_to_text(<>sum))\n";
		static const std::string killed = sum + "worker_kill(\"w\")\n";
		static const std::string left = sum;
		return {
			// The worker is killed and its process not waited for.
			{ "KilledWorker", killed.c_str(), "2001000\n" },
			// The worker is never killed.
			{ "LeftWorker", left.c_str(), "2001000\n" },
			// A process that never ends by itself.
			{ "LeftProcess", "$p:=process_start(\"Looper\";0;\"looper\")\nprocess_delay(process_current;2)\nevent_log_write(1;value_to_text(process_state_get($p)>=0))\n", "True\n" },
		};
	}

	qztest::TempFolder fFolder{ "qz-processes" };
};

TEST_F(ProcessCommandsTest, MethodsStartAndCoordinateProcesses)
{
	for (const Case& c : Cases()) {
		if (std::string(c.fSaid).empty())
			continue;
		SCOPED_TRACE(c.fName);
		EXPECT_EQ(Run(std::string("Case_") + c.fName, c.fWritable), c.fSaid);
	}
}

TEST_F(ProcessCommandsTest, ProcessesLeftRunningEndWithTheRun)
{
	for (const Case& c : LeftRunningCases()) {
		SCOPED_TRACE(c.fName);
		EXPECT_EQ(Run(std::string("Case_") + c.fName, c.fWritable), c.fSaid);
	}
}

// Compiled (the line calling the command's body on its cells) and walked: the same calls run.
TEST_F(ProcessCommandsTest, OneCallSiteFollowsWhatChangesBetweenItsCalls)
{
	for (const Case& c : CallSiteCases())
		for (bool walk : { false, true }) {
			SCOPED_TRACE(std::string(c.fName) + (walk ? " (walked)" : " (compiled)"));
			EXPECT_EQ(Run(std::string("Case_") + c.fName, c.fWritable, walk), c.fSaid);
		}
}

// python3 reads the list: each entry has the eleven properties in order, the started process
// is listed by its name and number, and every system id is a decimal thread id.
TEST_F(ProcessCommandsTest, TheProcessListIsJSONThatPython3Reads)
{
	std::string said = Run("Case_List");
	size_t end = said.find('\n');
	ASSERT_NE(end, std::string::npos) << said;
	EXPECT_EQ(said.substr(end + 1), "False\n");
	fs::path json = fFolder.GetPath() / "list.json";
	qztest::WriteFile(json, said.substr(0, end));
	const char kCheck[] =
		"import json,sys\n"
		"o=json.load(open(sys.argv[1]))\n"
		"keys=['name','sessionID','number','ID','visible','systemID','type','state','cpuUsage','cpuTime','preemptive']\n"
		"assert list(o.keys())==['processes'], o.keys()\n"
		"for e in o['processes']:\n"
		"  assert list(e.keys())==keys, list(e.keys())\n"
		"  assert e['systemID'].isdigit(), e['systemID']\n"
		"names=[e['name'] for e in o['processes']]\n"
		"assert 'Main' in names and 'listed' in names, names\n"
		"e=[e for e in o['processes'] if e['name']=='listed'][0]\n"
		"assert e['number']>0 and e['ID']>0 and e['visible'] is True and e['preemptive'] is False, e\n"
		"print('ok')\n";
	fs::path script = fFolder.GetPath() / "check.py";
	qztest::WriteFile(script, kCheck);
	qztest::CommandResult checked = qztest::RunCommand("python3 " + Quote(script.string()) + " " + Quote(json.string()) + " 2>&1");
	EXPECT_EQ(checked.fOutput, "ok\n") << said;
}

} // namespace
