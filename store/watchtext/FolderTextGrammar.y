/* The grammar of the folder text (see FolderText.h). Bison makes the LALR(1) push parser
   that ReadFolderText drives with the tokens of its scanner.

   Reductions follow Bison's default: a state with one possible reduction reduces without
   a lookahead. So a folder is reduced, and handed over, only when the token after it has
   been read; and when that token is a code right after a code, the folder up to the
   first code is still reduced before the error is found. The partial imports rely on
   exactly these two points. */

%code requires {
#include <cstddef>

namespace watchtext_detail {
struct CodeNode;
class CFolderTextParse;
}  // namespace watchtext_detail

/* One parser stack entry: a token's text in the arena, or a list of codes. */
struct FOLDERTEXT_VALUE {
  const char16_t* Text;
  size_t Length;
  watchtext_detail::CodeNode* First;
  watchtext_detail::CodeNode* Last;
};
}

%code {
#include "store/watchtext/FolderTextParse.h"

/* Errors are reported by ReadFolderText from the parser's result. */
static void foldertext_error(watchtext_detail::CFolderTextParse&, const char*) {}
}

%define api.pure full
%define api.push-pull push
%define api.prefix {foldertext_}
%define api.token.prefix {TOK_}
%define api.value.type {struct FOLDERTEXT_VALUE}
%parse-param {watchtext_detail::CFolderTextParse& parse}
%expect 0

%token HEADER "header"
%token CODE "code"
%token COMMA ","

%%

script
  : folders
  ;

folders
  : folder
  | folders folder
  ;

folder
  : HEADER codes                        { parse.OnFolder($1, $2); }
  ;

codes
  : %empty                              { $$ = parse.EmptyList(); }
  | CODE                                { $$ = parse.Append(parse.EmptyList(), $1); }
  | codes "," CODE                      { $$ = parse.Append($1, $3); }
  ;

%%
