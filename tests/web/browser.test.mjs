// browser.test.mjs -- the browser build flown as a person would, in the system's Chromium: the page
// from a local server, an airplane picked, the title passed with a key, a take-off on the keys, the
// picture read back from the canvas, the pace, a gamepad, the missing-file prompt, an airplane file
// of one's own, full screen, and the end of the flight. No page may log a console error. The
// settings are those of pagetools.mjs.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { aileronTick, checkout, colour, expectText, expectValue, expectVisible, openPage as openPageIn, picture, shot,
    startBrowser, stats, stepsLater, throttleBar, until, waitForPages, webDir } from './pagetools.mjs';

let session, base;

before(async () => {
    session = await startBrowser();
    base = session.base;
});

after(async () => {
    await session?.close();
});

const openPage = (t, init) => openPageIn(session.browser, t, init);

// Counts the animation frames the page gets and keeps the last one's time: the display's time, which
// a busy machine cannot skew (it only makes frames late, and the program counts the ticks they missed).
// Every callback of a frame has its time; the test's own waits ask for frames too.
function countFrames() {
    const request = window.requestAnimationFrame.bind(window);
    window.frameCount = { frames: 0, time: 0 };
    window.requestAnimationFrame = callback => request(time => {
        if (time !== window.frameCount.time) ++window.frameCount.frames;
        window.frameCount.time = time;
        callback(time);
    });
}

// The program's pace over the next n pages of the flight: its ticks (pages shown and ticks missed) a
// second of the display's time, the frames the page got and the pages and ticks missed among them.
async function paceOver(page, n) {
    const read = () => page.evaluate(() => ({ ...window.frameCount, pages: window.aerovantStats.pages,
        missed: window.aerovantStats.missedTicks }));
    const a = await read();
    await waitForPages(page, a.pages + n);
    const b = await read();
    const pages = b.pages - a.pages, missed = b.missed - a.missed;
    return { rate: (pages + missed) * 1000 / (b.time - a.time), frames: b.frames - a.frames, pages, missed };
}

