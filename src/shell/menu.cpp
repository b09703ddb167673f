// menu.cpp -- the menu's pages on the 640 x 350 page, in the program's font and palette, worked with
// the keyboard (arrows, Enter, Esc) or a game controller (the stick or d-pad through the joystick
// service's counts, the first button as Enter, the second as Esc).
//
// Its flights are the program started again as the command line starts it, so that a flight from the
// menu is the command line's flight in every bit and its recording replays as any other: the menu's
// window closes, the flight opens its own (title screen, flight) and the menu opens again after it.
#include "shell/menu.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "input/joymapping.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/joyservice.h"
#include "platform/status.h"
#include "raster/font8x8.h"
#include "shell/controlsetup.h"
#include "shell/controlsfile.h"
#include "shell/hangar.h"
#include "shell/menufiles.h"
#include "shell/menutexts.h"
#include "shell/pilotcontrols.h"
#include "system/childprogram.h"
#include "system/executable.h"
#include "system/pathtext.h"

// Runs the menu as a loop over one state, m. A pass draws the current page from m, then turns
// controller and key input into commands that act applies to m. Commands that start a flight, a
// replay or the controls set-up close the window first and open it again afterwards; a false
// return means it did not open, and the menu then ends with status 1. The airplanes on the pages
// are parsed from a built-in text once and shared by index. The menuFrame hook, null unless set,
// is called with the pass number before the page is drawn.
void (*menuFrame)(long frame) = nullptr;

namespace {

using namespace colour;
constexpr int yellow = 14;
constexpr int columns = screenWidth / glyphSize;   // 80

// --- the built-in texts ---

std::string plainText(const std::string& markdown) {
    std::string out;
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        if (markdown[i] == '`') continue;
        if (markdown.compare(i, 2, "**") == 0) {
            // Steps over the first asterisk; the loop's own increment steps over the second.
            ++i;
            continue;
        }
        out += markdown[i];
    }
    return out;
}

// A name not listed here counts as medium, so a new airplane needs an entry only when it is easier
// or harder.
const char* difficultyOf(const std::string& name) {
    if (name == "trainer" || name == "bigwing") return "easy";
    if (name == "dart") return "hard";
    return "medium";
}

// Reads the text line by line. A "## " heading starts an airplane, the plain lines after it make
// up its character, and numbered lines are its steps, joined with their indented continuation
// lines. The two flags say which of these a plain line may still belong to.
std::vector<MenuAirplane> parseFirstFlights() {
    std::vector<MenuAirplane> planes;
    std::istringstream in(firstFlightsText);
    std::string line;
    bool inSteps = false, wantCharacter = false;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            const std::size_t tick = line.find("`aerovant ");
            const std::size_t colon = line.find(':');
            // The first colon ends the title, so a title cannot hold one itself.
            if (tick == std::string::npos || colon == std::string::npos) {
                wantCharacter = inSteps = false;
                continue;
            }
            MenuAirplane p;
            p.title = line.substr(3, colon - 3);
            // The marker is 10 characters long, backquote and blank included. In "## Glider:
            // `aerovant glider`" it is found at 11, so the name starts at 21 and runs for 27 - 11
            // - 10 = 6 characters, to the closing backquote.
            p.name = line.substr(tick + 10, line.find('`', tick + 10) - tick - 10);
            p.difficulty = difficultyOf(p.name);
            planes.push_back(p);
            wantCharacter = true;
            inSteps = false;
            continue;
        }
        // Text before the first airplane heading belongs to no airplane and is skipped; this also
        // keeps back() below from an empty vector.
        if (planes.empty()) continue;
        MenuAirplane& p = planes.back();
        if (line.empty()) {
            // A blank line ends the character only once it has some text, so a blank between the
            // heading and the character does no harm.
            if (!p.character.empty()) wantCharacter = false;
            inSteps = false;
            continue;
        }
        const std::size_t dot = line.find(". ");
        // A step number is one or two digits directly before ". ": "12. Pull" gives dot = 2 and
        // passes, while a sentence ending in the middle of a line has letters before its dot and
        // does not.
        if (dot != std::string::npos && dot > 0 && dot < 3 && line.find_first_not_of("0123456789") == dot) {
            p.steps.push_back(plainText(line.substr(dot + 2)));
            inSteps = true;
            wantCharacter = false;
        } else if (inSteps && line.rfind("   ", 0) == 0) {
            p.steps.back() += " " + plainText(line.substr(line.find_first_not_of(' ')));
        } else if (wantCharacter) {
            p.character += (p.character.empty() ? "" : " ") + plainText(line);
        }
    }
    // The trainer first: it is where a newcomer starts.
    for (std::size_t i = 0; i < planes.size(); ++i)
        if (planes[i].name == "trainer" && i > 0) {
            // A copy, because erase destroys the element and moves the later ones down before the
            // insert.
            MenuAirplane t = planes[i];
            planes.erase(planes.begin() + static_cast<long>(i));
            planes.insert(planes.begin(), t);
        }
    return planes;
}

