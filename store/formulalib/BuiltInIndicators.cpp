/*
 * Holds a fixed, read-only table of technical indicators as text: each row gives a name, a
 * directory, a short description, two display flags, the formula source, usage notes and the text
 * of a parameter form. Nothing is computed here; a source takes effect only once
 * CFormulaLibraryMemoryDb::AddBuiltInIndicators has compiled it and stored it as a record. Inside
 * a row the parts depend on each other: a parameter declared after INPUT is the one the form text
 * names as param<...>, so MA's M1 appears in both, and renaming it in one place means renaming it
 * in the other. Row order is also the order of installation.
 */
#include "store/formulalib/BuiltInIndicators.h"

namespace {

// Written with the usual parameters and line names of the classic definitions. Where a
// definition sums from the first bar (OBV), SUMANY stands for SUM(X,0): the first bar has no
// previous close, and SUM would stay without a value from there on.
constexpr BuiltInIndicator kBuiltInIndicators[] = {
    {u"MA", u"趋向指标", u"均线", false, true,
     u"INPUT: M1(5,250,1), M2(10,250,1), M3(20,250,1), M4(60,250,1);\r\n"
     u"MA1: MA(CLOSE(),M1);\r\nMA2: MA(CLOSE(),M2);\r\nMA3: MA(CLOSE(),M3);\r\nMA4: MA(CLOSE(),M4);",
     u"收盘价的M1、M2、M3、M4日简单移动平均线。\r\n股价在均线之上且均线向上为多头，反之为空头。",
     u"均线一:param<M1>日\r\n均线二:param<M2>日\r\n均线三:param<M3>日\r\n均线四:param<M4>日"},
    {u"BOLL", u"压力支撑指标", u"布林线", false, true,
     u"INPUT: N(20,120,5), P(2,10,1);\r\n"
     u"MID: MA(CLOSE(),N);\r\nUPPER: MID+P*STD(CLOSE(),N);\r\nLOWER: MID-P*STD(CLOSE(),N);",
     u"中轨为收盘价的N日均线，上下轨为中轨加减P倍N日标准差。\r\n股价触及上轨为压力，触及下轨为支撑。",
     u"中轨周期:param<N>日\r\n标准差倍数:param<P>"},
    {u"VOL", u"成交量指标", u"成交量", true, true,
     u"INPUT: M1(5,500,1), M2(10,500,1);\r\n"
     u"VOLUME: VOL(), VOLSTICK;\r\nMAVOL1: MA(VOLUME,M1);\r\nMAVOL2: MA(VOLUME,M2);",
     u"成交量柱线及其M1、M2日均线。\r\n价升量增为多头，价跌量增为空头。",
     u"均量一:param<M1>日\r\n均量二:param<M2>日"},
    {u"MACD", u"趋向指标", u"平滑异同平均线", true, true,
     u"INPUT: SHORT(12,200,2), LONG(26,200,2), MID(9,200,2);\r\n"
     u"DIF: EMA(CLOSE(),SHORT)-EMA(CLOSE(),LONG);\r\nDEA: EMA(DIF,MID);\r\nMACD: (DIF-DEA)*2, COLORSTICK;",
     u"DIF为快慢指数平均之差，DEA为DIF的平滑，柱线为两者之差的两倍。\r\nDIF上穿DEA为买入信号，下穿为卖出信号。",
     u"短期:param<SHORT>日\r\n长期:param<LONG>日\r\nDEA周期:param<MID>日"},
    {u"KDJ", u"超买超卖指标", u"随机指标", true, true,
     u"INPUT: N(9,100,1), M1(3,100,1), M2(3,100,1);\r\n"
     u"RSV:=(CLOSE()-LLV(LOW(),N))/(HHV(HIGH(),N)-LLV(LOW(),N))*100;\r\n"
     u"K: SMA(RSV,M1,1);\r\nD: SMA(K,M2,1);\r\nJ: 3*K-2*D;",
     u"K、D在80以上为超买，20以下为超卖。\r\nK上穿D为买入信号，下穿为卖出信号。",
     u"RSV周期:param<N>日\r\nK平滑:param<M1>\r\nD平滑:param<M2>"},
    {u"RSI", u"超买超卖指标", u"相对强弱指标", true, true,
     u"INPUT: N1(6,120,2), N2(12,250,2), N3(24,500,2);\r\nLC:=REF(CLOSE(),1);\r\n"
     u"RSI1: SMA(MAX(CLOSE()-LC,0),N1,1)/SMA(ABS(CLOSE()-LC),N1,1)*100;\r\n"
     u"RSI2: SMA(MAX(CLOSE()-LC,0),N2,1)/SMA(ABS(CLOSE()-LC),N2,1)*100;\r\n"
     u"RSI3: SMA(MAX(CLOSE()-LC,0),N3,1)/SMA(ABS(CLOSE()-LC),N3,1)*100;",
     u"RSI在80以上为超买，20以下为超卖。\r\n短期RSI上穿长期RSI为买入信号。",
     u"短期:param<N1>日\r\n中期:param<N2>日\r\n长期:param<N3>日"},

    // Trend.
    {u"DMI", u"趋向指标", u"趋向指标", true, true,
     u"INPUT: N(14,100,2), M(6,100,1);\r\n"
     u"TR:=SUM(MAX(MAX(HIGH()-LOW(),ABS(HIGH()-REF(CLOSE(),1))),ABS(LOW()-REF(CLOSE(),1))),N);\r\n"
     u"HD:=HIGH()-REF(HIGH(),1);\r\nLD:=REF(LOW(),1)-LOW();\r\n"
     u"DMP:=SUM(IF(HD>0 AND HD>LD,HD,0),N);\r\nDMM:=SUM(IF(LD>0 AND LD>HD,LD,0),N);\r\n"
     u"PDI: DMP*100/TR;\r\nMDI: DMM*100/TR;\r\n"
     u"ADX: MA(ABS(MDI-PDI)/(MDI+PDI)*100,M);\r\nADXR: (ADX+REF(ADX,M))/2;",
     u"PDI为上升方向线，MDI为下降方向线，ADX为趋向平均值。\r\n"
     u"PDI上穿MDI为买入信号，下穿为卖出信号；ADX向上表示趋势加强。",
     u"方向周期:param<N>日\r\n平滑周期:param<M>日"},
    {u"DMA", u"趋向指标", u"平行线差", true, true,
     u"INPUT: N1(10,300,2), N2(50,300,2), M(10,300,1);\r\n"
     u"DIF: MA(CLOSE(),N1)-MA(CLOSE(),N2);\r\nDIFMA: MA(DIF,M);",
     u"DIF为短期均线与长期均线之差，DIFMA为DIF的M日均线。\r\nDIF上穿DIFMA为买入信号，下穿为卖出信号。",
     u"短期:param<N1>日\r\n长期:param<N2>日\r\n平均:param<M>日"},
    {u"TRIX", u"趋向指标", u"三重指数平滑平均线", true, true,
     u"INPUT: N(12,100,3), M(9,100,1);\r\n"
     u"MTR:=EMA(EMA(EMA(CLOSE(),N),N),N);\r\n"
     u"TRIX: (MTR-REF(MTR,1))/REF(MTR,1)*100;\r\nMATRIX: MA(TRIX,M);",
     u"收盘价三次指数平滑后的变化率，滤去短期波动。\r\nTRIX上穿MATRIX为买入信号，下穿为卖出信号。",
     u"平滑周期:param<N>日\r\n平均:param<M>日"},
    {u"EXPMA", u"趋向指标", u"指数平均线", false, true,
     u"INPUT: M1(12,250,2), M2(50,250,2);\r\nEXP1: EMA(CLOSE(),M1);\r\nEXP2: EMA(CLOSE(),M2);",
     u"收盘价的M1、M2日指数平滑移动平均线。\r\n短期线上穿长期线为买入信号，下穿为卖出信号。",
     u"短期:param<M1>日\r\n长期:param<M2>日"},
    {u"ASI", u"趋向指标", u"振动升降指标", true, true,
     u"INPUT: M1(26,100,1), M2(10,100,1);\r\n"
     u"LC:=REF(CLOSE(),1);\r\nAA:=ABS(HIGH()-LC);\r\nBB:=ABS(LOW()-LC);\r\n"
     u"CC:=ABS(HIGH()-REF(LOW(),1));\r\nDD:=ABS(LC-REF(OPEN(),1));\r\n"
     u"R:=IF(AA>BB AND AA>CC,AA+BB/2+DD/4,IF(BB>CC AND BB>AA,BB+AA/2+DD/4,CC+DD/4));\r\n"
     u"X:=CLOSE()-LC+(CLOSE()-OPEN())/2+LC-REF(OPEN(),1);\r\n"
     u"SI:=16*X/R*MAX(AA,BB);\r\nASI: SUM(SI,M1);\r\nASIT: MA(ASI,M2);",
     u"以开高低收价格的关系衡量价格的真实走向。\r\nASI先于股价创新高或新低，预示股价将随之突破。",
     u"累计周期:param<M1>日\r\n平均:param<M2>日"},

    // Counter-trend.
    {u"BIAS", u"反趋向指标", u"乖离率", true, true,
     u"INPUT: N1(6,250,2), N2(12,250,2), N3(24,250,2);\r\n"
     u"BIAS1: (CLOSE()-MA(CLOSE(),N1))/MA(CLOSE(),N1)*100;\r\n"
     u"BIAS2: (CLOSE()-MA(CLOSE(),N2))/MA(CLOSE(),N2)*100;\r\n"
     u"BIAS3: (CLOSE()-MA(CLOSE(),N3))/MA(CLOSE(),N3)*100;",
     u"收盘价偏离其均线的百分比。\r\n正乖离过大有回落的可能，负乖离过大有反弹的可能。",
     u"短期:param<N1>日\r\n中期:param<N2>日\r\n长期:param<N3>日"},
    {u"WR", u"反趋向指标", u"威廉指标", true, true,
     u"INPUT: N(10,100,2), N1(6,100,2);\r\n"
     u"WR1: 100*(HHV(HIGH(),N)-CLOSE())/(HHV(HIGH(),N)-LLV(LOW(),N));\r\n"
     u"WR2: 100*(HHV(HIGH(),N1)-CLOSE())/(HHV(HIGH(),N1)-LLV(LOW(),N1));",
     u"收盘价在N日高低区间中距最高价的位置。\r\nWR在80以上为超卖，20以下为超买。",
     u"周期一:param<N>日\r\n周期二:param<N1>日"},

    // Overbought and oversold.
    {u"CCI", u"超买超卖指标", u"顺势指标", true, true,
     u"INPUT: N(14,100,2);\r\nTYP:=(HIGH()+LOW()+CLOSE())/3;\r\n"
     u"CCI: (TYP-MA(TYP,N))/(0.015*AVEDEV(TYP,N));",
     u"典型价格偏离其均值的程度。\r\nCCI在100以上为超买，-100以下为超卖。",
     u"周期:param<N>日"},

    // Oscillators.
    {u"ROC", u"摆动指标", u"变动率指标", true, true,
     u"INPUT: N(12,100,1), M(6,100,1);\r\n"
     u"ROC: 100*(CLOSE()-REF(CLOSE(),N))/REF(CLOSE(),N);\r\nMAROC: MA(ROC,M);",
     u"收盘价与N日前收盘价相比的变动百分比。\r\nROC上穿MAROC为买入信号，下穿为卖出信号。",
     u"周期:param<N>日\r\n平均:param<M>日"},
    {u"MTM", u"摆动指标", u"动量线", true, true,
     u"INPUT: N(12,100,1), M(6,100,1);\r\nMTM: CLOSE()-REF(CLOSE(),N);\r\nMTMMA: MA(MTM,M);",
     u"收盘价与N日前收盘价之差。\r\nMTM由下向上穿越零线为买入信号，由上向下为卖出信号。",
     u"周期:param<N>日\r\n平均:param<M>日"},
    {u"OSC", u"摆动指标", u"变动速率线", true, false,
     u"INPUT: N(20,100,2), M(6,100,2);\r\nOSC: 100*(CLOSE()-MA(CLOSE(),N));\r\nMAOSC: EXPMEMA(OSC,M);",
     u"收盘价与其N日均线之差。\r\nOSC上穿MAOSC为买入信号，下穿为卖出信号。",
     u"周期:param<N>日\r\n平滑:param<M>日"},
    {u"DPO", u"摆动指标", u"区间震荡线", true, false,
     u"INPUT: N(20,100,2), M(6,100,2);\r\nDPO: CLOSE()-REF(MA(CLOSE(),N),N/2);\r\nMADPO: MA(DPO,M);",
     u"收盘价与前移的均线之差，去除长期趋势后显示短期波动。\r\nDPO由负转正为买入信号，由正转负为卖出信号。",
     u"周期:param<N>日\r\n平均:param<M>日"},

    // Energy and sentiment.
    {u"PSY", u"能量指标", u"心理线", true, true,
     u"INPUT: N(12,100,2), M(6,100,2);\r\n"
     u"PSY: COUNT(CLOSE()>REF(CLOSE(),1),N)/N*100;\r\nPSYMA: MA(PSY,M);",
     u"N日内上涨天数所占的百分比。\r\nPSY在75以上为超买，25以下为超卖。",
     u"周期:param<N>日\r\n平均:param<M>日"},
    {u"VR", u"能量指标", u"成交量变异率", true, true,
     u"INPUT: N(26,100,5), M(6,100,1);\r\n"
     u"TH:=SUM(IF(CLOSE()>REF(CLOSE(),1),VOL(),0),N);\r\n"
     u"TL:=SUM(IF(CLOSE()<REF(CLOSE(),1),VOL(),0),N);\r\n"
     u"TQ:=SUM(IF(CLOSE()=REF(CLOSE(),1),VOL(),0),N);\r\n"
     u"VR: 100*(TH*2+TQ)/(TL*2+TQ);\r\nMAVR: MA(VR,M);",
     u"N日内上涨日成交量与下跌日成交量之比。\r\nVR在40到70之间为低价区，350以上为警戒区。",
     u"周期:param<N>日\r\n平均:param<M>日"},
    {u"BRAR", u"能量指标", u"情绪指标", true, true,
     u"INPUT: N(26,120,2);\r\n"
     u"BR: SUM(MAX(0,HIGH()-REF(CLOSE(),1)),N)/SUM(MAX(0,REF(CLOSE(),1)-LOW()),N)*100;\r\n"
     u"AR: SUM(HIGH()-OPEN(),N)/SUM(OPEN()-LOW(),N)*100;",
     u"AR为人气指标，以开盘价衡量买卖气势；BR为意愿指标，以昨收衡量买卖意愿。\r\n"
     u"AR、BR同时急升，股价将近峰顶；BR跌破AR，可能在底部。",
     u"周期:param<N>日"},
    {u"CR", u"能量指标", u"带状能量线", true, true,
     u"INPUT: N(26,100,5), M1(10,100,1), M2(20,100,1), M3(40,100,1), M4(62,100,1);\r\n"
     u"MID:=REF(HIGH()+LOW(),1)/2;\r\n"
     u"CR: SUM(MAX(0,HIGH()-MID),N)/SUM(MAX(0,MID-LOW()),N)*100;\r\n"
     u"MA1: REF(MA(CR,M1),M1/2.5+1);\r\nMA2: REF(MA(CR,M2),M2/2.5+1);\r\n"
     u"MA3: REF(MA(CR,M3),M3/2.5+1);\r\nMA4: REF(MA(CR,M4),M4/2.5+1);",
     u"以昨日中间价为准，比较N日内上涨与下跌的能量。\r\nCR在40以下为低位，300以上为高位。",
     u"周期:param<N>日\r\n均线一:param<M1>日\r\n均线二:param<M2>日\r\n均线三:param<M3>日\r\n均线四:param<M4>日"},

    // Volume.
    {u"OBV", u"成交量指标", u"累积能量线", true, true,
     u"INPUT: M(30,100,2);\r\n"
     u"VA:=IF(CLOSE()>REF(CLOSE(),1),VOL(),-VOL());\r\n"
     u"OBV: SUMANY(IF(CLOSE()=REF(CLOSE(),1),0,VA),0);\r\nMAOBV: MA(OBV,M);",
     u"上涨日加上成交量、下跌日减去成交量的累计值。\r\n股价创新高而OBV未创新高，预示上涨乏力。",
     u"平均:param<M>日"},
    {u"EMV", u"成交量指标", u"简易波动指标", true, true,
     u"INPUT: N(14,90,2), M(9,60,2);\r\n"
     u"VOLUME:=MA(VOL(),N)/VOL();\r\n"
     u"MID:=100*(HIGH()+LOW()-REF(HIGH()+LOW(),1))/(HIGH()+LOW());\r\n"
     u"EMV: MA(MID*VOLUME*(HIGH()-LOW())/MA(HIGH()-LOW(),N),N);\r\nMAEMV: MA(EMV,M);",
     u"结合价格中点的变动与成交量，衡量股价上涨或下跌的难易。\r\nEMV由负转正为买入信号，由正转负为卖出信号。",
     u"周期:param<N>日\r\n平均:param<M>日"},

    // Support and resistance.
    {u"SAR", u"压力支撑指标", u"抛物转向", false, true,
     u"INPUT: N(10,100,1), S(2,100,1), M(20,100,1);\r\nSAR: SAR(N,S,M), CYCLEDOT;",
     u"随时间加速逼近价格的止损点。\r\n股价向上突破SAR为买入信号，向下跌破为卖出信号。",
     u"计算周期:param<N>日\r\n步长:param<S>%\r\n极限值:param<M>%"},
    {u"ENE", u"压力支撑指标", u"轨道线", false, false,
     u"INPUT: N(25,120,2), M1(6,120,1), M2(6,120,1);\r\n"
     u"UPPER: (1+M1/100)*MA(CLOSE(),N);\r\nLOWER: (1-M2/100)*MA(CLOSE(),N);\r\nENE: (UPPER+LOWER)/2;",
     u"收盘价N日均线上下各偏移一定百分比所成的轨道。\r\n股价触及上轨为压力，触及下轨为支撑。",
     u"周期:param<N>日\r\n上轨:param<M1>%\r\n下轨:param<M2>%"},

    // Bulls against bears.
    {u"BBI", u"多空势力对比指标", u"多空指数", false, false,
     u"INPUT: M1(3,100,1), M2(6,100,1), M3(12,100,1), M4(24,100,1);\r\n"
     u"BBI: (MA(CLOSE(),M1)+MA(CLOSE(),M2)+MA(CLOSE(),M3)+MA(CLOSE(),M4))/4;",
     u"四条不同周期均线的平均。\r\n股价在BBI之上为多头，之下为空头。",
     u"均线一:param<M1>日\r\n均线二:param<M2>日\r\n均线三:param<M3>日\r\n均线四:param<M4>日"},
    {u"DKX", u"多空势力对比指标", u"多空线", true, false,
     u"INPUT: M(10,100,1);\r\nMID:=(3*CLOSE()+LOW()+OPEN()+HIGH())/6;\r\n"
     u"DKX: WMA(MID,20);\r\nMADKX: MA(DKX,M);",
     u"近20日价格中值的加权平均，越近的日子权重越大。\r\nDKX上穿MADKX为买入信号，下穿为卖出信号。",
     u"平均:param<M>日"},

    // The market as a whole: its index's advancing and declining stocks.
    {u"ADL", u"大盘指标", u"腾落指数", true, false,
     u"INPUT: M(7,60,1);\r\nADL: SUM(INDEXADV()-INDEXDEC(),0);\r\nMAADL: MA(ADL,M);",
     u"大盘每日上涨家数减下跌家数的累计值。\r\n指数上涨而ADL下降，预示大盘将回落。",
     u"平均:param<M>日"},
    {u"ADR", u"大盘指标", u"涨跌比率", true, false,
     u"INPUT: N(10,100,2), M(6,100,2);\r\nADR: SUM(INDEXADV(),N)/SUM(INDEXDEC(),N);\r\nMAADR: MA(ADR,M);",
     u"N日内大盘上涨家数之和与下跌家数之和的比值。\r\nADR在1.5以上为超买，0.5以下为超卖。",
     u"周期:param<N>日\r\n平均:param<M>日"},
    {u"OBOS", u"大盘指标", u"超买超卖指标", true, false,
     u"INPUT: N(10,100,2), M(6,100,2);\r\nOBOS: SUM(INDEXADV()-INDEXDEC(),N);\r\nMAOBOS: EXPMA(OBOS,M);",
     u"N日内大盘上涨家数与下跌家数之差的累计。\r\nOBOS过高为超买，过低为超卖。",
     u"周期:param<N>日\r\n平均:param<M>日"},

    // Statistics.
    {u"ATR", u"统计指标", u"真实波幅", true, false,
     u"INPUT: N(14,100,1);\r\n"
     u"MTR: MAX(MAX(HIGH()-LOW(),ABS(REF(CLOSE(),1)-HIGH())),ABS(REF(CLOSE(),1)-LOW()));\r\n"
     u"ATR: MA(MTR,N);",
     u"当日振幅与昨收到当日高低价距离中的最大者，及其N日均值。\r\nATR放大表示波动加剧。",
     u"周期:param<N>日"},
    {u"MASS", u"统计指标", u"梅斯线", true, false,
     u"INPUT: N1(9,100,2), N2(25,100,2), M(6,100,1);\r\n"
     u"MASS: SUM(MA(HIGH()-LOW(),N1)/MA(MA(HIGH()-LOW(),N1),N1),N2);\r\nMAMASS: MA(MASS,M);",
     u"高低价差的均值之比在N2日内的累计，衡量波幅的扩张与收缩。\r\nMASS升破27后跌破26.5，预示趋势反转。",
     u"短期:param<N1>日\r\n长期:param<N2>日\r\n平均:param<M>日"},

    // Strength against the market.
    {u"QR", u"强弱指标", u"强弱指标", true, false,
     u"INPUT: N(21,100,1);\r\n"
     u"个股: (CLOSE()-REF(CLOSE(),N))/REF(CLOSE(),N)*100;\r\n"
     u"大盘: (INDEXC()-REF(INDEXC(),N))/REF(INDEXC(),N)*100;\r\n"
     u"强弱值: EMA(个股-大盘,2), COLORSTICK;",
     u"个股与大盘N日涨幅之差。\r\n强弱值在零线之上表示个股强于大盘。",
     u"周期:param<N>日"},

    // Intraday.
    {u"LB", u"分时指标", u"量比", true, false, u"LB: FSLB();",
     u"开盘以来每分钟平均成交量与过去5日每分钟平均成交量之比。\r\n量比大于1表示成交放大。", u""},
};

}  // namespace

// The array is a namespace-scope constant, so the span and the string pointers in its rows stay
// valid for the whole run and callers may keep them. Reordering rows changes which ids a newly
// filled library hands out. A row's directory should name a directory directly under 技术指标; for a
// name not found there the installer tries to create one. A row's name has to be unique across the
// library, directories included, because the installer skips a name that is already taken: that is
// why DMI, described as 趋向指标, can sit in the directory 趋向指标 without a clash.
std::span<const BuiltInIndicator> BuiltInIndicatorTable() { return kBuiltInIndicators; }