test('pick an airplane, pass the title, take off on the keys, quit', async t => {
    const page = await openPage(t, countFrames);
    await page.goto(base);
    await waitForPages(page, 1);
    await page.selectOption('#plane', 'sport');
    await page.waitForURL(/\?plane=sport$/);
    await waitForPages(page, 2);   // a blank page 1, then the title on page 0
    assert.equal((await stats(page)).argument, 'planes/sport.txt');
    // The flight below is the standard airplane's.
    await page.selectOption('#plane', 'default');
    await page.waitForURL(/\?plane=default$/);
    await waitForPages(page, 2);
    assert.equal((await stats(page)).argument, 'planes/default.txt');

    // The title: black margins, the red ellipse, the dark and light grey panels. It waits for a key.
    let p = await picture(page);
    assert.deepEqual(p.pixel(50, 175), colour.black);
    assert.deepEqual(p.pixel(192, 80), colour.red);
    assert.deepEqual(p.pixel(150, 240), colour.darkGrey);
    assert.deepEqual(p.pixel(530, 100), colour.lightGrey);
    await shot(page, 'title');
    await page.waitForTimeout(300);
    assert.equal((await stats(page)).pages, 2, 'the title waits for its key');

    await page.keyboard.press('Enter');
    await waitForPages(page, 10);
    p = await picture(page);
    // Standing on the ice: light grey sky and ice, the dark grey horizon line, the red stick cross
    // of the panel, and the airplane seen from behind near (320, 110).
    assert.deepEqual(p.pixel(630, 345), colour.lightGrey);
    assert.deepEqual(p.pixel(340, 12), colour.red);
    const horizon = p.rowOf(colour.darkGrey, 600, 20, 120);
    assert.ok(horizon > 30 && horizon < 80, `horizon at row ${horizon}`);
    assert.ok(p.countNot(colour.lightGrey, 290, 95, 350, 125) > 30, 'the airplane near (320, 110)');
    const idleThrottle = throttleBar(p);
    const standing = p;
    await shot(page, 'standing');

    // Full throttle, and the stick held back once it rolls fast enough.
    await page.keyboard.press('s');
    await stepsLater(page, 3);
    p = await picture(page);
    assert.ok(throttleBar(p) > idleThrottle + 100, 'the throttle bar is full');
    await stepsLater(page, 100);
    for (let i = 0; i < 7; ++i) await page.keyboard.press('2');
    await stepsLater(page, 18);
    for (let i = 0; i < 2; ++i) await page.keyboard.press('8');
    await stepsLater(page, 100);
    p = await picture(page);
    const climbing = p.rowOf(colour.darkGrey, 600, 20, 340);
    assert.ok(climbing > horizon + 20, `nose up: the horizon went down from row ${horizon} to ${climbing}`);
    assert.notEqual(p.box(580, 15, 630, 25), standing.box(580, 15, 630, 25), 'the altitude read-out left 0');
    await shot(page, 'climbing');

    // Sixty ticks a second of the display's 60 Hz frames, and a page on every frame the page got:
    // none passed over. (Ticks are missed only when this machine gives the page its frames late.)
    const pace = await paceOver(page, 120);
    console.log(`${pace.rate.toFixed(1)} ticks a second: ${pace.pages} pages on ${pace.frames} frames, ${pace.missed} ticks missed`);
    assert.ok(pace.rate > 57 && pace.rate < 63, `${pace.rate} ticks a second`);
    assert.ok(pace.frames - pace.pages <= 1, `${pace.pages} pages on ${pace.frames} frames`);

    await page.keyboard.press('q');
    await page.waitForSelector('#over', { state: 'visible' });
    assert.equal((await stats(page)).exitStatus, 0);
    await shot(page, 'over');
    await page.click('#again');
    await page.waitForFunction(() => window.aerovantStats.pages >= 1 && window.aerovantStats.exitStatus === null);
    await page.keyboard.press('Escape');   // passes the title
    await waitForPages(page, 5);
    await page.keyboard.press('Escape');   // quits
    await page.waitForSelector('#over', { state: 'visible' });
});

test('the title comes within two animation frames of the first page, or its ticks were missed', async t => {
    // The animation frames that came after the program's first (blank) page while the title was not yet
    // painted, and the ticks the program itself counted as missed meanwhile (a machine too busy to give
    // it the processor at a frame): the program's own count, whatever the load.
    const page = await openPage(t, () => {
        const request = window.requestAnimationFrame.bind(window);
        window.beforeTitle = { frames: 0, missed: 0 };
        window.requestAnimationFrame = callback => request(time => {
            const s = window.aerovantStats;
            if (s?.pages === 1) window.beforeTitle = { frames: window.beforeTitle.frames + 1, missed: s.missedTicks };
            callback(time);
        });
    });
    // The time from the navigation is a figure of the machine's load as much as of the page's: printed,
    // not checked.
    const first = [], title = [], counts = [];
    for (let i = 0; i < 5; ++i) {
        await page.goto(base + '?plane=default');
        await waitForPages(page, 2);
        const s = await stats(page);
        first.push(s.paintTimes[0]);
        title.push(s.paintTimes[1]);
        counts.push(await page.evaluate(() => window.beforeTitle));
    }
    const ms = list => list.map(x => x.toFixed(0)).join(', ');
    console.log(`first page at ${ms(first)} ms, the title at ${ms(title)} ms after the navigation`);
    const shown = counts.map(c => `${c.frames} frames, ${c.missed} missed`).join('; ');
    assert.ok(counts.every(c => c.frames <= 2 + c.missed), `before the title, load by load: ${shown}`);
});

