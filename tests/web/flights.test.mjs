// flights.test.mjs -- the page's recordings, keys and offline use in the system's Chromium: a flight
// recorded on the desktop watched from a link and from a file, a flood of keys and the saved flight
// replayed by the native replay tool, the keys kept from the airplane list, the status line in full
// screen, the manifest, and a flight with the network off.
//
//   AEROVANT_NATIVE_REPLAY  the native replay tool (default: build-test/aerovant-replay of the checkout)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { artifacts, checkout, expectText, openPage, picture, shot, startBrowser, stats, stepsLater, throttleBar, until,
    waitForPages, webDir } from './pagetools.mjs';

const nativeReplay = process.env.AEROVANT_NATIVE_REPLAY || join(checkout, 'build-test/aerovant-replay');

// Recordings for the links, served with the page while the tests run (the folder is removed after).
const flights = join(webDir, 'test-flights');

let session;
before(async () => {
    session = await startBrowser();
    // One flown in the desktop's window, and the same with one check value changed.
    mkdirSync(flights, { recursive: true });
    copyFileSync(join(checkout, 'docs/example.flight'), join(webDir, 'test-flights/desktop.flight'));
    const recording = readFileSync(join(checkout, 'docs/example.flight'), 'utf8');
    const altered = recording.replace(/^check @299 ([0-9a-f]{16})$/m, (line, hash) => 'check @299 ' + (hash[0] === '0' ? '1' : '0') + hash.slice(1));
    assert.notEqual(altered, recording);
    writeFileSync(join(webDir, 'test-flights/altered.flight'), altered);
    // And one with a joystick that moves, switched off and on again, recorded by the native tool.
    const made = spawnSync(nativeReplay, [join(checkout, 'tests/golden/joystick.plane'), '--keys', 'x @100 j @103 j',
        '--joystick', '50,50,60,1,1 @5 50,50,0,1,1 @30 30,70,0,1,1 @60 50,45,10,0,1 @101 60,40,20,1,0 @103 50,50,30,1,1',
        '--frames', '240', '--record', join(webDir, 'test-flights/joystick.flight')], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
});
after(async () => {
    await session?.close();
    rmSync(flights, { recursive: true, force: true });
});

const page = t => openPage(session.browser, t, null, { viewport: { width: 1024, height: 800 }, acceptDownloads: true });
const over = p => p.waitForSelector('#over', { state: 'visible', timeout: 60000 });

test('desktop recordings play exactly from a link, and a changed one names the check that differs', async t => {
    const p = await page(t);
    for (const name of ['desktop.flight', 'joystick.flight']) {
        await p.goto(session.base + '?flight=test-flights/' + name);
        await waitForPages(p, 2);
        await expectText(p, '#status', 'Watching ' + name, 'the status line');
        assert.equal(await p.$eval('#plane', list => list.options[list.selectedIndex].text), '(recorded)');
        await over(p);
        const s = await stats(p);
        assert.equal(s.exitStatus, 0, name);
        assert.match(s.verdict, /^The flight played exactly: \d+ checks and the end after \d+ passes agree\.$/, name);
        assert.equal(await p.textContent('#status'), s.verdict);
        await shot(p, 'watched-' + name.replace('.flight', ''));
        // The title is shown as long as it was recorded (1.70 s in the window; at least a second), or
        // for 2 s when the recording does not say (the replay tool's).
        const title = (s.paintTimes[2] - s.paintTimes[1]) / 1000;
        const recorded = readFileSync(join(webDir, 'test-flights', name), 'utf8').match(/^title-seconds (\S+)$/m);
        const held = recorded ? Math.max(Number(recorded[1]), 1) : 2;
        assert.ok(title >= held - 0.05 && title < held + 0.5, `${name}: the title for ${title} s, not ${held} s`);
    }

    await p.goto(session.base + '?flight=test-flights/altered.flight');
    await over(p);
    const a = await stats(p);
    assert.equal(a.exitStatus, 1);
    assert.match(a.verdict, /^The flight did not play exactly: the check after pass 299 failed/);

    // Another site's recording is not played.
    await p.goto(session.base + '?flight=' + encodeURIComponent('http://example.invalid/x.flight'));
    await expectText(p, '#status', /from this site only/, 'the status line');
});

test('"Watch a flight" plays a file from the disk; space pauses and goes on, q stops', async t => {
    const p = await page(t);
    await p.goto(session.base);
    await waitForPages(p, 1);
    await p.setInputFiles('#watch', join(checkout, 'docs/example.flight'));
    await p.waitForURL(/\?watch=example\.flight$/);
    await waitForPages(p, 60);
    await p.keyboard.press('Space');
    await p.waitForFunction(() => /paused at pass \d+: space goes on/.test(document.getElementById('status').textContent));
    const held = (await stats(p)).pages;
    await p.waitForTimeout(400);
    assert.ok((await stats(p)).pages <= held + 1, 'no passes while paused');
    await p.keyboard.press('Space');
    await stepsLater(p, 20);
    await p.keyboard.press('q');
    await over(p);
    assert.match((await stats(p)).verdict, /^The flight played exactly as far as it ran: \d+ checks? agree/);
    assert.ok(await p.isDisabled('#save'), 'nothing to save while watching');
});

// A page flying the default airplane: its title passed with Enter, five pages drawn since.
async function flyingDefault(t) {
    const p = await page(t);
    await p.goto(session.base + '?plane=default');
    await waitForPages(p, 2);
    await p.keyboard.press('Enter');
    await waitForPages(p, 5);
    return p;
}

test('after a flood of 600 key presses q ends the flight within half a second of passes', async t => {
    const p = await flyingDefault(t);
    const floodStart = (await stats(p)).pages;
    for (let i = 0; i < 600; ++i) await p.keyboard.press('5');   // centres the aileron: nothing happens
    const floodPasses = (await stats(p)).pages - floodStart;
    await p.waitForTimeout(250);   // a person's reaction
    // Half a second of the flight: 30 of its passes (the type-ahead holds 15 keys at most).
    const pressed = await p.evaluate(() => [performance.now(), window.aerovantStats.pages]);
    await p.keyboard.press('q');
    await over(p);
    const ended = await p.evaluate(() => [performance.now(), window.aerovantStats.pages]);
    const passes = ended[1] - pressed[1];
    console.log(`q ended the flight ${passes} passes (${(ended[0] - pressed[0]).toFixed(0)} ms) after it was pressed, after 600 presses`);
    assert.ok(passes <= 30, `q ended the flight ${passes} passes after it was pressed`);

    // The flight is over: "Save flight" gives the whole recording, which replays exactly on the desktop.
    const [download] = await Promise.all([p.waitForEvent('download'), p.click('#save')]);
    const saved = join(artifacts, 'flood.flight');
    await download.saveAs(saved);
    assert.match(download.suggestedFilename(), /^aerovant-default-\d{8}-\d{6}\.flight$/);
    const recording = readFileSync(saved, 'utf8');
    // (A q taken on a pass that is also a check's, every 60th, has that check line before the end.)
    assert.match(recording, /\nkeys @\d+ q\n(check @\d+ [0-9a-f]{16}\n)?end \d+ [0-9a-f]{16}\n$/);
    // A pass takes one key, and the type-ahead keeps 15 keystrokes: at most 15 of the presses were
    // still waiting when the flood ended (and a pass or two may fall between the counts). How many
    // passes the flood lasted depends on the machine's pace; the rest of the 600 were let go.
    const taken = recording.match(/^keys @\d+ 5$/gm).length;
    console.log(`${taken} of the 600 presses taken, over ${floodPasses} passes of the flood`);
    assert.ok(taken <= floodPasses + 15 + 2, `${taken} of the 600 presses taken, over ${floodPasses} passes`);
    assert.ok(taken < 600, `${taken} of the 600 presses taken`);
    const replay = spawnSync(nativeReplay, ['--flight', saved], { encoding: 'utf8' });
    assert.equal(replay.status, 0, replay.stderr);
    assert.match(replay.stderr, /the flight replays exactly: \d+ checks? and the end after \d+ passes agree/);
});

test('flight keys never reach the airplane list; the focus goes back to the picture', async t => {
    const p = await flyingDefault(t);
    const idle = throttleBar(await picture(p));
    await p.focus('#plane');
    await p.keyboard.press('s');   // would pick "sport" in the list
    await stepsLater(p, 3);
    assert.equal(await p.inputValue('#plane'), 'default');
    assert.equal((await stats(p)).argument, 'planes/default.txt');
    assert.ok(throttleBar(await picture(p)) > idle + 100, 's gave full throttle');
    assert.equal(await p.evaluate(() => document.activeElement.id), 'display');
    for (const key of ['2', 'ArrowDown', 'ArrowUp']) {
        await p.focus('#plane');
        await p.keyboard.press(key);
    }
    await stepsLater(p, 5);
    assert.equal(await p.inputValue('#plane'), 'default');
    assert.equal(p.url(), session.base + '?plane=default');
    // The list opened with the mouse and closed with the same airplane: the focus is back on the picture.
    await p.click('#plane');
    await p.keyboard.press('Enter');   // in the list's pop-up
    await p.waitForFunction(() => document.activeElement.id === 'display');
    assert.equal(p.url(), session.base + '?plane=default');
    // A click on a button leaves the keys with the picture.
    await p.click('#save');
    await p.waitForFunction(() => document.activeElement.id === 'display');
});

test('the status line tells of Caps Lock; it is in the full-screen element, beside the picture and never over it', async t => {
    const p = await page(t);
    await p.goto(session.base + '?plane=default');
    await waitForPages(p, 2);
    await p.keyboard.press('Enter');
    // Caps Lock as the browser reports it with a key (the test's keyboard cannot lock it).
    const letter = caps => p.evaluate(caps => document.getElementById('display').dispatchEvent(new KeyboardEvent('keydown',
        { key: caps ? 'S' : 's', code: 'KeyS', modifierCapsLock: caps, bubbles: true, cancelable: true })), caps);
    await letter(true);
    await expectText(p, '#status', 'Flying planes/default.txt \u2014 Caps Lock is on: letter keys do nothing', 'Caps Lock on');
    await letter(false);
    await expectText(p, '#status', 'Flying planes/default.txt', 'Caps Lock off');
    await p.keyboard.press('Pause');
    await p.waitForFunction(() => window.aerovantStats.status === 'paused: press a key');
    for (const size of [{ width: 1920, height: 1080 }, { width: 1024, height: 768 }]) {
        await p.setViewportSize(size);
        if (!(await p.evaluate(() => document.fullscreenElement))) {
            await p.keyboard.press('F11');
            await p.waitForFunction(() => document.fullscreenElement === document.getElementById('display'));
        }
        // The full-screen element laid out over the whole screen.
        await until(() => p.evaluate(() => document.fullscreenElement.getBoundingClientRect().toJSON()),
            box => box.width === size.width && box.height === size.height, `the full-screen element to be ${size.width} x ${size.height}`);
        assert.ok(await p.evaluate(() => document.fullscreenElement.contains(document.getElementById('status'))));
        const pic = await p.locator('#screen').boundingBox();
        const line = await p.locator('#status').boundingBox();
        assert.ok(await p.isVisible('#status'));
        assert.match(await p.textContent('#status'), /paused: press a key/);
        const overlaps = line.x < pic.x + pic.width && line.x + line.width > pic.x && line.y < pic.y + pic.height && line.y + line.height > pic.y;
        assert.ok(!overlaps, `${size.width} x ${size.height}: the status line ${JSON.stringify(line)} over the picture ${JSON.stringify(pic)}`);
        assert.ok(line.x + line.width <= size.width && line.y + line.height <= size.height, 'on the screen');
        await shot(p, `fullscreen-${size.width}x${size.height}`);
    }
});

test('the manifest makes the page installable; with the network off it loads again and flies', async t => {
    const p = await page(t);
    await p.goto(session.base + '?plane=default');
    await waitForPages(p, 2);
    const manifest = await p.evaluate(async () => {
        const link = document.querySelector('link[rel=manifest]');
        const response = await fetch(link.href);
        return { type: response.headers.get('Content-Type'), body: await response.json() };
    });
    assert.match(manifest.type, /^application\/manifest\+json/);
    const m = manifest.body;
    assert.equal(m.name, 'Aerovant');
    assert.equal(m.start_url, './');
    assert.equal(m.display, 'fullscreen');
    assert.equal(m.orientation, 'landscape');
    assert.ok(m.icons.some(i => i.type === 'image/png' && Number(i.sizes.split('x')[0]) >= 144));
    for (const icon of m.icons) {
        const size = await p.evaluate(async src => {
            const image = new Image();
            image.src = src;
            await image.decode();
            return [image.naturalWidth, image.naturalHeight];
        }, new URL(icon.src, session.base).href);
        assert.equal(size.join('x'), icon.sizes);
    }

    // The service worker has the page's files once it is active.
    const cache = await p.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        return { active: registration.active !== null, names: await caches.keys() };
    });
    assert.ok(cache.active);
    assert.equal(cache.names.length, 1);
    const version = readFileSync(join(webDir, 'sw.js'), 'utf8').match(/const cacheName = '([^']+)'/)[1];
    assert.deepEqual(cache.names, [version]);
    // What Chromium itself says keeps the page from being installed: nothing but the test's private
    // (incognito) window.
    const cdp = await p.context().newCDPSession(p);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors.map(e => e.errorId).filter(id => id !== 'in-incognito'), []);

    await p.context().setOffline(true);
    await p.reload();
    await waitForPages(p, 2);
    await p.keyboard.press('Enter');
    await p.keyboard.press('s');
    await stepsLater(p, 120);
    const s = await stats(p);
    assert.equal(s.exitStatus, null);
    assert.ok(throttleBar(await picture(p)) > 150, 'flying offline at full throttle');
    await p.goto(session.base + '?plane=glider');   // another airplane, from the cache's data
    await waitForPages(p, 2);
    assert.equal((await stats(p)).argument, 'planes/glider.txt');
    await p.context().setOffline(false);

    // A new build (its service worker names another cache) replaces the cache on the next visit.
    const worker = join(webDir, 'sw.js');
    const built = readFileSync(worker, 'utf8');
    t.after(() => writeFileSync(worker, built));
    writeFileSync(worker, built.replace(version, 'aerovant-next-build'));
    await p.reload();
    await until(() => p.evaluate(() => caches.keys()), names => names.join() === 'aerovant-next-build',
        "the cache to be only the new build's");
});
