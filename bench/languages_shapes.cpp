// More methods of business shape, written apart from both other benches and the natural way on
// both sides (Python inside functions): project methods with a Case of, with pointers and
// calling each other; character scans; While loops over numbers and array elements; texts
// split into fields; objects holding objects under computed keys; short text commands; lookups
// in arrays; dates; a Case of over texts; a Repeat loop; words appended to a text array; words
// counted in an object. Each checks that both print the same results; the harness is
// LanguageWork.h's.

#include "LanguageWork.h"

#include <benchmark/benchmark.h>

namespace {

using qzbench::RunWork;
using qzbench::Work;

// A real-valued project method choosing a rate by a Case of, called 300,000 times, its results summed and counted.
void BM_ShapeInvoice(benchmark::State& ioState)
{
	// The method's name stands before the first = and its code follows, though the code holds more
	// = signs. The Case of takes the first true branch, so $1<4 is reached only for kinds 2 and 3;
	// kinds 4 to 6 get no discount. For $i=9 the kind is 2, the quantity 10 and the unit 2.25, so
	// the price is 10*2.25*0.8=18. When $i is a multiple of 13 the unit is 0, and the zero price
	// counts as cheap. The Python prints under the script's own variable names, so renaming a
	// variable means changing both texts.
	static const Work work{ "shape_invoice",
		R"($total:=0
$cheap:=0
For ($i;1;300000)
  $p:=line_price($i%7;($i%50)+1;($i%13)/4)
  $total:=$total+$p
  If ($p<2)
    $cheap:=$cheap+1
  End if
End for
$total:=math_round($total;2)
)",
		R"(line_price=Case of
  : ($1=0)
    $rate:=0.1
  : ($1=1)
    $rate:=0.15
  : ($1<4)
    $rate:=0.2
  Else
    $rate:=0
End case
$0:=$2*$3*(1-$rate)
)",
		R"(def line_price(kind, qty, unit):
    if kind == 0:
        rate = 0.1
    elif kind == 1:
        rate = 0.15
    elif kind < 4:
        rate = 0.2
    else:
        rate = 0
    return qty * unit * (1 - rate)
def run():
    total = 0
    cheap = 0
    for i in range(1, 300001):
        p = line_price(i % 7, (i % 50) + 1, (i % 13) / 4)
        total = total + p
        if p < 2:
            cheap = cheap + 1
    return round(total, 2), cheap
t, c = run()
print('$total=' + str(t))
print('$cheap=' + str(c))
)",
		"", true, false, {} };
	// The body has no loop over the state, so running the iterations and reporting their times are
	// left to RunWork. The work is static: it is built on the first call and reused if the library
	// calls the function again.
	RunWork(ioState, work);
}

// Integer steps in a While loop: the longest Collatz chain below 30,000.
void BM_ShapeCollatz(benchmark::State& ioState)
{
	// Starting from 6 the values are 3, 10, 5, 16, 8, 4, 2, 1, which makes 8 steps. Python's /
	// yields a float, but only even values are halved, so $x stays whole and the test against 1
	// ends the loop. The strict > keeps the smallest start among chains of equal length. $n=1
	// never enters the loop and leaves both results at 0, so $n=2 is the first to set them.
	static const Work work{ "shape_collatz",
		R"($best:=0
$at:=0
For ($n;1;30000)
  $x:=$n
  $steps:=0
  While ($x#1)
    If ($x%2=0)
      $x:=$x/2
    Else
      $x:=3*$x+1
    End if
    $steps:=$steps+1
  End while
  If ($steps>$best)
    $best:=$steps
    $at:=$n
  End if
End for
)",
		"",
		R"(def run():
    best = 0
    at = 0
    for n in range(1, 30001):
        x = n
        steps = 0
        while x != 1:
            if x % 2 == 0:
                x = x / 2
            else:
                x = 3 * x + 1
            steps = steps + 1
        if steps > best:
            best = steps
            at = n
    return best, at
b, a = run()
print('$best=' + str(b))
print('$at=' + str(a))
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// A text of 20,000 sentences read character by character: codes compared, vowels found.
void BM_ShapeChars(benchmark::State& ioState)
{
	// The script counts characters from 1 and Python from 0, so the loop bounds differ, and a
	// found vowel is a position above 0 on one side and 0 or more on the other. Digits are tested
	// first and skip the other two tests. $n has to be taken before $t is emptied.
	static const Work work{ "shape_chars",
		R"($t:=""
For ($i;1;20000)
  $t:=$t+"The quick brown fox jumps over the lazy dog "+value_to_text($i)+". "
End for
$vowels:=0
$upper:=0
$digits:=0
For ($i;1;text_length($t))
  $c:=text_character_code($t[[$i]])
  If ($c>=48) & ($c<=57)
    $digits:=$digits+1
  Else
    If (text_find($t[[$i]];"aeiou")>0)
      $vowels:=$vowels+1
    End if
    If ($c>=65) & ($c<=90)
      $upper:=$upper+1
    End if
  End if
End for
$n:=text_length($t)
$t:=""
)",
		"",
		R"(def run():
    t = ''
    for i in range(1, 20001):
        t += 'The quick brown fox jumps over the lazy dog ' + str(i) + '. '
    vowels = 0
    upper = 0
    digits = 0
    for i in range(len(t)):
        c = ord(t[i])
        if c >= 48 and c <= 57:
            digits = digits + 1
        else:
            if 'aeiou'.find(t[i]) >= 0:
                vowels = vowels + 1
            if c >= 65 and c <= 90:
                upper = upper + 1
    return vowels, upper, digits, len(t)
v, u, d, n = run()
print('$vowels=' + str(v))
print('$upper=' + str(u))
print('$digits=' + str(d))
print('$n=' + str(n))
)",
		"", true, false, {} };
	// Each sentence brings 11 lowercase vowels, one capital and 46 characters besides its number.
	// The numbers 1 to 20,000 have 88,894 digits together, so the results are 220,000 vowels,
	// 20,000 capitals, 88,894 digits and a length of 1,008,894.
	RunWork(ioState, work);
}

