#!/usr/bin/python3
"""Builds formulas.xlsx: a table of formulas whose values LibreOffice computed.

openpyxl writes the formulas without values; LibreOffice opens the book, computes
every formula and saves it with the values cached, which the tests compare with
ours. Needs python3-openpyxl and libreoffice-calc-nogui:

    /usr/bin/python3 report/tests/data/make_formulas.py
"""
import datetime
import os
import shutil
import subprocess
import tempfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "formulas.xlsx")

# The inputs the formulas read, on sheet "Данные" (columns A to C) and 'Лист 2'.
DATA_A = [10, 20, "490", None, -3.5, 5, "abc", 0, datetime.date(2023, 3, 15), " 7 "]
DATA_B = ["да", "нет", "да", "нет", "Да"]

# Column A of "Формулы" holds each formula's text, column B the formula itself.
FORMULAS = [
    # operators and precedence
    "=1+2*3", "=(1+2)*3", "=2^3^2", "=-2^2", "=10/4", "=7-2-1", "=5%", "=50%*10", "=-(-3)",
    "=1/0", "=1/0+1", '="a"&"b"&1', '=1&2', "=1=1", '="a"="A"', '="a"<"b"', "=2<>3", '=1<"a"',
    "=2>=2", "=1<=0", "=TRUE+1", '="3"+"4"', "=#REF!+1",
    # coercion of cells
    "=Данные!A3*2", "=VALUE(Данные!A3)*2", "=Данные!A4+1", '=Данные!A4&"x"', "=Данные!A7+1",
    "=Данные!C1+1", "=Данные!A10*1", "=Данные!A4", "=-Данные!A3", "=Данные!A3&Данные!A1",
    # references and ranges
    "='Лист 2'!A1*2", "='Лист 2'!A1:A1", "=Данные!$A$1+Данные!A$2", "=Ставка*100", "=SUM(Числа)",
    "=НетТакогоИмени", "=B2+1", "=Формулы!B3*10",
    # aggregates
    "=SUM(Данные!A1:A10)", '=SUM(1,"2",TRUE)', "=SUM(Данные!A1:A3)", "=SUM(Данные!A1:A2,5,Данные!A5)",
    "=SUM(Данные!A7)", "=COUNT(Данные!A1:A10)", '=COUNT(1,"2","x",TRUE)', "=COUNTA(Данные!A1:A10)",
    "=COUNTA(Данные!B1:B10)", "=AVERAGE(Данные!A1:A2)", "=AVERAGE(Данные!A1:A10)", "=AVERAGE(Данные!A4)",
    "=MIN(Данные!A1:A10)", "=MAX(Данные!A1:A10)", "=MAX(Данные!A4)", "=MIN(3,1,2)", "=SUM(Данные!A:A)",
    '=SUMIF(Данные!A1:A10,">5")', '=SUMIF(Данные!B1:B5,"да",Данные!A1:A5)', '=COUNTIF(Данные!B1:B5,"да")',
    '=COUNTIF(Данные!A1:A10,"<>10")', '=COUNTIF(Данные!A1:A10,"490")', '=COUNTIF(Данные!A1:A10,">=0")',
    '=COUNTIF(Данные!B1:B5,"д*")', '=COUNTIF(Данные!A1:A10,"")', '=SUMIF(Данные!A1:A5,10)',
    '=COUNTIF(Данные!B1:B5,"<>да")', '=SUMIF(Данные!A1:A10,"<0")',
    # rounding and numbers
    "=ROUND(2.345,2)", "=ROUND(-2.5,0)", "=ROUND(1234.5,-2)", "=ROUND(2.5)", "=ROUNDUP(2.341,2)",
    "=ROUNDUP(-2.341,1)", "=ROUNDDOWN(-2.349,2)", "=ROUNDDOWN(5.9,0)", "=INT(-2.5)", "=INT(2.9)",
    "=ABS(-3)", '=ABS("-4")', "=ROUND(0.1+0.2,15)=0.3", "=ROUND(1.005,2)",
    # logic
    '=IF(Данные!A1>5,"big","small")', "=IF(FALSE,1)", "=IF(0,1,2)", '=IF("",1,2)', "=IFERROR(1/0,\"ошибка\")",
    "=IFERROR(5,0)", "=AND(TRUE,1>0)", "=OR(FALSE,0)", "=NOT(0)", "=AND(Данные!A1:A2)", "=IF(1/0,1,2)",
    '=IF(Данные!A4="","пусто","есть")', "=IF(Данные!A4=0,1,2)",
    # text
    '=TEXT(1234.567,"0.00")', '=TEXT(0.5,"0%")', '=TEXT(5,"000")', '=TEXT(45000,"DD.MM.YYYY")',
    '=TEXT(1234.5,"#,##0")', '=TEXT("abc","@")',
    '=CONCATENATE("x",1,TRUE)', '=_xlfn.CONCAT("a",Данные!B1:B2,2)', '=LEFT("Привет",2)', '=LEFT("abc")',
    '=RIGHT("abc",2)', '=MID("abcdef",2,3)', '=MID("abc",5,2)', '=LEN("Привет")', '=LEN(Данные!A4)',
    '=TRIM("  a   b  ")', '=UPPER("абв xyz")', '=LOWER("ABC Ё")', '=LEFT(12345,2)', '=VALUE("12")+1',
    '=VALUE("abc")', '=LEFT("abc",-1)', '=VALUE(" 3 ")', '=VALUE("1e3")', '=MID("abc",0,1)',
    # dates
    "=DATE(2024,2,30)", "=DATE(2024,13,1)", "=YEAR(45000)", "=MONTH(45000)", "=DAY(45000)",
    "=YEAR(Данные!A9)", "=DAY(DATE(2024,3,0))", "=TODAY()-TODAY()", "=YEAR(TODAY())>2000",
    "=DAY(60)", "=MONTH(1)",
    "=DATE(1900,3,1)", '=YEAR("15.03.2023")', '="15.03.2023"+0', '=1.5&""', '=1/3&""', '=TRUE&""',
    '=COUNTIF(Данные!A3,">=0")', '=COUNTIF(Данные!C1,">=0")', "=SUM(Данные!C1:C2)", "=COUNT(Данные!C1:C2)", '=COUNTIF(Данные!A10,">=0")',
    '=COUNTIF(Данные!A9,">=0")', "=ROUNDUP(0.1+0.2,1)", '=IF(1,,)', "=2^0.5", "=10^400", '="1,5"*2',
]

