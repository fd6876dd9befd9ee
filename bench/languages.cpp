// The interpreter against Python 3 and Lua 5.4 on the same work: each iteration runs the
// three programs one after the other (interleaved, so that the machine's load falls on all
// three alike), then an empty program of each, and reports the CPU time (user + system) of
// each work less its language's start-up, and the ratios qz/python3 and qz/lua5.4 of those.
// Each time is the least of the iterations': what else the machine does only adds to it.
// The Python programs keep their loops inside a function, as Python is written.
// The time shown is qzlang's.

#include "LanguageWork.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using qzbench::QzlangPath;
using qzbench::RunWork;
using qzbench::TimeCommand;
using qzbench::Work;
using qzbench::WorkFile;

// 10 million passes of a loop with an If, a modulo and integer and real additions.
void BM_Loop(benchmark::State& ioState)
{
	static const Work work{ "loop",
		"$n:=0\n$r:=0\nFor ($i;1;10000000)\n  If ($i%3=0)\n    $n:=$n+2\n  Else\n    $r:=$r+1.5\n  End if\nEnd for\n", "",
		"def run():\n    n = 0\n    r = 0.0\n    for i in range(1, 10000001):\n        if i % 3 == 0:\n            n = n + 2\n        else:\n            r = r + 1.5\n    return n, r\nrun()\n",
		"local n, r = 0, 0.0\nfor i = 1, 10000000 do\n  if i % 3 == 0 then\n    n = n + 2\n  else\n    r = r + 1.5\n  end\nend\n" };
	RunWork(ioState, work);
}

// Recursive fib(25) five times: 1.2 million calls.
void BM_Fib(benchmark::State& ioState)
{
	static const Work work{ "fib",
		"$r:=0\nFor ($k;1;5)\n  $r:=fib(25)\nEnd for\n",
		"fib=If ($1<2)\n  $0:=$1\nElse\n  $0:=fib($1-1)+fib($1-2)\nEnd if\n",
		"def fib(n):\n    if n < 2:\n        return n\n    return fib(n - 1) + fib(n - 2)\nfor k in range(5):\n    r = fib(25)\n",
		"local function fib(n)\n  if n < 2 then return n end\n  return fib(n - 1) + fib(n - 2)\nend\nlocal r\nfor k = 1, 5 do r = fib(25) end\n" };
	RunWork(ioState, work);
}

// A text built by appending one character 100,000 times.
void BM_TextBuilding(benchmark::State& ioState)
{
	static const Work work{ "text",
		"$s:=\"\"\nFor ($i;1;100000)\n  $s:=$s+\"x\"\nEnd for\n", "",
		"def run():\n    s = ''\n    for i in range(100000):\n        s = s + 'x'\n    return s\nrun()\n",
		"local s = ''\nfor i = 1, 100000 do s = s .. 'x' end\n" };
	RunWork(ioState, work);
}

// A two-dimensional computation: 1,000 x 1,000 passes of nested loops.
void BM_NestedLoops(benchmark::State& ioState)
{
	static const Work work{ "nested",
		"$t:=0\nFor ($i;1;1000)\n  For ($j;1;1000)\n    $t:=$t+(($i*$j)%7)\n  End for\nEnd for\n", "",
		"def run():\n    t = 0\n    for i in range(1, 1001):\n        for j in range(1, 1001):\n            t = t + ((i * j) % 7)\n    return t\nrun()\n",
		"local t = 0\nfor i = 1, 1000 do\n  for j = 1, 1000 do\n    t = t + ((i * j) % 7)\n  end\nend\n" };
	RunWork(ioState, work);
}

std::string TwentyLocals(const char* inPrefix, const char* inAssign, const char* inIndent)
{
	std::string text;
	for (int n = 1; n <= 20; ++n)
		text += std::string(inIndent) + inPrefix + std::to_string(n) + inAssign + inPrefix + std::to_string(n) + "+" + std::to_string(n) + "\n";
	return text;
}