// 100,000 lines of comma-separated values built, split into lines and fields, converted and summed.
void BM_ShapeCsv(benchmark::State& ioState)
{
	static const Work work{ "shape_csv",
		R"($doc:=""
For ($i;1;100000)
  $doc:=$doc+value_to_text($i)+",item"+value_to_text($i%97)+","+value_to_text($i%13)+","+value_to_text(($i%400)/8)+"\n"
End for
$lines:=text_split($doc;"\n";split_ignore_empty)
$qty:=0
$amount:=0
$named:=0
For each ($line;$lines)
  $f:=text_split($line;",")
  $q:=value_to_number($f[2])
  $qty:=$qty+$q
  $amount:=$amount+($q*value_to_number($f[3]))
  If ($f[1]="item7")
    $named:=$named+1
  End if
End for each
$amount:=math_round($amount;2)
$doc:=""
)",
		"",
		R"(def number_text(x):
    return str(int(x)) if x == int(x) else str(x)
def run():
    doc = ''
    for i in range(1, 100001):
        doc += str(i) + ',item' + str(i % 97) + ',' + str(i % 13) + ',' + number_text((i % 400) / 8) + '\n'
    lines = [l for l in doc.split('\n') if l]
    qty = 0
    amount = 0
    named = 0
    for line in lines:
        f = line.split(',')
        q = float(f[2])
        qty = qty + q
        amount = amount + q * float(f[3])
        if f[1] == 'item7':
            named = named + 1
    return number_text(qty), number_text(round(amount, 2)), named
a, b, c = run()
print('$qty=' + a)
print('$amount=' + b)
print('$named=' + str(c))
)",
		"", true, true, {} };
	RunWork(ioState, work);
}

// 100,000 objects holding an object each, totals set in For each and gathered by city under computed keys.
void BM_ShapeNested(benchmark::State& ioState)
{
	// Cities are indexed from 0, so $i=1 lives in rome and multiples of 5 in oslo. A city's sum
	// has to exist before it is added to, so the first person of each city sets it to 0. The
	// second loop writes each total into the object it then reads it from. One result is read by
	// property and the other by key, from the same object.
	static const Work work{ "shape_nested",
		R"($cities:=collection_create("oslo";"rome";"lima";"kyiv";"nice")
$people:=collection_create
For ($i;1;100000)
  $people.push(object_create("id";$i;"address";object_create("city";$cities[$i%5];"zip";10000+$i%900);"orders";$i%7;"total";0))
End for
$bycity:=object_create
For each ($p;$people)
  $p.total:=$p.orders*12.5
  $city:=$p.address.city
  If (value_is_undefined($bycity[$city]))
    $bycity[$city]:=0
  End if
  $bycity[$city]:=$bycity[$city]+$p.total
End for each
$rome:=$bycity.rome
$oslo:=$bycity["oslo"]
$people:=collection_create
)",
		"",
		R"(def number_text(x):
    return str(int(x)) if x == int(x) else str(x)
def run():
    cities = ['oslo', 'rome', 'lima', 'kyiv', 'nice']
    people = []
    for i in range(1, 100001):
        people.append({'id': i, 'address': {'city': cities[i % 5], 'zip': 10000 + i % 900}, 'orders': i % 7, 'total': 0})
    bycity = {}
    for p in people:
        p['total'] = p['orders'] * 12.5
        city = p['address']['city']
        if bycity.get(city) is None:
            bycity[city] = 0
        bycity[city] = bycity[city] + p['total']
    return number_text(bycity['rome']), number_text(bycity['oslo'])
a, b = run()
print('$rome=' + a)
print('$oslo=' + b)
)",
		"", true, true, {} };
	// Rome's orders add up to 59,998 and oslo's to 60,002; at 12.5 each that gives 749,975 and
	// 750,025.
	RunWork(ioState, work);
}