test('on a 144 Hz screen the program still steps 60 times a second', async t => {
    // Animation frames at 144 Hz, stamped as the browser stamps them: on a fixed grid of the display's
    // time, whenever the page gets to run them.
    const page = await openPage(t, () => {
        const period = 1000 / 144;
        let next = performance.now();
        window.fakeFrames = 0;
        window.requestAnimationFrame = callback => {
            next += period;
            const wait = Math.max(0, next - performance.now());
            return setTimeout(() => { ++window.fakeFrames; callback(next); }, wait);
        };
    });
    await page.goto(base + '?plane=default');
    await waitForPages(page, 2);
    await page.keyboard.press('Enter');
    await waitForPages(page, 30);
    // Steps per second of the display's time (its frames / 144), which a busy machine cannot skew.
    const count = () => page.evaluate(() => [window.fakeFrames, window.aerovantStats.pages]);
    const a = await count();
    await page.waitForTimeout(2000);
    const b = await count();
    const rate = (b[1] - a[1]) / ((b[0] - a[0]) / 144);
    console.log(`${rate.toFixed(1)} steps a second with 144 Hz animation frames (${b[0] - a[0]} frames)`);
    assert.ok(rate > 59 && rate < 61, `${rate} steps a second`);
});

test('a gamepad flies the airplane, and may come and go during the flight', async t => {
    // One gamepad with the standard mapping, its sticks and buttons set by the test.
    const page = await openPage(t, () => {
        const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
            axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
        window.testPad = { pad, present: true };
        navigator.getGamepads = () => [window.testPad.present ? pad : null, null, null, null];
    });
    // An airplane file of one's own that switches the joystick on.
    await page.goto(base);
    await waitForPages(page, 1);
    await page.setInputFiles('#own', join(checkout, 'tests/golden/joystick.plane'));
    await page.waitForURL(/\?own=joystick\.plane$/);
    await waitForPages(page, 2);
    assert.equal((await stats(page)).argument, 'own/joystick.plane');
    let p = await picture(page);
    assert.ok(p.count([0, 170, 0], 112, 330, 260, 337) > 40, "the title's joystick line is green");

    await page.keyboard.press('Enter');
    await waitForPages(page, 10);
    p = await picture(page);
    const level = p.rowOf(colour.darkGrey, 600, 20, 120);
    const centred = aileronTick(p);
    assert.equal(centred, 340, 'the aileron tick at the centre');

    // Full power on the right trigger, then the stick back: it climbs.
    await page.evaluate(() => { window.testPad.pad.buttons[7] = { pressed: true, value: 1 }; });
    await stepsLater(page, 100);
    await page.evaluate(() => { window.testPad.pad.axes[1] = 0.24; });   // 62 counts: elevator -0.5
    await stepsLater(page, 150);
    p = await picture(page);
    const climbing = p.rowOf(colour.darkGrey, 600, 20, 340);
    assert.ok(climbing > level + 20, `nose up: the horizon went down from row ${level} to ${climbing}`);

    assert.equal(aileronTick(p), 340, 'no aileron while climbing');
    // Unplugged: the readings fail and the flight goes on with the last controls; plugged in
    // again, the stick counts again: pushed left, the aileron tick moves to the left end.
    await page.evaluate(() => { window.testPad.present = false; window.testPad.pad.axes[0] = -1; });
    await stepsLater(page, 30);
    assert.equal(aileronTick(await picture(page)), centred, 'no reading while unplugged');
    await page.evaluate(() => { window.testPad.present = true; });
    await stepsLater(page, 3);
    p = await picture(page);
    const pushed = aileronTick(p);
    assert.equal(pushed, 330, 'full left aileron');
    await shot(page, 'gamepad');
    await page.keyboard.press('q');
    await page.waitForSelector('#over', { state: 'visible' });
});

