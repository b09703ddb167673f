// touch.test.mjs -- the page on a phone: Chromium with the Pixel 5 profile, touch events only (no
// mouse, no keyboard). A tap leaves the title; the stick moves the panel's stick cross while held
// and centres it on release; the lever gives full throttle and it stays; the trainer takes off,
// turns and lands by scripted touches, at the right pull and again at a person's pace with the pull
// a thumb's error off it, in both orientations; the flight saved through "Save flight" replays
// exactly with the native replay tool and is judged from that replay's trace. Screenshots of both
// orientations go to the test artifacts.
//
//   AEROVANT_NATIVE_REPLAY  the native replay tool (default: build-test/aerovant-replay of the checkout)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { devices } from 'playwright-core';
import { aileronTick, artifacts, checkout, Fingers, openPage, picture, pictureBox, shot, startBrowser, stats, stepsLater,
    throttleBar, waitForPages } from './pagetools.mjs';
import { flewTheCircuit, judgeTrace } from './trace.mjs';
import { countOf, offsetFor } from './touchstick.mjs';

const nativeReplay = process.env.AEROVANT_NATIVE_REPLAY || join(checkout, 'build-test/aerovant-replay');
const phone = orientation => {
    const { defaultBrowserType, ...profile } = devices[orientation === 'landscape' ? 'Pixel 5 landscape' : 'Pixel 5'];
    return { ...profile, acceptDownloads: true };
};

let session;
before(async () => { session = await startBrowser(); });
after(async () => { await session?.close(); });

test('portrait and landscape: the picture keeps its 4:3 and its pixels, the touch buttons are outside it and type their keys', async t => {
    for (const orientation of ['portrait', 'landscape']) {
        const page = await openPage(session.browser, t, null, phone(orientation));
        await page.goto(session.base + '?plane=trainer');
        await waitForPages(page, 2);
        const fingers = new Fingers(page);
        let box = await pictureBox(page);
        await fingers.tap(...box.at(0.5, 0.5));   // the first touch shows the controls and passes the title
        await waitForPages(page, 10);
        box = await pictureBox(page);
        assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.02, `${orientation}: picture ${box.width} x ${box.height}`);
        assert.deepEqual(await page.locator('#screen').evaluate(c => [c.width, c.height]), [640, 350]);
        // Every button at least 9 mm (34 CSS pixels) each way, none over the picture.
        const buttons = await page.locator('#touchbar button').evaluateAll(list => list.map(b => b.getBoundingClientRect().toJSON()));
        assert.equal(buttons.length, 5);
        for (const b of buttons) {
            assert.ok(b.width >= 34 && b.height >= 34, `${orientation}: a button of ${b.width} x ${b.height}`);
            const overlaps = b.x < box.x + box.width && b.x + b.width > box.x && b.y < box.y + box.height && b.y + b.height > box.y;
            assert.ok(!overlaps, `${orientation}: a button over the picture`);
            assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= page.viewportSize().width + 1 && b.y + b.height <= page.viewportSize().height + 1,
                `${orientation}: a button off the screen`);
        }
        if (orientation === 'portrait') assert.ok(Math.min(...buttons.map(b => b.y)) >= box.y + box.height, 'below the picture');
        await shot(page, 'touch-' + orientation);
    }

    // The buttons are keys: zoom in and out, reset; Pause holds the flight until it is tapped again.
    const page = await openPage(session.browser, t, null, phone('landscape'));
    await page.goto(session.base + '?plane=trainer');
    await waitForPages(page, 2);
    const fingers = new Fingers(page);
    await fingers.tap(...(await pictureBox(page)).at(0.5, 0.5));
    await waitForPages(page, 5);
    const button = name => page.locator('#touchbar button', { hasText: name });
    for (const name of ['Zoom +', 'Zoom \u2212', 'Reset']) {
        await button(name).tap();
        await stepsLater(page, 3);
    }
    await button('Pause').tap();
    await page.waitForFunction(() => window.aerovantStats.status === 'paused: press a key');
    await button('Pause').tap();
    await page.waitForFunction(() => window.aerovantStats.status === '');
    await stepsLater(page, 70);   // the recording is written out every 60 passes
    const keys = await page.evaluate(() => Module.FS.readFile('/aerovant.flight', { encoding: 'utf8' }).match(/^keys @\d+ .*$/gm));
    assert.deepEqual(keys.map(k => k.split(' ')[2]), ['+', '-', 'i']);
});