// A method with 20 locals, each touched on every one of 500,000 passes.
void BM_TwentyLocals(benchmark::State& ioState)
{
	std::string qzInit, pyInit, luaInit;
	for (int n = 1; n <= 20; ++n) {
		qzInit += "$v" + std::to_string(n) + ":=0\n";
		pyInit += "    v" + std::to_string(n) + " = 0\n";
		luaInit += "  local v" + std::to_string(n) + " = 0\n";
	}
	static const Work work{ "locals",
		qzInit + "For ($i;1;500000)\n" + TwentyLocals("$v", ":=", "  ") + "End for\n", "",
		"def run():\n" + pyInit + "    for i in range(500000):\n" + TwentyLocals("v", " = ", "        ") + "run()\n",
		"local function run()\n" + luaInit + "  for i = 1, 500000 do\n" + TwentyLocals("v", " = ", "    ") + "  end\nend\nrun()\n" };
	RunWork(ioState, work);
}

// For each over a collection: 10,000 passes over 100 elements (no command appends to a
// collection yet and a call takes a bounded number of parameters, so one of a million
// elements cannot be made).
void BM_ForEach(benchmark::State& ioState)
{
	std::string items;
	for (int n = 1; n <= 100; ++n)
		items += (n > 1 ? ";" : "") + std::to_string(n);
	static const Work work{ "foreach",
		"$c:=collection_create(" + items + ")\n$n:=0\nFor ($k;1;10000)\n  For each ($v;$c)\n    $n:=$n+$v\n  End for each\nEnd for\n", "",
		"def run():\n    c = list(range(1, 101))\n    n = 0\n    for k in range(10000):\n        for v in c:\n            n = n + v\n    return n\nrun()\n",
		"local c = {}\nfor i = 1, 100 do c[i] = i end\nlocal n = 0\nfor k = 1, 10000 do\n  for _, v in ipairs(c) do n = n + v end\nend\n" };
	RunWork(ioState, work);
}

// For each over large containers, Python written inside a function: a collection of 1,000,000
// numbers filled by index, summed and tested, and one of 1,000,000 texts built by push and
// tested against a text.
void BM_ForEachLarge(benchmark::State& ioState)
{
	static const Work work{ "foreachlarge",
		"$a:=collection_create\n"
		"For ($i;0;999999)\n"
		"  $a[$i]:=($i*37)%1000\n"
		"End for\n"
		"$sum:=0\n"
		"$big:=0\n"
		"For each ($v;$a)\n"
		"  $sum:=$sum+$v\n"
		"  If ($v>500)\n"
		"    $big:=$big+1\n"
		"  End if\n"
		"End for each\n"
		"$c:=collection_create\n"
		"For ($i;1;1000000)\n"
		"  $c.push(\"w\"+value_to_text($i%100))\n"
		"End for\n"
		"$n:=0\n"
		"For each ($t;$c)\n"
		"  If ($t=\"w7\")\n"
		"    $n:=$n+1\n"
		"  End if\n"
		"End for each\n"
		"$a:=collection_create\n"
		"$c:=collection_create\n",
		"",
		"def run():\n"
		"    a = [0] * 1000000\n"
		"    for i in range(1000000):\n"
		"        a[i] = (i * 37) % 1000\n"
		"    s = 0\n"
		"    big = 0\n"
		"    for v in a:\n"
		"        s = s + v\n"
		"        if v > 500:\n"
		"            big = big + 1\n"
		"    c = []\n"
		"    for i in range(1, 1000001):\n"
		"        c.append('w' + str(i % 100))\n"
		"    n = 0\n"
		"    for t in c:\n"
		"        if t == 'w7':\n"
		"            n = n + 1\n"
		"    return s, big, n\n"
		"s, big, n = run()\n"
		"print('$sum=' + str(s))\n"
		"print('$big=' + str(big))\n"
		"print('$n=' + str(n))\n",
		"local function run()\n"
		"  local a = {}\n"
		"  for i = 0, 999999 do a[i + 1] = (i * 37) % 1000 end\n"
		"  local s, big = 0, 0\n"
		"  for _, v in ipairs(a) do\n"
		"    s = s + v\n"
		"    if v > 500 then big = big + 1 end\n"
		"  end\n"
		"  local c = {}\n"
		"  for i = 1, 1000000 do c[#c + 1] = 'w' .. (i % 100) end\n"
		"  local n = 0\n"
		"  for _, t in ipairs(c) do\n"
		"    if t == 'w7' then n = n + 1 end\n"
		"  end\n"
		"  return s, big, n\n"
		"end\n"
		"local s, big, n = run()\n"
		"print('$sum=' .. s)\n"
		"print('$big=' .. big)\n"
		"print('$n=' .. n)\n",
		true, true };
	RunWork(ioState, work);
}

