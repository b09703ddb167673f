// controls.js -- the pilot's controls on the page: a panel that shows the gamepad's axes and buttons
// live and leads through the same steps as the desktop's set-up (aileron right, elevator forward,
// throttle full and back, full travel, let go), the controls.txt text it makes, kept in the browser's
// local storage, imported and exported as a file. The program reads the kept text as its controls
// file (page.js passes it as --controls); a saved change reloads the page, so the next flight has it.
//
// The panel also sets the touch stick (page.js): its finger travel, dead zone, expo and rate, kept
// beside the text; a person's thumb flies the trainer's circuit with the defaults (docs/web.md).
//
// window.aerovantControls: text() the kept text or null; problem(line) takes the program's report of
// a line of that file; touch() the touch stick's settings. The steps' rules are the desktop's (shell/controlsetup.cpp); an axis value v
// of the Gamepad API is the raw reading floor(v x 32767.5), as the program reads it.
'use strict';

(function () {
    const storageKey = 'aerovant-controls';
    const enough = 8192;   // raw distance that counts as a stick moved on purpose
    const steps = [
        ['Step 1 of 5: aileron', 'Move the aileron stick fully RIGHT and hold it there, then Next.'],
        ['Step 2 of 5: elevator', 'Push the elevator stick fully FORWARD (nose down) and hold it, then Next.'],
        ['Step 3 of 5: throttle', 'Move the throttle to FULL, then back to IDLE, then Next.'],
        ['Step 4 of 5: travel', 'Move both sticks round their full travel, every corner, and the throttle end to end; then Next.'],
        ['Step 5 of 5: centre', 'Let go of the sticks (throttle at idle), then Next: the text below is made.'],
    ];
    const $ = id => document.getElementById(id);
    const panel = $('controls'), live = $('controls-live'), stepTitle = $('controls-step'),
        stepText = $('controls-say'), text = $('controls-text'), message = $('controls-message'),
        next = $('controls-next'), importer = $('controls-import');
    const problems = [];
    const touchKey = 'aerovant-touch';
    // The touch stick's defaults: full deflection 40 % of the picture's height from where the finger
    // landed, 3 pixels either way that do nothing, half expo, 80 % rate (the program's full deflection,
    // 40 counts either side).
    const touchDefaults = { travel: 40, dead: 3, expo: 50, rate: 80 };
    const touchLimits = { travel: [10, 50], dead: [0, 20], expo: [0, 100], rate: [10, 100] };
    const touchInput = name => $('touch-' + name);

    function touchSettings() {
        let kept = null;
        try {
            kept = JSON.parse(localStorage.getItem(touchKey) || 'null');
        } catch {
            // not something this page kept
        }
        const settings = { ...touchDefaults };
        for (const [name, [low, high]] of Object.entries(touchLimits)) {
            const v = kept && Number(kept[name]);
            if (Number.isInteger(v) && v >= low && v <= high) settings[name] = v;
        }
        return settings;
    }

    function showTouchSettings(settings) {
        for (const name of Object.keys(touchDefaults)) touchInput(name).value = settings[name];
    }

    // The inputs' settings, each held to its limits (a blank or a fraction: the default).
    function touchSettingsShown() {
        const settings = {};
        for (const [name, [low, high]] of Object.entries(touchLimits)) {
            const v = Math.round(Number(touchInput(name).value));
            settings[name] = touchInput(name).value === '' || !Number.isFinite(v) ? touchDefaults[name] : Math.max(low, Math.min(high, v));
        }
        return settings;
    }

    function kept() {
        try {
            return localStorage.getItem(storageKey);
        } catch {
            return null;
        }
    }

    function raw(v) {
        const r = Math.floor(v * 32767.5);
        return Number.isNaN(r) ? 0 : Math.max(-32768, Math.min(32767, r));
    }

    function gamepad() {
        const pads = navigator.getGamepads ? [...navigator.getGamepads()] : [];
        return pads.find(p => p && p.connected) || null;
    }

    // The set-up under way: null when none.
    let run = null;

    function begin() {
        run = { step: 0, lowest: [], highest: [], start: null, peak: null, now: [], name: '', map: {} };
        message.textContent = '';
        show();
    }

    function beginStep(step) {
        run.step = step;
        run.start = null;
        message.textContent = '';
        show();
    }

    function track(axes) {
        run.now = axes;
        if (run.start === null) {
            run.start = axes.slice();
            run.peak = axes.slice();
        }
        axes.forEach((v, a) => {
            if (!(run.lowest[a] <= v)) run.lowest[a] = v;
            if (!(run.highest[a] >= v)) run.highest[a] = v;
            if (Math.abs(v - run.start[a]) > Math.abs(run.peak[a] - run.start[a])) run.peak[a] = v;
        });
    }

    function taken(a) {
        return (run.step > 0 && a === run.map.aileron.axis) || (run.step > 1 && a === run.map.elevator.axis);
    }

    // The axis not yet taken farthest from the step's start (now or at its peak); -1 if none moved enough.
    function moved(peak) {
        let best = -1, bestDistance = enough - 1;
        run.now.forEach((v, a) => {
            const d = Math.abs((peak ? run.peak[a] : v) - run.start[a]);
            if (!taken(a) && d > bestDistance) {
                best = a;
                bestDistance = d;
            }
        });
        return best;
    }

    function controlsText() {
        const m = run.map;
        const name = run.name.replace(/[#\u0000-\u001f]/g, ' ').trim();
        let t = '# Aerovant controls: one setting a line (docs/controls.md)\n';
        t += 'device ' + (name === '' ? 'first' : name) + '\n';
        const axes = [];
        for (const f of ['aileron', 'elevator', 'throttle']) {
            t += f + ' ' + m[f].axis + (m[f].reversed ? ' reversed' : '') + '\n';
            axes.push(m[f].axis);
        }
        axes.sort((a, b) => a - b);
        for (const a of axes) {
            const low = run.lowest[a], high = run.highest[a];
            if (!(low < high)) continue;
            const centre = Math.max(low, Math.min(high, run.now[a]));
            t += 'axis ' + a + ' ' + low + ' ' + centre + ' ' + high + '\n';
        }
        return t;
    }

    function takeStep() {
        if (run === null) return;
        if (!gamepad()) {
            message.textContent = 'No gamepad yet: connect one and press a button on it.';
            return;
        }
        const notFar = 'Nothing moved far enough: move it all the way, then Next.';
        if (run.step === 0 || run.step === 1) {
            const a = moved(false);
            if (a < 0) {
                message.textContent = notFar;
                return;
            }
            const lower = run.now[a] < run.start[a];
            // Right is the raw upper end, forward the lower one.
            if (run.step === 0) run.map.aileron = { axis: a, reversed: lower };
            else run.map.elevator = { axis: a, reversed: !lower };
            beginStep(run.step + 1);
        } else if (run.step === 2) {
            const a = moved(true);
            if (a < 0) {
                message.textContent = notFar;
                return;
            }
            run.map.throttle = { axis: a, reversed: run.peak[a] > run.start[a] };
            beginStep(3);
        } else if (run.step === 3) {
            beginStep(4);
        } else {
            text.value = controlsText();
            run = null;
            message.textContent = 'Done: Save keeps these controls for every flight on this page.';
            show();
        }
    }

    function role(a) {
        if (run === null) return '';
        const m = run.map;
        if (run.step > 0 && a === m.aileron.axis) return 'aileron';
        if (run.step > 1 && a === m.elevator.axis) return 'elevator';
        if (run.step > 2 && a === m.throttle.axis) return 'throttle';
        return '';
    }

    // The live view: a row per axis (its raw reading and, during the set-up, its role), the buttons.
    function showLive(pad) {
        if (!pad) {
            live.textContent = 'No gamepad: connect one and press a button on it.';
            return;
        }
        const axes = pad.axes.map(raw);
        const rows = axes.map((v, a) => {
            const r = role(a);
            return 'axis ' + String(a).padStart(2) + '  ' + String(v).padStart(6) + '  ' +
                '#'.repeat(Math.round((v + 32768) / 65535 * 20)).padEnd(20, '.') + (r ? '  ' + r : '');
        });
        const held = pad.buttons.map((b, i) => (b.pressed || b.value > 0.5 ? i : -1)).filter(i => i >= 0);
        live.textContent = pad.id + '  (' + axes.length + ' axes, ' + pad.buttons.length + ' buttons)\n' +
            rows.join('\n') + '\nbuttons held: ' + (held.length ? held.join(' ') : 'none');
    }

    function show() {
        const setUp = run !== null;
        stepTitle.textContent = setUp ? steps[run.step][0] : 'Controls';
        stepText.textContent = setUp ? steps[run.step][1]
            : 'Start the set-up to find your axes, or edit, import or export the text below.';
        next.hidden = !setUp;
    }

    function frame() {
        if (panel.hidden) return;
        const pad = gamepad();
        if (run !== null && pad) {
            if (pad.id !== run.name && run.start !== null) begin();
            run.name = pad.id;
            track(pad.axes.map(raw));
        }
        showLive(pad);
        requestAnimationFrame(frame);
    }

    function open() {
        panel.hidden = false;
        text.value = kept() || '';
        showTouchSettings(touchSettings());
        message.textContent = problems.length ? 'The program read the kept controls with these problems:\n' +
            problems.join('\n') : '';
        run = null;
        show();
        panel.focus();
        requestAnimationFrame(frame);
    }

    function close() {
        panel.hidden = true;
        run = null;
        $('display').focus();
    }

    function save() {
        try {
            if (text.value.trim() === '') localStorage.removeItem(storageKey);
            else localStorage.setItem(storageKey, text.value);
            localStorage.setItem(touchKey, JSON.stringify(touchSettingsShown()));
        } catch {
            message.textContent = 'The browser does not let this page keep them.';
            return;
        }
        location.reload();
    }

    function exportText() {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([text.value], { type: 'text/plain' }));
        link.download = 'controls.txt';
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }

    $('controls-open').addEventListener('click', open);
    $('controls-close').addEventListener('click', close);
    $('controls-start').addEventListener('click', begin);
    next.addEventListener('click', takeStep);
    $('controls-save').addEventListener('click', save);
    $('controls-export').addEventListener('click', exportText);
    $('controls-standard').addEventListener('click', () => { text.value = ''; });
    $('touch-defaults').addEventListener('click', () => showTouchSettings(touchDefaults));
    importer.addEventListener('change', () => {
        const file = importer.files[0];
        if (file) file.text().then(t => { text.value = t; message.textContent = file.name + ' imported: Save to use it.'; });
        importer.value = '';
    });
    // In the panel Enter takes the step and Esc leaves the set-up (or the panel), without saving.
    panel.addEventListener('keydown', event => {
        if (event.key === 'Escape') {
            event.preventDefault();
            if (run !== null) {
                run = null;
                message.textContent = 'Set-up left: nothing changed.';
                show();
            } else {
                close();
            }
        } else if (event.key === 'Enter' && run !== null && event.target !== text) {
            event.preventDefault();
            takeStep();
        }
    });

    window.aerovantControls = {
        text: kept,
        problem: line => { problems.push(line); },
        touch: touchSettings,
        touchDefaults: touchDefaults,
    };
})();
