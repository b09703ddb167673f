// page.js -- the page around the program: picks the airplane, shows the picture and the text console,
// takes F11 for full screen, keeps the keys for the picture, flies by touch, saves and plays flights,
// works offline, and offers another flight when the program ends.
//
// ?plane=NAME flies planes/NAME.txt of the hangar (a name not there takes the program's missing-file
// path); an airplane file of the user's own is kept in the session and flown with ?own=NAME.
// Every flight is recorded as it goes (the desktop's --record, into the program's in-memory files);
// "Save flight" downloads it. ?flight=URL (this site only) watches a recording from a link, and
// ?watch=NAME one opened with "Watch a flight" and kept in the session (the desktop's --play).
// The page's figures are in window.aerovantStats for the curious and the tests.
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
    // A recording is bounded as the desktop's reader bounds it (shell/recorder.h): its keys lines and
    // its joystick lines at most maxRecordedScript bytes each, the rest (the airplane, the checks)
    // far less. A flight larger than flightLimit is no recording and is not taken.
    const maxRecordedScript = 64 * 1024 * 1024;
    const flightLimit = 2 * maxRecordedScript + 16 * 1024 * 1024;
    const recordingPath = '/aerovant.flight';
    const watchedPath = '/watched.flight';

    const stats = { paintTimes: [], pages: 0, missedTicks: 0, exitStatus: null, argument: null, status: '',
        awaitingKey: false, graphics: false, watching: false, verdict: null, messages: [] };
    window.aerovantStats = stats;

    // Text from outside (a name from the address or a file) as shown in the status line and the
    // picker: controls and the bidirectional overrides, marks and isolates as \u escapes, so that a
    // name cannot reorder what is shown around it ("\u202egnp.txt" does not read as "txt.png").
    const shown = text => String(text).replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g,
        c => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));

    // Reads what this page kept in the session under key for name; null when it holds nothing for it.
    function keptInSession(key, name) {
        let kept = null;
        try {
            kept = JSON.parse(sessionStorage.getItem(key) || 'null');
        } catch {
            // not something this page kept
        }
        return kept && kept.name === name && typeof kept.text === 'string' ? kept.text : null;
    }

    // Keeps a file the user picked in the session and reloads the page with ?param=its name.
    function keepAndReload(file, key, param) {
        file.text().then(text => {
            try {
                sessionStorage.setItem(key, JSON.stringify({ name: file.name, text: text }));
            } catch {
                status.textContent = shown(file.name) + ' is too large to keep for the page.';
                return;
            }
            location.search = '?' + param + '=' + encodeURIComponent(file.name);
        });
    }

    // A flight picked with "Watch a flight" is kept for the reload in this page's IndexedDB (the
    // session's storage holds a few megabytes only): one record, the last flight picked.
    function flightStore() {
        return new Promise((done, fail) => {
            const request = indexedDB.open('aerovant', 1);
            request.onupgradeneeded = () => request.result.createObjectStore('kept');
            request.onsuccess = () => done(request.result);
            request.onerror = () => fail(request.error);
        });
    }

    function keepFlightAndReload(file) {
        if (file.size > flightLimit) {
            status.textContent = shown(file.name) + ' is larger than ' + flightLimit + ' bytes: it is no recording.';
            return;
        }
        file.arrayBuffer().then(bytes => flightStore().then(db => new Promise((done, fail) => {
            const keeping = db.transaction('kept', 'readwrite');
            keeping.objectStore('kept').put({ name: file.name, bytes: bytes }, 'watched');
            keeping.oncomplete = () => { db.close(); done(); };
            keeping.onerror = () => { db.close(); fail(keeping.error); };
        }))).then(() => { location.search = '?watch=' + encodeURIComponent(file.name); },
            error => { status.textContent = shown(file.name) + ' cannot be kept for the page (' + shown(error && error.message) + ').'; });
    }

    // The bytes kept for name, or null.
    function keptFlight(name) {
        return flightStore().then(db => new Promise((done, fail) => {
            const reading = db.transaction('kept', 'readonly').objectStore('kept').get('watched');
            reading.onsuccess = () => {
                db.close();
                const kept = reading.result;
                done(kept && kept.name === name && kept.bytes instanceof ArrayBuffer ? new Uint8Array(kept.bytes) : null);
            };
            reading.onerror = () => { db.close(); fail(reading.error); };
        }));
    }

    // Fetches a flight from this site: streamed, its bytes counted on the status line, at most
    // flightLimit of them, a redirect to another site refused, and a button to stop it.
    function fetchFlight(url, name) {
        const abort = new AbortController();
        const stop = document.createElement('button');
        stop.type = 'button';
        stop.id = 'stop-fetching';
        stop.textContent = 'Stop fetching';
        stop.addEventListener('click', () => abort.abort());
        status.after(stop);
        const progress = (got, total) => {
            stats.fetchedBytes = got;
            status.textContent = 'Fetching the flight ' + name + ': ' + got + (total > 0 ? ' of ' + total : '') + ' bytes';
        };
        progress(0, 0);
        return fetch(url, { signal: abort.signal }).then(async response => {
            if (new URL(response.url).origin !== location.origin)
                throw new Error('it was sent on to another site, ' + new URL(response.url).origin + ': a flight is played from this site only');
            if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
            const total = Number(response.headers.get('Content-Length')) || 0;
            const tooLarge = () => new Error('it is larger than ' + flightLimit + ' bytes: it is no recording');
            if (total > flightLimit) {
                abort.abort();
                throw tooLarge();
            }
            const reader = response.body.getReader();
            const parts = [];
            let got = 0;
            for (;;) {
                const { done, value } = await reader.read();
                if (done) break;
                got += value.length;
                if (got > flightLimit) {
                    abort.abort();
                    throw tooLarge();
                }
                parts.push(value);
                progress(got, total);
            }
            const bytes = new Uint8Array(got);
            let at = 0;
            for (const part of parts) {
                bytes.set(part, at);
                at += part.length;
            }
            return bytes;
        }).catch(error => {
            throw error && error.name === 'AbortError' ? new Error('stopped') : error;
        }).finally(() => stop.remove());
    }

    // What the program runs: an airplane (relative to the root of its file system) or a recording.
    const own = params.get('own');
    const plane = params.get('plane');
    const flightLink = params.get('flight');
    const watched = params.get('watch');
    let argument;
    let ownText = null;
    let flightText = null;       // the name of a recording kept by the page, to watch
    let flightUrl = null;        // a recording to fetch, to watch
    let startError = null;       // why nothing can be run
    if (flightLink !== null || watched !== null) {
        stats.watching = true;
        if (flightLink !== null) {
            let url = null;
            try {
                url = new URL(flightLink, location.href);
            } catch {
                // not a URL: said below
            }
            if (url === null || url.origin !== location.origin) startError = 'A flight is played from this site only: ' + shown(flightLink);
            else flightUrl = url.href;
            argument = url ? url.pathname.split('/').pop() : flightLink;
            try {
                argument = decodeURIComponent(argument);
            } catch {
                // not an escaped name: shown as it is
            }
        } else {
            argument = watched;
            flightText = watched;   // read from the page's store before the program starts
        }
    } else if (own !== null) {
        const name = own.replace(/[\/\\]/g, '_') || 'airplane';
        argument = 'own/' + name;
        ownText = keptInSession(ownKey, own);   // otherwise: the missing-file path
    } else {
        const name = plane === null || plane === '' ? 'default' : plane;
        argument = 'planes/' + (name.endsWith('.txt') ? name : name + '.txt');
        if ([...picker.options].some(o => o.value === name)) picker.value = name;
        else picker.add(new Option(shown(name), name, true, true));
    }
    // While watching, the list shows "(recorded)" for the recording's airplane; picking another flies it.
    if (stats.watching) picker.add(new Option('(recorded)', '', true, true));
    stats.argument = argument;
    const flying = (stats.watching ? 'Watching ' : 'Flying ') + shown(argument);
    status.textContent = startError || flying;
    // The program's status line: crashed, paused; and, as on the desktop, Caps Lock when it is on
    // while flying (after the pause, which holds everything).
    let capsLock = false;
    // On a touch screen the program's words for keys are the page's buttons and taps.
    const touchWords = text => !document.body.classList.contains('touch') ? text
        : text.replace('press i to reset', 'tap Reset').replace('paused: press a key', 'paused: tap Pause');
    function showStatus(text) {
        stats.status = text;
        const line = capsLock && !stats.watching && !text.startsWith('paused') ? 'Caps Lock is on: letter keys do nothing' : touchWords(text);
        status.textContent = line === '' ? flying : flying + ' \u2014 ' + shown(line);
        stats.statusLine = status.textContent;
    }
    // Before the first touch of a flight, the title waits for one.
    function showAwaiting(on) {
        stats.awaitingKey = on;
        if (stats.watching || stats.exitStatus !== null) return;
        if (on && !stats.started && stats.graphics && document.body.classList.contains('touch')) status.textContent = 'Tap the picture to start';
        else if (!on && !stats.started && stats.graphics) {
            stats.started = true;
            showStatus(stats.status);
        }
        stats.statusLine = status.textContent;
    }
    function noteCapsLock(event) {
        const on = event.getModifierState && event.getModifierState('CapsLock');
        if (on === capsLock) return;
        capsLock = on;
        if (stats.graphics && stats.exitStatus === null) showStatus(stats.status);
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

    // Standard error's lines as well, for what watching a recording says of it.
    let messageLine = '';
    function errorByte(byte) {
        consoleByte(byte);
        if (byte === null || byte === undefined) return;
        byte &= 0xff;
        if (byte !== 10) {
            messageLine += String.fromCharCode(byte);
            return;
        }
        stats.messages.push(messageLine);
        messageLine = '';
    }

    function showGraphics(on) {
        stats.graphics = on;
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

    // --- Flights: saving the one flown, telling how a watched one played ---

    // The recording so far: up to its last whole line (a flight still going is cut short there).
    function recordingText() {
        if (stats.watching || !window.Module || !Module.FS) return null;
        let text;
        try {
            text = Module.FS.readFile(recordingPath, { encoding: 'utf8' });
        } catch {
            return null;
        }
        return text.slice(0, text.lastIndexOf('\n') + 1);
    }

    function saveFlight() {
        const text = recordingText();
        if (!text) {
            status.textContent = 'There is no flight to save yet.';
            return;
        }
        const stem = argument.split('/').pop().replace(/\.txt$/, '');
        const at = new Date().toISOString().slice(0, 19).replace(/[-:]/g, '').replace('T', '-');
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
        link.download = 'aerovant-' + stem + '-' + at + '.flight';
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }

    // What watching said of the flight on standard error, in the page's words.
    function watchVerdict() {
        const said = stats.messages.filter(m => m.startsWith('aerovant: ')).map(m => m.slice(10));
        const line = said.filter(m => /replay|recording|cannot/.test(m)).pop();
        if (line === undefined) return 'The recording could not be played.';
        const exact = line.match(/^the flight replays exactly: (.*)$/);
        if (exact) return 'The flight played exactly: ' + exact[1] + '.';
        const partly = line.match(/^the flight replays exactly as far as it ran: (.*)$/);
        if (partly) return 'The flight played exactly as far as it ran: ' + partly[1] + '.';
        const differs = line.match(/^the flight does not replay exactly: (.*)$/);
        if (differs) return 'The flight did not play exactly: ' + differs[1] + '.';
        return line.charAt(0).toUpperCase() + line.slice(1) + '.';
    }

    function flightOver(code) {
        stats.exitStatus = code;
        over.hidden = false;
        let text = 'The flight is over (' + shown(argument) + ').';
        if (stats.watching) {
            stats.verdict = shown(watchVerdict());
            text = stats.verdict;
            document.getElementById('again').textContent = 'Watch again';
        }
        document.getElementById('over-text').textContent = text;
        status.textContent = text;
        document.getElementById('again').focus();
    }

    // --- Full screen: the display with its status line, the picture 4:3 inside it ---

    function toggleFullScreen() {
        if (document.fullscreenElement) document.exitFullscreen();
        else display.requestFullscreen().catch(() => {});
        display.focus();
    }

    const isFullScreenKey = event => event.key === 'F11' || (event.key === 'Enter' && event.altKey);

    // --- The keys belong to the picture ---

    // A key typed while a control of the page has the focus (the airplane list after a pick, a
    // button after a click) goes to the picture, and the focus with it: the list never changes by a
    // flight key, only by the mouse or a touch. Tab still moves between the controls.
    function keepKeysForThePicture() {
        const controls = document.querySelector('header');
        window.addEventListener('keydown', event => {
            if (!controls.contains(event.target) || event.key === 'Tab' || isFullScreenKey(event)) return;
            if (['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'NumLock'].includes(event.key)) return;
            event.preventDefault();
            event.stopImmediatePropagation();
            display.focus();
            display.dispatchEvent(new KeyboardEvent('keydown', { key: event.key, code: event.code,
                location: event.location, repeat: event.repeat, shiftKey: event.shiftKey, ctrlKey: event.ctrlKey,
                altKey: event.altKey, metaKey: event.metaKey, bubbles: true, cancelable: true }));
        }, true);
        // Back to the picture after a click on a button, and once an airplane is chosen in the list's
        // pop-up, the same one included: that choice comes as a click without a press of its own
        // (the press that opens the list comes first). Closed with Esc, the list gives the focus
        // back with the next key.
        // (A button that opens something of its own, the controls panel, keeps the focus it gives.)
        const backAfterClick = button => setTimeout(() => {
            if (document.activeElement === button || document.activeElement === document.body) display.focus();
        });
        for (const button of controls.querySelectorAll('button')) button.addEventListener('click', () => backAfterClick(button));
        let opening = false;
        picker.addEventListener('mousedown', () => { opening = true; });
        picker.addEventListener('click', () => {
            if (!opening) display.focus();
            opening = false;
        });
        for (const input of controls.querySelectorAll('input[type=file]')) input.addEventListener('cancel', () => display.focus());
    }

    // A key press as the picture takes it from the keyboard (the touch buttons, a tap on the title).
    function pressKey(key, code) {
        display.dispatchEvent(new KeyboardEvent('keydown', { key: key, code: code, bubbles: true, cancelable: true }));
    }

    // --- Touch flying: the left half of the picture a throttle lever, the right half a stick ---

    // The lever and the stick are a joystick of three axes that the program reads as a gamepad's
    // (webtouch.h): the stick's X and Y from where the finger landed, -1 .. 1 over the finger's travel
    // (a share of the picture's height, the controls panel's) past a dead zone, centred when it lifts;
    // the program shapes them by the panel's expo and rate, and adds the elevator's trim (the two
    // buttons on the lever's side, a count a tap). The lever from -1 (full power) to 1 (idle), moved
    // over 60 % of the picture's height by the finger that landed on it and left where that finger
    // leaves it; another finger landing on it meanwhile is ignored, as is a second one on the stick.
    // A tap on the title is a key; touches answer nothing else. The controls show from the first
    // touch on (on a touch screen, from the start).
    const touchSettings = window.aerovantControls ? window.aerovantControls.touch()
        : { travel: 40, dead: 3, expo: 50, rate: 80 };
    const touch = { used: false, gestures: 0, axes: [0, 0, 1], expo: touchSettings.expo, rate: touchSettings.rate, trim: 0 };
    stats.touch = touchSettings;
    const trimLimit = 20;
    function setUpTouch() {
        const area = document.getElementById('picture');
        const leverLevel = document.getElementById('lever-level');
        const stick = document.getElementById('stick');
        const knob = document.getElementById('stick-knob');
        const leverTravel = 0.6, stickTravel = touchSettings.travel / 100;   // of the picture's height
        const deadZone = touchSettings.dead;   // CSS pixels
        const fingers = new Map();
        const clamp = v => Math.max(-1, Math.min(1, v));
        const flying = () => stats.graphics && !stats.awaitingKey && !stats.watching && stats.exitStatus === null;
        const held = kind => [...fingers.values()].some(f => f.kind === kind);

        function showLever() { leverLevel.style.height = (50 * (1 - touch.axes[2])) + '%'; }
        // The ring round where the finger landed, moved as little as it takes to stay in the right half.
        function placeStick(finger, box) {
            const r = Math.min(box.height * stickTravel, box.width / 4, box.height / 2);
            const left = Math.max(box.width / 2, Math.min(box.width - 2 * r, finger.x - box.left - r));
            const top = Math.max(0, Math.min(box.height - 2 * r, finger.y - box.top - r));
            stick.style.width = stick.style.height = 2 * r + 'px';
            stick.style.left = left + 'px';
            stick.style.top = top + 'px';
            knob.style.left = (50 + 50 * touch.axes[0]) + '%';
            knob.style.top = (50 + 50 * touch.axes[1]) + '%';
        }
        // A finger's offset along one axis as the stick's deflection: nothing within the dead zone.
        function deflection(offset, box) {
            const travel = stickTravel * box.height;
            const past = Math.max(0, Math.abs(offset) - deadZone);
            return Math.sign(offset) * clamp(past / Math.max(1, travel - deadZone));
        }

        const touchScreen = () => document.body.classList.add('touch');
        if (window.matchMedia && matchMedia('(pointer: coarse)').matches) touchScreen();
        window.addEventListener('touchstart', touchScreen, { capture: true, passive: true });
        // A finger the screen no longer reports is gone, whether or not its end reached the picture.
        const forgetLifted = event => {
            const down = new Set([...event.touches].map(t => t.identifier));
            for (const id of [...fingers.keys()]) if (!down.has(id)) fingers.delete(id);
        };
        area.addEventListener('touchstart', event => {
            if (event.target.closest('#over') || !stats.graphics) return;
            event.preventDefault();
            forgetLifted(event);
            const box = canvas.getBoundingClientRect();
            for (const t of event.changedTouches) {
                let kind = 'none';
                if (stats.awaitingKey && !stats.watching) {
                    kind = 'tap';
                    pressKey('Enter', 'Enter');
                } else if (flying()) {
                    kind = t.clientX < box.left + box.width / 2 ? 'lever' : 'stick';
                    if (held(kind)) kind = 'none';   // the one already there keeps it
                    else {
                        touch.used = true;
                        ++touch.gestures;
                    }
                }
                const finger = { kind: kind, x: t.clientX, y: t.clientY, lever: touch.axes[2] };
                fingers.set(t.identifier, finger);
                if (kind === 'stick') {
                    touch.axes[0] = touch.axes[1] = 0;
                    placeStick(finger, box);
                    stick.hidden = false;
                }
            }
        }, { passive: false });
        area.addEventListener('touchmove', event => {
            const box = canvas.getBoundingClientRect();
            for (const t of event.changedTouches) {
                const finger = fingers.get(t.identifier);
                if (!finger || finger.kind === 'none' || finger.kind === 'tap') continue;
                event.preventDefault();
                if (finger.kind === 'lever') {
                    touch.axes[2] = clamp(finger.lever + 2 * (t.clientY - finger.y) / (leverTravel * box.height));
                    showLever();
                } else {
                    touch.axes[0] = deflection(t.clientX - finger.x, box);
                    touch.axes[1] = deflection(t.clientY - finger.y, box);
                    placeStick(finger, box);
                }
            }
        }, { passive: false });
        const lift = event => {
            for (const t of event.changedTouches) {
                const finger = fingers.get(t.identifier);
                fingers.delete(t.identifier);
                if (finger && finger.kind === 'stick') {
                    touch.axes[0] = touch.axes[1] = 0;
                    stick.hidden = true;
                }
            }
        };
        area.addEventListener('touchend', lift);
        area.addEventListener('touchcancel', lift);
        showLever();

        // The elevator's trim: a count a tap, up (the nose: pull) or down; it switches the joystick on
        // as a touch of the stick does.
        const trimLabel = document.getElementById('trim-label');
        const showTrim = () => {
            trimLabel.textContent = 'trim ' + (touch.trim > 0 ? '+' : '') + touch.trim;
            stats.trim = touch.trim;
        };
        const trimBy = step => {
            if (!flying()) return;
            touch.trim = Math.max(-trimLimit, Math.min(trimLimit, touch.trim + step));
            if (!touch.used) {
                touch.used = true;
                ++touch.gestures;
            }
            showTrim();
        };
        document.getElementById('trim-up').addEventListener('click', () => trimBy(1));
        document.getElementById('trim-down').addEventListener('click', () => trimBy(-1));
        showTrim();

        // The buttons beside the picture: keys as typed, and full screen.
        for (const button of document.querySelectorAll('#touchbar button[data-key]')) {
            button.addEventListener('click', () => {
                pressKey(button.dataset.key, button.dataset.code);
                display.focus();
            });
        }
        document.getElementById('touch-fullscreen').addEventListener('click', toggleFullScreen);
    }

    // --- The panel's numbers in page text, as the program hands them over (webmain.cpp) ---

    const readoutParts = ['speed', 'alt', 'throttle', 'stick'].map(n => document.getElementById('readout-' + n));
    function showReadout(speedLine, altitudeLine, bar, aileronTick, elevatorTick) {
        const number = line => Number(line.replace(/^[a-z]+:\s*/, ''));
        const readout = { speed: number(speedLine), alt: number(altitudeLine), throttleBar: bar, aileronTick: aileronTick,
            elevatorTick: elevatorTick, page: stats.pages + 1 };   // the page about to be painted
        const last = stats.readout;
        stats.readout = readout;
        if (last && ['speed', 'alt', 'throttleBar', 'aileronTick', 'elevatorTick'].every(k => last[k] === readout[k])) return;
        const signed = v => (v > 0 ? '+' : '') + v;
        const texts = ['speed ' + readout.speed, 'alt ' + readout.alt, 'throttle ' + bar / 2 + ' %',
            'stick ' + signed(aileronTick) + ' ' + signed(elevatorTick)];
        texts.forEach((text, i) => { readoutParts[i].textContent = text; });
    }

    // --- Offline: the service worker keeps the page's files for the next visit ---

    function keepForOffline() {
        if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
        // Each visit asks for a newer build at once: the next visit shows it (sw.js).
        window.addEventListener('load', () => navigator.serviceWorker.register('sw.js')
            .then(registration => registration.update()).catch(() => {}));
    }

    window.addEventListener('keydown', noteCapsLock, true);
    window.addEventListener('keyup', noteCapsLock, true);
    window.addEventListener('keydown', event => {
        if (isFullScreenKey(event)) {
            event.preventDefault();
            toggleFullScreen();
        }
    }, true);
    keepKeysForThePicture();
    setUpTouch();
    keepForOffline();
    document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
    document.getElementById('save').addEventListener('click', saveFlight);
    document.getElementById('save').disabled = stats.watching;
    document.getElementById('again').addEventListener('click', () => location.reload());
    picker.addEventListener('change', () => { location.search = '?plane=' + encodeURIComponent(picker.value); });
    ownFile.addEventListener('change', () => { if (ownFile.files[0]) keepAndReload(ownFile.files[0], ownKey, 'own'); });
    const watchFile = document.getElementById('watch');
    watchFile.addEventListener('change', () => { if (watchFile.files[0]) keepFlightAndReload(watchFile.files[0]); });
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
        arguments: stats.watching ? ['--play', watchedPath] : [argument, '--record', recordingPath].concat(controls.arguments),
        noInitialRun: startError !== null,
        preRun: [() => {
            if (!stats.watching) controls.write(Module.FS);
            if (ownText !== null) {
                Module.FS.mkdir('/own');
                Module.FS.writeFile('/' + argument, ownText);
            }
            if (flightText !== null) {
                // The program starts once the recording is here.
                Module.addRunDependency('flight');
                keptFlight(flightText).then(bytes => {
                    if (bytes === null) throw new Error('not kept');
                    Module.FS.writeFile(watchedPath, bytes);
                    status.textContent = flying;
                    Module.removeRunDependency('flight');
                }).catch(() => {
                    status.textContent = 'The flight ' + shown(watched) + ' is not kept on this page any more: open it again with "Watch a flight".';
                });
            }
            if (flightUrl !== null) {
                Module.addRunDependency('flight');
                fetchFlight(flightUrl, shown(argument)).then(bytes => {
                    Module.FS.writeFile(watchedPath, bytes);
                    status.textContent = flying;
                    Module.removeRunDependency('flight');
                }, error => {
                    status.textContent = error.message === 'stopped' ? 'Fetching the flight ' + shown(flightLink) + ' was stopped.' :
                        'The flight ' + shown(flightLink) + ' cannot be fetched (' + shown(error.message) + ').';
                });
            }
        }],
        stdin: () => null,
        stdout: consoleByte,
        stderr: controls.stderr(errorByte),
        onExit: flightOver,
        aerovant: { paint: paint, graphics: showGraphics, status: showStatus, touch: touch, readout: showReadout,
            awaitingKey: showAwaiting },
    };
})();