// Words to lines of at most width columns.
std::vector<std::string> wrapped(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word, line;
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct KeyLine {
    std::string key, what;
};
// A line is a key, two fields that are read just to get past them, and then the description, which
// may hold blanks. Empty lines and those starting with # are skipped.
std::vector<KeyLine> keyLines() {
    std::vector<KeyLine> keys;
    std::istringstream in(keyListText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        KeyLine k;
        std::string byte, crashed;
        fields >> k.key >> byte >> crashed;
        std::getline(fields, k.what);
        // getline keeps the blanks after the third field; they are cut here, and a description
        // without any text is left as it is rather than passing npos to substr.
        k.what = k.what.substr(k.what.find_first_not_of(' ') == std::string::npos ? 0 : k.what.find_first_not_of(' '));
        keys.push_back(k);
    }
    return keys;
}

// --- the menu's state ---

enum Page { mainPage, flyPage, firstFlightPage, keysPage, flightsPage };
// The order is the order on the page: itemNames and the about texts in drawMain are indexed by it,
// so a new item goes into all three at the same place, before itemCount.
enum Item { flyItem, firstFlightItem, keysItem, setupItem, flightsItem, quitItem, itemCount };
constexpr const char* itemNames[itemCount] = {"Fly", "First flight", "Keys", "Set up controls", "Your flights", "Quit"};

struct Menu {
    MenuOptions options;
    Page page = mainPage;
    int item = flyItem;
    int airplane = 0;
    // An index into flights, which is read afresh when the flights page opens and after a replay;
    // the index has to be brought back into range whenever the list shrinks.
    int flight = 0;
    std::vector<KeptFlight> flights;
    std::string message;    // said at the foot of the page until the next key
    bool quit = false;
};
Menu m;

// The file that flies airplane: the hangar's, or in a build inside the checkout the source tree's
// planes/ beside the build folder. "" when neither has it.
std::string airplaneFile(const std::string& name) {
    // findInHangar takes a writable char*, and may hand this very buffer back, so it must outlive
    // the call.
    std::string given = name;
    const std::string found = findInHangar(given.data());
    // The same text back means that the hangar was not used, and the source tree is tried next.
    if (found != name) return found;
    std::error_code error;
    const std::filesystem::path exe = executablePath(error);
    if (error) return std::string();
    // Two levels up from the executable: for checkout/build/aerovant and the name glider this is
    // checkout/planes/glider.txt.
    const std::filesystem::path source = exe.parent_path().parent_path() / "planes" / pathFromText(name + ".txt");
    return std::filesystem::is_regular_file(source, error) ? textFromPath(source) : std::string();
}

// --- drawing ---

void text(int x, int y, int color, const std::string& line) {
    setcolor(color);
    const std::size_t room = static_cast<std::size_t>((screenWidth - x) / glyphSize);
    std::string shown = line;
    // The test for more than 3 keeps room - 3 from wrapping round, as room is unsigned.
    if (shown.size() > room && room > 3) shown.replace(room - 3, std::string::npos, "...");
    outtextxy(x, y, shown.c_str());
}

// Fills a bar across the page, so it has to be drawn before the text that stands on it.
void highlight(int y, int height) {
    setfillstyle(solidFill, blue);
    bar(4, y - 3, screenWidth - 5, y + height);
}

void header(const std::string& title) {
    text(8, 6, white, "AEROVANT");
    text(88, 6, yellow, title);
    setcolor(darkGrey);
    line(0, 18, screenWidth - 1, 18);
}

void footer(const std::string& help) {
    if (!m.message.empty()) text(8, 318, lightRed, m.message);
    setcolor(darkGrey);
    line(0, 330, screenWidth - 1, 330);
    text(8, 336, lightGrey, help);
}

void drawMain() {
    header("");
    // Indexes the list without a check: the built-in text must give at least one airplane, and
    // m.airplane must stay within the list.
    const MenuAirplane& p = menuAirplanes()[static_cast<std::size_t>(m.airplane)];
    for (int i = 0; i < itemCount; ++i) {
        const int y = 50 + i * 24;
        if (i == m.item) highlight(y, 10);
        text(40, y, i == m.item ? white : lightGrey, itemNames[i]);
    }
    const std::string about[itemCount] = {"the " + p.name + " (" + p.difficulty + "); Fly chooses another",
                                          "its recipe, step by step", "the keys in flight",
                                          "your joystick, step by step", "watch the flights you flew here", ""};
    for (int i = 0; i < itemCount; ++i) text(200, 50 + i * 24, i == m.item ? white : darkGrey, about[i]);
    text(200, 50 + itemCount * 24 + 12, m.item == flyItem ? lightGrey : darkGrey, p.character);   // below the list
    footer("Up/Down: choose    Enter: open    Esc: quit");
}

void drawFly() {
    header("Fly: choose an airplane");
    const auto& planes = menuAirplanes();
    for (std::size_t i = 0; i < planes.size(); ++i) {
        // 46 pixels an airplane: a sixth one starts at 32 + 5 * 46 = 262 and its bar ends at 294,
        // clear of the message at 318. Many more would run into the foot of the page.
        const int y = 32 + static_cast<int>(i) * 46;
        const bool on = static_cast<int>(i) == m.airplane;
        if (on) highlight(y, 32);
        text(24, y, on ? white : lightGrey, planes[i].name);
        text(120, y, on ? yellow : darkGrey, planes[i].difficulty);
        const std::vector<std::string> lines = wrapped(planes[i].character, columns - 6);
        // At most two lines of the character fit in an entry; when there are more, the second ends
        // in dots.
        for (std::size_t l = 0; l < lines.size() && l < 2; ++l)
            text(40, y + 12 + static_cast<int>(l) * 10, on ? white : lightGrey,
                 l == 1 && lines.size() > 2 ? lines[l] + " ..." : lines[l]);
    }
    footer("Enter: fly it    Right: its first flight    Esc: back");
}

void drawFirstFlight() {
    const MenuAirplane& p = menuAirplanes()[static_cast<std::size_t>(m.airplane)];
    header("First flight: " + p.title + " (aerovant " + p.name + ")");
    int y = 28;
    for (const std::string& line : wrapped(p.character, columns - 2)) {
        text(8, y, white, line);
        y += 10;
    }
    y += 4;
    text(8, y, lightGrey, "Space on the title screen, then count the seconds from it:");
    y += 14;
    for (std::size_t i = 0; i < p.steps.size(); ++i) {
        const std::vector<std::string> lines = wrapped(p.steps[i], columns - 5);
        text(8, y, yellow, std::to_string(i + 1) + ".");
        for (const std::string& line : lines) {
            // The text starts at 32, which leaves three columns from 8 on for the number: just
            // enough for "12.".
            text(32, y, white, line);
            y += 10;
        }
        y += 4;
    }
    footer("Left/Right: another airplane    Enter: fly it    Esc: back");
}

void drawKeys() {
    header("Keys in flight (lower case)");
    const std::vector<KeyLine> keys = keyLines();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const int y = 32 + static_cast<int>(i) * 14;
        text(24, y, yellow, keys[i].key);
        text(120, y, white, keys[i].what);
    }
    footer("Esc: back");
}