// Insertion sort of 3,000 longs in an array: a While with a combined condition over elements.
void BM_ShapeIsort(benchmark::State& ioState)
{
	// The array starts 7919, 5831, 3743. For $i=2, $v is 5831: 7919 moves up to place 2, $j falls
	// to 0 and 5831 goes to place 1. $v must be saved first, since the first move overwrites its
	// place. 7919 and 10007 are different primes, so all 3,000 values differ. The Python list has
	// 3,001 entries with entry 0 left unused, so both sides use the same indexes.
	static const Work work{ "shape_isort",
		R"(array_declare_long($a;3000)
For ($i;1;3000)
  $a{$i}:=($i*7919)%10007
End for
For ($i;2;3000)
  $v:=$a{$i}
  $j:=$i-1
  While ($j>0) & ($a{$j}>$v)
    $a{$j+1}:=$a{$j}
    $j:=$j-1
  End while
  $a{$j+1}:=$v
End for
$first:=$a{1}
$last:=$a{3000}
$mid:=$a{1500}
)",
		"",
		R"(def run():
    a = [0] * 3001
    for i in range(1, 3001):
        a[i] = (i * 7919) % 10007
    for i in range(2, 3001):
        v = a[i]
        j = i - 1
        while j > 0 and a[j] > v:
            a[j + 1] = a[j]
            j = j - 1
        a[j + 1] = v
    return a[1], a[3000], a[1500]
f, l, m = run()
print('$first=' + str(f))
print('$last=' + str(l))
print('$mid=' + str(m))
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// 300,000 calls of a method given two pointers to the caller's locals, storing through them.
void BM_ShapeAccum(benchmark::State& ioState)
{
	// Python's Ref stands in for a pointer: assigning to a plain number parameter would change
	// only the method's own name, while setting v is seen by the caller. Remainders 9 to 16 raise
	// the count, 8 in every 17 calls, so $count ends at 141,176 and $sum at 2,399,993.
	static const Work work{ "shape_accum",
		R"($sum:=0
$count:=0
For ($i;1;300000)
  accumulate(->$sum;->$count;$i%17)
End for
)",
		R"(accumulate=$1->:=$1->+$3
If ($3>8)
  $2->:=$2->+1
End if
)",
		R"(class Ref:
    def __init__(self, v):
        self.v = v
def accumulate(s, c, x):
    s.v = s.v + x
    if x > 8:
        c.v = c.v + 1
def run():
    s = Ref(0)
    c = Ref(0)
    for i in range(1, 300001):
        accumulate(s, c, i % 17)
    return s.v, c.v
a, b = run()
print('$sum=' + str(a))
print('$count=' + str(b))
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// 200,000 calls of a method of texts that calls another method twice.
void BM_ShapeCalls2(benchmark::State& ioState)
{
	// full_name sits in the trailing list because the third text already holds capital. It puts
	// its second argument first: "ada1" and "lovelace" give "Lovelace, Ada1". Python's slice
	// t[0:1] gives an empty text for an empty one, where t[0] would raise an error.
	static const Work work{ "shape_calls2",
		R"($n:=0
$last:=""
For ($i;1;200000)
  $name:=full_name("ada"+value_to_text($i%50);"lovelace")
  $n:=$n+text_length($name)
  $last:=$name
End for
)",
		R"(capital=$0:=text_uppercase(text_substring($1;1;1))+text_substring($1;2)
)",
		R"(def capital(t):
    return t[0:1].upper() + t[1:]
def full_name(first, last):
    return capital(last) + ', ' + capital(first)
def run():
    n = 0
    last = ''
    for i in range(1, 200001):
        name = full_name('ada' + str(i % 50), 'lovelace')
        n = n + len(name)
        last = name
    return n, last
n, last = run()
print('$n=' + str(n))
print('$last=' + last)
)",
		"", true, false, { R"(full_name=$0:=capital($2)+", "+capital($1)
)" } };
	// Names are 14 characters long when $i%50 has one digit and 15 otherwise, so $n is 2,960,000.
	// The last call has $i%50=0, which leaves "Lovelace, Ada0".
	RunWork(ioState, work);
}