# Lookup and reference, over the tables in Данные!E1:I5 and K1:O2.
FORMULAS += [
    '=VLOOKUP("в",Данные!E1:G5,2,FALSE)', '=VLOOKUP("В",Данные!E1:G5,3,0)', '=VLOOKUP("я",Данные!E1:G5,2,FALSE)',
    "=VLOOKUP(6,Данные!H1:I5,2)", "=VLOOKUP(0,Данные!H1:I5,2,TRUE)", "=VLOOKUP(9,Данные!H1:I5,3,TRUE)",
    "=VLOOKUP(9,Данные!H1:I5,0)", '=VLOOKUP("б*",Данные!E1:G5,2,FALSE)', "=VLOOKUP(100,Данные!H1:I5,2)",
    '=HLOOKUP(3,Данные!K1:O2,2,FALSE)', "=HLOOKUP(4.5,Данные!K1:O2,2)", '=HLOOKUP(3,{1,2,3;"a","b","c"},2,FALSE)',
    "=LOOKUP(6,Данные!H1:H5,Данные!I1:I5)", "=LOOKUP(100,Данные!H1:I5)", "=LOOKUP(0,Данные!H1:H5,Данные!I1:I5)",
    "=INDEX(Данные!E1:G5,2,3)", "=INDEX(Данные!F1:F5,4)", "=INDEX(Данные!E1:G5,6,1)", "=SUM(INDEX(Данные!E1:G5,0,2))",
    "=INDEX({1,2;3,4},2,1)", "=INDEX(Данные!K1:O1,3)", "=INDEX(Данные!E1:G5,-1,1)",
    '=MATCH("г",Данные!E1:E5,0)', "=MATCH(6,Данные!H1:H5)", "=MATCH(6,Данные!H1:H5,1)", '=MATCH("x",Данные!E1:E5,0)',
    '=MATCH("?",Данные!E1:E5,0)', "=MATCH(0,Данные!H1:H5)", "=MATCH(3,Данные!K1:O1,0)", "=MATCH(5,{9,7,5,3},-1)",
    '=CHOOSE(2,"a","b","c")', "=CHOOSE(4,1,2,3)", "=SUM(CHOOSE(1,Данные!F1:F5,Данные!H1:H5))", "=CHOOSE(0,1)",
    "=SUM(OFFSET(Данные!F1,1,0,3,1))", "=OFFSET(Данные!F1,-1,0)", "=OFFSET(Данные!F1,2,1)", "=OFFSET(Данные!F1,0,0,0,1)",
    '=INDIRECT("Данные!F2")', "=INDIRECT(\"'Лист 2'!A1\")", '=SUM(INDIRECT("Данные!F1:F5"))',
    '=INDIRECT("Данные!R2C6",FALSE)', '=INDIRECT("нет")', '=INDIRECT("Ставка")*10',
    "=ROW()", "=ROW(Данные!C5)", "=ROWS(Данные!E1:G5)", "=COLUMN(Данные!F1)", "=COLUMNS(Данные!E1:G5)", "=COLUMN()",
    "=ROWS({1,2;3,4})", "=COLUMNS(Данные!A:C)", "=ROW(Данные!A3:A9)",
    "=ADDRESS(2,3)", "=ADDRESS(2,3,4)", "=ADDRESS(2,3,2)", "=ADDRESS(2,3,3)", "=ADDRESS(2,3,1,FALSE)",
    '=ADDRESS(1,1,1,TRUE,"Лист 2")', "=ADDRESS(0,1)", '=ADDRESS(5,28,1,TRUE,"Данные")',
    "=SUM(TRANSPOSE(Данные!F1:F5))", "=INDEX(TRANSPOSE(Данные!E1:F5),2,3)",
]