// A negative count marks a recording without a proper end. Otherwise 60 passes make a second: 5400
// passes are 90 seconds, shown as "1:30".
std::string lengthText(long passes) {
    if (passes < 0) return "cut short";
    const long seconds = passes / 60;
    char out[48];
    std::snprintf(out, sizeof out, "%ld:%02ld", seconds / 60, seconds % 60);
    return out;
}

constexpr int flightsShown = 14;

void drawFlights() {
    header("Your flights");
    const std::string dir = flightsDirectory();
    text(8, 26, lightGrey, "Every flight flown from the menu is kept here (the newest 50):");
    text(8, 36, white, dir.empty() ? "(no folder: HOME is not set)" : dir);
    text(8, 48, lightGrey, "Share one, or check it with: aerovant-replay --flight FILE");
    text(8, 58, lightGrey, "A full disk never stops a flight: it is then kept only in part.");
    text(24, 76, darkGrey, "date              airplane   length  crashed");
    if (m.flights.empty()) text(24, 92, white, "No flights yet: fly one from Fly.");
    // Scrolls just far enough to keep the chosen flight on the last row: flight 20 gives first =
    // 7, and rows 7 to 20 are shown.
    const int first = m.flight >= flightsShown ? m.flight - flightsShown + 1 : 0;
    for (int i = first; i < static_cast<int>(m.flights.size()) && i < first + flightsShown; ++i) {
        const KeptFlight& f = m.flights[static_cast<std::size_t>(i)];
        const int y = 92 + (i - first) * 16;
        if (i == m.flight) highlight(y, 10);
        char row[96];
        // The widths match the column titles drawn above, so the two change together; a row too
        // long for the buffer is cut by snprintf.
        std::snprintf(row, sizeof row, "%-17s %-10s %7s  %s", f.date.c_str(), f.airplane.c_str(),
                      lengthText(f.passes).c_str(), f.crashed ? "crashed" : "-");
        text(24, y, i == m.flight ? white : lightGrey, row);
    }
    footer("Up/Down: choose    Enter: watch it (q or Esc stops)    Esc: back");
}

