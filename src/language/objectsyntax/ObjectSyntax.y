/* The object-syntax grammar: statements and expressions of the language over method tokens.
   Generated into an LALR(1) parser whose value stack holds tree nodes; the configuration
   owns every node, so nothing here frees a node. Messages use these symbol names. */

%code requires {
#include "language/objectsyntax/VQzParseTreeNode.h"
}

%code {
#include "language/objectsyntax/VQzParserConfig.h"

#include <cstring>
#include <new>

namespace {

int yylex(VQzParseTreeNode** outNode, VQzParserConfig& ioConfig)
{
	return ioConfig.NextToken(*outNode);
}

// Error recovery resumes in the deepest state that can shift the error token and then the
// token that was refused, so that an unfinished condition or expression is recovered at its
// statement (its line end then closes it) rather than at the first expression that could
// start with an error, where every later token up to the end would be discarded.
template<typename State, typename Value>
void ResyncForRecovery(const State* inBottom, State*& ioTop, Value*& ioValues, int& ioState, int inToken);

}	// namespace

#undef yyerror
#define yyerror(Config, Message) \
	((Config).ReportParseError(Message), \
	 std::strncmp((Message), "syntax error", 12) == 0 && yychar > 0 ? ResyncForRecovery(yyss, yyssp, yyvsp, yystate, int(yytoken)) : void())

namespace {

VQzParseTreeNode* New(VQzParserConfig& ioConfig, uBYTE inKind)
{
	return ioConfig.MakeNode(inKind);
}

// The error token carries the last node the lexer delivered, none before the first.
VQzParseTreeNode* ErrorNode(VQzParserConfig& ioConfig, VQzParseTreeNode* inNode)
{
	return inNode ? inNode : ioConfig.MakeNode(TokenUnparsedLine);
}

VQzParseTreeNode* Holding(VQzParseTreeNode* inParent, std::initializer_list<VQzParseTreeNode*> inChildren)
{
	AddChildren(inParent, inChildren);
	return inParent;
}

VQzParseTreeNode* Mark(VQzParseTreeNode* inNode)
{
	inNode->SetStatementEnd(true);
	return inNode;
}

VQzParseTreeNode* EndOfLine(VQzParserConfig& ioConfig, VQzParseTreeNode* inNode)
{
	inNode->SetStatementEnd(true);
	ioConfig.NextLine();
	return inNode;
}

}	// namespace

#define YYMALLOC(size) ::operator new(size, std::nothrow)
#define YYFREE(block) ::operator delete(block)
}

%define api.pure full
%define api.value.type {VQzParseTreeNode*}
%define parse.error verbose
%define parse.lac full
%param {VQzParserConfig& config}
%define api.prefix {qzos}

%code top {
// Fixed stacks: nesting beyond them ends the parse with "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
}

%token CONSTANTE XCRITERE LOCALVAR GLOBGLOBVAR PARAMETRE PARAMDECL VARIAB TOKENMEMBER
%token TOKENVARIABLE XPROC EXTERNQz FONCTION POUR FINPOUR FOREACH ENDFOREACH REPETER JUSQUA
%token TANTQUE FINTANT SI SINON FINSI USE ENDUSE CASEOF DEUXPOINT ENDCASE VIRGULE ASSIGNE
%token POINTEUR PARENG PAREND LEFTBRACKET RIGHTBRACKET LEFT_SUBSCRIPT RIGHT_SUBSCRIPT
%token LEFTSTRING RIGHTSTRING COMMENT ERRCHAR XCONSTANT BEGINSQL ENDSQL CODESQL
%token PLUS MOINS DIVISE MULTIPLIE PUISSANCE DIVENT XMODULO HOMOTHORIZ HOMOTVERTI
%token SHIFTRIGHTBOOL SHIFTLEFTBOOL BITSETBOOL BITCLEARBOOL BITTESTBOOL
%token INFBOOL SUPBOOL EGALBOOL DIFBOOL ETBOOL OUBOOL INFEGAL SUPEGAL XORBOOL NOTBOOL
%token FOURCHBOOL _TRUE _FALSE DOT NONE EOL
%token START_STATMENT START_METHOD START_LOOP_HEADER START_LOOP_TRAILER
%token START_BRANCH_HEADER START_BRANCH_TRAILER START_LINE UNARY

