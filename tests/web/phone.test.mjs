// phone.test.mjs -- the page on a phone (Chromium with the Pixel 5 profile, both orientations, touches
// only): the whole page on the screen without scrolling, the picture as large as it allows at 4:3 in
// square blocks, the read-out's and the status line's text at least 14 px with the panel's numbers as
// the program computes them, the words for a touch screen, the ring and lever in their halves, the
// lever moved only by the finger that landed on it, and the trim buttons; and the service worker's
// update: a rebuilt site shows on the second visit after it is deployed, ten times in a row.
//
// Every check of a state that follows an action polls for it, with a bound (waitFor below).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { devices } from 'playwright-core';
import { serveFolder } from '../../scripts/serve-web.mjs';
import { checkout, Fingers, openPage, picture, pictureBox, shot, startBrowser, stats, throttleBar, waitForPages, webDir }
    from './pagetools.mjs';

const phone = orientation => {
    const { defaultBrowserType, ...profile } = devices[orientation === 'landscape' ? 'Pixel 5 landscape' : 'Pixel 5'];
    return profile;
};

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

// Polls what(page) until it is truthy; fails with the message and the last value at the bound.
async function waitFor(page, what, message, timeout = 20000) {
    const until = Date.now() + timeout;
    let last;
    for (;;) {
        last = await what(page);
        if (last) return last;
        if (Date.now() > until) assert.fail(`${message} (last: ${JSON.stringify(last)})`);
        await page.waitForTimeout(50);
    }
}

// What a person sees of the page's layout.
const layout = page => page.evaluate(() => {
    const box = id => document.getElementById(id).getBoundingClientRect().toJSON();
    const size = id => parseFloat(getComputedStyle(document.getElementById(id)).fontSize);
    const root = document.documentElement;
    return {
        scroll: [root.scrollWidth, root.scrollHeight, document.body.scrollHeight], viewport: [innerWidth, innerHeight],
        picture: box('screen'), status: box('status'), readout: box('readout'), statusSize: size('status'),
        readoutSize: Math.min(...[...document.querySelectorAll('#readout span')].map(s => parseFloat(getComputedStyle(s).fontSize))),
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
        controls: [...document.querySelectorAll('header > *, #touchbar button, #trim button')].map(e => e.getBoundingClientRect().toJSON())
            .filter(b => b.width > 0),
    };
});

const inside = (b, w, h) => b.x >= -0.5 && b.y >= -0.5 && b.x + b.width <= w + 0.5 && b.y + b.height <= h + 0.5;