// Draws on the page that is not on view and shows it when it is complete, so that a half-drawn
// page is never seen; this needs the caller to alternate between two pages.
void drawPage(int page) {
    setactivepage(page);
    cleardevice();
    switch (m.page) {
        case mainPage: drawMain(); break;
        case flyPage: drawFly(); break;
        case firstFlightPage: drawFirstFlight(); break;
        case keysPage: drawKeys(); break;
        case flightsPage: drawFlights(); break;
    }
    setvisualpage(page);
}

// --- what the pages do ---

bool openWindow() {
    int driver = 3, mode = 1;
    initgraph(&driver, &mode, "");
    if (graphresult() != 0) return false;
    showStatus("menu");
    setbkcolor(black);
    settextjustify(0, 2);
    return true;
}

void closeWindow() {
    showStatus("");
    restorecrtmode();
}

// Runs the program again with args, the menu's window closed meanwhile. false: the window did not open again.
bool runChild(const std::vector<std::string>& args, int* status) {
    closeWindow();
    const int s = runThisProgram(args);
    if (status != nullptr) *status = s;
    return openWindow();
}

bool fly() {
    const MenuAirplane& p = menuAirplanes()[static_cast<std::size_t>(m.airplane)];
    const std::string file = airplaneFile(p.name);
    // Checked while the window is still open, so the message appears without the window closing
    // and opening.
    if (file.empty()) {
        m.message = "The " + p.name + " is not installed beside the program.";
        return true;
    }
    std::vector<std::string> args = {file};
    const std::string record = newFlightPath(p.name);
    // Without a path for the recording the flight is still flown, and the message afterwards says
    // that it was not kept.
    if (!record.empty()) args.insert(args.end(), {"--record", record});
    if (!m.options.controlsFile.empty()) args.insert(args.end(), {"--controls", m.options.controlsFile});
    rememberFlown(p.name);
    int status = 0;
    const bool open = runChild(args, &status);
    // After the child has ended, so that the recording just made is counted among the flights.
    keepNewestFlights();
    m.message = record.empty() ? "That flight was not kept: no room for it in the flights folder." : std::string();
    // Replaces the message about the recording: 0 and 1 count as a flight that ran, while the
    // program returns 2 for bad arguments or controls, for example.
    if (status != 0 && status != 1) m.message = "The flight could not start (status " + std::to_string(status) + ").";
    return open;
}