// Rounding, truncation, absolute value and square root over 500,000 reals.
void BM_ShapeMath(benchmark::State& ioState)
{
	// For $i=10, $x is about 1.4286, and $s gains 1.43+1+498.5714. $x never passes 999/7, about
	// 142.7, so 500-$x stays positive. Real sums depend on the order of the additions, so both
	// sides must add the terms in the same order; the final rounding hides only differences
	// smaller than its digits.
	static const Work work{ "shape_math",
		R"($s:=0
$r:=0
For ($i;1;500000)
  $x:=($i%1000)/7
  $s:=$s+math_round($x;2)+math_truncate($x;0)+math_absolute(500-$x)
  $r:=$r+math_square_root($x)
End for
$s:=math_round($s;2)
$r:=math_round($r;3)
)",
		"",
		R"(import math
def number_text(x):
    return str(int(x)) if x == int(x) else str(x)
def run():
    s = 0
    r = 0
    for i in range(1, 500001):
        x = (i % 1000) / 7
        s = s + round(x, 2) + math.trunc(x) + abs(500 - x)
        r = r + math.sqrt(x)
    return number_text(round(s, 2)), number_text(round(r, 3))
s, r = run()
print('$s=' + s)
print('$r=' + r)
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// 200,000 short texts replaced, uppercased, searched and inserted into.
void BM_ShapeTextops(benchmark::State& ioState)
{
	// For $i=5, $t goes from "order-5-pending" to "order-5-done" and ends as "#order-5-done", 13
	// characters. The uppercase copy goes to $u, so $t keeps its case for the insertion. Every
	// text holds the word sought, so $hits must equal the number of rounds.
	static const Work work{ "shape_textops",
		R"($n:=0
$hits:=0
For ($i;1;200000)
  $t:="order-"+value_to_text($i)+"-pending"
  $t:=text_replace($t;"pending";"done")
  $u:=text_uppercase($t)
  If (text_find("DONE";$u)>0)
    $hits:=$hits+1
  End if
  $t:=text_insert("#";$t;1)
  $n:=$n+text_length($t)
End for
)",
		"",
		R"(def run():
    n = 0
    hits = 0
    for i in range(1, 200001):
        t = 'order-' + str(i) + '-pending'
        t = t.replace('pending', 'done')
        u = t.upper()
        if u.find('DONE') >= 0:
            hits = hits + 1
        t = '#' + t
        n = n + len(t)
    return n, hits
n, hits = run()
print('$n=' + str(n))
print('$hits=' + str(hits))
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// Two arrays grown by one element at a time, then 20,000 codes looked up in one of them.
void BM_ShapeLookup(benchmark::State& ioState)
{
	// Inserting at size+1 appends an element, after which the array's new size is the index of
	// that element. The codes run from C7 to C14000 in steps of 7. $k=7 seeks C91, the 13th code,
	// priced 3.25; $k=1 seeks C13 and misses, as does any number above 14000, and 0. For a code it
	// finds, Python scans the list twice, once for "in" and once for index.
	static const Work work{ "shape_lookup",
		R"(array_declare_text($codes;0)
array_declare_real($prices;0)
For ($i;1;2000)
  array_elements_insert($codes;array_size($codes)+1)
  $codes{array_size($codes)}:="C"+value_to_text($i*7)
  array_elements_insert($prices;array_size($prices)+1)
  $prices{array_size($prices)}:=($i%300)/4
End for
$total:=0
$missing:=0
For ($k;1;20000)
  $at:=array_find($codes;"C"+value_to_text(($k*13)%16000))
  If ($at>0)
    $total:=$total+$prices{$at}
  Else
    $missing:=$missing+1
  End if
End for
)",
		"",
		R"(def number_text(x):
    return str(int(x)) if x == int(x) else str(x)
def run():
    codes = []
    prices = []
    for i in range(1, 2001):
        codes.append('C' + str(i * 7))
        prices.append((i % 300) / 4)
    total = 0
    missing = 0
    for k in range(1, 20001):
        c = 'C' + str((k * 13) % 16000)
        if c in codes:
            total = total + prices[codes.index(c)]
        else:
            missing = missing + 1
    return number_text(total), missing
t, m = run()
print('$total=' + t)
print('$missing=' + str(m))
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// Dates of 300,000 days: weekdays, days of the month and differences tested.
void BM_ShapeDates(benchmark::State& ioState)
{
	// The script numbers Sunday 1 and Saturday 7, while Python's weekday() runs from Monday 0 to
	// Sunday 6. The formula converts it: Sunday gives (6+1)%7+1=1 and Saturday (5+1)%7+1=7. The
	// start is a Monday, so an offset of 6 days is the first Sunday.
	static const Work work{ "shape_dates",
		R"($start:=!2024-01-01!
$weekend:=0
$months:=0
$late:=0
For ($i;1;300000)
  $d:=date_add($start;0;0;$i%1000)
  If (date_day_of_week($d)=1) | (date_day_of_week($d)=7)
    $weekend:=$weekend+1
  End if
  If (date_day_of_month($d)=1)
    $months:=$months+1
  End if
  If ($d-$start>500)
    $late:=$late+1
  End if
End for
)",
		"",
		R"(import datetime
def run():
    start = datetime.date(2024, 1, 1)
    weekend = 0
    months = 0
    late = 0
    for i in range(1, 300001):
        d = start + datetime.timedelta(days=i % 1000)
        wd = (d.weekday() + 1) % 7 + 1
        if wd == 1 or wd == 7:
            weekend = weekend + 1
        if d.day == 1:
            months = months + 1
        if (d - start).days > 500:
            late = late + 1
    return weekend, months, late
w, m, l = run()
print('$weekend=' + str(w))
print('$months=' + str(m))
print('$late=' + str(l))
)",
		"", true, false, {} };
	// Offsets run through 0 to 999 exactly 300 times. Each pass has 33 firsts of a month, from
	// January 2024 to September 2026, and 499 offsets above 500, so $months is 9,900 and $late
	// 149,700.
	RunWork(ioState, work);
}

// A Case of over texts read from a collection, 300,000 times.
void BM_ShapeCases(benchmark::State& ioState)
{
	// alpha and beta each stand at two of the six places, gamma and delta at one. beta's places
	// are 1 and 4, where $i%3 is 1 both times, so $b grows by 1 like a plain count. The results
	// are 100,000 for $a and $b and 50,000 for $c and $other; reordering $kinds changes them.
	static const Work work{ "shape_cases",
		R"($a:=0
$b:=0
$c:=0
$other:=0
$kinds:=collection_create("alpha";"beta";"gamma";"delta";"beta";"alpha")
For ($i;1;300000)
  $k:=$kinds[$i%6]
  Case of
    : ($k="alpha")
      $a:=$a+1
    : ($k="beta")
      $b:=$b+($i%3)
    : ($k="gamma")
      $c:=$c+1
    Else
      $other:=$other+1
  End case
End for
)",
		"",
		R"(def run():
    a = b = c = other = 0
    kinds = ['alpha', 'beta', 'gamma', 'delta', 'beta', 'alpha']
    for i in range(1, 300001):
        k = kinds[i % 6]
        if k == 'alpha':
            a = a + 1
        elif k == 'beta':
            b = b + i % 3
        elif k == 'gamma':
            c = c + 1
        else:
            other = other + 1
    return a, b, c, other
a, b, c, o = run()
print('$a=' + str(a))
print('$b=' + str(b))
print('$c=' + str(c))
print('$other=' + str(o))
)",
		"", true, true, {} };
	RunWork(ioState, work);
}