%left INFBOOL SUPBOOL EGALBOOL DIFBOOL INFEGAL SUPEGAL
%left PLUS MOINS DIVISE MULTIPLIE PUISSANCE DIVENT XMODULO HOMOTHORIZ HOMOTVERTI SHIFTRIGHTBOOL SHIFTLEFTBOOL BITSETBOOL BITCLEARBOOL BITTESTBOOL ETBOOL OUBOOL XORBOOL
%precedence UNARY

%start start

%%

start
	: START_METHOD method { config.SetRoot($2); }
	| START_STATMENT statment_line { config.SetRoot($2); }
	| START_LOOP_HEADER loop_header { config.SetRoot($2); }
	| START_LOOP_TRAILER loop_trailer { config.SetRoot($2); }
	| START_BRANCH_HEADER branch_header { config.SetRoot($2); }
	| START_BRANCH_TRAILER branch_trailer { config.SetRoot($2); }
	| START_LINE line { config.SetRoot($2); }
	;

loop_header: tantque_header | repeter_header | pour_header ;
branch_header: si_header | sinon_header | case_of_header | case_header ;
loop_trailer: tantque_trailer | repeter_trailer | pour_trailer ;
branch_trailer: si_trailer | case_of_trailer ;

line
	: branch_trailer | loop_trailer | branch_header | loop_header | statment_line
	| sql_header | sql_trailer | sql_line | foreach_header | foreach_trailer
	| use_header | use_trailer
	;

method: block_list ;

block_list
	: block_list block { $$ = Holding($1, {$2}); }
	| %empty { $$ = New(config, TokenTransient40); }
	;

block
	: statment_line { $$ = Mark($1); }
	| loop { $$ = Mark($1); }
	| branch { $$ = Mark($1); }
	| use_block { $$ = Mark($1); }
	| sql_header sql_stmts sql_trailer { $$ = Holding($1, {$2}); }
	;

use_block: use_header block_list use_trailer { $$ = Holding($1, {$2, $3}); } ;
use_header: USE PARENG expression PAREND _EOL { $$ = Holding($1, {$3}); } ;
use_trailer: ENDUSE _EOL ;
sql_header: BEGINSQL _EOL ;
sql_trailer: ENDSQL _EOL ;
sql_line: _code_sql _EOL ;

_code_sql
	: CODESQL { $$ = Holding(New(config, TokenTransient40), {$1}); }
	| _code_sql CODESQL { $$ = Holding($1, {$2}); }
	;

sql_stmts
	: sql_stmts sql_line { $$ = Holding($1, {$2}); }
	| %empty { $$ = New(config, TokenTransient40); }
	;

loop
	: tantque_header block_list tantque_trailer { $$ = Holding($1, {$2}); }
	| repeter_header block_list repeter_trailer { $$ = Holding($1, {$2}); MoveFirstChild($1, $3); }
	| pour_header block_list pour_trailer { $$ = Holding($1, {$2}); }
	| foreach_header block_list foreach_trailer { $$ = Holding($1, {$2}); }
	;

tantque_header: TANTQUE expression _EOL { $$ = Holding($1, {$2}); } ;
repeter_header: REPETER _EOL ;

pour_header
	: POUR PARENG left_val VIRGULE expression VIRGULE expression PAREND _EOL { $$ = Holding($1, {$3, $5, $7}); }
	| POUR PARENG left_val VIRGULE expression VIRGULE expression VIRGULE expression PAREND _EOL { $$ = Holding($1, {$3, $5, $7, $9}); }
	;

foreach_header
	: FOREACH PARENG left_val VIRGULE expression PAREND _EOL { $$ = Holding($1, {$3, $5}); }
	| FOREACH PARENG left_val VIRGULE expression VIRGULE expression PAREND _EOL { $$ = Holding($1, {$3, $5, $7}); }
	| FOREACH PARENG left_val VIRGULE expression VIRGULE expression VIRGULE expression PAREND _EOL { $$ = Holding($1, {$3, $5, $7, $9}); }
	| for_each_while
	| for_each_until
	;

for_each_while
	: FOREACH PARENG left_val VIRGULE expression PAREND tantque_header { $$ = Holding($1, {$3, $5, $7}); }
	| FOREACH PARENG left_val VIRGULE expression VIRGULE expression PAREND tantque_header { $$ = Holding($1, {$3, $5, $7, $9}); }
	| FOREACH PARENG left_val VIRGULE expression VIRGULE expression VIRGULE expression PAREND tantque_header { $$ = Holding($1, {$3, $5, $7, $9, $11}); }
	;