test('the trainer flown by touch alone; the saved flight replays exactly with the native replay tool', async t => {
    const page = await openPage(session.browser, t, null, phone('landscape'));
    await page.goto(session.base + '?plane=trainer');
    await waitForPages(page, 2);
    const fingers = new Fingers(page);
    let box = await pictureBox(page);
    await fingers.tap(...box.at(0.5, 0.5));
    await waitForPages(page, 5);
    assert.ok(!(await stats(page)).awaitingKey, 'the tap passed the title');
    box = await pictureBox(page);
    const quarter = box.height / 4;
    const settings = (await stats(page)).touch;   // the page's touch stick: counts -> finger offsets
    const count = n => offsetFor(50 + n, settings, box.height);

    // The stick: full left while held, centred when let go. Its first touch switches the joystick on.
    let p = await picture(page);
    assert.equal(aileronTick(p), 340);
    const idle = throttleBar(p);
    const [sx, sy] = box.at(0.75, 0.45);
    let stick = await fingers.press(sx, sy);
    await stepsLater(page, 5);
    await fingers.move(stick, sx - 2 * quarter, sy);
    await stepsLater(page, 3);
    assert.equal(aileronTick(await picture(page)), 330, 'full left aileron while held');
    await shot(page, 'touch-stick');
    await fingers.lift(stick);
    await stepsLater(page, 3);
    assert.equal(aileronTick(await picture(page)), 340, 'centred on release');

    // The lever: up over 62 % of the picture's height is full throttle, and it stays. Its travel is
    // 60 % of the height for the axis's 2 (throttle 1 to 0), so 12 % is 0.2 of throttle.
    const lever = async (from, dy) => {
        const [lx, ly] = box.at(0.2, from);
        const id = await fingers.press(lx, ly);
        await fingers.move(id, lx, ly + dy * box.height);
        await fingers.lift(id);
    };
    const start = (await stats(page)).pages;
    await lever(0.9, -0.62);
    // The stick held back 8 counts (elevator -0.4) for the take-off and the whole flight.
    stick = await fingers.press(sx, sy);
    const pulled = sy + count(8);
    await fingers.move(stick, sx, pulled);
    await stepsLater(page, 10);
    assert.ok(throttleBar(await picture(page)) > idle + 100, 'full throttle after the finger lifted');
    // The touches at the passes the keyboard's trainer flight takes its keys (tests/hangar/flights.txt):
    // 0.8 throttle; a bank to the left and back; a bank to the right; 0.6 throttle; idle.
    const at = async pass => waitForPages(page, start + pass, 60000);
    await at(67);
    await lever(0.2, 0.12);
    const bank = async (counts, frames) => {
        await fingers.move(stick, sx + count(counts), pulled, 1);
        await stepsLater(page, frames);
        await fingers.move(stick, sx, pulled, 1);
    };
    await at(292);
    await bank(-16, 4);
    await shot(page, 'touch-flying');
    await at(915);
    await bank(16, 4);
    await at(1107);
    await lever(0.2, 0.12);
    await at(2100);
    await lever(0.2, 0.36);
    await at(2400);

    const flight = await savedAndJudged(page, 'touch-trainer');
    assert.ok(flewTheCircuit(flight), JSON.stringify(flight));
});

// The flight saved through "Save flight" while still going (cut short: the replay tool replays it as
// far as it goes), its recording's checks agreeing with the native replay tool, judged from that
// replay's trace: { recording, ...judgeTrace }.
async function savedAndJudged(page, name, label = 'touch flight') {
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save').tap()]);
    const saved = join(artifacts, name + '.flight');
    await download.saveAs(saved);
    const recording = readFileSync(saved, 'utf8');
    assert.match(recording, /^aerovant-recording 1\nairplane-file planes\/trainer\.txt\n/);
    assert.match(recording, /\nkeys @\d+ j\n/, "the first touch typed 'j'");
    assert.match(recording, /\njoystick @\d+ \d+,\d+,0,1,1\n/, 'full throttle read from the lever');
    const trace = join(artifacts, name + '.csv');
    const replay = spawnSync(nativeReplay, ['--flight', saved, '--trace', trace], { encoding: 'utf8' });
    console.log(replay.stderr.trim());
    assert.equal(replay.status, 0, replay.stderr);
    assert.match(replay.stderr, /the recording was cut short \(no end line\); its \d+ checks agree/);
    const flight = judgeTrace(readFileSync(trace, 'utf8'));
    console.log(`${label}: ${JSON.stringify(flight)}`);
    assert.ok(flight.passes >= 2300, `replayed ${flight.passes} passes`);
    return { recording, ...flight };
}