test('on a phone in either orientation the whole page is on the screen and the read-out shows the panel\'s numbers', async t => {
    for (const orientation of ['portrait', 'landscape']) {
        const page = await openPage(session.browser, t, null, phone(orientation));
        await page.goto(session.base + '?plane=trainer');
        await waitForPages(page, 2);
        await waitFor(page, async p => (await p.locator('#status').textContent()) === 'Tap the picture to start',
            `${orientation}: "Tap the picture to start" on the title`);
        const fingers = new Fingers(page);
        let box = await pictureBox(page);
        await fingers.tap(...box.at(0.5, 0.5));
        await waitFor(page, async p => !(await stats(p)).awaitingKey && (await stats(p)).readout?.speed !== undefined,
            `${orientation}: the tap passes the title`);

        const l = await layout(page);
        const [w, h] = l.viewport;
        assert.ok(l.scroll[0] <= w && l.scroll[1] <= h, `${orientation}: the page scrolls: ${l.scroll} in ${l.viewport}`);
        for (const [name, b] of [['picture', l.picture], ['status line', l.status], ['read-out', l.readout]])
            assert.ok(inside(b, w, h), `${orientation}: the ${name} is off the screen: ${JSON.stringify(b)}`);
        for (const b of l.controls) assert.ok(inside(b, w, h), `${orientation}: a control off the screen: ${JSON.stringify(b)}`);
        assert.ok(l.statusSize >= 14 && l.readoutSize >= 14, `${orientation}: text of ${l.statusSize} and ${l.readoutSize} px`);
        assert.ok(Math.abs(l.picture.width / l.picture.height - 4 / 3) < 0.01, `${orientation}: ${l.picture.width} x ${l.picture.height}`);
        assert.equal(l.rendering, 'pixelated');
        // As large as the screen allows: the full width standing, the full height lying.
        if (orientation === 'portrait') assert.ok(l.picture.width >= w - 1, `portrait: picture ${l.picture.width} of ${w}`);
        else assert.ok(l.picture.height >= h - 1, `landscape: picture ${l.picture.height} of ${h}`);

        // The stick held, the lever pushed: the ring stays in the right half, the lever in the left.
        box = await pictureBox(page);
        const lever = await fingers.press(...box.at(0.1, 0.9));
        await fingers.move(lever, ...box.at(0.1, 0.2));
        await fingers.lift(lever);
        const stick = await fingers.press(...box.at(0.97, 0.05));
        await fingers.move(stick, ...box.at(0.99, 0.2));
        const halves = await page.evaluate(() => ['stick', 'lever'].map(id => document.getElementById(id).getBoundingClientRect().toJSON()));
        assert.ok(halves[0].x >= box.x + box.width / 2 - 0.5 && halves[0].x + halves[0].width <= box.x + box.width + 0.5 &&
            halves[0].y >= box.y - 0.5 && halves[0].y + halves[0].height <= box.y + box.height + 0.5, `${orientation}: ring ${JSON.stringify(halves[0])}`);
        assert.ok(halves[1].x >= box.x && halves[1].x + halves[1].width <= box.x + box.width / 2, `${orientation}: lever ${JSON.stringify(halves[1])}`);
        await shot(page, 'phone-' + orientation);

        // The read-out's numbers and the panel's, of the same page: the program's own texts, and the
        // throttle bar and the stick cross's ticks as painted. Read in one go, while nothing is painted.
        const same = await waitFor(page, p => p.evaluate(() => {
            const s = window.aerovantStats;
            if (!s.readout || s.readout.page !== s.pages || s.readout.throttleBar === 0) return null;
            const c = document.getElementById('screen');
            const rgba = c.getContext('2d').getImageData(0, 0, 640, 350).data;
            const red = (x, y) => rgba[(y * 640 + x) * 4] === 170 && rgba[(y * 640 + x) * 4 + 1] === 0;
            const grey = (x, y) => rgba[(y * 640 + x) * 4] === 170 && rgba[(y * 640 + x) * 4 + 1] === 170;
            let bar = 0;
            for (let x = 10; x <= 210; ++x) if (!grey(x, 10)) ++bar;
            let aileronColumn = 340, elevatorRow = 20;
            for (let x = 329; x <= 351; ++x) if (x !== 340 && [18, 19, 21, 22].every(y => red(x, y))) aileronColumn = x;
            for (let y = 9; y <= 31; ++y) if (y !== 20 && [338, 339, 341, 342].every(x => red(x, y))) elevatorRow = y;
            return { readout: s.readout, text: document.getElementById('readout').textContent, bar: bar - 1,
                aileronTick: 340 - aileronColumn, elevatorTick: 20 - elevatorRow };
        }), `${orientation}: a read-out of the page on the screen`);
        await fingers.lift(stick);
        assert.equal(same.readout.throttleBar, same.bar, JSON.stringify(same));
        assert.equal(same.readout.aileronTick, same.aileronTick, JSON.stringify(same));
        assert.equal(same.readout.elevatorTick, same.elevatorTick, JSON.stringify(same));
        assert.match(same.text, new RegExp(`speed ${same.readout.speed}\\b.*alt ${same.readout.alt}\\b.*throttle ${same.bar / 2} %`, 's'));
    }
});