for_each_until
	: FOREACH PARENG left_val VIRGULE expression PAREND repeter_trailer { $$ = Holding($1, {$3, $5, $7}); }
	| FOREACH PARENG left_val VIRGULE expression VIRGULE expression PAREND repeter_trailer { $$ = Holding($1, {$3, $5, $7, $9}); }
	| FOREACH PARENG left_val VIRGULE expression VIRGULE expression VIRGULE expression PAREND repeter_trailer { $$ = Holding($1, {$3, $5, $7, $9, $11}); }
	;

tantque_trailer: FINTANT _EOL ;
repeter_trailer: JUSQUA expression _EOL { $$ = Holding(New(config, TokenUntil), {$2}); } ;
pour_trailer: FINPOUR _EOL ;
foreach_trailer: ENDFOREACH _EOL ;

branch
	: si_header block_list si_trailer { $$ = Holding($1, {$2}); }
	| si_header block_list sinon_header block_list si_trailer { $$ = Holding($1, {$2, $4}); }
	| case_of
	;

si_header
	: SI expression _EOL { $$ = Holding($1, {$2}); }
	| SI error _EOL { $$ = Holding($1, {New(config, TokenUnparsedLine)}); config.RecordParseError($1, 0); yyerrok; yyclearin; }
	;

si_trailer: FINSI _EOL ;
sinon_header: SINON _EOL ;

case_of
	: case_of_header case_of_block_lst case_of_trailer { $$ = Holding($1, {$2}); }
	| case_of_header case_of_block_lst sinon_header block_list case_of_trailer { $$ = Holding($1, {$2, $4}); }
	| case_of_header sinon_header block_list case_of_trailer { $$ = Holding($1, {New(config, TokenTransient40), $3}); }
	| case_of_header case_of_trailer
	;

case_of_header: CASEOF Empty_Block_Lst { $$ = Holding($1, {$2}); } ;
case_of_trailer: ENDCASE _EOL ;
case_of_block: case_header block_list { $$ = Holding($1, {$2}); } ;

case_header
	: DEUXPOINT expression _EOL { $$ = Holding($1, {$2}); }
	| DEUXPOINT error _EOL { $$ = Holding($1, {New(config, TokenUnparsedLine)}); config.RecordParseError($1, 0); yyerrok; yyclearin; }
	;

case_of_block_lst
	: case_of_block_lst case_of_block { $$ = Holding($1, {$2}); }
	| case_of_block { $$ = Holding(New(config, TokenTransient40), {$1}); }
	;

statment_line
	: assignment _EOL { $$ = Mark($1); }
	| expression _EOL { $$ = Mark($1); }
	| _EOL { $$ = Mark($1); }
	| error _EOL { $$ = Mark(ErrorNode(config, $1)); config.RecordParseError($$, 0); yyerrok; yyclearin; }
	;

_EOL
	: EOL { $$ = EndOfLine(config, $1); }
	| VIRGULE EOL { $$ = EndOfLine(config, $2); }
	| _comment EOL { $$ = EndOfLine(config, Holding(New(config, TokenTransient40), {$1, $2})); }
	| VIRGULE _comment EOL { $$ = EndOfLine(config, Holding(New(config, TokenTransient40), {$2, $3})); }
	;

Empty_Block_Lst
	: Empty_Block_Lst _EOL { $$ = Holding($1, {$2}); }
	| _EOL { $$ = Holding(New(config, TokenTransient40), {$1}); }
	;

assignment: left_val ASSIGNE expression { $$ = Holding($2, {$1, $3}); } ;

left_val
	: addressable
	| left_val LEFTSTRING expression RIGHTSTRING { $$ = Holding($2, {$1, $3}); }
	| dereferenced_pointer
	| PARENG left_val PAREND { $$ = Holding(New(config, TokenOpenParen), {$2}); }
	| obj_expression
	| right_val_might_be_object LEFTSTRING expression RIGHTSTRING { $$ = Holding($2, {$1, $3}); }
	;

