// test_windows.cpp -- the Windows side of the platform: files byte for byte, UTF-8 names, the x87's
// precision at start-up, the hangar beside the executable, and the keys of the console and of piped
// input. Built only for Windows; scripts/test-windows.sh runs it under wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flight/filtered.h"
#include "flight/real.h"
#include "shell/controlsfile.h"
#include "system/executable.h"
#include "system/filecheck.h"
#include "system/fileid.h"
#include "system/outputfile.h"
#include "system/pathtext.h"
#include "system/stdstreams.h"
#include "system/terminal.h"
#include "shell/hangar.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;


}  // namespace

// Traces, pictures and recordings are written with the bytes given: LF stays LF, a CR stays a CR, by
// openOutputFile and by every other stream the program opens in the default mode; reading gives the
// bytes too, as on Linux.
TEST(WindowsFiles, WrittenAndReadByteForByte) {
    ScratchDir scratch;
    const std::string bytes = "a\nb\r\nc\x1a" "d\n";
    const fs::path viaOutput = scratch.path() / "output.csv";
    std::FILE* out = openOutputFile(viaOutput.string().c_str(), nullptr);
    ASSERT_NE(out, nullptr);
    std::fputs(bytes.c_str(), out);
    ASSERT_EQ(std::fclose(out), 0);
    EXPECT_EQ(readFile(viaOutput), bytes);

    const fs::path viaFopen = scratch.path() / "fopen.txt";
    std::FILE* plain = std::fopen(viaFopen.string().c_str(), "w");
    ASSERT_NE(plain, nullptr);
    std::fputs(bytes.c_str(), plain);
    std::fclose(plain);
    EXPECT_EQ(readFile(viaFopen), bytes);
    {
        std::ofstream stream(scratch.path() / "stream.txt");
        stream << bytes;
    }
    EXPECT_EQ(readFile(scratch.path() / "stream.txt"), bytes);

    std::FILE* in = std::fopen(viaFopen.string().c_str(), "r");
    ASSERT_NE(in, nullptr);
    std::string read;
    for (int c; (c = std::fgetc(in)) != EOF;) read += static_cast<char>(c);
    std::fclose(in);
    EXPECT_EQ(read, bytes);   // the CR and the Ctrl-Z too
}

// Two files are two files (the C library's stat gives every file the inode 0 here), and one file
// under two spellings is one.
TEST(WindowsFiles, IdentityTellsFilesApart) {
    ScratchDir scratch;
    const std::string folder = textFromPath(scratch.path());
    for (const char* name : {"\\one.csv", "\\two.csv"}) std::fclose(std::fopen((folder + name).c_str(), "wb"));
    FileIdentity one, two, again;
    ASSERT_TRUE(fileIdentity((folder + "\\one.csv").c_str(), one));
    ASSERT_TRUE(fileIdentity((folder + "\\two.csv").c_str(), two));
    ASSERT_TRUE(fileIdentity((folder + "/./ONE.CSV").c_str(), again));
    EXPECT_FALSE(one == two);
    EXPECT_TRUE(one == again);
    EXPECT_FALSE(fileIdentity((folder + "\\three.csv").c_str(), again));
}