// Business shapes, Python written inside functions as it is written: text lines with
// formats and a Case of over 200,000 items, built the natural way ("$out:=$out+...").
void BM_TextLines(benchmark::State& ioState)
{
	static const Work work{ "textlines",
		"$out:=\"\"\nFor ($i;1;200000)\n  Case of\n    : ($i%3=0)\n      $label:=\"fizz\"\n    : ($i%3=1)\n      $label:=\"one\"\n    Else\n      $label:=\"two\"\n  End case\n"
		"  $out:=$out+\"Item \"+value_to_text($i)+\" \"+$label+\" \"+value_to_text($i*1.5;\"#######0.00\")+\"\\r\"\nEnd for\n$n:=text_length($out)\n$out:=\"\"\n",
		"",
		"def run():\n    out = ''\n    for i in range(1, 200001):\n        if i % 3 == 0:\n            label = 'fizz'\n        elif i % 3 == 1:\n            label = 'one'\n        else:\n            label = 'two'\n"
		"        out += 'Item ' + str(i) + ' ' + label + ' ' + format(i * 1.5, '.2f') + '\\r'\n    return len(out)\nprint('$n=' + str(run()))\n",
		"local function run()\n  local out = {}\n  for i = 1, 200000 do\n    local label\n    if i % 3 == 0 then label = 'fizz' elseif i % 3 == 1 then label = 'one' else label = 'two' end\n"
		"    out[#out + 1] = 'Item ' .. i .. ' ' .. label .. ' ' .. string.format('%.2f', i * 1.5) .. '\\r'\n  end\n  return #table.concat(out)\nend\nprint('$n=' .. run())\n",
		true };
	RunWork(ioState, work);
}

// An array of 200,000 words filled, sorted, searched and joined.
void BM_ArrayWords(benchmark::State& ioState)
{
	static const Work work{ "arraywords",
		"array_declare_text($words;200000)\nFor ($i;1;200000)\n  $words{$i}:=\"w\"+value_to_text(($i*7919)%1000003)\nEnd for\narray_sort($words;>)\n$pos:=array_find($words;\"w7919\")\n"
		"$out:=\"\"\nFor ($i;1;array_size($words))\n  $out:=$out+$words{$i}+\",\"\nEnd for\n$n:=text_length($out)\n$out:=\"\"\narray_declare_text($words;0)\n",
		"",
		"def run():\n    words = ['w' + str((i * 7919) % 1000003) for i in range(1, 200001)]\n    words.sort()\n    pos = words.index('w7919') + 1\n    out = ''\n    for w in words:\n        out += w + ','\n    return pos, len(out)\n"
		"pos, n = run()\nprint('$pos=' + str(pos))\nprint('$n=' + str(n))\n",
		"local function run()\n  local words = {}\n  for i = 1, 200000 do words[i] = 'w' .. ((i * 7919) % 1000003) end\n  table.sort(words)\n  local pos\n  for i = 1, #words do if words[i] == 'w7919' then pos = i break end end\n"
		"  local out = {}\n  for i = 1, #words do out[i] = words[i] .. ',' end\n  return pos, #table.concat(out)\nend\nlocal pos, n = run()\nprint('$pos=' .. pos)\nprint('$n=' .. n)\n",
		true };
	RunWork(ioState, work);
}