# Conditional aggregates.
FORMULAS += [
    '=SUMIFS(Данные!F1:F5,Данные!E1:E5,">б",Данные!F1:F5,"<50")', '=COUNTIFS(Данные!E1:E5,"<>а",Данные!F1:F5,">=20")',
    '=AVERAGEIF(Данные!F1:F5,">25")', '=AVERAGEIF(Данные!E1:E5,"в",Данные!F1:F5)', '=AVERAGEIF(Данные!F1:F5,">100")',
    '=AVERAGEIFS(Данные!F1:F5,Данные!F1:F5,">10",Данные!F1:F5,"<50")', '=_xlfn.MAXIFS(Данные!F1:F5,Данные!E1:E5,"<г")',
    '=_xlfn.MINIFS(Данные!F1:F5,Данные!E1:E5,">а")', '=_xlfn.MAXIFS(Данные!F1:F5,Данные!E1:E5,"я")', "=COUNTBLANK(Данные!A1:A10)",
    '=COUNTIF(Данные!E1:E5,"?")', '=COUNTIF(Данные!G1:G5,"*~**")', '=SUMIFS(Данные!F1:F5,Данные!E1:E4,"а")',
    '=COUNTIFS(Данные!E1:E5,"*")', '=COUNTIF(Данные!A1:A10,"=")', '=COUNTIF(Данные!A1:A10,"<>")',
    '=SUMIF(Данные!G1:G5,"*ой*",Данные!F1:F5)', '=COUNTIF(Данные!F1:F5,">="&Данные!F3)', "=COUNTBLANK(Данные!D1:D3)",
    '=SUMIFS(Данные!F:F,Данные!E:E,"д")', '=COUNTIFS(Данные!E1:E5,"г",Данные!H1:H5,7)', '=SUMIF(Данные!H1:H5,"<>5")',
]


