/*
 * Checks two readers of mangled names, one for C++ classes and functions, the other for the
 * language's procedures and methods. Both take a name, a buffer and its size, and give the
 * readable form or, where the name does not parse, the stored name itself, cut to the buffer. Two
 * wrappers run them on a buffer of 296 bytes and return the text, so that the tests can compare
 * strings from tables of cases.
 */
#include "foundation/diagnostics/demangle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Class(const char* mangled, std::size_t size = 296)
{
    // Starts as "?" so that a reader that writes nothing is noticed. The size passed on may be
    // smaller than the buffer but must not exceed its 296 bytes.
    char buffer[296] = "?";
    DemangleName(mangled, buffer, size);
    return buffer;
}

std::string Language(const char* mangled, bool isMethod = false, std::size_t size = 296)
{
    char buffer[296] = "?";
    DemangleLanguageName(mangled, buffer, size, isMethod);
    return buffer;
}

TEST(ClassNames, ReadMembersOperatorsAndTypes)
{
    // In "5CPPEH__ct__@FUl" the 5 is the length of the class name, ct marks the constructor, F
    // opens the parameters and Ul is unsigned long. A C before the F makes the method const. A
    // function type gives its result after an underscore, so FPvPv_i returns int.
    const struct {
        const char* mangled;
        const char* readable;
    } cases[] = {
        {"5CPPEH__ct__@FUl", "CPPEH::CPPEH(unsigned long)"},
        {"5CPPEH__CatchString@FPCc", "CPPEH::CatchString(const char *)"},
        {"5CPPEH____DtDel$@F", "CPPEH::operator delete(void)"},
        {"5CPPEH__dt__@F", "CPPEH::~CPPEH(void)"},
        {"Filter@FP19_EXCEPTION_POINTERS", "Filter(_EXCEPTION_POINTERS *)"},
        {"Copy@FCPcPPcRi", "Copy(char * const,char **,int &)"},
        {"5Outer$5Inner__Get@CF", "Outer::Inner::Get(void) const"},
        {"3Map__Get@CVFi", "Map::Get(int) const volatile"},
        {"3Buf__pl__@FRC3Buf", "Buf::operator +(const Buf &)"},
        {"3Buf__apl__@Fi", "Buf::operator +=(int)"},
        {"3Buf__vc__@FUi", "Buf::operator [](unsigned int)"},
        {"3Buf__opPc__@F", "Buf::operator char *(void)"},
        {"3Buf__xx__@F", "Buf::xx__(void)"},
        {"3Buf__op__@F", "Buf::op__(void)"},
        {"get@Fi", "get(int)"},
        {"Sort@FPFPvPv_iSc", "Sort(int (*)(<profile>),signed char)"},
        {"Grid@FA10_dM5Shapei", "Grid(double[10],Shape::*,int)"},
        {"Name@FQ23One3Two", "Name(One::Two)"},
        {"Print@FPCce", "Print(const char *,...)"},
        {"Load@Frfsv", "Load(long double,float,short,void)"},
        {"Load@FrfsVv", "Load(long double,float,short,volatile void)"},
        {"10Vector%$ti__Size@F", "Vector<int>::Size(void)"},
        {"plain", "plain"},
        {"ct__", "ct__"},
    };
    for (const auto& [mangled, readable] : cases)
        EXPECT_EQ(Class(mangled), readable) << mangled;
}

TEST(ClassNames, LeaveWhatDoesNotParseAsItIsStored)
{
    // "5CPP" announces five characters and has three, "Get@FP" has a pointer to nothing, and
    // "Load@FrfsV" a qualifier without its type. The answer is then the whole stored name, not the
    // part that was read before the break.
    for (const char* garbled :
         {"5CPP", "5CPPEH", "5CPPEHxct__", "5CPPEH__Get@X", "5CPPEH__Get@CC", "Get@CF", "Get@FSd", "Get@FA12", "Get@FP",
          "Load@FrfsV", "99999999999X", "Get@FMMMMMMMMMMMMMMMMMMMMi", "10Vector%$tS__Size@F"}) {
        EXPECT_EQ(Class(garbled), garbled);
    }
    EXPECT_EQ(Class(nullptr), "");
}

TEST(ClassNames, CutTheTextToTheBuffer)
{
    // Size 9 leaves room for eight characters and the terminating null: "CPPEH::C". Size 1 leaves
    // room for the null alone.
    EXPECT_EQ(Class("5CPPEH__ct__@FUl", 9), "CPPEH::C");
    EXPECT_EQ(Class("5CPPEH__ct__@FUl", 1), "");
}