test('the controls panel maps a gamepad with permuted axes, keeps it and exports it', async t => {
    // An RC interface: aileron on axis 3 reversed, elevator on axis 10, the throttle on axis 1 with
    // only -0.61..0.61 of travel (full at -0.61); axis 0, which the standard mapping reads, is noise.
    const page = await openPage(t, () => {
        const axes = Array(12).fill(0);
        axes[1] = 0.61;
        const pad = { id: 'Test RC interface', index: 0, connected: true, mapping: '', timestamp: 0, axes,
            buttons: Array.from({ length: 8 }, () => ({ pressed: false, value: 0 })) };
        window.testPad = pad;
        navigator.getGamepads = () => [pad, null, null, null];
    });
    await page.goto(base);
    await waitForPages(page, 1);
    await page.setInputFiles('#own', join(checkout, 'tests/golden/joystick.plane'));
    await page.waitForURL(/\?own=joystick\.plane$/);
    await waitForPages(page, 2);
    const sticks = (a, e, th) => page.evaluate(([a, e, th]) => {
        const axes = window.testPad.axes;
        [axes[3], axes[10], axes[1]] = [a, e, th];
    }, [a, e, th]);
    // The panel reads the gamepad in its animation frames: it has read the sticks once its live view
    // shows their raw readings. Then a person's pace: a quarter second to react, then the step.
    const raw = v => Math.max(-32768, Math.min(32767, Math.floor(v * 32767.5)));
    const move = async (a, e, th) => {
        await sticks(a, e, th);
        const rows = [[3, a], [10, e], [1, th]].map(([axis, v]) => new RegExp(`^axis +${axis} +${raw(v)} `, 'm'));
        await until(() => page.textContent('#controls-live'), text => rows.every(row => row.test(text)),
            `the live view to show axes 3, 10 and 1 at ${a}, ${e}, ${th}`);
        await page.waitForTimeout(250);
    };

    await page.click('#controls-open');
    await expectVisible(page, '#controls', true, 'the panel opened');
    await expectText(page, '#controls-live', /Test RC interface {2}\(12 axes, 8 buttons\)/, 'the gamepad in the live view');
    await page.click('#controls-start');
    await expectText(page, '#controls-step', /Step 1 of 5/, 'the set-up begun');
    await page.click('#controls-next');   // nothing moved yet: the step stays
    await expectText(page, '#controls-message', /Nothing moved far enough/, 'Next with nothing moved');
    assert.match(await page.textContent('#controls-step'), /Step 1 of 5/);
    await move(-1, 0, 0.61);              // aileron right: axis 3 reversed
    await page.keyboard.press('Enter');
    await expectText(page, '#controls-step', /Step 2 of 5/, 'the aileron taken with Enter');
    await move(0, 0, 0.61);
    await move(0, -1, 0.61);              // elevator pushed
    await page.click('#controls-next');
    await expectText(page, '#controls-step', /Step 3 of 5/, 'the elevator taken');
    await move(0, 0, 0.61);
    await move(0, 0, 0);
    await move(0, 0, -0.61);              // throttle full and back
    await move(0, 0, 0.61);
    await expectText(page, '#controls-live', /axis  3 +0 .*aileron/, 'the aileron named in the live view');
    await page.click('#controls-next');
    await expectText(page, '#controls-step', /Step 4 of 5/, 'the throttle taken');
    for (const [a, e] of [[-1, -1], [1, -1], [1, 1], [-1, 1]]) await move(a, e, a > 0 ? -0.61 : 0.61);
    await page.click('#controls-next');
    await expectText(page, '#controls-step', /Step 5 of 5/, 'the travel taken');
    await move(0, 0, 0.61);               // let go
    await page.click('#controls-next');
    // Raw readings as the program makes them: floor(v x 32767.5).
    const text = '# Aerovant controls: one setting a line (docs/controls.md)\ndevice Test RC interface\n' +
        'aileron 3 reversed\nelevator 10\nthrottle 1\naxis 1 -19989 19988 19988\naxis 3 -32768 0 32767\n' +
        'axis 10 -32768 0 32767\n';
    await expectValue(page, '#controls-text', text, 'the text the set-up made');
    await shot(page, 'controls-panel');

    // Exported as the same text; saved with one line the program does not know.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#controls-export')]);
    assert.equal(download.suggestedFilename(), 'controls.txt');
    assert.equal(readFileSync(await download.path(), 'utf8'), text);
    await page.fill('#controls-text', text + 'rudder 4\n');
    await Promise.all([page.waitForEvent('load'), page.click('#controls-save')]);

    // The next flight reads the gamepad through it: axis 3 pushed up is full left aileron, axis 0 nothing.
    await waitForPages(page, 2);
    assert.equal((await stats(page)).argument, 'own/joystick.plane');
    await page.keyboard.press('Enter');
    await waitForPages(page, 10);
    assert.equal(aileronTick(await picture(page)), 340, 'centred');
    await page.evaluate(() => { window.testPad.axes[0] = -1; });
    await stepsLater(page, 3);
    assert.equal(aileronTick(await picture(page)), 340, 'axis 0 is not the aileron any more');
    await page.evaluate(() => { window.testPad.axes[3] = 1; });
    await stepsLater(page, 3);
    assert.equal(aileronTick(await picture(page)), 330, 'full left aileron on axis 3 reversed');

    // The panel shows the program's word on the kept text, which is still there after the reload.
    await page.click('#controls-open');
    await expectText(page, '#controls-message', /line 9: unknown word 'rudder': lines with it are ignored/, "the program's word");
    await expectValue(page, '#controls-text', text + 'rudder 4\n', 'the kept text');
    // Imported: the text of a file, saved only on Save; Esc closes the panel.
    await page.setInputFiles('#controls-import', { name: 'mine.txt', mimeType: 'text/plain', buffer: Buffer.from('mode 2\n') });
    await page.waitForFunction(() => document.getElementById('controls-text').value === 'mode 2\n');
    await page.keyboard.press('Escape');
    await expectVisible(page, '#controls', false, 'Esc closed the panel');
    assert.equal(await page.evaluate(() => localStorage.getItem('aerovant-controls')), text + 'rudder 4\n');
});