// The same circuit as a person flies it, in either orientation at the page's default touch stick:
// every move a reaction (250 ms, 15 of the program's 60 passes a second) after the moment it answers,
// 100 to 200 ms (6 to 12 passes, a fixed seed) between one move and the next (the stick after the
// lever, a bank and its return), every slide a touch move a pass (a flick of 2 or 3 passes); and the
// thumb that pulls off the right offset (the middle of those that read the pull of 7 counts) by 2.5
// pixels, 2 counts of the first touch stick (tests/web/touchstick.mjs, as bench/web/touch-sweep.mjs
// varies it), short in one flight and long in the other.
test('the trainer flown by touch at a person\'s pace, the pull off by a thumb\'s error either way, lands', async t => {
    let seed = 33;
    const gap = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return 6 + Math.floor(seed / 2147483648 * 7); };
    const reaction = 15, rightPull = 7, thumb = 2 * 0.25 * 201 / 40;
    for (const [orientation, error] of [['landscape', -thumb], ['portrait', thumb]]) {
        const page = await openPage(session.browser, t, null, phone(orientation));
        await page.goto(session.base + '?plane=trainer');
        await waitForPages(page, 2);
        const fingers = new Fingers(page);
        await fingers.tap(...(await pictureBox(page)).at(0.5, 0.5));
        await waitForPages(page, 5);
        const box = await pictureBox(page);
        const settings = (await stats(page)).touch;
        assert.deepEqual(settings, { travel: 40, dead: 3, expo: 50, rate: 80 }, 'the page\'s default touch stick');
        const pullBy = offsetFor(50 + rightPull, settings, box.height) + error;
        const pull = countOf(pullBy, settings, box.height);
        // A finger slid as a thumb flicks: a move a pass, so a slide takes the passes it has steps.
        const slide = async (id, x, y, steps) => {
            const from = fingers.down.get(id), first = (await stats(page)).pages;
            for (let i = 1; i <= steps; ++i) {
                await fingers.move(id, from.x + (x - from.x) * i / steps, from.y + (y - from.y) * i / steps, 1);
                await waitForPages(page, first + i);
            }
        };
        const pause = async () => waitForPages(page, (await stats(page)).pages + gap());
        const lever = async (from, dy) => {
            const [lx, ly] = box.at(0.2, from);
            const id = await fingers.press(lx, ly);
            await slide(id, lx, ly + dy * box.height, 3);
            await fingers.lift(id);
        };
        const [sx, sy] = box.at(0.75, 0.45);
        const start = (await stats(page)).pages;
        const at = async pass => waitForPages(page, start + pass + reaction, 60000);
        await at(0);
        await lever(0.9, -0.62);
        await pause();
        const stick = await fingers.press(sx, sy);
        await slide(stick, sx, sy + pullBy, 3);
        const bank = async side => {
            await slide(stick, sx + side * offsetFor(50 + 16, settings, box.height), sy + pullBy, 2);
            await pause();
            await slide(stick, sx, sy + pullBy, 2);
        };
        await at(67);
        await lever(0.2, 0.12);
        await at(292);
        await bank(-1);
        await at(915);
        await bank(1);
        await at(1107);
        await lever(0.2, 0.12);
        await at(2100);
        await lever(0.2, 0.36);
        await at(2400);
        await shot(page, `touch-person-${orientation}`);
        const flight = await savedAndJudged(page, `touch-person-${orientation}`,
            `touch flight at a person's pace, ${orientation}, the pull ${pull - 50} counts (${error > 0 ? '+' : '-'}2.5 px)`);
        assert.match(flight.recording, new RegExp(`\\njoystick @\\d+ 50,${pull},`), `the pull read as ${pull}, as tests/web/touchstick.mjs computes it`);
        assert.ok(flewTheCircuit(flight), `${orientation}: ${JSON.stringify({ ...flight, recording: undefined })}`);
    }
});