# Math, over the same tables; Данные!F6 is a subtotal, row 3 is hidden, J2 holds an error.
FORMULAS += [
    "=SUMPRODUCT(Данные!F1:F5,Данные!H1:H5)", "=SUMPRODUCT(Данные!F1:F5*(Данные!H1:H5>4))",
    '=SUMPRODUCT((Данные!E1:E5="в")*Данные!F1:F5)', "=SUMPRODUCT(Данные!F1:F5,Данные!H1:H4)",
    "=SUMPRODUCT({1,2,3},{4,5,6})", "=SUMPRODUCT(Данные!A1:A10)", "=SUMPRODUCT(Данные!F:F,Данные!H:H)",
    "=SUMPRODUCT(Данные!J1:J3)", "=PRODUCT(Данные!H1:H5)", '=PRODUCT(2,"3")', "=SUMSQ(3,4)", "=SUMSQ(Данные!H1:H2)",
    "=MOD(10,3)", "=MOD(-10,3)", "=MOD(10,-3)", "=MOD(5,0)", "=MOD(5.5,2)", "=QUOTIENT(7,2)", "=QUOTIENT(-7,2)",
    "=QUOTIENT(1,0)", "=POWER(2,10)", "=POWER(0,-1)", "=POWER(-8,1/3)", "=SQRT(16)", "=SQRT(-1)", "=EXP(1)",
    "=LN(EXP(2))", "=LN(0)", "=LOG(100)", "=LOG(8,2)", "=LOG(8,1)", "=LOG10(1000)", "=LOG10(-1)", "=PI()",
    "=SIN(PI()/2)", "=COS(0)", "=TAN(PI()/4)", "=ASIN(1)", "=ACOS(2)", "=ATAN(1)", "=ATAN2(1,1)", "=ATAN2(-1,0)",
    "=ATAN2(0,0)", "=SINH(1)", "=COSH(1)", "=TANH(0.5)", "=ASINH(1)", "=ACOSH(1)", "=ATANH(0.5)",
    "=CEILING(2.5,1)", "=CEILING(-2.5,-2)", "=CEILING(-2.5,2)", "=CEILING(2.5,-1)", "=CEILING(0.234,0.01)",
    "=_xlfn.CEILING.MATH(-2.5)", "=_xlfn.CEILING.MATH(-2.5,2,1)", "=_xlfn.CEILING.MATH(6.7,2)",
    "=FLOOR(2.5,1)", "=FLOOR(-2.5,-2)", "=FLOOR(-2.5,2)", "=FLOOR(2.5,-1)", "=FLOOR(5,0)",
    "=_xlfn.FLOOR.MATH(-2.5)", "=_xlfn.FLOOR.MATH(-2.5,2,1)", "=_xlfn.FLOOR.MATH(6.7,2)",
    "=MROUND(10,3)", "=MROUND(-10,-3)", "=MROUND(10,-3)", "=MROUND(1.3,0.2)", "=MROUND(5,0)",
    "=TRUNC(8.9)", "=TRUNC(-8.9)", "=TRUNC(3.14159,2)", "=TRUNC(1234,-2)",
    "=SIGN(-5)", "=SIGN(0)", "=EVEN(1.5)", "=EVEN(-1)", "=EVEN(2)", "=ODD(1.5)", "=ODD(0)", "=ODD(-2)",
    "=GCD(24,36)", "=GCD(7,0)", "=GCD(-1,2)", "=LCM(4,6)", "=LCM(Данные!H1:H5)", "=GCD(Данные!F1:F5)",
    "=FACT(5)", "=FACT(0)", "=FACT(-1)", "=FACT(171)", "=FACT(4.9)", "=COMBIN(5,2)", "=COMBIN(2,5)", "=COMBIN(10,0)",
    "=RADIANS(180)", "=DEGREES(PI())", "=ROMAN(1999)", "=ROMAN(1999,1)", "=ROMAN(1999,2)", "=ROMAN(1999,3)",
    "=ROMAN(1999,4)", "=ROMAN(499,1)", "=ROMAN(499,2)", "=ROMAN(3949,0)", "=ROMAN(0)", "=ROMAN(4000)", "=ROMAN(45,1)",
    "=SUBTOTAL(9,Данные!F1:F5)", "=SUBTOTAL(109,Данные!F1:F5)", "=SUBTOTAL(9,Данные!F1:F6)", "=SUBTOTAL(1,Данные!F1:F5)",
    "=SUBTOTAL(2,Данные!A1:A10)", "=SUBTOTAL(3,Данные!A1:A10)", "=SUBTOTAL(4,Данные!F1:F5)", "=SUBTOTAL(5,Данные!F1:F5)",
    "=SUBTOTAL(6,Данные!H1:H5)", "=SUBTOTAL(7,Данные!F1:F5)", "=SUBTOTAL(8,Данные!F1:F5)", "=SUBTOTAL(10,Данные!F1:F5)",
    "=SUBTOTAL(11,Данные!F1:F5)", "=SUBTOTAL(12,Данные!F1:F5)", "=SUBTOTAL(101,Данные!F1:F5)", "=SUBTOTAL(9,Данные!J1:J3)",
    "=_xlfn.AGGREGATE(9,5,Данные!F1:F5)", "=_xlfn.AGGREGATE(9,6,Данные!J1:J3)", "=_xlfn.AGGREGATE(14,6,Данные!J1:J3,1)",
    "=_xlfn.AGGREGATE(12,0,Данные!F1:F5)", "=_xlfn.AGGREGATE(4,0,Данные!J1:J3)", "=_xlfn.AGGREGATE(9,4,Данные!F1:F6)",
    "=_xlfn.AGGREGATE(9,0,Данные!F1:F6)", "=_xlfn.AGGREGATE(16,6,Данные!F1:F5,0.3)", "=_xlfn.AGGREGATE(20,0,Данные!F1:F5)",
]