bool watch() {
    if (m.flights.empty()) return true;
    int status = 0;
    const bool open = runChild({"--play", m.flights[static_cast<std::size_t>(m.flight)].path}, &status);
    m.message = status == 0 ? std::string() : "That flight did not play as it was flown.";
    return open;
}

bool setUpControls() {
    const std::string path = !m.options.controlsFile.empty() ? m.options.controlsFile : defaultControlsPath();
    if (path.empty()) {
        m.message = "No place for the controls file: HOME is not set.";
        return true;
    }
    closeWindow();
    // A default mapping with just the device name carried over, so that the set-up does not see
    // the pilot's present axes and trims. The mapping in force is therefore replaced until the
    // controls are read again below.
    JoystickMapping device;
    std::memcpy(device.device, joystickMapping().device, sizeof device.device);
    setJoystickMapping(device);
    runControlSetup(path.c_str());
    // The controls in force again: those just written, or the ones before when it was left.
    JoystickMapping controls;
    if (readPilotControls("aerovant", m.options.controlsFile.empty() ? nullptr : m.options.controlsFile.c_str(), controls))
        setJoystickMapping(controls);
    return openWindow();
}

enum Command { none, up, down, left, right, enter, back };

// Adding count before the second remainder is needed because % keeps the sign in C++: -1 of 6
// gives -1 + 6 = 5, the last item. An empty list gives 0 instead of a division by zero.
int wrap(int value, int count) { return count == 0 ? 0 : (value % count + count) % count; }

// false: the window could not be opened again.
bool act(Command c) {
    // Leaves before the message is cleared, so a message outlasts the passes without input.
    if (c == none) return true;
    // Cleared before the command is carried out, because the command may set a new message.
    m.message.clear();
    const int planes = static_cast<int>(menuAirplanes().size());
    switch (m.page) {
        case mainPage:
            if (c == up || c == down) m.item = wrap(m.item + (c == up ? -1 : 1), itemCount);
            if (c == back) m.quit = true;
            if (c != enter) return true;
            switch (m.item) {
                case flyItem: m.page = flyPage; break;
                case firstFlightItem: m.page = firstFlightPage; break;
                case keysItem: m.page = keysPage; break;
                case setupItem: return setUpControls();
                case flightsItem:
                    m.flights = keptFlights();
                    m.flight = 0;
                    m.page = flightsPage;
                    break;
                case quitItem: m.quit = true; break;
            }
            return true;
        case flyPage:
        case firstFlightPage:
            if (c == back) m.page = mainPage;
            // The page is tested again here, since the line above may just have left it. Both
            // pages move the same m.airplane, so the choice carries over from one to the other.
            if ((m.page == flyPage && (c == up || c == down)) || (m.page == firstFlightPage && (c == left || c == right)))
                m.airplane = wrap(m.airplane + (c == up || c == left ? -1 : 1), planes);
            // Has to come after the step above: the other way round, Right would open the first
            // flight page and also move on to the next airplane.
            if (m.page == flyPage && c == right) m.page = firstFlightPage;
            if (c == enter) return fly();
            return true;
        case keysPage:
            if (c == back || c == enter) m.page = mainPage;
            return true;
        case flightsPage: {
            const int count = static_cast<int>(m.flights.size());
            if (c == back) m.page = mainPage;
            if (c == up || c == down) m.flight = wrap(m.flight + (c == up ? -1 : 1), count);
            if (c == enter) {
                if (!watch()) return false;
                // The folder may have changed during the replay, so the list is read again; a
                // choice now past its end goes back to the first flight.
                m.flights = keptFlights();
                if (m.flight >= static_cast<int>(m.flights.size())) m.flight = 0;
            }
            return true;
        }
    }
    return true;
}