TEST(LanguageNames, ReadProceduresMethodsAndParameters)
{
    // With isMethod set, the first parameter names the class and moves to the front:
    // "Save@F7InvoiceRsbl" gives Invoice.Save, then Rsb is *STRING and l is LONG. Without it such
    // a name stays a parameter, as Customer does. Names joined by _@_ are stored innermost first,
    // so Init_@_Cls_@_Lib reads Lib.Cls.Init.
    const struct {
        const char* mangled;
        bool isMethod;
        const char* readable;
    } cases[] = {
        {"Save@F", false, "Save"},
        {"Save", false, "Save"},
        {"Save@F7Invoice", true, "Invoice.Save"},
        {"Save@F7InvoiceRsbl", true, "Invoice.Save(*STRING,LONG)"},
        {"Fill@FRAsb", false, "Fill(*STRING[])"},
        {"Fill@FOsb", false, "Fill(<STRING>)"},
        {"Fill@FPl", false, "Fill(<*LONG>)"},
        {"Fill@FRsaPsw", false, "Fill(ASTRING,<BSTRING>)"},
        {"Grid@FAAAd", false, "Grid(REAL[,,])"},
        {"Call@Fc", false, "Call(CSTRING),RAW"},
        {"Call@FvUc", false, "Call(GROUP,BYTE),RAW"},
        {"Run@FFl_Bq", false, "Run(PROCTYPE,QUEUE)"},
        {"Run@FFFc__l", false, "Run(PROCTYPE,LONG)"},
        {"Show@F8Customerbd", false, "Show(Customer,DATE)"},
        {"Show@Fsxl", false, "Show(SHORT,,LONG)"},
        {"Show@Fzl", false, "Show(,LONG)"},
        {"Show@FR", false, "Show(*)"},
        {"Show@FBaBwBrBiBfBbBkBuBvb4b8btUsUlspfepgu", false,
         "Show(APPLICATION,WINDOW,REPORT,VIEW,FILE,BLOB,KEY,VARIANT,???,BFLOAT4,BFLOAT8,TIME,USHORT,ULONG,PSTRING,"
         "SREAL,DECIMAL,PDECIMAL,GROUP,?)"},
        {"Init_@_Cls_@_Lib@F3Xyzl", false, "Lib.Cls.Init(LONG)"},
        {"Init_@_Cls_@_Lib", false, "Lib.Cls.Init"},
    };
    for (const auto& [mangled, isMethod, readable] : cases)
        EXPECT_EQ(Language(mangled, isMethod), readable) << mangled;
}

TEST(LanguageNames, LeaveWhatDoesNotParseAsItIsStored)
{
    // A method needs its class as first parameter, so "Save@F" reads well as a procedure but not
    // with isMethod set. "Save@F9Inv" promises nine characters and has three.
    const struct {
        const char* mangled;
        bool isMethod;
    } cases[] = {
        {"@F", false},
        {"Save@X", false},
        {"Save@F", true},
        {"Save@F0", true},
        {"Save@F9Inv", true},
        {"Init_@_Cls_@_Lib@F4Xyzl", false},
        {"Init_@__@_Lib", false},
        {"Init_@_Cls", false},
        {"Init_@_Cls@_@_Lib", false},
        {"Save@FBx", false},
        {"Save@FUz", false},
        {"Run@FFl", false},
        {"Save@F99999999999", false},
    };
    for (const auto& [mangled, isMethod] : cases)
        EXPECT_EQ(Language(mangled, isMethod), mangled) << mangled;
}

// A damaged record may hold a name of any length: nesting must not exhaust the stack of a thread that already failed.
TEST(Demangling, SurvivesNamesNestedWithoutEnd)
{
    const std::string procedureTypes = "Run@F" + std::string(200000, 'F');
    // This name does not parse, so it comes back as stored, cut to 295 characters and a null.
    EXPECT_EQ(Language(procedureTypes.c_str()), procedureTypes.substr(0, 295));
    const std::string arrays = "Run@F" + std::string(200000, 'A') + "l";
    // Of the four names here only this one parses, with one dimension for each A, so it is the
    // readable form that gets cut.
    EXPECT_EQ(Language(arrays.c_str()).substr(0, 9), "Run(LONG[");
    const std::string pointers = "Get@F" + std::string(200000, 'M') + "i";
    EXPECT_EQ(Class(pointers.c_str()), pointers.substr(0, 295));
    const std::string functions = "Get@F" + std::string(200000, 'F');
    EXPECT_EQ(Class(functions.c_str()), functions.substr(0, 295));
}

} // namespace
