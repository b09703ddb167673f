// test_reserved_names.cpp -- the device names Windows keeps, as its rule reads them (the rule is text
// only and runs everywhere; the Windows tests under wine try the programs with them).
#include <gtest/gtest.h>

#include "system/outputfile.h"
#include "system/windows/reservedname.h"

TEST(ReservedNames, WindowsDevicesWithAnyExtensionCaseOrFolder) {
    for (const char* device : {"AUX", "aux", "aux.txt", "Aux.flight.svg", "nul.flight", "NUL", "con", "CON.csv", "prn.svg",
                               "COM1", "com9.txt", "LPT1", "lpt0.x", "COM\xc2\xb9", "lpt\xc2\xb3.txt", "aux ", "aux .txt",
                               "nul.", "CONIN$", "conout$", "CONIN$ .", "dir/aux.txt", "C:\\out\\Con.txt", "d:nul",
                               "sub\\com2"})
        EXPECT_TRUE(windowsReservedName(device)) << device;
    for (const char* file : {"auxiliary.txt", "aux_1.txt", "nul-file", "console", "COM10", "com", "LPT", "comA",
                             "xaux", "aux/out.txt", "flight.flight", "", ".", "COM\xc2\xb4",
                             "my aux.txt"})
        EXPECT_FALSE(windowsReservedName(file)) << file;
}

TEST(ReservedNames, OnlyWindowsRefusesThem) {
#ifdef _WIN32
    EXPECT_TRUE(reservedOutputName("aux.txt"));
#else
    EXPECT_FALSE(reservedOutputName("aux.txt"));   // an ordinary file here
#endif
    EXPECT_FALSE(reservedOutputName("flight.txt"));
}