test('a name not in the hangar takes the missing-file prompt on the page', async t => {
    const page = await openPage(t);
    await page.goto(base + '?plane=nosuch');
    await expectText(page, '#console', 'Could not find file planes/nosuch.txt\nUse default airplane? (y/n): ', 'the prompt');
    assert.ok(await page.isVisible('#console'));
    await shot(page, 'prompt');
    await page.keyboard.press('y');
    await waitForPages(page, 1);
    assert.ok(await page.isVisible('#screen'));
    assert.ok(!(await page.isVisible('#console')));

    // An own file the session does not hold (a link from elsewhere) is missing too.
    await page.goto(base + '?own=' + encodeURIComponent('../elsewhere.txt'));
    await expectText(page, '#console', 'Could not find file own/.._elsewhere.txt\nUse default airplane? (y/n): ', 'the prompt');

    await page.goto(base + '?plane=nosuch');
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('(y/n)'));
    await page.keyboard.press('n');
    await page.waitForSelector('#over', { state: 'visible' });
    assert.equal((await stats(page)).exitStatus, 0);
    assert.equal((await stats(page)).pages, 0);
});

test('keys the program reads do not scroll the page; the picture keeps 4:3 and goes full screen', async t => {
    const page = await openPage(t);
    await page.setViewportSize({ width: 600, height: 400 });   // the page is taller than the window
    await page.goto(base + '?plane=default');
    await waitForPages(page, 1);
    await page.keyboard.press('Enter');
    await waitForPages(page, 5);
    for (const key of ['Space', 'ArrowDown', 'PageDown', 'End', '2', '8']) await page.keyboard.press(key);
    await waitForPages(page, 20);
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'the page did not scroll');

    const box = await page.locator('#screen').boundingBox();
    assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `canvas ${box.width} x ${box.height}`);
    assert.equal(await page.locator('#screen').evaluate(c => getComputedStyle(c).imageRendering), 'pixelated');

    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === document.getElementById('display'));
    const full = await page.locator('#screen').boundingBox();
    assert.ok(Math.abs(full.width / full.height - 4 / 3) < 0.01, `full screen canvas ${full.width} x ${full.height}`);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    const before = (await stats(page)).pages;
    await waitForPages(page, before + 10);   // the flight goes on in full screen
});