// An array of 200,000 numbers filled by inserting each element, summed, then cut to half by
// deleting from its end: the edits of a whole array variable, one element at a time.
void BM_ArrayEdits(benchmark::State& ioState)
{
	static const Work work{ "arrayedits",
		"array_declare_long($a;0)\nFor ($i;1;200000)\n  array_elements_insert($a;$i)\n  $a{$i}:=$i%1000\nEnd for\n$sum:=0\nFor ($i;1;array_size($a))\n  $sum:=$sum+$a{$i}\nEnd for\n"
		"While (array_size($a)>100000)\n  array_elements_delete($a;array_size($a))\nEnd while\n$n:=array_size($a)\narray_declare_long($a;0)\n",
		"",
		"def run():\n    a = []\n    for i in range(1, 200001):\n        a.insert(i - 1, 0)\n        a[i - 1] = i % 1000\n    s = 0\n    for i in range(len(a)):\n        s = s + a[i]\n"
		"    while len(a) > 100000:\n        del a[len(a) - 1]\n    return s, len(a)\ns, n = run()\nprint('$sum=' + str(s))\nprint('$n=' + str(n))\n",
		"local function run()\n  local a = {}\n  for i = 1, 200000 do\n    table.insert(a, i, 0)\n    a[i] = i % 1000\n  end\n  local s = 0\n  for i = 1, #a do s = s + a[i] end\n"
		"  while #a > 100000 do table.remove(a, #a) end\n  return s, #a\nend\nlocal s, n = run()\nprint('$sum=' .. s)\nprint('$n=' .. n)\n",
		true };
	RunWork(ioState, work);
}

// 1,000,000 calls of a method with three parameters returning a text, a built-in command on
// the caller's line.
void BM_MethodWithCommand(benchmark::State& ioState)
{
	static const Work work{ "methodcommand",
		"$n:=0\nFor ($i;1;1000000)\n  $t:=label($i;\"x\";2)\n  $n:=$n+text_length($t)\nEnd for\n",
		"label=$0:=$2+value_to_text($1*$3)+\"-\"+$2\n",
		"def label(i, prefix, factor):\n    return prefix + str(i * factor) + '-' + prefix\ndef run():\n    n = 0\n    for i in range(1, 1000001):\n        t = label(i, 'x', 2)\n        n = n + len(t)\n    return n\nprint('$n=' + str(run()))\n",
		"local function label(i, prefix, factor)\n  return prefix .. (i * factor) .. '-' .. prefix\nend\nlocal function run()\n  local n = 0\n  for i = 1, 1000000 do\n    local t = label(i, 'x', 2)\n    n = n + #t\n  end\n  return n\nend\nprint('$n=' .. run())\n",
		true };
	RunWork(ioState, work);
}

// Text appends, a replace and a find loop over a text of 100,000 lines (1.5 million
// characters).
void BM_TextFindReplace(benchmark::State& ioState)
{
	static const Work work{ "textfind",
		"$t:=\"\"\n"
		"For ($i;1;100000)\n"
		"  $t:=$t+\"line \"+value_to_text($i)+\" value \"+value_to_text($i%97)+\"\\r\"\n"
		"End for\n"
		"$t:=text_replace($t;\"value\";\"v\")\n"
		"$count:=0\n"
		"$pos:=text_find(\"v 1\";$t)\n"
		"While ($pos>0)\n"
		"  $count:=$count+1\n"
		"  $pos:=text_find(\"v 1\";$t;$pos+1)\n"
		"End while\n"
		"$n:=text_length($t)\n"
		"$t:=\"\"\n",
		"",
		"def run():\n"
		"    t = ''\n"
		"    for i in range(1, 100001):\n"
		"        t += 'line ' + str(i) + ' value ' + str(i % 97) + '\\r'\n"
		"    t = t.replace('value', 'v')\n"
		"    count = 0\n"
		"    pos = t.find('v 1')\n"
		"    while pos >= 0:\n"
		"        count += 1\n"
		"        pos = t.find('v 1', pos + 1)\n"
		"    return count, len(t)\n"
		"count, n = run()\n"
		"print('$count=' + str(count))\n"
		"print('$n=' + str(n))\n",
		"local function run()\n"
		"  local out = {}\n"
		"  for i = 1, 100000 do out[#out + 1] = 'line ' .. i .. ' value ' .. (i % 97) .. '\\r' end\n"
		"  local t = (table.concat(out):gsub('value', 'v'))\n"
		"  local count = 0\n"
		"  local pos = t:find('v 1', 1, true)\n"
		"  while pos do count = count + 1; pos = t:find('v 1', pos + 1, true) end\n"
		"  return count, #t\n"
		"end\n"
		"local count, n = run()\n"
		"print('$count=' .. count)\n"
		"print('$n=' .. n)\n",
		true };
	RunWork(ioState, work);
}

