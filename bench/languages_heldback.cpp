// Methods of the business shapes of bench_languages, written apart from it and the natural
// way on both sides (Python inside functions): text lines with formats, dates and a Case of;
// arrays filled, searched, sorted and joined; objects in a collection filtered, summed,
// ordered and through JSON; a large text replaced, searched and matched line by line; calls
// of a method with parameters returning a text; For each over a collection of objects. Each
// checks that both print the same results; the harness is LanguageWork.h's.

#include "LanguageWork.h"

#include <benchmark/benchmark.h>

namespace {

using qzbench::RunWork;
using qzbench::Work;

// Python prints a whole real as "12.0" where the listing shows "12".
const char* const kNumberText = "def number_text(x):\n    return str(int(x)) if x == int(x) else str(x)\n";

// 200,000 order lines: a region chosen by a Case of on a one-character text, a due date
// shown with its full year, an amount with a thousands separator, all joined onto one text.
void BM_HeldOrderLines(benchmark::State& ioState)
{
	static const Work work{ "held_orderlines",
		R"($out:=""
$start:=!2024-01-01!
For ($i;1;200000)
  $code:=text_substring("nswex";($i%5)+1;1)
  Case of
    : ($code="n")
      $region:="north"
    : ($code="s")
      $region:="south"
    : ($code="e")
      $region:="east"
    : ($code="w")
      $region:="west"
    Else
      $region:="other"
  End case
  $due:=date_add($start;0;0;$i%366)
  $amount:=($i%100000)/4
  $out:=$out+"Order "+value_to_text($i)+" "+text_uppercase(text_substring($region;1;1))+text_substring($region;2)+" due "+value_to_text($due;date_format_internal_full_year)+" amount "+value_to_text($amount;"###,##0.00")+" qty "+value_to_text($i%12)+"\r"
End for
$n:=text_length($out)
$last:=text_substring($out;$n-40;40)
$out:=""
)",
		"",
		R"(import datetime
def run():
    out = ''
    start = datetime.date(2024, 1, 1)
    for i in range(1, 200001):
        code = 'nswex'[i % 5]
        if code == 'n':
            region = 'north'
        elif code == 's':
            region = 'south'
        elif code == 'e':
            region = 'east'
        elif code == 'w':
            region = 'west'
        else:
            region = 'other'
        due = start + datetime.timedelta(days=i % 366)
        amount = (i % 100000) / 4
        out += 'Order ' + str(i) + ' ' + region[0].upper() + region[1:] + ' due ' + due.strftime('%m/%d/%Y') + ' amount ' + format(amount, ',.2f') + ' qty ' + str(i % 12) + '\r'
    n = len(out)
    return n, out[n - 41:n - 1]
n, last = run()
print('$n=' + str(n))
print('$last=' + last)
)",
		"", true };
	RunWork(ioState, work);
}

// A text array and a real array of 200,000 elements filled, 200 values looked for, both
// sorted (one each way), distinct values counted, the reals summed and every fourth text
// joined.
void BM_HeldArrays(benchmark::State& ioState)
{
	static const Work work{ "held_arrays",
		R"(array_declare_text($names;200000)
array_declare_real($prices;200000)
For ($i;1;200000)
  $names{$i}:="item"+value_to_text(($i*7321)%50000)
  $prices{$i}:=(($i*131)%10000)/8
End for
$found:=0
$where:=0
For ($k;1;200)
  $pos:=array_find($names;"item"+value_to_text($k*211))
  If ($pos>0)
    $found:=$found+1
    $where:=$where+$pos
  End if
End for
array_sort($names;>)
array_sort($prices;<)
$distinct:=1
For ($i;2;array_size($names))
  If ($names{$i}#$names{$i-1})
    $distinct:=$distinct+1
  End if
End for
$total:=0
For ($i;1;array_size($prices))
  $total:=$total+$prices{$i}
End for
$top:=$prices{1}
$list:=""
For ($i;1;array_size($names);4)
  $list:=$list+$names{$i}+";"
End for
$n:=text_length($list)
$first:=$names{1}
$list:=""
array_declare_text($names;0)
array_declare_real($prices;0)
)",
		"",
		std::string(kNumberText) + R"(def run():
    names = [''] * 200000
    prices = [0.0] * 200000
    for i in range(1, 200001):
        names[i - 1] = 'item' + str((i * 7321) % 50000)
        prices[i - 1] = ((i * 131) % 10000) / 8
    found = 0
    where = 0
    for k in range(1, 201):
        try:
            pos = names.index('item' + str(k * 211)) + 1
        except ValueError:
            pos = 0
        if pos > 0:
            found = found + 1
            where = where + pos
    names.sort()
    prices.sort(reverse=True)
    distinct = 1
    for i in range(1, len(names)):
        if names[i] != names[i - 1]:
            distinct = distinct + 1
    total = 0
    for p in prices:
        total = total + p
    top = prices[0]
    out = ''
    for i in range(0, len(names), 4):
        out += names[i] + ';'
    return found, where, distinct, total, top, len(out), names[0]
found, where, distinct, total, top, n, first = run()
print('$found=' + str(found))
print('$where=' + str(where))
print('$distinct=' + str(distinct))
print('$total=' + number_text(total))
print('$top=' + number_text(top))
print('$n=' + str(n))
print('$first=' + first)
)",
		"", true };
	RunWork(ioState, work);
}