Command fromKey() {
    const int key = getch();
    // An arrow key arrives as a zero and then its code. The second getch must take that code, or
    // the next call would read it as a key of its own: 72 is also the letter H.
    if (key == 0) {
        switch (getch()) {
            case 72: return up;
            case 80: return down;
            case 75: return left;
            case 77: return right;
            default: return none;
        }
    }
    if (key == 13 || key == ' ') return enter;
    if (key == 27 || key == 8) return back;
    return none;
}

// The controller: a stick or d-pad pushed past a third of its travel and the first two buttons, each
// acting once as it goes on (the joystick service: centred about 50, forward and left smaller).
struct Controller {
    // The direction and the switches as they were in the last pass, so that a change can be told
    // from something held down. A switch bit is 1 while released, hence 0xff at the start.
    Command held = none;
    std::uint8_t switches = 0xff;
};
Controller pad;

Command fromController() {
    std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint8_t switches = 0xff;
    if (!readJoystickPositions(ax, bx, cx, dx) || !readJoystickSwitches(switches)) {
        // Forgets the last state when there is no reading, so a controller that comes back starts
        // as if nothing were held.
        pad = Controller{};
        return none;
    }
    Command now = none;
    // Up and down are tested first, so a diagonal push counts as vertical. Exactly 25 or 75 is
    // still centred.
    if (bx < 25) now = up;
    else if (bx > 75) now = down;
    else if (ax < 25) now = left;
    else if (ax > 75) now = right;
    // Keeps the bits that were 1 in the last pass and are 0 now: 0xff followed by 0xef gives 0x10,
    // which is Enter. While the button stays down the result is 0.
    const std::uint8_t pressed = static_cast<std::uint8_t>(pad.switches & ~switches);   // 1 -> 0: pressed
    pad.switches = switches;
    // Returns without updating held, so a direction that changed in the same pass is still
    // reported in the next one.
    if (pressed & 0x10) return enter;
    if (pressed & 0x20) return back;
    // Reports a direction once, when it differs from the last one. Back at the centre it reports
    // none, and the same direction then counts again.
    const Command moved = now != pad.held ? now : none;
    pad.held = now;
    return moved;
}

}  // namespace

const std::vector<MenuAirplane>& menuAirplanes() {
    // Parsed at the first call and kept until the program ends, so references and indexes into it
    // stay good.
    static const std::vector<MenuAirplane> planes = parseFirstFlights();
    return planes;
}

int runMenu(const MenuOptions& options) {
    // State from an earlier run in the same process is dropped, as both are globals.
    m = Menu{};
    pad = Controller{};
    m.options = options;
    // The airplane given in the options goes before the one flown last. A name that matches none
    // leaves index 0, the head of the list.
    const std::string wanted = !options.airplane.empty() ? options.airplane : lastFlown();
    const auto& planes = menuAirplanes();
    for (std::size_t i = 0; i < planes.size(); ++i)
        if (planes[i].name == wanted) m.airplane = static_cast<int>(i);
    if (!openWindow()) {
        std::fprintf(stderr, "aerovant: cannot open the window for the menu\n");
        return 1;
    }
    for (long frame = 0; !m.quit; ++frame) {
        if (menuFrame != nullptr) menuFrame(frame);
        drawPage(static_cast<int>(frame & 1));
        // The window is already gone when act gives false, so this returns without closeWindow.
        if (!act(fromController())) return 1;
        // Takes all the keys waiting in this pass, but stops at quit, so that later keys do not
        // act on a menu that is ending.
        while (!m.quit && kbhit())
            if (!act(fromKey())) return 1;
    }
    closeWindow();
    return 0;
}