// A regular expression with a group matched against 100,000 lines, the match's place and
// length read back.
void BM_TextRegex(benchmark::State& ioState)
{
	static const Work work{ "textregex",
		"$count:=0\n"
		"$sum:=0\n"
		"For ($i;1;100000)\n"
		"  $line:=\"line \"+value_to_text($i)+\" value \"+value_to_text($i%97)\n"
		"  If (text_regular_expression_match(\"value ([0-9]+)$\";$line;1;$pos;$len))\n"
		"    $count:=$count+1\n"
		"    $sum:=$sum+$pos+$len\n"
		"  End if\n"
		"End for\n",
		"",
		"import re\n"
		"def run():\n"
		"    count = 0\n"
		"    total = 0\n"
		"    for i in range(1, 100001):\n"
		"        line = 'line ' + str(i) + ' value ' + str(i % 97)\n"
		"        m = re.search('value ([0-9]+)$', line)\n"
		"        if m:\n"
		"            count += 1\n"
		"            total += m.start() + 1 + m.end() - m.start()\n"
		"    return count, total\n"
		"count, total = run()\n"
		"print('$count=' + str(count))\n"
		"print('$sum=' + str(total))\n",
		"local function run()\n"
		"  local count, total = 0, 0\n"
		"  for i = 1, 100000 do\n"
		"    local line = 'line ' .. i .. ' value ' .. (i % 97)\n"
		"    local s, e = line:find('value (%d+)$')\n"
		"    if s then count = count + 1; total = total + s + (e - s + 1) end\n"
		"  end\n"
		"  return count, total\n"
		"end\n"
		"local count, total = run()\n"
		"print('$count=' .. count)\n"
		"print('$sum=' .. total)\n",
		true };
	RunWork(ioState, work);
}

// 100,000 objects pushed into a collection, filtered in a For each by a property, ordered by
// another and written as JSON.
void BM_ObjectsCollection(benchmark::State& ioState)
{
	static const Work work{ "objects",
		"$c:=collection_create\n"
		"For ($i;1;100000)\n"
		"  $c.push(object_create(\"id\";$i;\"name\";\"n\"+value_to_text($i%1000);\"score\";($i*7919)%1000))\n"
		"End for\n"
		"$n:=0\n"
		"$sum:=0\n"
		"For each ($o;$c)\n"
		"  If ($o.score>500)\n"
		"    $n:=$n+1\n"
		"    $sum:=$sum+$o.id\n"
		"  End if\n"
		"End for each\n"
		"$top:=$c.orderBy(\"score desc\")\n"
		"$best:=$top[0].id\n"
		"$text:=json_text_from_value($c)\n"
		"$len:=text_length($text)\n"
		"$text:=\"\"\n"
		"$c:=collection_create\n"
		"$top:=$c\n",
		"",
		"import json\n"
		"def run():\n"
		"    c = []\n"
		"    for i in range(1, 100001):\n"
		"        c.append({'id': i, 'name': 'n' + str(i % 1000), 'score': (i * 7919) % 1000})\n"
		"    n = 0\n"
		"    s = 0\n"
		"    for o in c:\n"
		"        if o['score'] > 500:\n"
		"            n = n + 1\n"
		"            s = s + o['id']\n"
		"    top = sorted(c, key=lambda o: o['score'], reverse=True)\n"
		"    best = top[0]['id']\n"
		"    text = json.dumps(c, separators=(',', ':'))\n"
		"    return n, s, best, len(text)\n"
		"n, s, best, length = run()\n"
		"print('$n=' + str(n))\n"
		"print('$sum=' + str(s))\n"
		"print('$best=' + str(best))\n"
		"print('$len=' + str(length))\n",
		"local function run()\n"
		"  local c = {}\n"
		"  for i = 1, 100000 do\n"
		"    c[i] = { id = i, name = 'n' .. (i % 1000), score = (i * 7919) % 1000 }\n"
		"  end\n"
		"  local n, s = 0, 0\n"
		"  for _, o in ipairs(c) do\n"
		"    if o.score > 500 then\n"
		"      n = n + 1\n"
		"      s = s + o.id\n"
		"    end\n"
		"  end\n"
		"  local top = {}\n"
		"  for i = 1, #c do top[i] = c[i] end\n"
		"  table.sort(top, function(a, b) if a.score ~= b.score then return a.score > b.score end return a.id < b.id end)\n"
		"  local best = top[1].id\n"
		"  local parts = {}\n"
		"  for i = 1, #c do\n"
		"    local o = c[i]\n"
		"    parts[i] = '{\"id\":' .. o.id .. ',\"name\":\"' .. o.name .. '\",\"score\":' .. o.score .. '}'\n"
		"  end\n"
		"  local text = '[' .. table.concat(parts, ',') .. ']'\n"
		"  return n, s, best, #text\n"
		"end\n"
		"local n, s, best, len = run()\n"
		"print('$n=' .. n)\n"
		"print('$sum=' .. s)\n"
		"print('$best=' .. best)\n"
		"print('$len=' .. len)\n",
		true, true };
	RunWork(ioState, work);
}