// Digits of 20,000 numbers summed in a Repeat loop.
void BM_ShapeRepeat(benchmark::State& ioState)
{
	// The test comes after the body, so every number counts at least one digit; Python gets the
	// same with a break at the end of an endless loop. Division gives a real, and truncation drops
	// the digit just added: 305 adds 5, then 30.5 becomes 30, then 3, then 0, for a sum of 8 over
	// three digits.
	static const Work work{ "shape_repeat",
		R"($count:=0
$sum:=0
For ($n;1;20000)
  $x:=$n
  $digits:=0
  Repeat
    $sum:=$sum+($x%10)
    $x:=math_truncate($x/10;0)
    $digits:=$digits+1
  Until ($x=0)
  $count:=$count+$digits
End for
)",
		"",
		R"(import math
def run():
    count = 0
    s = 0
    for n in range(1, 20001):
        x = n
        digits = 0
        while True:
            s = s + (x % 10)
            x = math.trunc(x / 10)
            digits = digits + 1
            if x == 0:
                break
        count = count + digits
    return count, s
c, s = run()
print('$count=' + str(c))
print('$sum=' + str(s))
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// 150,000 numbers told by a Case of on remainders, each word appended to a text array and its length summed.
void BM_ShapeFizz(benchmark::State& ioState)
{
	// The test for 15 must come first, because a multiple of 15 also passes the tests for 3 and 5
	// and would be told as "Fizz". $last and $count are read before the array is declared again
	// with no elements. 150,000 is a multiple of 15, so $last is "FizzBuzz".
	static const Work work{ "shape_fizz",
		R"(array_declare_text($out;0)
$n:=0
For ($i;1;150000)
  Case of
    : ($i%15=0)
      $w:="FizzBuzz"
    : ($i%3=0)
      $w:="Fizz"
    : ($i%5=0)
      $w:="Buzz"
  Else
      $w:=value_to_text($i)
  End case
  array_elements_insert($out;array_size($out)+1)
  $out{array_size($out)}:=$w
  $n:=$n+text_length($w)
End for
$last:=$out{array_size($out)}
$count:=array_size($out)
array_declare_text($out;0)
)",
		"",
		R"(def run():
    out = []
    n = 0
    for i in range(1, 150001):
        if i % 15 == 0:
            w = 'FizzBuzz'
        elif i % 3 == 0:
            w = 'Fizz'
        elif i % 5 == 0:
            w = 'Buzz'
        else:
            w = str(i)
        out.append(w)
        n = n + len(w)
    return n, out[-1], len(out)
n, last, count = run()
print('$n=' + str(n))
print('$last=' + last)
print('$count=' + str(count))
)",
		"", true, false, {} };
	RunWork(ioState, work);
}

