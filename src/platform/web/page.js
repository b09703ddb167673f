// page.js -- the page around the program: picks the airplane, shows the picture and the text console,
// takes F11 for full screen, and offers another flight when the program ends.
//
// ?plane=NAME flies planes/NAME.txt of the hangar (a name not there takes the program's missing-file
// path); an airplane file of the user's own is kept in the session and flown with ?own=NAME. The
// page's figures are in window.aerovantStats for the curious and the tests.
'use strict';

(function () {
    const params = new URLSearchParams(location.search);
    const display = document.getElementById('display');
    const canvas = document.getElementById('screen');
    const consoleText = document.getElementById('console');
    const over = document.getElementById('over');
    const status = document.getElementById('status');
    const picker = document.getElementById('plane');
    const ownFile = document.getElementById('own');
    const context = canvas.getContext('2d', { alpha: false });
    const ownKey = 'aerovant-own-airplane';

    const stats = { paintTimes: [], pages: 0, missedTicks: 0, exitStatus: null, argument: null, status: '' };
    window.aerovantStats = stats;

    // Text from outside (a name from the address or a file) as shown in the status line and the
    // picker: controls and the bidirectional overrides, marks and isolates as \u escapes, so that a
    // name cannot reorder what is shown around it ("\u202egnp.txt" does not read as "txt.png").
    const shown = text => String(text).replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g,
        c => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));

    // The airplane: the program's first argument (relative to the root of its file system).
    const own = params.get('own');
    const plane = params.get('plane');
    let argument;
    let ownText = null;
    if (own !== null) {
        const name = own.replace(/[\/\\]/g, '_') || 'airplane';
        argument = 'own/' + name;
        let kept = null;
        try {
            kept = JSON.parse(sessionStorage.getItem(ownKey) || 'null');
        } catch {
            // not an airplane this page kept: the missing-file path
        }
        if (kept && kept.name === own && typeof kept.text === 'string') ownText = kept.text;   // otherwise: the missing-file path
    } else {
        const name = plane === null || plane === '' ? 'default' : plane;
        argument = 'planes/' + (name.endsWith('.txt') ? name : name + '.txt');
        if ([...picker.options].some(o => o.value === name)) picker.value = name;
        else picker.add(new Option(shown(name), name, true, true));
    }
    stats.argument = argument;
    const flying = 'Flying ' + shown(argument);
    status.textContent = flying;
    // The program's status line: crashed, paused.
    function showStatus(text) {
        stats.status = text;
        status.textContent = text === '' ? flying : flying + ' \u2014 ' + shown(text);
    }

    // The text console: the program's output byte by byte, code page 437 for the upper half.
    const cp437 = '\u00c7\u00fc\u00e9\u00e2\u00e4\u00e0\u00e5\u00e7\u00ea\u00eb\u00e8\u00ef\u00ee\u00ec\u00c4\u00c5' +
        '\u00c9\u00e6\u00c6\u00f4\u00f6\u00f2\u00fb\u00f9\u00ff\u00d6\u00dc\u00a2\u00a3\u00a5\u20a7\u0192' +
        '\u00e1\u00ed\u00f3\u00fa\u00f1\u00d1\u00aa\u00ba\u00bf\u2310\u00ac\u00bd\u00bc\u00a1\u00ab\u00bb' +
        '\u2591\u2592\u2593\u2502\u2524\u2561\u2562\u2556\u2555\u2563\u2551\u2557\u255d\u255c\u255b\u2510' +
        '\u2514\u2534\u252c\u251c\u2500\u253c\u255e\u255f\u255a\u2554\u2569\u2566\u2560\u2550\u256c\u2567' +
        '\u2568\u2564\u2565\u2559\u2558\u2552\u2553\u256b\u256a\u2518\u250c\u2588\u2584\u258c\u2590\u2580' +
        '\u03b1\u00df\u0393\u03c0\u03a3\u03c3\u00b5\u03c4\u03a6\u0398\u03a9\u03b4\u221e\u03c6\u03b5\u2229' +
        '\u2261\u00b1\u2265\u2264\u2320\u2321\u00f7\u2248\u00b0\u2219\u00b7\u221a\u207f\u00b2\u25a0\u00a0';
    // The runtime hands each byte over as a C char, which is signed: -61 is the byte 0xc3.
    function consoleByte(byte) {
        if (byte === null || byte === undefined) return;
        byte &= 0xff;
        if (byte === 13) return;
        consoleText.textContent += byte >= 128 ? cp437[byte - 128] : String.fromCharCode(byte);
    }

    function showGraphics(on) {
        canvas.hidden = !on;
        consoleText.hidden = on;
    }

    // Rows top .. top + rows - 1 of the picture changed (all of them when not said; none: nothing to paint).
    function paint(rgba, width, height, pages, missedTicks, top = 0, rows = height) {
        if (rows > 0) {
            const image = new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length), width, height);
            context.putImageData(image, 0, 0, 0, top, width, rows);
        }
        if (stats.paintTimes.length < 10) stats.paintTimes.push(performance.now());   // from the navigation
        stats.pages = pages;
        stats.missedTicks = missedTicks;
    }

    function flightOver(code) {
        stats.exitStatus = code;
        over.hidden = false;
        status.textContent = 'The flight is over (' + shown(argument) + ').';
        document.getElementById('again').focus();
    }

    function toggleFullScreen() {
        if (document.fullscreenElement) document.exitFullscreen();
        else display.requestFullscreen().catch(() => {});
        display.focus();
    }

    window.addEventListener('keydown', event => {
        if (event.key === 'F11' || (event.key === 'Enter' && event.altKey)) {
            event.preventDefault();
            toggleFullScreen();
        }
    }, true);
    document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
    document.getElementById('again').addEventListener('click', () => location.reload());
    picker.addEventListener('change', () => { location.search = '?plane=' + encodeURIComponent(picker.value); });
    ownFile.addEventListener('change', () => {
        const file = ownFile.files[0];
        if (!file) return;
        file.text().then(text => {
            try {
                sessionStorage.setItem(ownKey, JSON.stringify({ name: file.name, text: text }));
            } catch {
                status.textContent = shown(file.name) + ' is too large to keep for the flight.';
                return;
            }
            location.search = '?own=' + encodeURIComponent(file.name);
        });
    });
    // The program's exit ends it from inside a resumed wait: the runtime reports it by rejecting
    // that wait's promise with its ExitStatus, which is the normal end here and not an error.
    window.addEventListener('unhandledrejection', event => {
        if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
    });
    showGraphics(false);
    display.focus();

    // The controls the pilot keeps (controls.js): written as /controls.txt and named to the program,
    // whose report on that file goes to the controls panel instead of the text console.
    function controlsArguments() {
        const text = window.aerovantControls ? window.aerovantControls.text() : null;
        if (text === null) return { arguments: [], write: () => {}, stderr: toConsole => toConsole };
        const about = 'aerovant: /controls.txt: ';
        let line = '';
        return {
            arguments: ['--controls', '/controls.txt'],
            write: fs => fs.writeFile('/controls.txt', text),
            stderr: toConsole => byte => {
                if (byte === null || byte === undefined) return;
                line += String.fromCharCode(byte);
                if (byte !== 10 && about.startsWith(line.slice(0, about.length))) return;
                if (line.startsWith(about)) window.aerovantControls.problem(line.slice(about.length, -1));
                else for (let i = 0; i < line.length; ++i) toConsole(line.charCodeAt(i));
                line = '';
            },
        };
    }

    const controls = controlsArguments();
    window.Module = {
        arguments: [argument].concat(controls.arguments),
        preRun: [() => {
            controls.write(Module.FS);
            if (ownText === null) return;
            Module.FS.mkdir('/own');
            Module.FS.writeFile('/' + argument, ownText);
        }],
        stdin: () => null,
        stdout: consoleByte,
        stderr: controls.stderr(consoleByte),
        onExit: flightOver,
        aerovant: { paint: paint, graphics: showGraphics, status: showStatus },
    };
})();