# Statistics.
FORMULAS += [
    "=MEDIAN(Данные!F1:F5)", "=MEDIAN(1,2,3,4)", "=MEDIAN(Данные!D1:D2)", "=MODE(1,2,2,3,3)", "=MODE(1,2,3)",
    "=_xlfn.MODE.SNGL(Данные!H1:H5,3)", "=STDEV(Данные!F1:F5)", "=_xlfn.STDEV.S(1,2,3,4)", "=STDEVP(Данные!F1:F5)",
    "=_xlfn.STDEV.P(1,2,3,4)", "=STDEV(1)", "=VAR(Данные!F1:F5)", "=_xlfn.VAR.S(2,4)", "=VARP(Данные!F1:F5)",
    "=_xlfn.VAR.P(2,4)", "=VARP(Данные!D1)", "=LARGE(Данные!F1:F5,2)", "=SMALL(Данные!F1:F5,2)", "=LARGE(Данные!F1:F5,6)",
    "=SMALL(Данные!H1:H5,1.5)", "=LARGE({3,1,2},0)", "=LARGE(Данные!A1:A10,1)",
    "=RANK(30,Данные!F1:F5)", "=RANK(30,Данные!F1:F5,1)", "=_xlfn.RANK.EQ(10,Данные!F1:F5)", "=_xlfn.RANK.AVG(2,{1,2,2,3})",
    "=RANK(35,Данные!F1:F5)", "=_xlfn.RANK.AVG(20,Данные!F1:F5,1)",
    "=PERCENTILE(Данные!F1:F5,0.3)", "=_xlfn.PERCENTILE.INC(Данные!H1:H5,0.25)", "=PERCENTILE(Данные!F1:F5,1.5)",
    "=_xlfn.PERCENTILE.EXC(Данные!F1:F5,0.5)", "=_xlfn.PERCENTILE.EXC(Данные!F1:F5,0.1)",
    "=QUARTILE(Данные!F1:F5,1)", "=_xlfn.QUARTILE.INC(Данные!H1:H5,3)", "=QUARTILE(Данные!F1:F5,5)",
    "=_xlfn.QUARTILE.EXC(Данные!F1:F5,1)", "=QUARTILE(Данные!F1:F5,2.7)",
    "=AVERAGEA(Данные!A1:A3)", "=MAXA(Данные!B1:B5)", "=MINA(Данные!C1,5)", "=AVERAGEA(Данные!C1)", "=MAXA(Данные!J1:J3)",
]

# Logic and information.
FORMULAS += [
    '=_xlfn.IFS(Данные!F1>5,"big",TRUE,"small")', '=_xlfn.IFS(FALSE,1,0,2)', '=_xlfn.IFS(1/0,1)',
    '=_xlfn.SWITCH(2,1,"a",2,"b","c")', '=_xlfn.SWITCH(9,1,"a",2,"b","c")', '=_xlfn.SWITCH(9,1,"a")',
    '=_xlfn.SWITCH("б",Данные!E2,"да")', "=_xlfn.XOR(TRUE,TRUE)", "=_xlfn.XOR(TRUE,FALSE,FALSE)", "=_xlfn.XOR(Данные!H1:H2)",
    '=_xlfn.IFNA(NA(),"нет")', '=_xlfn.IFNA(1/0,"нет")', '=_xlfn.IFNA(5,"нет")', "=NA()", "=TRUE()", "=FALSE()",
    "=ISBLANK(Данные!A4)", "=ISBLANK(Данные!A1)", '=ISBLANK("")', "=ISNUMBER(Данные!A1)", "=ISNUMBER(Данные!A3)",
    '=ISTEXT(Данные!A3)', "=ISTEXT(1)", "=ISNONTEXT(Данные!A4)", '=ISNONTEXT("a")', "=ISLOGICAL(Данные!C1)",
    "=ISLOGICAL(1)", "=ISERROR(1/0)", "=ISERROR(1)", "=ISERR(NA())", "=ISERR(1/0)", "=ISNA(NA())", "=ISNA(1/0)",
    "=ISEVEN(4)", "=ISEVEN(-3.5)", '=ISEVEN("x")', "=ISODD(3)", "=ISODD(Данные!A4)", "=ISREF(Данные!A1)", "=ISREF(1)",
    "=ISREF(Данные!A1:B2)", "=N(5)", '=N("a")', "=N(TRUE)", "=N(Данные!A3)", "=N(1/0)", '=T("a")', "=T(1)", "=T(Данные!A3)",
    "=TYPE(1)", '=TYPE("a")', "=TYPE(TRUE)", "=TYPE(1/0)", "=TYPE({1,2})", "=TYPE(Данные!A4)",
]

# Text.
FORMULAS += [
    '=SUBSTITUTE("a-b-c","-","+")', '=SUBSTITUTE("a-b-c","-","+",2)', '=SUBSTITUTE("abc","","x")',
    '=SUBSTITUTE("a-b","-","+",0)', '=SUBSTITUTE("aaa","aa","b")', '=REPLACE("abcdef",2,3,"X")', '=REPLACE("abc",5,1,"X")',
    '=REPLACE("abc",0,1,"X")', '=FIND("b","abcb")', '=FIND("b","abcb",3)', '=FIND("B","abc")', '=FIND("","abc")',
    '=FIND("a","abc",5)', '=SEARCH("B","abc")', '=SEARCH("b?","abcbd",3)', '=SEARCH("*c","abc")', '=SEARCH("~*","a*b")',
    '=SEARCH("x","abc")', '=REPT("ab",3)', '=REPT("a",0)', '=REPT("a",-1)', '=PROPER("иван ПЕТРОВ-водкин")',
    '=PROPER("abc1def")', '=EXACT("a","A")', '=EXACT("a","a")', "=CHAR(65)", "=CHAR(192)", "=CHAR(0)", '=CODE("A")',
    '=CODE("Я")', '=CODE("")', "=_xlfn.UNICHAR(1046)", "=_xlfn.UNICHAR(0)", '=_xlfn.UNICODE("Ж")', '=CLEAN("a"&CHAR(9)&"b")',
    "=FIXED(1234.567)", "=FIXED(1234.567,1,TRUE)", "=FIXED(-1234.5,0)", "=FIXED(1234.5,-2)", "=FIXED(0.5)",
    "=DOLLAR(1234.567)", "=DOLLAR(-5,0)", '=_xlfn.NUMBERVALUE("1 234,5")', '=_xlfn.NUMBERVALUE("1.234,5",",",".")',
    '=_xlfn.NUMBERVALUE("50%")', '=_xlfn.NUMBERVALUE("1,2,3")', '=_xlfn.NUMBERVALUE("")',
    '=_xlfn.TEXTJOIN("-",TRUE,"a","",Данные!E1:E3)', '=_xlfn.TEXTJOIN(", ",FALSE,Данные!A3:A5)', '=_xlfn.TEXTJOIN("",TRUE,1,2)',
    '=TEXT(0.25,"0.0%")', '=TEXT(-3,"0;(0)")',
]