// The controls file: in the user's application data, made with its folders, and replaced when it is
// saved again (rename alone keeps the old file on Windows).
TEST(WindowsFiles, ControlsFileSavedTwice) {
    const std::string path = defaultControlsPath();
    const char* appData = std::getenv("APPDATA");
    ASSERT_NE(appData, nullptr);
    EXPECT_EQ(path, std::string(appData) + "\\aerovant\\controls.txt");

    ScratchDir scratch;
    const std::string file = textFromPath(scratch.path()) + "\\new folder\\controls.txt";
    std::string error;
    ASSERT_TRUE(writeControlsFile(file, "first\n", error)) << error;
    ASSERT_TRUE(writeControlsFile(file, "second\n", error)) << error;
    EXPECT_EQ(readFile(pathFromText(file)), "second\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(pathFromText(file).parent_path()), fs::directory_iterator()), 1);
}

// Two writers of one file: the second is refused while the first holds the lock, and the file it
// holds is not emptied; the controls file waits for another writer and then is written.
TEST(WindowsFiles, OneWriterAtATime) {
    ScratchDir scratch;
    const std::string name = textFromPath(scratch.path() / "held.flight");
    bool held = true;
    std::FILE* first = openOutputFile(name.c_str(), nullptr, &held);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(held);
    std::fputs("first\n", first);
    std::fflush(first);
    std::FILE* second = openOutputFile(name.c_str(), nullptr, &held);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(held);
    if (second != nullptr) std::fclose(second);
    std::fclose(first);
    EXPECT_EQ(readFile(pathFromText(name)), "first\n");   // readable, and not emptied by the second
    std::FILE* again = openOutputFile(name.c_str(), nullptr, &held);   // free once the first is closed
    EXPECT_NE(again, nullptr);
    if (again != nullptr) std::fclose(again);
}

// A device name as an output is refused by the file check, before anything is opened.
TEST(WindowsFiles, DeviceNamesAreNoOutputs) {
    for (const char* device : {"aux.txt", "AUX", "COM1", "nul.flight", "CON", "CONIN$", "sub\\lpt1.svg"}) {
        EXPECT_TRUE(reservedOutputName(device)) << device;
        std::string error;
        EXPECT_FALSE(checkFileUses({FileUse{"--trace", device, true}}, error)) << device;
        EXPECT_NE(error.find("is a device of Windows"), std::string::npos) << error;
    }
    std::string error;
    EXPECT_TRUE(checkFileUses({FileUse{"--trace", "auxiliary.txt", true}}, error)) << error;
}

// The POSIX names the shared code uses, as posix.h gives them: a stream over bytes in memory, and
// signals where the C library has them.
TEST(WindowsPosix, MemoryStreamAndSignals) {
    std::string bytes = "0.005\r\n\x1a" "256\n";
    std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "r");
    ASSERT_NE(stream, nullptr);
    std::string read;
    for (int c; (c = std::fgetc(stream)) != EOF;) read += static_cast<char>(c);
    std::fclose(stream);
    EXPECT_EQ(read, bytes);

    struct sigaction ignore {}, previous {}, again {};
    ignore.sa_handler = SIG_IGN;
    EXPECT_EQ(sigaction(SIGHUP, &ignore, nullptr), -1);
    ASSERT_EQ(sigaction(SIGTERM, &ignore, &previous), 0);
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &again), 0);
    EXPECT_EQ(again.sa_handler, SIG_IGN);
    sigaction(SIGTERM, &previous, nullptr);
}