// Words of a 30,000-word text split by its characters and counted in an object under their lowercase.
void BM_ShapeWords(benchmark::State& ioState)
{
	// A space ends a word, and each word is followed by one, so the last word is counted without a
	// step after the loop. The length test skips the empty word that two spaces in a row would
	// give. Lowercasing comes before the key is used, so "north" and "North" share one count.
	static const Work work{ "shape_words",
		R"($t:=""
$list:=collection_create("north";"south";"East";"west";"centre";"North";"harbour")
For ($i;1;30000)
  $t:=$t+$list[$i%7]+" "
End for
$counts:=object_create()
$w:=""
For ($i;1;text_length($t))
  $ch:=$t[[$i]]
  If ($ch=" ")
    If (text_length($w)>0)
      $w:=text_lowercase($w)
      If (value_is_undefined($counts[$w]))
        $counts[$w]:=0
      End if
      $counts[$w]:=$counts[$w]+1
      $w:=""
    End if
  Else
    $w:=$w+$ch
  End if
End for
$north:=$counts.north
$harbour:=$counts.harbour
$t:=""
)",
		"",
		R"(def run():
    names = ['north', 'south', 'East', 'west', 'centre', 'North', 'harbour']
    t = ''
    for i in range(1, 30001):
        t += names[i % 7] + ' '
    counts = {}
    w = ''
    for ch in t:
        if ch == ' ':
            if len(w) > 0:
                w = w.lower()
                if w not in counts:
                    counts[w] = 0
                counts[w] = counts[w] + 1
                w = ''
        else:
            w = w + ch
    return counts['north'], counts['harbour']
north, harbour = run()
print('$north=' + str(north))
print('$harbour=' + str(harbour))
)",
		"", true, true, {} };
	// $north gathers places 0 and 5 of the list, 4,285 and 4,286 words, making 8,571; $harbour has
	// 4,285.
	RunWork(ioState, work);
}

} // namespace

// Iterations(5) fixes the number of rounds instead of letting the library choose it. With
// UseManualTime the reported time is the one set on the state for each round, not the library's
// own clock, so anything RunWork does outside that time is not counted. Unit changes only how
// times are printed.
BENCHMARK(BM_ShapeInvoice)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCollatz)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeChars)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCsv)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeNested)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeIsort)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeAccum)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCalls2)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeMath)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeTextops)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeLookup)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeDates)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeCases)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeRepeat)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShapeFizz)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
// A function above runs only if it is registered here, and it is listed and filtered under its
// function name.
BENCHMARK(BM_ShapeWords)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
