// The formula library that the compiler benchmark compiles: 500 indicators of typical size
// in six shapes, each with its own parameters. The compiler tests check their parsers on
// the same sources.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Builds formula source texts in memory by splicing decimal numbers into six fixed templates. The
// number helper turns an int into UTF-16 text, and the generator picks template and numbers from a
// running index alone, so the same count gives the same texts in the same order on every run.
inline std::u16string FormulaLibraryNumber(int value) {
  const std::string text = std::to_string(value);
  return std::u16string(text.begin(), text.end());
}

// Indicators as users write them, each with its own parameters.
inline std::vector<std::u16string> FormulaLibrarySources(size_t count = 500) {
  std::vector<std::u16string> sources;
  // Each pass appends exactly one source, so i is also the index of the source being built, and a
  // count of 0 returns an empty list.
  for (int i = 0; sources.size() < count; ++i) {
    // n runs from 5 to 54 and m from 10 to 99, each wrapping on its own, so n can exceed m: i = 91
    // gives 46 and 11.
    const std::u16string n = FormulaLibraryNumber(5 + i % 50);
    const std::u16string m = FormulaLibraryNumber(10 + i % 90);
    switch (i % 6) {
      case 0:
        sources.push_back(u"INPUT: N1(" + n + u",300,1), N2(" + m + u",300,1);\r\nMA1: MA(CLOSE(),N1);\r\n"
                          u"MA2: MA(CLOSE(),N2);\r\nMA3: MA(CLOSE(),N1+N2), COLORYELLOW;\r\n");
        break;
      case 1:
        sources.push_back(u"INPUT: SHORT(" + n + u",200,2), LONG(" + m + u",200,2), MID(9,200,2);\r\n"
                          u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\n"
                          u"MACD: (DIF-DEA)*2, COLORSTICK;\r\n");
        break;
      case 2:
        sources.push_back(u"INPUT: N(" + n + u",100,1), M1(3,100,1), M2(3,100,1);\r\n"
                          u"RSV:=(CLOSE()-LLV(LOW(),N))/(HHV(HIGH(),N)-LLV(LOW(),N))*100;\r\n"
                          u"K: SMA(RSV,M1,1);\r\nD: SMA(K,M2,1);\r\nJ: 3*K-2*D;\r\nREFLINE: 20, 50, 80;\r\n");
        break;
      case 3:
        sources.push_back(u"INPUT: N1(" + n + u",120,2), N2(" + m + u",250,2);\r\nLC:=REF(CLOSE(),1);\r\n"
                          u"RSI1: SMA(MAX(CLOSE()-LC,0),N1,1)/SMA(ABS(CLOSE()-LC),N1,1)*100;\r\n"
                          u"RSI2: SMA(MAX(CLOSE()-LC,0),N2,1)/SMA(ABS(CLOSE()-LC),N2,1)*100;\r\n");
        break;
      case 4:
        // Only n varies in this shape; m is not used.
        sources.push_back(u"INPUT: N(" + n + u",120,5), P(2,10,1);\r\nMID: MA(CLOSE(),N);\r\n"
                          u"UPPER: MID+P*STD(CLOSE(),N), COLORRED;\r\nLOWER: MID-P*STD(CLOSE(),N), COLORGREEN;\r\n");
        break;
      default:
        // Remainder 5 lands here. The numbers go straight into the MA calls, with no INPUT line: i
        // = 5 gives MA(CLOSE(),10) and MA(CLOSE(),15).
        sources.push_back(u"// crossing with a mark\r\nA:=MA(CLOSE()," + n + u");\r\nB:=MA(CLOSE()," + m + u");\r\n"
                          u"UP:=CROSS(A,B);\r\nX: IF(UP, A, B), LINETHICK2;\r\n"
                          u"IF UP THEN BEGIN S:=1; END ELSE S:=0;\r\nDRAWTEXT(UP, LOW(), '金叉');\r\n");
        break;
    }
  }
  return sources;
}