obj_expression
	: left_val DOT TOKENMEMBER { $$ = Holding(New(config, TokenMember), {$1, $3}); }
	| right_val_might_be_object DOT TOKENMEMBER { $$ = Holding(New(config, TokenMember), {$1, $3}); }
	| left_val LEFT_SUBSCRIPT expression RIGHT_SUBSCRIPT { $$ = Holding(New(config, TokenOpenBracket), {$1, $3}); }
	| right_val_might_be_object LEFT_SUBSCRIPT expression RIGHT_SUBSCRIPT { $$ = Holding(New(config, TokenOpenBracket), {$1, $3}); }
	| obj_expression PARENG expr_arg_list PAREND { $$ = Holding(New(config, TokenTransient45), {$1, $3}); }
	| obj_expression PARENG PAREND { $$ = Holding(New(config, TokenTransient45), {$1}); }
	;

dereferenced_pointer
	: left_val POINTEUR { $$ = Holding($2, {$1, New(config, TokenTransient40)}); }
	| right_val_might_be_object POINTEUR { $$ = Holding($2, {$1, New(config, TokenTransient40)}); }
	;

LValue_can_be_array: var_can_be_array | dereferenced_pointer ;
addressable: var | array_or_blob_element ;

array_or_blob_element
	: LValue_can_be_array LEFTBRACKET expression RIGHTBRACKET { $$ = Holding($2, {$1, $3}); }
	| _param LEFTBRACKET expression RIGHTBRACKET { $$ = Holding($2, {$1, $3}); }
	| XCRITERE LEFTBRACKET expression RIGHTBRACKET { $$ = Holding($2, {$1, $3}); }
	| LValue_can_be_array LEFTBRACKET expression RIGHTBRACKET LEFTBRACKET expression RIGHTBRACKET { Holding($2, {$1, $3}); $$ = Holding($5, {$2, $6}); }
	;

right_val_might_be_object
	: call
	| PARENG right_val_might_be_object PAREND { $$ = $2; }
	;

right_val_might_be_ref
	: right_val_might_be_object
	| POINTEUR addressable { $$ = Holding($1, {New(config, TokenTransient40), $2}); }
	| PARENG POINTEUR addressable PAREND { Holding($2, {New(config, TokenTransient40), $3}); $$ = Holding($1, {$2}); }
	| POINTEUR error { $$ = Holding($1, {New(config, TokenTransient40), New(config, TokenUnparsedLine)}); config.RecordParseError($1, 0); yyerrok; yyclearin; }
	;

right_val_cst
	: CONSTANTE
	| XCONSTANT
	| CONSTANTE LEFTSTRING expression RIGHTSTRING { $$ = Holding($2, {$1, $3}); }
	| _TRUE
	| _FALSE
	| PARENG right_val_cst PAREND { $$ = $2; }
	;

right_val: right_val_cst | right_val_might_be_ref ;

operator_expression
	: expression PLUS expression { $$ = Holding($2, {$1, $3}); }
	| expression MOINS expression { $$ = Holding($2, {$1, $3}); }
	| expression DIVISE expression { $$ = Holding($2, {$1, $3}); }
	| expression MULTIPLIE expression { $$ = Holding($2, {$1, $3}); }
	| expression PUISSANCE expression { $$ = Holding($2, {$1, $3}); }
	| expression DIVENT expression { $$ = Holding($2, {$1, $3}); }
	| expression XMODULO expression { $$ = Holding($2, {$1, $3}); }
	| expression HOMOTHORIZ expression { $$ = Holding($2, {$1, $3}); }
	| expression HOMOTVERTI expression { $$ = Holding($2, {$1, $3}); }
	| expression SHIFTRIGHTBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression SHIFTLEFTBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression BITSETBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression BITCLEARBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression BITTESTBOOL expression { $$ = Holding($2, {$1, $3}); }
	| MOINS expression %prec UNARY { $$ = Holding($1, {$2}); }
	| PLUS expression %prec UNARY { $$ = Holding($1, {$2}); }
	| expression INFBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression SUPBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression EGALBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression DIFBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression INFEGAL expression { $$ = Holding($2, {$1, $3}); }
	| expression SUPEGAL expression { $$ = Holding($2, {$1, $3}); }
	| expression ETBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression OUBOOL expression { $$ = Holding($2, {$1, $3}); }
	| expression XORBOOL expression { $$ = Holding($2, {$1, $3}); }
	| NOTBOOL expression %prec UNARY { $$ = Holding($1, {$2}); }
	| PARENG operator_expression PAREND { $$ = Holding($1, {$2}); }
	;

expression: right_val | left_val | operator_expression ;