# Dates and times: 45000 is 15 March 2023, a Wednesday.
FORMULAS += [
    '=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),"Y")', '=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),"M")',
    '=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),"D")', '=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),"MD")',
    '=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),"YM")', '=DATEDIF(DATE(2020,1,15),DATE(2024,3,10),"YD")',
    '=DATEDIF(DATE(2024,1,1),DATE(2020,1,1),"Y")', '=DATEDIF(45000,45100,"X")', '=DATEDIF(DATE(2023,1,31),DATE(2023,3,1),"MD")',
    '=DATEVALUE("15.03.2023")', '=DATEVALUE("2023-03-15")', '=DATEVALUE("32.01.2023")', '=DATEVALUE("15.03.2023 10:30")',
    '=TIMEVALUE("10:30")', '=TIMEVALUE("10:30:15")', '=TIMEVALUE("2:30 PM")', '=TIMEVALUE("25:00")', '="10:30"+0',
    "=TIME(10,30,0)", "=TIME(25,0,0)", "=TIME(0,-1,0)", "=TIME(1,90,0)", "=HOUR(0.75)", "=MINUTE(0.7519)", "=SECOND(TIME(1,2,3))",
    '=HOUR("10:45")', "=HOUR(-1)", "=WEEKDAY(45000)", "=WEEKDAY(45000,2)", "=WEEKDAY(45000,3)", "=WEEKDAY(45000,11)",
    "=WEEKDAY(45000,16)", "=WEEKDAY(45000,4)", "=WEEKNUM(45000)", "=WEEKNUM(45000,2)", "=WEEKNUM(DATE(2023,1,1),2)",
    "=WEEKNUM(DATE(2021,1,3),21)", "=_xlfn.ISOWEEKNUM(DATE(2021,1,3))", "=_xlfn.ISOWEEKNUM(45000)",
    "=EDATE(DATE(2024,1,31),1)", "=EDATE(45000,-3)", "=EOMONTH(45000,0)", "=EOMONTH(DATE(2024,1,15),1)", "=EOMONTH(45000,-14)",
    "=NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31))", "=NETWORKDAYS(DATE(2024,3,31),DATE(2024,3,1))",
    "=NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31),DATE(2024,3,8))", "=NETWORKDAYS(DATE(2024,3,1),DATE(2024,3,31),{45359,45360})",
    "=WORKDAY(DATE(2024,3,1),10)", "=WORKDAY(DATE(2024,3,1),-3)", "=WORKDAY(DATE(2024,3,7),1,DATE(2024,3,8))",
    "=_xlfn.DAYS(DATE(2024,3,1),DATE(2024,1,1))", '=_xlfn.DAYS("15.03.2023",45000)', "=DAYS360(DATE(2024,1,31),DATE(2024,3,31))",
    "=DAYS360(DATE(2024,2,29),DATE(2024,3,31))", "=DAYS360(DATE(2024,1,31),DATE(2024,3,31),TRUE)",
    "=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1))", "=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),1)", "=YEARFRAC(DATE(2023,1,1),DATE(2024,7,1),1)",
    "=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),2)", "=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),3)", "=YEARFRAC(DATE(2024,1,31),DATE(2024,7,31),4)",
    "=YEARFRAC(DATE(2024,7,1),DATE(2024,1,1))", "=YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),5)", "=YEARFRAC(DATE(2023,2,28),DATE(2024,2,29),0)",
    "=YEARFRAC(DATE(2022,3,1),DATE(2026,6,15),1)",
]