// 100,000 orders of four properties: those above a value gathered and summed, quantities
// summed, the gathered ordered by two criteria, the distinct cities joined, the whole written
// as JSON, read back and filtered again.
void BM_HeldOrders(benchmark::State& ioState)
{
	static const Work work{ "held_orders",
		R"($cities:=collection_create("oslo";"rome";"lima";"kyiv";"nice";"bern";"riga")
$orders:=collection_create
For ($i;1;100000)
  $orders.push(object_create("id";$i;"city";$cities[$i%7];"price";(($i*37)%2000)/4+0.125;"qty";1+($i%9)))
End for
$big:=collection_create
$value:=0
For each ($o;$orders)
  If ($o.price*$o.qty>1000)
    $big.push($o)
    $value:=$value+($o.price*$o.qty)
  End if
End for each
$nbig:=$big.length
$qty:=$orders.sum("qty")
$sorted:=$big.orderBy("price desc, id asc")
$best:=$sorted[0].id
$places:=$orders.distinct("city").join(",")
$json:=json_text_from_value($orders)
$len:=text_length($json)
$back:=json_text_to_value($json)
$check:=0
For each ($o;$back)
  If ($o.city="rome")
    $check:=$check+$o.qty
  End if
End for each
$json:=""
$orders:=collection_create
$big:=$orders
$sorted:=$orders
$back:=$orders
)",
		"",
		R"(import json
def run():
    cities = ['oslo', 'rome', 'lima', 'kyiv', 'nice', 'bern', 'riga']
    orders = []
    for i in range(1, 100001):
        orders.append({'id': i, 'city': cities[i % 7], 'price': ((i * 37) % 2000) / 4 + 0.125, 'qty': 1 + (i % 9)})
    big = []
    value = 0
    for o in orders:
        if o['price'] * o['qty'] > 1000:
            big.append(o)
            value = value + o['price'] * o['qty']
    qty = sum(o['qty'] for o in orders)
    ordered = sorted(big, key=lambda o: (-o['price'], o['id']))
    best = ordered[0]['id']
    places = ','.join(sorted(set(o['city'] for o in orders)))
    text = json.dumps(orders, separators=(',', ':'))
    back = json.loads(text)
    check = 0
    for o in back:
        if o['city'] == 'rome':
            check = check + o['qty']
    return len(big), value, qty, best, places, len(text), check
nbig, value, qty, best, places, length, check = run()
print('$nbig=' + str(nbig))
print('$value=' + str(value))
print('$qty=' + str(qty))
print('$best=' + str(best))
print('$places=' + places)
print('$len=' + str(length))
print('$check=' + str(check))
)",
		"", true, true };
	RunWork(ioState, work);
}