test('a crash and a pause show on the status line; the key that ends the pause is swallowed', async t => {
    const page = await openPage(t);
    await page.goto(base + '?plane=default');
    await waitForPages(page, 2);
    await page.keyboard.press('Enter');
    await page.keyboard.press('s');
    await stepsLater(page, 100);
    for (let i = 0; i < 7; ++i) await page.keyboard.press('2');
    await stepsLater(page, 30);
    await page.keyboard.press('x');
    for (let i = 0; i < 14; ++i) await page.keyboard.press('8');   // nose down into the ice
    // It is down within ten seconds of the flight's passes.
    const dived = (await stats(page)).pages;
    await page.waitForFunction(n => window.aerovantStats.status !== '' || window.aerovantStats.pages >= n, dived + 600,
        { timeout: 120000 });
    assert.equal((await stats(page)).status, 'crashed: press i to reset');
    await expectText(page, '#status', /crashed: press i to reset$/, 'the status line');
    await shot(page, 'crashed');
    await page.keyboard.press('i');
    await page.waitForFunction(() => window.aerovantStats.status === '');
    await expectText(page, '#status', 'Flying planes/default.txt', 'the status line after the reset');

    await page.keyboard.press('Pause');
    await page.waitForFunction(() => window.aerovantStats.status === 'paused: press a key');
    const held = (await stats(page)).pages;
    await page.waitForTimeout(300);
    assert.ok((await stats(page)).pages <= held + 1, 'no steps while paused');
    await page.keyboard.press('q');   // ends the pause and does not quit
    await page.waitForFunction(() => window.aerovantStats.status === '');
    await stepsLater(page, 30);
    assert.equal((await stats(page)).exitStatus, null);
    assert.ok(!(await page.isVisible('#over')));
});

test('names from the address: bytes above 0x7f as code page 437, bidirectional controls escaped', async t => {
    const page = await openPage(t);
    // The program's bytes c3 a4 (an a-umlaut in UTF-8) are two code page 437 characters on its console.
    await page.goto(base + '?plane=%C3%A4');
    await expectText(page, '#console', 'Could not find file planes/\u251c\u00f1.txt\nUse default airplane? (y/n): ', 'the prompt');
    // A right-to-left override would make the name read as "txt.png".
    await page.goto(base + '?plane=%E2%80%AEgnp.txt');
    await page.waitForFunction(() => document.getElementById('console').textContent.includes('(y/n)'));
    const status = await page.textContent('#status');
    assert.equal(status, 'Flying planes/\\u202egnp.txt');
    const option = await page.$eval('#plane', picker => picker.options[picker.selectedIndex].text);
    assert.equal(option, '\\u202egnp.txt');
    for (const text of [status, option]) assert.ok(!/[\u202a-\u202e\u2066-\u2069]/.test(text), text);
});

test('the served folder holds only what the page needs', async t => {
    assert.deepEqual(readdirSync(webDir).filter(name => name !== 'test-artifacts').sort(),
        ['LICENSE.txt', 'aerovant-512.png', 'aerovant-maskable.png', 'aerovant.data', 'aerovant.js', 'aerovant.png',
            'aerovant.wasm', 'controls.js', 'index.html', 'manifest.webmanifest', 'page.css', 'page.js', 'screenshots',
            'sw.js']);
    for (const name of ['CMakeCache.txt', 'build.ninja', 'aerovant-replay.js'])
        assert.equal((await fetch(base + name)).status, 404, name);
});