std::string ToolPath(const char* inTool)
{
	return (std::filesystem::path(QzlangPath()).parent_path() / inTool).string();
}

// The fib work run as an application runs it, its methods read from a structure, against the
// same methods given in memory: the ratio shows what reading the code costs the calls.
void BM_FibThroughStructure(benchmark::State& ioState)
{
	const std::string fib = WorkFile("fib_method.qz", "If ($1<2)\n  $0:=$1\nElse\n  $0:=fib($1-1)+fib($1-2)\nEnd if\n").string();
	const std::string main = WorkFile("fib_main.qz", "$r:=0\nFor ($k;1;5)\n  $r:=fib(25)\nEnd for\n").string();
	const std::string structure = (std::filesystem::temp_directory_path() / "qz_bench_languages_fib.QzB").string();
	std::filesystem::remove(structure);
	const std::string qzapp = "'" + ToolPath("qzapp") + "' ";
	// fib is put twice: its calls of itself become method calls once the list has it.
	const std::string putFib = qzapp + "method put '" + structure + "' fib '" + fib + "'";
	if (TimeCommand(qzapp + "new '" + structure + "'") < 0 || TimeCommand(putFib) < 0 || TimeCommand(putFib) < 0 || TimeCommand(qzapp + "method put '" + structure + "' Main '" + main + "'") < 0) {
		ioState.SkipWithError("cannot build the structure");
		return;
	}
	const std::string commands[2] = { "'" + QzlangPath() + "' run --structure '" + structure + "' Main",
		"'" + QzlangPath() + "' run --method fib='" + fib + "' '" + main + "'" };
	double totals[2] = { 0, 0 };
	for (auto _ : ioState) {
		double seconds[2];
		for (int i = 0; i < 2; ++i) {
			seconds[i] = TimeCommand(commands[i]);
			if (seconds[i] < 0) {
				ioState.SkipWithError(("cannot run: " + commands[i]).c_str());
				return;
			}
			totals[i] += seconds[i];
		}
		ioState.SetIterationTime(std::max(seconds[0], 1e-6));
	}
	double runs = double(ioState.iterations());
	ioState.counters["structure_s"] = totals[0] / runs;
	ioState.counters["memory_s"] = totals[1] / runs;
	ioState.counters["structure/memory"] = totals[1] > 0 ? totals[0] / totals[1] : 0;
}

} // namespace

BENCHMARK(BM_FibThroughStructure)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fib)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBuilding)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedLoops)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyLocals)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForEach)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForEachLarge)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLines)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayWords)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayEdits)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MethodWithCommand)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFindReplace)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRegex)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectsCollection)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