test('after a crash a touch screen is told to tap Reset; a second finger on the lever does not move it; trim is a count a tap', async t => {
    const page = await openPage(session.browser, t, null, phone('landscape'));
    await page.goto(session.base + '?plane=trainer');
    await waitForPages(page, 2);
    const fingers = new Fingers(page);
    const box = await pictureBox(page);
    await fingers.tap(...box.at(0.5, 0.5));
    await waitFor(page, async p => !(await stats(p)).awaitingKey, 'the tap passes the title');

    // The lever up to full power; another finger landing on the left half and sliding down changes nothing.
    const lever = await fingers.press(...box.at(0.2, 0.9));
    await fingers.move(lever, ...box.at(0.2, 0.2));
    const full = await waitFor(page, async p => { const s = await stats(p); return s.readout?.throttleBar === 200 && s; }, 'full throttle');
    const second = await fingers.press(...box.at(0.35, 0.3));
    await fingers.move(second, ...box.at(0.35, 0.95));
    await waitForPages(page, full.pages + 5);
    assert.equal((await stats(page)).readout.throttleBar, 200, 'the second finger moved the lever');
    await fingers.lift(second);
    await fingers.lift(lever);

    // Three taps of trim up: the elevator's count rests 3 above the centre (the recording has it).
    for (let i = 0; i < 3; ++i) await page.locator('#trim-up').tap();
    await waitFor(page, p => p.evaluate(() => document.getElementById('trim-label').textContent === 'trim +3'), 'trim +3 shown');
    await waitFor(page, p => p.evaluate(() => /\njoystick @\d+ 50,53,0,1,1\n/.test(Module.FS.readFile('/aerovant.flight', { encoding: 'utf8' }))),
        'the trimmed count recorded');

    // Full power, the stick pulled a little (with the trim, as for the take-off) up to some height,
    // then pushed fully forward: into the ice.
    const stick = await fingers.press(...box.at(0.75, 0.5));
    await fingers.move(stick, ...box.at(0.75, 0.58));
    await waitFor(page, async p => (await stats(p)).readout.alt >= 15, 'climbing', 60000);
    await fingers.move(stick, ...box.at(0.75, 0.05));
    await waitFor(page, async p => (await stats(p)).status.startsWith('crashed'), 'a crash', 60000);
    await fingers.lift(stick);
    const line = await page.locator('#status').textContent();
    assert.match(line, /crashed: tap Reset$/);
    assert.ok(!/press i/.test(line), line);
    await page.locator('#touchbar button', { hasText: 'Reset' }).tap();
    await waitFor(page, async p => (await stats(p)).status === '', 'Reset clears the crash');
});

// Build A or B of the site in folder: the built site with the build's mark in the page and in its
// script, and its service worker made for those files (as the build makes it, cacheversion.cmake).
function deploy(folder, mark) {
    cpSync(webDir, folder, { recursive: true });
    const page = readFileSync(join(webDir, 'index.html'), 'utf8');
    writeFileSync(join(folder, 'index.html'), page.replace('<head>', `<head>\n<meta name="aerovant-build" content="${mark}">`));
    writeFileSync(join(folder, 'page.js'), readFileSync(join(webDir, 'page.js'), 'utf8') + `\nwindow.aerovantBuild = '${mark}';\n`);
    const made = spawnSync('cmake', [`-DFOLDER=${folder}`, `-DTEMPLATE=${join(checkout, 'src/backends/web/sw.js')}`, '-P',
        join(checkout, 'src/backends/web/cacheversion.cmake')], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
    cacheNames.set(mark, readFileSync(join(folder, 'sw.js'), 'utf8').match(/'(aerovant-[0-9a-f]+)'/)[1]);
}

const cacheNames = new Map();   // build mark -> its cache's name
const cacheOf = mark => cacheNames.get(mark);

// Which build a visit shows, once its program runs: the page's mark and its script's.
async function visit(page, base) {
    await page.goto(base + '?plane=trainer');
    await waitForPages(page, 2);
    return page.evaluate(() => document.querySelector('meta[name=aerovant-build]').content + '/' + window.aerovantBuild);
}

test('a rebuilt site shows on the second visit after it is deployed, ten times in a row', async t => {
    const folder = mkdtempSync(join(tmpdir(), 'aerovant-deploy-'));
    const server = await serveFolder(folder);
    t.after(() => {
        server.close();
        rmSync(folder, { recursive: true, force: true });
    });
    const base = `http://127.0.0.1:${server.address().port}/`;
    for (let trial = 1; trial <= 10; ++trial) {
        const [a, b] = [`A${trial}`, `B${trial}`];
        deploy(folder, a);
        const page = await openPage(session.browser, t, null, phone('portrait'));
        assert.equal(await visit(page, base), `${a}/${a}`, `trial ${trial}: the first visit`);
        // Kept for offline: the worker in charge of the page (as a person comes back another day).
        await waitFor(page, p => p.evaluate(() => navigator.serviceWorker.controller !== null), `trial ${trial}: a worker in charge`);
        deploy(folder, b);
        const first = await visit(page, base);
        assert.ok(first === `${a}/${a}` || first === `${b}/${b}`, `trial ${trial}: a mixed build: ${first}`);
        // The visit has found the new build and its worker has taken over (the old cache is gone).
        await waitFor(page, p => p.evaluate(async names => (await caches.keys()).every(n => !names.includes(n)), [cacheOf(a)]),
            `trial ${trial}: the new build taken over during the first visit after the deploy`);
        assert.equal(await visit(page, base), `${b}/${b}`, `trial ${trial}: the second visit after the deploy`);
        await page.context().close();
    }
});