# Finance.
FORMULAS += [
    "=PMT(0.1/12,24,100000)", "=PMT(0,10,1000)", "=PMT(0.05,10,1000,0,1)", "=PMT(0.05,0,1000)",
    "=IPMT(0.1/12,1,24,100000)", "=IPMT(0.1/12,5,24,100000)", "=IPMT(0.05,1,10,1000,0,1)", "=IPMT(0.05,3,10,1000,0,1)",
    "=IPMT(0.05,11,10,1000)", "=PPMT(0.1/12,5,24,100000)", "=PPMT(0.05,3,10,1000,200,1)",
    "=PV(0.05,10,-100)", "=PV(0,10,-100)", "=PV(0.05,10,-100,1000,1)", "=FV(0.05,10,-100)", "=FV(0,10,-100,-50)",
    "=FV(0.05,10,-100,-1000,1)", "=NPER(0.01,-100,1000)", "=NPER(0,-100,1000)", "=NPER(0.01,-100,1000,0,1)", "=NPER(0.1,100,1000)",
    "=RATE(24,-5000,100000)", "=RATE(10,-100,1000,0,1)", "=RATE(12,100,1000)",
    "=NPV(0.1,-1000,300,400,500)", "=NPV(0.1,Данные!F1:F5)", "=NPV(-1,1)",
    "=IRR({-1000,300,400,500})", "=IRR({-100,10,10})", "=IRR({100,200})", "=IRR({-1000,300,400,500},0.5)",
]

# Number formats as TEXT shows them: 45356 is 5 March 2024, a Tuesday.
FORMULAS += [
    '=TEXT(45356,"d mmmm yyyy")',
    '=TEXT(45356,"mmmm yyyy")',
    '=TEXT(45356,"dddd")',
    '=TEXT(45356,"ddd")',
    '=TEXT(45356,"d mmm yyyy")',
    '=TEXT(45356,"mmm")',
    '=TEXT(45356,"dd mmmm")',
    '=TEXT(45356,"mmmmm")',
    '=TEXT(45356,"[$-419]d mmmm yyyy")',
    '=TEXT(45356,"[$-409]d mmmm yyyy")',
    '=TEXT(45356,"[$-409]dddd")',
    '=TEXT(45356,"[$-407]mmmm")',
    '=TEXT(45356.75,"h:mm AM/PM")',
    '=TEXT(45356.75,"dd.mm.yyyy hh:mm:ss")',
    '=TEXT(1.5,"[h]:mm:ss")',
    '=TEXT(0.0104166,"mm:ss")',
    '=TEXT(1234567.891,"#,##0.00")',
    '=TEXT(1234567.891,"#,##0.00\ [$₽-419]")',
    '=TEXT(1234.5,"[$€-407]#,##0.00")',
    '=TEXT(1234.5,"[$$-409]#,##0.00")',
    '=TEXT(1234.5,"#,##0.00 [$₽-419];[Red]-#,##0.00 [$₽-419]")',
    '=TEXT(-1234.5,"#,##0.00 [$₽-419];[Red]-#,##0.00 [$₽-419]")',
    '=TEXT(-123456,"0.00E+00")',
    '=TEXT(123456,"0.00E+00")',
    '=TEXT(0.000123,"0.00E+00")',
    '=TEXT(0.000123,"0.0E-0")',
    '=TEXT(123456,"##0.0E+0")',
    '=TEXT(-0.5,"0E+00")',
    '=TEXT(1.25,"# ?/?")',
    '=TEXT(0.3,"# ?/8")',
    '=TEXT(3.14159,"# ??/??")',
    '=TEXT(0.75,"?/8")',
    '=TEXT(-1.25,"# ?/?")',
    '=TEXT(5,"# ?/?")',
    '=TEXT(0.01,"# ?/?")',
    '=TEXT(5,"0;-0;0;""текст""")',
    '=TEXT(0,"0.0;-0.0;""ноль""")',
    '=TEXT(-5,"0;(0)")',
    '=TEXT(5,"""Итого: ""0")',
    '=TEXT(5,"0_)")',
    '=TEXT(5,"*-0")',
    '=TEXT(5,"0*-")',
    '=TEXT(1234567.891,"#,##0")',
    '=TEXT(1234567.891,"#,##0,")',
    '=TEXT(0.256,"0.0%")',
    '=TEXT(1234.5,"0.00")',
    '=TEXT(42,"00000")',
    '=TEXT(3.5,"#.##")',
    '=TEXT(1234567.891,"# ##0,00")',
    '=TEXT(0.5,"#,##0.00;-#,##0.00;""—""")',
    '=TEXT(12,"[>10]""много"";""мало""")',
    '=TEXT(5,"[>10]""много"";""мало""")',
    '=TEXT(12.345,"[Blue]0.0")',
    '=TEXT(1000000000000000.0,"0")',
    '=TEXT(123.456,"0.0 ""руб.""")',
    '=TEXT("слово","@")', '=TEXT("слово","0;0;0;""<""@"">""")', '=TEXT("слово","0.00")',
]