// A text of 200,000 lines (10 million characters) built by appends, two replaces over it,
// a find loop, then split into lines each matched against a regular expression with a group.
void BM_HeldDocument(benchmark::State& ioState)
{
	static const Work work{ "held_document",
		R"($doc:=""
For ($i;1;200000)
  $doc:=$doc+"entry "+value_to_text($i)+": status=open; owner=user"+value_to_text($i%311)+"; total="+value_to_text($i%1000)+"\r"
End for
$doc:=text_replace($doc;"status=open";"status=closed")
$doc:=text_replace($doc;"owner=";"by ")
$hits:=0
$pos:=text_find("user42;";$doc)
While ($pos>0)
  $hits:=$hits+1
  $pos:=text_find("user42;";$doc;$pos+7)
End while
$lines:=text_split($doc;"\r";split_ignore_empty)
array_declare_long($at;0)
array_declare_long($len;0)
$matched:=0
$sum:=0
For each ($line;$lines)
  If (text_regular_expression_match("total=([0-9]+)5$";$line;1;$at;$len))
    $matched:=$matched+1
    $sum:=$sum+value_to_number(text_substring($line;$at{1};$len{1}))
  End if
End for each
$n:=text_length($doc)
$doc:=""
$lines:=collection_create
)",
		"",
		R"(import re
def run():
    doc = ''
    for i in range(1, 200001):
        doc += 'entry ' + str(i) + ': status=open; owner=user' + str(i % 311) + '; total=' + str(i % 1000) + '\r'
    doc = doc.replace('status=open', 'status=closed')
    doc = doc.replace('owner=', 'by ')
    hits = 0
    pos = doc.find('user42;')
    while pos >= 0:
        hits = hits + 1
        pos = doc.find('user42;', pos + 7)
    lines = [line for line in doc.split('\r') if line]
    matched = 0
    total = 0
    for line in lines:
        m = re.search('total=([0-9]+)5$', line)
        if m:
            matched = matched + 1
            total = total + int(m.group(1))
    return hits, matched, total, len(doc)
hits, matched, total, n = run()
print('$hits=' + str(hits))
print('$matched=' + str(matched))
print('$sum=' + str(total))
print('$n=' + str(n))
)",
		"", true };
	RunWork(ioState, work);
}

// 500,000 calls of a method of three parameters making a stock code, the caller measuring
// the code and reading its end back as a number.
void BM_HeldStockCodes(benchmark::State& ioState)
{
	static const Work work{ "held_stockcodes",
		R"($n:=0
$sum:=0
For ($i;1;500000)
  $code:=stock_code($i;"SKU";$i%13)
  $n:=$n+text_length($code)
  If (text_substring($code;1;1)="S")
    $sum:=$sum+value_to_number(text_substring($code;text_length($code)-1))
  End if
End for
)",
		"stock_code=$0:=$2+value_to_text($1*3)+\"-\"+value_to_text($3+10)\n",
		R"(def stock_code(i, prefix, shelf):
    return prefix + str(i * 3) + '-' + str(shelf + 10)
def run():
    n = 0
    total = 0
    for i in range(1, 500001):
        code = stock_code(i, 'SKU', i % 13)
        n = n + len(code)
        if code[0] == 'S':
            total = total + int(code[len(code) - 2:])
    return n, total
n, total = run()
print('$n=' + str(n))
print('$sum=' + str(total))
)",
		"", true };
	RunWork(ioState, work);
}

// For each over 300,000 objects twice: properties summed and counted, then the texts of
// some gathered into an array grown one element at a time.
void BM_HeldStock(benchmark::State& ioState)
{
	static const Work work{ "held_stock",
		R"($items:=collection_create
For ($i;1;300000)
  $items.push(object_create("sku";"p"+value_to_text($i%500);"stock";$i%40))
End for
$low:=0
$units:=0
For each ($item;$items)
  $units:=$units+$item.stock
  If ($item.stock<5)
    $low:=$low+1
  End if
End for each
array_declare_text($tags;0)
For each ($item;$items)
  If ($item.stock=39)
    array_elements_insert($tags;array_size($tags)+1)
    $tags{array_size($tags)}:=$item.sku
  End if
End for each
$ntags:=array_size($tags)
$last:=$tags{$ntags}
$items:=collection_create
array_declare_text($tags;0)
)",
		"",
		R"(def run():
    items = []
    for i in range(1, 300001):
        items.append({'sku': 'p' + str(i % 500), 'stock': i % 40})
    low = 0
    units = 0
    for item in items:
        units = units + item['stock']
        if item['stock'] < 5:
            low = low + 1
    tags = []
    for item in items:
        if item['stock'] == 39:
            tags.append(item['sku'])
    return low, units, len(tags), tags[-1]
low, units, ntags, last = run()
print('$low=' + str(low))
print('$units=' + str(units))
print('$ntags=' + str(ntags))
print('$last=' + last)
)",
		"", true, true };
	RunWork(ioState, work);
}

} // namespace

BENCHMARK(BM_HeldOrderLines)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldArrays)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldOrders)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldDocument)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldStockCodes)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldStock)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