// The manifest makes UTF-8 the code page: a UTF-8 name given to the C library is the file's name.
TEST(WindowsFiles, Utf8Names) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    ScratchDir scratch;
    const std::string name = textFromPath(scratch.path()) + "\\fl\xc3\xbcgel-\xc3\xa9.txt";
    std::FILE* out = openOutputFile(name.c_str(), nullptr);
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    EXPECT_NE(GetFileAttributesW((scratch.path() / L"fl\u00fcgel-\u00e9.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(fs::exists(pathFromText(name)));
}

// Extended is the x87's own type here, and the start-up leaves the x87 at its 64-bit precision with
// round-to-nearest (Windows itself starts programs at 53 bits).
TEST(WindowsExtended, NativeAtFullPrecision) {
    EXPECT_EQ(AEROVANT_EXTENDED_IS_NATIVE, 1);
    std::uint16_t control;
    __asm__("fnstcw %0" : "=m"(control));
    EXPECT_EQ(control & 0x0F3F, 0x033F);
    EXPECT_TRUE(defaultRounding());
    volatile Extended one = 1, tiny = 0x1p-63L;
    EXPECT_NE(one + tiny, one);
}

// A bare name is looked up in planes\ beside the executable; a name with a directory or a drive is not.
TEST(WindowsHangar, BesideTheExecutable) {
    std::error_code error;
    const fs::path planes = executablePath(error).parent_path() / "planes";
    ASSERT_FALSE(error);
    const bool made = fs::create_directory(planes);
    const fs::path plane = planes / "windows-test-plane.txt";
    { std::ofstream(plane) << "0.005\n"; }

    std::string name = "windows-test-plane";
    const std::string found = findInHangar(name.data());
    EXPECT_EQ(found, plane.lexically_normal().string());
    EXPECT_NE(found.find(":\\"), std::string::npos) << found;   // a drive and backslashes
    for (std::string path : {"planes\\windows-test-plane", "x/windows-test-plane", "C:windows-test-plane"}) {
        EXPECT_EQ(std::string(findInHangar(path.data())), path);
    }

    fs::remove(plane);
    if (made) fs::remove(planes);
}

// Keys typed on a console: the PC keyboard's bytes by physical key, modifiers alone give nothing.
TEST(WindowsConsole, KeysTypedOnTheConsole) {
    // The test's own console, or a new one when it was started without (with a pipe or a file).
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) && !AllocConsole()) GTEST_SKIP() << "no console";
    const HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console input";
    const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, console);
    FlushConsoleInputBuffer(console);
    // The Ctrl+C below is a key here, not the console's signal to end the test.
    DWORD savedMode = 0;
    GetConsoleMode(console, &savedMode);
    SetConsoleMode(console, savedMode & ~DWORD{ENABLE_PROCESSED_INPUT});

    struct Key {
        WORD scanCode;
        wchar_t character;
        DWORD state;
        BOOL down;
    };
    const Key typed[] = {
        {0x15, L'y', 0, TRUE},                            // y
        {0x15, L'y', 0, FALSE},                           // its key-up
        {0x2A, 0, SHIFT_PRESSED, TRUE},                   // Shift alone
        {0x48, 0, ENHANCED_KEY, TRUE},                    // Up: 0, 72
        {0x2E, 3, LEFT_CTRL_PRESSED, TRUE},               // Ctrl+C: 3, no signal
        {0x3C, 0, LEFT_ALT_PRESSED, TRUE},                // Alt+F2: 0, 105
        {0x1C, L'\r', 0, TRUE},                           // Enter: 13
        {0x28, L'\u00e4', 0, TRUE},                       // a-umlaut on a German layout: 132
    };
    std::vector<INPUT_RECORD> records;
    for (const Key& k : typed) {
        INPUT_RECORD r{};
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent.bKeyDown = k.down;
        r.Event.KeyEvent.wRepeatCount = 1;
        r.Event.KeyEvent.wVirtualScanCode = k.scanCode;
        r.Event.KeyEvent.uChar.UnicodeChar = k.character;
        r.Event.KeyEvent.dwControlKeyState = k.state;
        records.push_back(r);
    }
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &written));
    ASSERT_EQ(written, records.size());

    std::vector<int> bytes;
    while (terminalKeyWaiting()) bytes.push_back(terminalReadKey());
    EXPECT_EQ(bytes, (std::vector<int>{'y', 0, 72, 3, 0, 105, 13, 132}));

    SetConsoleMode(console, savedMode);
    SetStdHandle(STD_INPUT_HANDLE, saved);
    CloseHandle(console);
}

// On a console the program's UTF-8 text shows as such.
TEST(WindowsConsole, ShowsUtf8) {
    if (GetConsoleOutputCP() == 0) GTEST_SKIP() << "no console";
    openClosedStandardStreams();
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
}

// Standard input from a pipe: its bytes as they are (CR too), then Esc once the writer has gone.
TEST(WindowsConsole, PipedInput) {
    HANDLE readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, readEnd);
    EXPECT_FALSE(terminalKeyWaiting());   // nothing written yet: a read would wait
    DWORD written;
    ASSERT_TRUE(WriteFile(writeEnd, "y\r", 2, &written, nullptr));
    CloseHandle(writeEnd);
    EXPECT_TRUE(terminalKeyWaiting());
    EXPECT_EQ(terminalReadKey(), 'y');
    EXPECT_EQ(terminalReadKey(), '\r');
    EXPECT_TRUE(terminalKeyWaiting());
    EXPECT_EQ(terminalReadKey(), 27);
    SetStdHandle(STD_INPUT_HANDLE, saved);
    CloseHandle(readEnd);
}