# Errors and edges of functions that had one case: domains, empty sets, texts typed in.
FORMULAS += [
    "=ACOS(2)", "=ASIN(-1)", "=ATAN(1)*4", "=TAN(0)", "=COS(PI())", '=SIN("x")', "=SINH(0)", "=COSH(-1)", "=TANH(30)",
    "=RADIANS(-90)", '=DEGREES("a")', "=DEGREES(PI()/3)",
    '=_xlfn.MINIFS(Данные!F1:F5,Данные!E1:E5,"я")', '=AVERAGEIFS(Данные!F1:F5,Данные!F1:F5,">1000")',
    '=AVERAGEIFS(Данные!F1:F5,Данные!E1:E5,"?")', "=MINA(TRUE,5)", "=MINA(Данные!E1:F2)",
    '=MINUTE("12:45:30")', "=SECOND(0.999999)", "=MINUTE(-1)", '=SECOND("x")',
    "=_xlfn.STDEV.S(1)", "=_xlfn.VAR.S(1)", "=_xlfn.STDEV.P(5)", "=_xlfn.VAR.P(Данные!F1:F5)",
    "=_xlfn.STDEV.P(Данные!F1:F5)", "=_xlfn.STDEV.S(Данные!E1:E5)",
    "=_xlfn.MODE.SNGL(1,2,3)", "=_xlfn.MODE.SNGL(Данные!F1:F5,20)",
    "=_xlfn.PERCENTILE.INC(Данные!F1:F5,-0.1)", "=_xlfn.PERCENTILE.INC(Данные!F1:F5,1)",
    "=_xlfn.QUARTILE.INC(Данные!F1:F5,-1)", "=_xlfn.QUARTILE.INC(Данные!F1:F5,0)",
    "=_xlfn.RANK.EQ(99,Данные!F1:F5)", "=_xlfn.RANK.EQ(20,Данные!F1:F5,1)",
    '=_xlfn.UNICODE("")', '=_xlfn.UNICODE("ёж")', '=CLEAN(CHAR(7)&"x"&CHAR(31))', "=TRUE()+TRUE()", "=FALSE()*1",
    "=VAR(1)", '=VAR(2,"4",TRUE)',
]


def main():
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "Данные"
    for i, v in enumerate(DATA_A, start=1):
        if v is not None:
            data.cell(i, 1, v)
    for i, v in enumerate(DATA_B, start=1):
        data.cell(i, 2, v)
    data["C1"] = True
    table = [("а", 10, "один"), ("б", 20, "двой*ка"), ("в", 30, "тройка"), ("г", 40, "четвёрка"), ("д", 50, "пятёрка")]
    for i, row in enumerate(table, start=1):
        for j, v in enumerate(row):
            data.cell(i, 5 + j, v)
    for i, (n, name) in enumerate([(1, "one"), (3, "two"), (5, "three"), (7, "four"), (9, "five")], start=1):
        data.cell(i, 8, n)
        data.cell(i, 9, name)
    data["F6"] = "=SUBTOTAL(9,F1:F5)"
    data.row_dimensions[3].hidden = True
    data["J1"] = 1
    data["J2"] = "=1/0"
    data["J3"] = 3
    for j in range(5):
        data.cell(1, 11 + j, j + 1)
        data.cell(2, 11 + j, "hk"[j % 2] + str(j))
    other = wb.create_sheet("Лист 2")
    other["A1"] = 5
    other["B1"] = 0.2
    other["A2"] = "текст"
    f = wb.create_sheet("Формулы")
    f["A1"] = "Формула"
    f["B1"] = "Значение"
    first = len(FORMULAS) + 2
    # A chain whose cells refer to the rows below them: computed in dependency order.
    chain = [f"=B{first + 1}*2", f"=B{first + 2}+1", "=7", f"=SUM(B{first}:B{first + 2})"]
    for i, text in enumerate(FORMULAS + chain, start=2):
        f.cell(i, 1, text)
        f.cell(i, 1).data_type = "s"
        f.cell(i, 2, text)
    wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Ставка", attr_text="'Лист 2'!$B$1"))
    wb.defined_names.append(openpyxl.workbook.defined_name.DefinedName("Числа", attr_text="Данные!$A$1:$A$5"))
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in", "formulas.xlsx")
        os.makedirs(os.path.dirname(src))
        wb.save(src)
        profile = "file://" + os.path.join(tmp, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                        "xlsx:Calc MS Excel 2007 XML", "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="ru_RU.UTF-8"))
        shutil.copyfile(os.path.join(tmp, "formulas.xlsx"), OUT)
    print(OUT)


if __name__ == "__main__":
    main()