call
	: func PARENG expr_arg_list PAREND { $$ = Holding($1, {$3}); }
	| func
	| command
	| error PARENG expr_arg_list PAREND { $$ = Holding(ErrorNode(config, $1), {$3}); config.RecordParseError($$, 16); }
	| error PARENG PAREND { $$ = ErrorNode(config, $1); config.RecordParseError($$, 16); }
	| var PARENG expr_arg_list PAREND { $$ = Holding($1, {$3}); config.RecordParseError($1, 17); }
	| var PARENG PAREND { config.RecordParseError($1, 17); }
	;

command
	: FONCTION PARENG extended_arg_list PAREND { $$ = Holding($1, {$3}); }
	| FONCTION
	| FONCTION PARENG PAREND
	;

extended_arg_list
	: argument { $$ = Holding(New(config, kNodeArgumentList), {$1}); }
	| extended_arg_list VIRGULE argument { $$ = Holding($1, {$3}); }
	| extended_arg_list VIRGULE comparaison expression { $$ = Holding($1, {$3, $4}); }
	;

argument: expression | operation | assignment ;

expr_arg_list
	: expression { $$ = Holding(New(config, kNodeArgumentList), {$1}); }
	| expr_arg_list VIRGULE expression { $$ = Holding($1, {$3}); }
	;

_comment
	: COMMENT { $$ = Holding(New(config, TokenTransient40), {$1}); }
	| _comment COMMENT { $$ = Holding($1, {$2}); }
	;

_param
	: PARAMETRE
	| PARAMDECL LEFTBRACKET expression RIGHTBRACKET { $$ = Holding($1, {$3}); }
	;

func: XPROC | EXTERNQz ;
var: GLOBGLOBVAR | _param | VARIAB | XCRITERE | LOCALVAR | TOKENVARIABLE ;
var_can_be_array: GLOBGLOBVAR | VARIAB | LOCALVAR ;

operation
	: PLUS | MOINS | DIVISE | MULTIPLIE | PUISSANCE | DIVENT | XMODULO | HOMOTHORIZ | HOMOTVERTI
	| SHIFTRIGHTBOOL | SHIFTLEFTBOOL | BITSETBOOL | BITCLEARBOOL | BITTESTBOOL
	| INFBOOL | SUPBOOL | EGALBOOL | DIFBOOL | ETBOOL | OUBOOL | INFEGAL | SUPEGAL | XORBOOL
	;

comparaison: INFBOOL | SUPBOOL | EGALBOOL | DIFBOOL | ETBOOL | OUBOOL | INFEGAL | SUPEGAL | XORBOOL ;

%%

namespace {

// Whether the state has an action other than an error for the token.
bool StateAcceptsToken(int inState, int inToken)
{
	int n = yypact[inState];
	if (!yypact_value_is_default(n)) {
		n += inToken;
		if (0 <= n && n <= YYLAST && yycheck[n] == inToken)
			return !yytable_value_is_error(yytable[n]);
	}
	return yydefact[inState] != 0;
}

// The deepest state that can shift the error token and then the token, or null.
template<typename State>
State* FindRecoveryState(const State* inBottom, State* inTop, int inToken)
{
	for (State* top = inTop;; --top) {
		int n = yypact[*top];
		if (!yypact_value_is_default(n)) {
			n += YYSYMBOL_YYerror;
			if (0 <= n && n <= YYLAST && yycheck[n] == YYSYMBOL_YYerror && yytable[n] > 0 && StateAcceptsToken(yytable[n], inToken))
				return top;
		}
		if (top == inBottom)
			return nullptr;
	}
}

template<typename State, typename Value>
void ResyncForRecovery(const State* inBottom, State*& ioTop, Value*& ioValues, int& ioState, int inToken)
{
	// A token that follows no error (an unread line, say) is discarded: then the line end
	// is what must be accepted.
	State* top = FindRecoveryState(inBottom, ioTop, inToken);
	if (!top)
		top = FindRecoveryState(inBottom, ioTop, int(YYSYMBOL_EOL));
	if (!top)
		return;
	ioValues -= ioTop - top;
	ioTop = top;
	ioState = *top;
}

}	// namespace

int ParseObjectSyntax(VQzParserConfig& ioConfig)
{
	try {
		return qzosparse(ioConfig);
	} catch (const std::bad_alloc&) {
		ioConfig.ReportParseError("memory exhausted");
		return 2;
	}
}
