// Tokens of the formula language. A token's code is the number of the lexical rule that
// produces it, and the parser's terminals carry the same numbers (0 is the end of input).
// Rules 1 (blanks and comments) and 2 (line breaks) produce no token.
#pragma once

enum FORMULA_TOKEN : int {
  TOKEN_END = 0,
  TOKEN_BLANK = 1,
  TOKEN_NEWLINE = 2,
  TOKEN_IF = 3,
  TOKEN_ELSE = 4,
  TOKEN_THEN = 5,
  TOKEN_FOR = 6,
  TOKEN_DO = 7,
  TOKEN_WHILE = 8,
  TOKEN_BREAK = 9,
  TOKEN_LOOP = 10,
  TOKEN_BEGIN = 11,
  TOKEN_ENDBLOCK = 12,  // the keyword END
  TOKEN_VARIABLE = 13,
  TOKEN_INPUT = 14,
  TOKEN_REFLINE = 15,
  TOKEN_COMMA = 16,
  TOKEN_SEMICOLON = 17,
  TOKEN_COLON = 18,
  TOKEN_DOT = 19,
  TOKEN_LPAREN = 20,
  TOKEN_RPAREN = 21,
  TOKEN_LBRACKET = 22,
  TOKEN_RBRACKET = 23,
  TOKEN_STAR = 24,
  TOKEN_SLASH = 25,
  TOKEN_PLUS = 26,
  TOKEN_MINUS = 27,
  TOKEN_PERCENT = 28,
  TOKEN_ASSIGN = 29,  // :=
  TOKEN_EQUAL = 30,
  TOKEN_NOTEQUAL = 31,  // != and <>
  TOKEN_GREATER = 32,
  TOKEN_GREATEREQUAL = 33,
  TOKEN_LESS = 34,
  TOKEN_LESSEQUAL = 35,
  TOKEN_NOT = 36,
  TOKEN_AND = 37,
  TOKEN_OR = 38,
  TOKEN_NOTITLE = 39,
  TOKEN_COLORBLACK = 40,  // the ten colour keywords, 40 to 49
  TOKEN_COLORBLUE = 41,
  TOKEN_COLORBROWN = 42,
  TOKEN_COLORCYAN = 43,
  TOKEN_COLORGRAY = 44,
  TOKEN_COLORGREEN = 45,
  TOKEN_COLORMAGENTA = 46,
  TOKEN_COLORRED = 47,
  TOKEN_COLORWHITE = 48,
  TOKEN_COLORYELLOW = 49,
  TOKEN_COLORHEX = 50,  // COLORrrggbb
  TOKEN_NODRAW = 51,    // the ten line-style keywords, 51 to 60
  TOKEN_CROSSDOT = 52,
  TOKEN_CYCLEDOT = 53,
  TOKEN_POINTDOT = 54,
  TOKEN_STICK = 55,
  TOKEN_LINESTICK = 56,
  TOKEN_COLORSTICK = 57,
  TOKEN_VOLSTICK = 58,
  TOKEN_COLOR3D = 59,
  TOKEN_STICK3D = 60,
  TOKEN_LINETHICK = 61,
  TOKEN_SHIFT = 62,
  TOKEN_PRECISION = 63,
  TOKEN_NUMBER = 64,
  TOKEN_IDENTIFIER = 65,
  TOKEN_STRING = 66,
  TOKEN_LABEL = 67,
  TOKEN_RULE_COUNT = 68,
};

inline bool IsColourToken(int token) { return token >= TOKEN_COLORBLACK && token <= TOKEN_COLORHEX; }
inline bool IsStyleToken(int token) { return token >= TOKEN_NODRAW && token <= TOKEN_STICK3D; }
